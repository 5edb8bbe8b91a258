#include "Settings.h"

#include "Errors.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// Undoes the quoting and escapes the MySQL client allows in an option value.
QString unquote(QString v)
{
    v = v.trimmed();
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front()) {
        v = v.mid(1, v.size() - 2);
        QString out;
        for (qsizetype i = 0; i < v.size(); ++i) {
            if (v[i] == QLatin1Char('\\') && i + 1 < v.size()) {
                const QChar n = v[++i];
                switch (n.unicode()) {
                case 'n': out += QLatin1Char('\n'); break;
                case 't': out += QLatin1Char('\t'); break;
                case 's': out += QLatin1Char(' '); break;
                default: out += n; break;
                }
            } else {
                out += v[i];
            }
        }
        return out;
    }
    // An unquoted value ends at a comment.
    const qsizetype hash = v.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        v = v.left(hash).trimmed();
    return v;
}

} // namespace

QString readOptionFilePassword(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw AppError(QStringLiteral("ไม่พบไฟล์รหัสผ่าน %1").arg(path));
#ifdef Q_OS_UNIX
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw AppError(QStringLiteral("ไฟล์รหัสผ่าน %1 เปิดให้ผู้อื่นอ่านหรือแก้ไขได้: "
                                      "ให้เจ้าของอ่านได้คนเดียว (chmod 600)")
                           .arg(path));
#endif
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw AppError(QStringLiteral("อ่านไฟล์รหัสผ่าน %1 ไม่ได้: %2").arg(path, f.errorString()));
    bool inClient = false;
    bool found = false;
    QString password;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype end = line.indexOf(QLatin1Char(']'));
            inClient = line.mid(1, end - 1).trimmed().compare(QLatin1String("client"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inClient)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = (eq < 0 ? line : line.left(eq)).trimmed().replace(QLatin1Char('-'), QLatin1Char('_'));
        if (key == QLatin1String("password")) {
            if (eq < 0)
                continue; // "password" alone asks the client to prompt: not a stored password
            password = unquote(line.mid(eq + 1));
            found = true;
        }
    }
    if (!found)
        throw AppError(QStringLiteral("ไฟล์รหัสผ่าน %1 ไม่มีค่า password ในกลุ่ม [client]").arg(path));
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
    if (!c.optionFile.isEmpty())
        c.password = readOptionFilePassword(c.optionFile);
    return c;
}

ConnectionConfig loadConnectionConfig()
{
    QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tamsaron"), QStringLiteral("tamsaron"));
    return loadConnectionConfig(s);
}
