/*
 * Loads and saves the connection settings, and reads and writes the MySQL option file that can
 * hold the password. Loading takes the keys of the [connection] group and, when they name an
 * option file, fetches the password from it; without one, takeStoredPassword can fill it in
 * afterwards from a CredentialStore. Saving leaves the password out of the settings. What
 * quotedOptionValue escapes on the way into an option file, optionValue undoes on the way back, so
 * the two must change together.
 */
#include "Settings.h"

#include "CredentialStore.h"
#include "Errors.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// An option value as the MySQL client reads it: a '#' outside quotes starts a comment, blanks
// around the value go, one pair of matching quotes around it goes, and the escapes \n \t \r \b
// \s \" \' \\ stand for their characters (any other backslash stays as it is).
QString optionValue(const QString &raw)
{
    // The first pass finds where the value ends. For "a#b" # x the first # lies between quotes and
    // stays, the second cuts the text, and trimming and unquoting leave a#b.
    QString v = raw;
    QChar quote;
    bool escaped = false;
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        if ((c == QLatin1Char('"') || c == QLatin1Char('\'')) && !escaped) {
            // The other kind of quote inside an open pair changes nothing, so "it's" is still
            // closed by its double quote.
            if (quote.isNull())
                quote = c;
            else if (quote == c)
                quote = QChar();
        }
        if (quote.isNull() && c == QLatin1Char('#')) {
            v.truncate(i);
            break;
        }
        // Clearing the flag after an escaped backslash lets the quote in "a\\" close the value; a
        // backslash outside quotes escapes nothing in this pass.
        escaped = !quote.isNull() && c == QLatin1Char('\\') && !escaped;
    }
    // Trimming comes before the quotes go, so blanks inside the quotes survive. The size check
    // keeps a lone quote from counting as both ends of a pair.
    v = v.trimmed();
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) &&
        v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    // Escapes are resolved in a single pass, so \\n becomes a backslash and an n, not a line
    // break.
    QString out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        // A backslash at the very end has no partner and is kept; this test also keeps the read of
        // the next character in range.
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

// Scans the file line by line, taking values just while inside [client]. If password is given more
// than once, the last one wins.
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
    // Mode 0640 leaves 0040 under this mask and is refused, with 0640 shown in the message; 0600
    // leaves 0 and passes.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw AppError(QStringLiteral("ไฟล์รหัสผ่าน %1 เปิดให้ผู้อื่นอ่านหรือแก้ไขได้ (สิทธิ์ %2): "
                                      "ให้เจ้าของอ่านได้คนเดียว (chmod 600)")
                           .arg(path)
                           .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')));
#endif
    // Starts false, so entries ahead of the first group header are ignored.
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
        // The first = separates key and value, so password=a=b yields a=b.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key =
            (eq < 0 ? line : line.left(eq)).trimmed().replace(QLatin1Char('-'), QLatin1Char('_'));
        if (key == QLatin1String("password")) {
            if (eq < 0) continue; // "password" alone asks the client to prompt: not a stored password
            password = optionValue(line.mid(eq + 1));
            found = true;
        }
    }
    // An empty value after password= is a valid, empty password; the flag tells it apart from a
    // file that has none.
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
    // An absent key yields the default 3306, but a present value such as abc or 70000 is an error
    // and does not fall back to the default.
    if (ok && port > 0 && port < 65536)
        c.port = port;
    else
        throw AppError(QStringLiteral("ค่า port ในไฟล์ตั้งค่า %1 ไม่ถูกต้อง").arg(s.fileName()));
    c.socket = s.value(QStringLiteral("socket")).toString();
    c.database = s.value(QStringLiteral("database"), c.database).toString();
    c.username = s.value(QStringLiteral("username"), c.username).toString();
    c.optionFile = s.value(QStringLiteral("option_file")).toString();
    s.endGroup();
    // Without an option file the password stays empty here; callers that use a credential store
    // call takeStoredPassword next.
    if (!c.optionFile.isEmpty()) c.password = readOptionFilePassword(c.optionFile);
    return c;
}

namespace {

// The caller owns the returned object.
QSettings *userSettings()
{
    return new QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tamsaron"),
                         QStringLiteral("tamsaron"));
}

// A value as the MySQL client reads it back (see optionValue): in double quotes, with the
// characters that would end or change it escaped.
QString quotedOptionValue(const QString &value)
{
    // The value is quoted even when it looks harmless, so # and outer blanks survive. For example
    // a"# is written as "a\"#", where the escaped quote does not close the value and the # stays
    // inside it.
    QString out = QStringLiteral("\"");
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '"':
            out += QStringLiteral("\\\"");
            break;
        // A raw line break would split the entry, since readOptionFilePassword takes one line at a
        // time.
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\b':
            out += QStringLiteral("\\b");
            break;
        default:
            out += c;
        }
    }
    return out + QLatin1Char('"');
}

} // namespace

ConnectionConfig loadConnectionConfig()
{
    std::unique_ptr<QSettings> s(userSettings());
    return loadConnectionConfig(*s);
}

QString settingsFilePath()
{
    std::unique_ptr<QSettings> s(userSettings());
    return s->fileName();
}

bool settingsFileExists()
{
    return QFileInfo::exists(settingsFilePath());
}

// The password is not written, so nothing in the settings file reveals it.
void saveConnectionConfig(QSettings &s, const ConnectionConfig &c)
{
    s.beginGroup(QStringLiteral("connection"));
    s.setValue(QStringLiteral("server"), c.server);
    s.setValue(QStringLiteral("port"), c.port);
    s.setValue(QStringLiteral("database"), c.database);
    s.setValue(QStringLiteral("username"), c.username);
    // These two keys are optional: an empty value removes the key, so an earlier socket or option
    // file does not come back at the next load.
    for (const auto &[key, value] : {std::pair{QStringLiteral("socket"), c.socket},
                                     std::pair{QStringLiteral("option_file"), c.optionFile}}) {
        if (value.isEmpty())
            s.remove(key);
        else
            s.setValue(key, value);
    }
    s.endGroup();
    // Writes to disk now, so that a failure shows in the status below while the caller can still
    // be told.
    s.sync();
    if (s.status() != QSettings::NoError)
        throw AppError(QStringLiteral("บันทึกไฟล์ตั้งค่า %1 ไม่ได้").arg(s.fileName()));
}

// With the default settings the key is apps@localhost:3306. The database is not part of it, so
// databases on one server share a password per user; another user, server or port means another
// entry.
QString credentialKey(const ConnectionConfig &c)
{
    return QStringLiteral("%1@%2:%3").arg(c.username, c.server).arg(c.port);
}

// An option file takes precedence and leaves the password as loaded. Otherwise any result but Ok
// empties the password, without telling the caller why.
void takeStoredPassword(ConnectionConfig &c, CredentialStore &store)
{
    if (!c.optionFile.isEmpty()) return;
    const CredentialStore::Result r = store.read(credentialKey(c));
    c.password = r.status == CredentialStore::Status::Ok ? r.password : QString();
}

// QSaveFile collects the text in a temporary file and replaces the target at commit, so a throw
// before that leaves an existing file as it was. A successful write replaces the whole file,
// including other groups or options in it.
void writeOptionFile(const QString &path, const QString &password)
{
    const auto failed = [&](const QString &why) {
        return AppError(QStringLiteral("เขียนไฟล์รหัสผ่าน %1 ไม่ได้: %2").arg(path, why));
    };
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) throw failed(f.errorString());
    // Owner-only before a byte of the password is written, whatever the umask.
    if (!f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) throw failed(f.errorString());
#ifdef Q_OS_UNIX
    // Reads the mode back from the open handle with the same mask as readOptionFilePassword, which
    // would refuse the file later.
    struct stat st;
    if (::fstat(f.handle(), &st) != 0 || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw failed(QStringLiteral("ตั้งสิทธิ์ให้เจ้าของอ่านได้คนเดียวไม่ได้"));
#endif
    const QByteArray text = "[client]\npassword=" + quotedOptionValue(password).toUtf8() + "\n";
    // A short write must stop before commit, or a truncated password would replace the old file.
    if (f.write(text) != text.size() || !f.commit()) throw failed(f.errorString());
}
