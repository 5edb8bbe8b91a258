#include "Condition.h"

#include "SqlText.h"

namespace {

struct TableKey
{
    QLatin1StringView table;
    QLatin1StringView key;
};

// Each table the program writes and its primary key; the first ones in the order of KeyTable.
constexpr TableKey TableKeys[] = {
    {QLatin1StringView("projects"), QLatin1StringView("project_id")},
    {QLatin1StringView("receive"), QLatin1StringView("receive_id")},
    {QLatin1StringView("payments"), QLatin1StringView("pay_id")},
    {QLatin1StringView("category"), QLatin1StringView("cate_id")},
    {QLatin1StringView("payment_type"), QLatin1StringView("payment_type_id")},
};
static_assert(int(KeyTable::Category) == 3, "KeyTable follows the order of TableKeys");

} // namespace

QString keyFragment(KeyTable table)
{
    return QStringLiteral(" where ") + TableKeys[int(table)].key + QStringLiteral(" = ");
}

QString primaryKeyOf(const QString &table)
{
    for (const TableKey &t : TableKeys) {
        if (table.compare(t.table, Qt::CaseInsensitive) == 0) return t.key;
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
            if (c == QLatin1Char('&') && i + 1 < end &&
                (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_')) &&
                (i == 0 || sql[i - 1] != QLatin1Char('&'))) {
                qsizetype j = i + 1;
                while (j < end && isSqlWordChar(sql[j]))
                    ++j;
                out += macros.value(sql.mid(i + 1, j - i - 1)).text();
                i = j - 1;
            } else {
                out += c;
            }
        }
    }
    return out;
}
