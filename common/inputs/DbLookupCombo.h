#pragma once

#include "BoundInput.h"
#include "FieldLink.h"

#include <QComboBox>

// A pick list: shows one column of a list dataset and stores another in the field. The first
// entry is empty and stores no value. A stored key that is not in the list shows the empty
// entry and stays as it is unless the user picks another entry.
class DbLookupCombo : public QComboBox, public BoundInput
{
    Q_OBJECT
public:
    explicit DbLookupCombo(QWidget *parent = nullptr);
    void bind(Dataset *dataset, const QString &field) override;
    QString fieldName() const override { return m_link.field(); }
    // Fills the entries from the list's rows (call after opening it; again after reopening).
    void setList(Dataset *list, const QString &keyField, const QString &displayField);
    // The key of the entry shown, or a null value for the empty entry.
    QVariant currentKey() const;

private:
    void load(const QVariant &value);
    void onActivated(int index);

    FieldLink m_link;
};
