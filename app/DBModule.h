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
    // Opens the connection with the configured settings. Throws DbError when it cannot.
    explicit TDataModule1(const ConnectionConfig &config, QObject *parent = nullptr);
    ~TDataModule1() override;

    // Assigns the configured user name, password and database to the connection and opens it
    // when it is not open. A value equal to the current one keeps an open connection; a changed
    // user name or password closes it first; a changed database switches. Returns false when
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
