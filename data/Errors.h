#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The one kind of failure the program raises: a message a person can read. Handlers let it
// travel to the default error report, which shows the message in an error box.
class AppError : public std::exception
{
public:
    explicit AppError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A failure reported by the database server or its client library.
class DbError : public AppError
{
public:
    DbError(QString message, QString nativeCode) : AppError(std::move(message)), m_code(std::move(nativeCode))
    {
    }
    const QString &nativeCode() const { return m_code; }
    bool isConnectionLost() const { return isConnectionLostCode(m_code); }

    // The session is gone: "server has gone away" (2006), "lost connection" (2013), MariaDB's
    // "connection was killed" (1927) and MySQL's disconnect after inactivity (4031).
    static bool isConnectionLostCode(const QString &code)
    {
        return code == QLatin1String("2006") || code == QLatin1String("2013") ||
               code == QLatin1String("1927") || code == QLatin1String("4031");
    }

private:
    QString m_code;
};
