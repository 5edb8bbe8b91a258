#pragma once

#include <QList>
#include <QString>
#include <functional>

class QWidget;

// The program's message boxes: one icon out of four, with OK or with Yes and No. Tests answer
// them through the test responder instead of a person.
namespace Msg {

enum class Icon { Warning, Error, Information, Confirmation };
enum class Answer { Ok, Yes, No };

// A box with an OK button.
void show(QWidget *parent, const QString &text, Icon icon);
// A confirmation box with Yes and No; true on Yes.
bool ask(QWidget *parent, const QString &text);
// The same with another icon, for a question that follows an error or a warning.
bool ask(QWidget *parent, const QString &text, Icon icon);
// A question whose Yes destroys something (a delete, a restore): No is the default and has the
// focus, so an Enter pressed before the question is read answers No.
bool askDestructive(QWidget *parent, const QString &text);

// A question with Yes and No and, under its text, a check box with the option's caption, off
// at first; *ticked says how the user left it.
bool askWithOption(QWidget *parent, const QString &text, const QString &option, bool *ticked);

struct Shown
{
    QString text;
    Icon icon;
    bool question = false;  // asked with Yes and No
    bool defaultNo = false; // a question whose Enter answers No
    QString option = {};    // the check box's caption, when the box has one
    bool *ticked = nullptr; // where the responder ticks it
};

// While set, no box is shown: each message is passed to the responder, whose answer counts
// (Yes or No for a question; ignored for OK boxes).
using Responder = std::function<Answer(const Shown &)>;
void setTestResponder(Responder responder);

} // namespace Msg
