/*
 * Drives the payment ledger form and its edit dialog against a real database and compares what
 * they show with the rows SQL reads back. init builds a fresh database and module for each test,
 * with two projects, two categories and two payment types. Except for the launcher's, the tests
 * open the ledger on m_project through inLedger and, where a payment is entered or edited, open
 * the dialog from inside it through viaDialog. Widgets are touched only inside those callbacks,
 * which copy what they see into locals. The QCOMPARE and QVERIFY checks follow once the form is
 * done with, because a failing one returns only from the function it stands in and inside a lambda
 * would not end the test.
 */
#include "Inputs.h"
#include "LedgerDriver.h"
#include "LedgerFixture.h"
#include "PaymentEditU.h"
#include "PaymentU.h"
#include "TestDb.h"
#include "core/DBModule.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <memory>

using namespace LedgerFixture;
using namespace LedgerDriver;

namespace {

// The question and the confirmation a successful save is expected to show, in this order.
const QString kConfirm = QStringLiteral("ยืนยันการบันทึก");
const QString kSaved = QStringLiteral("บันทึกสำเร็จ");

QDate today()
{
    return QDate::currentDate();
}

// Picks the pick list's entry with this text, as a click in its list does.
void pick(DbLookupCombo *list, const QString &text)
{
    // Without a match findText gives -1, and the check below marks the test failed before an index
    // of -1 could clear the selection. It leaves only pick, so the calling lambda still runs on.
    const int at = list->findText(text);
    QVERIFY2(at >= 0, qPrintable(text));
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is emitted by
    // hand after the index is set; otherwise a handler connected to it would not run.
    list->setCurrentIndex(at);
    Q_EMIT list->activated(at);
}

// Reads the sum from the ledger's footer rather than adding up the rows, so the tests check the
// figure the user sees.
MoneyTotal total(TPaymentForm &f)
{
    return footerTotal(f, QStringLiteral("pay_value"));
}

} // namespace

class TestPayments : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before every test function and again before every data row, so no payment
    // from one row reaches the next and the generated keys start over.
    void init()
    {
        m_db = TestDb::freshDatabase();
        m_module = std::make_unique<TDataModule1>(TestDb::rootConfig(m_db));
        m_project = addProject(m_db, QStringLiteral("P-01/2567"), QStringLiteral("ระบบประปาหมู่บ้าน"));
        m_other = addProject(m_db, QStringLiteral("P-02/2567"), QStringLiteral("ศาลาประชาคม"));
        // The order matters: pickLists expects key 1 for the first category and 2 for the second,
        // and 3 for the one it adds itself. The payment types below get their keys explicitly.
        TestDb::exec(m_db, "insert into category (category) values ('วัสดุก่อสร้าง'), ('ค่าแรง')");
        TestDb::exec(m_db,
                     "insert into payment_type (payment_type_id, payment_type_name) values (1, 'เงินสด'), "
                     "(2, 'เช็ค')");
    }
    // Runs after a failed test too, so the old module is gone before the next init makes its
    // database.
    void cleanup() { m_module.reset(); }

    // The export entry proposes the ledger's own file name and writes the rows shown.
    void exportProposesItsFileName()
    {
        // Dated today because the ledger opens on today's range; an older payment would not be
        // among the rows exported.
        addPayment(m_db, m_project, QDate::currentDate(), "1500");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.xls"));
        ExportOutcome out;
        inLedger<TPaymentForm>(*m_module, &TPaymentForm::payment_project_id, m_project,
                               [&](TPaymentForm &f) { out = exportTo(f, path); });
        QCOMPARE(out.asked.proposedName, QStringLiteral("รายการจ่าย.xls"));
        QCOMPARE(out.asked.defaultSuffix, QStringLiteral("xls"));
        // Messages are allowed here as long as none is an error; the file itself is checked next.
        for (const Msg::Shown &m : out.shown)
            QVERIFY2(m.icon != Msg::Icon::Error, qPrintable(m.text));
        QVERIFY(QFileInfo(path).size() > 0);
        QCOMPARE(sheetNames(path), QStringList{QStringLiteral("รายการจ่าย")});
    }

    // Whatever the range, only the ledger's own project's payments are listed and totalled.
    void onlyTheProjectsPayments_data()
    {
        QTest::addColumn<int>("fromDays");
        QTest::addColumn<int>("rows");
        QTest::addColumn<qint64>("baht");
        // Today's payments of the project are 300 + 200 = 500; the year's range adds the 1000 paid
        // 100 days ago, giving 1500. Letting the other project in would give 1499 and 3387
        // instead.
        QTest::newRow("today, as opened") << 0 << 2 << qint64(500);
        QTest::newRow("the last year") << -365 << 3 << qint64(1500);
    }
    void onlyTheProjectsPayments()
    {
        QFETCH(int, fromDays);
        QFETCH(int, rows);
        QFETCH(qint64, baht);
        addPayment(m_db, m_project, today(), "300");
        addPayment(m_db, m_project, today(), "200");
        addPayment(m_db, m_project, today().addDays(-100), "1000");
        addPayment(m_db, m_other, today(), "999");
        addPayment(m_db, m_other, today().addDays(-100), "888");
        QStringList projects;
        MoneyTotal listed;
        inLedger<TPaymentForm>(*m_module, &TPaymentForm::payment_project_id, m_project, [&](TPaymentForm &f) {
            // An offset of 0 leaves the range untouched, so that row tests the one the form opens
            // with.
            if (fromDays) chooseRange(f, today().addDays(fromDays), today());
            Dataset *d = f.dataset();
            // Collects the project of each listed row, so that the size below proves how many rows
            // there are and the count proves that each belongs to m_project.
            for (int r = 0; r < d->rowCount(); ++r)
                projects << d->value(r, d->indexOf(QStringLiteral("project_id"))).toString();
            listed = total(f);
        });
        QCOMPARE(projects.size(), rows);
        QCOMPARE(projects.count(QString::number(m_project)), rows);
        QCOMPARE(listed, Money::fromBaht(baht));
    }

    // A new payment keeps its presets unless changed; the optional category, type and
    // requisition number left empty stay NULL.
    void newPaymentKeepsPresets()
    {
        QString code, name, focus, selected, amount;
        QDate date;
        // Starts at -1, which no check below accepts, so a dialog that never opened cannot pass
        // for one showing entry 0.
        int category = -1, type = -1;
        SaveOutcome outcome;
        int listed = -1;
        inLedger<TPaymentForm>(*m_module, &TPaymentForm::payment_project_id, m_project, [&](TPaymentForm &f) {
            viaDialog<TPaymentEditForm>(f, true, [&](TPaymentEditForm &e) {
                code = e.TxtProjectCodeEdit->text();
                name = e.MemProjectNameEdit->toPlainText();
                date = e.DatePayment->date();
                category = e.LCCategory->currentIndex();
                type = e.CboPaymentType->currentIndex();
                // focusWidget is null when nothing has the focus; the name then stays empty and
                // the comparison fails instead of the test crashing.
                focus = e.focusWidget() ? e.focusWidget()->objectName() : QString();
                // Compared with the whole text below: the preset amount must be fully selected, so
                // that typing replaces it.
                selected = e.SPPaymentMoney->selectedText();
                amount = e.SPPaymentMoney->text();
                // The amount is the only field changed; the payee, detail and date in the saved
                // row therefore come from the presets.
                retype(e.SPPaymentMoney, "800");
                outcome = attemptSave(e, e.SPPaymentMoney);
            });
            // Read after the dialog has closed but in the same open ledger, so the new payment
            // must appear without reopening it.
            listed = f.dataset()->rowCount();
        });
        QCOMPARE(code, QStringLiteral("P-01/2567"));
        QCOMPARE(name, QStringLiteral("ระบบประปาหมู่บ้าน"));
        QCOMPARE(date, today());
        QCOMPARE(category, 0);
        QCOMPARE(type, 0);
        QCOMPARE(focus, QStringLiteral("SPPaymentMoney"));
        QCOMPARE(selected, amount);
        QCOMPARE(amount, QStringLiteral("0.00"));
        QCOMPARE(outcome.messages, QStringList({kConfirm, kSaved}));
        // pay_user is root because the module connects with rootConfig. The three NULLs show that
        // untouched optional fields are not stored as 0 or as empty text.
        QCOMPARE(TestDb::rows(m_db, "select project_id, pay_to, pay_date, pay_detail, pay_value, pay_user, "
                                    "draw_ref_no, pay_type, category from payments"),
                 QStringList{QStringLiteral("%1|ผู้รับเหมา|%2|ค่าใช้จ่าย|800.0000|root|NULL|NULL|NULL")
                                 .arg(m_project)
                                 .arg(sqlDate(today()))});
        QCOMPARE(listed, 1);
    }

    // Each row leaves the dialog invalid and names the message expected and the field that must
    // get the focus. "clear" lists the fields to empty; where the amount is not the point it is a
    // valid 500, so that it cannot be the reason for the refusal.
    void checks_data()
    {
        QTest::addColumn<QString>("clear");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("date empty") << "date"
                                    << "500"
                                    << "วันที่เริ่มต้นต้องไม่เป็นค่าว่าง"
                                    << "DatePayment";
        QTest::newRow("pay-to empty") << "payee"
                                      << "500"
                                      << "ผู้รับเงินต้องไม่เป็นค่าว่าง"
                                      << "TxtPaymentName";
        QTest::newRow("details empty") << "detail"
                                       << "500"
                                       << "คำอธิยายต้องไม่เป็นค่าว่าง"
                                       << "TxtPaymentDetail";
        // An emptied amount and a 0 are refused with different messages, hence this row and the
        // next.
        QTest::newRow("amount empty") << ""
                                      << ""
                                      << "มูลค่าต้องไม่เป็นค่าว่าง"
                                      << "SPPaymentMoney";
        QTest::newRow("preset 0 kept") << ""
                                       << "0"
                                       << "มูลค่าต้องไม่เป็น 0"
                                       << "SPPaymentMoney";
        // Payee, details and amount are all empty here; only the payee's message may come, which
        // fixes the order of the checks.
        QTest::newRow("payee checked before details") << "payee,detail"
                                                      << ""
                                                      << "ผู้รับเงินต้องไม่เป็นค่าว่าง"
                                                      << "TxtPaymentName";
    }
    void checks()
    {
        QFETCH(QString, clear);
        QFETCH(QString, amount);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        SaveOutcome outcome;
        inLedger<TPaymentForm>(*m_module, &TPaymentForm::payment_project_id, m_project, [&](TPaymentForm &f) {
            viaDialog<TPaymentEditForm>(f, true, [&](TPaymentEditForm &e) {
                // Matches by substring, so "payee,detail" empties both fields while an empty
                // string empties none.
                if (clear.contains("date")) retype(e.DatePayment, QString());
                if (clear.contains("payee")) retype(e.TxtPaymentName, QString());
                if (clear.contains("detail")) retype(e.TxtPaymentDetail, QString());
                retype(e.SPPaymentMoney, amount);
                outcome = attemptSave(e);
            });
        });
        expectRefused(outcome, message, focus);
        // A refusal must also leave the table untouched, not merely show its message.
        QCOMPARE(TestDb::scalar(m_db, "select count(*) from payments").toInt(), 0);
    }

    // The pick lists store their keys; a payment naming a category that no longer exists shows
    // an empty category and keeps its id unless another is picked. Each dialog reads the
    // categories afresh, so one added meanwhile is offered.
    void pickLists_data()
    {
        // Goes into the insert as SQL text, so "NULL" is a real NULL and "42" a key that no
        // category has. "expected" is pay_type|category as stored after the save.
        QTest::addColumn<QString>("storedCategory");
        QTest::addColumn<QString>("pickCategory");
        QTest::addColumn<QString>("pickType");
        QTest::addColumn<bool>("shownEmpty");
        QTest::addColumn<QString>("expected");
        // Picking the second category and the second type turns 1|NULL into 2|2.
        QTest::newRow("pick both") << "NULL"
                                   << "ค่าแรง"
                                   << "เช็ค" << true << "2|2";
        QTest::newRow("deleted category kept") << "42"
                                               << ""
                                               << "" << true << "1|42";
        QTest::newRow("deleted category replaced") << "42"
                                                   << "วัสดุก่อสร้าง"
                                                   << "" << true << "1|1";
        QTest::newRow("existing category kept") << "2"
                                                << ""
                                                << "" << false << "1|2";
        QTest::newRow("category cleared") << "2"
                                          << "(empty)"
                                          << "" << false << "1|NULL";
        QTest::newRow("category added meanwhile") << "NULL"
                                                  << "ค่าขนส่ง"
                                                  << "" << true << "1|3";
    }
    void pickLists()
    {
        QFETCH(QString, storedCategory);
        QFETCH(QString, pickCategory);
        QFETCH(QString, pickType);
        QFETCH(bool, shownEmpty);
        QFETCH(QString, expected);
        // Every row starts with payment type 1, so the expected type stays 1 unless pickType names
        // another.
        const qint32 id = addPayment(m_db, m_project, today(), "100", storedCategory, "1");
        bool emptyAtOpen = false;
        inLedger<TPaymentForm>(*m_module, &TPaymentForm::payment_project_id, m_project, [&](TPaymentForm &f) {
            // Added after the ledger has opened and before the dialog does, so the dialog can
            // offer it only by reading the categories itself.
            TestDb::exec(m_db, "insert into category (category) values ('ค่าขนส่ง')");
            // The dialog edits the focused row, so the payment is focused first; the false below
            // asks for an edit where true asks for a new payment.
            f.grid()->setFocusedRow(f.dataset()->findKey(id));
            viaDialog<TPaymentEditForm>(f, false, [&](TPaymentEditForm &e) {
                // Entry 0 is the blank one. It is read before anything is picked, since a pick
                // would hide what the dialog opened with.
                emptyAtOpen = e.LCCategory->currentIndex() == 0;
                // An empty string means leave the list alone, so choosing the blank entry needs
                // the marker "(empty)", which is turned into an empty text for pick.
                if (!pickCategory.isEmpty())
                    pick(e.LCCategory, pickCategory == "(empty)" ? QString() : pickCategory);
                if (!pickType.isEmpty()) pick(e.CboPaymentType, pickType);
                attemptSave(e);
            });
        });
        QCOMPARE(emptyAtOpen, shownEmpty);
        QCOMPARE(
            TestDb::rows(m_db,
                         QStringLiteral("select pay_type, category from payments where pay_id = %1").arg(id)),
            QStringList{expected});
    }

    // Deleting asks first; Yes removes the row and the footer drops by its amount at once.
    void deleteLowersTotal_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void deleteLowersTotal()
    {
        QFETCH(bool, yes);
        // The footer starts at 300.25 + 200.50 = 500.75; deleting the second payment must leave
        // 300.25, and answering No must leave it as it was.
        addPayment(m_db, m_project, today(), "300.25");
        const qint32 gone = addPayment(m_db, m_project, today(), "200.50");
        MoneyTotal before, after;
        QStringList messages;
        inLedger<TPaymentForm>(*m_module, &TPaymentForm::payment_project_id, m_project, [&](TPaymentForm &f) {
            before = total(f);
            f.grid()->setFocusedRow(f.dataset()->findKey(gone));
            Msg::Recorder rec;
            // The answer is queued before the delete runs, because the question comes up inside
            // ActDeleteExecute.
            rec.answerNext(yes ? Msg::Answer::Yes : Msg::Answer::No);
            f.ActDeleteExecute();
            messages = rec.firstLines();
            // Read from the form still open, so the footer has to follow the delete without a
            // reload by the test.
            after = total(f);
        });
        QCOMPARE(before.toDecimalString(), QStringLiteral("500.7500"));
        QCOMPARE(after.toDecimalString(), yes ? QStringLiteral("300.2500") : QStringLiteral("500.7500"));
        // After a No only the question may have been shown, with no report of success.
        QCOMPARE(messages, yes ? QStringList({"ยืนยันการลบ", "ลบสำเร็จ"}) : QStringList({"ยืนยันการลบ"}));
        QCOMPARE(TestDb::scalar(m_db, "select count(*) from payments").toInt(), yes ? 1 : 2);
    }

    // Goes through the main form's button instead of inLedger. It uses the second project, so a
    // ledger that always opened on the first would be caught.
    void launcherOpensPaymentLedger()
    {
        QString code, name;
        const auto shown = launch<TPaymentForm>(&TMainForm::BtnPaymentClick, m_other, [&](TPaymentForm &l) {
            code = l.TxtProjectCode->text();
            name = l.MemProjectName->text();
        });
        QVERIFY(shown.isEmpty());
        QCOMPARE(code, QStringLiteral("P-02/2567"));
        QCOMPARE(name, QStringLiteral("ศาลาประชาคม"));
    }

private:
    QString m_db;
    std::unique_ptr<TDataModule1> m_module;
    // Keys of the two projects, set anew by init. Ledgers are opened on m_project, while payments
    // booked on m_other must stay out of its list and total.
    qint32 m_project = 0;
    qint32 m_other = 0;
};

// The forms are widgets and need the full application object this macro creates.
QTEST_MAIN(TestPayments)
#include "tst_payments.moc"
