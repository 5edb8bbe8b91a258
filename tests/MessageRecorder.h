#pragma once

#include "Messages.h"

#include <QList>
#include <QStringList>
#include <QTest>

// Stands in for the person at the message boxes while it lives: records every message and
// answers questions from a queue. A question that arrives with nothing queued fails the test
// (and is answered No), so a test cannot pass on an answer it never meant to give.
namespace Msg {

class Recorder
{
public:
    Recorder()
    {
        setTestResponder([this](const Shown &s) {
            m_shown.append(s);
            everShown().append(s.text);
            if (!s.question) return Answer::Ok;
            if (m_answers.isEmpty()) {
                const QByteArray what = "a question came with no answer queued: " + s.text.toUtf8();
                QTest::qFail(what.constData(), __FILE__, __LINE__);
                return Answer::No;
            }
            return m_answers.takeFirst();
        });
    }
    ~Recorder() { setTestResponder(nullptr); }
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;

    // Queues the answer to the next question; several queue in order.
    void answerNext(Answer a) { m_answers.append(a); }
    void answerNext(Answer a, int times)
    {
        for (int i = 0; i < times; ++i)
            m_answers.append(a);
    }
    const QList<Shown> &shown() const { return m_shown; }
    QStringList texts() const
    {
        QStringList out;
        for (const auto &s : m_shown)
            out << s.text;
        return out;
    }
    // Each message's first line: a delete question without the record it names.
    QStringList firstLines() const
    {
        QStringList out;
        for (const auto &s : m_shown)
            out << s.text.section(QLatin1Char('\n'), 0, 0);
        return out;
    }
    void clear() { m_shown.clear(); }
    // Every text any recorder saw in this process, cleared by none of them.
    static QStringList &everShown()
    {
        static QStringList texts;
        return texts;
    }

private:
    QList<Shown> m_shown;
    QList<Answer> m_answers;
};

} // namespace Msg
