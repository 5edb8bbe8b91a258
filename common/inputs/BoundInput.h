#pragma once

#include <QString>

class Dataset;

// What every bound input can do.
class BoundInput
{
public:
    virtual ~BoundInput() = default;
    virtual void bind(Dataset *dataset, const QString &field) = 0;
    // The field the input is bound to, empty before bind.
    virtual QString fieldName() const = 0;
    // Finishes a half-typed entry the way leaving the input does (formats an amount or a date,
    // empties an unreadable amount). The edit dialog calls it before its checks.
    virtual void finishEditing() {}
    // Whether the text can be kept as it is; when not, warns with the input's caption, puts the
    // focus back into it and returns false. The edit dialog calls it before its own checks.
    virtual bool checkText() { return true; }
};
