#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>

// The tables whose rows the edit dialogs open by key.
enum class KeyTable { Projects, Receive, Payments, Category, Company };

// The key fragment of a table, with its leading blank: " where project_id = ".
QString keyFragment(KeyTable table);
// The primary key column of a table the program writes, or an empty text for another table.
QString primaryKeyOf(const QString &table);

// The text that replaces a `&name` macro in a statement. It can only be built from the fixed
// fragments below and a 32-bit id, so nothing a user types can ever reach the SQL through it.
class Condition
{
public:
    Condition() = default; // the empty text: the macro leaves nothing in its place
    static Condition key(KeyTable table, qint32 id);
    static Condition runningProjects();

    const QString &text() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }
    friend bool operator==(const Condition &, const Condition &) = default;

private:
    explicit Condition(QString text) : m_text(std::move(text)) {}
    QString m_text;
};

// Replaces each `&name` of the statement by its condition's text; a macro with no condition
// set is replaced by nothing. An '&' inside quotes or a comment, and the operator "&&", are left
// alone.
QString expandMacros(const QString &sql, const QHash<QString, Condition> &macros);
