#pragma once

#include "Fields.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <functional>

using Bindings = QList<QPair<QString, QVariant>>;

// The program's one connection to its MySQL-compatible server.
//
// Every statement finds the connection open: after a statement failed because the session was
// lost (see DbError::isConnectionLostCode), or when a cheap check before a write fails, the
// connection is closed and opened again, and statements are prepared anew. A read that failed
// that way is retried once on the new session; a write is sent once and never again, since the
// server may already have applied it (only a write whose preparing failed, which never ran, goes
// once on the new session).
class Connection
{
public:
    // The name is made unique among the process's connections.
    explicit Connection(const QString &connectionName = QStringLiteral("tamsaron"));
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void setHost(const QString &host);
    void setPort(int port);
    void setSocket(const QString &socketPath);
    // A different user name or password closes an open connection; the same value keeps it.
    void setUsername(const QString &user);
    void setPassword(const QString &password);
    // A different database on an open connection switches to it.
    void setDatabase(const QString &database);

    QString host() const { return m_host; }
    int port() const { return m_port; }
    QString username() const { return m_user; }
    QString databaseName() const { return m_database; }

    // Throws DbError with the server's message when the connection cannot be opened.
    void open();
    void close();
    bool isOpen() const;

    enum class Kind { Read, Write };
    // Prepares the statement, binds the values by name and runs it. Throws DbError.
    QSqlQuery exec(const QString &sql, const Bindings &bindings, Kind kind);
    // Runs a read and returns every row, each value converted once into the type its column is
    // read as. columnsRead is given the result's columns before any row and answers those types
    // (it must not run statements itself); a read retried on a new session calls it again.
    // Throws DbError, or AppError for a value that cannot be read as its column's type.
    using ColumnsRead = std::function<QVector<FieldType>(const QVector<ResultColumn> &)>;
    QVector<Row> select(const QString &sql, const Bindings &bindings, const ColumnsRead &columnsRead);
    // The session's own handle, for metadata only.
    QSqlDatabase database() const;

private:
    void ensureOpen();
    struct st_mysql *clientHandle() const;
    void reopen();
    // *sent tells whether the statement went to the server to run (not only to be prepared).
    QSqlQuery tryExec(const QString &sql, const Bindings &bindings, QSqlError *error, bool *sent);

    QString m_name;
    QString m_host = QStringLiteral("localhost");
    int m_port = 3306;
    QString m_socket;
    QString m_user;
    QString m_password;
    QString m_database;
    bool m_broken = false;
};

// Binds a value the way the server takes it without loss: amounts as decimal text, a date and
// time as its calendar date (the schema holds dates only).
QVariant toSqlValue(const QVariant &value);
