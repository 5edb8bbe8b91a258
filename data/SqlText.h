#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

// The program's own statements, split the way the server reads them: code, quoted text, quoted
// names and comments. The macro expansion, the placeholder rewrite and the first-table finder
// all work on the code alone.
struct SqlPiece
{
    enum class Kind {
        Code,
        Literal, // '…' or "…": a doubled quote or a backslash keeps the next character inside
        Name,    // `…`: a doubled backtick keeps one inside
        Comment, // "-- " or "#" to the end of the line, or /* … */
    };
    Kind kind = Kind::Code;
    qsizetype from = 0;
    qsizetype length = 0;
};

// The pieces in order; together they cover the whole text. An unterminated literal, name or
// comment runs to the end.
QVector<SqlPiece> splitSql(QStringView sql);

// The statement with every `:name` in its code replaced by `?`, and the names in their order (a
// name standing twice is listed twice).
QString positional(const QString &sql, QStringList *names);

// Whether a character belongs to a word of code: a name, a keyword or a number.
inline bool isSqlWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}
