#include "ExportBench.h"

#include "Errors.h"
#include "Generator.h"
#include "XlsWriter.h"

#include <QSaveFile>

namespace {

const QStringList &captions()
{
    static const QStringList c = {QStringLiteral("รหัส"), QStringLiteral("วันที่รับ"), QStringLiteral("โครงการ"),
                                  QStringLiteral("ยอดเงินรับ"), QStringLiteral("ผู้บันทึก")};
    return c;
}

// A byte buffer written through a plain pointer: the floor should not pay for QByteArray's
// checks on every byte.
class Out
{
public:
    // Room for at least n more bytes.
    void reserve(qsizetype n)
    {
        if (m_used + n <= m_buf.size()) return;
        m_buf.resize(qMax(m_buf.size() * 2, m_used + n));
    }
    char *at() { return m_buf.data() + m_used; }
    void advance(char *to) { m_used = to - m_buf.data(); }
    QByteArray take()
    {
        m_buf.truncate(m_used);
        return std::move(m_buf);
    }

private:
    QByteArray m_buf;
    qsizetype m_used = 0;
};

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
    book.setHeader(captions());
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

void writeLedgerCsv(const QVector<LedgerRow> &rows, const QString &path)
{
    Out out;
    out.reserve(qsizetype(rows.size()) * 160 + 256);
    for (qsizetype c = 0; c < captions().size(); ++c) {
        out.reserve(textRoom(captions()[c]) + 3);
        char *o = out.at();
        if (c) *o++ = ',';
        out.advance(putText(o, captions()[c]));
    }
    for (const LedgerRow &r : rows) {
        out.reserve(textRoom(r.project) + textRoom(r.user) + 96);
        char *o = out.at();
        *o++ = '\r';
        *o++ = '\n';
        o = putDigits(o, r.id, 1);
        *o++ = ',';
        o = putDate(o, r.date);
        *o++ = ',';
        o = putText(o, r.project);
        *o++ = ',';
        o = putAmount(o, r.amount);
        *o++ = ',';
        o = putText(o, r.user);
        out.advance(o);
    }
    out.reserve(2);
    char *o = out.at();
    *o++ = '\r';
    *o++ = '\n';
    out.advance(o);
    const QByteArray bytes = out.take();
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw AppError(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
}
