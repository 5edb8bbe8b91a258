#pragma once

#include "Dataset.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

class QWidget;

// The link between one input and one field of a dataset.
//
// The input shows the field of the dataset's current row (or of its pending row while inserting
// or editing) whenever the dataset opens, moves, or the field is set by code; what the user types
// goes into the pending row through Dataset::setFieldValue at once. Empty text means no value.
// Nothing is written while the dataset is neither inserting nor editing.
class FieldLink : public QObject
{
    Q_OBJECT
public:
    using Loader = std::function<void(const QVariant &)>;

    FieldLink(QWidget *input, Loader load);

    void bind(Dataset *dataset, const QString &field);
    Dataset *dataset() const { return m_dataset; }
    const QString &field() const { return m_field; }
    // The field's size in characters as the dataset declares it, 0 when it has none.
    int fieldSize() const;
    // Writes into the pending row. Errors go to the default error report.
    void store(const QVariant &value);
    // Shows the field's value again.
    void reload();

private:
    QWidget *m_input;
    Loader m_load;
    QPointer<Dataset> m_dataset;
    QString m_field;
    bool m_storing = false;
};
