/*
 * Shows the message boxes, or passes each message to the test responder while one is set. Each
 * public function checks the responder before it builds a box, so a test never enters a modal
 * loop. The questions come down to one yes or no, and differ in icon and in the button that Enter
 * presses.
 */
#include "Messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>

namespace Msg {

namespace {
// Built on first use, so it is ready however early a caller comes. An empty function tests false,
// and then real boxes are shown.
Responder &responder()
{
    static Responder r;
    return r;
}

QMessageBox::Icon boxIcon(Icon icon)
{
    switch (icon) {
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Error:
        return QMessageBox::Critical;
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Confirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}
} // namespace

void setTestResponder(Responder r)
{
    responder() = std::move(r);
}

namespace {
// Runs the box; afterwards the window and the input that had the keyboard have it again. A window
// manager may otherwise leave it with no window once the box is gone.
int execAndGiveBack(QMessageBox &box)
{
    // The box runs its own event loop, in which either widget may be deleted; a QPointer then
    // turns null instead of dangling.
    const QPointer<QWidget> window = QApplication::activeWindow();
    const QPointer<QWidget> input = QApplication::focusWidget();
    const int result = box.exec();
    if (window && window->isVisible()) {
        window->activateWindow();
        // The focus goes back only to an input that still sits in the window just activated.
        if (input && input->isVisible() && input->window() == window) input->setFocus(Qt::OtherFocusReason);
    }
    return result;
}
} // namespace

void show(QWidget *parent, const QString &text, Icon icon)
{
    if (responder()) {
        responder()({.text = text, .icon = icon});
        return;
    }
    QMessageBox box(boxIcon(icon), QApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
    execAndGiveBack(box);
}

namespace {
bool askWith(QWidget *parent, const QString &text, Icon icon, QMessageBox::StandardButton byDefault)
{
    // An answer other than Yes, Ok included, counts as No.
    if (responder())
        return responder()({.text = text,
                            .icon = icon,
                            .question = true,
                            .defaultNo = byDefault == QMessageBox::No}) == Answer::Yes;
    QMessageBox box(boxIcon(icon), QApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(byDefault);
    // Escape and the title bar's close button answer No, even where Enter answers Yes.
    box.setEscapeButton(QMessageBox::No);
    return execAndGiveBack(box) == QMessageBox::Yes;
}
} // namespace

bool ask(QWidget *parent, const QString &text)
{
    return askWith(parent, text, Icon::Confirmation, QMessageBox::Yes);
}

bool ask(QWidget *parent, const QString &text, Icon icon)
{
    // A confirmation keeps Yes as its default; with another icon Enter answers No.
    if (icon == Icon::Confirmation) return ask(parent, text);
    return askWith(parent, text, icon, QMessageBox::No);
}

bool askWithOption(QWidget *parent, const QString &text, const QString &option, bool *ticked)
{
    *ticked = false;
    if (responder())
        return responder()({.text = text,
                            .icon = Icon::Confirmation,
                            .question = true,
                            .option = option,
                            .ticked = ticked}) == Answer::Yes;
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    auto *check = new QCheckBox(option);
    check->setAccessibleName(option);
    // The box takes ownership of the check box, so the tick is read before the box goes out of
    // scope.
    box.setCheckBox(check);
    const bool yes = box.exec() == QMessageBox::Yes;
    *ticked = check->isChecked();
    return yes;
}

bool askDestructive(QWidget *parent, const QString &text)
{
    return askWith(parent, text, Icon::Confirmation, QMessageBox::No);
}

} // namespace Msg
