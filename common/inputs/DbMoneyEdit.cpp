/*
 * Reads typed amounts into a field and shows stored ones in the locale's format. Each edit is
 * parsed and stored at once, while formatting waits until the input is left. The validator and
 * onRejected share m_refusal, which carries the reason for a refused key to the notice.
 */
#include "DbMoneyEdit.h"

#include "InputNotice.h"
#include "MoneyValidator.h"

#include <QLocale>

QString DbMoneyEdit::tooManyDigitsMessage()
{
    return QStringLiteral("จำนวนเงินเกินกว่าที่บันทึกได้ (ไม่เกิน %1 หลักก่อนจุดทศนิยม)").arg(Money::MaxBahtDigits);
}

QString DbMoneyEdit::tooManyDecimalsMessage()
{
    return QStringLiteral("จำนวนเงินมีทศนิยมได้ไม่เกิน 2 ตำแหน่ง (สตางค์)");
}

QString DbMoneyEdit::notAnAmountMessage()
{
    return QStringLiteral("พิมพ์ได้เฉพาะตัวเลข เครื่องหมายลบนำหน้า จุดทศนิยม และจุลภาคคั่นหลักพัน");
}

DbMoneyEdit::DbMoneyEdit(QWidget *parent)
    : QLineEdit(parent), m_link(this, [this](const QVariant &v) { load(v); })
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The validator gets the address of m_refusal to write its reason there.
    setValidator(new MoneyValidator(this, &m_refusal));
    connect(this, &QLineEdit::textEdited, this, &DbMoneyEdit::onEdited);
    connect(this, &QLineEdit::inputRejected, this, &DbMoneyEdit::onRejected);
}

void DbMoneyEdit::bind(Dataset *dataset, const QString &field)
{
    m_link.bind(dataset, field);
}

std::optional<Money> DbMoneyEdit::value() const
{
    return Money::parse(text(), QLocale());
}

void DbMoneyEdit::setValue(std::optional<Money> amount)
{
    // load uses setText, which does not emit textEdited, so the field needs its own store.
    load(amount ? QVariant::fromValue(*amount) : QVariant());
    m_link.store(amount ? QVariant::fromValue(*amount) : QVariant());
}

void DbMoneyEdit::load(const QVariant &value)
{
    if (value.isNull() || !value.canConvert<Money>()) {
        setText(QString());
        return;
    }
    setText(value.value<Money>().toDisplayString(QLocale()));
}

void DbMoneyEdit::onEdited(const QString &t)
{
    // An accepted edit drops the earlier reason, so it cannot appear with a later rejection.
    m_refusal.clear();
    const auto m = Money::parse(t, QLocale());
    m_link.store(m ? QVariant::fromValue(*m) : QVariant());
}

void DbMoneyEdit::onRejected()
{
    // QLineEdit can also reject input without the validator giving a reason; then there is nothing
    // to show.
    if (m_refusal.isEmpty()) return;
    InputNotice::showAt(this, m_refusal);
}

void DbMoneyEdit::finishEditing()
{
    // Text that is no amount becomes empty. Nothing is stored here, as onEdited already stored
    // null for such text.
    const auto m = value();
    const QString formatted = m ? m->toDisplayString(QLocale()) : QString();
    if (formatted != text()) setText(formatted);
}

void DbMoneyEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    finishEditing();
}
