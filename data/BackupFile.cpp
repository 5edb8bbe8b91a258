/*
 * Saves the program's tables as a line-based SQL text file and loads such a file back into empty
 * tables. write() reads one snapshot, notes row counts and DECIMAL sums, then streams INSERT lines
 * through Writer and finishes with the summaries and an end line. restore() checks both ends of
 * the file, passes each INSERT line through LineCheck before running it, and commits once the
 * database's own figures equal the file's summaries. Both take tables and columns from tablesOf(),
 * and what appendValue() writes must stay within what LineCheck accepts. An exception inside the
 * transaction rolls it back through Transaction.
 */
#include "BackupFile.h"

#include "Connection.h"

#include <QHash>
#include <QIODevice>
#include <QStringDecoder>

#include <algorithm>
#include <cctype>

namespace BackupFile {

namespace {

// The marker lines are written by write() and compared byte for byte by restore(), so changing one
// makes files written earlier unreadable.
constexpr QByteArrayView kHeader = "-- Tamsaron backup 1";
constexpr QByteArrayView kEnd = "-- end of Tamsaron backup";
constexpr QByteArrayView kSummary = "-- summary: ";
// What loading needs, whatever the server's defaults: the file's character set, backslash
// escapes, and an id of 0 kept as 0 (a payment type may have it) instead of a new one.
constexpr QByteArrayView kSetNames = "SET NAMES utf8mb4;";
// Used twice: as a line of the file, and run by restore() on its own session, which skips the line
// when it meets it in the file.
constexpr QByteArrayView kSqlMode = "SET SESSION sql_mode = 'STRICT_TRANS_TABLES,NO_AUTO_VALUE_ON_ZERO';";
constexpr QByteArrayView kStart = "START TRANSACTION;";
constexpr QByteArrayView kCommit = "COMMIT;";
// An INSERT is closed once its rows pass this size (well under the server's 16 MB packet).
constexpr qsizetype kStatementBytes = 1 << 20;
// The progress callback is told after this many rows.
constexpr qint64 kRowsPerStep = 5000;

// How a column's values are written.
enum class Kind { Number, Text, Binary };

// A column's position in Table::columns is also the index of its value in the rows write() reads
// and in the tuples LineCheck walks, so the order must stay the same everywhere.
struct Column
{
    QByteArray name;
    Kind kind;
    bool amount; // a DECIMAL: summed in the summary
};

struct Table
{
    QByteArray name;
    QList<Column> columns;
};

// A backquote inside the name is doubled, so a`b becomes `a``b` and cannot end the quoting early.
QByteArray quotedName(QByteArrayView name)
{
    QByteArray q = "`";
    for (char c : name) {
        if (c == '`') q += '`';
        q += c;
    }
    return q + '`';
}

// Expects the type name in lower case, which tablesOf() sees to. A type in neither list, such as
// varchar or datetime, falls through to Text and is written as a quoted literal.
Kind kindOf(QByteArrayView dataType)
{
    static constexpr const char *numbers[] = {"tinyint", "smallint", "mediumint", "int",
                                              "integer", "bigint",   "decimal",   "numeric",
                                              "float",   "double",   "year"};
    static constexpr const char *binaries[] = {"binary", "varbinary",  "tinyblob",
                                               "blob",   "mediumblob", "longblob"};
    for (const char *n : numbers)
        if (dataType == QByteArrayView(n)) return Kind::Number;
    for (const char *b : binaries)
        if (dataType == QByteArrayView(b)) return Kind::Binary;
    return Kind::Text;
}

// Makes a deep copy, so the result can be kept after the row callback has returned. NULL and an
// empty value both come out empty; callers that must tell them apart test the pointer first.
QByteArray bytes(const char *value, unsigned long length)
{
    return value ? QByteArray(value, qsizetype(length)) : QByteArray();
}

// The program's tables the session's database holds, with their columns in order.
QList<Table> tablesOf(Connection &session)
{
    QList<Table> tables;
    for (const QString &t : programTables()) {
        Table table{t.toUtf8(), {}};
        // The names are the program's own, never a user's.
        session.readInSession(
            QByteArray("select column_name, data_type, data_type in ('decimal', 'numeric') "
                       "from information_schema.columns where table_schema = database() and "
                       "table_name = '") +
                table.name + "' order by ordinal_position",
            [&](const char *const *v, const unsigned long *n) {
                table.columns.append(
                    {bytes(v[0], n[0]), kindOf(bytes(v[1], n[1]).toLower()), bytes(v[2], n[2]) == "1"});
                return true;
            });
        // A table without columns in information_schema does not exist in this database and is
        // left out, so the later queries do not name it.
        if (!table.columns.isEmpty()) tables.append(table);
    }
    return tables;
}

// "select count(*), sum(`a`), … from `t`": the summary's figures as the server writes them.
QByteArray summaryQuery(const Table &t)
{
    // The sums follow the count in column order; summaryLine() relies on exactly this order to
    // match figures to names.
    QByteArray q = "select count(*)";
    for (const Column &c : t.columns)
        if (c.amount) q += ", sum(" + quotedName(c.name) + ")";
    return q + " from " + quotedName(t.name);
}

// "projects rows=3 project_value=3000.0000 …" (an empty table's sum is NULL).
QByteArray summaryLine(Connection &session, const Table &t, qint64 *rows)
{
    QByteArray line;
    session.readInSession(summaryQuery(t), [&](const char *const *v, const unsigned long *n) {
        line = t.name + " rows=" + bytes(v[0], n[0]);
        *rows = bytes(v[0], n[0]).toLongLong();
        // Index 0 is the count, so sums start at 1, and i moves on only for amount columns. With
        // columns id, a (DECIMAL), note, b (DECIMAL), a is v[1] and b is v[2].
        int i = 1;
        for (const Column &c : t.columns)
            if (c.amount) {
                line += ' ' + c.name + '=' + (v[i] ? bytes(v[i], n[i]) : QByteArray("NULL"));
                ++i;
            }
        return true;
    });
    return line;
}

// A text value as a quoted SQL literal, escaped as mysql_real_escape_string does; the runs
// between the characters that need it go in whole.
void appendEscaped(QByteArray &out, const char *v, unsigned long n)
{
    out += '\'';
    // run is the start of the bytes not yet copied. For a'b the quote at i = 1 copies "a", adds \'
    // and sets run to 2; the append after the loop copies "b", giving 'a\'b'.
    unsigned long run = 0;
    for (unsigned long i = 0; i < n; ++i) {
        const char *escape = nullptr;
        switch (v[i]) {
        case '\0':
            escape = "\\0";
            break;
        case '\'':
            escape = "\\'";
            break;
        case '"':
            escape = "\\\"";
            break;
        case '\\':
            escape = "\\\\";
            break;
        // Escaping line feeds does more than satisfy SQL: restore() reads the file line by line,
        // so a raw one inside a value would split its INSERT in two.
        case '\n':
            escape = "\\n";
            break;
        case '\r':
            escape = "\\r";
            break;
        case '\x1a':
            escape = "\\Z";
            break;
        default:
            continue;
        }
        out.append(v + run, qsizetype(i - run)).append(escape, 2);
        run = i + 1;
    }
    out.append(v + run, qsizetype(n - run));
    out += '\'';
}

void appendValue(QByteArray &out, const Column &c, const char *v, unsigned long n)
{
    // A null pointer is SQL NULL, while an empty string has a pointer and length 0 and is written
    // as ''.
    if (!v) {
        out += "NULL";
        return;
    }
    switch (c.kind) {
    case Kind::Number:
        out.append(v, qsizetype(n));
        return;
    case Kind::Text:
        appendEscaped(out, v, n);
        return;
    case Kind::Binary:
        // Hexadecimal needs at least one digit pair after 0x, so an empty value takes the quoted
        // form; LineCheck accepts both. The bytes 0A FF are written as 0x0AFF.
        if (n == 0) {
            out += "''";
            return;
        }
        out += "0x";
        out += QByteArray::fromRawData(v, qsizetype(n)).toHex().toUpper();
        return;
    }
}

// Collects output in memory and hands it to the device in large pieces. There is no flush on
// destruction, so the user must call flush() after the last line.
class Writer
{
public:
    explicit Writer(QIODevice &out) : m_out(out) { m_buffer.reserve(kStatementBytes + (64 << 10)); }
    QByteArray &buffer() { return m_buffer; }
    void line(QByteArrayView text)
    {
        m_buffer.append(text).append('\n');
        flushIfFull();
    }
    void flushIfFull()
    {
        if (m_buffer.size() >= kStatementBytes) flush();
    }
    void flush()
    {
        if (m_buffer.isEmpty()) return;
        // A short write counts as a failure too, not just a negative result.
        if (m_out.write(m_buffer) != m_buffer.size())
            throw AppError(QStringLiteral("เขียนไฟล์สำรองข้อมูลไม่ได้: %1").arg(m_out.errorString()));
        m_buffer.clear();
    }

private:
    QIODevice &m_out;
    QByteArray m_buffer;
};

// Ends the session's transaction whatever happened; a failure to end it closes the session.
struct Transaction
{
    Connection &session;
    bool open = true;
    void end(QByteArrayView how)
    {
        if (!open) return;
        open = false;
        session.execInSession(how);
    }
    // Reached with open still true when an exception leaves write() or restore() before end(). The
    // catch keeps a failing rollback from throwing out of the destructor during unwinding, which
    // would terminate the program.
    ~Transaction()
    {
        if (!open) return;
        try {
            session.execInSession("rollback");
        } catch (...) {
            session.close();
        }
    }
};

} // namespace

QStringList programTables()
{
    // This order is the order of the INSERT lines in the file, and restore() runs them in file
    // order.
    return {QStringLiteral("category"), QStringLiteral("payment_type"), QStringLiteral("projects"),
            QStringLiteral("receive"),  QStringLiteral("payments"),     QStringLiteral("company")};
}

qint64 Summary::totalRows() const
{
    qint64 n = 0;
    for (qint64 r : rows)
        n += r;
    return n;
}

Summary write(Connection &session, QIODevice &out, const Progress &progress)
{
    // Every table from one snapshot: a save by another clerk meanwhile is wholly in it or not.
    session.execInSession("set session transaction isolation level repeatable read");
    // The isolation level has to be set before this statement, because a session setting applies
    // to transactions started after it. The snapshot is taken here rather than at the first read,
    // so the summaries and the rows read later agree.
    session.execInSession("start transaction with consistent snapshot, read only");
    Transaction transaction{session};
    const QList<Table> tables = tablesOf(session);
    Summary summary;
    QList<QByteArray> summaryLines;
    // The summaries are computed before the rows are read, although they stand at the end of the
    // file, because the progress total is needed first.
    for (const Table &t : tables) {
        qint64 rows = 0;
        summaryLines.append(summaryLine(session, t, &rows));
        summary.tables.append(QString::fromUtf8(t.name));
        summary.rows.append(rows);
    }
    const qint64 total = summary.totalRows();
    // Nothing has gone to the device yet, so cancelling at this point leaves it untouched.
    if (progress && !progress(0, total)) throw Cancelled();

    Writer w(out);
    w.line(kHeader);
    w.line("-- database: " + session.databaseName().toUtf8());
    w.line(kSetNames);
    w.line(kSqlMode);
    w.line(kStart);
    qint64 done = 0;
    for (const Table &t : tables) {
        // head and select are built in one loop, so the value v[i] belongs to the i-th name in the
        // INSERT's column list.
        QByteArray head = "INSERT INTO " + quotedName(t.name) + " (";
        QByteArray select = "select ";
        for (qsizetype i = 0; i < t.columns.size(); ++i) {
            if (i) {
                head += ',';
                select += ',';
            }
            head += quotedName(t.columns[i].name);
            select += quotedName(t.columns[i].name);
        }
        head += ") VALUES ";
        // In key order, as the table's first column is its key: a restore adds rows in order.
        select += " from " + quotedName(t.name) + " order by 1";
        // Rows are appended straight into the writer's buffer. The reference stays valid across
        // flush(), which empties that same object.
        QByteArray &b = w.buffer();
        bool inStatement = false;
        bool cancelled = false;
        session.readInSession(select, [&](const char *const *v, const unsigned long *n) {
            // The first row of a statement brings the INSERT head with it, later ones just a
            // comma. The temporary behind the view lives until the end of this statement, by which
            // time its bytes have been copied.
            b += inStatement ? QByteArrayView(",(") : QByteArrayView(head + '(');
            inStatement = true;
            for (qsizetype i = 0; i < t.columns.size(); ++i) {
                if (i) b += ',';
                appendValue(b, t.columns[i], v[i], n[i]);
            }
            b += ')';
            // Tested after a whole row, so a statement is never cut inside one and may pass the
            // limit by part of a row. The next row then starts a new INSERT with its own head.
            if (b.size() >= kStatementBytes) {
                b += ";\n";
                inStatement = false;
                w.flush();
            }
            // done counts rows across all tables, so the steps do not restart with each table. The
            // answer is kept in a flag and Cancelled is thrown after the read has returned, not
            // from inside the callback.
            cancelled = ++done % kRowsPerStep == 0 && progress && !progress(done, total);
            return !cancelled;
        });
        if (cancelled) throw Cancelled();
        // Closes the statement left open by the last row. An empty table, or one whose last row
        // just closed a statement, adds nothing here.
        if (inStatement) b += ";\n";
        w.flushIfFull();
    }
    w.line(kCommit);
    for (const QByteArray &s : summaryLines)
        w.line(kSummary.toByteArray() + s);
    w.line(kEnd);
    // Sends the remaining bytes, so a write error still surfaces as an exception before the
    // summary is returned.
    w.flush();
    transaction.end("commit");
    if (progress) progress(total, total);
    return summary;
}

namespace {

// Reads a backup's INSERT lines: each value must be a literal of its column's kind, so a line
// that passes can only put values into the program's tables, never run anything else.
class LineCheck
{
public:
    // Keeps a view of the line and a reference to the table, so both must outlive the object.
    LineCheck(QByteArrayView line, const Table &t) : m_s(line), m_t(t) {}

    // The number of rows, or -1 when the line is not an INSERT of the program's form.
    qint64 rows()
    {
        qint64 n = 0;
        // The table name and the full column list must match the database's, in the same order; a
        // table with an added, missing or moved column makes the line unfit.
        if (!expect("INSERT INTO ") || !name(m_t.name) || !expect(" (")) return -1;
        for (qsizetype i = 0; i < m_t.columns.size(); ++i)
            if ((i && !expect(",")) || !name(m_t.columns[i].name)) return -1;
        if (!expect(") VALUES ")) return -1;
        for (;;) {
            if (!expect("(")) return -1;
            for (qsizetype i = 0; i < m_t.columns.size(); ++i)
                if ((i && !expect(",")) || !value(m_t.columns[i].kind)) return -1;
            if (!expect(")")) return -1;
            ++n;
            // A comma promises another tuple; otherwise a semicolon must be the very last byte.
            // "(1),(2);" gives 2, while "(1);(2);" gives -1 because text follows the first
            // semicolon.
            if (expect(",")) continue;
            return expect(";") && m_p == m_s.size() ? n : -1;
        }
    }

private:
    bool expect(QByteArrayView what)
    {
        // Moves on only when the text matches and otherwise leaves m_p alone, which lets callers
        // try optional parts and alternatives one after another.
        if (m_s.sliced(m_p).startsWith(what)) {
            m_p += what.size();
            return true;
        }
        return false;
    }
    bool name(QByteArrayView n) { return expect(quotedName(n)); }
    bool digits()
    {
        const qsizetype from = m_p;
        while (m_p < m_s.size() && m_s[m_p] >= '0' && m_s[m_p] <= '9')
            ++m_p;
        return m_p > from;
    }
    bool value(Kind kind)
    {
        if (expect("NULL")) return true;
        switch (kind) {
        case Kind::Number: {
            // The sign is optional, so the result is ignored. -12.5e+3 passes: sign, digits, point
            // with digits, exponent with sign and digits. "5." and ".5" fail, as digits are
            // required on both sides of the point.
            expect("-");
            if (!digits()) return false;
            if (expect(".") && !digits()) return false;
            if (expect("e") || expect("E")) {
                if (!expect("-")) expect("+");
                if (!digits()) return false;
            }
            return true;
        }
        case Kind::Binary:
            if (expect("''")) return true;
            if (!expect("0x")) return false;
            {
                const qsizetype from = m_p;
                while (m_p < m_s.size() && std::isxdigit(static_cast<unsigned char>(m_s[m_p])))
                    ++m_p;
                // At least one digit and an even number of them, since two digits make one byte:
                // 0x0AFF passes, 0xABC does not.
                return m_p > from && (m_p - from) % 2 == 0;
            }
        case Kind::Text:
            if (!expect("'")) return false;
            while (m_p < m_s.size()) {
                const char c = m_s[m_p++];
                // The byte after a backslash is skipped whatever it is, so in 'a\'b' the second
                // quote does not end the value and the third does. A line that ends before the
                // closing quote is unfit.
                if (c == '\\') {
                    if (m_p == m_s.size()) return false;
                    ++m_p;
                } else if (c == '\'') {
                    return true;
                }
            }
            return false;
        }
        return false;
    }

    QByteArrayView m_s;
    const Table &m_t;
    qsizetype m_p = 0;
};

QString unfit(const QString &file, qint64 lineNo)
{
    return QStringLiteral("ไฟล์ %1 บรรทัดที่ %2 ไม่ใช่ข้อมูลในรูปแบบที่โปรแกรมนี้เขียน อาจถูกแก้ไขหรือเสียหาย "
                          "จึงไม่กู้คืน ฐานข้อมูลยังไม่ถูกเปลี่ยนแปลง")
        .arg(file)
        .arg(lineNo);
}

} // namespace

Summary restore(Connection &session, QIODevice &in, const QString &file, const Progress &progress)
{
    const auto refuse = [&](const QString &why) {
        return AppError(why + QStringLiteral(" ฐานข้อมูลยังไม่ถูกเปลี่ยนแปลง"));
    };
    // The first and the last line first: a file of another kind, or one cut short, is refused
    // before anything is read into the database.
    const qint64 size = in.size();
    // The limit keeps a file without line breaks from being read whole just to be refused.
    QByteArray first = in.readLine(256);
    if (first.trimmed() != kHeader)
        throw refuse(QStringLiteral("ไฟล์ %1 ไม่ใช่ไฟล์สำรองข้อมูลของโปรแกรมนี้").arg(file));
    // Reads exactly the last line and its line feed, which needs a device that can seek and knows
    // its size. A copy whose line ends became CR LF is refused here, though trimmed() let its
    // first line pass.
    if (size < kEnd.size() + 1 || !in.seek(size - kEnd.size() - 1) ||
        in.read(kEnd.size() + 1) != kEnd.toByteArray() + '\n')
        throw refuse(QStringLiteral("ไฟล์ %1 ไม่ครบ อาจถูกตัดระหว่างเขียนหรือคัดลอก").arg(file));
    // Goes back to the second line; lineNo and done below start as if the first had just been
    // read.
    if (!in.seek(first.size())) throw refuse(QStringLiteral("อ่านไฟล์ %1 ไม่ได้").arg(file));

    const QList<Table> tables = tablesOf(session);
    // Only into empty tables: a restore never mixes its rows with rows already there.
    QStringList held;
    qint64 heldRows = 0;
    for (const Table &t : tables) {
        qint64 rows = 0;
        session.readInSession("select count(*) from " + quotedName(t.name),
                              [&](const char *const *v, const unsigned long *n) {
                                  rows = bytes(v[0], n[0]).toLongLong();
                                  return true;
                              });
        if (rows > 0) held.append(QStringLiteral("%1 %2 รายการ").arg(QString::fromUtf8(t.name)).arg(rows));
        heldRows += rows;
    }
    if (heldRows > 0)
        throw AppError(QStringLiteral("ฐานข้อมูล %1 มีข้อมูลอยู่แล้ว %2 รายการ (%3) กู้คืนได้เฉพาะลงในฐานข้อมูลที่ยังไม่มีข้อมูล "
                                      "จึงไม่ได้กู้คืน ฐานข้อมูลยังไม่ถูกเปลี่ยนแปลง")
                           .arg(session.databaseName())
                           .arg(heldRows)
                           .arg(held.join(QStringLiteral(", "))));

    // The file's own SET, START and COMMIT lines are recognised but not run, so the session gets
    // its mode and transaction here.
    session.execInSession(kSqlMode);
    session.execInSession("start transaction");
    // From here until end("commit"), leaving by an exception, including Cancelled, rolls back the
    // rows already inserted.
    Transaction transaction{session};
    QHash<QByteArray, qint64> loaded;
    QList<QByteArray> summaries;
    bool ended = false;
    qint64 lineNo = 1;
    qint64 done = first.size();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    while (!in.atEnd()) {
        QByteArray line = in.readLine();
        ++lineNo;
        done += line.size();
        // A line without a line feed was cut short, and nothing may follow the end line.
        if (!line.endsWith('\n') || ended) throw refuse(unfit(file, lineNo));
        line.chop(1);
        // The order of these tests matters: summaries and the end line also begin with "-- " and
        // would be skipped as notes if that test came first.
        if (line.startsWith(kSummary)) {
            summaries.append(line.mid(kSummary.size()));
        } else if (line == kEnd) {
            ended = true;
        } else if (line.startsWith("-- ") || line == kSetNames || line == kSqlMode || line == kStart ||
                   line == kCommit) {
            // The header's notes, and what the session was already given.
        } else {
            // The table is named between the first two backquotes.
            const qsizetype open = line.indexOf('`'), close = line.indexOf('`', open + 1);
            const Table *table = nullptr;
            if (open >= 0 && close > open)
                for (const Table &t : tables)
                    if (QByteArrayView(line).sliced(open + 1, close - open - 1) == t.name) table = &t;
            if (!table || (void(utf8.decode(line)), utf8.hasError())) throw refuse(unfit(file, lineNo));
            const qint64 rows = LineCheck(line, *table).rows();
            if (rows < 0) throw refuse(unfit(file, lineNo));
            session.execInSession(line);
            // Added up, because a large table comes as several INSERT lines.
            loaded[table->name] += rows;
        }
        // Progress here is in bytes of the file, while write() reports rows.
        if (progress && !progress(done, size)) throw Cancelled();
    }
    if (!ended) throw refuse(QStringLiteral("ไฟล์ %1 ไม่ครบ อาจถูกตัดระหว่างเขียนหรือคัดลอก").arg(file));

    // The summary, as the database now counts and sums it, must be the file's, table by table.
    Summary summary;
    const auto failedCheck = [&] {
        return refuse(QStringLiteral("ข้อมูลในไฟล์ %1 ไม่ตรงกับสรุปท้ายไฟล์ (จำนวนรายการหรือยอดเงิน) "
                                     "ไฟล์อาจถูกแก้ไขหรือเสียหาย จึงไม่กู้คืน")
                          .arg(file));
    };
    // A table the file has no summary for (a company table the backup's database lacked) must
    // have stayed empty.
    QHash<QByteArray, QByteArray> summaryOf;
    for (const QByteArray &line : summaries)
        summaryOf.insert(line.left(line.indexOf(' ')), line);
    // Two summaries for the same table collapse into one hash entry, so differing sizes reveal a
    // repeated table.
    if (summaryOf.size() != summaries.size()) throw failedCheck();
    for (auto it = summaryOf.cbegin(); it != summaryOf.cend(); ++it) {
        const bool known =
            std::any_of(tables.cbegin(), tables.cend(), [&](const Table &t) { return t.name == it.key(); });
        // An INSERT for an unknown table was already refused above, so this catches a table the
        // file mentions in its summary alone, for instance one with 0 rows.
        if (!known)
            throw refuse(QStringLiteral("ไฟล์ %1 มีตาราง %2 ซึ่งฐานข้อมูล %3 ไม่มี จึงไม่กู้คืน")
                             .arg(file, QString::fromUtf8(it.key()), session.databaseName()));
    }
    for (const Table &t : tables) {
        qint64 rows = 0;
        const QByteArray now = summaryLine(session, t, &rows);
        // Two independent checks: the database's count must equal the rows parsed from the INSERT
        // lines, and the whole summary must equal the file's as text. Sums are compared with their
        // decimals, so 3000.0000 and 3000.00 differ, as they would if a column's scale had
        // changed.
        if (rows != loaded.value(t.name) ||
            (summaryOf.contains(t.name) ? now != summaryOf.value(t.name) : rows != 0))
            throw failedCheck();
        summary.tables.append(QString::fromUtf8(t.name));
        summary.rows.append(rows);
    }
    // Comes after every table has matched, so a mismatch in the last one still undoes the rows of
    // all.
    transaction.end("commit");
    return summary;
}

} // namespace BackupFile
