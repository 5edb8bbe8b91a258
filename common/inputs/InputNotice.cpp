/*
 * Shows a short message in a frameless window just above an input, without taking focus or clicks.
 * It hides after six seconds, or sooner when the input loses the focus or is hidden.
 */
#include "InputNotice.h"

#include <QEvent>
#include <QToolTip>

namespace {
constexpr int NoticeMilliseconds = 6000;
} // namespace

InputNotice::InputNotice(QWidget *input)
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

void InputNotice::showAt(QWidget *input, const QString &text)
{
    auto *notice = input->findChild<InputNotice *>(QString(), Qt::FindDirectChildrenOnly);
    if (!notice) notice = new InputNotice(input);
    notice->say(text);
}

void InputNotice::say(const QString &text)
{
    setText(text);
    setAccessibleName(text);
    // Must come after setText and before move: the position uses the height for the new text,
    // leaving a gap of 2 pixels above the input.
    adjustSize();
    move(m_input->mapToGlobal(QPoint(0, -height() - 2)));
    show();
    raise();
    // Starting a running timer restarts it, so a repeated message gets its full time.
    m_timer.start(NoticeMilliseconds);
}

bool InputNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_input && (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide)) hide();
    // The event is only watched; the input still handles it.
    return false;
}
