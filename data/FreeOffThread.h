#pragma once

#include <QThread>
#include <QThreadPool>
#include <QVector>

#include <utility>

// Frees a long vector's items on Qt's global thread pool (a million rows' cells take the better
// part of a second), a slice at a time with a pause between: they were allocated on the window's
// thread, and the C library frees them under that heap's lock, which the window's thread wants
// for its own allocations meanwhile. Freed in one go, the window stood up to 400 ms at a time
// waiting for it. The items must be the worker's alone, or shared only through atomic counts.
template <class T> void freeSlicedOffThread(QVector<T> &&items)
{
    QThreadPool::globalInstance()->start([items = std::move(items)]() mutable {
        constexpr qsizetype slice = 2048; // about a millisecond of freeing
        while (!items.isEmpty()) {
            items.resize(items.size() - qMin(slice, items.size()));
            QThread::usleep(1000);
        }
    });
}
