// The program against a network that fails: a proxy of the test's own between it and the test
// server cuts a session after a write went out, before a write is prepared, in the middle of a
// long result, or stops answering. Each case checks what the table holds afterwards.
#include "Dataset.h"
#include "DrillLog.h"
#include "EditFormBase.h"
#include "Errors.h"
#include "Inputs.h"
#include "LedgerDriver.h"
#include "LedgerFixture.h"
#include "ReceiveEditU.h"
#include "ReceiveU.h"
#include "TcpProxy.h"
#include "TestDb.h"
#include "core/DBModule.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

using namespace LedgerFixture;
using namespace LedgerDriver;

namespace {

const QString kConfirm = QStringLiteral("ยืนยันการบันทึก");
const QString kSaved = QStringLiteral("บันทึกสำเร็จ");
const QString kUser = QStringLiteral("drill_clerk");
const QString kPassword = QStringLiteral("Drill-pw-7c1e94");

int receipts(const QString &db)
{
    return TestDb::scalar(db, QStringLiteral("select count(*) from receive")).toInt();
}

// Everything the program logged through Qt while the test ran.
QStringList &output()
{
    static QStringList lines;
    return lines;
}
QtMessageHandler previousHandler = nullptr;
void keepOutput(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    output().append(text);
    if (previousHandler) previousHandler(type, context, text);
}

// The files under dir that hold the password, in UTF-8 or UTF-16 (as a workbook's strings are).
QStringList filesHolding(const QString &dir, const QString &password)
{
    const QByteArray utf8 = password.toUtf8();
    const QByteArray utf16(reinterpret_cast<const char *>(password.utf16()), password.size() * 2);
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly)) {
            out << f.fileName() + QStringLiteral(" (unreadable)");
            continue;
        }
        const QByteArray bytes = f.readAll();
        if (bytes.contains(utf8) || bytes.contains(utf16)) out << f.fileName();
    }
    return out;
}
} // namespace

class TestDrillNetwork : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The settings (and the save dialog's history) go to a folder of this test's own.
        QVERIFY(m_config.isValid() && m_files.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        previousHandler = qInstallMessageHandler(keepOutput);
        TestDb::createUser(kUser, kPassword);
    }
    void init()
    {
        m_db = TestDb::freshDatabase();
        m_project = addProject(m_db, QStringLiteral("N-01"), QStringLiteral("งานถนน"));
        m_proxy = std::make_unique<TcpProxy>(TestDb::port());
        m_module = std::make_unique<TDataModule1>(TestDb::tcpConfig(m_db, kUser, kPassword, m_proxy->port()));
    }
    void cleanup()
    {
        m_module.reset();
        m_proxy.reset();
        // The password is never in what the program wrote out, nor where others see a process.
        for (const char *file : {"/proc/self/cmdline", "/proc/self/environ"}) {
            QFile f(QString::fromLatin1(file));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(!f.readAll().contains(kPassword.toUtf8()));
        }
        const QStringList processes = TestDb::rows(
            m_db, QStringLiteral("select coalesce(info, '') from information_schema.processlist"));
        QVERIFY(!processes.join(QLatin1Char('\n')).contains(kPassword));
        // Nor in a file it wrote (settings, exported workbooks), a message shown, or its output.
        for (const QString &dir : {m_config.path(), m_files.path()})
            QCOMPARE(filesHolding(dir, kPassword), QStringList());
        for (const QStringList *texts : {&Msg::Recorder::everShown(), &output()})
            for (const QString &text : *texts)
                QVERIFY2(!text.contains(kPassword), qPrintable(text));
    }

    // A working session over the password-protected connection: a receipt saved and the ledger
    // exported. The checks after every case (above) then look for the password in the files,
    // messages and output this and the other cases left, faults included.
    void passwordLeavesNoTrace()
    {
        SaveOutcome saved;
        ExportOutcome exported;
        const QString path = m_files.filePath(QStringLiteral("ledger.xls"));
        inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, m_project, [&](TReceiveForm &f) {
            viaDialog<TReceiveEditForm>(f, true, [&](TReceiveEditForm &e) {
                retype(e.SPReceiveMoney, QStringLiteral("1200"));
                saved = attemptSave(e);
            });
            exported = exportTo(f, path);
        });
        QCOMPARE(saved.messages, QStringList({kConfirm, kSaved}));
        QVERIFY(QFileInfo(path).size() > 0);
        const int stored = receipts(m_db);
        QCOMPARE(stored, 1);
        DrillLog::record("password: no trace in files, messages, output", 0, stored, qAbs(stored - 1));
    }

    // The session is cut right after the insert went to the server: the server has the receipt,
    // the program cannot know. The dialog says so and closes without sending it again, the
    // ledger is read again and lists the one receipt the table holds.
    void cutAfterTheWriteWasSent()
    {
        QStringList messages;
        bool stillOpen = true;
        QStringList listed;
        inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, m_project, [&](TReceiveForm &f) {
            viaDialog<TReceiveEditForm>(f, true, [&](TReceiveEditForm &e) {
                retype(e.SPReceiveMoney, QStringLiteral("1500"));
                m_proxy->arm(TcpProxy::Fault::CutAfterWriteSent, "insert");
                Msg::Recorder rec;
                rec.answerNext(Msg::Answer::Yes, 2);
                QTest::mouseClick(e.BtnSave, Qt::LeftButton);
                stillOpen = e.isVisible();
                if (stillOpen) {
                    // What a clerk does next when the dialog stays: Save again.
                    QTest::mouseClick(e.BtnSave, Qt::LeftButton);
                    e.reject();
                }
                messages = rec.texts();
            });
            listed = listedValues(f, QStringLiteral("receive_id"));
        });
        QVERIFY(m_proxy->fired());
        QVERIFY(!stillOpen);
        QCOMPARE(messages.size(), 2);
        QVERIFY2(messages[1].endsWith(TEditForm::unknownOutcomeNote()), qPrintable(messages[1]));
        const int stored = receipts(m_db);
        QCOMPARE(stored, 1);
        QCOMPARE(listed, TestDb::rows(m_db, QStringLiteral("select receive_id from receive")));
        DrillLog::record("network: cut after the write was sent", 1, stored, qAbs(stored - 1));
    }

    // The session is cut where the insert would be prepared, after the check that the session
    // is alive: it never ran, so it goes once on a new session. One receipt.
    void cutBeforeTheWriteRan()
    {
        SaveOutcome saved;
        inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, m_project, [&](TReceiveForm &f) {
            viaDialog<TReceiveEditForm>(f, true, [&](TReceiveEditForm &e) {
                retype(e.SPReceiveMoney, QStringLiteral("250"));
                m_proxy->arm(TcpProxy::Fault::CutOnPrepare, "insert");
                saved = attemptSave(e);
            });
        });
        QVERIFY(m_proxy->fired());
        QCOMPARE(saved.messages, QStringList({kConfirm, kSaved}));
        const int stored = receipts(m_db);
        QCOMPARE(stored, 1);
        DrillLog::record("network: cut before the write ran", 1, stored, qAbs(stored - 1));
    }

    // A 100,000-row ledger cut in the middle of its result: read again once on a new session,
    // every row there exactly once.
    void resultCutMidStream_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("cut early") << qint64(4096);
        QTest::newRow("cut in the middle") << qint64(2000000);
    }
    void resultCutMidStream()
    {
        QFETCH(qint64, bytes);
        const int rows = 100000;
        TestDb::exec(m_db, QStringLiteral(
                               "insert into receive (project_id, receive_date, receive_value, receive_text) "
                               "select %1, '2024-06-01', seq, concat('งวด ', seq) from seq_1_to_%2")
                               .arg(m_project)
                               .arg(rows));
        Dataset ds(m_module->UniConnection1.get());
        ds.setSql(
            QStringLiteral("select * from receive r left join projects p on r.project_id = p.project_id "
                           "where r.project_id = :pidx"));
        ds.setParam(QStringLiteral("pidx"), m_project);
        m_proxy->arm(TcpProxy::Fault::CutResultAfterBytes, QByteArray(), bytes);
        ds.open();
        QVERIFY(m_proxy->fired());
        QCOMPARE(ds.rowCount(), rows);
        QSet<int> ids;
        for (int r = 0; r < ds.rowCount(); ++r)
            ids.insert(ds.value(r, ds.indexOf(QStringLiteral("receive_id"))).toInt());
        QCOMPARE(int(ids.size()), rows);
        DrillLog::record("network: result cut mid-stream", 1, rows, qAbs(int(ids.size()) - rows));
    }

    // The network stops answering during a save: the dialog answers again within the read
    // timeout with a message about the network, keeps its inputs and wrote nothing; once the
    // network is back, one save writes one receipt.
    void networkGoesSilent()
    {
        SaveOutcome first;
        QString amount;
        SaveOutcome second;
        inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, m_project, [&](TReceiveForm &f) {
            viaDialog<TReceiveEditForm>(f, true, [&](TReceiveEditForm &e) {
                retype(e.SPReceiveMoney, QStringLiteral("750"));
                m_proxy->arm(TcpProxy::Fault::StopForwarding);
                first = pressSave(e);
                amount = e.SPReceiveMoney->text();
                m_proxy->disarm();
                if (first.stillOpen) second = attemptSave(e);
            });
        });
        QVERIFY2(first.elapsedMs < (ServerWait::ReadSeconds + 6) * 1000,
                 qPrintable(QString::number(first.elapsedMs)));
        QCOMPARE(first.messages.size(), 2);
        QVERIFY2(first.messages[1].contains(QStringLiteral("ไม่ตอบภายใน")), qPrintable(first.messages[1]));
        QVERIFY(first.stillOpen);
        QCOMPARE(amount, QStringLiteral("750.00"));
        QCOMPARE(second.messages, QStringList({kConfirm, kSaved}));
        const int stored = receipts(m_db);
        QCOMPARE(stored, 1);
        DrillLog::record("network: goes silent during a save", 1, stored, qAbs(stored - 1));
    }

private:
    QString m_db;
    std::unique_ptr<TcpProxy> m_proxy;
    std::unique_ptr<TDataModule1> m_module;
    qint32 m_project = 0;
    QTemporaryDir m_config, m_files;
};

QTEST_MAIN(TestDrillNetwork)
#include "tst_drill_network.moc"
