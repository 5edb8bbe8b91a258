/*
 * Gives the tests a real database server to work against: one root session, opened on first use,
 * runs the SQL that sets databases up and looks into them, apart from the connections a test
 * builds for itself. exec, scalar and rows go through runIn, which selects the database on each
 * call because the session is shared and an earlier call may have left it on another one. Failures
 * in that session end the program through qFatal, so callers have no error to handle. firstValue
 * and sessionId run on the caller's own connection instead and let its exceptions through.
 */
#include "TestDb.h"

#include "Errors.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

namespace TestDb {

namespace {

// Root's own session on the test server, beside the connections under test.
Connection &admin()
{
    static Connection c;
    // Checked on each call, so a session that was closed is opened again; it starts without a
    // database.
    if (!c.isOpen()) {
        configure(c, QString());
        try {
            c.open();
        } catch (const AppError &e) {
            qFatal("cannot reach the test database server: %s", qPrintable(e.message()));
        }
    }
    return c;
}

QVector<Row> run(const QString &sql)
{
    try {
        return admin().exec(sql, {}, Connection::Kind::Write).rows;
    } catch (const AppError &e) {
        qFatal("test SQL failed: %s\n%s", qPrintable(e.message()), qPrintable(sql));
    }
    return {};
}

QVector<Row> runIn(const QString &database, const QString &sql)
{
    run(QStringLiteral("use `%1`").arg(database));
    return run(sql);
}

// The database the last freshDatabase call made, empty before the first; the next call drops it,
// so at most one per process is kept.
QString current;
int counter = 0;

} // namespace

QString socketPath()
{
    const QByteArray s = qgetenv("TAMSARON_TEST_SOCKET");
    if (s.isEmpty()) qFatal("TAMSARON_TEST_SOCKET is not set: run the tests through ./test");
    return QString::fromLocal8Bit(s);
}

int port()
{
    // 0 when the variable is unset or not a number.
    return qEnvironmentVariableIntValue("TAMSARON_TEST_PORT");
}

QString sourceDir()
{
    return QStringLiteral(TAMSARON_SOURCE_DIR);
}

QString freshDatabase()
{
    if (!current.isEmpty()) run(QStringLiteral("drop database if exists `%1`").arg(current));
    QString app = QCoreApplication::applicationName();
    app.replace(QLatin1Char('-'), QLatin1Char('_'));
    // The process id keeps test programs that run at the same time apart: tst-backup as process
    // 4321 gets t_tst_backup_4321_1, then t_tst_backup_4321_2.
    current = QStringLiteral("t_%1_%2_%3").arg(app).arg(QCoreApplication::applicationPid()).arg(++counter);
    run(QStringLiteral("create database `%1` character set utf8mb4 collate utf8mb4_unicode_ci").arg(current));
    run(QStringLiteral("use `%1`").arg(current));
    QFile f(sourceDir() + QStringLiteral("/data/schema.sql"));
    if (!f.open(QIODevice::ReadOnly)) qFatal("cannot read data/schema.sql");
    QString text = QString::fromUtf8(f.readAll());
    QStringList lines;
    // Comment lines go before the split at semicolons, so that one inside a comment cuts no
    // statement. The split knows no quotes: the schema must keep semicolons out of its string
    // literals and end-of-line comments.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.trimmed().startsWith(QLatin1String("--"))) lines << line;
    }
    for (const QString &stmt : lines.join(QLatin1Char('\n')).split(QLatin1Char(';'))) {
        if (!stmt.trimmed().isEmpty()) run(stmt);
    }
    return current;
}

ConnectionConfig rootConfig(const QString &database)
{
    ConnectionConfig c;
    c.server = QStringLiteral("localhost");
    c.socket = socketPath();
    c.username = QStringLiteral("root");
    c.database = database;
    return c;
}

ConnectionConfig tcpConfig(const QString &database, const QString &user, const QString &password, int port)
{
    ConnectionConfig c;
    c.server = QStringLiteral("127.0.0.1");
    // The qualifier is needed because the parameter hides the function of the same name.
    c.port = port < 0 ? TestDb::port() : port;
    c.database = database;
    c.username = user;
    c.password = password;
    return c;
}

void configure(Connection &connection, const QString &database)
{
    assignConnectionConfig(connection, rootConfig(database));
}

void exec(const QString &database, const QString &sql)
{
    runIn(database, sql);
}

QVariant scalar(const QString &database, const QString &sql)
{
    const QVector<Row> rows = runIn(database, sql);
    // No row gives a null QVariant, which toInt reads as 0.
    return rows.isEmpty() ? QVariant() : rows.first().value(0);
}

QStringList rows(const QString &database, const QString &sql)
{
    QStringList out;
    for (const Row &row : runIn(database, sql)) {
        QStringList cols;
        for (const QVariant &v : row)
            cols << (v.isNull() ? QStringLiteral("NULL") : v.toString());
        out << cols.join(QLatin1Char('|'));
    }
    return out;
}

void createUser(const QString &user, const QString &password)
{
    // Test-only names and passwords, chosen by the tests themselves.
    run(QStringLiteral("create or replace user '%1'@'localhost' identified by '%2'").arg(user, password));
    run(QStringLiteral("create or replace user '%1'@'127.0.0.1' identified by '%2'").arg(user, password));
    run(QStringLiteral("grant all on *.* to '%1'@'localhost'").arg(user));
    run(QStringLiteral("grant all on *.* to '%1'@'127.0.0.1'").arg(user));
}

QVariant firstValue(Connection &connection, const QString &sql)
{
    const QVector<Row> rows = connection.exec(sql, {}, Connection::Kind::Read).rows;
    return rows.isEmpty() ? QVariant() : rows.first().value(0);
}

QVariant firstValue(TDataModule1 &module, const QString &sql)
{
    return firstValue(*module.UniConnection1, sql);
}

qlonglong sessionId(Connection &connection)
{
    const QVariant id = firstValue(connection, QStringLiteral("select connection_id()"));
    return id.isNull() ? -1 : id.toLongLong();
}

} // namespace TestDb
