#include "EditFormBase.h"

#include "ErrorReport.h"
#include "Errors.h"
#include "Inputs.h"
#include "Looks.h"
#include "Messages.h"
#include "core/DBModule.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Captions are drawn bold, white, "Tahoma" 13 pixels; the container's look gives them the
// dark ground white text reads on.
// A caption with a small icon in front of its text; still one label, so it can be a buddy.
class CaptionLabel : public QLabel
{
public:
    CaptionLabel(const QString &text, const QIcon &icon, QWidget *parent) : QLabel(text, parent), m_icon(icon)
    {
        if (!m_icon.isNull()) setContentsMargins(IconSize, 0, 0, 0);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QLabel::paintEvent(event);
        if (m_icon.isNull()) return;
        QPainter p(this);
        const int y = (alignment() & Qt::AlignTop) ? 1 : (height() - IconSize) / 2;
        m_icon.paint(&p, QRect(3, y, IconSize, IconSize));
    }

private:
    static constexpr int IconSize = 16;
    QIcon m_icon;
};

bool isEnter(const QKeyEvent *e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

} // namespace

TEditForm::TEditForm(TDataModule1 &dataModule, KeyTable table, const QString &caption, QSize clientSize,
                     const QString &containerLook, QWidget *parent)
    : QDialog(parent), m_table(table)
{
    setWindowTitle(caption);
    setModal(true);
    setFont(Looks::tahoma(11));
    setFixedSize(clientSize);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_query = new Dataset(dataModule.UniConnection1.get(), this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 8);
    outer->setSpacing(4);

    m_container = new QFrame(this);
    m_container->setObjectName(QStringLiteral("LayoutContainer"));
    m_container->setAutoFillBackground(true);
    Looks::apply(m_container, containerLook);
    outer->addWidget(m_container, 1);

    m_separator = new QFrame(this);
    m_separator->setFrameShape(QFrame::HLine);
    m_separator->setFrameShadow(QFrame::Sunken);
    m_separator->hide();
    outer->addWidget(m_separator);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 0, 8, 0);
    buttons->addStretch(1);
    BtnSave = new QPushButton(QStringLiteral("บันทึก"), this);
    BtnSave->setObjectName(QStringLiteral("BtnSave"));
    BtnCancel = new QPushButton(QStringLiteral("ยกเลิก"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    for (QPushButton *b : {BtnSave, BtnCancel}) {
        // Enter anywhere in the dialog must not press a button.
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setMinimumWidth(80);
        // Save checks every input itself; cancel discards them.
        Inputs::skipChecksOnLeaving(b);
        Inputs::clickOnEnter(b);
        buttons->addWidget(b);
    }
    outer->addLayout(buttons);

    connect(BtnSave, &QPushButton::clicked, this, &TEditForm::BtnSaveClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TEditForm::BtnCancelClick);
}

TEditForm::~TEditForm() = default;

void TEditForm::setCondition(const Condition &condition)
{
    m_query->setMacro(QStringLiteral("condition"), condition);
}

bool TEditForm::openRow(const Condition &condition, bool insert)
{
    QWidget *reportTo = parentWidget() ? parentWidget() : this;
    return guarded(reportTo, [&] {
        setCondition(condition);
        if (insert) {
            // Nothing uses the table's rows for a new record: its columns are enough.
            m_query->openEmpty();
            m_query->append();
        } else {
            m_query->open();
            m_rowMissing = m_query->isEmpty();
            if (m_rowMissing) throw AppError(QStringLiteral("ไม่พบรายการนี้ในฐานข้อมูลแล้ว อาจถูกลบไปก่อนหน้านี้"));
            m_query->edit();
        }
    });
}

bool TEditForm::openNew()
{
    if (!m_newCaption.isEmpty()) setWindowTitle(m_newCaption);
    return openRow(Condition(), true);
}

bool TEditForm::openExisting(qint32 id)
{
    return openRow(Condition::key(m_table, id), false);
}

void TEditForm::BtnSaveClick()
{
    // Enter held down or a second click while a message box is up must not save twice.
    if (m_saving) return;
    m_saving = true;
    guarded(this, [&] {
        Inputs::finishEditingAll(this);
        if (!Inputs::checkAll(this)) return;
        if (!validate()) return;
        if (!Msg::ask(this, QStringLiteral("ยืนยันการบันทึก"))) return;
        applyComputedFields();
        try {
            m_query->post();
        } catch (const DbError &e) {
            if (!e.isOutcomeUnknown()) throw;
            // Sending it again could store the record twice. The dialog closes as after a save,
            // so the list is read again and shows whether the record is there.
            Msg::show(this, e.message() + QLatin1Char('\n') + unknownOutcomeNote(), Msg::Icon::Error);
            done(resultAfterSave());
            return;
        } catch (const AppError &e) {
            throw AppError(withCaption(e.message()));
        }
        m_savedKey = m_query->currentKey();
        Msg::show(this, QStringLiteral("บันทึกสำเร็จ"), Msg::Icon::Information);
        done(resultAfterSave());
    });
    m_saving = false;
}

QString TEditForm::unknownOutcomeNote()
{
    return QStringLiteral("หน้าต่างนี้ปิดโดยไม่ส่งรายการซ้ำ และรายการจะถูกอ่านใหม่จากฐานข้อมูล "
                          "โปรดตรวจดูว่ามีรายการนี้แล้วหรือไม่ก่อนบันทึกอีกครั้ง");
}

QString TEditForm::withCaption(const QString &message) const
{
    // The data layer names a field by its column; the person knows it by its caption.
    const auto labels = m_container->findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        const auto *input = dynamic_cast<const BoundInput *>(label->buddy());
        if (!input || input->fieldName().isEmpty() || label->text().isEmpty()) continue;
        if (message.contains(QLatin1Char('"') + input->fieldName() + QLatin1Char('"')))
            return QStringLiteral("%1 (%2)").arg(message, label->text());
    }
    return message;
}

void TEditForm::BtnCancelClick()
{
    guarded(this, [&] { reject(); });
}

void TEditForm::done(int result)
{
    // Whatever closes the dialog, a row not posted is discarded with it.
    m_query->cancel();
    QDialog::done(result);
}

QLabel *TEditForm::caption(const QString &text, QWidget *buddy, const QIcon &icon)
{
    auto *label = new CaptionLabel(text, icon, m_container);
    label->setProperty("caption", true);
    label->setFont(Looks::tahoma(13, true));
    if (buddy) {
        label->setBuddy(buddy);
        // Screen readers and the inputs' own warnings name the input by its caption.
        if (buddy->accessibleName().isEmpty()) buddy->setAccessibleName(text);
    }
    return label;
}

void TEditForm::setSeparatorVisible(bool visible)
{
    m_separator->setVisible(visible);
}

void TEditForm::saveOnEnter(QWidget *input)
{
    m_saveOnEnter.append(input);
    input->installEventFilter(this);
}

void TEditForm::setKeyboardOrder(std::initializer_list<QWidget *> inputs)
{
    QWidget *previous = nullptr;
    for (QWidget *w : inputs) {
        if (previous) setTabOrder(previous, w);
        previous = w;
    }
    if (previous) setTabOrder(previous, BtnSave);
    setTabOrder(BtnSave, BtnCancel);
}

void TEditForm::setFocusOnShow(QWidget *input, bool selectAll)
{
    m_focusOnShow = input;
    m_selectOnShow = selectAll;
}

void TEditForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_centred) {
        m_centred = true;
        for (QPlainTextEdit *memo : m_container->findChildren<QPlainTextEdit *>())
            memo->installEventFilter(this);
        // The dialog keeps its own size unless its inputs and captions need more with the fonts
        // and the scaling this desktop has (larger Thai fonts, 125 or 150 %): then it grows to
        // what its layout needs, rather than squeezing inputs over each other.
        if (QLayout *l = layout()) {
            l->activate();
            const QSize need = l->totalMinimumSize();
            if (need.width() > width() || need.height() > height()) setFixedSize(size().expandedTo(need));
        }
        if (const QScreen *s = screen()) {
            QRect r = frameGeometry();
            r.moveCenter(s->availableGeometry().center());
            move(r.topLeft());
        }
    }
    guarded(this, [&] {
        QWidget *target = m_focusOnShow;
        if (!target) {
            target = nextInFocusChain();
            while (target && target != this && !(target->focusPolicy() & Qt::TabFocus && target->isEnabled()))
                target = target->nextInFocusChain();
        }
        if (target && target != this) {
            target->setFocus(Qt::OtherFocusReason);
            if (m_selectOnShow) {
                if (auto *le = qobject_cast<QLineEdit *>(target)) le->selectAll();
            }
        }
    });
}

void TEditForm::keyPressEvent(QKeyEvent *event)
{
    if (isEnter(event)) {
        // No default button: Enter saves only in the inputs that ask for it (and on บันทึก). In
        // any other input, which left the key unused, it moves on as Tab does.
        event->accept();
        if (!event->isAutoRepeat()) focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TEditForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *e = static_cast<QKeyEvent *>(event);
        // Enter in a multi-line input is a new line; Ctrl+Enter moves on.
        if (isEnter(e) && (e->modifiers() & Qt::ControlModifier) && qobject_cast<QPlainTextEdit *>(watched)) {
            if (!e->isAutoRepeat()) focusNextChild();
            return true;
        }
        if (isEnter(e)) {
            for (const auto &w : m_saveOnEnter) {
                if (w == watched) {
                    if (!e->isAutoRepeat()) BtnSaveClick();
                    return true;
                }
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
