#include "Connection.h"

#include "ClientRead.h"
#include "Errors.h"
#include "Money.h"

#include <QDate>
#include <QSqlDriver>
#include <QSqlError>
#include <QStringDecoder>

namespace {

// The driver hands the server's message over as Latin-1 although the session's character set is
// UTF-8, so a Thai message arrives as mojibake. Text that is valid UTF-8 once taken back to bytes
// is read again as UTF-8; anything else is left as it came.
QString repairedUtf8(const QString &text)
{
    bool high = false;
    for (const QChar c : text) {
        if (c.unicode() > 0xFF) return text;
        high = high || c.unicode() >= 0x80;
    }
    if (!high) return text;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(text.toLatin1());
    return decoder.hasError() ? text : decoded;
}

// A refusal the server or the client library gave no words for still gets a message.
QString orUnexplained(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("ฐานข้อมูลแจ้งข้อผิดพลาดโดยไม่ระบุรายละเอียด") : text;
}

QString messageOf(const QSqlError &e)
{
    const QString text = repairedUtf8(e.databaseText().trimmed());
    return orUnexplained(text.isEmpty() ? e.driverText().trimmed() : text);
}

bool isLost(const QSqlError &e)
{
    return DbError::isConnectionLostCode(e.nativeErrorCode());
}

DbError errorOf(const QSqlError &e)
{
    return DbError(messageOf(e), e.nativeErrorCode());
}

// A write cut off by a lost connection may or may not have been applied by the server; the user
// has to know that before trying again.
DbError lostWriteError(const QSqlError &e)
{
    return DbError(
        QStringLiteral("การเชื่อมต่อกับฐานข้อมูลขาดหายระหว่างทำรายการ ไม่ทราบว่าฐานข้อมูลได้บันทึกหรือลบรายการแล้วหรือไม่ "
                       "โปรดเปิดรายการใหม่เพื่อตรวจสอบก่อนทำซ้ำ\n(%1)")
            .arg(messageOf(e)),
        e.nativeErrorCode());
}

// Qt keeps connections in a registry by name; two Connection objects must never share one.
QString uniqueName(const QString &wanted)
{
    QString name = wanted;
    for (int i = 2; QSqlDatabase::contains(name); ++i)
        name = wanted + QLatin1Char('-') + QString::number(i);
    return name;
}

} // namespace

QVariant toSqlValue(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<Money>()) return value.value<Money>().toDecimalString();
    // Every date of the system is a calendar date: a date and time (the shared range is one)
    // goes over as its date, so "between :d1 and :d2" takes whole days.
    if (value.metaType().id() == QMetaType::QDateTime) return QVariant(value.toDateTime().date());
    return value;
}

Connection::Connection(const QString &connectionName) : m_name(uniqueName(connectionName))
{
    QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_name);
}

Connection::~Connection()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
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
    if (password != m_password) {
        close();
        m_password = password;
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

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

bool Connection::isOpen() const
{
    return database().isOpen();
}

void Connection::open()
{
    QSqlDatabase db = database();
    if (db.isOpen() && !m_broken) return;
    db.close();
    db.setHostName(m_host);
    db.setPort(m_port);
    db.setUserName(m_user);
    db.setPassword(m_password);
    db.setDatabaseName(m_database);
    // Matched rows count for updates (an unchanged save is not "row not found"); a server that
    // stops answering ends in an error instead of a program that hangs.
    QString options = QStringLiteral("CLIENT_FOUND_ROWS=1;MYSQL_OPT_CONNECT_TIMEOUT=10;"
                                     "MYSQL_OPT_READ_TIMEOUT=120;MYSQL_OPT_WRITE_TIMEOUT=120");
    if (!m_socket.isEmpty()) options += QStringLiteral(";UNIX_SOCKET=") + m_socket;
    db.setConnectOptions(options);
    const bool ok = db.open();
    if (!ok) {
        const QSqlError e = db.lastError();
        db.close();
        throw errorOf(e);
    }
    // Strict mode whatever the server's default: a text too long for its column or a missing
    // required value is refused, never silently cut or replaced.
    QSqlQuery strict(db);
    if (!strict.exec(
            QStringLiteral("set session sql_mode = if(@@session.sql_mode = '', 'STRICT_TRANS_TABLES', "
                           "concat(@@session.sql_mode, ',STRICT_TRANS_TABLES'))"))) {
        const QSqlError e = strict.lastError();
        db.close();
        throw errorOf(e);
    }
    m_broken = false;
}

void Connection::close()
{
    QSqlDatabase db = database();
    db.close();
    m_broken = false;
}

void Connection::ensureOpen()
{
    if (m_broken || !isOpen()) {
        close();
        open();
    }
}

QSqlQuery Connection::tryExec(const QString &sql, const Bindings &bindings, QSqlError *error, bool *sent)
{
    *sent = false;
    QSqlQuery q(database());
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (bindings.isEmpty()) {
        // Nothing to bind: the plain protocol, which runs the project list's sub-queries
        // noticeably faster than a server-side prepared statement does.
        *sent = true;
        if (!q.exec(sql)) {
            *error = q.lastError();
            return QSqlQuery();
        }
        *error = QSqlError();
        return q;
    }
    if (!q.prepare(sql)) {
        *error = q.lastError();
        return QSqlQuery();
    }
    for (const auto &b : bindings)
        q.bindValue(QLatin1Char(':') + b.first, toSqlValue(b.second));
    *sent = true;
    if (!q.exec()) {
        *error = q.lastError();
        return QSqlQuery();
    }
    *error = QSqlError();
    return q;
}

void Connection::reopen()
{
    close();
    open();
}

QSqlQuery Connection::exec(const QString &sql, const Bindings &bindings, Kind kind)
{
    ensureOpen();
    if (kind == Kind::Write) {
        // A cheap round trip first: a session the server dropped is replaced before the write
        // is sent, so the write itself is never sent twice.
        QSqlQuery ping(database());
        if (!ping.exec(QStringLiteral("select 1"))) {
            if (!isLost(ping.lastError())) throw errorOf(ping.lastError());
            reopen();
        }
    }
    QSqlError error;
    bool sent = false;
    QSqlQuery q = tryExec(sql, bindings, &error, &sent);
    if (error.type() == QSqlError::NoError) return q;
    if (!isLost(error)) throw errorOf(error);
    // Only preparing had failed: the server never saw the statement run, so even a write may go
    // once on the new session. A read may always run again.
    if (kind == Kind::Write && sent) {
        m_broken = true;
        throw lostWriteError(error);
    }
    reopen();
    q = tryExec(sql, bindings, &error, &sent);
    if (error.type() == QSqlError::NoError) return q;
    if (isLost(error)) {
        m_broken = true;
        if (kind == Kind::Write && sent) throw lostWriteError(error);
    }
    throw errorOf(error);
}

MYSQL *Connection::clientHandle() const
{
    const QVariant v = database().driver()->handle();
    // Qt's MySQL driver hands its MYSQL* out under the name of the struct behind the typedef.
    if (qstrcmp(v.typeName(), "st_mysql*") != 0 && qstrcmp(v.typeName(), "MYSQL*") != 0) return nullptr;
    return *static_cast<MYSQL *const *>(v.constData());
}

QVector<Row> Connection::select(const QString &sql, const Bindings &bindings, const ColumnsRead &columnsRead)
{
    ensureOpen();
    for (int attempt = 0;; ++attempt) {
        MYSQL *mysql = clientHandle();
        if (!mysql) throw DbError(QStringLiteral("ไม่ได้เชื่อมต่อกับฐานข้อมูล"), QString());
        QVector<Row> rows;
        clientread::Failure failure;
        if (clientread::readAll(mysql, sql, bindings, columnsRead, &rows, &failure)) return rows;
        const QString code = QString::number(failure.code);
        const QString message = orUnexplained(failure.message);
        if (!DbError::isConnectionLostCode(code)) throw DbError(message, code);
        // A read may always run again, once, on a new session.
        if (attempt > 0) {
            m_broken = true;
            throw DbError(message, code);
        }
        reopen();
    }
}
