// The xls writer on random tables: every cell written (texts in Thai, emoji, Latin-1 and control
// characters, numbers of any bit pattern, dates of any day, blanks, rows wider than a sheet) must
// read back from the compound file as the very value written, in its place, on its sheet.
// The reader below is deliberately strict and small: the compound file's header, FAT chain and
// directory, then the workbook stream's records (BOF/EOF of the globals and of each sheet, the
// sheets' offsets, the shared strings with their CONTINUE records, the cell records).
#include "XlsWriter.h"

#include <QBuffer>
#include <QHash>
#include <QtEndian>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// Turns the fuzzer's bytes into choices. Past the end byte() gives 0 instead of reading on, so
// loops that build data must ask empty() to stop.
struct Input
{
    const std::uint8_t *data;
    std::size_t size;
    std::size_t at = 0;
    bool empty() const { return at >= size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    std::uint16_t u16() { return std::uint16_t(byte() | (byte() << 8)); }
    std::uint64_t u64()
    {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= std::uint64_t(byte()) << (8 * i);
        return v;
    }
};

[[noreturn]] void fail(const char *what)
{
    fprintf(stderr, "xls read back: %s\n", what);
    std::abort();
}
void check(bool ok, const char *what)
{
    if (!ok) fail(what);
}

QString randomText(Input &in)
{
    // Three units a piece leave room for a surrogate pair and its terminator. The lone surrogates
    // 0xd800 and 0xdfff are there because the writer must keep each 16-bit unit as it is, valid
    // text or not.
    static const char16_t kPieces[][3] = {
        u"a",      u"Z",      u"0",      u" ",      u"\t",     u"\n",     u"\u00e9",     u"\u00ff",
        u"\u0080", u"\u0e01", u"\u0e3f", u"\u0e48", u"\u0e31", u"\u0e5b", u"\U0001F600", u"\U0001F3D7",
        u"\u200b", u"\ufeff", u"\u0301", u"\xd800", u"\xdfff", u"\u0000", u"'",
    };
    constexpr int kCount = int(sizeof kPieces / sizeof kPieces[0]);
    // At most 47 rounds, fewer when the input runs out; a round that picks an emoji adds two
    // units.
    const int length = in.byte() % 48;
    QString s;
    for (int i = 0; i < length && !in.empty(); ++i) {
        const std::uint8_t b = in.byte();
        // With 23 pieces, bytes 0 to 45 pick one, each piece by two values. Bytes 46 to 255 become
        // U+004E to U+011F, so a text may fit one byte per character or need two.
        if (b < 2 * kCount)
            s += QString::fromUtf16(kPieces[b % kCount]);
        else
            s += QChar(char16_t(0x20 + b)); // Latin-1 and a stretch above it
    }
    return s;
}

// A cell as the sheet must hold it: absent, a shared string, or a number with its format.
struct Expected
{
    // While the cells are collected, the high byte of xf also carries the sheet number; it is
    // taken off again before anything is compared.
    quint16 row, col, xf;
    bool isText;
    QString text;
    quint64 bits;
};

// The format indexes the writer is expected to use; a change of their order there must be repeated
// here. They must stay below 256, since the sheet number is packed above them.
constexpr quint16 kXfGeneral = 15, kXfMoney = 16, kXfDate = 17, kXfHeader = 18;
// Counted from this day, 1 March 1900 is serial 61, as spreadsheets have it. Earlier days do not
// line up, because spreadsheets count a 29 February 1900 that never was.
const qint64 kSerialEpoch = QDate(1899, 12, 30).toJulianDay();

// Nothing is returned where the sheet must hold no cell record at all: a blank, an empty text, a
// number that is not finite, an invalid date. A record found in such a place fails the read back.
std::optional<Expected> expected(quint16 row, quint16 col, const xls::Cell &c)
{
    Expected e{row, col, kXfGeneral, false, {}, 0};
    double v = 0;
    switch (c.type) {
    case xls::Cell::Type::Blank:
        return std::nullopt;
    case xls::Cell::Type::Text:
        if (c.text.isEmpty()) return std::nullopt;
        e.isText = true;
        e.text = c.text;
        return e;
    case xls::Cell::Type::Number:
    case xls::Cell::Type::Money:
        if (!std::isfinite(c.number)) return std::nullopt;
        v = c.number;
        e.xf = c.type == xls::Cell::Type::Money ? kXfMoney : kXfGeneral;
        break;
    case xls::Cell::Type::Date:
        if (!c.date.isValid()) return std::nullopt;
        // Outside the serial range the date must come as text: 28 February 1900 is the string
        // 28/02/1900, while the next day, 1 March, is the number 61.
        if (c.date < QDate(1900, 3, 1) || c.date > QDate(9999, 12, 31)) {
            e.isText = true;
            e.text = c.date.toString(QStringLiteral("dd/MM/yyyy"));
            return e;
        }
        v = double(c.date.toJulianDay() - kSerialEpoch);
        e.xf = kXfDate;
        break;
    }
    // Kept as a bit pattern, so the comparison is exact and tells 0.0 from -0.0.
    std::memcpy(&e.bits, &v, 8);
    return e;
}

quint16 at16(const QByteArray &b, qsizetype pos)
{
    // Positions are computed from what the file itself says, so each read is checked against the
    // size; a wrong offset ends in fail, not in a stray read.
    check(pos >= 0 && pos + 2 <= b.size(), "read past the end");
    return qFromLittleEndian<quint16>(b.constData() + pos);
}
quint32 at32(const QByteArray &b, qsizetype pos)
{
    check(pos >= 0 && pos + 4 <= b.size(), "read past the end");
    return qFromLittleEndian<quint32>(b.constData() + pos);
}

// The compound file: the header, the Workbook stream's FAT chain and its directory entry.
// Returns the stream's bytes.
QByteArray workbookStream(const QByteArray &file)
{
    static const char kMagic[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    // The header and at least two more sectors of 512 bytes.
    check(file.size() >= 1536 && file.size() % 512 == 0, "file size is not whole sectors");
    check(std::memcmp(file.constData(), kMagic, 8) == 0, "compound file signature");
    check(at16(file, 26) == 3 && at16(file, 28) == 0xFFFE, "version or byte order");
    // Both are powers of two: 9 for sectors of 512 bytes, 6 for mini sectors of 64.
    check(at16(file, 30) == 9 && at16(file, 32) == 6, "sector sizes");
    const quint32 fatSectors = at32(file, 44);
    // The header has room for 109 FAT sector numbers, and this reader follows no further list.
    // That limits a file to 109 * 128 sectors of 512 bytes, about 7 MB.
    check(fatSectors >= 1 && fatSectors <= 109, "FAT sector count");
    const qint64 sectors = file.size() / 512 - 1;
    auto sectorAt = [&](quint32 n) {
        check(qint64(n) < sectors, "sector number out of the file");
        // The header takes the first 512 bytes and has no number, so sector 0 starts at 512 and
        // sector 1 at 1024.
        return qsizetype(512) * (n + 1);
    };
    QList<quint32> fat;
    for (quint32 i = 0; i < fatSectors; ++i) {
        const qsizetype base = sectorAt(at32(file, 76 + 4 * i));
        for (int k = 0; k < 128; ++k)
            fat.append(at32(file, base + 4 * k));
    }
    for (quint32 i = fatSectors; i < 109; ++i)
        check(at32(file, 76 + 4 * i) == 0xFFFFFFFF, "unused DIFAT entry");
    auto chain = [&](quint32 start) {
        QList<quint32> out;
        for (quint32 s = start; s != 0xFFFFFFFE;) {
            // A chain longer than the file has sectors must run in a circle; the length test ends
            // it, where the loop would otherwise never stop.
            check(s < quint32(fat.size()) && out.size() <= sectors, "broken FAT chain");
            out.append(s);
            s = fat.at(s);
        }
        return out;
    };
    const QList<quint32> dir = chain(at32(file, 48));
    check(!dir.isEmpty(), "no directory");
    const qsizetype root = sectorAt(dir.first());
    // Directory entries are 128 bytes each: the name in UTF-16, its length in bytes at 64, the
    // type at 66 (5 for the root, 2 for a stream), the first sector at 116 and the size at 120.
    // Workbook must be the second entry; its length 18 is eight characters and a terminator, two
    // bytes each.
    check(QStringView(reinterpret_cast<const char16_t *>(file.constData() + root), 10) == u"Root Entry" &&
              file.at(root + 66) == 5,
          "root entry");
    const qsizetype entry = root + 128;
    check(QStringView(reinterpret_cast<const char16_t *>(file.constData() + entry), 8) == u"Workbook" &&
              at16(file, entry + 64) == 18 && file.at(entry + 66) == 2,
          "Workbook entry");
    const quint32 size = at32(file, entry + 120);
    // The format keeps streams under 4096 bytes in the mini stream, which this reader does not
    // open, so the writer has to make even an empty book's stream this long.
    check(size >= 4096, "Workbook stream belongs in the mini stream");
    const QList<quint32> sectorsOfStream = chain(at32(file, entry + 116));
    // Rounded up to whole sectors: 4097 bytes need (4097 + 511) / 512 = 9.
    check(qint64(sectorsOfStream.size()) == (qint64(size) + 511) / 512, "stream chain length");
    QByteArray stream;
    for (const quint32 s : sectorsOfStream)
        stream += file.mid(sectorAt(s), 512);
    // Drops the filling of the last sector.
    stream.truncate(size);
    return stream;
}

// Points into the stream instead of copying, so it means something only together with the bytes it
// was read from.
struct Record
{
    quint16 type;
    qsizetype pos; // of the data
    quint16 length;
};

// The records from `pos` to the first EOF, which must begin with a BOF of `kind`.
QList<Record> substream(const QByteArray &s, qsizetype pos, quint16 kind)
{
    QList<Record> out;
    // Each round moves on by at least the four bytes of a record's head, so a stream without an
    // EOF record ends in a failed read and not in an endless loop.
    for (;;) {
        const Record r{at16(s, pos), pos + 4, at16(s, pos + 2)};
        check(r.length <= 8224, "record longer than BIFF8 allows");
        check(r.pos + r.length <= s.size(), "record past the stream");
        if (out.isEmpty())
            check(r.type == 0x0809 && r.length == 16 && at16(s, r.pos) == 0x0600 &&
                      at16(s, r.pos + 2) == kind,
                  "substream does not start with its BOF");
        else
            check(r.type != 0x0809, "BOF inside a substream");
        out.append(r);
        pos = r.pos + r.length;
        if (r.type == 0x000A) return out;
    }
}

// The shared strings of SST and its CONTINUE records.
QStringList sharedStrings(const QByteArray &s, const QList<Record> &globals, quint32 *total)
{
    // The table is one SST record (0x00FC), any number of CONTINUE records (0x003C) right behind
    // it, then EXTSST (0x00FF). part and pos walk through them as if they were one run of bytes.
    qsizetype i = 0;
    while (i < globals.size() && globals.at(i).type != 0x00FC)
        ++i;
    check(i < globals.size(), "no SST");
    QList<Record> parts{globals.at(i)};
    while (++i < globals.size() && globals.at(i).type == 0x003C)
        parts.append(globals.at(i));
    check(i < globals.size() && globals.at(i).type == 0x00FF, "SST not followed by EXTSST");
    int part = 0;
    qsizetype pos = parts.at(0).pos;
    auto left = [&] { return parts.at(part).pos + parts.at(part).length - pos; };
    auto next = [&] {
        check(++part < parts.size(), "SST ends inside a string");
        pos = parts.at(part).pos;
    };
    // Counts, lengths and flags must lie whole within one record; only the characters of a string
    // may be split.
    auto take = [&](qsizetype n) {
        check(left() >= n, "SST field split across records");
        const qsizetype p = pos;
        pos += n;
        return p;
    };
    *total = at32(s, take(4));
    const quint32 unique = at32(s, take(4));
    QStringList out;
    for (quint32 k = 0; k < unique; ++k) {
        // A record filled to its last byte by the string before means that this one starts in the
        // next record.
        if (left() == 0) next();
        const quint16 n = at16(s, take(2));
        quint8 flags = quint8(s.at(take(1)));
        // Only bit 0, two bytes per character, may be set; the reader takes no formatting runs or
        // phonetic data.
        check((flags & ~1) == 0, "string flags");
        QString str;
        while (str.size() < n) {
            if (left() == 0) {
                // Characters that go on in a CONTINUE record have a flag byte of their own in
                // front, so the width may change within a string. Five two-byte characters with 6
                // bytes left: three are read here, then the next record's flag and the other two.
                next();
                flags = quint8(s.at(take(1)));
                check((flags & ~1) == 0, "CONTINUE flags");
            }
            const int size = (flags & 1) ? 2 : 1;
            const qsizetype count = std::min<qsizetype>(n - str.size(), left() / size);
            // Also what keeps the loop moving: one byte left of a two-byte text would give a count
            // of 0 for ever.
            check(count > 0, "half a character at a record's end");
            const qsizetype p = take(count * size);
            for (qsizetype c = 0; c < count; ++c)
                str += QChar(size == 2 ? at16(s, p + 2 * c) : quint8(s.at(p + c)));
        }
        out.append(str);
    }
    // Each byte must be used, in the last record too; a unique count that is too low shows here.
    check(left() == 0 && part == parts.size() - 1, "bytes after the last string");
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Input in{data, size};
    const std::uint8_t flags = in.byte();
    xls::Workbook book(QStringLiteral("ตาราง"));
    QList<Expected> want;
    QStringList captions;
    if (flags & 1) {
        for (int c = in.byte() % 6; c > 0; --c)
            captions << randomText(in);
        book.setHeader(captions); // no captions is no header
    }
    const bool withHeader = !captions.isEmpty();
    // The header takes row 0 of each sheet, so data starts one row lower and fewer rows fit.
    const int top = withHeader ? 1 : 0;
    const int perSheet = xls::Workbook::rowsPerSheet(withHeader);
    int rows = 0;
    while (!in.empty()) {
        const int r = rows++;
        // The row after a full sheet, r == perSheet, belongs to sheet 1, again at its first data
        // row.
        const int sheet = r / perSheet;
        const quint16 row = quint16(top + r % perSheet);
        // The high bit gives a width of 250 to 261 cells, otherwise it is 0 to 7; a row without
        // cells still counts as a row.
        const std::uint8_t shape = in.byte();
        // Mostly narrow rows, sometimes past the 256 columns a row keeps.
        const int width = (shape & 0x80) ? 250 + in.byte() % 12 : shape % 8;
        QVector<xls::Cell> cells;
        for (int c = 0; c < width && !in.empty(); ++c) {
            const std::uint8_t kind = in.byte();
            xls::Cell cell;
            // 0 is a blank, 1 a text, 2 a number, 3 money, 4 and 5 a date. Bit 0x40 of the same
            // byte asks for everyday values instead of extreme ones.
            switch (kind % 6) {
            case 0:
                break;
            case 1:
                cell = xls::Cell::fromText(randomText(in));
                break;
            case 2:
            case 3: {
                double v;
                const std::uint64_t bits = in.u64();
                std::memcpy(&v, &bits, 8);
                // Two decimals and at most 99999999999999.99 either way; without the bit the
                // double can be any pattern, NaN and infinity included.
                if (kind & 0x40) v = double(qint64(bits) % 10000000000000000LL) / 100; // amounts
                cell = kind % 6 == 2 ? xls::Cell::fromNumber(v) : xls::Cell::fromMoney(v);
                break;
            }
            default: {
                const qint64 day = qint64(std::int32_t(in.u16() | (in.u16() << 16)));
                // Around the years a ledger holds, or any day QDate knows (and some it does not).
                cell = xls::Cell::fromDate(kind & 0x40 ? QDate(1900, 1, 1).addDays(day % 80000)
                                                       : QDate::fromJulianDay(day * 4));
            }
            }
            // Cells from column 256 on go to the writer but are not expected back, so one that is
            // written all the same fails as unknown.
            if (c < 256) {
                if (const auto e = expected(row, quint16(c), cell)) {
                    want.append(*e);
                    // A money cell (16) on sheet 2 becomes 0x0210 here.
                    want.last().xf |= quint16(sheet) << 8; // the sheet, while collecting
                }
            }
            cells.append(cell);
        }
        book.addRow(cells);
    }
    check(book.rowCount() == rows, "row count");
    // Rounded up, and never 0: a book without rows still has one sheet.
    const int sheetCount = std::max(1, (rows + perSheet - 1) / perSheet);
    // Each sheet repeats the header.
    for (int sheet = 0; sheet < sheetCount; ++sheet)
        for (int c = 0; c < captions.size(); ++c)
            if (!captions.at(c).isEmpty())
                want.append({0, quint16(c), quint16(kXfHeader | sheet << 8), true, captions.at(c), 0});

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    check(book.write(&buffer), "the writer refused a buffer");
    const QByteArray stream = workbookStream(buffer.data());

    const QList<Record> globals = substream(stream, 0, 0x0005);
    QList<quint32> offsets;
    // Each of these records starts with the position of its sheet's BOF in the stream.
    for (const Record &r : globals)
        if (r.type == 0x0085) offsets.append(at32(stream, r.pos));
    check(offsets.size() == sheetCount, "sheet count");
    quint32 total = 0;
    const QStringList strings = sharedStrings(stream, globals, &total);

    QHash<quint64, Expected> byPlace;
    for (Expected e : want) {
        const quint64 sheet = e.xf >> 8;
        e.xf &= 0xFF;
        // One key for sheet, row and column, the same packing the lookup below uses.
        byPlace.insert(sheet << 32 | quint64(e.row) << 16 | e.col, e);
    }
    quint32 labels = 0;
    // An EOF record has no data, so its position is where the substream ends; the next sheet may
    // not start before it.
    qsizetype end = globals.last().pos;
    for (int sheet = 0; sheet < offsets.size(); ++sheet) {
        check(offsets.at(sheet) >= end, "sheets overlap");
        const QList<Record> records = substream(stream, offsets.at(sheet), 0x0010);
        end = records.last().pos;
        for (const Record &r : records) {
            // LABELSST, NUMBER, BLANK and RK. The writer must not use the last two; they are let
            // through here so that they fail the checks below instead of being passed over.
            if (r.type != 0x00FD && r.type != 0x0203 && r.type != 0x0201 && r.type != 0x027E) continue;
            const quint16 row = at16(stream, r.pos), col = at16(stream, r.pos + 2);
            const quint16 xf = at16(stream, r.pos + 4);
            const auto it = byPlace.constFind(quint64(sheet) << 32 | quint64(row) << 16 | col);
            check(it != byPlace.cend(), "a cell that was not written, or written twice");
            check(xf == it->xf, "cell format");
            if (r.type == 0x00FD) {
                check(r.length == 10 && it->isText, "string cell");
                const quint32 index = at32(stream, r.pos + 6);
                check(index < quint32(strings.size()), "string index past the table");
                check(strings.at(index) == it->text, "string value");
                ++labels;
            } else {
                check(r.type == 0x0203 && r.length == 14 && !it->isText, "number cell");
                quint64 bits;
                std::memcpy(&bits, stream.constData() + r.pos + 6, 8);
                check(bits == it->bits, "number value");
            }
            // Taken out once found: a second record for the same place then finds nothing, and
            // what remains after all sheets was never written.
            byPlace.erase(it);
        }
    }
    check(byPlace.isEmpty(), "a written cell is missing");
    // The total counts the cells that use a string, not the different strings: cells with a, a and
    // b make 3, with 2 in the table.
    check(labels == total, "SST total");
    return 0;
}
