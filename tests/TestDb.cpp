#include "TestDb.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace TestDb {

namespace {

QSqlDatabase admin()
{
    const QString name = QStringLiteral("testdb-admin");
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (!db.isOpen()) db.open();
        return db;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    db.setUserName(QStringLiteral("root"));
    db.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + socketPath());
    if (!db.open()) qFatal("cannot reach the test database server: %s", qPrintable(db.lastError().text()));
    return db;
}

void run(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql)) qFatal("test SQL failed: %s\n%s", qPrintable(q.lastError().text()), qPrintable(sql));
}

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
    return qEnvironmentVariableIntValue("TAMSARON_TEST_PORT");
}

QString sourceDir()
{
    return QStringLiteral(TAMSARON_SOURCE_DIR);
}

QString freshDatabase()
{
    QSqlDatabase db = admin();
    QSqlQuery q(db);
    if (!current.isEmpty()) run(q, QStringLiteral("drop database if exists `%1`").arg(current));
    QString app = QCoreApplication::applicationName();
    app.replace(QLatin1Char('-'), QLatin1Char('_'));
    current = QStringLiteral("t_%1_%2_%3").arg(app).arg(QCoreApplication::applicationPid()).arg(++counter);
    run(q,
        QStringLiteral("create database `%1` character set utf8mb4 collate utf8mb4_unicode_ci").arg(current));
    run(q, QStringLiteral("use `%1`").arg(current));
    QFile f(sourceDir() + QStringLiteral("/data/schema.sql"));
    if (!f.open(QIODevice::ReadOnly)) qFatal("cannot read data/schema.sql");
    QString text = QString::fromUtf8(f.readAll());
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.trimmed().startsWith(QLatin1String("--"))) lines << line;
    }
    for (const QString &stmt : lines.join(QLatin1Char('\n')).split(QLatin1Char(';'))) {
        if (!stmt.trimmed().isEmpty()) run(q, stmt);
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

void configure(Connection &connection, const QString &database)
{
    connection.setHost(QStringLiteral("localhost"));
    connection.setSocket(socketPath());
    connection.setUsername(QStringLiteral("root"));
    connection.setPassword(QString());
    connection.setDatabase(database);
}

void exec(const QString &database, const QString &sql)
{
    QSqlQuery q(admin());
    run(q, QStringLiteral("use `%1`").arg(database));
    run(q, sql);
}

QVariant scalar(const QString &database, const QString &sql)
{
    QSqlQuery q(admin());
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    run(q, QStringLiteral("use `%1`").arg(database));
    run(q, sql);
    if (!q.next()) return QVariant();
    return q.value(0);
}

QStringList rows(const QString &database, const QString &sql)
{
    QSqlQuery q(admin());
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    run(q, QStringLiteral("use `%1`").arg(database));
    run(q, sql);
    QStringList out;
    while (q.next()) {
        QStringList cols;
        for (int i = 0; i < q.record().count(); ++i)
            cols << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
        out << cols.join(QLatin1Char('|'));
    }
    return out;
}

void createUser(const QString &user, const QString &password)
{
    QSqlQuery q(admin());
    // Test-only names and passwords, chosen by the tests themselves.
    run(q, QStringLiteral("create or replace user '%1'@'localhost' identified by '%2'").arg(user, password));
    run(q, QStringLiteral("create or replace user '%1'@'127.0.0.1' identified by '%2'").arg(user, password));
    run(q, QStringLiteral("grant all on *.* to '%1'@'localhost'").arg(user));
    run(q, QStringLiteral("grant all on *.* to '%1'@'127.0.0.1'").arg(user));
}

} // namespace TestDb
