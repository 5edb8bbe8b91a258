// Two people on one database: each clerk's window works on what it read, and nothing one of them
// saved is lost or doubled by what the other does.
#include "Dataset.h"
#include "DrillLog.h"
#include "EditFormBase.h"
#include "Errors.h"
#include "Inputs.h"
#include "LedgerDriver.h"
#include "LedgerFixture.h"
#include "ReceiveEditU.h"
#include "ReceiveU.h"
#include "TableFacts.h"
#include "TestDb.h"
#include "core/DBModule.h"

#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <memory>
#include <thread>

using namespace LedgerFixture;
using namespace LedgerDriver;

namespace {

const QString kConfirm = QStringLiteral("ยืนยันการบันทึก");
const QString kSaved = QStringLiteral("บันทึกสำเร็จ");
const QString kDeleted = QStringLiteral("ลบสำเร็จ");

QDate today()
{
    return QDate::currentDate();
}

int count(const QString &db, const QString &where)
{
    return TestDb::scalar(db, QStringLiteral("select count(*) from receive ") + where).toInt();
}

using TestDb::sessionId;

// Another client that holds the receipt table locked, waits until the given session is stuck
// behind the lock, ends that session and lets the table go: a write cut off after it was sent.
class LockAndKill
{
public:
    LockAndKill(const QString &db, qlonglong victim)
    {
        m_thread = std::thread([this, db, victim] {
            Connection other;
            TestDb::configure(other, db);
            auto none = [](const QVector<ResultColumn> &c) {
                return QVector<FieldType>(c.size(), FieldType::Text);
            };
            try {
                other.select(QStringLiteral("lock tables receive write"), {}, none);
                m_locked = true;
                // Bounded: 20 s at most, then the lock goes and the test fails on its own.
                for (int i = 0; i < 800 && !m_killed; ++i) {
                    const QVector<Row> r = other.select(
                        QStringLiteral(
                            "select count(*) from information_schema.processlist where id = %1 and "
                            "state like '%%lock%%'")
                            .arg(victim),
                        {}, none);
                    if (!r.isEmpty() && r.first().value(0).toInt() > 0) {
                        other.select(QStringLiteral("kill %1").arg(victim), {}, none);
                        m_killed = true;
                    } else {
                        QThread::msleep(25);
                    }
                }
                other.select(QStringLiteral("unlock tables"), {}, none);
            } catch (const AppError &e) {
                qWarning("the other client failed: %s", e.what());
                m_locked = true;
            }
        });
        QElapsedTimer t;
        t.start();
        while (!m_locked && t.elapsed() < 10000)
            QThread::msleep(5);
    }
    ~LockAndKill() { finish(); }
    // Waits for the other client to be done: the victim's statement can fail before the
    // thread has heard back from its kill, so the answer is only final once it has ended.
    bool killed()
    {
        finish();
        return m_killed;
    }

private:
    void finish()
    {
        if (m_thread.joinable()) m_thread.join();
    }

    std::atomic<bool> m_locked{false};
    std::atomic<bool> m_killed{false};
    std::thread m_thread;
};

} // namespace

class TestTwoClerks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_db = TestDb::freshDatabase();
        m_module = std::make_unique<TDataModule1>(TestDb::rootConfig(m_db));
        m_project = addProject(m_db, QStringLiteral("R-01/2567"), QStringLiteral("อาคารเรียน"));
        m_other = std::make_unique<Connection>();
        TestDb::configure(*m_other, m_db);
    }
    void cleanup()
    {
        m_other.reset();
        m_module.reset();
    }

    // Clerk A opened a receipt and changes its text; clerk B, on another session, saves a
    // change of the same receipt first. A's save is refused with its own message, A's dialog
    // stays open with A's text, and the receipt holds B's change alone. In the other order B
    // is the one refused.
    void changedMeanwhileIsNeverOverwritten_data()
    {
        QTest::addColumn<bool>("otherFirst");
        QTest::newRow("the other clerk saves first") << true;
        QTest::newRow("this clerk saves first") << false;
    }
    void changedMeanwhileIsNeverOverwritten()
    {
        QFETCH(bool, otherFirst);
        const qint32 id = addReceipt(m_db, m_project, today(), "100", QStringLiteral("งวดที่ 1"));
        Dataset b(m_other.get());
        b.setSql(QStringLiteral("select * from receive\n&condition"));
        // As the receipt dialog declares them.
        b.setFields(TableFacts::fieldDefs(TableFacts::receive));
        b.setMacro(QStringLiteral("condition"), Condition::key(KeyTable::Receive, id));
        b.open();
        b.edit();
        b.setFieldValue(QStringLiteral("receive_value"), QVariant::fromValue(Money::fromBaht(250)));

        SaveOutcome a;
        QString textAfter;
        QString otherFailure;
        inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, m_project, [&](TReceiveForm &f) {
            viaDialog<TReceiveEditForm>(f, false, [&](TReceiveEditForm &e) {
                retype(e.TxtReceiveName, QStringLiteral("edited"));
                if (otherFirst) b.post();
                a = pressSave(e);
                textAfter = e.TxtReceiveName->text();
                if (a.stillOpen) e.reject();
            });
        });
        if (!otherFirst) {
            try {
                b.post();
            } catch (const StaleRowError &e) {
                otherFailure = e.message();
            }
        }
        const QString changed = StaleRowError::messageFor(StaleRowError::Reason::Changed);
        if (otherFirst) {
            QCOMPARE(a.messages, QStringList({kConfirm, changed}));
            QVERIFY(a.stillOpen);
            QCOMPARE(textAfter, QStringLiteral("edited"));
            QCOMPARE(TestDb::rows(m_db, "select receive_text, receive_value from receive"),
                     QStringList{QStringLiteral("งวดที่ 1|250.0000")});
        } else {
            QCOMPARE(a.messages, QStringList({kConfirm, kSaved}));
            QCOMPARE(otherFailure, changed);
            QCOMPARE(b.state(), Dataset::State::Edit);
            QCOMPARE(TestDb::rows(m_db, "select receive_text, receive_value from receive"),
                     QStringList{QStringLiteral("edited|100.0000")});
        }
        DrillLog::record("two clients: a change saved meanwhile", 1, 1, 0);
    }

    // One clerk deletes a receipt the other still lists: deleting it again says it was gone
    // (never "ลบสำเร็จ") and the list is read again; saving an edit of it says the same and keeps
    // the dialog. Nothing comes back to the table.
    void deletedMeanwhile_data()
    {
        QTest::addColumn<bool>("viaEdit");
        QTest::newRow("deleted again") << false;
        QTest::newRow("edited and saved") << true;
    }
    void deletedMeanwhile()
    {
        QFETCH(bool, viaEdit);
        const qint32 gone = addReceipt(m_db, m_project, today(), "100");
        const qint32 kept = addReceipt(m_db, m_project, today(), "200");
        QStringList messages;
        bool dialogOpen = false;
        int listed = -1;
        inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, m_project, [&](TReceiveForm &f) {
            QVERIFY(f.grid()->setFocusedRow(f.dataset()->findKey(gone)));
            m_other->exec(QStringLiteral("delete from receive where receive_id = :id"),
                          {{QStringLiteral("id"), gone}}, Connection::Kind::Write);
            Msg::Recorder rec;
            rec.answerNext(Msg::Answer::Yes);
            if (viaEdit) {
                const ModalStep edit = whenModal<TReceiveEditForm>([&](TReceiveEditForm &e) {
                    retype(e.SPReceiveMoney, QStringLiteral("300"));
                    QTest::mouseClick(e.BtnSave, Qt::LeftButton);
                    dialogOpen = e.isVisible();
                    if (dialogOpen) e.reject();
                });
                f.ActEditExecute();
                QVERIFY2(!edit.ran(), "the dialog opened on a row that is gone");
            } else {
                f.ActDeleteExecute();
            }
            messages = rec.firstLines();
            listed = f.dataset()->rowCount();
        });
        const QString goneText = StaleRowError::messageFor(StaleRowError::Reason::Gone);
        if (viaEdit) {
            // The dialog opens on a fresh read, which finds nothing: said before any save.
            QVERIFY(!messages.contains(kSaved));
            QVERIFY(messages.contains(goneText));
        } else {
            QCOMPARE(messages, QStringList({QStringLiteral("ยืนยันการลบ"), goneText}));
            QCOMPARE(listed, 1);
        }
        QCOMPARE(TestDb::rows(m_db, "select receive_id, receive_value from receive"),
                 QStringList{QStringLiteral("%1|200.0000").arg(kept)});
        Q_UNUSED(dialogOpen);
        DrillLog::record("two clients: deleted meanwhile", 1, 2, 0);
    }

    // An edit dialog already open when the other clerk deletes the receipt: the save is refused
    // as "gone", the dialog keeps its inputs, and the receipt is not written back.
    void deletedWhileTheDialogIsOpen()
    {
        const qint32 id = addReceipt(m_db, m_project, today(), "100");
        SaveOutcome a;
        QString amount;
        inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, m_project, [&](TReceiveForm &f) {
            QVERIFY(f.grid()->setFocusedRow(f.dataset()->findKey(id)));
            viaDialog<TReceiveEditForm>(f, false, [&](TReceiveEditForm &e) {
                retype(e.SPReceiveMoney, QStringLiteral("300"));
                m_other->exec(QStringLiteral("delete from receive"), {}, Connection::Kind::Write);
                a = pressSave(e);
                amount = e.SPReceiveMoney->text();
                if (a.stillOpen) e.reject();
            });
        });
        QCOMPARE(a.messages, QStringList({kConfirm, StaleRowError::messageFor(StaleRowError::Reason::Gone)}));
        QVERIFY(a.stillOpen);
        QCOMPARE(amount, QStringLiteral("300.00"));
        QCOMPARE(count(m_db, QString()), 0);
        DrillLog::record("two clients: deleted while the dialog is open", 1, 1, 0);
    }

    // Both clerks add a receipt at the same time: two rows, two keys, each clerk holding its own.
    void bothInsertAtOnce()
    {
        auto receipts = [&](Connection *c) {
            auto d = std::make_unique<Dataset>(c);
            d->setSql(QStringLiteral("select * from receive\n&condition"));
            d->setFields(
                TableFacts::fieldDefs(TableFacts::receive, {"receive_id", "project_id", "receive_value"}));
            d->setMacro(QStringLiteral("condition"), Condition());
            d->openEmpty();
            d->append();
            return d;
        };
        auto a = receipts(m_module->UniConnection1.get());
        auto b = receipts(m_other.get());
        a->setFieldValue(QStringLiteral("project_id"), m_project);
        b->setFieldValue(QStringLiteral("project_id"), m_project);
        a->setFieldValue(QStringLiteral("receive_value"), QVariant::fromValue(Money::fromBaht(1)));
        b->setFieldValue(QStringLiteral("receive_value"), QVariant::fromValue(Money::fromBaht(2)));
        a->post();
        b->post();
        const QVariant ka = a->currentKey();
        const QVariant kb = b->currentKey();
        QVERIFY(!ka.isNull() && !kb.isNull() && ka != kb);
        QCOMPARE(
            TestDb::rows(m_db, QStringLiteral("select receive_id, receive_value from receive order by 1")),
            QStringList(
                {QStringLiteral("%1|1.0000").arg(ka.toInt()), QStringLiteral("%1|2.0000").arg(kb.toInt())}));
        DrillLog::record("two clients: both insert at once", 1, 2, 0);
    }

    // The other clerk holds the receipt's row locked in an open transaction: the save waits a
    // short while, then says the record is in use and can be saved later; the dialog keeps the
    // amount and the row is unchanged. Once the other transaction ends, one save writes it.
    void rowLockedByAnOpenTransaction()
    {
        const qint32 id = addReceipt(m_db, m_project, QDate::currentDate(), "100");
        m_other->exec(QStringLiteral("start transaction"), {}, Connection::Kind::Read);
        m_other->exec(QStringLiteral("select * from receive where receive_id = :id for update"),
                      {{QStringLiteral("id"), id}}, Connection::Kind::Read);
        SaveOutcome first;
        QString amount;
        SaveOutcome second;
        inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, m_project, [&](TReceiveForm &f) {
            QVERIFY(f.grid()->setFocusedRow(f.dataset()->findKey(id)));
            viaDialog<TReceiveEditForm>(f, false, [&](TReceiveEditForm &e) {
                retype(e.SPReceiveMoney, QStringLiteral("300"));
                first = pressSave(e);
                amount = e.SPReceiveMoney->text();
                QCOMPARE(TestDb::rows(m_db, QStringLiteral("select receive_value from receive")),
                         QStringList{QStringLiteral("100.0000")});
                m_other->exec(QStringLiteral("rollback"), {}, Connection::Kind::Read);
                if (first.stillOpen) second = attemptSave(e);
            });
        });
        QVERIFY2(first.elapsedMs < (ServerWait::LockSeconds + 5) * 1000,
                 qPrintable(QString::number(first.elapsedMs)));
        QCOMPARE(first.messages.size(), 2);
        QVERIFY2(first.messages[1].contains(QStringLiteral("ผู้อื่นใช้งานอยู่")), qPrintable(first.messages[1]));
        QVERIFY(first.stillOpen);
        QCOMPARE(amount, QStringLiteral("300.00"));
        QCOMPARE(second.messages, QStringList({kConfirm, kSaved}));
        QCOMPARE(TestDb::rows(m_db, QStringLiteral("select receive_value from receive")),
                 QStringList{QStringLiteral("300.0000")});
        DrillLog::record("row locked by an open transaction", 1, 1, 0);
    }

    // A save cut off after it was sent: the server may or may not have the receipt. The dialog
    // says so, closes without sending it again and the ledger is read again, so what it lists
    // is what the table holds; a second press cannot add it twice.
    void unknownOutcomeIsNeverSentTwice()
    {
        QStringList messages;
        bool stillOpen = true;
        QStringList listed;
        bool killed = false;
        inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, m_project, [&](TReceiveForm &f) {
            viaDialog<TReceiveEditForm>(f, true, [&](TReceiveEditForm &e) {
                retype(e.SPReceiveMoney, QStringLiteral("1500"));
                Inputs::finishEditingAll(&e);
                const qlonglong session = sessionId(*m_module->UniConnection1);
                {
                    LockAndKill other(m_db, session);
                    Msg::Recorder rec;
                    rec.answerNext(Msg::Answer::Yes);
                    QTest::mouseClick(e.BtnSave, Qt::LeftButton);
                    messages = rec.texts();
                    killed = other.killed();
                }
                stillOpen = e.isVisible();
                if (stillOpen) {
                    // What a clerk would do next: press Save again.
                    Msg::Recorder rec;
                    rec.answerNext(Msg::Answer::Yes);
                    QTest::mouseClick(e.BtnSave, Qt::LeftButton);
                    e.reject();
                }
            });
            listed = listedValues(f, QStringLiteral("receive_id"));
        });
        QVERIFY(killed);
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages[0], kConfirm);
        QVERIFY2(messages[1].endsWith(TEditForm::unknownOutcomeNote()), qPrintable(messages[1]));
        QVERIFY(!stillOpen);
        QVERIFY(count(m_db, QString()) <= 1);
        QCOMPARE(listed, TestDb::rows(m_db, QStringLiteral("select receive_id from receive")));
        DrillLog::record("session killed during a save", 1, 1, qMax(0, count(m_db, QString()) - 1));
    }

private:
    QString m_db;
    std::unique_ptr<TDataModule1> m_module;
    std::unique_ptr<Connection> m_other;
    qint32 m_project = 0;
};

QTEST_MAIN(TestTwoClerks)
#include "tst_two_clerks.moc"
