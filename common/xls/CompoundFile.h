#pragma once

#include <QByteArrayView>
#include <QIODevice>
#include <QList>
#include <QString>

#include <functional>

namespace xls {

// Writes the stream's bytes to the device in order; false with a reason in *error.
using StreamWriter = std::function<bool(QIODevice *device, QString *error)>;

// Writes an OLE2 compound file (version 3, 512-byte sectors) holding one stream named "Workbook"
// of `streamBytes` bytes, which `writeStream` hands over in order. The stream is padded with zeros
// to at least 4,096 bytes and a whole number of sectors, so it never belongs in the mini stream.
// Its sectors come first and in order, so the stream lies contiguously from byte 512 of the file.
// Returns false with a reason in *error when the device refuses the bytes.
bool writeCompoundFile(QIODevice *device, qint64 streamBytes, const StreamWriter &writeStream,
                       QString *error);
// The same, for a stream made of `parts` one after another.
bool writeCompoundFile(QIODevice *device, const QList<QByteArrayView> &parts, QString *error);

// Writes all `size` bytes or fails: a short write is a failure too, with the device's reason.
bool writeAll(QIODevice *device, const char *data, qint64 size, QString *error);

} // namespace xls
