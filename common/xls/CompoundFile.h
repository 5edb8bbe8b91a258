#pragma once

#include <QByteArrayView>
#include <QIODevice>
#include <QList>
#include <QString>

namespace xls {

// Writes an OLE2 compound file (version 3, 512-byte sectors) holding one stream named "Workbook"
// made of `parts` one after another. The stream is padded with zeros to at least 4,096 bytes and
// a whole number of sectors, so it never belongs in the mini stream. Its sectors come first and in
// order, so the stream lies contiguously from byte 512 of the file.
// Returns false with a reason in *error when the device refuses the bytes.
bool writeCompoundFile(QIODevice *device, const QList<QByteArrayView> &parts, QString *error);

} // namespace xls
