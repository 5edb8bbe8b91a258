#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>
#include <memory>

// Acts on the next modal window of type W once it is up: something the test triggers opens it
// with exec(), and the step runs inside that modal loop (it normally closes the window).
// Setting *stop gives up waiting (for a window that must not come).
template <class W>
void whenModal(std::function<void(W &)> step, std::shared_ptr<bool> stop = nullptr, int triesLeft = 500)
{
    QTimer::singleShot(triesLeft == 500 ? 0 : 10, [step, stop, triesLeft] {
        if (stop && *stop) return;
        if (auto *w = qobject_cast<W *>(QApplication::activeModalWidget()); w && w->isVisible()) {
            step(*w);
            return;
        }
        if (triesLeft > 0)
            whenModal<W>(step, stop, triesLeft - 1);
        else
            qWarning("no modal %s came up", W::staticMetaObject.className());
    });
}

// Runs the dialog modally with a step acting on it from inside its loop; returns its result.
template <class D> int execDriven(D &dialog, std::function<void(D &)> step)
{
    whenModal<D>(step);
    return dialog.exec();
}
