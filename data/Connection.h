#pragma once

#include "ErrorTable.h"
#include "Fields.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <QElapsedTimer>

#include <functional>
#include <memory>

typedef struct st_mysql MYSQL;
class DbError;
namespace clientread {
struct Failure;
}

namespace clientread {
class Cursor;
class StatementCache;
struct Failure;
} // namespace clientread

class Connection;

using Bindings = QList<QPair<QString, QVariant>>;

// How long the program waits for the server, in seconds: for a session to open, for each answer
// and each send on it, and for a row or table another session holds locked.
namespace ServerWait {
constexpr unsigned ConnectSeconds = 10;
constexpr unsigned ReadSeconds = 30;
constexpr unsigned WriteSeconds = 30;
constexpr unsigned LockSeconds = 10;
} // namespace ServerWait

// How a session is encrypted (TLS), as the MariaDB client library takes it.
struct TlsOptions
{
    // TLS when the server offers it; without verify a server without TLS is still reached.
    bool use = false;
    // TLS required, the server's certificate checked against ca (the system's CAs when empty) and
    // its name against the host connected to.
    bool verify = false;
    QString ca;
    QString cert;    // a client certificate, for an account that asks for one
    QString key;     // its key
    QString version; // the protocols allowed, "TLSv1.2,TLSv1.3"; empty: the library's
    bool operator==(const TlsOptions &) const = default;
};

// What a statement that returns no rows did: the rows it matched or changed (an update counts
// the rows it matched, changed or not) and the key the server generated for a new row (0: none).
struct Outcome
{
    quint64 affectedRows = 0;
    quint64 insertId = 0;
};

// What exec answers: the rows of a result, or the outcome of a statement without one.
struct StatementResult
{
    QVector<Row> rows;
    Outcome outcome;
};

// A read on the connection whose rows are taken in steps, so a long list can be shown while it
// comes in. While it is open the session is its alone: the connection refuses every other
// statement. It ends when the last row is in, when it is cancelled (the session is then closed,
// never left half-read, and the next statement opens a new one, as after a lost session), when
// the connection closes, or when it is destroyed unfinished (a cancel).
class RowStream
{
public:
    ~RowStream();
    RowStream(const RowStream &) = delete;
    RowStream &operator=(const RowStream &) = delete;

    // Appends up to maxRows more rows; false once the last row is in. Throws DbError (a session
    // lost on the way: the rows already read are all there will be) or AppError (a value that
    // cannot be read as its column's type); either ends the read.
    bool fetch(QVector<Row> *rows, qsizetype maxRows);
    bool atEnd() const;
    void cancel();
    // The last fetch failed because the server stopped answering, not because it went away.
    bool lostInSilence() const { return m_silent; }

private:
    friend class Connection;
    RowStream(Connection *connection, std::unique_ptr<clientread::Cursor> cursor);
    void release();

    Connection *m_connection;
    std::unique_ptr<clientread::Cursor> m_cursor;
    bool m_silent = false;
};

// The program's one connection to its MySQL-compatible server: one session of the MariaDB
// client library, through which every statement runs.
//
// Every statement finds the connection open: after a statement failed because the session was
// lost (see DbError::isConnectionLostCode), or when a cheap check before a write fails, the
// session is closed and opened again. The check before a write costs no round trip unless the
// session has been idle for about as long as the server keeps an idle session, or the last
// statement failed, or the server has sent something unasked (a session it dropped); then the
// session is pinged. Prepared statements stay on the session for the next run of the same
// text, until it closes. A read that failed that way is retried once on the new
// session, the rows read so far discarded; a write is sent once and never again, since the
// server may already have applied it (only a write whose preparing failed, which never ran, goes
// once on the new session).
class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void setHost(const QString &host);
    void setPort(int port);
    void setSocket(const QString &socketPath);
    // A different user name or password closes an open connection; the same value keeps it.
    // A password given here is held for as long as the connection may have to open again.
    void setUsername(const QString &user);
    void setPassword(const QString &password);
    // Where the password is read again each time a session opens (an option file, the system's
    // credential store), in place of holding it: once the session is open neither the
    // connection nor the client library keeps a copy. A different source, named by what it
    // reads, closes an open connection like a different password does. An exception the source
    // throws leaves the connection closed and reaches the caller.
    using PasswordSource = std::function<QString()>;
    void setPasswordSource(const QString &name, PasswordSource source);
    // A change of encryption closes an open connection.
    void setTls(const TlsOptions &tls);
    const TlsOptions &tls() const { return m_tls; }
    // A different database on an open connection switches to it.
    void setDatabase(const QString &database);
    QString databaseName() const { return m_database; }

    // Throws DbError with the server's message when the connection cannot be opened.
    void open();
    void close();
    // Whether a session was opened; a session the server dropped is only noticed by the next
    // statement.
    bool isOpen() const { return m_mysql != nullptr; }
    // The open session's protocol and cipher ("TLSv1.3 TLS_AES_256_GCM_SHA384"); empty when it is
    // not encrypted or not open.
    QString encryption() const;

    enum class Kind { Read, Write };
    // Binds the values by name and runs the statement. Rows come back with integers as int or
    // qlonglong, dates as QDate and every other value, amounts included, as the exact text the
    // server sent. Throws DbError.
    StatementResult exec(const QString &sql, const Bindings &bindings, Kind kind);
    // Runs a read and returns every row, each value converted once into the type its column is
    // read as. columnsRead is given the result's columns before any row and answers those types
    // (it must not run statements itself); a read retried on a new session calls it again.
    // Throws DbError, or AppError for a value that cannot be read as its column's type.
    using ColumnsRead = std::function<QVector<FieldType>(const QVector<ResultColumn> &)>;
    QVector<Row> select(const QString &sql, const Bindings &bindings, const ColumnsRead &columnsRead);
    // Whether an insert on this server gives back the row it stored in its own answer
    // (`insert … returning`, MariaDB 10.5 and later), so a save and its read-back are one round
    // trip. Opens the session first when there is none. Throws DbError.
    bool insertReturnsRow();
    // Runs a write that answers rows (an insert … returning), each value read as columnsRead
    // answers; sent once and never again, as exec's writes are. Throws DbError or AppError.
    StatementResult write(const QString &sql, const Bindings &bindings, const ColumnsRead &columnsRead);
    // Runs a read as select does and returns its rows as a stream; a read lost before its first
    // row runs again on a new session. Throws DbError or AppError. While the server works on the
    // statement, before its first row, waiting (when given) is called every few milliseconds and
    // the thread does not block; the session refuses every other statement meanwhile, as it does
    // while the stream is open.
    std::unique_ptr<RowStream> stream(const QString &sql, const Bindings &bindings,
                                      const ColumnsRead &columnsRead,
                                      const std::function<void()> &waiting = {});
    // A stream holds the session (or a statement that will be one, the server still at work).
    bool isStreaming() const { return m_stream != nullptr || m_waiting; }
    // Prepared statements kept on the open session.
    int preparedCount() const;

    // For a backup and a restore, which run inside one transaction: statements over the plain
    // protocol on the session as it is (opened first when there is none). A lost session is an
    // error here and is never replaced, since a new one would be outside the transaction; it is
    // closed, which ends the transaction on the server. Throws DbError.
    //
    // Runs a statement and drops any result.
    void execInSession(QByteArrayView sql);
    // Runs a read and hands each row to take as the server's bytes (null for NULL) with their
    // lengths, as they arrive; take answers false to stop, and the session is then closed (the
    // rest of a long result is not read).
    using RawRow = std::function<bool(const char *const *values, const unsigned long *lengths)>;
    void readInSession(QByteArrayView sql, const RawRow &take);

private:
    // Throws what the session's last failure means for a statement run in it.
    [[noreturn]] void failInSession();
    // Where this connection goes, for the message of a failure.
    ErrorTable::Place place() const;
    DbError errorOf(const clientread::Failure &failure, ErrorTable::Stage stage) const;
    // Gives a new session the encryption asked for; throws DbError (the session closed) for a
    // certificate file that cannot be read.
    void applyTls(MYSQL *mysql) const;
    friend class RowStream;
    void requireNoStream() const;
    // Throws what a failure means, or answers true once a new session is open to run it again.
    bool recover(const clientread::Failure &failure, Kind kind, const QElapsedTimer &waited, int attempt);
    void checkBeforeWrite();
    bool mayHaveBeenDropped() const;
    void answered();

    StatementResult run(const QString &sql, const Bindings &bindings, const ColumnsRead &columnsRead,
                        Kind kind);

    MYSQL *m_mysql = nullptr;
    QString m_host = QStringLiteral("localhost");
    int m_port = 3306;
    QString m_socket;
    QString m_user;
    QString m_password;
    QString m_passwordSourceName;
    PasswordSource m_passwordSource;
    QString m_database;
    TlsOptions m_tls;
    bool m_broken = false;
    std::unique_ptr<clientread::StatementCache> m_statements;
    RowStream *m_stream = nullptr;
    bool m_waiting = false; // a stream's statement is with the server
    bool m_canWait = false; // the session's non-blocking mode is on
    // Since the server last answered; how long it keeps an idle session (its wait_timeout).
    QElapsedTimer m_idle;
    qint64 m_idleLimitMs = 0;
    bool m_doubtful = false; // the last statement failed
    bool m_insertReturns = false;
};
