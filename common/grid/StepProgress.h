#pragma once

#include <QElapsedTimer>
#include <QThreadPool>
#include <QWidget>

#include <functional>

class Dataset;
class QCloseEvent;
class QDialog;
class QLabel;
class QPushButton;

// A batched step's pace, called between two batches with the work done and the work in all;
// answers whether to go on.
using StepPace = std::function<bool(int done, int all)>;

// When a batch of a step on the window's thread is over: a loop asks at every item, and the
// clock is read every few hundred items only.
class StepBatch
{
public:
    static constexpr int BatchMs = 15;
    StepBatch() { m_clock.start(); }
    bool over(int item)
    {
        if ((item & 255) != 0 || m_clock.elapsed() < BatchMs) return false;
        m_clock.start();
        return true;
    }

private:
    QElapsedTimer m_clock;
};

// A long step's progress line under a window's rows: what the step is doing ("กำลังอ่านข้อมูล
// 120,000 รายการ…") and "ยกเลิก". Every window with long steps (the lists, the project chooser)
// runs them through one of these, so they look and behave alike:
//
// - A step on the window's thread works in batches and calls pace() between two of them: the
//   window then handles its events (paints, answers the keyboard) at least every EventsEveryMs.
// - A step off the window's thread (runOffThread) keeps the window's event loop running while
//   it works.
// - Either shows the line once it has run ShowAfterMs; one that ends sooner shows nothing.
//   shownChanged tells the window to hold (and free again) what the user may not start meanwhile.
// - cancel() ("ยกเลิก", or the window's Escape) asks the step to stop: pace() and the off-thread
//   work's progress callback answer false from then on.
//
// Steps nest: begin() and end() count, and the step is one from the first begin() to the last
// end() (a batched export and then its writing on a thread is one step to the user).
class StepProgress : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ShowAfterMs = 300;
    static constexpr int EventsEveryMs = 40;

    explicit StepProgress(QWidget *parent = nullptr);
    ~StepProgress() override;

    QLabel *label() const { return m_label; }
    QPushButton *cancelButton() const { return m_cancel; }

    void begin();
    void end();
    // From the first begin() to the last end().
    bool isRunning() const { return m_depth > 0; }
    // Asks the step under way to stop; nothing without one.
    void cancel();
    bool isCancelled() const { return m_cancelled; }

    // Between two batches of a step on the window's thread: once the step has run ShowAfterMs
    // the line shows text() (asked only then), and the window's events are handled when the last
    // time was EventsEveryMs ago. False once the user cancelled.
    bool pace(const std::function<QString()> &text);
    // The same as a StepPace, the line's text made from the work done and in all.
    StepPace pacer(std::function<QString(int done, int all)> text);

    // Runs work on a thread of its own, inside a step, while the window goes on handling its
    // events. work is given a callback to report its progress with (the text for the line; the
    // line waits for the first one), which answers false once the user cancelled. Returns work's
    // answer; an exception it threw is thrown here. work must touch no widget and no session.
    using Report = std::function<bool(const QString &)>;
    bool runOffThread(const std::function<bool(const Report &)> &work);

    // Runs request at once, or, while a step runs, cancels the step and runs it (in context) once
    // the step has returned: closing, choosing or reading again never run inside a step. A later
    // request replaces one still waiting.
    void whenOver(QObject *context, std::function<void()> request);
    // A close asked for during a step waits for it: the step is cancelled and the dialog closes
    // (rejected) once the step has returned. True when the close was held (the event ignored).
    bool holdClose(QDialog *dialog, QCloseEvent *event = nullptr);

    // The dataset's reads in steps run as this line's steps: "กำลังอ่านข้อมูล N รายการ…", and a
    // cancel ends the read keeping the rows read so far. Null: none.
    void paceReads(Dataset *dataset);

    // Starts a window's first read from its first show event. On a real display Qt maps the
    // window only after that event: the read then waits for the event loop, so the user sees the
    // window at once and its first rows as they come in. Qt's offscreen platform maps nothing;
    // there (the tests) the read runs at once.
    static void startWhenShown(QWidget *window, const std::function<void()> &start);

    // Frees what is moved in (a long report, a statement) on a thread of Qt's global pool, as a
    // list's old rows are: hundreds of thousands of texts take a while to free. Nothing else may
    // use its data after.
    template <class T> static void freeOffThread(T &&value)
    {
        QThreadPool::globalInstance()->start([held = std::forward<T>(value)]() mutable {
            [[maybe_unused]] const auto gone = std::move(held);
        });
    }

    // The banner that says a cancelled read's list is incomplete (Grid::partialText()), hidden.
    static QLabel *partialBanner(QWidget *parent);

Q_SIGNALS:
    // The line appeared (true) or went again (false).
    void shownChanged(bool shown);
    // The last end(): the step is over, whichever way it ended.
    void finished();

private:
    void showText(const QString &text);

    QLabel *m_label;
    QPushButton *m_cancel;
    QElapsedTimer m_clock;
    QElapsedTimer m_sinceEvents;
    Dataset *m_paced = nullptr;
    std::function<void()> m_afterStep;
    int m_depth = 0;
    bool m_cancelled = false;
};
