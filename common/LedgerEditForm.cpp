/*
 * Builds the inputs that the receipt and payment dialogs have in common on top of TEditForm, and
 * checks them before a save. A derived dialog sets up the query, then makes the date and amount
 * inputs, which bind to that query. Both inputs must exist before validate runs, since it uses
 * them without a null test.
 */
#include "LedgerEditForm.h"

#include "Inputs.h"
#include "Looks.h"
#include "Messages.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

QFont ledgerInputFont(int pixels)
{
    return Looks::tahoma(pixels);
}

TLedgerEditForm::TLedgerEditForm(TDataModule1 &dataModule, KeyTable table, const QString &caption,
                                 QSize clientSize, QWidget *parent)
    : TEditForm(dataModule, table, caption, clientSize, QStringLiteral("VisualStudio2013Light"), parent)
{
    TxtProjectCodeEdit = new QLineEdit(container());
    TxtProjectCodeEdit->setObjectName(QStringLiteral("TxtProjectCodeEdit"));
    TxtProjectCodeEdit->setReadOnly(true);
    TxtProjectCodeEdit->setFont(ledgerInputFont(13));

    MemProjectNameEdit = new QPlainTextEdit(container());
    MemProjectNameEdit->setObjectName(QStringLiteral("MemProjectNameEdit"));
    MemProjectNameEdit->setReadOnly(true);
    // The name is only for reading, so neither Tab nor a click stops in it.
    MemProjectNameEdit->setFocusPolicy(Qt::NoFocus);
    MemProjectNameEdit->setTabChangesFocus(true);
    MemProjectNameEdit->setAccessibleName(QStringLiteral("โครงการ"));

    for (QPushButton *b : {BtnSave, BtnCancel})
        Looks::apply(b, QStringLiteral("Metropolis"));
}

// Fills the query the base form already holds rather than making another, so the inputs and the
// base work on the same record.
Dataset *TLedgerEditForm::setupQuery(const QString &name, const QString &sql, const QList<FieldDef> &fields)
{
    query()->setObjectName(name);
    query()->setSql(sql);
    query()->setFields(fields);
    return query();
}

void TLedgerEditForm::setProjectHeader(const QString &code, const QString &name)
{
    TxtProjectCodeEdit->setText(code);
    MemProjectNameEdit->setPlainText(name);
}

void TLedgerEditForm::setProjectNameHeight(int pixels)
{
    MemProjectNameEdit->setFixedHeight(pixels);
}

DbDateEdit *TLedgerEditForm::makeDateInput(const QString &objectName, const QString &field)
{
    m_date = new DbDateEdit(container());
    m_date->setObjectName(objectName);
    m_date->setFont(ledgerInputFont());
    m_date->bind(query(), field);
    Looks::apply(m_date, QStringLiteral("Metropolis"));
    return m_date;
}

DbMoneyEdit *TLedgerEditForm::makeAmountInput(const QString &objectName, const QString &field)
{
    m_amount = new DbMoneyEdit(container());
    m_amount->setObjectName(objectName);
    m_amount->setFont(ledgerInputFont(40));
    m_amount->bind(query(), field);
    // The look goes on before the colour rule, because setStyleSheet replaces the whole sheet: the
    // rule is added to the text the look left there.
    Looks::apply(m_amount, QStringLiteral("Metropolis"));
    // By name, so it wins over the look's rule for every input.
    m_amount->setStyleSheet(
        m_amount->styleSheet() +
        QStringLiteral("\nQLineEdit#%1 { background-color: #66CDAA; color: black; }").arg(objectName));
    saveOnEnter(m_amount);
    setFocusOnShow(m_amount, true);
    return m_amount;
}

// Always returns false, so a check can warn and give up in one statement. The widget must not be
// null.
bool TLedgerEditForm::fail(const QString &message, QWidget *focus)
{
    Msg::show(this, message, Msg::Icon::Warning);
    focus->setFocus(Qt::OtherFocusReason);
    // What the warning is about is selected, so typing replaces it.
    if (auto *line = qobject_cast<QLineEdit *>(focus)) line->selectAll();
    return false;
}

bool TLedgerEditForm::requireText(QLineEdit *input, const QString &message)
{
    return !input->text().trimmed().isEmpty() || fail(message, input);
}

// Stops at the first failure, so the user sees one warning at a time, in the order date, own
// texts, amount.
bool TLedgerEditForm::validate()
{
    if (!requireText(m_date, QStringLiteral("วันที่เริ่มต้นต้องไม่เป็นค่าว่าง"))) return false;
    if (!validateTexts()) return false;
    if (!requireText(m_amount, QStringLiteral("มูลค่าต้องไม่เป็นค่าว่าง"))) return false;
    // The amount as it stands in the input, before it reaches the field.
    const auto amount = m_amount->value();
    // Text that is not blank may still give no value; it gets the same message as an empty input.
    // An entry such as 0.00 does give a value and is refused by the next test.
    if (!amount) return fail(QStringLiteral("มูลค่าต้องไม่เป็นค่าว่าง"), m_amount);
    if (amount->isZero()) return fail(QStringLiteral("มูลค่าต้องไม่เป็น 0"), m_amount);
    return true;
}
