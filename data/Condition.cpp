#include "Condition.h"

QString keyFragment(KeyTable table)
{
    switch (table) {
    case KeyTable::Projects:
        return QStringLiteral(" where project_id = ");
    case KeyTable::Receive:
        return QStringLiteral(" where receive_id = ");
    case KeyTable::Payments:
        return QStringLiteral(" where pay_id = ");
    case KeyTable::Category:
        return QStringLiteral(" where cate_id = ");
    }
    return QString();
}

QString primaryKeyOf(const QString &table)
{
    static const QHash<QString, QString> keys{
        {QStringLiteral("projects"), QStringLiteral("project_id")},
        {QStringLiteral("receive"), QStringLiteral("receive_id")},
        {QStringLiteral("payments"), QStringLiteral("pay_id")},
        {QStringLiteral("category"), QStringLiteral("cate_id")},
        {QStringLiteral("payment_type"), QStringLiteral("payment_type_id")},
    };
    return keys.value(table.toLower());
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
    qsizetype i = 0;
    const qsizetype n = sql.size();
    QChar quote;
    while (i < n) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            // An '&' inside a quoted literal or name is text, not a macro; a backslash in a
            // literal escapes the next character.
            if (c == QLatin1Char('\\') && quote != QLatin1Char('`') && i + 1 < n) {
                out += c;
                out += sql[i + 1];
                i += 2;
                continue;
            }
            if (c == quote) quote = QChar();
            out += c;
            ++i;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            quote = c;
            out += c;
            ++i;
        } else if (c == QLatin1Char('&') && i + 1 < n &&
                   (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_')) &&
                   (i == 0 || sql[i - 1] != QLatin1Char('&'))) {
            qsizetype j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')))
                ++j;
            out += macros.value(sql.mid(i + 1, j - i - 1)).text();
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}
