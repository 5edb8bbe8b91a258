/*
 * Builds condition fragments and puts them into statements. Key fragments take their column name
 * from the table facts, so the order of KeyTable and of each table's fields matters; expandMacros
 * then splits a statement into pieces and substitutes only in the code pieces.
 */
#include "Condition.h"

#include "SqlText.h"
#include "TableFacts.h"

#include <string_view>

namespace {

// Each table's primary key is the first of its fields.
QLatin1StringView keyOf(const TableFact &table)
{
    return QLatin1StringView(table.fields.front().name);
}

constexpr bool factsFollow(KeyTable table, std::string_view name)
{
    return std::string_view(TableFacts::tables[int(table)].name) == name;
}
// KeyTable values index TableFacts::tables directly, so reordering either side would put another
// table's key column into the SQL; a mismatch stops the build instead.
static_assert(factsFollow(KeyTable::Projects, "projects") && factsFollow(KeyTable::Receive, "receive") &&
                  factsFollow(KeyTable::Payments, "payments") &&
                  factsFollow(KeyTable::Category, "category") &&
                  std::string_view(TableFacts::optionalTables[0].name) == "company",
              "KeyTable follows the order of the table facts");

const TableFact &factOf(KeyTable table)
{
    return table == KeyTable::Company ? TableFacts::optionalTables[0] : TableFacts::tables[int(table)];
}

} // namespace

QString keyFragment(KeyTable table)
{
    return QStringLiteral(" where ") + keyOf(factOf(table)) + QStringLiteral(" = ");
}

QString primaryKeyOf(const QString &table)
{
    for (const auto &facts : {std::span<const TableFact>(TableFacts::tables),
                              std::span<const TableFact>(TableFacts::optionalTables)}) {
        for (const TableFact &t : facts) {
            if (table.compare(QLatin1StringView(t.name), Qt::CaseInsensitive) == 0) return keyOf(t);
        }
    }
    return QString();
}

Condition Condition::key(KeyTable table, qint32 id)
{
    return Condition(keyFragment(table) + QString::number(id));
}

Condition Condition::runningProjects()
{
    return Condition(QStringLiteral(" where closed_project = 0"));
}

QString expandMacros(const QString &sql, const QHash<QString, Condition> &macros)
{
    QString out;
    out.reserve(sql.size());
    for (const SqlPiece &p : splitSql(sql)) {
        const qsizetype end = p.from + p.length;
        if (p.kind != SqlPiece::Kind::Code) {
            // An '&' inside a quoted literal or name, or in a comment, is text, not a macro.
            out += QStringView(sql).mid(p.from, p.length);
            continue;
        }
        for (qsizetype i = p.from; i < end; ++i) {
            const QChar c = sql[i];
            // In "a &&b" the first '&' is followed by no letter and the second has an '&' before
            // it, so both are copied as they stand.
            if (c == QLatin1Char('&') && i + 1 < end &&
                (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_')) &&
                (i == 0 || sql[i - 1] != QLatin1Char('&'))) {
                qsizetype j = i + 1;
                while (j < end && isSqlWordChar(sql[j]))
                    ++j;
                // With "&cond " starting at i = 10, j stops at 15 and the name is the 4 characters
                // from 11; i becomes 14, so the loop's ++i resumes at the blank.
                out += macros.value(sql.mid(i + 1, j - i - 1)).text();
                i = j - 1;
            } else {
                out += c;
            }
        }
    }
    return out;
}
