/*
 * Runs the program's backup and restore without windows, each on a local Connection set up from
 * the given settings, and returns the row total that BackupFile reports.
 */
#include "BackupBench.h"

#include "BackupFile.h"
#include "Connection.h"
#include "Errors.h"
#include "core/DBModule.h"

#include <QFile>

namespace backupbench {

QStringList tables()
{
    QStringList t = BackupFile::programTables();
    t.removeAll(QStringLiteral("company"));
    return t;
}

qint64 backup(const ConnectionConfig &config, const QString &path)
{
    Connection session;
    // No credential store is passed, so the password comes from the option file or from config
    // itself.
    assignConnectionConfig(session, config);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw AppError(QStringLiteral("cannot write %1: %2").arg(path, out.errorString()));
    return BackupFile::write(session, out).totalRows();
}

qint64 restore(const ConnectionConfig &config, const QString &path)
{
    Connection session;
    assignConnectionConfig(session, config);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("cannot read %1: %2").arg(path, in.errorString()));
    return BackupFile::restore(session, in, path).totalRows();
}

void emptyTables(Connection &connection)
{
    // tables() leaves out company, so the rows of that table survive.
    for (const QString &t : tables())
        connection.exec(QStringLiteral("truncate table `%1`").arg(t), {}, Connection::Kind::Write);
}

} // namespace backupbench
