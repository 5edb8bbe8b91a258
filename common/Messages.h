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

struct Shown
{
    QString text;
    Icon icon;
};

// While set, no box is shown: each message is passed to the responder, whose answer counts
// (Yes or No for a question; ignored for OK boxes).
using Responder = std::function<Answer(const Shown &)>;
void setTestResponder(Responder responder);

// A simple responder for tests: records every message and answers questions from a queue
// (Yes when the queue is empty).
class Recorder
{
public:
    Recorder();
    ~Recorder();
    void answerNext(Answer a) { m_answers.append(a); }
    const QList<Shown> &shown() const { return m_shown; }
    QStringList texts() const;
    void clear() { m_shown.clear(); }

private:
    QList<Shown> m_shown;
    QList<Answer> m_answers;
};

} // namespace Msg
