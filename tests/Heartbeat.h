#pragma once

#include <QObject>
#include <QTimer>

#include <ctime>

// The longest the window's thread may stay away from its events. A sanitizer build runs
// several times slower, so there the measure only catches a step that is not cut at all.
#ifdef TAMSARON_SANITIZED
constexpr qint64 StallLimitMs = 1000;
#else
constexpr qint64 StallLimitMs = 100;
#endif

// A 5 ms timer on the window's thread: the longest the thread worked between two of its ticks
// is the longest the window could not repaint or answer. Counted in the thread's own processor
// time, so a machine busy with other work (the tests run side by side) does not count as the
// window's stall, while a step that works in one piece does.
class Heartbeat
{
public:
    Heartbeat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_last = threadMs();
        m_timer.start();
    }
    qint64 worstGapMs()
    {
        tick();
        return m_worst;
    }

private:
    static qint64 threadMs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    }
    void tick()
    {
        const qint64 now = threadMs();
        m_worst = qMax(m_worst, now - m_last);
        m_last = now;
    }
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_worst = 0;
};
