// The option-file reader on any file content: it returns a password or refuses with a message,
// and never crashes or reads past the file.
#include "Errors.h"
#include "core/Settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("client.cnf"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    try {
        const QString password = readOptionFilePassword(path);
        Q_UNUSED(password);
    } catch (const AppError &) {
    }
    return 0;
}
