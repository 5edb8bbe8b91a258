/*
 * Wraps one stream of bytes in a compound file, written in a single forward pass without seeking.
 * The sector counts are worked out from the announced data size before the first byte goes out,
 * because the header already names where the directory and the tables will lie. The header is
 * followed by the caller's bytes, zero padding and a tail built in memory. The overload for parts
 * only adds up their sizes and feeds them through the same path.
 */
#include "CompoundFile.h"

#include <QtEndian>

#include <cstring>

namespace xls {

namespace {

constexpr qint64 kSector = 512;
// These markers stand where a sector number would; kFreeSect also serves as "no entry" in the
// directory's links.
constexpr quint32 kFreeSect = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSect = 0xFFFFFFFD;
constexpr quint32 kDifSect = 0xFFFFFFFC;
// The slots start at 0x4C and fill the header exactly: 76 + 109 * 4 = 512.
constexpr qint64 kHeaderFatSlots = 109;
constexpr qint64 kFatEntriesPerSector = kSector / 4;
constexpr qint64 kDifatEntriesPerSector = kFatEntriesPerSector - 1; // last slot chains on

void put16(char *p, quint16 v)
{
    qToLittleEndian(v, p);
}
void put32(char *p, quint32 v)
{
    qToLittleEndian(v, p);
}

// Fills one 128-byte entry. The name has 64 bytes including its terminator, so it may hold at most
// 31 UTF-16 units; nothing here checks that.
void directoryEntry(char *e, const QString &name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    std::memset(e, 0, 128);
    for (int i = 0; i < name.size(); ++i)
        put16(e + 2 * i, name.at(i).unicode());
    // The length is in bytes and counts the terminator: "Workbook" gives (8 + 1) * 2 = 18.
    put16(e + 0x40, quint16((name.size() + 1) * 2));
    e[0x42] = char(type);
    e[0x43] = 1; // black
    put32(e + 0x44, kFreeSect);
    put32(e + 0x48, kFreeSect);
    put32(e + 0x4C, child);
    put32(e + 0x74, start);
    put32(e + 0x78, size);
}

void unusedEntry(char *e)
{
    // Links left at zero would point to entry 0, the root, so they are set to none.
    std::memset(e, 0, 128);
    put32(e + 0x44, kFreeSect);
    put32(e + 0x48, kFreeSect);
    put32(e + 0x4C, kFreeSect);
}

} // namespace

bool writeAll(QIODevice *device, const char *data, qint64 size, QString *error)
{
    if (size <= 0) return true;
    qint64 n = device->write(data, size);
    if (n == size) return true;
    // A short write is a failure even when the rest would go in; the system says why only when
    // asked for the rest (a full disk takes what fits, then refuses).
    if (n >= 0) n = device->write(data + n, size - n) < 0 ? -1 : n;
    // Read after the second attempt, whose refusal is what sets the reason.
    const QString reason = device->errorString();
    *error = n < 0 && !reason.isEmpty() && reason != QLatin1String("Unknown error")
                 ? reason
                 : QStringLiteral("เขียนข้อมูลลงปลายทางได้ไม่ครบ (%1 จาก %2 ไบต์)")
                       .arg(std::max<qint64>(n, 0))
                       .arg(size);
    return false;
}

bool writeCompoundFile(QIODevice *device, const QList<QByteArrayView> &parts, QString *error)
{
    qint64 dataSize = 0;
    for (const QByteArrayView &p : parts)
        dataSize += p.size();
    return writeCompoundFile(
        device, dataSize,
        [&parts](QIODevice *d, QString *e) {
            for (const QByteArrayView &p : parts) {
                if (!writeAll(d, p.data(), p.size(), e)) return false;
            }
            return true;
        },
        error);
}

bool writeCompoundFile(QIODevice *device, qint64 dataSize, const StreamWriter &writeStream, QString *error)
{
    // 5,000 bytes round up to 10 sectors, 5,120 bytes, of which 120 are padding.
    const qint64 streamSize = std::max<qint64>(4096, (dataSize + kSector - 1) / kSector * kSector);
    // The largest whole number of sectors below 2 GiB; refused before anything is written.
    if (streamSize > 0x7FFFFE00) {
        *error = QStringLiteral("ข้อมูลมากเกินกว่าที่ไฟล์ Excel 97-2003 จะเก็บได้");
        return false;
    }

    // Layout: stream sectors, one directory sector, FAT sectors, DIFAT sectors. The FAT also
    // covers its own sectors and the DIFAT's, so the counts are iterated until they settle.
    const qint64 streamSectors = streamSize / kSector;
    const qint64 dirSector = streamSectors;
    qint64 fatSectors = 1;
    qint64 difatSectors = 0;
    for (;;) {
        const qint64 total = streamSectors + 1 + fatSectors + difatSectors;
        const qint64 fat = (total + kFatEntriesPerSector - 1) / kFatEntriesPerSector;
        // Up to 109 FAT sectors fit in the header; 110 to 236 need one DIFAT sector.
        const qint64 difat = fat > kHeaderFatSlots ? (fat - kHeaderFatSlots + kDifatEntriesPerSector - 1) /
                                                         kDifatEntriesPerSector
                                                   : 0;
        if (fat == fatSectors && difat == difatSectors) break;
        // The counts never shrink, so the loop settles: 127 stream sectors first give a total of
        // 129, hence 2 FAT sectors, and 130 still needs 2.
        fatSectors = std::max(fat, fatSectors);
        difatSectors = std::max(difat, difatSectors);
    }
    const qint64 firstFat = dirSector + 1;
    const qint64 firstDifat = firstFat + fatSectors;

    char header[kSector];
    std::memset(header, 0, sizeof header);
    static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(header, signature, 8);
    put16(header + 0x18, 0x003E);
    put16(header + 0x1A, 0x0003);
    put16(header + 0x1C, 0xFFFE);
    put16(header + 0x1E, 9);
    put16(header + 0x20, 6);
    put32(header + 0x2C, quint32(fatSectors));
    put32(header + 0x30, quint32(dirSector));
    // The same 4,096 as the minimum of streamSize; a smaller stream would be sought in the mini
    // stream, which this file does not have.
    put32(header + 0x38, 0x1000);
    put32(header + 0x3C, kEndOfChain);
    put32(header + 0x40, 0);
    put32(header + 0x44, difatSectors ? quint32(firstDifat) : kEndOfChain);
    put32(header + 0x48, quint32(difatSectors));
    for (qint64 i = 0; i < kHeaderFatSlots; ++i)
        put32(header + 0x4C + 4 * i, i < fatSectors ? quint32(firstFat + i) : kFreeSect);

    if (!writeAll(device, header, kSector, error)) return false;
    // The writer must hand over exactly dataSize bytes: the count is not checked, and any
    // difference shifts the sectors after it.
    if (!writeStream(device, error)) return false;
    if (streamSize > dataSize) {
        const QByteArray padding(streamSize - dataSize, '\0');
        if (!writeAll(device, padding.constData(), padding.size(), error)) return false;
    }

    QByteArray tail((1 + fatSectors + difatSectors) * kSector, '\0');
    char *dir = tail.data();
    directoryEntry(dir, QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    directoryEntry(dir + 128, QStringLiteral("Workbook"), 2, kFreeSect, 0, quint32(streamSize));
    unusedEntry(dir + 256);
    unusedEntry(dir + 384);

    char *fat = dir + kSector;
    const qint64 fatEntries = fatSectors * kFatEntriesPerSector;
    // Entry i describes sector i. For 4,096 bytes, entries 0 to 6 lead to the next sector, 7 and 8
    // end their chains, 9 marks the FAT itself and the rest are free.
    for (qint64 i = 0; i < fatEntries; ++i) {
        quint32 v = kFreeSect;
        if (i < streamSectors - 1)
            v = quint32(i + 1);
        else if (i == streamSectors - 1 || i == dirSector)
            v = kEndOfChain;
        else if (i >= firstFat && i < firstDifat)
            v = kFatSect;
        else if (i >= firstDifat && i < firstDifat + difatSectors)
            v = kDifSect;
        put32(fat + 4 * i, v);
    }

    char *difat = fat + fatSectors * kSector;
    // Goes on where the header's slots stopped and runs across the DIFAT sectors without
    // restarting.
    qint64 nextFat = kHeaderFatSlots;
    for (qint64 s = 0; s < difatSectors; ++s) {
        char *sec = difat + s * kSector;
        for (qint64 j = 0; j < kDifatEntriesPerSector; ++j, ++nextFat)
            put32(sec + 4 * j, nextFat < fatSectors ? quint32(firstFat + nextFat) : kFreeSect);
        put32(sec + 4 * kDifatEntriesPerSector,
              s + 1 < difatSectors ? quint32(firstDifat + s + 1) : kEndOfChain);
    }
    return writeAll(device, tail.constData(), tail.size(), error);
}

} // namespace xls
