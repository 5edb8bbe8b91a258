#include "Connection.h"

#include "ClientRead.h"
#include "ErrorTable.h"
#include "Errors.h"
#include "Secret.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>

#include <cstring>
#include <limits>

#include <errmsg.h>
#include <mysql.h>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#endif

namespace {

using clientread::Failure;
using clientread::sessionFailure;

QString codeOf(const Failure &f)
{
    return QString::number(f.code);
}

bool isLost(const Failure &f)
{
    return DbError::isConnectionLostCode(codeOf(f));
}

// A statement kept prepared whose table was altered since it was prepared: the server ran it,
// but its result no longer fits the handle and is left unread on the session.
bool isReshaped(const Failure &f)
{
    return f.code == CR_NEW_STMT_METADATA;
}

// The server's words with its code, for the line under a message of ours.
QString detailOf(const Failure &f)
{
    return ErrorTable::detail(f.code, f.message);
}

// A TCP connection that fails sooner than this was refused: an unreachable machine or a firewall
// that drops the packets takes the whole connect timeout.
constexpr qint64 RefusedWithinMs = 1500;

// A session lost after waiting a whole read or write timeout for an answer: the network (or the
// server) went silent, which opening a new session would only wait on again.
bool wentSilent(const QElapsedTimer &waited)
{
    return waited.elapsed() >= qint64(ServerWait::ReadSeconds) * 1000 - 500;
}

QString lostOpening(bool silent)
{
    return silent ? QStringLiteral("ฐานข้อมูลไม่ตอบภายใน %1 วินาที เครือข่ายหรือเครื่องแม่ข่ายอาจขัดข้อง")
                        .arg(ServerWait::ReadSeconds)
                  : QStringLiteral("การเชื่อมต่อกับฐานข้อมูลขาดหาย");
}

// A write cut off by a lost connection may or may not have been applied by the server; the user
// has to know that before trying again.
DbError lostWriteError(const Failure &f, bool silent)
{
    return DbError(lostOpening(silent) +
                       QStringLiteral("ระหว่างทำรายการ ไม่ทราบว่าฐานข้อมูลได้บันทึกหรือลบรายการแล้วหรือไม่ "
                                      "โปรดเปิดรายการใหม่เพื่อตรวจสอบก่อนทำซ้ำ") +
                       detailOf(f),
                   codeOf(f), DbError::Applied::Unknown);
}

// A write that never ran on the server: nothing was saved.
DbError lostUnsentError(const Failure &f, bool silent)
{
    return DbError(lostOpening(silent) + QStringLiteral(" รายการยังไม่ได้บันทึก กรุณาลองอีกครั้ง") + detailOf(f),
                   codeOf(f));
}

DbError lostReadError(const Failure &f, bool silent)
{
    return DbError(lostOpening(silent) + QStringLiteral("ระหว่างอ่านข้อมูล กรุณาลองอีกครั้ง") + detailOf(f),
                   codeOf(f));
}

// Integers and dates in their types; amounts and every other value as the exact text sent.
QVector<FieldType> serverTypes(const QVector<ResultColumn> &columns)
{
    QVector<FieldType> types;
    types.reserve(columns.size());
    for (const ResultColumn &c : columns)
        types.append(c.type == FieldType::Money ? FieldType::Text : c.type);
    return types;
}

QByteArray orNull(const QString &text)
{
    return text.isEmpty() ? QByteArray() : text.toUtf8();
}

const char *data(const QByteArray &bytes)
{
    return bytes.isNull() ? nullptr : bytes.constData();
}

// Between two statements the server sends nothing unless it is dropping the session (an
// administrator's KILL, a restart, its idle timeout): then its last words or the end of the
// stream are waiting on the socket.
bool socketHasInput(MYSQL *mysql)
{
    const auto socket = mysql_get_socket(mysql);
#ifdef _WIN32
    if (socket == INVALID_SOCKET) return true;
    WSAPOLLFD p{};
    p.fd = socket;
    p.events = POLLRDNORM;
    return WSAPoll(&p, 1, 0) != 0;
#else
    if (socket < 0) return true;
    pollfd p{};
    p.fd = socket;
    p.events = POLLIN;
    return ::poll(&p, 1, 0) != 0;
#endif
}

// A session idle this close to the server's idle timeout may be gone by the time a write
// arrives.
constexpr qint64 IdleMarginMs = 5000;

QString streamBusyText()
{
    return QStringLiteral("กำลังอ่านข้อมูลอยู่ จึงยังทำรายการอื่นกับฐานข้อมูลไม่ได้ "
                          "กรุณารอให้อ่านเสร็จหรือกดยกเลิกก่อน");
}

} // namespace

RowStream::RowStream(Connection *connection, std::unique_ptr<clientread::Cursor> cursor)
    : m_connection(connection), m_cursor(std::move(cursor))
{
    m_connection->m_stream = this;
}

RowStream::~RowStream()
{
    cancel();
}

bool RowStream::atEnd() const
{
    return !m_connection || m_cursor->atEnd();
}

void RowStream::release()
{
    if (m_connection) m_connection->m_stream = nullptr;
    m_connection = nullptr;
}

void RowStream::cancel()
{
    if (!m_connection) return;
    if (m_cursor->atEnd()) {
        release();
        return;
    }
    // Reading the rest would keep the user waiting for rows nobody will see: the session goes.
    m_connection->close();
}

bool RowStream::fetch(QVector<Row> *rows, qsizetype maxRows)
{
    if (!m_connection) return false;
    Failure failure;
    bool done = false;
    QElapsedTimer waited;
    waited.start();
    bool ok = false;
    try {
        ok = m_cursor->fetch(rows, maxRows, &done, &failure);
    } catch (...) {
        cancel();
        throw;
    }
    if (ok) {
        m_connection->answered();
        if (done) release();
        return !done;
    }
    Connection *c = m_connection;
    c->close();
    c->m_doubtful = true;
    m_silent = wentSilent(waited);
    if (isLost(failure)) throw lostReadError(failure, m_silent);
    throw c->errorOf(failure, ErrorTable::Stage::Read);
}

Connection::Connection() : m_statements(std::make_unique<clientread::StatementCache>()) {}

ErrorTable::Place Connection::place() const
{
    return {m_host,     m_port, m_socket,
            m_database, m_user, m_mysql ? !encryption().isEmpty() : m_tls.use || m_tls.verify};
}

DbError Connection::errorOf(const Failure &f, ErrorTable::Stage stage) const
{
    return DbError(ErrorTable::message(f.code, f.message, place(), stage), codeOf(f));
}

Connection::~Connection()
{
    close();
    Secret::release(m_password);
}

void Connection::setHost(const QString &host)
{
    if (host != m_host) {
        close();
        m_host = host;
    }
}

void Connection::setPort(int port)
{
    if (port != m_port) {
        close();
        m_port = port;
    }
}

void Connection::setSocket(const QString &socketPath)
{
    if (socketPath != m_socket) {
        close();
        m_socket = socketPath;
    }
}

void Connection::setUsername(const QString &user)
{
    if (user != m_user) {
        close();
        m_user = user;
    }
}

void Connection::setPassword(const QString &password)
{
    if (m_passwordSource || password != m_password) {
        close();
        m_passwordSource = nullptr;
        m_passwordSourceName.clear();
        Secret::release(m_password);
        m_password = password;
    }
}

void Connection::setPasswordSource(const QString &name, PasswordSource source)
{
    if (!m_passwordSource || name != m_passwordSourceName) close();
    Secret::release(m_password);
    m_passwordSourceName = name;
    m_passwordSource = std::move(source);
}

void Connection::setTls(const TlsOptions &tls)
{
    if (tls != m_tls) {
        close();
        m_tls = tls;
    }
}

void Connection::setDatabase(const QString &database)
{
    if (database == m_database) return;
    m_database = database;
    if (isOpen()) {
        // Reopening selects the new database; nothing of the old session is needed.
        close();
        open();
    }
}

void Connection::open()
{
    if (m_mysql && !m_broken) return;
    close();
    QByteArray password;
    if (m_passwordSource) {
        QString read = m_passwordSource();
        password = orNull(read);
        Secret::release(read);
    } else {
        password = orNull(m_password);
    }
    // This copy is not left behind in freed memory.
    const auto wipe = qScopeGuard([&password] { Secret::wipe(password); });
    MYSQL *mysql = mysql_init(nullptr);
    if (!mysql) throw DbError(QStringLiteral("เตรียมการเชื่อมต่อฐานข้อมูลไม่ได้ หน่วยความจำไม่พอ"), QString());
    // A server that stops answering ends in an error instead of a program that hangs.
    const unsigned connectTimeout = ServerWait::ConnectSeconds;
    const unsigned readTimeout = ServerWait::ReadSeconds;
    const unsigned writeTimeout = ServerWait::WriteSeconds;
    mysql_options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    mysql_options(mysql, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
    mysql_options(mysql, MYSQL_OPT_WRITE_TIMEOUT, &writeTimeout);
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    applyTls(mysql);
    const QByteArray host = orNull(m_host);
    const QByteArray user = orNull(m_user);
    const QByteArray database = orNull(m_database);
    const QByteArray socket = orNull(m_socket);
    // Matched rows count for updates, so an unchanged save is not "row not found".
    QElapsedTimer connecting;
    connecting.start();
    const bool connected = mysql_real_connect(mysql, data(host), data(user), data(password), data(database),
                                              unsigned(m_port), data(socket), CLIENT_FOUND_ROWS) != nullptr;
    // The client library keeps a copy of its own only to reconnect by itself, which this
    // connection never asks of it: a new session always starts here. (A failed connect has
    // already freed it.)
    if (connected && mysql->passwd) Secret::zero(mysql->passwd, std::strlen(mysql->passwd));
    if (!connected) {
        const Failure f = sessionFailure(mysql);
        mysql_close(mysql);
        ErrorTable::Place p = place();
        p.refusedAtOnce = m_socket.isEmpty() && connecting.elapsed() < RefusedWithinMs;
        throw DbError(ErrorTable::message(f.code, f.message, p, ErrorTable::Stage::Connect), codeOf(f));
    }
    // Off the window's thread's way: a read can wait for the server's first answer without
    // blocking (a long sum), the blocking calls working as before.
    m_canWait = mysql_options(mysql, MYSQL_OPT_NONBLOCK, nullptr) == 0;
    // Strict mode whatever the server's default: a text too long for its column or a missing
    // required value is refused, never silently cut or replaced. A row or table another session
    // holds is waited for a short while, not for the server's default of minutes.
    const QByteArray settings =
        QStringLiteral("set session sql_mode = if(@@session.sql_mode = '', 'STRICT_TRANS_TABLES', "
                       "concat(@@session.sql_mode, ',STRICT_TRANS_TABLES')), lock_wait_timeout = %1, "
                       "innodb_lock_wait_timeout = %1")
            .arg(ServerWait::LockSeconds)
            .toUtf8();
    if (mysql_real_query(mysql, settings.constData(), static_cast<unsigned long>(settings.size())) != 0) {
        const Failure f = sessionFailure(mysql);
        mysql_close(mysql);
        throw errorOf(f, ErrorTable::Stage::Connect);
    }
    // How long the server keeps this session while it is idle.
    qint64 waitSeconds = 0;
    const QByteArray askWait("select @@session.wait_timeout");
    if (mysql_real_query(mysql, askWait.constData(), static_cast<unsigned long>(askWait.size())) == 0) {
        if (MYSQL_RES *r = mysql_store_result(mysql)) {
            if (MYSQL_ROW row = mysql_fetch_row(r); row && row[0])
                waitSeconds = QByteArray(row[0]).toLongLong();
            mysql_free_result(r);
        }
    }
    if (mysql_errno(mysql) != 0) {
        const Failure f = sessionFailure(mysql);
        mysql_close(mysql);
        throw errorOf(f, ErrorTable::Stage::Connect);
    }
    m_idleLimitMs = qMax<qint64>(0, waitSeconds * 1000 - IdleMarginMs);
    const char *server = mysql_get_server_info(mysql);
    m_insertReturns =
        server && std::strstr(server, "MariaDB") != nullptr && mysql_get_server_version(mysql) >= 100500;
    m_mysql = mysql;
    m_broken = false;
    m_doubtful = false;
    answered();
}

void Connection::applyTls(MYSQL *mysql) const
{
    if (!m_tls.use && !m_tls.verify) return;
    // A file named that cannot be read is said in words of ours, before the library's bare errno.
    for (const auto &[file, what] : {std::pair{m_tls.ca, QStringLiteral("ไฟล์ใบรับรอง CA")},
                                     std::pair{m_tls.cert, QStringLiteral("ไฟล์ใบรับรองของเครื่องนี้")},
                                     std::pair{m_tls.key, QStringLiteral("ไฟล์กุญแจของใบรับรอง")}}) {
        if (file.isEmpty()) continue;
        const QFileInfo info(file);
        if (!info.isFile() || !info.isReadable()) {
            mysql_close(mysql);
            throw DbError(QStringLiteral("อ่าน%1 %2 ไม่ได้ ตรวจว่าไฟล์นี้มีอยู่และเปิดอ่านได้ "
                                         "หรือเลือกไฟล์ใหม่ในหน้าตั้งค่าการเชื่อมต่อ")
                              .arg(what, QDir::toNativeSeparators(file)),
                          QString());
        }
    }
    const QByteArray ca = orNull(m_tls.ca), cert = orNull(m_tls.cert), key = orNull(m_tls.key);
    // Any of these asks the library for TLS; without the check, a server without TLS is still
    // reached unencrypted.
    mysql_ssl_set(mysql, data(key), data(cert), data(ca), nullptr, nullptr);
    const my_bool verify = m_tls.verify ? 1 : 0;
    mysql_optionsv(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);
    if (!m_tls.version.isEmpty()) {
        const QByteArray version = m_tls.version.toLatin1();
        mysql_optionsv(mysql, MARIADB_OPT_TLS_VERSION, version.constData());
    }
}

QString Connection::encryption() const
{
    if (!m_mysql) return {};
    const char *cipher = mysql_get_ssl_cipher(m_mysql);
    if (!cipher) return {};
    const char *version = nullptr;
    mariadb_get_infov(m_mysql, MARIADB_CONNECTION_TLS_VERSION, &version);
    return version ? QStringLiteral("%1 %2").arg(QString::fromLatin1(version), QString::fromLatin1(cipher))
                   : QString::fromLatin1(cipher);
}

void Connection::close()
{
    // The session first: the statements and an unfinished stream are then let go without a word
    // to the server, which a result still coming in would not let through.
    if (m_mysql) mysql_close(m_mysql);
    m_mysql = nullptr;
    m_broken = false;
    m_statements->clear();
    if (m_stream) {
        m_stream->m_cursor->abandon();
        m_stream->release();
    }
}

int Connection::preparedCount() const
{
    return int(m_statements->size());
}

void Connection::requireNoStream() const
{
    if (m_stream || m_waiting) throw AppError(streamBusyText());
}

void Connection::answered()
{
    m_idle.start();
}

bool Connection::mayHaveBeenDropped() const
{
    if (m_doubtful || !m_idle.isValid() || m_idle.elapsed() >= m_idleLimitMs) return true;
    return socketHasInput(m_mysql);
}

void Connection::checkBeforeWrite()
{
    if (!mayHaveBeenDropped()) return;
    // A cheap round trip first: a session the server dropped is replaced before the write is
    // sent, so the write itself is never sent twice.
    QElapsedTimer waited;
    waited.start();
    if (mysql_ping(m_mysql) != 0) {
        const Failure f = sessionFailure(m_mysql);
        if (!isLost(f)) throw errorOf(f, ErrorTable::Stage::Write);
        m_broken = true;
        if (wentSilent(waited)) throw lostUnsentError(f, true);
        open();
        return;
    }
    m_doubtful = false;
    answered();
}

bool Connection::recover(const Failure &failure, Kind kind, const QElapsedTimer &waited, int attempt)
{
    m_doubtful = true;
    if (isReshaped(failure) && attempt == 0) {
        // The session goes, as a lost one does: a read runs again on a new one, where the
        // statement is prepared anew; a write was applied and is never sent again.
        m_broken = true;
        if (kind == Kind::Write)
            throw DbError(QStringLiteral("โครงสร้างตารางในฐานข้อมูลเพิ่งเปลี่ยนไประหว่างทำรายการ "
                                         "ไม่ทราบว่าฐานข้อมูลได้บันทึกหรือลบรายการแล้วหรือไม่ "
                                         "โปรดเปิดรายการใหม่เพื่อตรวจสอบก่อนทำซ้ำ") +
                              detailOf(failure),
                          codeOf(failure), DbError::Applied::Unknown);
        open();
        return true;
    }
    if (!isLost(failure))
        throw errorOf(failure, kind == Kind::Write ? ErrorTable::Stage::Write : ErrorTable::Stage::Read);
    m_broken = true;
    const bool silent = wentSilent(waited);
    // Only preparing had failed: the server never saw the statement run, so even a write may
    // go once on the new session. A read may always run again.
    if (kind == Kind::Write && failure.sent) throw lostWriteError(failure, silent);
    auto lost = [&] {
        return kind == Kind::Write ? lostUnsentError(failure, silent) : lostReadError(failure, silent);
    };
    if (attempt > 0 || silent) throw lost();
    try {
        open();
    } catch (const DbError &) {
        // What the user needs to hear is that the session broke, not that the new one failed.
        throw lost();
    }
    return true;
}

StatementResult Connection::run(const QString &sql, const Bindings &bindings, const ColumnsRead &columnsRead,
                                Kind kind)
{
    requireNoStream();
    open();
    if (kind == Kind::Write) checkBeforeWrite();
    for (int attempt = 0;; ++attempt) {
        StatementResult result;
        Failure failure;
        QElapsedTimer waited;
        waited.start();
        bool done = false;
        {
            clientread::Cursor cursor(m_mysql, m_statements.get());
            if (cursor.start(sql, bindings, columnsRead, &result.outcome, &failure) &&
                cursor.fetch(&result.rows, std::numeric_limits<qsizetype>::max(), &done, &failure)) {
                answered();
                return result;
            }
        }
        recover(failure, kind, waited, attempt);
    }
}

std::unique_ptr<RowStream> Connection::stream(const QString &sql, const Bindings &bindings,
                                              const ColumnsRead &columnsRead,
                                              const std::function<void()> &waiting)
{
    requireNoStream();
    open();
    // What runs while the server works must not reach the session.
    const auto notWaiting = qScopeGuard([this] { m_waiting = false; });
    m_waiting = true;
    for (int attempt = 0;; ++attempt) {
        Failure failure;
        Outcome outcome;
        QElapsedTimer waited;
        waited.start();
        auto cursor = std::make_unique<clientread::Cursor>(m_mysql, m_statements.get());
        if (m_canWait) cursor->setWaiting(waiting);
        if (cursor->start(sql, bindings, columnsRead, &outcome, &failure)) {
            answered();
            return std::unique_ptr<RowStream>(new RowStream(this, std::move(cursor)));
        }
        cursor.reset();
        recover(failure, Kind::Read, waited, attempt);
    }
}

void Connection::failInSession()
{
    const Failure f = sessionFailure(m_mysql);
    const DbError error = errorOf(f, ErrorTable::Stage::Read);
    if (isLost(f) || !f.code) close();
    throw error;
}

void Connection::execInSession(QByteArrayView sql)
{
    if (!m_mysql) open();
    if (mysql_real_query(m_mysql, sql.data(), static_cast<unsigned long>(sql.size())) != 0) failInSession();
    if (MYSQL_RES *result = mysql_store_result(m_mysql))
        mysql_free_result(result);
    else if (mysql_field_count(m_mysql) != 0)
        failInSession();
}

void Connection::readInSession(QByteArrayView sql, const RawRow &take)
{
    if (!m_mysql) open();
    if (mysql_real_query(m_mysql, sql.data(), static_cast<unsigned long>(sql.size())) != 0) failInSession();
    MYSQL_RES *result = mysql_use_result(m_mysql);
    if (!result) failInSession();
    const auto done = qScopeGuard([&] {
        if (result) mysql_free_result(result);
    });
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        if (!take(row, mysql_fetch_lengths(result))) {
            // Freeing an unfinished result reads the rest of it first: the session is cut off
            // before, so that read ends at once, and closed after.
            mariadb_cancel(m_mysql);
            mysql_free_result(result);
            result = nullptr;
            close();
            return;
        }
    }
    if (mysql_errno(m_mysql) != 0) failInSession();
}

StatementResult Connection::exec(const QString &sql, const Bindings &bindings, Kind kind)
{
    return run(sql, bindings, serverTypes, kind);
}

bool Connection::insertReturnsRow()
{
    open();
    return m_insertReturns;
}

StatementResult Connection::write(const QString &sql, const Bindings &bindings,
                                  const ColumnsRead &columnsRead)
{
    return run(sql, bindings, columnsRead, Kind::Write);
}

QVector<Row> Connection::select(const QString &sql, const Bindings &bindings, const ColumnsRead &columnsRead)
{
    return run(sql, bindings, columnsRead, Kind::Read).rows;
}
