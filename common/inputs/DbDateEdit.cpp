#include "DbDateEdit.h"

#include "CalendarBar.h"
#include "DateText.h"
#include "Icons.h"
#include "Inputs.h"
#include "Messages.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QFrame>
#include <QKeyEvent>
#include <QLocale>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

DbDateEdit::DbDateEdit(QWidget *parent)
    : QLineEdit(parent), m_link(this, [this](const QVariant &v) { load(v); })
{
    QAction *pick = addAction(Icons::icon(Icon::Calendar), QLineEdit::TrailingPosition);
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
    Msg::show(this, DateText::invalidMessage(Inputs::captionOf(this), text()), Msg::Icon::Warning);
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
    if (next && Inputs::skipsChecks(next)) return;
    // After the focus change has settled, so the box does not open inside it.
    QTimer::singleShot(0, this, &DbDateEdit::checkAfterLeaving);
}

void DbDateEdit::checkAfterLeaving()
{
    if (!isVisible() || hasFocus()) return;
    const QWidget *now = QApplication::focusWidget();
    if (now && Inputs::skipsChecks(now)) return;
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
        lay->addWidget(new CalendarBar(m_calendar, m_popup));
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
