/*
 * Drives the connection dialog, the program's start and the launcher's settings button against a
 * test MySQL server, and checks what they leave in the settings file, the credential store and the
 * option file. Qt Test calls init() before each data row, so a row starts with a fresh database
 * and without settings or option file, while the folder and the database account from
 * initTestCase() serve the whole run. Where a dialog opens inside a blocking call such as
 * runTamsaron(), the test first registers a whenModal step that works the dialog from within, then
 * checks the results once the call returns. Boxes stands in for the person answering message
 * boxes, and a FakeCredentialStore local to the test takes the place of the system's password
 * store.
 */
#include "ConnectionDialog.h"
#include "Errors.h"
#include "FakeCredentialStore.h"
#include "MainU.h"
#include "Messages.h"
#include "ModalDriver.h"
#include "Startup.h"
#include "TestDb.h"
#include "Typing.h"
#include "core/DBModule.h"
#include "core/Settings.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

const QString User = QStringLiteral("fr_apps");
// Characters an option file or an INI could mangle.
const QString Password = QStringLiteral("Pw#ไทย=1 \"q\" x");

// Gives an empty string when the file cannot be opened, so a missing file and an empty one look
// alike. Callers that care check for existence first.
QString iniText()
{
    QFile f(settingsFilePath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

template <class W> W *child(QWidget &w, const char *name)
{
    // Widgets are found by object name, and callers use the result straight away, so a widget
    // renamed in a dialog has to be renamed in these tests too.
    W *c = w.findChild<W *>(QLatin1String(name));
    if (!c) qWarning("no %s", name);
    return c;
}

// Types into the dialog as a user does and leaves the buttons to the caller.
void fill(ConnectionDialog &d, const ConnectionConfig &c, bool remember)
{
    for (const auto &[name, text] : {std::pair{"EdServer", c.server}, std::pair{"EdDatabase", c.database},
                                     std::pair{"EdUser", c.username}, std::pair{"EdPassword", c.password}}) {
        QLineEdit *e = child<QLineEdit>(d, name);
        // The dialog may come up filled from existing settings. Clearing the field first means an
        // empty text also leaves it empty instead of keeping the old value.
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        typeText(e, text);
    }
    QSpinBox *p = child<QSpinBox>(d, "EdPort");
    // The selection makes the typed digits replace the port shown. Without it, typing 1 into a box
    // that holds 3306 would add a digit to the old number.
    p->selectAll();
    typeText(p, QString::number(c.port));
    QCheckBox *r = child<QCheckBox>(d, "CbRemember");
    // Space flips the box, so it is pressed only when the state differs from the wanted one;
    // pressing it regardless would untick a box that is already right.
    if (r->isChecked() != remember) {
        r->setFocus();
        QTest::keyClick(r, Qt::Key_Space);
    }
    if (r->isChecked() != remember) qWarning("the check box did not change");
}

// The click is delivered before this returns, so the tests read the dialog's result and status
// directly afterwards, without waiting.
void click(QWidget &d, const char *button)
{
    QTest::mouseClick(child<QPushButton>(d, button), Qt::LeftButton);
}

QString status(QWidget &d)
{
    return child<QLabel>(d, "LbStatus")->text();
}

// Records every message box and answers the questions that follow an error or a warning.
struct Boxes
{
    QList<Msg::Shown> shown;
    // Read when a box comes up, not when the responder is installed, so a test may set it after
    // constructing Boxes. The default declines what is asked.
    Msg::Answer answer = Msg::Answer::No;
    Boxes()
    {
        // The responder keeps a pointer to this object, so a Boxes has to stay where it was built
        // and be alive while boxes may appear.
        Msg::setTestResponder([this](const Msg::Shown &s) {
            shown.append(s);
            return answer;
        });
    }
    // Taking the responder out stops a later message box from writing into a destroyed list.
    ~Boxes() { Msg::setTestResponder(nullptr); }
};

// Looks for a visible launcher; one that exists but is hidden counts as absent, and the result is
// then nullptr.
TMainForm *mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<TMainForm *>(w); m && m->isVisible()) return m;
    return nullptr;
}

// Closes the launcher once it is up (the program then ends), or ends the loop after a while.
void closeMainWindowWhenUp(bool *seen, int triesLeft = 500)
{
    // Polls every 10 ms, starting again with one try fewer. With 500 tries left that makes 501
    // looks, roughly five seconds, before giving up. The lambda copies its values because this
    // function returns before the timer fires; the bool behind the pointer must therefore outlive
    // the program run.
    QTimer::singleShot(10, [=] {
        // The flag stands for more than a visible window: the database connection must be open
        // too. It is set before the close, since closing ends the program and takes the data
        // module with it.
        if (TMainForm *m = mainWindow()) {
            *seen = DataModule1 && DataModule1->UniConnection1->isOpen();
            m->close();
        } else if (triesLeft > 0) {
            closeMainWindowWhenUp(seen, triesLeft - 1);
        } else {
            // The flag keeps its false here, so a launcher that never appears shows up as a failed
            // check instead of a test that hangs.
            QApplication::quit();
        }
    });
}

} // namespace

class TestFirstRun : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_config; // stands for the per-user configuration folder
    QString m_db;

    // The configuration most tests type in or expect to find saved. It is also called with an
    // empty password just to build the key of a store entry.
    ConnectionConfig tcp(const QString &password) const { return TestDb::tcpConfig(m_db, User, password); }

    // The extra text is appended inside the [connection] section as it stands, so it must consist
    // of whole lines, each with its newline. A failed QVERIFY leaves only this helper: the test is
    // marked as failed but its body runs on.
    void writeIni(const QByteArray &extra)
    {
        // QFile does not create folders, and in a new temporary folder the one for the settings
        // may not exist yet.
        QDir().mkpath(QFileInfo(settingsFilePath()).absolutePath());
        QFile f(settingsFilePath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[connection]\nserver=127.0.0.1\nport=" + QByteArray::number(TestDb::port()) +
                "\ndatabase=" + m_db.toUtf8() + "\nusername=" + User.toUtf8() + "\n" + extra);
    }

    // What the settings file holds after a save: the connection, never the password.
    void verifySaved(const ConnectionConfig &c)
    {
        // Comes first because iniText() returns an empty string for a missing file, and the search
        // for the password would then pass without having looked at anything.
        QVERIFY(QFile::exists(settingsFilePath()));
        const QString text = iniText();
        // An INI writer escapes the double quotes in the password, so a search for its plain text
        // could miss it. The second search catches a key of that name whatever its value looks
        // like. It also means that no other saved key or value may contain the word.
        QVERIFY2(!text.contains(Password) && !text.contains(QLatin1String("password"), Qt::CaseInsensitive),
                 qPrintable(text));
        QSettings s(settingsFilePath(), QSettings::IniFormat);
        QCOMPARE(s.value(QStringLiteral("connection/server")).toString(), c.server);
        QCOMPARE(s.value(QStringLiteral("connection/port")).toInt(), c.port);
        QCOMPARE(s.value(QStringLiteral("connection/database")).toString(), c.database);
        QCOMPARE(s.value(QStringLiteral("connection/username")).toString(), c.username);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        // Before any QSettings exists: the per-user location is read once.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        // Proves that the override took effect before any test runs. init() deletes the settings
        // file, and without this check that could be the real one of whoever runs the tests.
        QVERIFY(settingsFilePath().startsWith(m_config.path()));
        TestDb::createUser(User, Password);
    }

    // Removes what an earlier row saved. firstRun() depends on there being no settings file, and
    // flows() checks whether the option file exists.
    void init()
    {
        m_db = TestDb::freshDatabase();
        QFile::remove(settingsFilePath());
        QFile::remove(ConnectionDialog::optionFilePath());
    }

    // Runs after the test function has returned, so modules that were its locals are gone. A
    // global still set here means that a program run or a test left its module behind for the next
    // one.
    void cleanup() { QVERIFY(!DataModule1); }

    void dialog()
    {
        FakeCredentialStore store;
        // A default configuration, so the values checked below are the program's own defaults. The
        // store is declared before the dialog and thus outlives it.
        ConnectionDialog d(ConnectionConfig{}, store);
        QCOMPARE(d.windowTitle(), QStringLiteral("ตั้งค่าการเชื่อมต่อฐานข้อมูล"));
        // captions, the inputs they label and the defaults
        const struct
        {
            const char *caption;
            const char *input;
            QString value;
        } fields[] = {{"เซิร์ฟเวอร์", "EdServer", "localhost"},
                      {"พอร์ต", "EdPort", "3306"},
                      {"ฐานข้อมูล", "EdDatabase", "tamsaron"},
                      {"ชื่อผู้ใช้", "EdUser", "apps"},
                      {"รหัสผ่าน", "EdPassword", ""}};
        const QList<QLabel *> labels = d.findChildren<QLabel *>();
        for (const auto &f : fields) {
            const QString caption = QString::fromUtf8(f.caption);
            // Goes from the caption to the label and through its buddy to the input, so a right
            // caption tied to the wrong field fails as well.
            auto it =
                std::find_if(labels.begin(), labels.end(), [&](QLabel *l) { return l->text() == caption; });
            QVERIFY2(it != labels.end(), f.caption);
            QCOMPARE((*it)->buddy()->objectName(), QLatin1String(f.input));
            QCOMPARE((*it)->buddy()->accessibleName(), caption);
            QWidget *input = (*it)->buddy();
            // The port is a spin box and the other inputs are line edits. A spin box's text()
            // includes any prefix, suffix or digit grouping, so a match with 3306 also rules out a
            // display such as 3,306.
            const QString value = qobject_cast<QSpinBox *>(input) ? qobject_cast<QSpinBox *>(input)->text()
                                                                  : qobject_cast<QLineEdit *>(input)->text();
            QCOMPARE(value, f.value);
        }
        QCOMPARE(child<QLineEdit>(d, "EdPassword")->echoMode(), QLineEdit::Password);
        QCOMPARE(child<QCheckBox>(d, "CbRemember")->text(), QStringLiteral("จำรหัสผ่าน"));
        QVERIFY(child<QCheckBox>(d, "CbRemember")->isChecked());
        const QStringList buttons{"ทดสอบการเชื่อมต่อ", "ตกลง", "ยกเลิก"};
        int i = 0;
        for (const char *name : {"BtnTest", "BtnOk", "BtnCancel"}) {
            QPushButton *b = child<QPushButton>(d, name);
            QCOMPARE(b->text(), buttons[i++]);
            // Push buttons in a QDialog are autoDefault unless told otherwise, and Enter in a text
            // field would then press one of them.
            QVERIFY(!b->isDefault() && !b->autoDefault());
        }
        // the keyboard walks the dialog from the server to Cancel
        d.show();
        // focusWidget() is null until a window of the application is active, so the window is
        // activated and waited for before the first focus check. That check retries, as the focus
        // may arrive a little later.
        QApplication::setActiveWindow(&d);
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("EdServer"));
        for (const char *next : {"EdPort", "EdDatabase", "EdUser", "EdPassword", "CbEncryption", "CbRemember",
                                 "BtnTest", "BtnOk", "BtnCancel"}) {
            // The key goes to whatever has the focus now, so the loop follows the real tab chain
            // and stops at the first input out of order.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *f = QApplication::focusWidget();
            // a spin box's focus sits in its line edit
            if (f && f->parentWidget() && qobject_cast<QSpinBox *>(f->parentWidget())) f = f->parentWidget();
            QCOMPARE(f->objectName(), QLatin1String(next));
        }
    }

    void flows_data()
    {
        // The first six columns set the scene and the user's choices; the last four, from "saved"
        // on, are the expected outcome.
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("port");     // 0: the test server's
        QTest::addColumn<bool>("emptyDb"); // a database without the program's tables
        QTest::addColumn<bool>("remember");
        QTest::addColumn<bool>("storeWorks");
        QTest::addColumn<bool>("takeFile"); // the answer to the offer of client.cnf
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("says");
        QTest::addColumn<bool>("inStore");
        QTest::addColumn<bool>("inFile");
        const QString ok = QStringLiteral("เชื่อมต่อสำเร็จ");
        const QString noStore = QStringLiteral("ไม่สามารถใช้ที่เก็บรหัสผ่านของระบบได้");
        QTest::newRow("good, remembered")
            << Password << 0 << false << true << true << false << true << ok << true << false;
        // The store works and the connection succeeds, yet the password is expected nowhere:
        // neither in the store, where the old entry must go, nor in client.cnf.
        QTest::newRow("good, not remembered")
            << Password << 0 << false << false << true << false << true << ok << false << false;
        QTest::newRow("bad password")
            << "wrong" << 0 << false << true << true << false << false << "Access denied" << false << false;
        // A port other than 0 replaces the test server's, so here the attempt fails before any
        // login.
        QTest::newRow("unreachable port")
            << Password << 1 << false << true << true << false << false << "connect" << false << false;
        QTest::newRow("empty database")
            << Password << 0 << true << true << true << false << false << "data/schema.sql" << false << false;
        QTest::newRow("no store, into client.cnf")
            << Password << 0 << false << true << false << true << true << noStore << false << true;
        // Declining the file drops the whole save, not just the password: although the connection
        // worked, no settings file may appear and the dialog stays open with the message about the
        // store.
        QTest::newRow("no store, declined")
            << Password << 0 << false << true << false << false << false << noStore << false << false;
    }
    // OK connects first and saves only when that worked: the settings file without the password,
    // the password in the store (or, with no store, in an owner-only client.cnf when the user
    // agrees). A failure stays in the dialog with the server's words.
    void flows()
    {
        QFETCH(QString, password);
        QFETCH(int, port);
        QFETCH(bool, emptyDb);
        QFETCH(bool, remember);
        QFETCH(bool, storeWorks);
        QFETCH(bool, takeFile);
        QFETCH(bool, saved);
        QFETCH(QString, says);
        QFETCH(bool, inStore);
        QFETCH(bool, inFile);

        if (emptyDb)
            TestDb::exec(m_db,
                         QStringLiteral("drop table payments, receive, projects, category, payment_type"));
        ConnectionConfig c = tcp(password);
        if (port) c.port = port;
        FakeCredentialStore store;
        store.available = storeWorks;
        // a password remembered before, which "not remembered" forgets
        if (storeWorks) store.passwords.insert(credentialKey(c), QStringLiteral("old"));
        Boxes boxes;
        boxes.answer = takeFile ? Msg::Answer::Yes : Msg::Answer::No;

        // Built from defaults and not from c, so whatever is saved later got there through the
        // typed fields.
        ConnectionDialog d(ConnectionConfig{}, store);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        fill(d, c, remember);
        click(d, "BtnOk");

        // The dialog is shown without exec(), but accepting it still sets the result. After a
        // failed attempt the result is still the initial Rejected, so one comparison covers both
        // outcomes.
        QCOMPARE(d.result() == QDialog::Accepted, saved);
        QVERIFY2(status(d).contains(says), qPrintable(status(d)));
        QVERIFY(!status(d).contains(Password));
        for (const Msg::Shown &s : boxes.shown)
            QVERIFY(!s.text.contains(Password));
        // The condition groups as (storeWorks || !remember) ? 0 : 1. The only question is the
        // offer of client.cnf, which comes when a password is to be remembered and the store is
        // unavailable, as in the two "no store" rows.
        QCOMPARE(boxes.shown.size(), storeWorks || !remember ? 0 : 1);
        if (saved) {
            verifySaved(c);
            // The password is missing from the settings file but still present in the
            // configuration handed back to the caller.
            QCOMPARE(d.saved().password, password);
        } else {
            QVERIFY(!QFile::exists(settingsFilePath()));
        }
        // Three outcomes: a remembered password replaces "old"; a save without remembering removes
        // the entry, so value() gives an empty string; a failed attempt leaves "old" alone. The
        // bad password row, for example, must still find "old".
        if (storeWorks)
            QCOMPARE(store.passwords.value(credentialKey(c)),
                     inStore ? password : (saved ? QString() : QStringLiteral("old")));

        const QString cnf = ConnectionDialog::optionFilePath();
        QCOMPARE(QFile::exists(cnf), inFile);
        QSettings s(settingsFilePath(), QSettings::IniFormat);
        // The settings name the option file only when one was written. With no settings file at
        // all the value reads as empty, which suits the rows that save nothing.
        QCOMPARE(s.value(QStringLiteral("connection/option_file")).toString(), inFile ? cnf : QString());
        if (inFile) {
            QCOMPARE(readOptionFilePassword(cnf), password);
#ifdef Q_OS_UNIX
            struct stat st;
            QCOMPARE(::stat(QFile::encodeName(cnf).constData(), &st), 0);
            // The mask strips the file type bits from st_mode and leaves the permissions: read and
            // write for the owner, nothing for group and others.
            QCOMPARE(st.st_mode & 0777, mode_t(0600));
#endif
            // and the program starts from what was saved
            ConnectionConfig loaded = loadConnectionConfig();
            takeStoredPassword(loaded, store);
            TDataModule1 module(loaded);
            QVERIFY(module.UniConnection1->isOpen());
        }
    }

    // The test button connects and says so with the server's version, and saves nothing.
    void testButton_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("inFile"); // the settings' option file holds this; empty: none
        QTest::addColumn<bool>("works");
        QTest::newRow("good") << Password << QString() << true;
        QTest::newRow("bad password") << "wrong" << QString() << false;
        // The password typed is the one tried, not the one the settings' option file holds.
        QTest::newRow("typed good, file old") << Password << "old" << true;
        QTest::newRow("typed wrong, file good") << "wrong" << Password << false;
    }
    void testButton()
    {
        QFETCH(QString, password);
        QFETCH(QString, inFile);
        QFETCH(bool, works);
        FakeCredentialStore store;
        QTemporaryDir dir;
        ConnectionConfig initial;
        // Gives the dialog settings whose option file holds a different password from the one
        // typed, so the two can be told apart by whether the login works.
        if (!inFile.isEmpty()) {
            initial = tcp(inFile);
            initial.optionFile = dir.filePath(QStringLiteral("client.cnf"));
            writeOptionFile(initial.optionFile, inFile);
        }
        ConnectionDialog d(initial, store);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        const ConnectionConfig c = tcp(password);
        fill(d, c, true);
        click(d, "BtnTest");
        QVERIFY(d.isVisible());
        if (works) {
            // Asked over a separate test connection, so the expected version comes from the server
            // and not from the dialog.
            const QString version = TestDb::scalar(m_db, QStringLiteral("select version()")).toString();
            QVERIFY2(status(d).contains(QStringLiteral("เชื่อมต่อสำเร็จ")) && status(d).contains(version),
                     qPrintable(status(d)));
        } else {
            QVERIFY2(status(d).contains(QLatin1String("Access denied")), qPrintable(status(d)));
        }
        // fill() ticked the remember box, so these two checks show that testing alone keeps
        // nothing, even when the user wants the password remembered.
        QVERIFY(!QFile::exists(settingsFilePath()));
        QVERIFY(store.passwords.isEmpty());
    }

    // Without a settings file the dialog comes before the launcher; Cancel ends the program with
    // a non-zero status and no window, OK saves and starts as usual.
    void firstRun_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("ok") << false;
        QTest::newRow("cancel") << true;
    }
    void firstRun()
    {
        QFETCH(bool, cancel);
        FakeCredentialStore store;
        Boxes boxes;
        bool dialogSeen = false;
        bool mainSeen = false;
        // Registered before runTamsaron(), which returns only when the program has ended; the
        // lambda runs while the dialog is open inside that call.
        const ModalStep step = whenModal<ConnectionDialog>([&](ConnectionDialog &d) {
            // True only if no launcher was visible when the dialog came up, so this checks the
            // order as well as the dialog itself.
            dialogSeen = !mainWindow();
            if (cancel) {
                click(d, "BtnCancel");
                return;
            }
            fill(d, tcp(Password), true);
            // Set up before OK is clicked: the program then goes on to its main window, and the
            // test gets control back only after that window is closed.
            closeMainWindowWhenUp(&mainSeen);
            click(d, "BtnOk");
        });
        const int status = runTamsaron({}, &store);
        QVERIFY(step.ran());
        QVERIFY(dialogSeen);
        // A missing settings file is a normal first start and not an error, so no message box may
        // appear.
        QVERIFY(boxes.shown.isEmpty());
        QVERIFY(!DataModule1);
        if (cancel) {
            QCOMPARE(status, 1);
            QVERIFY(!mainSeen && !mainWindow());
            QVERIFY(!QFile::exists(settingsFilePath()));
        } else {
            QCOMPARE(status, 0);
            QVERIFY(mainSeen);
            verifySaved(tcp(Password));
            QCOMPARE(store.passwords.value(credentialKey(tcp(Password))), Password);
        }
    }

    // A failed start with existing settings: one error box with the server's words and the
    // question; Yes opens the dialog filled from the settings, and what it saves starts the
    // program.
    void failedStartOpensTheDialog()
    {
        writeIni("");
        FakeCredentialStore store;
        // writeIni("") names no option file, so the program takes this outdated password from the
        // store and the server refuses it.
        store.passwords.insert(credentialKey(tcp(QString())), QStringLiteral("no longer the password"));
        Boxes boxes;
        boxes.answer = Msg::Answer::Yes;
        QStringList filled;
        bool mainSeen = false;
        const ModalStep step = whenModal<ConnectionDialog>([&](ConnectionDialog &d) {
            // Read before fill() types over the fields, since these are the values the dialog took
            // from the settings.
            filled << child<QLineEdit>(d, "EdServer")->text() << child<QSpinBox>(d, "EdPort")->text()
                   << child<QLineEdit>(d, "EdDatabase")->text() << child<QLineEdit>(d, "EdUser")->text();
            fill(d, tcp(Password), true);
            closeMainWindowWhenUp(&mainSeen);
            click(d, "BtnOk");
        });
        const int status = runTamsaron({}, &store);
        QVERIFY(step.ran());
        QCOMPARE(status, 0);
        QVERIFY(mainSeen);
        QCOMPARE(filled, (QStringList{"127.0.0.1", QString::number(TestDb::port()), m_db, User}));
        // One box for the whole run: the failed start raises it, and neither the save nor the
        // second attempt may add another.
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown.first().icon, Msg::Icon::Error);
        QVERIFY(boxes.shown.first().text.contains(QLatin1String("Access denied")));
        QVERIFY(boxes.shown.first().text.endsWith(QStringLiteral("เปิดหน้าตั้งค่าการเชื่อมต่อหรือไม่?")));
        // The new password has replaced the outdated one under the same key.
        QCOMPARE(store.passwords.value(credentialKey(tcp(Password))), Password);
        verifySaved(tcp(Password));
    }

    // Settings that cannot be read at all (a port that is none, an option file that is gone):
    // the error names the fault, and the dialog is still filled with the keys as they stand.
    void failedStartOnUnreadableSettings_data()
    {
        QTest::addColumn<bool>("badPort");
        QTest::addColumn<QString>("says");
        QTest::newRow("port") << true << "ค่า port ในไฟล์ตั้งค่า";
        QTest::newRow("option file") << false << "ไม่พบไฟล์รหัสผ่าน";
    }
    void failedStartOnUnreadableSettings()
    {
        QFETCH(bool, badPort);
        QFETCH(QString, says);
        QTemporaryDir dir;
        QDir().mkpath(QFileInfo(settingsFilePath()).absolutePath());
        QFile f(settingsFilePath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[connection]\nserver=127.0.0.1\ndatabase=" + m_db.toUtf8() + "\nusername=" + User.toUtf8() +
                "\n");
        // Either fault alone has to stop the settings from loading: a port that is not a number,
        // or a valid port next to an option file that was never created.
        if (badPort)
            f.write("port=abc\n");
        else
            f.write("port=" + QByteArray::number(TestDb::port()) +
                    "\noption_file=" + QFile::encodeName(dir.filePath(QStringLiteral("gone.cnf"))) + "\n");
        // The file object lives to the end of the test, so without this close the text could still
        // sit in its buffer when the program reads the settings.
        f.close();
        // What the dialog should show: "abc" cannot be displayed as a port, so the default 3306
        // takes its place, while in the other row the port from the file stays. Server, database
        // and user come from the file in both.
        const QString port = badPort ? QStringLiteral("3306") : QString::number(TestDb::port());
        FakeCredentialStore store;
        Boxes boxes;
        boxes.answer = Msg::Answer::Yes;
        QStringList filled;
        bool mainSeen = false;
        const ModalStep step = whenModal<ConnectionDialog>([&](ConnectionDialog &d) {
            filled << child<QLineEdit>(d, "EdServer")->text() << child<QSpinBox>(d, "EdPort")->text()
                   << child<QLineEdit>(d, "EdDatabase")->text() << child<QLineEdit>(d, "EdUser")->text();
            fill(d, tcp(Password), true);
            closeMainWindowWhenUp(&mainSeen);
            click(d, "BtnOk");
        });
        const int status = runTamsaron({}, &store);
        QVERIFY(step.ran());
        QCOMPARE(status, 0);
        QVERIFY(mainSeen);
        QCOMPARE(filled, (QStringList{"127.0.0.1", port, m_db, User}));
        QCOMPARE(boxes.shown.size(), 1);
        QVERIFY2(boxes.shown.first().text.contains(says), qPrintable(boxes.shown.first().text));
        verifySaved(tcp(Password));
    }

    // No to the question ends the program with a non-zero status, as a failed start always did:
    // one error box, no window, the settings as they were. A database without the program's
    // tables is such a failure, named with the file that creates them.
    void failedStartAnsweredNo_data()
    {
        QTest::addColumn<bool>("emptyDb");
        QTest::addColumn<QStringList>("says");
        QTest::newRow("wrong password") << false << QStringList{"Access denied"};
        QTest::newRow("empty database") << true << QStringList{"ยังไม่มีตารางของโปรแกรมเลย", "data/schema.sql"};
    }
    void failedStartAnsweredNo()
    {
        QFETCH(bool, emptyDb);
        QFETCH(QStringList, says);
        if (emptyDb)
            TestDb::exec(m_db,
                         QStringLiteral("drop table payments, receive, projects, category, payment_type"));
        writeIni("");
        // Taken before the start and compared at the end, so any rewrite of the settings by the
        // refused start is noticed.
        const QString before = iniText();
        FakeCredentialStore store;
        // The empty database row gets the right password, so the login works and the absent tables
        // are the only reason to fail.
        store.passwords.insert(credentialKey(tcp(QString())),
                               emptyDb ? Password : QStringLiteral("no longer the password"));
        Boxes boxes;
        boxes.answer = Msg::Answer::No;
        const int status = runTamsaron({}, &store);
        QCOMPARE(status, 1);
        // After a No neither a launcher nor a dialog may be left open.
        QVERIFY(!mainWindow());
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(boxes.shown.size(), 1);
        const QString text = boxes.shown.first().text;
        QCOMPARE(boxes.shown.first().icon, Msg::Icon::Error);
        // With tables missing the message must also name the database concerned.
        if (emptyDb) says << QStringLiteral("ฐานข้อมูล ") + m_db;
        for (const QString &s : says)
            QVERIFY2(text.contains(s), qPrintable(text));
        QVERIFY(text.endsWith(QStringLiteral("เปิดหน้าตั้งค่าการเชื่อมต่อหรือไม่?")));
        QVERIFY(!text.contains(Password));
        QCOMPARE(iniText(), before);
    }

    // An option file named in the settings gives the password and the store is not asked;
    // without one the store's password is used; with neither, none.
    void optionFileOverStore_data()
    {
        QTest::addColumn<QString>("inFile");  // empty: no option file
        QTest::addColumn<QString>("inStore"); // empty: nothing stored
        QTest::addColumn<bool>("connects");
        QTest::newRow("file and store") << Password << "wrong" << true;
        // Must fail although the store could help: a wrong password in the option file is not made
        // good from the store.
        QTest::newRow("file wrong, store right") << "wrong" << Password << false;
        QTest::newRow("store only") << QString() << Password << true;
        QTest::newRow("neither") << QString() << QString() << false;
    }
    void optionFileOverStore()
    {
        QFETCH(QString, inFile);
        QFETCH(QString, inStore);
        QFETCH(bool, connects);
        QTemporaryDir dir;
        QByteArray extra;
        if (!inFile.isEmpty()) {
            const QString cnf = dir.filePath(QStringLiteral("admin.cnf"));
            writeOptionFile(cnf, inFile);
            extra = "option_file=" + QFile::encodeName(cnf) + "\n";
        }
        writeIni(extra);
        FakeCredentialStore store;
        if (!inStore.isEmpty()) store.passwords.insert(credentialKey(tcp(QString())), inStore);
        // The same two steps as a real start, in this order: the settings are loaded first, so
        // takeStoredPassword() can see whether they name an option file.
        ConnectionConfig c = loadConnectionConfig();
        takeStoredPassword(c, store);
        // The module connects in its constructor and throws DbError when refused. Reaching the
        // next line means a session was opened; the handler accepts a refusal only for rows that
        // expect one, and only with the server's own reason.
        try {
            TDataModule1 module(c);
            QVERIFY(connects);
        } catch (const DbError &e) {
            QVERIFY2(!connects, qPrintable(e.message()));
            QVERIFY(e.message().contains(QLatin1String("Access denied")));
        }
    }

    // Passwords the MySQL client must read back exactly from the option file the program writes.
    void optionFileRoundTrip_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << "abc";
        // In an option file an unquoted # starts a comment, which would cut this password down to
        // "a".
        QTest::newRow("comment and quotes") << "a#b\"c'd";
        // Without the C++ escaping this is a backslash and n, two backslashes, x and a final
        // backslash. Written out unescaped, the first pair would be read back as a newline.
        QTest::newRow("backslashes") << "\\n\\\\x\\";
        // Blanks around an unquoted value are dropped by the reader, so they survive only if the
        // writer protects them.
        QTest::newRow("blanks around") << "  a b  ";
        QTest::newRow("thai") << "รหัส ผ่าน";
        // A raw newline would end the line in the file and lose the "c".
        QTest::newRow("control characters") << "a\tb\nc";
        QTest::newRow("empty") << "";
    }
    void optionFileRoundTrip()
    {
        QFETCH(QString, password);
        QTemporaryDir dir;
        const QString cnf = dir.filePath(QStringLiteral("client.cnf"));
        // An older file is already there, so the test also shows that writing replaces its
        // password.
        QFile old(cnf);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("[client]\npassword=old\n");
        old.close();
        writeOptionFile(cnf, password);
        QCOMPARE(readOptionFilePassword(cnf), password);
    }

    // The launcher's corner button opens the same dialog; a changed server and port take effect
    // at once on a new session.
    void launcherButtonReconnects()
    {
        // Starts as a different account from the one typed later, so both the session's number and
        // its user must change.
        ConnectionConfig socketConfig = TestDb::rootConfig(m_db);
        TDataModule1 module(socketConfig);
        FakeCredentialStore store;
        Boxes boxes;
        TMainForm form(nullptr, &store);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Returns the first row: the server's number for this connection and the account it runs
        // as. An empty result gives an empty Row.
        const auto session = [&] {
            return module.UniConnection1
                ->select(QStringLiteral("select connection_id(), current_user()"), {},
                         [](const QVector<ResultColumn> &cols) {
                             // Has both columns delivered as text, which is enough to compare
                             // them.
                             return QVector<FieldType>(cols.size(), FieldType::Text);
                         })
                .value(0);
        };
        const Row before = session();
        QPushButton *button = child<QPushButton>(form, "BtnConnection");
        QCOMPARE(button->text(), QStringLiteral("ตั้งค่าการเชื่อมต่อ"));
        QCOMPARE(button->accessibleName(), button->text());
        QVERIFY(button->focusPolicy() & Qt::TabFocus);
        // in a corner, away from the tiles
        for (const auto &group : form.launcher()->groups())
            for (TileButton *t : group)
                QVERIFY(!t->geometry().intersects(button->geometry()));
        QString filledServer;
        const ModalStep step = whenModal<ConnectionDialog>([&](ConnectionDialog &d) {
            filledServer = child<QLineEdit>(d, "EdServer")->text();
            fill(d, tcp(Password), true);
            click(d, "BtnOk");
        });
        button->setFocus();
        // Space presses the focused button, and the dialog runs inside this call. That is why the
        // step is registered above and its results can be read right after.
        QTest::keyClick(button, Qt::Key_Space);
        QVERIFY(step.ran());
        QCOMPARE(filledServer, socketConfig.server);
        QVERIFY(boxes.shown.isEmpty());
        QCOMPARE(module.configured.server, QStringLiteral("127.0.0.1"));
        QCOMPARE(module.configured.port, TestDb::port());
        // The old configuration came from TestDb::rootConfig(); a socket kept from it would
        // compete with the typed server and port.
        QVERIFY(module.configured.socket.isEmpty());
        const Row after = session();
        // A different connection number proves a new session, not just changed settings in the
        // module.
        QVERIFY(after.value(0) != before.value(0));
        // current_user() has the form user@host; including the @ in the prefix keeps a longer name
        // that merely starts the same from matching.
        QVERIFY2(after.value(1).toString().startsWith(User + QLatin1Char('@')),
                 qPrintable(after.value(1).toString()));
        verifySaved(tcp(Password));
    }

    // The module no longer holds a password the credential store keeps: the launcher's dialog
    // reads it there again, so saving it unchanged connects as before.
    void launcherDialogHasTheKeptPassword()
    {
        FakeCredentialStore store;
        ConnectionConfig c = tcp(QString());
        store.passwords.insert(credentialKey(c), Password);
        takeStoredPassword(c, store);
        QVERIFY(c.passwordInStore);
        // c is moved from here, so later lookups build the key again with tcp(QString()).
        TDataModule1 module(std::move(c), &store);
        QVERIFY(module.configured.password.isEmpty());
        Boxes boxes;
        TMainForm form(nullptr, &store);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QString filledPassword;
        const ModalStep step = whenModal<ConnectionDialog>([&](ConnectionDialog &d) {
            // Only reads the field and presses OK. Nothing is typed, so the login can succeed only
            // with the password the dialog fetched itself.
            filledPassword = child<QLineEdit>(d, "EdPassword")->text();
            click(d, "BtnOk");
        });
        QTest::mouseClick(child<QPushButton>(form, "BtnConnection"), Qt::LeftButton);
        QVERIFY(step.ran());
        QVERIFY(filledPassword == Password);
        QVERIFY(boxes.shown.isEmpty());
        // After the reconnect the module is back in its earlier state: it knows that the store has
        // the password and holds no copy.
        QVERIFY(module.configured.passwordInStore);
        QVERIFY(module.configured.password.isEmpty());
        QCOMPARE(store.passwords.value(credentialKey(tcp(QString()))), Password);
        const QVector<Row> who = module.UniConnection1->select(
            QStringLiteral("select current_user()"), {},
            [](const QVector<ResultColumn> &) { return QVector<FieldType>{FieldType::Text}; });
        QVERIFY(who.value(0).value(0).toString().startsWith(User + QLatin1Char('@')));
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestFirstRun)
#include "tst_firstrun.moc"
