#pragma once

#include "BoundInput.h"
#include "FieldLink.h"

#include <QPlainTextEdit>

// Multi-line text; at most the field's size in characters as the database counts them, also
// while typing and pasting; text cut to fit says so.
class DbMemo : public QPlainTextEdit, public BoundInput
{
    Q_OBJECT
public:
    explicit DbMemo(QWidget *parent = nullptr);
    void bind(Dataset *dataset, const QString &field) override;
    QString fieldName() const override { return m_link.field(); }

    QString text() const { return toPlainText(); }
    void setText(const QString &text);
    // 0: no limit. Set from the field's size when bound.
    void setMaxLength(int length) { m_maxLength = length; }
    int maxLength() const { return m_maxLength; }

private:
    void load(const QVariant &value);
    void onTextChanged();

    FieldLink m_link;
    int m_maxLength = 0;
    QString m_shown; // the text before the change being handled
    bool m_loading = false;
};
