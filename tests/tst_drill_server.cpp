// The server killed outright (SIGKILL) and started again on the same socket and port, while a
// receipt dialog is open and while the ledger is open. A private server of the test's own, so
// the other tests are undisturbed.
#include "DrillLog.h"
#include "LedgerDriver.h"
#include "LedgerFixture.h"
#include "PrivateServer.h"
#include "ReceiveEditU.h"
#include "ReceiveU.h"
#include "TestDb.h"
#include "core/DBModule.h"

#include <QFile>
#include <csignal>
#include <memory>

using namespace LedgerDriver;

namespace {

const QString kConfirm = QStringLiteral("ยืนยันการบันทึก");
const QString kSaved = QStringLiteral("บันทึกสำเร็จ");

} // namespace

class TestDrillServer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QString out;
        QVERIFY2(m_server.create({}, &out), qPrintable(out));
        QVERIFY(sql(QStringLiteral(
                        "create database drill character set utf8mb4 collate utf8mb4_unicode_ci; use drill; "
                        "source %1/data/schema.sql;")
                        .arg(TestDb::sourceDir())));
        QVERIFY(sql(
            QStringLiteral("insert into drill.projects (project_id, project_code, project_name, client_name, "
                           "project_value, start_date, end_date, management_value, received_value, "
                           "waiting_receive_value, project_balance) values (1, 'K-01', 'อาคาร', 'เทศบาล', "
                           "1000, '2024-01-01', '2024-12-31', 150, 0, 0, 1000)")));
    }
    void cleanupTestCase() { m_server.stop(); }
    void init() { QVERIFY(sql(QStringLiteral("delete from drill.receive"))); }

    // Killed while the dialog is open: Save says what happened and keeps the dialog with its
    // inputs; after the restart one Save writes one receipt.
    void killedWhileTheDialogIsOpen()
    {
        TDataModule1 module(config());
        QStringList first;
        bool openAfterFailure = false;
        QString amount;
        SaveOutcome second;
        inLedger<TReceiveForm>(module, &TReceiveForm::receive_project_id, 1, [&](TReceiveForm &f) {
            viaDialog<TReceiveEditForm>(f, true, [&](TReceiveEditForm &e) {
                retype(e.SPReceiveMoney, QStringLiteral("1200"));
                QVERIFY(kill());
                const SaveOutcome pressed = pressSave(e);
                first = pressed.messages;
                openAfterFailure = pressed.stillOpen;
                amount = e.SPReceiveMoney->text();
                QVERIFY(start());
                if (openAfterFailure) second = attemptSave(e);
            });
        });
        QCOMPARE(first.size(), 2);
        QCOMPARE(first[0], kConfirm);
        QVERIFY(!first[1].isEmpty() && first[1] != kSaved);
        QVERIFY(openAfterFailure);
        QCOMPARE(amount, QStringLiteral("1,200.00"));
        QCOMPARE(second.messages, QStringList({kConfirm, kSaved}));
        const int stored = count();
        QCOMPARE(stored, 1);
        DrillLog::record("server killed while a dialog is open", 1, stored, qAbs(stored - 1));
    }

    // Killed while the ledger is open: a refresh says the server cannot be reached and the
    // window stays; after the restart a refresh lists the receipts again.
    void killedWhileTheLedgerIsOpen()
    {
        QVERIFY(
            sql(QStringLiteral("insert into drill.receive (project_id, receive_date, receive_value) values "
                               "(1, curdate(), 10), (1, curdate(), 20)")));
        TDataModule1 module(config());
        int before = -1, during = -1, after = -1;
        QList<Msg::Shown> failed;
        bool open = false;
        inLedger<TReceiveForm>(module, &TReceiveForm::receive_project_id, 1, [&](TReceiveForm &f) {
            before = f.dataset()->rowCount();
            QVERIFY(kill());
            {
                Msg::Recorder rec;
                chooseRange(f, QDate::currentDate(), QDate::currentDate());
                failed = rec.shown();
            }
            during = f.dataset()->rowCount();
            open = f.isVisible();
            QVERIFY(start());
            Msg::Recorder rec;
            chooseRange(f, QDate::currentDate(), QDate::currentDate());
            QVERIFY(rec.shown().isEmpty());
            after = f.dataset()->rowCount();
        });
        QCOMPARE(before, 2);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed[0].icon, Msg::Icon::Error);
        QCOMPARE(during, 0);
        QVERIFY(open);
        QCOMPARE(after, 2);
        QCOMPARE(count(), 2);
        DrillLog::record("server killed while a list is open", 1, 2, qAbs(count() - 2));
    }

private:
    ConnectionConfig config() const { return m_server.rootConfig(QStringLiteral("drill")); }
    bool start() { return m_server.start(); }
    bool sql(const QString &statements) { return m_server.sql(statements); }
    bool kill()
    {
        QFile pid(m_server.dataDir() + QStringLiteral("/mariadbd.pid"));
        if (!pid.open(QIODevice::ReadOnly)) return false;
        const int id = pid.readAll().trimmed().toInt();
        if (id <= 0 || ::kill(id, SIGKILL) != 0) return false;
        // Bounded wait until the process is gone.
        for (int i = 0; i < 200 && ::kill(id, 0) == 0; ++i)
            QTest::qSleep(25);
        return ::kill(id, 0) != 0;
    }
    int count()
    {
        QString out;
        m_server.sql(QStringLiteral("select count(*) from drill.receive"), &out);
        return out.toInt();
    }

    PrivateServer m_server;
};

QTEST_MAIN(TestDrillServer)
#include "tst_drill_server.moc"
