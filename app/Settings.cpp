#include "Settings.h"

#include "Errors.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// An option value as the MySQL client reads it: a '#' outside quotes starts a comment, blanks
// around the value go, one pair of matching quotes around it goes, and the escapes \n \t \r \b
// \s \" \' \\ stand for their characters (any other backslash stays as it is).
QString optionValue(const QString &raw)
{
    QString v = raw;
    QChar quote;
    bool escaped = false;
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        if ((c == QLatin1Char('"') || c == QLatin1Char('\'')) && !escaped) {
            if (quote.isNull())
                quote = c;
            else if (quote == c)
                quote = QChar();
        }
        if (quote.isNull() && c == QLatin1Char('#')) {
            v.truncate(i);
            break;
        }
        escaped = !quote.isNull() && c == QLatin1Char('\\') && !escaped;
    }
    v = v.trimmed();
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) &&
        v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    QString out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] != QLatin1Char('\\') || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        const QChar n = v[++i];
        switch (n.unicode()) {
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case 'b':
            out += QLatin1Char('\b');
            break;
        case 's':
            out += QLatin1Char(' ');
            break;
        case '"':
        case '\'':
        case '\\':
            out += n;
            break;
        default:
            out += QLatin1Char('\\');
            out += n;
            break;
        }
    }
    return out;
}

} // namespace

QString readOptionFilePassword(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists()) throw AppError(QStringLiteral("ไม่พบไฟล์รหัสผ่าน %1").arg(path));
    if (!info.isFile())
        throw AppError(QStringLiteral("ไฟล์รหัสผ่าน %1 ไม่ใช่ไฟล์ข้อมูล อ่านรหัสผ่านจากที่นี่ไม่ได้").arg(path));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw AppError(QStringLiteral("อ่านไฟล์รหัสผ่าน %1 ไม่ได้: %2").arg(path, f.errorString()));
#ifdef Q_OS_UNIX
    // The mode of the file actually opened, so it cannot be swapped between check and read.
    struct stat st;
    if (::fstat(f.handle(), &st) != 0)
        throw AppError(QStringLiteral("ตรวจสิทธิ์ของไฟล์รหัสผ่าน %1 ไม่ได้").arg(path));
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw AppError(QStringLiteral("ไฟล์รหัสผ่าน %1 เปิดให้ผู้อื่นอ่านหรือแก้ไขได้ (สิทธิ์ %2): "
                                      "ให้เจ้าของอ่านได้คนเดียว (chmod 600)")
                           .arg(path)
                           .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')));
#endif
    bool inClient = false;
    bool found = false;
    QString password;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype end = line.indexOf(QLatin1Char(']'));
            inClient =
                line.mid(1, end - 1).trimmed().compare(QLatin1String("client"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inClient) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key =
            (eq < 0 ? line : line.left(eq)).trimmed().replace(QLatin1Char('-'), QLatin1Char('_'));
        if (key == QLatin1String("password")) {
            if (eq < 0) continue; // "password" alone asks the client to prompt: not a stored password
            password = optionValue(line.mid(eq + 1));
            found = true;
        }
    }
    if (!found) throw AppError(QStringLiteral("ไฟล์รหัสผ่าน %1 ไม่มีค่า password ในกลุ่ม [client]").arg(path));
    return password;
}

ConnectionConfig loadConnectionConfig(QSettings &s)
{
    ConnectionConfig c;
    s.beginGroup(QStringLiteral("connection"));
    c.server = s.value(QStringLiteral("server"), c.server).toString();
    bool ok = false;
    const int port = s.value(QStringLiteral("port"), c.port).toInt(&ok);
    if (ok && port > 0 && port < 65536)
        c.port = port;
    else
        throw AppError(QStringLiteral("ค่า port ในไฟล์ตั้งค่า %1 ไม่ถูกต้อง").arg(s.fileName()));
    c.socket = s.value(QStringLiteral("socket")).toString();
    c.database = s.value(QStringLiteral("database"), c.database).toString();
    c.username = s.value(QStringLiteral("username"), c.username).toString();
    c.optionFile = s.value(QStringLiteral("option_file")).toString();
    s.endGroup();
    if (!c.optionFile.isEmpty()) c.password = readOptionFilePassword(c.optionFile);
    return c;
}

ConnectionConfig loadConnectionConfig()
{
    QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tamsaron"),
                QStringLiteral("tamsaron"));
    return loadConnectionConfig(s);
}
