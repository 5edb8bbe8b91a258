// Once a session is open, the password of a connection is nowhere in the program's memory: not
// in the settings, the connection or the client library, and not in memory freed on the way.
// The whole address space is searched, the way a crash dump would hold it.
#include "DrillLog.h"
#include "Errors.h"
#include "Secret.h"
#include "TestDb.h"
#include "core/CredentialStore.h"
#include "core/DBModule.h"
#include "core/Settings.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <memory>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

const QString kUser = QStringLiteral("pwmem");

// The password, as the bytes a search looks for. It lives in a mapping of its own that the
// search skips, and is made by a child process, so this process holds no other copy of it
// than the ones the program makes.
struct Needle
{
    char utf8[128];
    int utf8Size;
    char16_t utf16[64];
    int utf16Size;
};

#ifdef Q_OS_LINUX

Needle *g_needle = nullptr;

// Every place in this process's readable memory that holds the password, in UTF-8 or UTF-16,
// outside the needle's own mapping and the search's buffers; each as its address and mapping.
// The search itself allocates nothing until it finds something, so it cannot overwrite freed
// memory that still holds a copy.
QStringList placesHolding(const Needle &needle)
{
    constexpr size_t Chunk = 1 << 20;
    constexpr size_t MapsSize = 8 << 20;
    char *buffer = static_cast<char *>(
        mmap(nullptr, Chunk + MapsSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (buffer == MAP_FAILED) qFatal("no memory to search with");
    char *maps = buffer + Chunk;
    const int mapsFile = ::open("/proc/self/maps", O_RDONLY);
    if (mapsFile < 0) qFatal("cannot read /proc/self/maps");
    size_t mapsLength = 0;
    for (ssize_t n; (n = ::read(mapsFile, maps + mapsLength, MapsSize - 1 - mapsLength)) > 0;)
        mapsLength += size_t(n);
    ::close(mapsFile);
    maps[mapsLength] = '\0';
    const int mem = ::open("/proc/self/mem", O_RDONLY);
    if (mem < 0) qFatal("cannot read /proc/self/mem");

    const auto inside = [](const void *p, quintptr from, quintptr to) {
        const quintptr a = reinterpret_cast<quintptr>(p);
        return a >= from && a < to;
    };
    const QByteArrayView utf8(needle.utf8, needle.utf8Size);
    const QByteArrayView utf16(reinterpret_cast<const char *>(needle.utf16), needle.utf16Size * 2);
    const size_t overlap = size_t(qMax(utf8.size(), utf16.size()));
    QStringList found;
    for (char *line = maps; *line;) {
        char *end = std::strchr(line, '\n');
        if (end) *end = '\0';
        // "from-to perms offset dev inode   name"
        char *p = line;
        const quintptr from = std::strtoull(p, &p, 16);
        const quintptr to = std::strtoull(p + 1, &p, 16);
        const bool readable = p[1] == 'r';
        const char *name = line;
        for (int field = 0; field < 5 && *name; ++field) {
            name = std::strchr(name, ' ');
            if (!name) break;
            while (*name == ' ')
                ++name;
        }
        if (!name || !*name) name = "[anonymous]";
        line = end ? end + 1 : line + std::strlen(line);
        // A sanitizer's shadow of the address space is terabytes of nothing.
        if (!readable || inside(&needle, from, to) || inside(buffer, from, to) ||
            std::strcmp(name, "[vvar]") == 0 || std::strcmp(name, "[vsyscall]") == 0 ||
            to - from > (quintptr(1) << 32))
            continue;
        for (quintptr at = from; at < to;) {
            const size_t want = size_t(qMin<quintptr>(Chunk, to - at));
            const ssize_t got = ::pread(mem, buffer, want, off_t(at));
            if (got <= 0) break;
            const QByteArrayView view(buffer, got);
            for (const QByteArrayView &what : {utf8, utf16}) {
                for (qsizetype i = view.indexOf(what); i >= 0; i = view.indexOf(what, i + 1))
                    found << QStringLiteral("0x%1 %2 %3")
                                 .arg(at + quintptr(i), 0, 16)
                                 .arg(what.data() == utf8.data() ? QStringLiteral("UTF-8")
                                                                 : QStringLiteral("UTF-16"),
                                      QString::fromLocal8Bit(name));
            }
            if (at + quintptr(got) >= to) break;
            at += quintptr(size_t(got) > overlap ? size_t(got) - overlap : size_t(got));
        }
    }
    ::close(mem);
    Secret::zero(buffer, Chunk);
    munmap(buffer, Chunk + MapsSize);
    found.removeDuplicates();
    return found;
}

// Compared without making a copy of the password, and without printing it.
bool isThePassword(const QString &s)
{
    return s.size() == g_needle->utf16Size &&
           std::memcmp(s.utf16(), g_needle->utf16, size_t(g_needle->utf16Size) * sizeof(char16_t)) == 0;
}

// A credential store as the system's is, seen from the program: each read hands over a fresh
// copy of the password, which is the program's to let go of.
class NeedleStore : public CredentialStore
{
public:
    QString key;
    int reads = 0;

    Result read(const QString &k) override
    {
        if (k != key) return {Status::NotFound, {}, {}};
        ++reads;
        return {Status::Ok, QString::fromUtf16(g_needle->utf16, g_needle->utf16Size), {}};
    }
    Result write(const QString &, const QString &) override { return {Status::Unavailable, {}, {}}; }
    Result remove(const QString &) override { return {Status::Unavailable, {}, {}}; }
};

#endif

using TestDb::firstValue;

} // namespace

class TestPasswordMemory : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_optionFile;
    QString m_db;

private Q_SLOTS:
    void initTestCase()
    {
#ifndef Q_OS_LINUX
        QSKIP("the search reads the address space through /proc");
#else
        m_optionFile = m_dir.filePath(QStringLiteral("client.cnf"));
        void *shared =
            mmap(nullptr, sizeof(Needle), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        QVERIFY(shared != MAP_FAILED);
        g_needle = static_cast<Needle *>(shared);
        // The child makes the password, gives it to the server and writes the option file; it
        // leaves only the needle behind. Before this process opens any session of its own.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            QString password;
            for (int i = 0; i < 20; ++i)
                password += QLatin1Char(
                    "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789"[QRandomGenerator::system()
                                                                                    ->bounded(57)]);
            password += QStringLiteral("ลับ");
            const QByteArray utf8 = password.toUtf8();
            std::memcpy(g_needle->utf8, utf8.constData(), size_t(utf8.size()));
            g_needle->utf8Size = int(utf8.size());
            std::memcpy(g_needle->utf16, password.utf16(), size_t(password.size()) * 2);
            g_needle->utf16Size = int(password.size());
            TestDb::createUser(kUser, password);
            writeOptionFile(m_optionFile, password);
            _exit(0);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QVERIFY(g_needle->utf8Size > 20);
#endif
    }
    void init()
    {
        m_db = TestDb::freshDatabase();
    }

    // The password kept in an option file or in the credential store is read there each time
    // a session opens and wiped once it is open; one typed and kept nowhere is held (which also
    // shows that the search finds a password that is there).
    void noCopyOnceOpen_data()
    {
        QTest::addColumn<QString>("keptIn");
        QTest::addColumn<bool>("held");
        QTest::newRow("option file") << "option file" << false;
        QTest::newRow("credential store") << "credential store" << false;
        QTest::newRow("kept nowhere") << "nowhere" << true;
    }
    void noCopyOnceOpen()
    {
#ifdef Q_OS_LINUX
        QFETCH(QString, keptIn);
        QFETCH(bool, held);
        NeedleStore store;
        ConnectionConfig c = TestDb::tcpConfig(m_db, kUser, QString());
        store.key = credentialKey(c);
        if (keptIn == QLatin1String("option file")) {
            // As the program reads its settings.
            QSettings s(m_dir.filePath(QStringLiteral("tamsaron.ini")), QSettings::IniFormat);
            saveConnectionConfig(s, [&] {
                ConnectionConfig named = c;
                named.optionFile = m_optionFile;
                return named;
            }());
            c = loadConnectionConfig(s);
        } else if (keptIn == QLatin1String("credential store")) {
            takeStoredPassword(c, store);
            QVERIFY(c.passwordInStore);
        } else {
            c.password = QString::fromUtf16(g_needle->utf16, g_needle->utf16Size);
        }
        QVERIFY(!c.password.isEmpty());

        // As the program starts: the settings read are the module's alone.
        auto module = std::make_unique<TDataModule1>(std::move(c), &store);
        QCOMPARE(firstValue(*module, "select current_user()").toString(),
                 kUser + QStringLiteral("@127.0.0.1"));
        QStringList places = placesHolding(*g_needle);
        QVERIFY2(places.isEmpty() != held, qPrintable(places.join(QLatin1Char('\n'))));

        // A session the server drops opens again with the password read again, and leaves no
        // copy either; so does the launcher's Login.
        const qlonglong id = firstValue(*module, "select connection_id()").toLongLong();
        TestDb::exec(m_db, QStringLiteral("kill %1").arg(id));
        QCOMPARE(firstValue(*module, "select current_user()").toString(),
                 kUser + QStringLiteral("@127.0.0.1"));
        QVERIFY(firstValue(*module, "select connection_id()").toLongLong() != id);
        QVERIFY(module->Login());
        if (keptIn == QLatin1String("credential store")) QCOMPARE(store.reads, 3);
        places = placesHolding(*g_needle);
        QVERIFY2(places.isEmpty() != held, qPrintable(places.join(QLatin1Char('\n'))));

        // The connection dialog is filled with the password as kept.
        ConnectionConfig filled = module->configuredWithPassword();
        QVERIFY(isThePassword(filled.password));
        Secret::wipe(filled.password);
        DrillLog::record("password: no copy in memory once the session is open", 1, 0, 0);
#endif
    }

    // Reading and writing the option file leave no copy behind but the one read.
    void optionFileLeavesNoCopy()
    {
#ifdef Q_OS_LINUX
        QString read = readOptionFilePassword(m_optionFile);
        QVERIFY(isThePassword(read));
        Secret::wipe(read);
        QStringList places = placesHolding(*g_needle);
        QVERIFY2(places.isEmpty(), qPrintable(places.join(QLatin1Char('\n'))));
        const QString again = m_dir.filePath(QStringLiteral("again.cnf"));
        QString password = QString::fromUtf16(g_needle->utf16, g_needle->utf16Size);
        writeOptionFile(again, password);
        Secret::wipe(password);
        places = placesHolding(*g_needle);
        QVERIFY2(places.isEmpty(), qPrintable(places.join(QLatin1Char('\n'))));
#endif
    }

    // A password that can no longer be read where it was kept (the option file removed) ends a
    // reopening in the reason, and the connection works again once it is back.
    void keptPasswordGone()
    {
#ifdef Q_OS_LINUX
        const QString copy = m_dir.filePath(QStringLiteral("copy.cnf"));
        QFile::remove(copy);
        QVERIFY(QFile::copy(m_optionFile, copy));
        QVERIFY(QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        ConnectionConfig c = TestDb::tcpConfig(m_db, kUser, QString());
        c.optionFile = copy;
        c.password = readOptionFilePassword(copy);
        TDataModule1 module(c);
        const qlonglong id = firstValue(module, "select connection_id()").toLongLong();
        QVERIFY(QFile::rename(copy, copy + QStringLiteral(".away")));
        TestDb::exec(m_db, QStringLiteral("kill %1").arg(id));
        try {
            firstValue(module, "select 1");
            QFAIL("read without a password");
        } catch (const AppError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("ไม่พบไฟล์รหัสผ่าน")), qPrintable(e.message()));
        }
        QVERIFY(QFile::rename(copy + QStringLiteral(".away"), copy));
        QCOMPARE(firstValue(module, "select 1").toInt(), 1);
#endif
    }
};

QTEST_GUILESS_MAIN(TestPasswordMemory)
#include "tst_password_memory.moc"
