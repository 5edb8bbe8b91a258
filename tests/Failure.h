#pragma once

#include "Errors.h"

#include <QString>

// The message of the error of type E (an AppError by default) that the call throws, or nothing
// when it throws none.
template <class E = AppError, class F> QString failureOf(F &&f)
{
    try {
        f();
    } catch (const E &e) {
        return e.message();
    }
    return QString();
}
