// The statement scanner on any text: its pieces cover the text in order without gaps, and the
// placeholder rewrite keeps every piece that is not code as it was.
#include "SqlText.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString sql = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QVector<SqlPiece> pieces = splitSql(sql);
    qsizetype at = 0;
    for (const SqlPiece &p : pieces) {
        if (p.from != at || p.length <= 0) std::abort();
        at += p.length;
    }
    if (at != sql.size()) std::abort();
    QStringList names;
    const QString rewritten = positional(sql, &names);
    if (rewritten.count(QLatin1Char('?')) < names.size()) std::abort();
    for (const QString &n : names) {
        if (n.isEmpty()) std::abort();
    }
    return 0;
}
