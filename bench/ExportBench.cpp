/*
 * Generates sample ledger rows, saves them as an XLS workbook, and offers CsvWriter for building
 * CSV in memory. The put functions write at a raw pointer with no bounds check and return the
 * position after their last byte. CsvWriter therefore reserves the worst case through field()
 * first and then sets m_used from the returned pointer. Callers add fields in column order, close
 * each row with endRow() and call save() last.
 */
#include "ExportBench.h"

#include "Errors.h"
#include "Generator.h"
#include "XlsWriter.h"

#include <QSaveFile>

const QStringList &ledgerCaptions()
{
    static const QStringList c = {QStringLiteral("รหัส"), QStringLiteral("วันที่รับ"), QStringLiteral("โครงการ"),
                                  QStringLiteral("ยอดเงินรับ"), QStringLiteral("ผู้บันทึก")};
    return c;
}

namespace {

// Doubles quotes but adds no enclosing ones, which is putText's part. The caller must have
// reserved textRoom(text) bytes at o.
char *putUtf8(char *o, const QString &text)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *e = p + text.size();
    for (; p < e; ++p) {
        char32_t c = *p;
        if (c < 0x80) {
            if (c == '"') *o++ = '"';
            *o++ = char(c);
        } else if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c < 0xDC00 && p + 1 < e && p[1] >= 0xDC00 && p[1] < 0xE000) {
            // A surrogate pair becomes one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600, written as four bytes.
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
            *o++ = char(0xF0 | (c >> 18));
            *o++ = char(0x80 | ((c >> 12) & 0x3F));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        } else {
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        }
    }
    return o;
}

// A quoted field; a quote inside is doubled.
char *putText(char *o, const QString &text)
{
    *o++ = '"';
    o = putUtf8(o, text);
    *o++ = '"';
    return o;
}

// Worst case of putText: three bytes a UTF-16 unit, doubled quotes included.
qsizetype textRoom(const QString &text)
{
    return 3 * text.size() + 2;
}

// Collects digits lowest first, zero-padded to width, then copies them out reversed: 5 with width
// 2 gives 05. v must not be negative; 0 still yields one digit.
char *putDigits(char *o, qint64 v, int width)
{
    char buf[24];
    int n = 0;
    do {
        buf[n++] = char('0' + v % 10);
        v /= 10;
    } while (v > 0 || n < width);
    while (n > 0)
        *o++ = buf[--n];
    return o;
}

char *putDate(char *o, const QDate &d)
{
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    o = putDigits(o, y, 4);
    *o++ = '-';
    o = putDigits(o, m, 2);
    *o++ = '-';
    return putDigits(o, day, 2);
}

// Two decimals, as the grid shows amounts.
char *putAmount(char *o, const Money &m)
{
    qint64 satang = m.roundedToSatang().units() / 100;
    // The sign goes out before the split, or amounts under one baht would lose it: -5 satang
    // becomes -0.05.
    if (satang < 0) {
        *o++ = '-';
        satang = -satang;
    }
    o = putDigits(o, satang / 100, 1);
    *o++ = '.';
    return putDigits(o, satang % 100, 2);
}

} // namespace

QVector<LedgerRow> generateLedgerRows(int count)
{
    Generator g(0x7A3D5A0504ULL);
    QVector<LedgerRow> rows;
    rows.reserve(count);
    const QDate first = seedPeriodEnd().addDays(-364);
    for (int i = 1; i <= count; ++i) {
        LedgerRow r;
        r.id = i;
        r.date = g.dateIn(first, 365);
        r.project = g.projectName();
        r.amount = g.amount(1'000, 2'500'000);
        r.user = g.user();
        rows.append(std::move(r));
    }
    return rows;
}

void writeLedgerXls(const QVector<LedgerRow> &rows, const QString &path)
{
    xls::Workbook book(QStringLiteral("รายรับ"));
    book.setHeader(ledgerCaptions());
    // Reused for every row, so each slot must be set each time, in the order of ledgerCaptions().
    QVector<xls::Cell> cells(5);
    for (const LedgerRow &r : rows) {
        cells[0] = xls::Cell::fromNumber(r.id);
        cells[1] = xls::Cell::fromDate(r.date);
        cells[2] = xls::Cell::fromText(r.project);
        cells[3] = xls::Cell::fromMoney(r.amount.toDouble());
        cells[4] = xls::Cell::fromText(r.user);
        book.addRow(cells);
    }
    if (!book.save(path)) throw AppError(QStringLiteral("cannot write %1: %2").arg(path, book.errorString()));
}

CsvWriter::CsvWriter()
{
    m_buf.resize(1 << 20);
}

// Room for at least n more bytes, through a plain pointer: the floor should not pay for
// QByteArray's checks on every byte.
char *CsvWriter::room(qsizetype n)
{
    // Growing can move the buffer, so a pointer from an earlier call must not be used after this
    // one.
    if (m_used + n > m_buf.size()) m_buf.resize(qMax(m_buf.size() * 2, m_used + n));
    return m_buf.data() + m_used;
}

// Room for a field of at most n bytes, after its separator.
char *CsvWriter::field(qsizetype n)
{
    // The extra byte is for the comma. m_used does not move here; the caller's update counts the
    // comma too.
    char *o = room(n + 1);
    if (!m_rowStart) *o++ = ',';
    m_rowStart = false;
    return o;
}

void CsvWriter::text(const QString &t)
{
    char *o = putText(field(textRoom(t)), t);
    m_used = o - m_buf.data();
}

void CsvWriter::number(qint64 n)
{
    char *o = field(24);
    if (n < 0) {
        *o++ = '-';
        n = -n;
    }
    m_used = putDigits(o, n, 1) - m_buf.data();
}

void CsvWriter::amount(const Money &m)
{
    m_used = putAmount(field(32), m) - m_buf.data();
}

void CsvWriter::date(const QDate &d)
{
    m_used = putDate(field(16), d) - m_buf.data();
}

void CsvWriter::blank()
{
    // Writes at most the separator: a blank first column followed by 5 gives ,5 while an empty
    // text gives two quotes.
    m_used = field(0) - m_buf.data();
}

void CsvWriter::value(const QVariant &v)
{
    // Tested before the type, since a null integer would otherwise come out as 0.
    if (v.isNull() || !v.isValid()) return blank();
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return number(v.toLongLong());
    case QMetaType::QDate:
        return date(v.toDate());
    case QMetaType::QDateTime:
        return date(v.toDateTime().date());
    default:
        break;
    }
    // Money's type id is assigned at run time, so it cannot be a case label above.
    if (v.metaType() == QMetaType::fromType<Money>()) return amount(v.value<Money>());
    text(v.toString());
}

void CsvWriter::endRow()
{
    char *o = room(2);
    *o++ = '\r';
    *o++ = '\n';
    m_used += 2;
    m_rowStart = true;
}

void CsvWriter::save(const QString &path)
{
    QSaveFile f(path);
    // Only the first m_used bytes are content; the rest of m_buf is spare room. QSaveFile replaces
    // the target at commit(), so an earlier failure leaves an existing file as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(m_buf.constData(), m_used) != m_used || !f.flush() ||
        !f.commit())
        throw AppError(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
}
