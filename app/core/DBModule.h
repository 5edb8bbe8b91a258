#pragma once

#include "Connection.h"
#include "Settings.h"

#include <QDateTime>
#include <QObject>
#include <memory>

class CredentialStore;

// The program's one piece of shared infrastructure: the connection every window uses and the
// little state one window hands to the next.
class TDataModule1 : public QObject
{
    Q_OBJECT
public:
    // Opens the connection with the configured settings and checks that the database holds the
    // program's tables. Throws DbError when it cannot connect, AppError when tables or columns
    // are missing.
    //
    // A password kept in an option file or in the credential store (store, which must outlive
    // the module) is read there again whenever a session opens, and once the session is open the
    // module lets go of config's: the last copy let go is wiped (so a caller that keeps one lets
    // go of it too). A password kept nowhere is held for reopening.
    explicit TDataModule1(ConnectionConfig config, CredentialStore *store = nullptr,
                          QObject *parent = nullptr);
    ~TDataModule1() override;

    // Assigns the configured server, port, user name, password and database to the connection
    // and opens it when it is not open. A value equal to the current one keeps an open
    // connection; a changed server, port, user name or password closes it first; a changed
    // database switches. Returns false when
    // connecting failed; the error itself is not shown.
    bool Login();

    // What Login assigns. A password that is read again where it is kept is not held here: once
    // Login or the constructor has opened a session with it, it is let go.
    ConnectionConfig configured;
    // The configured settings with their password, read again where it is kept. Throws AppError
    // when it cannot be read.
    ConnectionConfig configuredWithPassword() const;
    // Who a new record says recorded it: the database user the session logs in as (the user
    // name of the settings, which names no host), cut to at most maxLength characters.
    QString recordingUser(int maxLength = 0) const;

    std::unique_ptr<Connection> UniConnection1;
    QDateTime DateForm;
    QDateTime DateTo;
    qint32 Project_selected = 0;

private:
    void forgetKeptPassword();

    CredentialStore *m_store = nullptr;
};

extern TDataModule1 *DataModule1;

// Gives a connection the settings' server, port, socket, user name, password and database, with
// the connection's own rules for an open session (a changed value closes or switches it). A
// password kept in an option file, or in store, is read there each time a session opens;
// otherwise the connection holds config's.
void assignConnectionConfig(Connection &connection, const ConnectionConfig &config,
                            CredentialStore *store = nullptr);

// Whether config's password is kept where assignConnectionConfig reads it again.
bool passwordIsKept(const ConnectionConfig &config, const CredentialStore *store);

// The file an administrator loads to create the program's tables, as a message names it: the
// installed copy under share/tamsaron/ when the program runs from an installation, otherwise
// data/schema.sql of a checkout.
QString schemaFileLocation();
// A file of data/upgrade/ that adds a later table to an older database, named as
// schemaFileLocation() names the schema: beside it, in its folder upgrade/.
QString upgradeFileLocation(const QString &name);
// What the schema check says of each optional table the connected database lacks (empty when
// it has them all). Throws DbError.
QStringList optionalTableNotes(Connection &connection);
