/*
 * Checks how connection settings are loaded: an INI gives the server, port, database, user name
 * and the path of an option file, and the password comes from that option file's [client] group.
 * The cases write small files into temporary folders, load them, and compare either the resulting
 * fields or the failure text that failureOf returns. One folder takes the place of the user's
 * configuration folder and must be set in the environment before the first QSettings is made.
 * Further cases check the writing of an option file against the project's own reader and the
 * client's.
 */
#include "Errors.h"
#include "Failure.h"
#include "core/Settings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Holds characters that can trip an option file reader: = also separates a name from its value, #
// starts a comment unless quoted, and the Thai letters take several bytes each in UTF-8. The same
// text is searched for in the failure messages.
const QString Secret = QStringLiteral("s3cr=t#ไทย");

// Returns void because QVERIFY and QCOMPARE leave the function with a plain return; a failure ends
// this helper and is recorded for the running test. The default mode 0600 matters for option
// files, since badOptionFile expects modes such as 0640 to be refused.
void write(const QString &path, const QByteArray &text, int mode = 0600)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
#ifdef Q_OS_UNIX
    // Set explicitly, because the mode a newly created file gets also depends on the process's
    // umask.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
#else
    Q_UNUSED(mode);
#endif
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_config; // stands for the per-user configuration folder
    // Shared by the cases and kept until the test object goes, so what one case leaves is still
    // there for the next. Cases keep apart by file name.
    QTemporaryDir m_dir;

    QString iniPath() const { return m_config.path() + QStringLiteral("/Tamsaron/tamsaron.ini"); }
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private Q_SLOTS:
    // Qt Test runs this once ahead of the cases, and a failed check here keeps them from running.
    void initTestCase()
    {
        QVERIFY(m_config.isValid() && m_dir.isValid());
        // Before any QSettings exists: the per-user location is read once.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }

    // The order matters: the first case finds no INI at all.
    void noIniGivesTheDefaults()
    {
        // Makes sure the values below come from the absence of a file and not from one left lying
        // there.
        QVERIFY(!QFile::exists(iniPath()));
        const ConnectionConfig c = loadConnectionConfig();
        QCOMPARE(c.server, QStringLiteral("localhost"));
        QCOMPARE(c.port, 3306);
        QCOMPARE(c.database, QStringLiteral("tamsaron"));
        QCOMPARE(c.username, QStringLiteral("apps"));
        QVERIFY(c.optionFile.isEmpty());
        QVERIFY(c.password.isEmpty());
    }

    // The INI lives at the per-user location under the organisation's folder; without an
    // option file there is no password; an absent port is 3306.
    void iniAtThePerUserLocation()
    {
        QVERIFY(QDir().mkpath(m_config.path() + QStringLiteral("/Tamsaron")));
        // Mode 0644 is accepted for the INI, which holds no password itself. The Thai user name
        // compares equal only if the file is read as UTF-8.
        write(iniPath(), "[connection]\nserver=db.example\ndatabase=books\nusername=บัญชี\n", 0644);
        const ConnectionConfig c = loadConnectionConfig();
        QCOMPARE(c.server, QStringLiteral("db.example"));
        QCOMPARE(c.port, 3306);
        QCOMPARE(c.database, QStringLiteral("books"));
        QCOMPARE(c.username, QStringLiteral("บัญชี"));
        QVERIFY(c.password.isEmpty());
        QFile::remove(iniPath());
    }

    void portAndOptionFile()
    {
        // Four password lines compete. Those under [mysql] and [mysqldump] belong to other groups,
        // and of the two under [client] the later one wins. Its double quotes keep the # inside
        // the value, while the # after the closing quote starts a comment.
        write(path("client.cnf"),
              "[mysql]\npassword=not-this-one\n[client]\nuser=x\npassword=first\npassword = \"" +
                  Secret.toUtf8() + "\"   # the current one\n[mysqldump]\npassword=nor-this\n");
        write(path("a.ini"),
              "[connection]\nport=3307\noption_file=" + QFile::encodeName(path("client.cnf")) + "\n");
        QSettings s(path("a.ini"), QSettings::IniFormat);
        const ConnectionConfig c = loadConnectionConfig(s);
        QCOMPARE(c.port, 3307);
        QCOMPARE(c.password, Secret);
    }

    // A port is a whole number from 1 to 65535; anything else is refused with the file named.
    void portBounds_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("port"); // 0: refused
        QTest::newRow("lowest") << QByteArray("1") << 1;
        QTest::newRow("highest") << QByteArray("65535") << 65535;
        QTest::newRow("zero") << QByteArray("0") << 0;
        QTest::newRow("one past the highest") << QByteArray("65536") << 0;
        QTest::newRow("negative") << QByteArray("-1") << 0;
        QTest::newRow("text") << QByteArray("mysql") << 0;
    }
    void portBounds()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, port);
        // The rows share one file name, and QSettings may reuse what it read if size and time
        // match. Neighbouring rows have values of different length (1, 5, 1, 5, 2 and 5
        // characters), so the size changes each time; a new row should keep that up or use its own
        // file.
        write(path("p.ini"), "[connection]\nport=" + value + "\n");
        QSettings s(path("p.ini"), QSettings::IniFormat);
        if (port) {
            QCOMPARE(loadConnectionConfig(s).port, port);
        } else {
            // The whole message is compared, so its wording and the file name as QSettings gives
            // it are both fixed here.
            QCOMPARE(failureOf([&] { loadConnectionConfig(s); }),
                     QStringLiteral("ค่า port ในไฟล์ตั้งค่า %1 ไม่ถูกต้อง").arg(s.fileName()));
        }
    }

    // How the MySQL client reads a password value.
    void optionValues_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << QByteArray("password=abc") << "abc";
        QTest::newRow("blanks around") << QByteArray("password =  abc  ") << "abc";
        QTest::newRow("comment") << QByteArray("password=abc # note") << "abc";
        QTest::newRow("double quotes keep #") << QByteArray("password=\"a#b c\"") << "a#b c";
        QTest::newRow("single quotes, then a comment") << QByteArray("password='a#b' # note") << "a#b";
        QTest::newRow("escapes") << QByteArray("password=a\\sb\\\\c\\\"") << "a b\\c\"";
        // Both characters stay, the backslash as well as the q.
        QTest::newRow("unknown escape kept") << QByteArray("password=a\\qb") << "a\\qb";
        QTest::newRow("empty") << QByteArray("password=") << "";
        QTest::newRow("thai") << QByteArray("password=รหัสลับ") << "รหัสลับ";
        QTest::newRow("the last one counts") << QByteArray("password=x\npassword=y") << "y";
    }
    void optionValues()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, password);
        // The two lines before the group also check that both comment signs, # and ;, are skipped
        // outside a group.
        write(path("v.cnf"), "# comment\n; another\n[client]\n" + line + "\n");
        QCOMPARE(readOptionFilePassword(path("v.cnf")), password);
    }

    // A bad option file: one message that names the file and what is wrong, and never the
    // password itself.
    void badOptionFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("says");
        // No branch of badOptionFile matches this kind, so nothing is written and the INI points
        // at a path that does not exist.
        QTest::newRow("missing") << "missing"
                                 << "ไม่พบ";
        QTest::newRow("a folder") << "folder"
                                  << "ไม่ใช่ไฟล์";
        QTest::newRow("unreadable") << "unreadable"
                                    << "อ่าน";
        QTest::newRow("no password") << "nopassword"
                                     << "password";
        QTest::newRow("password outside [client]") << "othergroup"
                                                   << "password";
        // The line is the bare word password without =, with which the MySQL client asks the user.
        // That is a different case from password= with an empty value, which optionValues accepts.
        QTest::newRow("password to be prompted for") << "prompt"
                                                     << "password";
        QTest::newRow("mode 0644") << "0644"
                                   << "0644";
        QTest::newRow("mode 0640") << "0640"
                                   << "0640";
        QTest::newRow("mode 0604") << "0604"
                                   << "0604";
        QTest::newRow("mode 0620") << "0620"
                                   << "0620";
    }
    void badOptionFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, says);
        const QString file = m_dir.filePath(QStringLiteral("bad-%1.cnf").arg(kind));
        // Valid content, so in the unreadable and mode cases the permissions are the one thing
        // wrong.
        const QByteArray good = "[client]\npassword=" + Secret.toUtf8() + "\n";
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(file));
        } else if (kind == QLatin1String("unreadable")) {
#ifdef Q_OS_UNIX
            if (::geteuid() == 0) QSKIP("root reads every file");
#endif
            // The owner may write but not read, and group and others have no rights. The failure
            // therefore comes from reading the file, not from a mode that is too open.
            write(file, good, 0200);
        } else if (kind == QLatin1String("nopassword")) {
            write(file, "[client]\nuser=apps\n");
        } else if (kind == QLatin1String("othergroup")) {
            write(file, "[mysqld]\npassword=" + Secret.toUtf8() + "\n[client]\nuser=apps\n");
        } else if (kind == QLatin1String("prompt")) {
            write(file, "[client]\npassword\n");
        } else if (kind.startsWith(QLatin1Char('0'))) {
            // The row's text doubles as the mode and is read as octal: "0644" gives 420, which is
            // 0644 in C++.
            write(file, good, kind.toInt(nullptr, 8));
        }
        // One INI per case: QSettings keeps what it read of a file by its size and time.
        const QString ini = m_dir.filePath(QStringLiteral("bad-%1.ini").arg(kind));
        write(ini, "[connection]\noption_file=" + QFile::encodeName(file) + "\n");
        QSettings s(ini, QSettings::IniFormat);
        const QString message = failureOf([&] { loadConnectionConfig(s); });
        QVERIFY2(message.contains(file), qPrintable(message));
        QVERIFY2(message.contains(says), qPrintable(message));
        QVERIFY(!message.contains(Secret));
    }

    // A settings file that cannot be read as settings says so, naming the file, and is never
    // taken as the defaults.
    void unreadableSettingsFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("says");
        QTest::newRow("binary") << "binary"
                                << "ไม่ใช่ไฟล์ตั้งค่าแบบข้อความ (INI)";
        QTest::newRow("not UTF-8") << "latin1"
                                   << "ไม่ใช่ไฟล์ตั้งค่าแบบข้อความ (INI)";
        QTest::newRow("a folder") << "folder"
                                  << "ไม่ใช่ไฟล์ (อาจเป็นโฟลเดอร์)";
        QTest::newRow("unreadable") << "unreadable"
                                    << "อ่านไฟล์ตั้งค่า";
    }
    void unreadableSettingsFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, says);
        const QString ini = m_dir.filePath(QStringLiteral("unreadable-%1.ini").arg(kind));
        if (kind == QLatin1String("binary")) {
            QByteArray junk;
            // A fixed pattern, the same on every run. As 37 is odd, each stretch of 256 bytes
            // holds every byte value once, zero and control bytes included.
            for (int i = 0; i < 4096; ++i)
                junk += char((i * 37 + 11) % 256);
            write(ini, junk);
        } else if (kind == QLatin1String("latin1")) {
            // The byte E9 is é in Latin-1. In UTF-8 it opens a three-byte sequence, which the line
            // end after it breaks off.
            write(ini, "[connection]\nserver=caf\xe9\n");
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(ini));
        } else {
#ifdef Q_OS_UNIX
            if (::geteuid() == 0) QSKIP("root reads every file");
#endif
            write(ini, "[connection]\nserver=db\n", 0200);
        }
        QSettings s(ini, QSettings::IniFormat);
        const QString message = failureOf([&] { loadConnectionConfig(s); });
        QVERIFY2(message.contains(QDir::toNativeSeparators(ini)) && message.contains(says),
                 qPrintable(message));
    }

    // A password too long for the line the mariadb client reads is refused before the file is
    // written; the longest one taken comes back whole through the client's own reader.
    void passwordTooLongForTheOptionFile_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("taken");
        // With the next row this brackets the limit: 4,080 plain characters fit and 4,090 do not.
        QTest::newRow("4,080 characters") << QString(4080, QLatin1Char('a')) << true;
        QTest::newRow("4,090 characters") << QString(4090, QLatin1Char('a')) << false;
        // Fewer characters than the accepted row, but U+0E01 takes three bytes in UTF-8, so 1,400
        // of them make 4,200: the limit is on bytes.
        QTest::newRow("1,400 Thai characters, 4,200 bytes") << QString(1400, QChar(0x0E01)) << false;
        // Each quote needs a backslash in the file, so 2,100 characters become 4,200 bytes.
        QTest::newRow("escapes count") << QString(2100, QLatin1Char('"')) << false;
    }
    void passwordTooLongForTheOptionFile()
    {
        QFETCH(QString, password);
        QFETCH(bool, taken);
        // The sizes 4080, 4090, 1400 and 2100 give each row its own file, so the check for
        // existence below cannot see another row's.
        const QString file = m_dir.filePath(QStringLiteral("long-%1.cnf").arg(password.size()));
        const QString message = failureOf([&] { writeOptionFile(file, password); });
        QCOMPARE(message.isEmpty(), taken);
        QCOMPARE(QFileInfo::exists(file), taken);
        if (!taken) {
            QVERIFY2(message.contains(QStringLiteral("รหัสผ่านยาวเกิน")), qPrintable(message));
            return;
        }
        QCOMPARE(readOptionFilePassword(file), password);
        QProcess reader;
        reader.start(QStringLiteral("my_print_defaults"),
                     {QStringLiteral("--defaults-file=") + file, QStringLiteral("client")});
        // waitForFinished also returns false when the program could not be started, so a machine
        // without it skips this last comparison after the project's own reader has been checked.
        if (!reader.waitForFinished(30000)) QSKIP("my_print_defaults is not there");
        QCOMPARE(QString::fromUtf8(reader.readAllStandardOutput()).trimmed(),
                 QStringLiteral("--password=") + password);
    }
};

// Runs on QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
