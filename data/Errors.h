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
    enum class Applied { No, Unknown };

    DbError(QString message, QString nativeCode, Applied applied = Applied::No)
        : AppError(std::move(message)), m_code(std::move(nativeCode)), m_applied(applied)
    {
    }
    const QString &nativeCode() const { return m_code; }
    bool isConnectionLost() const { return isConnectionLostCode(m_code); }
    // A write cut off after it was sent: the server may have applied it. It must not be sent
    // again before someone has looked at what the table holds.
    bool isOutcomeUnknown() const { return m_applied == Applied::Unknown; }

    // The session is gone: "server has gone away" (2006), "lost connection" (2013), MariaDB's
    // "connection was killed" (1927) and MySQL's disconnect after inactivity (4031).
    static bool isConnectionLostCode(const QString &code)
    {
        return code == QLatin1String("2006") || code == QLatin1String("2013") ||
               code == QLatin1String("1927") || code == QLatin1String("4031");
    }

private:
    QString m_code;
    Applied m_applied;
};

// The row an update or delete was aimed at is not as it was read: deleted, or changed by
// someone else meanwhile. Nothing was written; what the window shows is out of date.
class StaleRowError : public AppError
{
public:
    enum class Reason { Gone, Changed };

    explicit StaleRowError(Reason reason) : AppError(messageFor(reason)), m_reason(reason) {}
    Reason reason() const { return m_reason; }

    static QString messageFor(Reason reason)
    {
        return reason == Reason::Gone ? QStringLiteral("ไม่พบรายการนี้ในฐานข้อมูลแล้ว อาจถูกลบไปก่อนหน้านี้")
                                      : QStringLiteral("รายการนี้ถูกแก้ไขโดยผู้อื่นระหว่างนี้ กรุณาเปิดรายการใหม่");
    }

private:
    Reason m_reason;
};
