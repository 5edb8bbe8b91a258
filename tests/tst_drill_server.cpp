// The server killed outright (SIGKILL) and started again on the same socket and port, while a
// receipt dialog is open and while the ledger is open. A private server of the test's own, so
// the other tests are undisturbed.
#include "DrillLog.h"
#include "LedgerDriver.h"
#include "LedgerFixture.h"
#include "ReceiveEditU.h"
#include "ReceiveU.h"
#include "TestDb.h"
#include "core/DBModule.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <memory>

using namespace LedgerDriver;

namespace {

const QString kConfirm = QStringLiteral("ยืนยันการบันทึก");
const QString kSaved = QStringLiteral("บันทึกสำเร็จ");

// Runs shell lines with the project's server functions (scripts/lib.sh); false on failure.
bool lib(const QString &lines, QString *output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"),
            {QStringLiteral("-c"),
             QStringLiteral("set -e; source '%1/scripts/lib.sh'; %2").arg(TestDb::sourceDir(), lines)});
    const bool done = p.waitForFinished(120000);
    if (output) *output = QString::fromLocal8Bit(p.readAll());
    if (!done) p.kill();
    return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

class TestDrillServer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_data = m_dir.filePath(QStringLiteral("data"));
        m_socket = m_dir.filePath(QStringLiteral("s.sock"));
        QString out;
        QVERIFY2(lib(QStringLiteral("free_port"), &out), qPrintable(out));
        m_port = out.trimmed().toInt();
        QVERIFY2(lib(QStringLiteral("db_init '%1'").arg(m_data), &out), qPrintable(out));
        QVERIFY(start());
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
    void cleanupTestCase() { lib(QStringLiteral("db_stop '%1' '%2'").arg(m_data, m_socket)); }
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
    ConnectionConfig config() const
    {
        ConnectionConfig c;
        c.server = QStringLiteral("localhost");
        c.socket = m_socket;
        c.port = m_port;
        c.username = QStringLiteral("root");
        c.database = QStringLiteral("drill");
        return c;
    }
    bool start() { return lib(QStringLiteral("db_start '%1' '%2' %3").arg(m_data, m_socket).arg(m_port)); }
    bool kill()
    {
        QFile pid(m_data + QStringLiteral("/mariadbd.pid"));
        if (!pid.open(QIODevice::ReadOnly)) return false;
        const int id = pid.readAll().trimmed().toInt();
        if (id <= 0 || ::kill(id, SIGKILL) != 0) return false;
        // Bounded wait until the process is gone.
        for (int i = 0; i < 200 && ::kill(id, 0) == 0; ++i)
            QTest::qSleep(25);
        return ::kill(id, 0) != 0;
    }
    bool sql(const QString &statements)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("mariadb"),
                {QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + m_socket,
                 QStringLiteral("-uroot"), QStringLiteral("-e"), statements});
        const bool ok = p.waitForFinished(60000) && p.exitCode() == 0;
        if (!ok) qWarning("%s", p.readAll().constData());
        return ok;
    }
    int count()
    {
        QProcess p;
        p.start(QStringLiteral("mariadb"),
                {QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + m_socket,
                 QStringLiteral("-uroot"), QStringLiteral("-N"), QStringLiteral("-e"),
                 QStringLiteral("select count(*) from drill.receive")});
        p.waitForFinished(60000);
        return p.readAll().trimmed().toInt();
    }

    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/tamsaron-drill-XXXXXX")};
    QString m_data;
    QString m_socket;
    int m_port = 0;
};

QTEST_MAIN(TestDrillServer)
#include "tst_drill_server.moc"
