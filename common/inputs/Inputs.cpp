#include "Inputs.h"

#include "Dataset.h"
#include "DateText.h"
#include "ErrorReport.h"
#include "Icons.h"
#include "Messages.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>

namespace {
// The property of a button that leaves an input without the check on leaving.
const char *const kSkipsChecks = "tamsaronSkipsInputChecks";
} // namespace

// ---------------------------------------------------------------------------------------------
// FieldLink

FieldLink::FieldLink(QWidget *input, Loader load) : QObject(input), m_input(input), m_load(std::move(load)) {}

void FieldLink::bind(Dataset *dataset, const QString &field)
{
    if (m_dataset) disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = dataset;
    m_field = field;
    if (!dataset) return;
    connect(dataset, &Dataset::wasReset, this, &FieldLink::reload);
    connect(dataset, &Dataset::currentRowChanged, this, &FieldLink::reload);
    connect(dataset, &Dataset::stateChanged, this, &FieldLink::reload);
    connect(dataset, &Dataset::rowUpdated, this, &FieldLink::reload);
    connect(dataset, &Dataset::fieldChanged, this, [this](const QString &name) {
        // What the user typed is already shown; only values set by code are loaded.
        if (!m_storing && name == m_field) reload();
    });
    reload();
}

int FieldLink::fieldSize() const
{
    if (!m_dataset) return 0;
    const int c = m_dataset->indexOf(m_field);
    return c < 0 ? 0 : m_dataset->column(c).size;
}

void FieldLink::store(const QVariant &value)
{
    if (!m_dataset) return;
    const Dataset::State s = m_dataset->state();
    if (s != Dataset::State::Insert && s != Dataset::State::Edit) return;
    m_storing = true;
    guarded(m_input, [&] { m_dataset->setFieldValue(m_field, value); });
    m_storing = false;
}

void FieldLink::reload()
{
    m_load(m_dataset ? m_dataset->fieldValue(m_field) : QVariant());
}

// ---------------------------------------------------------------------------------------------
// Helpers

namespace Inputs {

bool checkAll(QWidget *root)
{
    const auto widgets = root->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (auto *input = dynamic_cast<BoundInput *>(w); input && w->isVisible() && !input->checkText())
            return false;
    }
    return true;
}

namespace {
class EnterFilter : public QObject
{
public:
    EnterFilter(QWidget *widget, std::function<void()> action) : QObject(widget), m_action(std::move(action))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress) return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        if (!key->isAutoRepeat()) m_action();
        return true;
    }

private:
    std::function<void()> m_action;
};
} // namespace

void onEnter(QWidget *widget, std::function<void()> action)
{
    new EnterFilter(widget, std::move(action));
}

void clickOnEnter(QAbstractButton *button)
{
    onEnter(button, [button] {
        if (button->isEnabled() && button->isVisible()) button->click();
    });
}

void skipChecksOnLeaving(QWidget *button)
{
    button->setProperty(kSkipsChecks, true);
}

QString captionOf(const QWidget *input)
{
    if (!input->accessibleName().isEmpty()) return input->accessibleName();
    const auto labels = input->window()->findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        if (label->buddy() != input) continue;
        QString t = label->text();
        t.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        t = t.trimmed();
        if (t.endsWith(QLatin1Char(':'))) t.chop(1);
        return t.trimmed();
    }
    return QString();
}

void drawDisabledAsNormal(QWidget *input)
{
    QPalette p = input->palette();
    for (const auto role :
         {QPalette::Text, QPalette::WindowText, QPalette::Base, QPalette::Window, QPalette::Button,
          QPalette::ButtonText, QPalette::Highlight, QPalette::HighlightedText, QPalette::PlaceholderText}) {
        p.setColor(QPalette::Disabled, role, p.color(QPalette::Active, role));
    }
    input->setPalette(p);
    // Style sheets of a look draw disabled inputs themselves; this property lets them tell.
    input->setProperty("plainText", true);
}

int codePoints(QStringView text)
{
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++n) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    }
    return n;
}

namespace {

// The longest start of the text that ends at a character boundary at or after `from` and has at
// most `limit` code points; -1 when none does.
qsizetype fittingEnd(const QString &text, qsizetype from, qsizetype to, int limit)
{
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    qsizetype best = from == 0 ? 0 : -1;
    int count = 0;
    qsizetype previous = 0;
    for (qsizetype b = boundaries.toNextBoundary(); b != -1 && b <= to; b = boundaries.toNextBoundary()) {
        count += codePoints(QStringView(text).mid(previous, b - previous));
        previous = b;
        if (count > limit) break;
        if (b >= from) best = b;
    }
    return best;
}

} // namespace

QString fitEdit(const QString &before, const QString &edited, int limit, int *cursor)
{
    *cursor = int(edited.size());
    if (limit <= 0 || codePoints(edited) <= limit) return edited;
    // What stayed in front of and behind the change.
    const qsizetype shorter = qMin(before.size(), edited.size());
    qsizetype head = 0;
    while (head < shorter && before[head] == edited[head])
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && before[before.size() - 1 - tail] == edited[edited.size() - 1 - tail])
        ++tail;
    const QString kept = edited.right(tail);
    const int room = limit - codePoints(kept);
    const qsizetype end = room < 0 ? -1 : fittingEnd(edited, head, edited.size() - tail, room);
    if (end < 0 && codePoints(before) <= limit) {
        // Nothing of the change fits (a mark typed after the last letter that fits): the text
        // stays as it was.
        *cursor = int(head);
        return before;
    }
    if (end < 0) {
        // Even the text around the change is too long (one loaded longer than its field): the
        // whole text is cut from the end.
        const qsizetype whole = fittingEnd(edited, 0, edited.size(), limit);
        *cursor = int(whole);
        return edited.left(whole);
    }
    *cursor = int(end);
    return edited.left(end) + kept;
}

QString textCutMessage(int limit)
{
    return QStringLiteral("ข้อความยาวเกิน %1 ตัวอักษร ส่วนที่เกินถูกตัดออกแล้ว").arg(limit);
}

void finishEditingAll(QWidget *root)
{
    const auto widgets = root->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (auto *b = dynamic_cast<BoundInput *>(w)) b->finishEditing();
    }
}

} // namespace Inputs

// ---------------------------------------------------------------------------------------------
// DbTextEdit

DbTextEdit::DbTextEdit(QWidget *parent)
    : QLineEdit(parent), m_link(this, [this](const QVariant &v) { load(v); })
{
    connect(this, &QLineEdit::textEdited, this, &DbTextEdit::onEdited);
}

namespace {

constexpr int NoticeMilliseconds = 6000;

// A note at an input: why a keystroke was refused or text was cut. Unlike a tooltip it stays
// while the clerk types on, so a refused key is never missed; it sits above the input, covering
// neither the buttons below nor anything a click is meant for, and lets every click through.
class InputNotice : public QLabel
{
public:
    explicit InputNotice(QWidget *input)
        : QLabel(input, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                            Qt::WindowDoesNotAcceptFocus),
          m_input(input)
    {
        setObjectName(QStringLiteral("InputNotice"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setPalette(QToolTip::palette());
        setFont(QToolTip::font());
        setAutoFillBackground(true);
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setMargin(3);
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
        input->installEventFilter(this);
    }

    void say(const QString &text)
    {
        setText(text);
        setAccessibleName(text);
        adjustSize();
        move(m_input->mapToGlobal(QPoint(0, -height() - 2)));
        show();
        raise();
        m_timer.start(NoticeMilliseconds);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_input && (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide))
            hide();
        return false;
    }

private:
    QWidget *m_input;
    QTimer m_timer;
};

void showNotice(QWidget *input, const QString &text)
{
    auto *notice = input->findChild<InputNotice *>(QString(), Qt::FindDirectChildrenOnly);
    if (!notice) notice = new InputNotice(input);
    notice->say(text);
}

} // namespace

void DbTextEdit::onEdited(const QString &t)
{
    const int size = m_link.fieldSize();
    QString fitted = t;
    if (size > 0 && Inputs::codePoints(t) > size) {
        int cursor = 0;
        fitted = Inputs::fitEdit(m_shown, t, size, &cursor);
        setText(fitted);
        setCursorPosition(cursor);
        showNotice(this, Inputs::textCutMessage(size));
    }
    m_shown = fitted;
    m_link.store(fitted.isEmpty() ? QVariant() : QVariant(fitted));
}

void DbTextEdit::bind(Dataset *dataset, const QString &field)
{
    m_link.bind(dataset, field);
}

void DbTextEdit::load(const QVariant &value)
{
    setText(value.isNull() ? QString() : value.toString());
    m_shown = text();
}

// ---------------------------------------------------------------------------------------------
// DbMemo

DbMemo::DbMemo(QWidget *parent) : QPlainTextEdit(parent), m_link(this, [this](const QVariant &v) { load(v); })
{
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, &DbMemo::onTextChanged);
}

void DbMemo::bind(Dataset *dataset, const QString &field)
{
    m_link.bind(dataset, field);
}

void DbMemo::setText(const QString &text)
{
    int cursor = 0;
    m_loading = true;
    setPlainText(Inputs::fitEdit(QString(), text, m_maxLength, &cursor));
    m_loading = false;
    m_shown = toPlainText();
}

void DbMemo::load(const QVariant &value)
{
    m_maxLength = m_link.fieldSize();
    setText(value.isNull() ? QString() : value.toString());
}

void DbMemo::onTextChanged()
{
    if (m_loading) return;
    QString t = toPlainText();
    if (m_maxLength > 0 && Inputs::codePoints(t) > m_maxLength) {
        // Only the end of what was just typed or pasted goes, so the rest of the text stays put.
        int cursor = 0;
        t = Inputs::fitEdit(m_shown, t, m_maxLength, &cursor);
        m_loading = true;
        QTextCursor c(document());
        c.select(QTextCursor::Document);
        c.insertText(t);
        m_loading = false;
        c.setPosition(cursor);
        setTextCursor(c);
        showNotice(this, Inputs::textCutMessage(m_maxLength));
    }
    m_shown = t;
    m_link.store(t.isEmpty() ? QVariant() : QVariant(t));
}

// ---------------------------------------------------------------------------------------------
// DbDateEdit

DbDateEdit::DbDateEdit(QWidget *parent)
    : QLineEdit(parent), m_link(this, [this](const QVariant &v) { load(v); })
{
    QAction *pick = addAction(Icons::calendar(), QLineEdit::TrailingPosition);
    pick->setToolTip(QStringLiteral("เลือกวันที่จากปฏิทิน (Alt+ลูกศรลง)"));
    connect(pick, &QAction::triggered, this, &DbDateEdit::showCalendar);
    connect(this, &QLineEdit::textEdited, this, &DbDateEdit::onEdited);
}

void DbDateEdit::bind(Dataset *dataset, const QString &field)
{
    m_link.bind(dataset, field);
}

QDate DbDateEdit::parse(const QString &input) const
{
    return DateText::parse(input);
}

QDate DbDateEdit::date() const
{
    return parse(text());
}

void DbDateEdit::setDate(const QDate &d)
{
    load(d.isValid() ? QVariant(d) : QVariant());
    m_link.store(d.isValid() ? QVariant(d) : QVariant());
}

void DbDateEdit::load(const QVariant &value)
{
    const QDate d = value.isNull() ? QDate() : value.toDate();
    setText(DateText::format(d));
}

void DbDateEdit::onEdited(const QString &t)
{
    // The field follows the text: a date that is not (yet) readable is no date.
    const QDate d = parse(t);
    m_link.store(d.isValid() ? QVariant(d) : QVariant());
}

void DbDateEdit::finishEditing()
{
    // A readable date is shown as dates are shown; what is unreadable stays as typed for the
    // warning to point at (the field already holds no date for it).
    const QDate d = parse(text());
    if (!d.isValid()) return;
    const QString formatted = DateText::format(d);
    if (formatted != text()) setText(formatted);
}

bool DbDateEdit::checkText()
{
    if (text().trimmed().isEmpty() || date().isValid()) return true;
    warnInvalid();
    return false;
}

void DbDateEdit::warnInvalid()
{
    // One warning at a time: the box itself takes the focus from the input.
    if (m_warning) return;
    m_warning = true;
    Msg::show(this, DateText::invalidMessage(Inputs::captionOf(this)), Msg::Icon::Warning);
    m_warning = false;
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

void DbDateEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (m_popup && m_popup->isVisible()) return;
    finishEditing();
    // Only when the focus moves on inside the window: not for a popup, another window or the
    // warning itself, nor towards a button that checks or discards the inputs on its own.
    const Qt::FocusReason r = event->reason();
    if (r == Qt::PopupFocusReason || r == Qt::ActiveWindowFocusReason || m_warning) return;
    const QWidget *next = QApplication::focusWidget();
    if (next && next->property(kSkipsChecks).toBool()) return;
    // After the focus change has settled, so the box does not open inside it.
    QTimer::singleShot(0, this, &DbDateEdit::checkAfterLeaving);
}

void DbDateEdit::checkAfterLeaving()
{
    if (!isVisible() || hasFocus()) return;
    const QWidget *now = QApplication::focusWidget();
    if (now && now->property(kSkipsChecks).toBool()) return;
    checkText();
}

void DbDateEdit::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) ||
        event->key() == Qt::Key_F4) {
        showCalendar();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

namespace {

// The calendar's own bar shows the month in Thai and the year as dates are shown (BE under a Thai
// locale), which QCalendarWidget's year box cannot do: previous month, month, year, next month.
QWidget *calendarBar(QCalendarWidget *calendar, QWidget *parent)
{
    auto *bar = new QWidget(parent);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 2, 2, 2);
    auto *previous = new QToolButton(bar);
    previous->setArrowType(Qt::LeftArrow);
    previous->setAccessibleName(QStringLiteral("เดือนก่อนหน้า"));
    previous->setToolTip(previous->accessibleName());
    auto *month = new QComboBox(bar);
    month->setObjectName(QStringLiteral("calendarMonth"));
    month->setAccessibleName(QStringLiteral("เดือน"));
    for (int m = 1; m <= 12; ++m)
        month->addItem(DateText::monthName(m), m);
    auto *year = new QSpinBox(bar);
    year->setObjectName(QStringLiteral("calendarYear"));
    year->setAccessibleName(QStringLiteral("ปี"));
    year->setRange(DateText::shownYear(DateText::firstDate().year()),
                   DateText::shownYear(DateText::lastDate().year()));
    auto *next = new QToolButton(bar);
    next->setArrowType(Qt::RightArrow);
    next->setAccessibleName(QStringLiteral("เดือนถัดไป"));
    next->setToolTip(next->accessibleName());
    row->addWidget(previous);
    row->addWidget(month, 1);
    row->addWidget(year);
    row->addWidget(next);

    const int offset = DateText::shownYear(0);
    auto show = [=](int y, int m) {
        const QSignalBlocker b1(month), b2(year);
        month->setCurrentIndex(m - 1);
        year->setValue(y + offset);
    };
    QObject::connect(calendar, &QCalendarWidget::currentPageChanged, bar, show);
    QObject::connect(month, &QComboBox::activated, calendar,
                     [=](int index) { calendar->setCurrentPage(calendar->yearShown(), index + 1); });
    QObject::connect(year, &QSpinBox::valueChanged, calendar,
                     [=](int y) { calendar->setCurrentPage(y - offset, calendar->monthShown()); });
    QObject::connect(previous, &QToolButton::clicked, calendar, &QCalendarWidget::showPreviousMonth);
    QObject::connect(next, &QToolButton::clicked, calendar, &QCalendarWidget::showNextMonth);
    show(calendar->yearShown(), calendar->monthShown());
    return bar;
}

} // namespace

void DbDateEdit::showCalendar()
{
    if (!m_popup) {
        m_popup = new QFrame(this, Qt::Popup);
        m_popup->setFrameShape(QFrame::Box);
        auto *lay = new QVBoxLayout(m_popup);
        lay->setContentsMargins(1, 1, 1, 1);
        lay->setSpacing(0);
        m_calendar = new QCalendarWidget(m_popup);
        m_calendar->setObjectName(QStringLiteral("calendar"));
        m_calendar->setGridVisible(true);
        // Thai day names whatever the system's locale: the interface is Thai.
        m_calendar->setLocale(QLocale(QLocale::Thai, QLocale::Thailand));
        m_calendar->setNavigationBarVisible(false);
        m_calendar->setDateRange(DateText::firstDate(), DateText::lastDate());
        lay->addWidget(calendarBar(m_calendar, m_popup));
        lay->addWidget(m_calendar);
        auto pick = [this](const QDate &d) {
            m_popup->hide();
            setDate(d);
            setFocus();
        };
        connect(m_calendar, &QCalendarWidget::clicked, this, pick);
        connect(m_calendar, &QCalendarWidget::activated, this, pick);
    }
    const QDate d = date().isValid() ? date() : QDate::currentDate();
    m_calendar->setSelectedDate(d);
    m_popup->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen *s = screen()) {
        const QRect area = s->availableGeometry();
        if (at.y() + m_popup->height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - m_popup->height());
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - m_popup->width())));
    }
    m_popup->move(at);
    m_popup->show();
    m_calendar->setFocus();
}

// ---------------------------------------------------------------------------------------------
// DbMoneyEdit

namespace {

// Digits, the locale's separators and a leading minus; at most two decimals and as many baht
// digits as the amount column holds. Anything else is refused as it is typed.
class MoneyValidator : public QValidator
{
public:
    MoneyValidator(QObject *parent, QString *reason) : QValidator(parent), m_reason(reason)
    {
        const QLocale loc;
        m_group = loc.groupSeparator().isEmpty() ? QLatin1Char(',') : loc.groupSeparator()[0];
    }

    State validate(QString &input, int &) const override
    {
        // A space is no part of an amount: taken at the end, it would make every digit after it
        // refused, and the amount saved would be the one before it.
        for (const QChar c : input) {
            if (c.isSpace() && c != m_group) return refuse(DbMoneyEdit::notAnAmountMessage());
        }
        // A typed amount takes a leading minus only.
        if (input.startsWith(QLatin1Char('+'))) return refuse(DbMoneyEdit::notAnAmountMessage());
        switch (Money::check(input, QLocale(), DbMoneyEdit::MaxSatangDigits)) {
        case Money::Fault::None:
            m_reason->clear();
            return Acceptable;
        case Money::Fault::Empty:
        case Money::Fault::NoDigits:
            m_reason->clear();
            return Intermediate;
        case Money::Fault::NotANumber:
            return refuse(DbMoneyEdit::notAnAmountMessage());
        case Money::Fault::TooManyBahtDigits:
        case Money::Fault::OutOfRange:
            return refuse(DbMoneyEdit::tooManyDigitsMessage());
        case Money::Fault::TooManyDecimals:
            return refuse(DbMoneyEdit::tooManyDecimalsMessage());
        }
        return refuse(DbMoneyEdit::notAnAmountMessage());
    }

    void fixup(QString &) const override {}

private:
    State refuse(const QString &why) const
    {
        *m_reason = why;
        return Invalid;
    }

    QString *m_reason;
    QChar m_group;
};

} // namespace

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
    m_refusal.clear();
    const auto m = Money::parse(t, QLocale());
    m_link.store(m ? QVariant::fromValue(*m) : QVariant());
}

void DbMoneyEdit::onRejected()
{
    if (m_refusal.isEmpty()) return;
    showNotice(this, m_refusal);
}

void DbMoneyEdit::finishEditing()
{
    const auto m = value();
    const QString formatted = m ? m->toDisplayString(QLocale()) : QString();
    if (formatted != text()) setText(formatted);
}

void DbMoneyEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    finishEditing();
}

// ---------------------------------------------------------------------------------------------
// DbLookupCombo

DbLookupCombo::DbLookupCombo(QWidget *parent)
    : QComboBox(parent), m_link(this, [this](const QVariant &v) { load(v); })
{
    addItem(QString(), QVariant());
    connect(this, &QComboBox::activated, this, &DbLookupCombo::onActivated);
}

void DbLookupCombo::bind(Dataset *dataset, const QString &field)
{
    m_link.bind(dataset, field);
}

void DbLookupCombo::setList(Dataset *list, const QString &keyField, const QString &displayField)
{
    clear();
    addItem(QString(), QVariant());
    if (list) {
        const int k = list->indexOf(keyField);
        const int d = list->indexOf(displayField);
        for (int r = 0; k >= 0 && r < list->rowCount(); ++r) {
            const QVariant key = list->value(r, k);
            addItem(d >= 0 ? list->value(r, d).toString() : key.toString(), key);
        }
    }
    m_link.reload();
}

QVariant DbLookupCombo::currentKey() const
{
    return currentIndex() < 0 ? QVariant() : itemData(currentIndex());
}

void DbLookupCombo::load(const QVariant &value)
{
    int at = 0;
    if (!value.isNull()) {
        for (int i = 1; i < count(); ++i) {
            if (itemData(i).toLongLong() == value.toLongLong()) {
                at = i;
                break;
            }
        }
    }
    setCurrentIndex(at);
}

void DbLookupCombo::onActivated(int index)
{
    m_link.store(index <= 0 ? QVariant() : itemData(index));
}
