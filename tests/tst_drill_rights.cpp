// A clerk whose rights on the receipt table were taken away, one right at a time: the server's
// refusal is shown, the ledger and the dialog stay usable, and nothing in the table changes.
#include "DrillLog.h"
#include "LedgerDriver.h"
#include "LedgerFixture.h"
#include "ReceiveEditU.h"
#include "ReceiveU.h"
#include "TestDb.h"
#include "core/DBModule.h"

#include <memory>

using namespace LedgerFixture;
using namespace LedgerDriver;

namespace {

const QString kUser = QStringLiteral("drill_limited");
const QString kPassword = QStringLiteral("Limited-pw-41d0");

} // namespace

class TestDrillRights : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The table starts with one receipt of 100, so that edit and delete have a target and a change
    // to it can be noticed.
    void init()
    {
        m_db = TestDb::freshDatabase();
        m_project = addProject(m_db, QStringLiteral("S-01"), QStringLiteral("อาคาร"));
        m_kept = addReceipt(m_db, m_project, QDate::currentDate(), "100");
    }

    // Each row pairs the right that is withheld with the action that needs it and the server's
    // words of refusal. The open action has no step of its own, since opening the ledger already
    // reads the table.
    void refused_data()
    {
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("action"); // add, edit, delete, open
        QTest::addColumn<QString>("refusal");
        QTest::newRow("no insert") << "insert"
                                   << "add"
                                   << "INSERT command denied";
        QTest::newRow("no update") << "update"
                                   << "edit"
                                   << "UPDATE command denied";
        QTest::newRow("no delete") << "delete"
                                   << "delete"
                                   << "DELETE command denied";
        QTest::newRow("no select") << "select"
                                   << "open"
                                   << "SELECT command denied";
    }
    void refused()
    {
        QFETCH(QString, right);
        QFETCH(QString, action);
        QFETCH(QString, refusal);
        QStringList rights{QStringLiteral("select"), QStringLiteral("insert"), QStringLiteral("update"),
                           QStringLiteral("delete")};
        // Leaves the other three: for "insert", the clerk keeps select, update and delete.
        rights.removeAll(right);
        // Replacing the account also discards its old grants. A row that fails a check returns
        // before the drop at the end, so the account may still exist here.
        TestDb::exec(m_db, QStringLiteral("create or replace user '%1'@'localhost' identified by '%2'")
                               .arg(kUser, kPassword));
        // Full rights on the other tables, so that a refusal can come only from the receipt table.
        for (const char *table : {"projects", "payments", "category", "payment_type"})
            TestDb::exec(m_db,
                         QStringLiteral("grant select, insert, update, delete on `%1`.%2 to '%3'@'localhost'")
                             .arg(m_db, QString::fromLatin1(table), kUser));
        TestDb::exec(m_db, QStringLiteral("grant %1 on `%2`.receive to '%3'@'localhost'")
                               .arg(rights.join(QStringLiteral(", ")), m_db, kUser));
        // Takes over root's connection settings and swaps just the account, which exists for
        // localhost alone.
        ConnectionConfig c = TestDb::rootConfig(m_db);
        c.username = kUser;
        c.password = kPassword;
        TDataModule1 module(c);
        // Read through TestDb and not through the clerk's module, which could not read the table
        // at all in the "no select" row.
        const QStringList before = TestDb::rows(m_db, QStringLiteral("select * from receive"));

        QList<Msg::Shown> shown;
        // The starting values are ones the checks reject: if the callback below never ran,
        // ledgerOpen would stay false and listed would stay -1, which matches neither 0 nor 1.
        bool dialogOpen = false;
        bool ledgerOpen = false;
        QString amount;
        int listed = -1;
        // In place before the ledger opens, because in the "no select" row the refusal comes
        // during opening.
        Msg::Recorder rec;
        rec.answerNext(Msg::Answer::Yes);
        inLedger<TReceiveForm>(module, &TReceiveForm::receive_project_id, m_project, [&](TReceiveForm &f) {
            if (action == QLatin1String("add") || action == QLatin1String("edit")) {
                if (action == QLatin1String("edit"))
                    QVERIFY(f.grid()->setFocusedRow(f.dataset()->findKey(m_kept)));
                // The second argument is true for a new receipt and false for an edit, which works
                // on the focused row; hence the focus is first put on the kept receipt.
                viaDialog<TReceiveEditForm>(f, action == QLatin1String("add"), [&](TReceiveEditForm &e) {
                    // Differs from the stored 100, so an update that got through would show in the
                    // final comparison.
                    retype(e.SPReceiveMoney, QStringLiteral("555"));
                    QTest::mouseClick(e.BtnSave, Qt::LeftButton);
                    // Visibility and amount are read before reject() closes the dialog: after the
                    // refusal it must still be open with the typed value, formatted as 555.00.
                    dialogOpen = e.isVisible();
                    amount = e.SPReceiveMoney->text();
                    e.reject();
                });
            } else if (action == QLatin1String("delete")) {
                // A failure here leaves only the lambda, before ledgerOpen is set.
                QVERIFY(f.grid()->setFocusedRow(f.dataset()->findKey(m_kept)));
                f.ActDeleteExecute();
            }
            // Taken while the form still exists; the checks themselves come after the ledger has
            // closed.
            ledgerOpen = f.isVisible();
            listed = f.dataset()->rowCount();
        });
        shown = rec.shown();
        QStringList texts;
        for (const Msg::Shown &s : shown)
            texts << s.text;
        // The texts are joined so the refusal may stand in any message, whatever was shown before
        // it.
        QVERIFY2(texts.join(QLatin1Char('\n')).contains(refusal), qPrintable(texts.join(QLatin1Char('\n'))));
        QVERIFY(!texts.contains(QStringLiteral("บันทึกสำเร็จ")));
        QVERIFY(!texts.contains(QStringLiteral("ลบสำเร็จ")));
        QVERIFY(ledgerOpen);
        if (action == QLatin1String("add") || action == QLatin1String("edit")) {
            QVERIFY(dialogOpen);
            QCOMPARE(amount, QStringLiteral("555.00"));
        }
        // The ledger still lists what it listed (nothing when it could not read at all).
        QCOMPARE(listed, action == QLatin1String("open") ? 0 : 1);
        const QStringList after = TestDb::rows(m_db, QStringLiteral("select * from receive"));
        // Whole rows are compared, so a changed amount is caught even when the number of receipts
        // is the same.
        QCOMPARE(after, before);
        DrillLog::record("rights revoked", 1, after.size(), qAbs(after.size() - before.size()));
        TestDb::exec(m_db, QStringLiteral("drop user '%1'@'localhost'").arg(kUser));
    }

private:
    QString m_db;
    qint32 m_project = 0;
    // Id of the receipt made by init, the target of edit and delete.
    qint32 m_kept = 0;
};

QTEST_MAIN(TestDrillRights)
#include "tst_drill_rights.moc"
