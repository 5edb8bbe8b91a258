#include "XlsWriter.h"

#include "AtomicSave.h"
#include "CompoundFile.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QTemporaryFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace xls {

namespace {

// Excel fails on longer records even where other readers cope.
constexpr int kMaxRecordData = 8224;
constexpr int kMaxColumns = 256;
constexpr int kMaxTextLength = 32767;

enum RecordType : quint16 {
    BOF = 0x0809,
    EOF_ = 0x000A,
    CODEPAGE = 0x0042,
    WINDOW1 = 0x003D,
    FONT = 0x0031,
    FORMAT = 0x041E,
    XF = 0x00E0,
    STYLE = 0x0293,
    BOUNDSHEET = 0x0085,
    SST = 0x00FC,
    CONTINUE = 0x003C,
    EXTSST = 0x00FF,
    COLINFO = 0x007D,
    DIMENSIONS = 0x0200,
    ROW = 0x0208,
    LABELSST = 0x00FD,
    NUMBER = 0x0203,
    WINDOW2 = 0x023E,
    FORMULA = 0x0006,
    PANE = 0x0041,
    SELECTION = 0x001D,
    MERGEDCELLS = 0x00E5,
};

// XFs 0-14 are style XFs and 15 the default cell XF, as every reader expects; ours follow.
constexpr quint16 kXfGeneral = 15;
constexpr quint16 kXfMoney = 16;
constexpr quint16 kXfDate = 17;
constexpr quint16 kXfHeader = 18;
constexpr quint16 kXfBand = 19;       // bold, centred over its columns
constexpr quint16 kXfTotal = 20;      // bold
constexpr quint16 kXfTotalMoney = 21; // bold money
constexpr quint16 kFormatMoney = 4;   // built in: "#,##0.00"
constexpr quint16 kFormatDate = 164;  // the first custom format number
const char kDateFormat[] = "dd/mm/yyyy";

// Excel's serial day numbers: day 1 is 1900-01-01 and there is a fictitious 1900-02-29, so
// the serial is right only from 1900-03-01 on.
const qint64 kSerialEpoch = QDate(1899, 12, 30).toJulianDay();
const QDate kFirstSerialDate(1900, 3, 1);
const QDate kLastSerialDate(9999, 12, 31);

inline void put16(char *p, quint16 v)
{
    qToLittleEndian(v, p);
}
inline void put32(char *p, quint32 v)
{
    qToLittleEndian(v, p);
}
inline void putDouble(char *p, double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    qToLittleEndian(bits, p);
}

// The ROW record's data, once the row's first and last used columns are known (-1: none).
void fillRowRecord(char *r, quint16 rowNo, int first, int last)
{
    put16(r, rowNo);
    put16(r + 2, quint16(first < 0 ? 0 : first));
    put16(r + 4, quint16(last + 1));
    put16(r + 6, 0x00FF);
    put16(r + 8, 0);
    put16(r + 10, 0);
    put32(r + 12, 0x00000100);
}

// An append-only byte buffer that hands out room to write in, so that a record costs one bounds
// check and no temporary.
class Out
{
public:
    explicit Out(qsizetype reserve) { m_buf.resize(std::max<qsizetype>(reserve, 256)); }

    char *grab(qsizetype n)
    {
        if (m_len + n > m_buf.size()) m_buf.resize(std::max(m_buf.size() * 2, m_len + n));
        char *p = m_buf.data() + m_len;
        m_len += n;
        return p;
    }
    // A record header and room for its data.
    char *record(quint16 type, quint16 len)
    {
        char *p = grab(4 + len);
        put16(p, type);
        put16(p + 2, len);
        return p + 4;
    }
    char *at(qsizetype pos) { return m_buf.data() + pos; }
    const char *data() const { return m_buf.constData(); }
    qsizetype size() const { return m_len; }
    void clear() { m_len = 0; }
    QByteArray take()
    {
        m_buf.truncate(m_len);
        return std::move(m_buf);
    }

private:
    QByteArray m_buf;
    qsizetype m_len = 0;
};

bool isLatin1(const QString &s)
{
    const ushort *u = s.utf16();
    for (qsizetype i = 0, n = s.size(); i < n; ++i) {
        if (u[i] > 0xFF) return false;
    }
    return true;
}

// Characters [from, from + n) of s, 8-bit or UTF-16LE.
void putChars(char *p, const QString &s, qsizetype from, qsizetype n, bool wide)
{
    const ushort *u = s.utf16() + from;
    if (wide) {
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            std::memcpy(p, u, size_t(n) * 2);
        } else {
            for (qsizetype i = 0; i < n; ++i)
                put16(p + 2 * i, u[i]);
        }
    } else {
        for (qsizetype i = 0; i < n; ++i)
            p[i] = char(u[i]);
    }
}

// A string with a one-byte length, as in FONT and BOUNDSHEET (at most 255 characters).
void putShortString(Out &o, quint16 type, const char *fixed, int fixedLen, const QString &s)
{
    const bool wide = !isLatin1(s);
    const qsizetype n = std::min<qsizetype>(s.size(), 255);
    char *p = o.record(type, quint16(fixedLen + 2 + n * (wide ? 2 : 1)));
    std::memcpy(p, fixed, size_t(fixedLen));
    p[fixedLen] = char(n);
    p[fixedLen + 1] = wide ? 1 : 0;
    putChars(p + fixedLen + 2, s, 0, n, wide);
}

QString truncated(const QString &s, qsizetype max)
{
    if (s.size() <= max) return s;
    qsizetype cut = max;
    if (cut > 0 && s.at(cut - 1).isHighSurrogate()) --cut;
    return s.left(cut);
}

QString withoutTrailingQuotes(QString s)
{
    while (s.endsWith(QLatin1Char('\'')))
        s.chop(1);
    return s;
}

// Roughly how many characters wide a cell shows, to size its column.
int shownWidth(double v, bool money)
{
    const double a = std::fabs(v);
    int digits = a >= 1 ? int(std::floor(std::log10(a))) + 1 : 1;
    if (money) return std::min(digits, 16) + (std::min(digits, 16) - 1) / 3 + 3 + (v < 0 ? 1 : 0);
    if (digits > 11 || a != std::floor(a)) return 11;
    return digits + (v < 0 ? 1 : 0);
}

// Where a sheet's cell records lie in the cell stream, and its extent.
struct SheetBody
{
    qint64 begin = 0;
    int rows = 0; // band and header rows included
    int columns = 0;
    bool closed = false; // its totals row is written
};

// A column's total over a sheet's rows: exact while every amount came exact, else a compensated
// sum of the doubles (Neumaier), so that it is the nearest double to the sum either way.
struct Total
{
    __int128 units = 0;
    bool exact = true;
    bool money = false;
    double sum = 0;
    double compensation = 0;

    void add(const Cell &c)
    {
        if (c.type != Cell::Type::Number && c.type != Cell::Type::Money) return;
        if (!std::isfinite(c.number)) return;
        money = money || c.type == Cell::Type::Money;
        if (c.exact)
            units += c.units;
        else
            exact = false;
        const double t = sum + c.number;
        compensation += std::fabs(sum) >= std::fabs(c.number) ? (sum - t) + c.number : (c.number - t) + sum;
        sum = t;
    }
    double value() const { return exact ? double(units) / 10000.0 : sum + compensation; }
};

// Cell records are kept in memory up to this size, then go on to a temporary file.
constexpr qsizetype kSpillBytes = 256 * 1024;
constexpr qint64 kCopyChunk = 64 * 1024;

// The writer's reason for a failed write to `device`: a full disk is named as such, with the
// operating system's own words.
QString failureOf(QIODevice *device, const QString &reason)
{
    const auto *file = qobject_cast<QFileDevice *>(device);
    if (file && file->error() == QFileDevice::ResourceError)
        return QStringLiteral("ดิสก์เต็ม (%1)").arg(file->errorString());
    return reason;
}

} // namespace

struct Workbook::Impl
{
    QString sheetName;
    QStringList header;
    QList<Band> bands;
    QVector<int> totalColumns;
    QVector<Total> totals;
    QString error;

    QHash<QString, quint32> sstIndex;
    QList<QString> sstStrings;
    quint32 sstTotal = 0;
    QVector<int> widths = QVector<int>(kMaxColumns, 0);

    // The sheets' cell records, in order: the first `spilled` bytes in the temporary file, the
    // rest in `cells`.
    Out cells{kSpillBytes + 8192};
    std::unique_ptr<QTemporaryFile> spill;
    qint64 spilled = 0;
    QString streamError; // once the cell stream failed, every write says why
    QVector<SheetBody> sheets;
    int rowCount = 0;
    Workbook::Progress progress;
    qint64 written = 0; // of the cell records, while writing
    qint64 toWrite = 0;
    bool stopped = false; // progress said stop

    qint64 streamSize() const { return spilled + cells.size(); }
    qint64 sheetEnd(int i) const { return i + 1 < sheets.size() ? sheets.at(i + 1).begin : streamSize(); }
    quint32 intern(const QString &s);
    void text(Out &o, quint16 row, quint16 col, quint16 xf, const QString &s);
    bool cell(Out &o, quint16 row, quint16 col, const Cell &c);
    int row(Out &o, quint16 row, const QVector<Cell> &rowCells);
    int headerRow(Out &o, quint16 rowNo);
    int bandRow(Out &o);
    int rowsAbove() const { return (bands.isEmpty() ? 0 : 1) + (header.isEmpty() ? 0 : 1); }
    void startSheet();
    void closeSheet();
    void spillCells();
    bool copyCells(QIODevice *device, qint64 from, qint64 to, QString *why);
    bool goOn(QString *why);
    QByteArray globals(const QStringList &names, const QVector<qint64> &sheetBytes);
    void sharedStrings(Out &o);
    QByteArray sheetHead(const SheetBody &s);
    QByteArray sheetTail(bool active);
};

quint32 Workbook::Impl::intern(const QString &s)
{
    const qsizetype before = sstIndex.size();
    quint32 &slot = sstIndex[s];
    if (sstIndex.size() != before) {
        slot = quint32(sstStrings.size());
        sstStrings.append(s);
    }
    return slot;
}

void Workbook::Impl::text(Out &o, quint16 row, quint16 col, quint16 xf, const QString &s)
{
    const quint32 index = s.size() > kMaxTextLength ? intern(truncated(s, kMaxTextLength)) : intern(s);
    char *p = o.record(LABELSST, 10);
    put16(p, row);
    put16(p + 2, col);
    put16(p + 4, xf);
    put32(p + 6, index);
    ++sstTotal;
    widths[col] = std::max(widths[col], int(std::min<qsizetype>(s.size(), 255)));
}

bool Workbook::Impl::cell(Out &o, quint16 row, quint16 col, const Cell &c)
{
    double value = 0;
    quint16 xf = kXfGeneral;
    switch (c.type) {
    case Cell::Type::Blank:
        return false;
    case Cell::Type::Text:
        if (c.text.isEmpty()) return false;
        text(o, row, col, kXfGeneral, c.text);
        return true;
    case Cell::Type::Number:
    case Cell::Type::Money:
        // Excel has no representation for NaN or infinity in a cell.
        if (!std::isfinite(c.number)) return false;
        value = c.number;
        xf = c.type == Cell::Type::Money ? kXfMoney : kXfGeneral;
        widths[col] = std::max(widths[col], shownWidth(value, c.type == Cell::Type::Money));
        break;
    case Cell::Type::Date:
        if (!c.date.isValid()) return false;
        if (c.date < kFirstSerialDate || c.date > kLastSerialDate) {
            text(o, row, col, kXfGeneral, c.date.toString(QStringLiteral("dd/MM/yyyy")));
            return true;
        }
        value = double(c.date.toJulianDay() - kSerialEpoch);
        xf = kXfDate;
        widths[col] = std::max(widths[col], 10);
        break;
    }
    char *p = o.record(NUMBER, 14);
    put16(p, row);
    put16(p + 2, col);
    put16(p + 4, xf);
    putDouble(p + 6, value);
    return true;
}

// Writes the ROW record and the cells of one row; returns the row's used width in columns.
int Workbook::Impl::row(Out &o, quint16 rowNo, const QVector<Cell> &rowCells)
{
    const qsizetype rowPos = o.size();
    o.record(ROW, 16);
    int first = -1;
    int last = -1;
    const int n = int(std::min<qsizetype>(rowCells.size(), kMaxColumns));
    for (int c = 0; c < n; ++c) {
        if (cell(o, rowNo, quint16(c), rowCells.at(c))) {
            if (first < 0) first = c;
            last = c;
        }
    }
    fillRowRecord(o.at(rowPos) + 4, rowNo, first, last); // o may have moved
    return last + 1;
}

int Workbook::Impl::headerRow(Out &o, quint16 rowNo)
{
    const qsizetype rowPos = o.size();
    o.record(ROW, 16);
    int first = -1;
    int last = -1;
    const int n = int(std::min<qsizetype>(header.size(), kMaxColumns));
    for (int c = 0; c < n; ++c) {
        if (header.at(c).isEmpty()) continue;
        text(o, rowNo, quint16(c), kXfHeader, header.at(c));
        if (first < 0) first = c;
        last = c;
    }
    fillRowRecord(o.at(rowPos) + 4, rowNo, first, last);
    return last + 1;
}

int Workbook::Impl::bandRow(Out &o)
{
    const qsizetype rowPos = o.size();
    o.record(ROW, 16);
    int first = -1;
    int last = -1;
    for (const Band &b : std::as_const(bands)) {
        if (b.caption.isEmpty() || b.first < 0 || b.first >= kMaxColumns) continue;
        // A caption over several columns does not widen the first of them.
        const int width = widths[b.first];
        text(o, 0, quint16(b.first), kXfBand, b.caption);
        if (b.last > b.first) widths[b.first] = width;
        if (first < 0) first = b.first;
        last = std::max(last, b.first);
    }
    fillRowRecord(o.at(rowPos) + 4, 0, first, last);
    return last + 1;
}

QByteArray Workbook::Impl::sheetHead(const SheetBody &s)
{
    Out o(64 + 16 * s.columns);
    char *p = o.record(BOF, 16);
    std::memset(p, 0, 16);
    put16(p, 0x0600);
    put16(p + 2, 0x0010);
    put16(p + 4, 0x0DBB);
    put16(p + 6, 0x07CC);
    put32(p + 12, 6);

    for (int c = 0; c < s.columns; ++c) {
        p = o.record(COLINFO, 12);
        put16(p, quint16(c));
        put16(p + 2, quint16(c));
        put16(p + 4, quint16((std::clamp(widths[c], 8, 60) + 2) * 256));
        put16(p + 6, kXfGeneral);
        put16(p + 8, 0);
        put16(p + 10, 0);
    }

    p = o.record(DIMENSIONS, 14);
    std::memset(p, 0, 14);
    if (s.rows > 0 && s.columns > 0) {
        put32(p + 4, quint32(s.rows));
        put16(p + 10, quint16(s.columns));
    }
    return o.take();
}

QByteArray Workbook::Impl::sheetTail(bool active)
{
    Out o(64 + 8 * bands.size());
    const int frozen = rowsAbove();
    char *p = o.record(WINDOW2, 18);
    std::memset(p, 0, 18);
    // Only the active sheet is selected: Excel groups every selected sheet. The captions stay
    // in view: the rows above the data are frozen (flags 0x0008 and 0x0100).
    put16(p, quint16((active ? 0x06B6 : 0x00B6) | (frozen > 0 ? 0x0108 : 0)));
    put16(p + 6, 0x0040);
    if (frozen > 0) {
        p = o.record(PANE, 10);
        std::memset(p, 0, 10);
        put16(p + 2, quint16(frozen)); // rows above the split
        put16(p + 4, quint16(frozen)); // the first row shown below it
        p[8] = 2;                      // the lower pane is active
        p = o.record(SELECTION, 15);
        std::memset(p, 0, 15);
        p[0] = 2;
        put16(p + 1, quint16(frozen));
        put16(p + 7, 1);
        put16(p + 9, quint16(frozen));
        put16(p + 11, quint16(frozen));
    }
    QList<Band> merged;
    for (const Band &b : std::as_const(bands)) {
        if (b.last > b.first && b.first >= 0 && b.last < kMaxColumns) merged.append(b);
    }
    if (!merged.isEmpty()) {
        p = o.record(MERGEDCELLS, quint16(2 + 8 * merged.size()));
        put16(p, quint16(merged.size()));
        for (qsizetype i = 0; i < merged.size(); ++i) {
            char *r = p + 2 + 8 * i;
            put16(r, 0);
            put16(r + 2, 0);
            put16(r + 4, quint16(merged[i].first));
            put16(r + 6, quint16(merged[i].last));
        }
    }
    o.record(EOF_, 0);
    return o.take();
}

void Workbook::Impl::sharedStrings(Out &o)
{
    qsizetype recStart = 0;
    int recLen = 0;
    auto open = [&](quint16 type) {
        recStart = o.size();
        o.record(type, 0);
        recLen = 0;
    };
    auto close = [&] { put16(o.at(recStart) + 2, quint16(recLen)); };
    auto take = [&](int n) {
        recLen += n;
        return o.grab(n);
    };

    const quint32 unique = quint32(sstStrings.size());
    open(SST);
    char *p = take(8);
    put32(p, sstTotal);
    put32(p + 4, unique);

    const quint32 bucket = unique < 1024 ? 8 : 1 + unique / 128;
    const quint32 buckets = (unique + bucket - 1) / bucket;
    QByteArray ext(2 + 8 * qsizetype(buckets), '\0');
    put16(ext.data(), quint16(bucket));

    for (quint32 i = 0; i < unique; ++i) {
        const QString &s = sstStrings.at(i);
        const qsizetype n = s.size();
        const bool wide = !isLatin1(s);
        const int charSize = wide ? 2 : 1;
        // The string's header never splits and keeps its first character with it.
        if (kMaxRecordData - recLen < 3 + (n ? charSize : 0)) {
            close();
            open(CONTINUE);
        }
        if (i % bucket == 0) {
            char *e = ext.data() + 2 + 8 * (i / bucket);
            put32(e, quint32(o.size()));
            put16(e + 4, quint16(o.size() - recStart));
        }
        p = take(3);
        put16(p, quint16(n));
        p[2] = wide ? 1 : 0;
        qsizetype done = 0;
        while (done < n) {
            const int fit = (kMaxRecordData - recLen) / charSize;
            if (fit == 0) {
                // A CONTINUE that resumes a string starts with the string's flags byte again.
                close();
                open(CONTINUE);
                *take(1) = wide ? 1 : 0;
                continue;
            }
            const qsizetype k = std::min<qsizetype>(fit, n - done);
            putChars(take(int(k * charSize)), s, done, k, wide);
            done += k;
        }
    }
    close();

    p = o.record(EXTSST, quint16(ext.size()));
    std::memcpy(p, ext.constData(), size_t(ext.size()));
}

QByteArray Workbook::Impl::globals(const QStringList &names, const QVector<qint64> &sheetBytes)
{
    qsizetype stringBytes = 0;
    for (const QString &s : std::as_const(sstStrings))
        stringBytes += 3 + 2 * s.size();
    Out o(4096 + 64 * names.size() + stringBytes + stringBytes / 8000 * 5 + 16 * sstStrings.size() / 8);

    char *p = o.record(BOF, 16);
    std::memset(p, 0, 16);
    put16(p, 0x0600);
    put16(p + 2, 0x0005);
    put16(p + 4, 0x0DBB);
    put16(p + 6, 0x07CC);
    put32(p + 12, 6);

    put16(o.record(CODEPAGE, 2), 0x04B0);

    p = o.record(WINDOW1, 18);
    put16(p, 0x01E0);
    put16(p + 2, 0x005A);
    put16(p + 4, 0x3FCF);
    put16(p + 6, 0x2A4E);
    put16(p + 8, 0x0038);
    put16(p + 10, 0); // active sheet
    put16(p + 12, 0); // first visible tab
    put16(p + 14, 1); // selected sheets
    put16(p + 16, 600);

    // Fonts 0-3 and 5 (index 4 does not exist); Tahoma has the Thai glyphs, charset Thai.
    for (int i = 0; i < 5; ++i) {
        const bool bold = i == 1 || i == 3;
        const bool italic = i == 2 || i == 3;
        char fixed[14];
        std::memset(fixed, 0, sizeof fixed);
        put16(fixed, 200);
        // Bit 0 is the old bold flag: Excel ignores it, older readers look only at it.
        put16(fixed + 2, quint16((italic ? 0x0002 : 0) | (bold ? 0x0001 : 0)));
        put16(fixed + 4, 0x7FFF);
        put16(fixed + 6, bold ? 700 : 400);
        fixed[11] = 2; // swiss
        fixed[12] = char(0xDE);
        putShortString(o, FONT, fixed, 14, QStringLiteral("Tahoma"));
    }

    const int dateLen = int(sizeof kDateFormat - 1);
    p = o.record(FORMAT, quint16(5 + dateLen));
    put16(p, kFormatDate);
    put16(p + 2, quint16(dateLen));
    p[4] = 0;
    std::memcpy(p + 5, kDateFormat, size_t(dateLen));

    auto xf = [&](quint16 font, quint16 format, bool style, quint8 used) {
        char *x = o.record(XF, 20);
        std::memset(x, 0, 20);
        put16(x, font);
        put16(x + 2, format);
        put16(x + 4, style ? 0xFFF5 : 0x0001);
        x[6] = 0x20;
        x[9] = char(used);
        put16(x + 18, 0x20C0);
    };
    for (int i = 0; i < 15; ++i)
        xf(0, 0, true, 0xF4);
    xf(0, 0, false, 0xF8);            // 15 general
    xf(0, kFormatMoney, false, 0xFC); // 16 money
    xf(0, kFormatDate, false, 0xFC);  // 17 date
    xf(1, 0, false, 0xF8);            // 18 header, bold
    xf(1, 0, false, 0xF8);            // 19 band, bold, centred
    o.at(o.size() - 20)[6] = 0x22;
    xf(1, 0, false, 0xF8);            // 20 total, bold
    xf(1, kFormatMoney, false, 0xFC); // 21 total of amounts, bold

    p = o.record(STYLE, 4);
    put16(p, 0x8000);
    p[2] = 0;
    p[3] = char(0xFF);

    QVector<qsizetype> offsetAt;
    for (const QString &name : names) {
        offsetAt.append(o.size() + 4);
        const char fixed[6] = {0, 0, 0, 0, 0, 0};
        putShortString(o, BOUNDSHEET, fixed, 6, name);
    }

    sharedStrings(o);
    o.record(EOF_, 0);

    // Each sheet's BOF offset counts from the start of the stream, where these globals begin.
    quint32 offset = quint32(o.size());
    for (int i = 0; i < sheetBytes.size(); ++i) {
        put32(o.at(offsetAt.at(i)), offset);
        offset += quint32(sheetBytes.at(i));
    }
    return o.take();
}

void Workbook::Impl::startSheet()
{
    if (!sheets.isEmpty()) closeSheet();
    SheetBody sheet;
    sheet.begin = streamSize();
    sheets.append(sheet);
    if (!bands.isEmpty()) {
        sheets.last().columns = bandRow(cells);
        sheets.last().rows = 1;
    }
    if (!header.isEmpty()) {
        sheets.last().columns =
            std::max(sheets.last().columns, headerRow(cells, quint16(sheets.last().rows)));
        ++sheets.last().rows;
    }
    totals.fill(Total(), totalColumns.size());
}

// The totals row under the last sheet's rows: SUM over the sheet's data rows of each totalled
// column, with the sum as its value.
void Workbook::Impl::closeSheet()
{
    SheetBody &sheet = sheets.last();
    if (sheet.closed) return;
    sheet.closed = true;
    if (totalColumns.isEmpty()) return;
    const int first = rowsAbove();
    const int last = sheet.rows - 1; // the last data row
    const quint16 rowNo = quint16(sheet.rows);
    const qsizetype rowPos = cells.size();
    cells.record(ROW, 16);
    int firstCol = -1;
    int lastCol = -1;
    for (qsizetype i = 0; i < totalColumns.size(); ++i) {
        const int col = totalColumns[i];
        if (col < 0 || col >= kMaxColumns) continue;
        const Total &t = totals[i];
        const quint16 xf = t.money ? kXfTotalMoney : kXfTotal;
        const double value = t.value();
        widths[col] = std::max(widths[col], shownWidth(value, t.money));
        if (last < first) {
            // No rows: a plain zero, as a SUM over no cells would be.
            char *p = cells.record(NUMBER, 14);
            put16(p, rowNo);
            put16(p + 2, quint16(col));
            put16(p + 4, xf);
            putDouble(p + 6, 0);
        } else {
            // SUM(area): tAreaR (0x25) over rows first..last of the column, relative references,
            // then tFuncVarV (0x42) with one argument and function 4, SUM.
            constexpr quint16 formulaBytes = 9 + 4;
            char *p = cells.record(FORMULA, 22 + formulaBytes);
            put16(p, rowNo);
            put16(p + 2, quint16(col));
            put16(p + 4, xf);
            putDouble(p + 6, value);
            put16(p + 14, 0);
            put32(p + 16, 0);
            put16(p + 20, formulaBytes);
            char *f = p + 22;
            f[0] = 0x25;
            put16(f + 1, quint16(first));
            put16(f + 3, quint16(last));
            put16(f + 5, quint16(0xC000 | col));
            put16(f + 7, quint16(0xC000 | col));
            f[9] = 0x42;
            f[10] = 1;
            put16(f + 11, 4);
        }
        if (firstCol < 0 || col < firstCol) firstCol = col;
        lastCol = std::max(lastCol, col);
    }
    fillRowRecord(cells.at(rowPos) + 4, rowNo, firstCol, lastCol);
    ++sheet.rows;
    sheet.columns = std::max(sheet.columns, lastCol + 1);
}

// Moves the records kept in memory to the end of the temporary file.
void Workbook::Impl::spillCells()
{
    if (!spill) {
        // An empty path: TMPDIR names a folder that does not exist.
        const QString folder = QDir::tempPath();
        if (folder.isEmpty()) {
            streamError = saveFailed(QStringLiteral("สร้างไฟล์ชั่วคราวไม่ได้: ไม่พบโฟลเดอร์ %1")
                                         .arg(QDir::toNativeSeparators(qEnvironmentVariable("TMPDIR"))));
            return;
        }
        spill =
            std::make_unique<QTemporaryFile>(QDir(folder).filePath(QStringLiteral("tamsaron-XXXXXX.cells")));
        if (!spill->open()) {
            streamError = saveFailed(QStringLiteral("สร้างไฟล์ชั่วคราวใน %1 ไม่ได้ (%2)")
                                         .arg(QDir::toNativeSeparators(folder), spill->errorString()));
            spill.reset();
            return;
        }
    }
    QString reason;
    if (!spill->seek(spilled) || !writeAll(spill.get(), cells.data(), cells.size(), &reason) ||
        !spill->flush()) {
        if (reason.isEmpty()) reason = spill->errorString();
        streamError =
            saveFailed(QStringLiteral("เขียนไฟล์ชั่วคราว %1 ไม่ได้: %2")
                           .arg(QDir::toNativeSeparators(spill->fileName()), failureOf(spill.get(), reason)));
        spill.reset(); // removes it
        cells.clear();
        return;
    }
    spilled += cells.size();
    cells.clear();
}

// Tells the progress how far the writing is; false (with why) when it says stop.
bool Workbook::Impl::goOn(QString *why)
{
    if (!progress || progress(written, toWrite)) return true;
    stopped = true;
    *why = QStringLiteral("ยกเลิกการบันทึกแล้ว");
    return false;
}

// Copies bytes [from, to) of the cell stream to the device.
bool Workbook::Impl::copyCells(QIODevice *device, qint64 from, qint64 to, QString *why)
{
    if (from < spilled) {
        const qint64 end = std::min(to, spilled);
        if (!spill->seek(from)) {
            *why = spill->errorString();
            return false;
        }
        QByteArray chunk(kCopyChunk, Qt::Uninitialized);
        for (qint64 at = from; at < end;) {
            const qint64 want = std::min(kCopyChunk, end - at);
            if (spill->read(chunk.data(), want) != want) {
                *why = QStringLiteral("อ่านไฟล์ชั่วคราว %1 ไม่ได้ (%2)")
                           .arg(QDir::toNativeSeparators(spill->fileName()), spill->errorString());
                return false;
            }
            if (!writeAll(device, chunk.constData(), want, why)) return false;
            at += want;
            written += want;
            if (!goOn(why)) return false;
        }
        from = end;
    }
    if (from < to) {
        if (!writeAll(device, cells.data() + (from - spilled), to - from, why)) return false;
        written += to - from;
    }
    return goOn(why);
}

Workbook::Workbook(const QString &sheetName) : d(new Impl)
{
    d->sheetName = sheetName;
}

Workbook::~Workbook()
{
    delete d;
}

void Workbook::setHeader(const QStringList &captions)
{
    Q_ASSERT_X(d->sheets.isEmpty(), "xls::Workbook::setHeader", "the header comes before the rows");
    d->header = captions;
}

void Workbook::setBands(const QList<Band> &bands)
{
    Q_ASSERT_X(d->sheets.isEmpty(), "xls::Workbook::setBands", "the bands come before the rows");
    d->bands = bands;
}

void Workbook::setTotals(const QVector<int> &columns)
{
    Q_ASSERT_X(d->sheets.isEmpty(), "xls::Workbook::setTotals", "the totals come before the rows");
    d->totalColumns = columns;
}

void Workbook::addRow(const QVector<Cell> &cells)
{
    ++d->rowCount;
    if (!d->streamError.isEmpty()) return;
    const int top = d->rowsAbove();
    if (d->sheets.isEmpty() || d->sheets.last().rows - top == rowsPerSheet(top, !d->totalColumns.isEmpty()))
        d->startSheet();
    SheetBody &sheet = d->sheets.last();
    Q_ASSERT_X(!sheet.closed, "xls::Workbook::addRow", "rows come before the workbook is written");
    sheet.columns = std::max(sheet.columns, d->row(d->cells, quint16(sheet.rows), cells));
    ++sheet.rows;
    for (qsizetype i = 0; i < d->totalColumns.size(); ++i) {
        const int col = d->totalColumns[i];
        if (col >= 0 && col < cells.size()) d->totals[i].add(cells[col]);
    }
    if (d->cells.size() >= kSpillBytes) d->spillCells();
}

int Workbook::rowCount() const
{
    return d->rowCount;
}

void Workbook::expectRows(int rows)
{
    if (rows <= 0) return;
    d->sstIndex.reserve(d->sstIndex.size() + rows);
    d->sstStrings.reserve(d->sstStrings.size() + rows);
}

QStringList Workbook::sheetNames(const QString &base, int count)
{
    QString clean;
    clean.reserve(base.size());
    for (const QChar c : base) {
        const bool bad = c.unicode() < 0x20 || c == QLatin1Char(':') || c == QLatin1Char('\\') ||
                         c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('/') ||
                         c == QLatin1Char('[') || c == QLatin1Char(']');
        clean.append(bad ? QLatin1Char('_') : c);
    }
    while (clean.startsWith(QLatin1Char('\'')))
        clean.remove(0, 1);
    clean = withoutTrailingQuotes(clean);

    QStringList names;
    QSet<QString> used;
    for (int k = 1; k <= count; ++k) {
        QString name;
        if (k == 1) {
            name = withoutTrailingQuotes(truncated(clean, 31));
            if (name.isEmpty()) name = QStringLiteral("Sheet1");
        } else {
            for (int n = k;; ++n) {
                const QString suffix = QStringLiteral(" (%1)").arg(n);
                QString stem = withoutTrailingQuotes(truncated(clean, 31 - suffix.size()));
                if (stem.isEmpty()) stem = QStringLiteral("Sheet");
                name = stem + suffix;
                if (!used.contains(name.toCaseFolded())) break;
            }
        }
        used.insert(name.toCaseFolded());
        names.append(name);
    }
    return names;
}

bool Workbook::write(QIODevice *device)
{
    d->error.clear();
    if (!device || !device->isOpen() || !device->isWritable()) {
        d->error = saveFailed(QStringLiteral("ไม่ได้เปิดปลายทางไว้สำหรับเขียน"));
        return false;
    }
    if (!d->streamError.isEmpty()) {
        d->error = d->streamError;
        return false;
    }
    if (d->sheets.isEmpty()) d->startSheet(); // a table without rows is one sheet of its header
    d->closeSheet();
    if (!d->streamError.isEmpty()) {
        d->error = d->streamError;
        return false;
    }

    const int sheetCount = int(d->sheets.size());
    const QStringList names = sheetNames(d->sheetName, sheetCount);
    QVector<QByteArray> heads(sheetCount);
    QVector<qint64> sheetBytes(sheetCount);
    const QByteArray tail = d->sheetTail(false);
    const QByteArray activeTail = d->sheetTail(true);
    for (int s = 0; s < sheetCount; ++s) {
        heads[s] = d->sheetHead(d->sheets.at(s));
        sheetBytes[s] = heads[s].size() + (d->sheetEnd(s) - d->sheets.at(s).begin) + tail.size();
    }
    const QByteArray globals = d->globals(names, sheetBytes);
    qint64 total = globals.size();
    for (qint64 b : std::as_const(sheetBytes))
        total += b;

    auto stream = [&](QIODevice *out, QString *e) {
        if (!writeAll(out, globals.constData(), globals.size(), e)) return false;
        for (int s = 0; s < sheetCount; ++s) {
            const QByteArray &t = s == 0 ? activeTail : tail;
            if (!writeAll(out, heads[s].constData(), heads[s].size(), e) ||
                !d->copyCells(out, d->sheets.at(s).begin, d->sheetEnd(s), e) ||
                !writeAll(out, t.constData(), t.size(), e))
                return false;
        }
        return true;
    };
    d->written = 0;
    d->toWrite = d->streamSize();
    d->stopped = false;
    QString reason;
    bool ok = writeCompoundFile(device, total, stream, &reason);
    // A file device keeps the last bytes in its buffer: only a flush shows whether they fit.
    if (auto *file = qobject_cast<QFileDevice *>(device); ok && file) {
        ok = file->flush() && file->error() == QFileDevice::NoError;
        if (!ok) reason = file->errorString();
    }
    if (!ok) d->error = d->stopped ? saveFailed(reason) : saveFailed(failureOf(device, reason));
    return ok;
}

void Workbook::setProgress(Progress progress)
{
    d->progress = std::move(progress);
}

bool Workbook::wasStopped() const
{
    return d->stopped;
}

QString Workbook::errorString() const
{
    return d->error;
}

bool Workbook::save(const QString &path)
{
    return saveAtomically(
        path,
        [this](QIODevice *device, QString *error) {
            if (write(device)) return true;
            *error = d->error;
            return false;
        },
        &d->error);
}

} // namespace xls
