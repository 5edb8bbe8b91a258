#pragma once

// A MariaDB server of a test's own, started with the project's server functions
// (scripts/lib.sh) in a temporary folder, for faults that would disturb the shared test server:
// a server stopped, read-only, full, or speaking TLS. Stopped when the object goes.
#include "TestDb.h"
#include "core/Settings.h"

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

class PrivateServer
{
public:
    PrivateServer() : m_dir(QDir::tempPath() + QStringLiteral("/tamsaron-server-XXXXXX"))
    {
        m_data = m_dir.filePath(QStringLiteral("data"));
        m_socket = m_dir.filePath(QStringLiteral("s.sock"));
    }
    ~PrivateServer() { stop(); }
    PrivateServer(const PrivateServer &) = delete;
    PrivateServer &operator=(const PrivateServer &) = delete;

    // Runs shell lines with the project's server functions; false on failure, with what they said.
    static bool lib(const QString &lines, QString *output = nullptr)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("bash"),
                {QStringLiteral("-c"),
                 QStringLiteral("set -e; source '%1/scripts/lib.sh'; %2").arg(TestDb::sourceDir(), lines)});
        const bool done = p.waitForFinished(180000);
        if (output) *output = QString::fromLocal8Bit(p.readAll());
        if (!done) p.kill();
        return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // A new data folder and a free port, then the server started with the given options.
    bool create(const QStringList &options = {}, QString *output = nullptr)
    {
        if (!m_dir.isValid()) return false;
        QString out;
        if (!lib(QStringLiteral("free_port"), &out)) return false;
        m_port = out.trimmed().toInt();
        if (!lib(QStringLiteral("db_init '%1'").arg(m_data), output)) return false;
        return start(options, output);
    }
    bool start(const QStringList &options = {}, QString *output = nullptr)
    {
        QString quoted;
        for (const QString &o : options)
            quoted += QStringLiteral(" '%1'").arg(o);
        m_running = lib(
            QStringLiteral("db_start '%1' '%2' %3%4").arg(m_data, m_socket).arg(m_port).arg(quoted), output);
        return m_running;
    }
    void stop()
    {
        if (m_running) lib(QStringLiteral("db_stop '%1' '%2'").arg(m_data, m_socket));
        m_running = false;
    }

    // Statements as root through the mariadb client; false (with its words in a warning) on failure.
    bool sql(const QString &statements, QString *output = nullptr) const
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("mariadb"),
                {QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + m_socket,
                 QStringLiteral("-uroot"), QStringLiteral("-N"),
                 QStringLiteral("--default-character-set=utf8mb4"), QStringLiteral("-e"), statements});
        const bool ok = p.waitForFinished(120000) && p.exitCode() == 0;
        const QByteArray said = p.readAll();
        if (output) *output = QString::fromUtf8(said).trimmed();
        if (!ok) qWarning("%s", said.constData());
        return ok;
    }
    // A database made from data/schema.sql.
    bool createDatabase(const QString &name) const
    {
        return sql(
            QStringLiteral("create database %1 character set utf8mb4 collate utf8mb4_unicode_ci; use %1; "
                           "source %2/data/schema.sql;")
                .arg(name, TestDb::sourceDir()));
    }

    // Root over the socket, on the given database.
    ConnectionConfig rootConfig(const QString &database) const
    {
        ConnectionConfig c;
        c.server = QStringLiteral("localhost");
        c.socket = m_socket;
        c.port = m_port;
        c.username = QStringLiteral("root");
        c.database = database;
        return c;
    }
    // A user with a password over TCP on the loopback address.
    ConnectionConfig tcpConfig(const QString &database, const QString &user, const QString &password) const
    {
        ConnectionConfig c;
        c.server = QStringLiteral("127.0.0.1");
        c.port = m_port;
        c.username = user;
        c.password = password;
        c.database = database;
        return c;
    }

    QString dataDir() const { return m_data; }
    QString socket() const { return m_socket; }
    QString dir() const { return m_dir.path(); }
    int port() const { return m_port; }

private:
    QTemporaryDir m_dir;
    QString m_data;
    QString m_socket;
    int m_port = 0;
    bool m_running = false;
};
