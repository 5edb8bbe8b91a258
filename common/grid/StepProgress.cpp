/*
 * Keeps a window answering during long work and lets the user cancel it. Work on the window's
 * thread calls pace() between batches, which handles events; runOffThread() gives the work a
 * thread and runs a local event loop meanwhile. Both belong between begin() and end(), whose depth
 * count turns nested steps into one. The outermost end() clears the cancel flag and emits
 * finished(), which leads to the request that whenOver() stored.
 */
#include "StepProgress.h"

#include "Dataset.h"
#include "Grid.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <exception>
#include <mutex>

StepProgress::StepProgress(QWidget *parent) : QWidget(parent)
{
    connect(this, &StepProgress::finished, this, [this] {
        if (!m_afterStep) return;
        // Once the step that started it has returned.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Another step may have begun before this queued call arrives; the request then
                // waits for that step's end. The member is emptied before the call, so the request
                // may store a new one.
                if (m_afterStep && !isRunning()) std::exchange(m_afterStep, nullptr)();
            },
            Qt::QueuedConnection);
    });
    setObjectName(QStringLiteral("ReadProgress"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("ReadProgressLabel"));
    m_cancel = new QPushButton(QStringLiteral("ยกเลิก"), this);
    m_cancel->setObjectName(QStringLiteral("BtnCancelRead"));
    m_cancel->setAccessibleName(QStringLiteral("ยกเลิก"));
    m_cancel->setAutoDefault(false);
    m_label->setBuddy(m_cancel);
    row->addWidget(m_label, 1);
    row->addWidget(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, &StepProgress::cancel);
    hide();
}

StepProgress::~StepProgress() = default;

void StepProgress::begin()
{
    if (m_depth++ > 0) return;
    m_cancelled = false;
    m_clock.start();
    // With this clock invalid, the first pace() of a step handles events at once.
    m_sinceEvents.invalidate();
}

void StepProgress::end()
{
    if (m_depth == 0 || --m_depth > 0) return;
    if (!isHidden()) {
        hide();
        Q_EMIT shownChanged(false);
    }
    // The cancel flag ends with the step, so isCancelled() must be asked before the outermost
    // end().
    m_cancelled = false;
    Q_EMIT finished();
}

void StepProgress::cancel()
{
    if (isRunning()) m_cancelled = true;
}

void StepProgress::showText(const QString &text)
{
    m_label->setText(text);
    if (isHidden()) {
        show();
        Q_EMIT shownChanged(true);
    }
}

bool StepProgress::pace(const std::function<QString()> &text)
{
    if (!m_cancelled && m_clock.isValid() && m_clock.elapsed() >= ShowAfterMs) showText(text());
    // Painting after every batch would cost a real display more than the batches themselves.
    if (m_sinceEvents.isValid() && m_sinceEvents.elapsed() < EventsEveryMs) return !m_cancelled;
    // What the user may start meanwhile is held by the window, or is the cancel.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Started after the events, so the time they took does not count towards the next interval.
    // They may have set m_cancelled, which is why it is read again below.
    m_sinceEvents.start();
    return !m_cancelled;
}

StepPace StepProgress::pacer(std::function<QString(int done, int all)> text)
{
    return
        [this, text = std::move(text)](int done, int all) { return pace([&] { return text(done, all); }); };
}

bool StepProgress::runOffThread(const std::function<bool(const Report &)> &work)
{
    begin();
    // The worker reads this atomic copy, as m_cancelled belongs to the window's thread. Inside a
    // step already cancelled it starts out true.
    std::atomic<bool> stop = m_cancelled;
    std::mutex lock;
    QString reported;
    bool answer = false;
    std::exception_ptr failure;
    const Report report = [&](const QString &text) {
        {
            const std::lock_guard<std::mutex> hold(lock);
            reported = text;
        }
        return !stop.load();
    };
    QEventLoop loop;
    QThread *thread = QThread::create([&] {
        try {
            answer = work(report);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    // The signal comes from the worker's thread, so quit() is queued here: work that ends before
    // exec() still ends the loop.
    connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&] {
        // Carries a cancel over to the worker, which learns of it at its next report.
        if (m_cancelled) stop = true;
        if (stop || m_clock.elapsed() < ShowAfterMs) return;
        QString text;
        {
            const std::lock_guard<std::mutex> hold(lock);
            text = reported;
        }
        // Until the work has said what it is doing, there is nothing to show.
        if (!text.isEmpty()) showText(text);
    });
    tick.start(50);
    thread->start();
    // A close meanwhile waits for the thread: the window holds its actions and asks to close
    // once the step is over.
    loop.exec();
    // finished() is emitted just before the thread ends, so it must be waited for before it is
    // deleted and its answer read.
    thread->wait();
    delete thread;
    tick.stop();
    end();
    // Thrown only after end(), so a failure does not leave the step open.
    if (failure) std::rethrow_exception(failure);
    return answer;
}

void StepProgress::whenOver(QObject *context, std::function<void()> request)
{
    if (!isRunning()) {
        request();
        return;
    }
    // The request is dropped if its context is destroyed while it waits.
    m_afterStep = [context = QPointer<QObject>(context), request = std::move(request)] {
        if (context) request();
    };
    cancel();
}

bool StepProgress::holdClose(QDialog *dialog, QCloseEvent *event)
{
    if (!isRunning()) return false;
    if (event) event->ignore();
    whenOver(dialog, [dialog] { dialog->QDialog::reject(); });
    return true;
}

void StepProgress::paceReads(Dataset *dataset)
{
    if (m_paced) {
        disconnect(m_paced, nullptr, this, nullptr);
        m_paced->setPacer(nullptr);
    }
    m_paced = dataset;
    if (!dataset) return;
    dataset->setPacer([this](int rowsSoFar) {
        return pace([rowsSoFar] {
            return QStringLiteral("กำลังอ่านข้อมูล %1 รายการ\u2026").arg(Grid::groupedCount(rowsSoFar));
        });
    });
    connect(dataset, &Dataset::readStarted, this, &StepProgress::begin);
    connect(dataset, &Dataset::readFinished, this, &StepProgress::end);
    // Without this, a later call would disconnect and reset the pacer of a destroyed dataset.
    connect(dataset, &QObject::destroyed, this, [this] { m_paced = nullptr; });
}

void StepProgress::startWhenShown(QWidget *window, const std::function<void()> &start)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        start();
        return;
    }
    // The window is the timer's context: if it is destroyed first, start never runs.
    QTimer::singleShot(0, window, [window, start] {
        if (window->isVisible()) start();
    });
}

QLabel *StepProgress::partialBanner(QWidget *parent)
{
    auto *banner = new QLabel(parent);
    banner->setObjectName(QStringLiteral("PartialBanner"));
    banner->setStyleSheet(QStringLiteral("QLabel { color: black; background: #ffe08a; padding: 3px; }"));
    banner->hide();
    return banner;
}
