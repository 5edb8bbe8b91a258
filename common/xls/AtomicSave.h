#pragma once

#include <QIODevice>
#include <QString>

#include <functional>

namespace xls {

// "บันทึกไฟล์ไม่สำเร็จ: " and the reason: what a failed save says, whatever the file.
QString saveFailed(const QString &reason);

// Saves a file whole or not at all. The bytes go through QSaveFile into a new file beside the
// old one; its flush and its sync to the disk are checked before it takes the old one's place.
// An existing file marked read-only is refused and stays as it is, and when anything fails no
// file is left behind. `write` gets the open device and, on failure, returns false with the
// whole message (saveFailed of its reason) in its second argument. Returns false with the
// message in *error.
bool saveAtomically(const QString &path, const std::function<bool(QIODevice *, QString *)> &write,
                    QString *error);

} // namespace xls
