#pragma once

#include "Connection.h"
#include "Settings.h"

#include <QDateTime>
#include <QObject>
#include <memory>

// The program's one piece of shared infrastructure: the connection every window uses and the
// little state one window hands to the next.
class TDataModule1 : public QObject
{
    Q_OBJECT
public:
    // Opens the connection with the configured settings and checks that the database holds the
    // program's tables. Throws DbError when it cannot connect, AppError when tables or columns
    // are missing.
    explicit TDataModule1(const ConnectionConfig &config, QObject *parent = nullptr);
    ~TDataModule1() override;

    // Assigns the configured server, port, user name, password and database to the connection
    // and opens it when it is not open. A value equal to the current one keeps an open
    // connection; a changed server, port, user name or password closes it first; a changed
    // database switches. Returns false when
    // connecting failed; the error itself is not shown.
    bool Login();

    // What Login assigns.
    ConnectionConfig configured;

    std::unique_ptr<Connection> UniConnection1;
    QDateTime DateForm;
    QDateTime DateTo;
    qint32 Project_selected = 0;
};

extern TDataModule1 *DataModule1;

// Gives a connection the settings' server, port, socket, user name, password and database, with
// the connection's own rules for an open session (a changed value closes or switches it).
void assignConnectionConfig(Connection &connection, const ConnectionConfig &config);

// The file an administrator loads to create the program's tables, as a message names it: the
// installed copy under share/tamsaron/ when the program runs from an installation, otherwise
// data/schema.sql of a checkout.
QString schemaFileLocation();
