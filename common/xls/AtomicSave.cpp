#include "AtomicSave.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace xls {

QString saveFailed(const QString &reason)
{
    return QStringLiteral("บันทึกไฟล์ไม่สำเร็จ: ") + reason;
}

bool saveAtomically(const QString &path, const std::function<bool(QIODevice *, QString *)> &write,
                    QString *error)
{
    error->clear();
    // QSaveFile replaces the file by renaming over it, which a read-only file does not stop when
    // the folder is writable (or the user is root); a file the user protected stays as it is.
    const QFileInfo existing(path);
    if (existing.exists() &&
        (!existing.isWritable() ||
         !(existing.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther)))) {
        *error = saveFailed(QStringLiteral("ไฟล์นี้เป็นแบบอ่านอย่างเดียว"));
        return false;
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        *error = saveFailed(f.errorString());
        return false;
    }
    if (!write(&f, error)) return false; // the QSaveFile is discarded: nothing is left behind
    // A file device keeps the last bytes in its buffer: only a flush shows whether they fit.
    if (!f.flush() || f.error() != QFileDevice::NoError) {
        *error = saveFailed(f.error() == QFileDevice::ResourceError
                                ? QStringLiteral("ดิสก์เต็ม (%1)").arg(f.errorString())
                                : f.errorString());
        return false;
    }
#ifdef Q_OS_UNIX
    // The bytes must be on the disk before the new file takes the old one's place; a file
    // system that cannot sync says so with EINVAL, which is no failure of the data.
    if (::fsync(f.handle()) != 0 && errno != EINVAL && errno != ENOTSUP) {
        const int err = errno;
        const QString reason = QString::fromLocal8Bit(std::strerror(err));
        *error =
            saveFailed(err == ENOSPC || err == EDQUOT ? QStringLiteral("ดิสก์เต็ม (%1)").arg(reason) : reason);
        return false;
    }
#endif
    if (!f.commit()) {
        *error = saveFailed(f.errorString());
        return false;
    }
    return true;
}

} // namespace xls
