/*
 * Scans SQL text once from left to right to separate code from quoted text, quoted names and
 * comments, then uses that split to turn named placeholders into positional ones. splitSql() finds
 * where a special piece starts and gets its end from the helpers or a search. positional() copies
 * those pieces unchanged and edits the code runs alone, so a colon inside quotes or a comment
 * stays as it is.
 */
#include "SqlText.h"

namespace {

// The end of a quoted piece that starts at `from` with its quote character.
qsizetype quotedEnd(QStringView sql, qsizetype from)
{
    const QChar quote = sql[from];
    // Between backticks a backslash is an ordinary character; in the other two kinds it takes the
    // next character with it, so 'it\'s' is one literal.
    const bool escapes = quote != QLatin1Char('`');
    const qsizetype n = sql.size();
    for (qsizetype i = from + 1; i < n; ++i) {
        if (escapes && sql[i] == QLatin1Char('\\')) {
            ++i;
        } else if (sql[i] == quote) {
            if (i + 1 < n && sql[i + 1] == quote)
                ++i; // doubled: one quote character inside
            else
                return i + 1;
        }
    }
    return n;
}

qsizetype lineEnd(QStringView sql, qsizetype from)
{
    const qsizetype end = sql.indexOf(QLatin1Char('\n'), from);
    return end < 0 ? sql.size() : end;
}

// "--" starts a comment only before a blank or a control character, as the server reads it
// ("a--1" is a minus a minus one).
bool startsDashComment(QStringView sql, qsizetype i)
{
    if (sql[i] != QLatin1Char('-') || i + 1 >= sql.size() || sql[i + 1] != QLatin1Char('-')) return false;
    return i + 2 == sql.size() || sql[i + 2].isSpace() || sql[i + 2].unicode() < 0x20;
}

} // namespace

QVector<SqlPiece> splitSql(QStringView sql)
{
    QVector<SqlPiece> pieces;
    const qsizetype n = sql.size();
    qsizetype code = 0; // where the current run of code began
    auto add = [&](SqlPiece::Kind kind, qsizetype from, qsizetype to) {
        // The code before the piece goes in first, which keeps the text's order; nothing is added
        // when two special pieces touch.
        if (from > code) pieces.append({SqlPiece::Kind::Code, code, from - code});
        pieces.append({kind, from, to - from});
        code = to;
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        qsizetype end = -1;
        SqlPiece::Kind kind = SqlPiece::Kind::Comment;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            kind = SqlPiece::Kind::Literal;
            end = quotedEnd(sql, i);
        } else if (c == QLatin1Char('`')) {
            kind = SqlPiece::Kind::Name;
            end = quotedEnd(sql, i);
        } else if (c == QLatin1Char('#') || startsDashComment(sql, i)) {
            // The newline itself is left to the code, so the words on either side of a comment
            // stay apart.
            end = lineEnd(sql, i);
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype close = sql.indexOf(QLatin1String("*/"), i + 2);
            end = close < 0 ? n : close + 2;
        }
        if (end < 0) {
            ++i;
            continue;
        }
        add(kind, i, end);
        i = end;
    }
    if (n > code) pieces.append({SqlPiece::Kind::Code, code, n - code});
    return pieces;
}

QString positional(const QString &sql, QStringList *names)
{
    QString out;
    out.reserve(sql.size());
    for (const SqlPiece &p : splitSql(sql)) {
        const QStringView text = QStringView(sql).mid(p.from, p.length);
        if (p.kind != SqlPiece::Kind::Code) {
            out += text;
            continue;
        }
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            if (text[i] == QLatin1Char(':') && i + 1 < n && isSqlWordChar(text[i + 1])) {
                qsizetype j = i + 1;
                while (j < n && isSqlWordChar(text[j]))
                    ++j;
                names->append(text.mid(i + 1, j - i - 1).toString());
                out += QLatin1Char('?');
                // For ":d1 and" at 0, j stops at 3, the name is d1, and the loop's own ++i goes on
                // from 3.
                i = j - 1;
            } else {
                out += text[i];
            }
        }
    }
    return out;
}
