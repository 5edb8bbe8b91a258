#pragma once

#include "BoundInput.h"
#include "FieldLink.h"

#include <QCheckBox>

// A check box bound to an integer field: checked stores 1, unchecked 0; a field that holds
// anything but 0 shows checked (an empty field shows unchecked).
class DbCheckBox : public QCheckBox, public BoundInput
{
    Q_OBJECT
public:
    explicit DbCheckBox(const QString &text, QWidget *parent = nullptr);
    void bind(Dataset *dataset, const QString &field) override;
    QString fieldName() const override { return m_link.field(); }

private:
    void load(const QVariant &value);

    FieldLink m_link;
    bool m_loading = false;
};
