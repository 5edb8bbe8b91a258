#pragma once

#include "Connection.h"
#include "core/DBModule.h"
#include "core/Settings.h"

#include <QString>
#include <QStringList>
#include <QVariant>

// The test server the test command started, and a fresh database for each test case.
namespace TestDb {

QString socketPath();
int port();
QString sourceDir();

// Creates an empty database named after the test program and a counter, loads
// data/schema.sql into it and returns its name. The previous one of this process is dropped.
QString freshDatabase();
// Connection settings for root over the test server's socket, on the given database.
ConnectionConfig rootConfig(const QString &database);
// Connection settings for a user with a password over TCP on the loopback address, as a real
// installation reaches its server; the port is the test server's unless given (a proxy's).
ConnectionConfig tcpConfig(const QString &database, const QString &user, const QString &password,
                           int port = -1);
// Configures a connection like rootConfig.
void configure(Connection &connection, const QString &database);

// Runs statements as root on the given database (no parameters); fails the test on error.
void exec(const QString &database, const QString &sql);
// The first column of the first row of a query as root.
QVariant scalar(const QString &database, const QString &sql);
// Every row of a query as root, each row's columns joined with '|' (NULL as "NULL").
QStringList rows(const QString &database, const QString &sql);

// The first column of the first row a read gives on the connection, or the module's (null
// without a row).
QVariant firstValue(Connection &connection, const QString &sql);
QVariant firstValue(TDataModule1 &module, const QString &sql);
// The connection's session at the server; another one means the session was opened again.
qlonglong sessionId(Connection &connection);

// Creates a user with a password on the test server, allowed everything on every database.
void createUser(const QString &user, const QString &password);

} // namespace TestDb
