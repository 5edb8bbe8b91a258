#pragma once

#include "core/Settings.h"

#include <QString>
#include <QStringList>

class Connection;

// The launcher's backup and restore, timed without their windows: the backup file written from
// one database and loaded into another whose tables are empty.
namespace backupbench {

// Writes the backup of config's database into path, on a session of its own. Throws AppError.
qint64 backup(const ConnectionConfig &config, const QString &path);
// Loads the backup at path into config's database. Throws AppError.
qint64 restore(const ConnectionConfig &config, const QString &path);
// Empties the program's tables of the connection's database, for the next restore.
void emptyTables(Connection &connection);
// The tables both the program's backup and the peer's dump hold, in the backup's order.
QStringList tables();

} // namespace backupbench
