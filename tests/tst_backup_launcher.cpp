// The launcher's backup and restore and the reminder: the proposed file name, a backup through
// the button into the chosen file, a restore from it, and the reminder once a day after a week.
#include "BackupU.h"
#include "GridExport.h"
#include "MainU.h"
#include "Messages.h"
#include "TestDb.h"
#include "core/DBModule.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// Exercises the launcher's backup, a restore and the daily reminder without any dialog waiting for
// a person: one hook answers the save dialog, another the messages, and both record what they were
// asked. The hooks outlive the test that sets them, so cleanup() takes them out after each one.
// The backup record is read and written without naming a database, and one test's record would
// still be there for the next, so reminderAtStart() writes its own first. XDG_CONFIG_HOME is
// pointed at a temporary directory before any test runs.
class TestBackupLauncher : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A failure in initTestCase() skips all the tests, so none runs without the temporary
        // directory.
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }
    void cleanup()
    {
        // The hooks capture locals of the test by reference. Left in place, they would refer to
        // dead variables in the next test, also when a check fails halfway.
        Msg::setTestResponder(nullptr);
        GridExport::setSaveDialogHook(nullptr);
    }

    void proposedFileName()
    {
        // The first "tamsaron" is fixed, the second is the argument. The year is the Buddhist one,
        // 2026 + 543 = 2569, and 08:05:59 becomes 0805: seconds are cut, not rounded.
        QCOMPARE(BackupU::proposedFileName(QStringLiteral("tamsaron"),
                                           QDateTime(QDate(2026, 12, 21), QTime(8, 5, 59))),
                 QStringLiteral("tamsaron-tamsaron-2569-12-21-0805.sql"));
    }

    // "สำรองข้อมูล" writes the file the save dialog chose and says so; the file restores.
    void backupThroughTheLauncher()
    {
        const QString db = TestDb::freshDatabase();
        TestDb::exec(db, QStringLiteral("insert into category (category) values ('ค่าแรง')"));
        TDataModule1 module(TestDb::rootConfig(db));
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTemporaryDir dir;
        GridExport::SaveRequest asked;
        GridExport::setSaveDialogHook([&](QWidget *, const GridExport::SaveRequest &r) {
            asked = r;
            return dir.filePath(r.proposedName);
        });
        QList<Msg::Shown> shown;
        Msg::setTestResponder([&](const Msg::Shown &s) {
            shown << s;
            return Msg::Answer::Ok;
        });
        // One second early, so that a time recorded in whole seconds still counts as not before
        // the click.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        auto *button = form.findChild<QPushButton *>(QStringLiteral("BtnBackup"));
        QVERIFY(button);
        QCOMPARE(button->accessibleName(), QStringLiteral("สำรองข้อมูล"));
        button->click();
        // "25" begins the Buddhist year, which holds for 1957 to 2056.
        QVERIFY2(asked.proposedName.startsWith(QStringLiteral("tamsaron-%1-25").arg(db)),
                 qPrintable(asked.proposedName));
        QVERIFY(asked.proposedName.endsWith(QLatin1String(".sql")));
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.startsWith(QStringLiteral("สำรองข้อมูลสำเร็จ")), qPrintable(shown[0].text));
        QFile file(dir.filePath(asked.proposedName));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("'ค่าแรง'"));
        QVERIFY(BackupU::readRecord().last >= before);

        // This database is made after the backup, so the row read back comes from the file.
        const QString target = TestDb::freshDatabase();
        QVERIFY(BackupU::restoreFrom(&form, TestDb::rootConfig(target), nullptr, file.fileName()));
        QCOMPARE(TestDb::rows(target, QStringLiteral("select category from category")), QStringList{"ค่าแรง"});
        QVERIFY(form.findChild<QPushButton *>(QStringLiteral("BtnRestore")));
    }

    void reminderDue_data()
    {
        QTest::addColumn<int>("lastDaysAgo"); // -1: none
        QTest::addColumn<int>("sinceDaysAgo");
        QTest::addColumn<bool>("remind");
        QTest::addColumn<bool>("remindedToday");
        QTest::addColumn<int>("due");
        // The reminder starts on the eighth day: exactly seven days gives -1, eight gives 8, the
        // number of days to report.
        QTest::newRow("a week ago") << 7 << 30 << true << false << -1;
        QTest::newRow("eight days ago") << 8 << 30 << true << false << 8;
        QTest::newRow("already reminded today") << 8 << 30 << true << true << -1;
        QTest::newRow("turned off") << 30 << 30 << false << false << -1;
        // Without a backup the days count from the first run instead, here 10.
        QTest::newRow("never, first run ten days ago") << -1 << 10 << true << false << 10;
        QTest::newRow("never, first run today") << -1 << 0 << true << false << -1;
    }
    void reminderDue()
    {
        QFETCH(int, lastDaysAgo);
        QFETCH(int, sinceDaysAgo);
        QFETCH(bool, remind);
        QFETCH(bool, remindedToday);
        QFETCH(int, due);
        const QDate today(2026, 12, 21);
        BackupU::Record r;
        // For -1 the time stays invalid, which stands for no backup yet.
        if (lastDaysAgo >= 0) r.last = QDateTime(today.addDays(-lastDaysAgo), QTime(17, 0));
        r.since = today.addDays(-sinceDaysAgo);
        r.remind = remind;
        if (remindedToday) r.reminded = today;
        QCOMPARE(BackupU::reminderDue(r, today), due);
    }

    // Due, the reminder asks once; its check box turns it off for good.
    void reminderAtStart()
    {
        // No last backup is set, so the nine days come from since; remind keeps its default, which
        // must be on.
        BackupU::Record r;
        r.since = QDate::currentDate().addDays(-9);
        BackupU::writeRecord(r);
        QList<Msg::Shown> shown;
        Msg::setTestResponder([&](const Msg::Shown &s) {
            shown << s;
            return Msg::Answer::No;
        });
        BackupU::remindAtStart(nullptr, TestDb::rootConfig(QString()), nullptr);
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.startsWith(QStringLiteral("ยังไม่ได้สำรองข้อมูลมา 9 วัน")),
                 qPrintable(shown[0].text));
        QCOMPARE(shown[0].option, QStringLiteral("ไม่ต้องเตือนอีก"));
        // Once a day.
        BackupU::remindAtStart(nullptr, TestDb::rootConfig(QString()), nullptr);
        QCOMPARE(shown.size(), 1);
        // The next day, ticked: never again.
        r = BackupU::readRecord();
        // Moving the date back stands in for waiting until the next day.
        r.reminded = r.reminded.addDays(-1);
        BackupU::writeRecord(r);
        Msg::setTestResponder([&](const Msg::Shown &s) {
            shown << s;
            // The pointer can be null when a message has no check box.
            if (s.ticked) *s.ticked = true;
            return Msg::Answer::No;
        });
        BackupU::remindAtStart(nullptr, TestDb::rootConfig(QString()), nullptr);
        QCOMPARE(shown.size(), 2);
        QVERIFY(!BackupU::readRecord().remind);
        r = BackupU::readRecord();
        // With today's mark removed again, only the cleared remind flag can keep the reminder
        // silent.
        r.reminded = r.reminded.addDays(-1);
        BackupU::writeRecord(r);
        BackupU::remindAtStart(nullptr, TestDb::rootConfig(QString()), nullptr);
        QCOMPARE(shown.size(), 2);
    }

private:
    QTemporaryDir m_config;
};

QTEST_MAIN(TestBackupLauncher)
#include "tst_backup_launcher.moc"
