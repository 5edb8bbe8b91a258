/*
 * Keeps a line edit and its field in step: load shows the field's value, while each user edit is
 * cut to the field's size, remembered in m_shown and stored.
 */
#include "DbTextEdit.h"

#include "InputNotice.h"
#include "Inputs.h"

DbTextEdit::DbTextEdit(QWidget *parent)
    : QLineEdit(parent), m_link(this, [this](const QVariant &v) { load(v); })
{
    // Unlike textChanged, textEdited is not emitted by setText, so loading or cutting text never
    // comes back here as an edit.
    connect(this, &QLineEdit::textEdited, this, &DbTextEdit::onEdited);
}

void DbTextEdit::onEdited(const QString &t)
{
    const int size = m_link.fieldSize();
    QString fitted = t;
    if (size > 0 && Inputs::codePoints(t) > size) {
        int cursor = 0;
        fitted = Inputs::fitEdit(m_shown, t, size, &cursor);
        setText(fitted);
        setCursorPosition(cursor);
        InputNotice::showAt(this, Inputs::textCutMessage(size));
    }
    m_shown = fitted;
    m_link.store(fitted.isEmpty() ? QVariant() : QVariant(fitted));
}

void DbTextEdit::bind(Dataset *dataset, const QString &field)
{
    m_link.bind(dataset, field);
}

void DbTextEdit::load(const QVariant &value)
{
    setText(value.isNull() ? QString() : value.toString());
    m_shown = text();
}
