#include "Settings.h"

#include "CredentialStore.h"
#include "Errors.h"
#include "Secret.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSettings>
#include <QStringDecoder>

#include <algorithm>

#include <functional>
#include <memory>
#include <optional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// An option value as the MySQL client reads it: a '#' outside quotes starts a comment, blanks
// around the value go, one pair of matching quotes around it goes, and the escapes \n \t \r \b
// \s \" \' \\ stand for their characters (any other backslash stays as it is). Works on the
// UTF-8 bytes, which no byte of a multi-byte character can confuse with these ASCII marks, into
// one buffer that never grows, so the value leaves no copy behind.
QByteArray optionValue(QByteArrayView v)
{
    char quote = 0;
    bool escaped = false;
    for (qsizetype i = 0; i < v.size(); ++i) {
        const char c = v[i];
        if ((c == '"' || c == '\'') && !escaped) {
            if (!quote)
                quote = c;
            else if (quote == c)
                quote = 0;
        }
        if (!quote && c == '#') {
            v = v.first(i);
            break;
        }
        escaped = quote && c == '\\' && !escaped;
    }
    v = v.trimmed();
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.sliced(1, v.size() - 2);
    QByteArray out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] != '\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        const char n = v[++i];
        switch (n) {
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case 'b':
            out += '\b';
            break;
        case 's':
            out += ' ';
            break;
        case '"':
        case '\'':
        case '\\':
            out += n;
            break;
        default:
            out += '\\';
            out += n;
            break;
        }
    }
    return out;
}

// An option file is a few lines; anything far larger is not one.
constexpr qint64 MaxOptionFileBytes = 1 << 20;
// The longest line, its newline included, that the mariadb client reads whole from an option
// file (it reads into 4,096 bytes, one kept for the end and one for the newline's place).
constexpr qsizetype MaxOptionLineBytes = 4094;

} // namespace

namespace {

// Walks the [client] group of an option file: each option's name and, when it has one, its
// value as written (given to optionValue by the caller). The file must exist, be a file and (on
// Unix) be readable by its owner alone. Every byte read is wiped afterwards. Throws AppError.
using ClientOption = std::function<void(QByteArrayView name, std::optional<QByteArrayView> value)>;
void forEachClientOption(const QString &path, const ClientOption &take)
{
    const QFileInfo info(path);
    if (!info.exists()) throw AppError(QStringLiteral("ไม่พบไฟล์รหัสผ่าน %1").arg(path));
    if (!info.isFile())
        throw AppError(QStringLiteral("ไฟล์รหัสผ่าน %1 ไม่ใช่ไฟล์ข้อมูล อ่านรหัสผ่านจากที่นี่ไม่ได้").arg(path));
    // Unbuffered: the file's bytes go into the one buffer below, which is wiped, and nowhere else.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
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
    const qint64 size = f.size();
    if (size > MaxOptionFileBytes)
        throw AppError(QStringLiteral("ไฟล์รหัสผ่าน %1 ใหญ่เกินกว่าจะเป็นไฟล์รหัสผ่าน").arg(path));
    QByteArray content(size, Qt::Uninitialized);
    const auto wipe = qScopeGuard([&] { Secret::wipe(content); });
    qint64 got = 0;
    while (got < size) {
        const qint64 n = f.read(content.data() + got, size - got);
        if (n < 0) throw AppError(QStringLiteral("อ่านไฟล์รหัสผ่าน %1 ไม่ได้: %2").arg(path, f.errorString()));
        if (n == 0) break;
        got += n;
    }
    bool inClient = false;
    QByteArrayView rest(content.constData(), got);
    while (!rest.isEmpty()) {
        const qsizetype newline = rest.indexOf('\n');
        const QByteArrayView line = (newline < 0 ? rest : rest.first(newline)).trimmed();
        rest = newline < 0 ? QByteArrayView() : rest.sliced(newline + 1);
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';')) continue;
        if (line.startsWith('[')) {
            const qsizetype end = line.indexOf(']');
            const QByteArrayView group = line.sliced(1, (end < 0 ? line.size() : end) - 1).trimmed();
            inClient = group.compare("client", Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inClient) continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            take(line, std::nullopt);
        else
            take(line.first(eq).trimmed(), line.sliced(eq + 1));
    }
}

// An option's name as the client compares it: '_' as '-', without a "loose-" prefix.
QByteArray optionName(QByteArrayView name)
{
    QByteArray n = name.toByteArray().toLower().replace('_', '-');
    if (n.startsWith("loose-")) n = n.mid(6);
    return n;
}

// A switch as the client reads it: alone it is on; 0, off and false turn it off.
bool switchValue(std::optional<QByteArrayView> value)
{
    if (!value) return true;
    const QByteArray v = optionValue(*value).toLower();
    return !(v == "0" || v == "off" || v == "false");
}

} // namespace

QString readOptionFilePassword(const QString &path)
{
    QByteArray value;
    bool found = false;
    const auto wipe = qScopeGuard([&] { Secret::wipe(value); });
    forEachClientOption(path, [&](QByteArrayView name, std::optional<QByteArrayView> v) {
        // "password" alone asks the client to prompt: not a stored password.
        if (name != QByteArrayView("password") || !v) return;
        Secret::wipe(value);
        value = optionValue(*v);
        found = true;
    });
    if (!found) throw AppError(QStringLiteral("ไฟล์รหัสผ่าน %1 ไม่มีค่า password ในกลุ่ม [client]").arg(path));
    return QString::fromUtf8(value);
}

OptionFileTls readOptionFileTls(const QString &path)
{
    OptionFileTls tls;
    forEachClientOption(path, [&](QByteArrayView rawName, std::optional<QByteArrayView> v) {
        const QByteArray name = optionName(rawName);
        const auto text = [&] { return v ? QString::fromUtf8(optionValue(*v)) : QString(); };
        if (name == "ssl" || name == "enable-ssl")
            tls.ssl = switchValue(v);
        else if (name == "skip-ssl" || name == "disable-ssl")
            tls.ssl = !switchValue(v);
        else if (name == "ssl-verify-server-cert" || name == "enable-ssl-verify-server-cert")
            tls.verifyServerCert = switchValue(v);
        else if (name == "skip-ssl-verify-server-cert" || name == "disable-ssl-verify-server-cert")
            tls.verifyServerCert = !switchValue(v);
        else if (name == "ssl-ca")
            tls.ca = text();
        else if (name == "ssl-cert")
            tls.cert = text();
        else if (name == "ssl-key")
            tls.key = text();
        else if (name == "tls-version")
            tls.tlsVersion = text();
    });
    return tls;
}

bool isLocalServer(const ConnectionConfig &c)
{
    if (!c.socket.isEmpty()) return true;
    const QString host = c.server.trimmed().toLower();
    if (host == QLatin1String("localhost") || host == QLatin1String("::1") || host == QLatin1String("[::1]"))
        return true;
    // 127.0.0.0/8, written as four numbers.
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4 || parts[0] != QLatin1String("127")) return false;
    for (const QString &p : parts) {
        bool ok = false;
        const int n = p.toInt(&ok);
        if (!ok || n < 0 || n > 255) return false;
    }
    return true;
}

TlsOptions tlsOptionsFor(const ConnectionConfig &c)
{
    TlsOptions t;
    switch (c.encryption) {
    case Encryption::Preferred:
        t.use = c.socket.isEmpty();
        break;
    case Encryption::Verified:
        t.use = true;
        t.verify = true;
        t.ca = c.caFile;
        break;
    case Encryption::Off:
        break;
    }
    // The option file counts as the mariadb client counts it: any TLS option asks for TLS, "ssl=0"
    // turns it off, and its files and check win over the dialog's.
    const OptionFileTls &f = c.fileTls;
    if (!f.ca.isEmpty() || !f.cert.isEmpty() || !f.key.isEmpty() || !f.tlsVersion.isEmpty()) t.use = true;
    if (f.ssl) {
        t.use = *f.ssl;
        if (!*f.ssl) t.verify = false;
    }
    if (f.verifyServerCert) {
        t.verify = *f.verifyServerCert;
        if (t.verify) t.use = true;
    }
    if (!f.ca.isEmpty()) t.ca = f.ca;
    if (!f.cert.isEmpty()) t.cert = f.cert;
    if (!f.key.isEmpty()) t.key = f.key;
    if (!f.tlsVersion.isEmpty()) t.version = f.tlsVersion;
    return t;
}

namespace {

// Each choice with its caption in the dialog and its word in the settings file.
struct EncryptionName
{
    Encryption choice;
    const char16_t *caption;
    const char *key;
};
constexpr EncryptionName kEncryptionNames[] = {
    {Encryption::Preferred, u"เข้ารหัสเมื่อเซิร์ฟเวอร์รองรับ", "preferred"},
    {Encryption::Verified, u"บังคับเข้ารหัสและตรวจสอบเซิร์ฟเวอร์", "verify"},
    {Encryption::Off, u"ไม่เข้ารหัส", "off"},
};

const EncryptionName &nameOf(Encryption e)
{
    for (const EncryptionName &n : kEncryptionNames)
        if (n.choice == e) return n;
    return kEncryptionNames[0];
}

} // namespace

QString encryptionCaption(Encryption e)
{
    return QString::fromUtf16(nameOf(e).caption);
}

QString encryptionKey(Encryption e)
{
    return QString::fromLatin1(nameOf(e).key);
}

ConnectionConfig connectionKeys(QSettings &s, bool *portValid)
{
    ConnectionConfig c;
    s.beginGroup(QStringLiteral("connection"));
    c.server = s.value(QStringLiteral("server"), c.server).toString();
    bool ok = false;
    const int port = s.value(QStringLiteral("port"), c.port).toInt(&ok);
    ok = ok && port > 0 && port < 65536;
    if (ok) c.port = port;
    if (portValid) *portValid = ok;
    c.socket = s.value(QStringLiteral("socket")).toString();
    c.database = s.value(QStringLiteral("database"), c.database).toString();
    c.username = s.value(QStringLiteral("username"), c.username).toString();
    c.optionFile = s.value(QStringLiteral("option_file")).toString();
    c.caFile = s.value(QStringLiteral("ca_file")).toString();
    const QString encryption = s.value(QStringLiteral("encryption")).toString().trimmed().toLower();
    for (Encryption e : {Encryption::Preferred, Encryption::Verified, Encryption::Off})
        if (encryption == encryptionKey(e)) c.encryption = e;
    s.endGroup();
    return c;
}

namespace {

// A settings file is a few lines of text; anything far larger is not one.
constexpr qint64 MaxSettingsBytes = 1 << 20;

// A settings file that is there must be one the program can read: a file, open to it, and INI
// text (UTF-8 without control characters), since what QSettings cannot parse it skips silently.
void checkSettingsFile(const QString &path, QSettings::Status status)
{
    const QFileInfo info(path);
    if (!info.exists()) return;
    const QString file = QDir::toNativeSeparators(path);
    if (!info.isFile())
        throw AppError(QStringLiteral("ไฟล์ตั้งค่า %1 ไม่ใช่ไฟล์ (อาจเป็นโฟลเดอร์) จึงอ่านการตั้งค่าการเชื่อมต่อไม่ได้ "
                                      "ให้ย้ายหรือลบสิ่งนี้ออกแล้วตั้งค่าการเชื่อมต่อใหม่")
                           .arg(file));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || status == QSettings::AccessError)
        throw AppError(QStringLiteral("อ่านไฟล์ตั้งค่า %1 ไม่ได้: %2").arg(file, f.errorString()));
    const QByteArray bytes = f.read(MaxSettingsBytes + 1);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    const bool control = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() < 0x20 && c != QLatin1Char('\n') && c != QLatin1Char('\r') &&
               c != QLatin1Char('\t');
    });
    if (bytes.size() > MaxSettingsBytes || utf8.hasError() || control || status == QSettings::FormatError)
        throw AppError(QStringLiteral("ไฟล์ตั้งค่า %1 ไม่ใช่ไฟล์ตั้งค่าแบบข้อความ (INI) ที่อ่านได้ อาจเสียหาย "
                                      "จึงไม่ใช้ค่าในไฟล์นี้ ให้ตั้งค่าการเชื่อมต่อใหม่")
                           .arg(file));
}

} // namespace

ConnectionConfig loadConnectionConfig(QSettings &s)
{
    checkSettingsFile(s.fileName(), s.status());
    bool portValid = false;
    ConnectionConfig c = connectionKeys(s, &portValid);
    if (!portValid) throw AppError(QStringLiteral("ค่า port ในไฟล์ตั้งค่า %1 ไม่ถูกต้อง").arg(s.fileName()));
    const QString encryption =
        s.value(QStringLiteral("connection/encryption")).toString().trimmed().toLower();
    if (!encryption.isEmpty() && encryption != encryptionKey(c.encryption))
        throw AppError(
            QStringLiteral("ค่า encryption ในไฟล์ตั้งค่า %1 ไม่ถูกต้อง: ใช้ได้เฉพาะ preferred, verify หรือ off")
                .arg(s.fileName()));
    // Unencrypted only where nothing crosses a network.
    if (c.encryption == Encryption::Off && !isLocalServer(c))
        throw AppError(QStringLiteral("ไฟล์ตั้งค่า %1 ตั้งไม่ให้เข้ารหัสการเชื่อมต่อกับเซิร์ฟเวอร์ %2 "
                                      "ซึ่งไม่ใช่เครื่องนี้: ใช้ไม่เข้ารหัสได้เฉพาะกับเซิร์ฟเวอร์ในเครื่องนี้")
                           .arg(s.fileName(), c.server));
    if (!c.optionFile.isEmpty()) {
        c.password = readOptionFilePassword(c.optionFile);
        c.fileTls = readOptionFileTls(c.optionFile);
    }
    return c;
}

namespace {

QSettings *userSettings()
{
    return new QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tamsaron"),
                         QStringLiteral("tamsaron"));
}

// A value as the MySQL client reads it back (see optionValue): in double quotes, with the
// characters that would end or change it escaped.
QString quotedOptionValue(const QString &value)
{
    QString out;
    // Room for every character escaped: the text never moves, so no copy of it is left behind.
    out.reserve(2 * value.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '"':
            out += QStringLiteral("\\\"");
            break;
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
    out += QLatin1Char('"');
    return out;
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

void saveConnectionConfig(QSettings &s, const ConnectionConfig &c)
{
    s.beginGroup(QStringLiteral("connection"));
    s.setValue(QStringLiteral("server"), c.server);
    s.setValue(QStringLiteral("port"), c.port);
    s.setValue(QStringLiteral("database"), c.database);
    s.setValue(QStringLiteral("username"), c.username);
    s.setValue(QStringLiteral("encryption"), encryptionKey(c.encryption));
    for (const auto &[key, value] : {std::pair{QStringLiteral("socket"), c.socket},
                                     std::pair{QStringLiteral("option_file"), c.optionFile},
                                     std::pair{QStringLiteral("ca_file"), c.caFile}}) {
        if (value.isEmpty())
            s.remove(key);
        else
            s.setValue(key, value);
    }
    s.endGroup();
    s.sync();
    if (s.status() != QSettings::NoError)
        throw AppError(QStringLiteral("บันทึกไฟล์ตั้งค่า %1 ไม่ได้").arg(s.fileName()));
}

QString credentialKey(const ConnectionConfig &c)
{
    return QStringLiteral("%1@%2:%3").arg(c.username, c.server).arg(c.port);
}

void takeStoredPassword(ConnectionConfig &c, CredentialStore &store)
{
    if (!c.optionFile.isEmpty()) return;
    const CredentialStore::Result r = store.read(credentialKey(c));
    c.passwordInStore = r.status == CredentialStore::Status::Ok;
    c.password = c.passwordInStore ? r.password : QString();
}

void writeOptionFile(const QString &path, const QString &password)
{
    const auto failed = [&](const QString &why) {
        return AppError(QStringLiteral("เขียนไฟล์รหัสผ่าน %1 ไม่ได้: %2").arg(path, why));
    };
    // The mariadb client reads an option file's line into 4,096 bytes and takes what is past
    // them as another line: a longer password would not come back as it was. Refused before
    // anything is written.
    {
        QString quoted = quotedOptionValue(password);
        QByteArray value = quoted.toUtf8();
        const qsizetype line = QByteArrayView("password=").size() + value.size() + 1;
        Secret::wipe(quoted);
        Secret::wipe(value);
        if (line > MaxOptionLineBytes)
            throw failed(QStringLiteral("รหัสผ่านยาวเกินกว่าที่ไฟล์รหัสผ่านจะเก็บได้ (ยาวได้ไม่เกินราว %1 ไบต์) "
                                        "ให้ใช้รหัสผ่านที่สั้นกว่านี้")
                             .arg(MaxOptionLineBytes - 12));
    }
    QSaveFile f(path);
    // Unbuffered: the text goes from its own buffer, which is wiped, straight to the file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) throw failed(f.errorString());
    // Owner-only before a byte of the password is written, whatever the umask.
    if (!f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) throw failed(f.errorString());
#ifdef Q_OS_UNIX
    struct stat st;
    if (::fstat(f.handle(), &st) != 0 || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw failed(QStringLiteral("ตั้งสิทธิ์ให้เจ้าของอ่านได้คนเดียวไม่ได้"));
#endif
    QString quoted = quotedOptionValue(password);
    QByteArray value = quoted.toUtf8();
    QByteArray text;
    const auto wipe = qScopeGuard([&] {
        Secret::wipe(quoted);
        Secret::wipe(value);
        Secret::wipe(text);
    });
    const QByteArrayView head = "[client]\npassword=";
    text.reserve(head.size() + value.size() + 1);
    text.append(head).append(value).append('\n');
    if (f.write(text) != text.size() || !f.commit()) throw failed(f.errorString());
}
