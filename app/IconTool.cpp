// Writes the program's picture for the desktop and the installers at build time, in the sizes
// the build names (tamsaron-icons OUTDIR SIZE...):
//   OUTDIR/hicolor/NxN/apps/tamsaron.png  for the freedesktop icon theme, each size N
//   OUTDIR/tamsaron.ico                   one Windows icon holding the same sizes but 22
// from the picture files the program itself shows (assets/app/), so the window, the desktop and
// the installers show one picture.
#include "Icons.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>
#include <cstdio>

namespace {

QByteArray png(int side)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!Icons::applicationImage(side).save(&buffer, "PNG")) return {};
    return bytes;
}

template <class T> void put(QByteArray &out, T value)
{
    const T le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&le), sizeof le);
}

// An ICO file whose entries are PNG images, as Windows has read them since Vista: a header, one
// directory entry a size, then the images.
QByteArray ico(const QList<QPair<int, QByteArray>> &images)
{
    QByteArray out;
    put<quint16>(out, 0);
    put<quint16>(out, 1);
    put<quint16>(out, quint16(images.size()));
    quint32 offset = 6 + 16 * quint32(images.size());
    for (const auto &[side, data] : images) {
        out.append(char(side >= 256 ? 0 : side)); // 0 stands for 256
        out.append(char(side >= 256 ? 0 : side));
        out.append(char(0)); // no palette
        out.append(char(0));
        put<quint16>(out, 1);  // colour planes
        put<quint16>(out, 32); // bits a pixel
        put<quint32>(out, quint32(data.size()));
        put<quint32>(out, offset);
        offset += quint32(data.size());
    }
    for (const auto &image : images)
        out.append(image.second);
    return out;
}

bool write(const QString &path, const QByteArray &data)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(f.errorString()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QList<int> sizes;
    bool usable = argc >= 3;
    for (int i = 2; i < argc; ++i) {
        bool ok = false;
        const int side = QByteArray(argv[i]).toInt(&ok);
        usable = usable && ok && side >= 1 && side <= 256;
        sizes.append(side);
    }
    if (!usable) {
        std::fprintf(stderr, "usage: %s OUTDIR SIZE... (each 1 to 256 pixels)\n", argv[0]);
        return 2;
    }
    const QString out = QFile::decodeName(argv[1]);
    QList<QPair<int, QByteArray>> images;
    for (int side : sizes) {
        const QByteArray data = png(side);
        if (data.isEmpty()) return 1;
        const QString n = QString::number(side);
        if (!write(QStringLiteral("%1/hicolor/%2x%2/apps/tamsaron.png").arg(out, n), data)) return 1;
        if (side != 22) images.append({side, data});
    }
    return write(out + QStringLiteral("/tamsaron.ico"), ico(images)) ? 0 : 1;
}
