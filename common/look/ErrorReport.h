#pragma once

#include <QString>
#include <exception>

class QWidget;

// The default error report: an error's message in a modal error box.
void reportError(QWidget *parent, const QString &message);
// The message of the exception being handled (inside a catch block).
QString currentErrorMessage(std::exception_ptr e);

// Runs an event handler's body; any error escaping it is reported and ends the handler, so no
// exception ever crosses Qt's event loop. Returns false when the body failed.
template <class F> bool guarded(QWidget *parent, F &&body)
{
    try {
        body();
        return true;
    } catch (...) {
        reportError(parent, currentErrorMessage(std::current_exception()));
        return false;
    }
}
