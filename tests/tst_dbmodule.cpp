/*
 * Drives the data module that owns the database connection: how it opens and is released, how
 * Login reacts to changed settings, and how whole program starts through runTamsaron succeed or
 * fail. The global DataModule1 is the state the cases share; it must be null before a module is
 * made and again once it is gone, so a module that outlived its case would make another one fail.
 * Each case and data row works in a fresh database, while the two server accounts are made once
 * and reused. Message boxes go to a Msg::Recorder, so a case can count them, read them and answer
 * them in advance.
 */
#include "Errors.h"
#include "MainU.h"
#include "MessageRecorder.h"
#include "Startup.h"
#include "TestDb.h"
#include "core/DBModule.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

using TestDb::firstValue;

using TestDb::tcpConfig;

// Fails at the TCP connect, before any credentials are looked at, so user, password and database
// keep their defaults.
ConnectionConfig unreachable()
{
    ConnectionConfig c;
    c.server = QStringLiteral("127.0.0.1");
    c.port = 1; // nothing listens there
    return c;
}

// The list of top-level widgets also holds hidden ones, so each is asked whether it is visible; an
// open dialog counts as much as the main window.
bool anyWindowVisible()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible()) return true;
    }
    return false;
}

} // namespace

class TestDBModule : public QObject
{
    Q_OBJECT
private:
    // Name of the running case's database; init replaces it before each test function and each
    // data row.
    QString m_db;

private Q_SLOTS:
    void initTestCase()
    {
        TestDb::createUser(QStringLiteral("dbm_a"), QStringLiteral("pa"));
        TestDb::createUser(QStringLiteral("dbm_b"), QStringLiteral("pb"));
    }
    void init() { m_db = TestDb::freshDatabase(); }

    void opensOnCreationAndIsTheSharedModule()
    {
        // The inner block ends the module's life before the function does, so the last check can
        // see that destruction cleared the global pointer.
        QVERIFY(!DataModule1);
        {
            TDataModule1 m(TestDb::rootConfig(m_db));
            // Addresses are compared: the global must point at this very object on the stack, not
            // at a second module.
            QCOMPARE(DataModule1, &m);
            QVERIFY(m.UniConnection1->isOpen());
            QCOMPARE(firstValue(m, "select database()").toString(), m_db);
            m.Project_selected = 42;
            m.DateForm = QDateTime(QDate(2024, 1, 1), QTime());
            QCOMPARE(DataModule1->Project_selected, 42);
        }
        QVERIFY(!DataModule1);
    }

    // A refused connection leaves the constructor as a DbError and shows no box. No destructor
    // runs for an object whose constructor threw, so the constructor itself has to leave
    // DataModule1 null on this path.
    void creationFailsWithTheServerMessage()
    {
        Msg::Recorder shown;
        try {
            TDataModule1 m(tcpConfig(m_db, QStringLiteral("dbm_a"), QStringLiteral("wrong")));
            QFAIL("opened with a wrong password");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(QLatin1String("Access denied")), qPrintable(e.message()));
        }
        QVERIFY(!DataModule1);
        QVERIFY(shown.shown().isEmpty());
    }

    // Login assigns the configured user, password and database: equal values keep the session,
    // a changed user or password opens a new one, a changed database switches; a failure is
    // silent and returns false.
    void login_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("otherDatabase");
        QTest::addColumn<bool>("ok");
        // Only looked at for rows that log in; login() returns before the comparison when ok is
        // false.
        QTest::addColumn<bool>("sameSession");
        QTest::newRow("same values") << "dbm_a"
                                     << "pa" << false << true << true;
        QTest::newRow("changed user") << "dbm_b"
                                      << "pb" << false << true << false;
        QTest::newRow("changed password") << "dbm_a"
                                          << "pa2" << false << true << false;
        QTest::newRow("changed database") << "dbm_a"
                                          << "pa" << true << true << false;
        QTest::newRow("wrong password") << "dbm_a"
                                        << "nope" << false << false << false;
        QTest::newRow("unknown user") << "dbm_nobody"
                                      << "pa" << false << false << false;
    }
    void login()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, otherDatabase);
        QFETCH(bool, ok);
        QFETCH(bool, sameSession);
        // The account outlives a row, and the "changed password" row leaves it with pa2. Without
        // this reset the next row's module, which opens with pa, would be refused.
        TestDb::exec(m_db, QStringLiteral("alter user 'dbm_a'@'127.0.0.1' identified by 'pa'"));
        TDataModule1 m(tcpConfig(m_db, QStringLiteral("dbm_a"), QStringLiteral("pa")));
        // The server gives each session its own connection id, so equal ids before and after Login
        // mean the session was kept, different ids that a new one was opened.
        const qlonglong before = firstValue(m, "select connection_id()").toLongLong();
        // Changed only after the module has opened with pa, so the open session goes on and it is
        // Login that has to connect with the new password.
        if (password == QLatin1String("pa2"))
            TestDb::exec(m_db, QStringLiteral("alter user 'dbm_a'@'127.0.0.1' identified by 'pa2'"));
        const QString other = otherDatabase ? TestDb::freshDatabase() : m_db;
        m.configured.username = user;
        m.configured.password = password;
        m.configured.database = other;

        // Set up after the module has opened, so it records what Login shows and nothing earlier.
        Msg::Recorder shown;
        QCOMPARE(m.Login(), ok);
        QVERIFY(shown.shown().isEmpty());
        if (!ok) {
            // A refused Login does not fall back to the session that worked before: the connection
            // ends up closed.
            QVERIFY(!m.UniConnection1->isOpen());
            return;
        }
        QVERIFY(m.UniConnection1->isOpen());
        const qlonglong after = firstValue(m, "select connection_id()").toLongLong();
        QCOMPARE(after == before, sameSession);
        QCOMPARE(firstValue(m, "select substring_index(current_user(), '@', 1)").toString(), user);
        QCOMPARE(firstValue(m, "select database()").toString(), other);
    }

    // Login opens a closed connection; after a failure the next Login with good values works.
    void loginReopens()
    {
        TDataModule1 m(TestDb::rootConfig(m_db));
        // The settings still equal those the session was opened with, so Login must also look at
        // whether the connection is open, not just compare values.
        m.UniConnection1->close();
        QVERIFY(m.Login());
        QVERIFY(m.UniConnection1->isOpen());
        // A full copy, because the next assignment replaces server, port and credentials together.
        const ConnectionConfig good = m.configured;
        m.configured = unreachable();
        QVERIFY(!m.Login());
        m.configured = good;
        QVERIFY(m.Login());
        QCOMPARE(firstValue(m, "select database()").toString(), m_db);
    }

    // Start-up with a server that cannot be reached, credentials it refuses or a bad option
    // file: one error box with the reason, no window, a non-zero status.
    void startupFails_data()
    {
        // kind picks the branch that prepares the failure; says is a piece of text the error box
        // has to contain.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("says");
        QTest::newRow("unreachable server") << "unreachable"
                                            << "127.0.0.1";
        QTest::newRow("bad credentials") << "credentials"
                                         << "Access denied";
        QTest::newRow("option file readable by others") << "optionfile"
                                                        << "tamsaron.cnf";
    }
    void startupFails()
    {
        QFETCH(QString, kind);
        QFETCH(QString, says);
        // Declared outside the branches because the folder is deleted with this object, and the
        // option file must still exist when runTamsaron reads the settings.
        QTemporaryDir dir;
        // The settings are handed over as a function, so reading them, and any failure in doing
        // so, happens inside the start under test.
        std::function<ConnectionConfig()> settings;
        if (kind == QLatin1String("unreachable")) {
            settings = unreachable;
        } else if (kind == QLatin1String("credentials")) {
            settings = [&] { return tcpConfig(m_db, QStringLiteral("dbm_a"), QStringLiteral("wrong")); };
        } else {
            const QString cnf = dir.filePath(QStringLiteral("tamsaron.cnf"));
            QFile f(cnf);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[client]\npassword=pa\n");
            f.close();
            // Sets mode 0644 on Unix: the owner's read and write plus read for group and others,
            // the condition this row is about.
            QVERIFY(
                f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
            const QString ini = dir.filePath(QStringLiteral("tamsaron.ini"));
            QSettings s(ini, QSettings::IniFormat);
            s.setValue(QStringLiteral("connection/option_file"), cnf);
            s.sync();
            // The path is captured by value since ini is gone by the time runTamsaron calls this;
            // the credentials branch can capture by reference because what it uses outlives the
            // call.
            settings = [ini] {
                QSettings read(ini, QSettings::IniFormat);
                return loadConnectionConfig(read);
            };
        }
        Msg::Recorder shown;
        shown.answerNext(Msg::Answer::No); // not to the connection dialog: the start ends here
        bool windowShown = false;
        // Should the event loop ever run, note any window and end it.
        QTimer probe;
        // With an interval of 0 this fires on each pass of the event loop. The flag is or-ed so
        // that a window seen once stays noted, and quitting keeps a start that wrongly goes on
        // from hanging the test.
        connect(&probe, &QTimer::timeout, this, [&] {
            windowShown = windowShown || anyWindowVisible();
            QApplication::quit();
        });
        probe.start(0);
        const int status = runTamsaron(settings);
        probe.stop();
        QVERIFY(status != 0);
        QVERIFY(!windowShown);
        QVERIFY(!anyWindowVisible());
        QVERIFY(!DataModule1);
        // The message came before any launcher was drawn, with the program's picture.
        QVERIFY(!QApplication::windowIcon().isNull());
        // Exactly one box, checked before first() is called, which needs a list that is not empty.
        QCOMPARE(shown.shown().size(), 1);
        QCOMPARE(shown.shown().first().icon, Msg::Icon::Error);
        QVERIFY2(shown.shown().first().text.contains(says), qPrintable(shown.shown().first().text));
        // The option file's password line ends in these characters, so a message that quoted the
        // file's content would be caught.
        QVERIFY(!shown.shown().first().text.contains(QLatin1String("pa\n")));
    }

    // A normal start: the maximised main window with the connection open; closing it ends the
    // program with status 0 and releases the data module.
    void startupShowsTheMainWindow()
    {
        Msg::Recorder shown;
        bool checked = false;
        bool pictured = false;
        // Queued now, but run only when events are processed inside runTamsaron. Results go into
        // flags because a failing QVERIFY in a lambda would leave just the lambda, not the test.
        QTimer::singleShot(0, this, [&] {
            TMainForm *main = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *m = qobject_cast<TMainForm *>(w)) main = m;
            }
            if (main && DataModule1) {
                checked = main->isVisible() && main->isMaximized() && DataModule1->UniConnection1->isOpen() &&
                          QApplication::applicationName() == QLatin1String("Tamsaron");
                // The program's picture comes once the launcher's first picture is drawn.
                auto *wait = new QTimer(main);
                // Looks every 10 ms for the window's picture and gives up after 5 seconds; since
                // is taken once, when the lambda is made. Either way the window is closed, so
                // runTamsaron returns, and after a timeout pictured is still false and fails the
                // test. The timer is a child of the window and ends with it.
                connect(wait, &QTimer::timeout, main, [&, main, since = QDateTime::currentMSecsSinceEpoch()] {
                    pictured = !main->windowIcon().isNull();
                    if (pictured || QDateTime::currentMSecsSinceEpoch() - since > 5000) main->close();
                });
                wait->start(10);
            } else {
                // Without a main window or module nothing would end the event loop; quitting
                // leaves checked false, which fails below.
                QApplication::quit();
            }
        });
        const int status = runTamsaron([&] { return TestDb::rootConfig(m_db); });
        QCOMPARE(status, 0);
        QVERIFY(checked);
        QVERIFY(pictured);
        QVERIFY(!DataModule1);
        QVERIFY2(shown.shown().isEmpty(), qPrintable(shown.texts().join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestDBModule)
#include "tst_dbmodule.moc"
