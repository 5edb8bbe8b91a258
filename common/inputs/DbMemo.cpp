/*
 * Moves text between a plain text editor and its field, cutting what exceeds the limit. Loads and
 * the editor's own corrections raise m_loading, so only user edits reach the store.
 */
#include "DbMemo.h"

#include "InputNotice.h"
#include "Inputs.h"

#include <QTextCursor>
#include <QTextDocument>

DbMemo::DbMemo(QWidget *parent) : QPlainTextEdit(parent), m_link(this, [this](const QVariant &v) { load(v); })
{
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, &DbMemo::onTextChanged);
}

void DbMemo::bind(Dataset *dataset, const QString &field)
{
    m_link.bind(dataset, field);
}

void DbMemo::setText(const QString &text)
{
    int cursor = 0;
    m_loading = true;
    setPlainText(Inputs::fitEdit(QString(), text, m_maxLength, &cursor));
    m_loading = false;
    // onTextChanged returned early, so the baseline for the next edit is set here.
    m_shown = toPlainText();
}

void DbMemo::load(const QVariant &value)
{
    // The limit comes first because setText cuts to it.
    m_maxLength = m_link.fieldSize();
    setText(value.isNull() ? QString() : value.toString());
}

void DbMemo::onTextChanged()
{
    if (m_loading) return;
    QString t = toPlainText();
    if (m_maxLength > 0 && Inputs::codePoints(t) > m_maxLength) {
        // Only the end of what was just typed or pasted goes, so the rest of the text stays put.
        int cursor = 0;
        t = Inputs::fitEdit(m_shown, t, m_maxLength, &cursor);
        m_loading = true;
        // Replacing the text through a cursor keeps the undo history, which setPlainText would
        // clear.
        QTextCursor c(document());
        c.select(QTextCursor::Document);
        c.insertText(t);
        m_loading = false;
        c.setPosition(cursor);
        setTextCursor(c);
        InputNotice::showAt(this, Inputs::textCutMessage(m_maxLength));
    }
    m_shown = t;
    m_link.store(t.isEmpty() ? QVariant() : QVariant(t));
}
