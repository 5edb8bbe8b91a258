#pragma once

#include "BoundInput.h"
#include "FieldLink.h"

#include <QLineEdit>

// Single-line text; at most the field's size in characters, counted as the database counts
// them; text cut to fit says so.
class DbTextEdit : public QLineEdit, public BoundInput
{
    Q_OBJECT
public:
    explicit DbTextEdit(QWidget *parent = nullptr);
    void bind(Dataset *dataset, const QString &field) override;
    QString fieldName() const override { return m_link.field(); }

    // The field's size in characters (code points); 0 when it has none.
    int maxLength() const { return m_link.fieldSize(); }

private:
    void load(const QVariant &value);
    void onEdited(const QString &text);
    FieldLink m_link;
    QString m_shown; // the text before the edit being handled
};
