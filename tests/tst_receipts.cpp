/*
 * Drives the receipts ledger and its edit dialog with clicks and keystrokes against a test
 * database, then compares what the screen showed with the rows stored. A test usually seeds rows
 * with addReceipt, opens the ledger through inLedger and, within that callback, the dialog through
 * viaDialog. What the widgets showed is copied into locals of the test, and most checks run once
 * the callbacks are done. Messages the program shows are captured by the helpers, by a
 * Msg::Recorder or by a test responder that answers in place of a user, so a responder or a modal
 * step has to be set up before the action that triggers it.
 */
#include "DateText.h"
#include "Inputs.h"
#include "LedgerDriver.h"
#include "LedgerFixture.h"
#include "ReceiveEditU.h"
#include "ReceiveU.h"
#include "TestDb.h"
#include "core/DBModule.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <memory>

using namespace LedgerFixture;
using namespace LedgerDriver;

namespace {

// These texts are compared whole with what the dialog shows, so a change of wording there has to
// be made here too. A save that goes through shows kConfirm and then kSaved, in that order; a zero
// amount shows kZero alone, with no question before it.
const QString kZero = QStringLiteral("มูลค่าต้องไม่เป็น 0");
const QString kEmptyAmount = QStringLiteral("มูลค่าต้องไม่เป็นค่าว่าง");
const QString kConfirm = QStringLiteral("ยืนยันการบันทึก");
const QString kSaved = QStringLiteral("บันทึกสำเร็จ");

// Test rows are dated relative to the current day, because the ledger opens on today's receipts
// and fixed dates would fall out of that range.
QDate today()
{
    return QDate::currentDate();
}

// Ids are sorted as text, so "10" comes before "9". An expected list has to be sorted the same way
// before comparing, and the order of rows on screen is not checked through this helper.
QStringList receiptIds(TReceiveForm &f)
{
    QStringList out = listedValues(f, QStringLiteral("receive_id"));
    std::sort(out.begin(), out.end());
    return out;
}

// Reads the total the ledger displays in its footer instead of adding up the rows, so a wrong
// footer shows up even when the right rows are listed.
MoneyTotal total(TReceiveForm &f)
{
    return footerTotal(f, QStringLiteral("receive_value"));
}

} // namespace

// Qt Test runs the private slots as tests, apart from init, cleanup and the slots ending in _data,
// which supply the rows for the slot of the same name. Each row is a separate run with its own
// init and cleanup, so no test can build on receipts left by another.
class TestReceipts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // m_project is the project whose ledger most tests open; m_other supplies receipts that must
    // stay out of that ledger, or a second project to choose.
    void init()
    {
        m_db = TestDb::freshDatabase();
        // The database has to exist first, since the module's configuration is made from m_db. The
        // session's user comes from this configuration too, which is why newReceipt expects "root"
        // in the stored row.
        m_module = std::make_unique<TDataModule1>(TestDb::rootConfig(m_db));
        m_project =
            addProject(m_db, QStringLiteral("R-01/2567"), QStringLiteral("อาคารเรียน 3 ชั้น โรงเรียนบ้านหนองบัว"));
        m_other = addProject(m_db, QStringLiteral("R-02/2567"), QStringLiteral("ถนนคอนกรีต"));
    }
    // Qt Test calls this after a failed test as well. Releasing the module here means the next
    // init() does not build a new one while the old one is still alive, as the plain assignment
    // there would.
    void cleanup() { m_module.reset(); }

    // The export entry proposes the ledger's own file name and writes the rows shown.
    void exportProposesItsFileName()
    {
        addReceipt(m_db, m_project, today(), "1500");
        // The directory and the exported file are deleted when this goes out of scope, so the file
        // has to be examined before the function ends.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.xls"));
        // Filled inside the callback and checked after it, because a failing QCOMPARE returns only
        // from the function it stands in; inside a lambda the rest of the test would carry on.
        ExportOutcome out;
        inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, m_project,
                               [&](TReceiveForm &f) { out = exportTo(f, path); });
        QCOMPARE(out.asked.proposedName, QStringLiteral("รายรับ.xls"));
        QCOMPARE(out.asked.defaultSuffix, QStringLiteral("xls"));
        // Other messages are allowed during an export; an error is not, and its text becomes the
        // failure message.
        for (const Msg::Shown &m : out.shown)
            QVERIFY2(m.icon != Msg::Icon::Error, qPrintable(m.text));
        // A missing file also has size 0, so this covers both a file that was not written and one
        // left empty.
        QVERIFY(QFileInfo(path).size() > 0);
        QCOMPARE(sheetNames(path), QStringList{QStringLiteral("รายรับ")});
    }

    // The ledger opens on today's receipts of its project, whatever range was shared before; a
    // chosen range lists that range, and the footer totals exactly the rows listed. Receipts of
    // other projects, and of a project since deleted, are never listed.
    void rangeFiltering_data()
    {
        // fromDays and toDays are offsets from today and are used only when search is true. The
        // expected column holds labels, not ids, because the ids are known only once
        // rangeFiltering has inserted the rows.
        QTest::addColumn<bool>("search");
        QTest::addColumn<int>("fromDays");
        QTest::addColumn<int>("toDays");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("sum");
        // The two receipts of today give 200.50 + 49.50 = 250.0000.
        QTest::newRow("opens on today") << false << 0 << 0 << QStringList{"today", "today2"} << "250.0000";
        QTest::newRow("range including yesterday")
            << true << -1 << 0 << QStringList{"yesterday", "today", "today2"} << "350.0000";
        QTest::newRow("yesterday only") << true << -1 << -1 << QStringList{"yesterday"} << "100.0000";
        // Ten days ago lies inside the fourteen, so the total is 250 + 100 + 1000 = 1350.0000.
        QTest::newRow("last two weeks")
            << true << -14 << 0 << QStringList{"yesterday", "today", "today2", "tenDaysAgo"} << "1350.0000";
        // The range runs from today back to yesterday. An inverted range is not an error: the list
        // is empty and the footer shows a plain zero.
        QTest::newRow("from after to lists nothing") << true << 0 << -1 << QStringList{} << "0.0000";
    }
    void rangeFiltering()
    {
        QFETCH(bool, search);
        QFETCH(int, fromDays);
        QFETCH(int, toDays);
        QFETCH(QStringList, expected);
        QFETCH(QString, sum);
        QHash<QString, QString> ids;
        ids["yesterday"] = QString::number(addReceipt(m_db, m_project, today().addDays(-1), "100"));
        ids["today"] = QString::number(addReceipt(m_db, m_project, today(), "200.50"));
        ids["today2"] = QString::number(addReceipt(m_db, m_project, today(), "49.50"));
        ids["tenDaysAgo"] = QString::number(addReceipt(m_db, m_project, today().addDays(-10), "1000"));
        // Dated today, so only the project filter keeps it out; if it slipped in, the opening
        // total would be 1249 instead of 250.
        addReceipt(m_db, m_other, today(), "999");
        const qint32 gone = addProject(m_db, "X-99", "ยกเลิกแล้ว");
        addReceipt(m_db, gone, today(), "5000");
        // Only the project row is deleted here. Its receipt of 5000 stays in the table, as the
        // last check of this test confirms.
        TestDb::exec(m_db, QStringLiteral("delete from projects where project_id = %1").arg(gone));
        // The shared range is set to cover every receipt inserted above. If the ledger opened on
        // it instead of on today, the "opens on today" row would also list yesterday and
        // tenDaysAgo.
        m_module->DateForm = today().addYears(-1).startOfDay();
        m_module->DateTo = today().addYears(1).startOfDay();

        QStringList shown;
        MoneyTotal listed;
        inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, m_project, [&](TReceiveForm &f) {
            if (search) chooseRange(f, today().addDays(fromDays), today().addDays(toDays));
            shown = receiptIds(f);
            listed = total(f);
        });
        QStringList want;
        // Turns the labels into the ids the inserts returned, then sorts them as receiptIds does.
        for (const QString &k : expected)
            want << ids[k];
        std::sort(want.begin(), want.end());
        QCOMPARE(shown, want);
        QCOMPARE(listed.toDecimalString(), sum);
        // The orphaned receipt must still exist; otherwise its absence from the list would say
        // nothing about how the ledger filters.
        QCOMPARE(TestDb::scalar(
                     m_db, QStringLiteral("select count(*) from receive where project_id = %1").arg(gone))
                     .toInt(),
                 1);
    }

    // Cancelling the date dialog keeps the range of the rows on screen, so the reload after an
    // add lists that same range.
    void cancelledSearchKeepsRange()
    {
        // Three days ago is inside the seven-day range chosen below but outside the ledger's
        // opening range of today. It is listed after the add only if the reload used the chosen
        // range; a fall back to today would leave one row instead of two.
        const qint32 old = addReceipt(m_db, m_project, today().addDays(-3), "300");
        QStringList afterAdd;
        inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, m_project, [&](TReceiveForm &f) {
            chooseRange(f, today().addDays(-7), today());
            // Set up before the search starts, because the date dialog is opened and closed within
            // MnSearchExecute.
            const ModalStep cancel = whenModal<TDateSearchForm>(
                [](TDateSearchForm &d) { QTest::mouseClick(d.BtnCancel, Qt::LeftButton); });
            f.MnSearchExecute();
            // A failure here leaves only the callback. afterAdd then stays empty, so the size
            // check after the ledger fails as well.
            QVERIFY(cancel.ran());
            viaDialog<TReceiveEditForm>(f, true, [](TReceiveEditForm &e) {
                retype(e.SPReceiveMoney, "10");
                attemptSave(e, e.SPReceiveMoney);
            });
            afterAdd = receiptIds(f);
        });
        QCOMPARE(afterAdd.size(), 2);
        QVERIFY(afterAdd.contains(QString::number(old)));
    }

    // A new receipt starts from the ledger's project and today, "ค่าจ้างก่อสร้าง", 0 and the session's user,
    // with the amount selected; the preset 0 cannot be saved; typing an amount then Enter goes
    // straight to the confirmation and stores the receipt, which the ledger then lists.
    // Save pressed again while "ยืนยันการบันทึก" is still up (a second click, Enter in the
    // amount) is ignored: one question, one row.
    void saveWhileConfirmingSavesOnce_data()
    {
        QTest::addColumn<bool>("byEnter");
        QTest::newRow("second click") << false;
        QTest::newRow("Enter in the amount") << true;
    }
    // The second save is triggered from inside the responder, that is, while the first click on
    // Save is still waiting for its answer. If the dialog accepted it, another question would be
    // recorded and a second row could be stored.
    void saveWhileConfirmingSavesOnce()
    {
        QFETCH(bool, byEnter);
        QStringList shown;
        inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, m_project, [&](TReceiveForm &f) {
            viaDialog<TReceiveEditForm>(f, true, [&](TReceiveEditForm &e) {
                retype(e.SPReceiveMoney, "1500");
                Msg::setTestResponder([&](const Msg::Shown &m) {
                    shown << m.text;
                    // Only the very first question triggers the extra save. Without the size
                    // check, a dialog that asked again would be pressed again from each nested
                    // question without end.
                    if (m.question && shown.size() == 1) {
                        if (byEnter)
                            QTest::keyClick(e.SPReceiveMoney, Qt::Key_Return);
                        else
                            QTest::mouseClick(e.BtnSave, Qt::LeftButton);
                    }
                    return m.question ? Msg::Answer::Yes : Msg::Answer::Ok;
                });
                QTest::mouseClick(e.BtnSave, Qt::LeftButton);
                // The responder holds references to shown and to the dialog, so it is removed
                // before either goes away.
                Msg::setTestResponder(nullptr);
                // Closes a dialog that the save left open, so that the test ends with a failed
                // comparison instead of waiting on it.
                if (e.isVisible()) e.reject();
            });
        });
        QCOMPARE(shown, (QStringList{kConfirm, kSaved}));
        QCOMPARE(TestDb::scalar(m_db, QStringLiteral("select count(*) from receive")).toInt(), 1);
    }

    // One dialog is taken through several stages, and their order matters: the presets are read
    // before anything is touched, the tab order is tried next, then the untouched 0 is refused,
    // and only after that is a real amount saved.
    void newReceipt()
    {
        QString code, name, text, amountText, selected, focus, afterCode, zeroRetyped;
        QDate date;
        SaveOutcome zero, typed;
        QStringList listed;
        MoneyTotal listedTotal;
        inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, m_project, [&](TReceiveForm &f) {
            viaDialog<TReceiveEditForm>(f, true, [&](TReceiveEditForm &e) {
                code = e.TxtProjectCodeEdit->text();
                name = e.MemProjectNameEdit->toPlainText();
                date = e.DateReceipt->date();
                text = e.TxtReceiveName->text();
                amountText = e.SPReceiveMoney->text();
                // focusWidget() may be null. An empty name then fails the comparison below instead
                // of crashing the test. This is read before the setFocus call that follows, which
                // would change the answer.
                focus = e.focusWidget() ? e.focusWidget()->objectName() : QString();
                selected = e.SPReceiveMoney->selectedText();
                e.TxtProjectCodeEdit->setFocus();
                // Tab from the project code must land on the date, so the project name is not a
                // stop between them.
                QTest::keyClick(e.TxtProjectCodeEdit, Qt::Key_Tab);
                afterCode = e.focusWidget() ? e.focusWidget()->objectName() : QString();
                // The amount is still the preset 0.00, so the save is refused and the dialog stays
                // open for the steps that follow.
                zero = pressSave(e);
                // Typing replaces the amount the warning was about.
                QTest::keyClicks(e.SPReceiveMoney, "7");
                // The text is exactly "7" only if the refusal left "0.00" selected; otherwise the
                // digit would be added to the old text.
                zeroRetyped = e.SPReceiveMoney->text();
                retype(e.SPReceiveMoney, "1500");
                typed = attemptSave(e, e.SPReceiveMoney);
            });
            listed = receiptIds(f);
            listedTotal = total(f);
        });
        QCOMPARE(code, QStringLiteral("R-01/2567"));
        QCOMPARE(name, QStringLiteral("อาคารเรียน 3 ชั้น โรงเรียนบ้านหนองบัว"));
        QCOMPARE(date, today());
        QCOMPARE(text, QStringLiteral("ค่าจ้างก่อสร้าง"));
        QCOMPARE(amountText, QStringLiteral("0.00"));
        QCOMPARE(focus, QStringLiteral("SPReceiveMoney"));
        QCOMPARE(selected, amountText);
        QCOMPARE(afterCode, QStringLiteral("DateReceipt"));
        QCOMPARE(zero.messages, QStringList{kZero});
        QCOMPARE(zero.focused, QStringLiteral("SPReceiveMoney"));
        QCOMPARE(zero.selected, amountText);
        QCOMPARE(zeroRetyped, QStringLiteral("7"));
        QCOMPARE(typed.messages, QStringList({kConfirm, kSaved}));
        QVERIFY(!typed.stillOpen);
        // Each row is read back as its columns joined with "|". The amount comes back with four
        // decimals, so 1500 is stored as 1500.0000.
        QCOMPARE(
            TestDb::rows(m_db, "select project_id, receive_date, receive_text, receive_value, receive_user "
                               "from receive"),
            QStringList{
                QStringLiteral("%1|%2|ค่าจ้างก่อสร้าง|1500.0000|root").arg(m_project).arg(sqlDate(today()))});
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listedTotal, Money::fromBaht(1500));
    }

    // Only a dialog closed with OK reloads the list: after a cancel the rows stay as they were,
    // even when the table changed meanwhile, and nothing is added.
    // A keystroke the amount refuses leaves the text as it was and says why, in a note that stays
    // while the clerk types on; the note covers neither Save nor Cancel and takes no click, so
    // the amount saved is the one shown.
    void refusedKeystrokesAreSaid_data()
    {
        // Refused characters are skipped one at a time and typing goes on: "1e9" loses the e and
        // becomes 19, and "12.345" loses its last digit and is stored as 12.3400, cut rather than
        // rounded.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("stored");
        QTest::newRow("an exponent") << "1e9"
                                     << "19" << DbMoneyEdit::notAnAmountMessage() << "19.0000";
        QTest::newRow("a space as separator") << "1 000"
                                              << "1000" << DbMoneyEdit::notAnAmountMessage() << "1000.0000";
        QTest::newRow("a third decimal") << "12.345"
                                         << "12.34" << DbMoneyEdit::tooManyDecimalsMessage() << "12.3400";
    }
    // Reads the text and the note right after typing, while the dialog is open, and then saves, so
    // the stored amount can be compared with the text the clerk saw.
    void refusedKeystrokesAreSaid()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, why);
        QFETCH(QString, stored);
        QString text, said;
        // These start at the failing values, so a note that is missing altogether fails the checks
        // instead of passing them by default.
        bool noticeShown = false, coversButtons = true, takesClicks = true;
        SaveOutcome saved;
        inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, m_project, [&](TReceiveForm &f) {
            viaDialog<TReceiveEditForm>(f, true, [&](TReceiveEditForm &e) {
                retype(e.SPReceiveMoney, typed);
                text = e.SPReceiveMoney->text();
                const auto *notice = e.SPReceiveMoney->findChild<QLabel *>(QStringLiteral("InputNotice"));
                noticeShown = notice && notice->isVisible();
                if (notice) {
                    said = notice->text();
                    const QRect area = notice->frameGeometry();
                    // The note's frame is compared in screen coordinates, so the buttons, whose
                    // own geometry is relative to their parent, are mapped to the screen first.
                    auto globalRect = [](const QWidget *w) {
                        return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
                    };
                    coversButtons =
                        area.intersects(globalRect(e.BtnSave)) || area.intersects(globalRect(e.BtnCancel));
                    // Both settings are required: the window flag lets input pass through the
                    // note's window, and the attribute makes Qt skip the widget when it delivers
                    // mouse events. Lacking either one counts as taking clicks.
                    takesClicks = !notice->windowFlags().testFlag(Qt::WindowTransparentForInput) ||
                                  !notice->testAttribute(Qt::WA_TransparentForMouseEvents);
                }
                saved = attemptSave(e);
            });
        });
        QCOMPARE(text, shown);
        QVERIFY(noticeShown);
        QCOMPARE(said, why);
        QVERIFY(!coversButtons);
        QVERIFY(!takesClicks);
        QCOMPARE(saved.messages, QStringList({kConfirm, kSaved}));
        QCOMPARE(TestDb::rows(m_db, "select receive_value from receive"), QStringList{stored});
    }

    // A receipt of 5 is inserted behind the ledger's back while the dialog is open. A reload after
    // Cancel would bring it into the list and give one row, so 0 rows shows that no reload took
    // place.
    void cancelledDialogAddsNothingAndKeepsRows()
    {
        // Starts at -1 so that a callback that did not run cannot be mistaken for an empty list.
        int rows = -1;
        inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, m_project, [&](TReceiveForm &f) {
            viaDialog<TReceiveEditForm>(f, true, [&](TReceiveEditForm &e) {
                retype(e.SPReceiveMoney, "900");
                addReceipt(m_db, m_project, today(), "5");
                QTest::mouseClick(e.BtnCancel, Qt::LeftButton);
            });
            rows = f.dataset()->rowCount();
        });
        QCOMPARE(rows, 0);
        QCOMPARE(TestDb::rows(m_db, "select receive_value from receive"), QStringList{"5.0000"});
    }

    // The checks in order, each with its message and the input it sends the cursor to; a
    // negative amount passes and is stored.
    void checks_data()
    {
        // Each row spoils one or more inputs and names the single message and field expected.
        QTest::addColumn<bool>("clearDate");
        QTest::addColumn<bool>("clearText");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("date empty") << true << false << "500"
                                    << "วันที่เริ่มต้นต้องไม่เป็นค่าว่าง"
                                    << "DateReceipt";
        QTest::newRow("received-for empty") << false << true << "500"
                                            << "คำอธิยายต้องไม่เป็นค่าว่าง"
                                            << "TxtReceiveName";
        QTest::newRow("amount empty") << false << false << "" << kEmptyAmount << "SPReceiveMoney";
        QTest::newRow("amount typed as 0") << false << false << "0.00" << kZero << "SPReceiveMoney";
        // All three inputs are empty here, so the date message shows that the date is checked
        // first.
        QTest::newRow("date checked before text") << true << true << ""
                                                  << "วันที่เริ่มต้นต้องไม่เป็นค่าว่าง"
                                                  << "DateReceipt";
        // Both the text and the amount would be refused; getting the text message shows that it is
        // checked before the amount.
        QTest::newRow("text checked before amount") << false << true << "0"
                                                    << "คำอธิยายต้องไม่เป็นค่าว่าง"
                                                    << "TxtReceiveName";
    }
    // The amount is retyped in every row, even for the date and text cases; otherwise the preset 0
    // would be a further reason to refuse the save.
    void checks()
    {
        QFETCH(bool, clearDate);
        QFETCH(bool, clearText);
        QFETCH(QString, amount);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        SaveOutcome outcome;
        inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, m_project, [&](TReceiveForm &f) {
            viaDialog<TReceiveEditForm>(f, true, [&](TReceiveEditForm &e) {
                if (clearDate) retype(e.DateReceipt, QString());
                if (clearText) retype(e.TxtReceiveName, QString());
                retype(e.SPReceiveMoney, amount);
                outcome = attemptSave(e);
            });
        });
        expectRefused(outcome, message, focus);
        QCOMPARE(TestDb::scalar(m_db, "select count(*) from receive").toInt(), 0);
    }

    // A negative amount is not refused: it is confirmed and stored as typed.
    void negativeAmountIsStored()
    {
        SaveOutcome outcome;
        inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, m_project, [&](TReceiveForm &f) {
            viaDialog<TReceiveEditForm>(f, true, [&](TReceiveEditForm &e) {
                retype(e.SPReceiveMoney, "-250.50");
                outcome = attemptSave(e);
            });
        });
        QCOMPARE(outcome.messages, QStringList({kConfirm, kSaved}));
        QCOMPARE(TestDb::scalar(m_db, "select receive_value from receive").toString(),
                 QStringLiteral("-250.5000"));
    }

    // An emptied amount must not be read as 0: the clerk gets kEmptyAmount, not kZero, when saving
    // from the amount field.
    void enterWithEmptyAmountShowsEmptyMessage()
    {
        SaveOutcome outcome;
        inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, m_project, [&](TReceiveForm &f) {
            viaDialog<TReceiveEditForm>(f, true, [&](TReceiveEditForm &e) {
                retype(e.SPReceiveMoney, QString());
                outcome = attemptSave(e, e.SPReceiveMoney);
            });
        });
        expectRefused(outcome, kEmptyAmount, QStringLiteral("SPReceiveMoney"));
    }

    // What is typed into the date decides what is stored, always as a CE date; a date that
    // cannot be read stops the save with its own warning and is never emptied on the way.
    void typedDateOnSave_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("stored"); // null: refused
        QTest::newRow("CE year") << "20/12/2026" << QDate(2026, 12, 20);
        // Buddhist Era years run 543 ahead of CE, so 2569 is 2026 and this row must store the same
        // date as the one before it.
        QTest::newRow("BE year") << "20/12/2569" << QDate(2026, 12, 20);
        // 2567 - 543 = 2024, a leap year, so the day exists. It has to be checked against the
        // converted year, since 2567 taken as a CE year has no 29 February.
        QTest::newRow("BE leap day") << "29/2/2567" << QDate(2024, 2, 29);
        // 2566 - 543 = 2023, which has no 29 February.
        QTest::newRow("no such day") << "29/2/2566" << QDate();
        QTest::newRow("year half typed") << "1/6/256" << QDate();
    }
    void typedDateOnSave()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, stored);
        SaveOutcome outcome;
        inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, m_project, [&](TReceiveForm &f) {
            viaDialog<TReceiveEditForm>(f, true, [&](TReceiveEditForm &e) {
                // A valid amount is entered first, so the date is the only thing that can stop the
                // save.
                retype(e.SPReceiveMoney, "100");
                retype(e.DateReceipt, typed);
                outcome = attemptSave(e);
            });
        });
        // A null date in the stored column means a refusal is expected: one warning naming the
        // date field, the cursor sent back to it and no row written.
        if (stored.isValid()) {
            QCOMPARE(outcome.messages, QStringList({kConfirm, kSaved}));
            QCOMPARE(TestDb::scalar(m_db, "select receive_date from receive").toDate(), stored);
        } else {
            expectRefused(outcome, QStringLiteral("รูปแบบวันที่ไม่ถูกต้อง: วันที่รับเงิน"),
                          QStringLiteral("DateReceipt"));
            QCOMPARE(TestDb::scalar(m_db, "select count(*) from receive").toInt(), 0);
        }
    }

    // Enter presses the focused button only; Enter and a click arriving together, the second
    // while the first save still asks for confirmation, save one row.
    void enterOnButtonsSavesOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("rows");
        QTest::newRow("enter on save") << "save" << 1;
        QTest::newRow("enter on cancel") << "cancel" << 0;
        QTest::newRow("enter in the date") << "date" << 0;
        QTest::newRow("enter and a click together") << "together" << 1;
    }
    // The how column selects which input event is sent. Apart from the amount, the dialog keeps
    // its presets, so a save that is reached can succeed.
    void enterOnButtonsSavesOnce()
    {
        QFETCH(QString, how);
        QFETCH(int, rows);
        bool open = true;
        QStringList shown;
        inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, m_project, [&](TReceiveForm &f) {
            viaDialog<TReceiveEditForm>(f, true, [&](TReceiveEditForm &e) {
                retype(e.SPReceiveMoney, "100");
                // The confirmation lets the other event through, as a box's own event loop does.
                Msg::setTestResponder([&](const Msg::Shown &s) {
                    shown << s.text;
                    // Only the question pumps events. In the "together" case the click is still
                    // queued at this point and is delivered while the save started by Enter waits
                    // for its answer.
                    if (s.icon == Msg::Icon::Confirmation) QCoreApplication::processEvents();
                    return Msg::Answer::Yes;
                });
                if (how == "save") {
                    e.BtnSave->setFocus();
                    QTest::keyClick(e.BtnSave, Qt::Key_Return);
                } else if (how == "cancel") {
                    e.BtnCancel->setFocus();
                    QTest::keyClick(e.BtnCancel, Qt::Key_Return);
                } else if (how == "date") {
                    // Enter in the date must neither save nor close, so this is the one case where
                    // the dialog is still open afterwards.
                    QTest::keyClick(e.DateReceipt, Qt::Key_Return);
                } else {
                    const QPoint c = e.BtnSave->rect().center();
                    const QPoint g = e.BtnSave->mapToGlobal(c);
                    // All three events are queued before any is handled, with the key first, so
                    // the click is already pending when the save begins. Qt's event queue takes
                    // ownership of posted events and deletes them, so they must be created with
                    // new.
                    QCoreApplication::postEvent(
                        e.SPReceiveMoney, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
                    QCoreApplication::postEvent(e.BtnSave, new QMouseEvent(QEvent::MouseButtonPress, c, g,
                                                                           Qt::LeftButton, Qt::LeftButton,
                                                                           Qt::NoModifier));
                    QCoreApplication::postEvent(e.BtnSave, new QMouseEvent(QEvent::MouseButtonRelease, c, g,
                                                                           Qt::LeftButton, Qt::NoButton,
                                                                           Qt::NoModifier));
                    // The first call handles the queued key and with it the save; the second picks
                    // up anything posted in the meantime.
                    QCoreApplication::processEvents();
                    QCoreApplication::processEvents();
                }
                Msg::setTestResponder(nullptr);
                // Read before reject(), which would hide the dialog and make every case look
                // closed.
                open = e.isVisible();
                if (open) e.reject();
            });
        });
        QCOMPARE(TestDb::scalar(m_db, "select count(*) from receive").toInt(), rows);
        QCOMPARE(open, how == "date");
        // Messages are compared only where a row is expected. A second question in the "together"
        // case would make the list longer and fail here even if just one row had been stored.
        if (rows) QCOMPARE(shown, QStringList({kConfirm, kSaved}));
    }

    // Editing the focused receipt to a date outside the range saves it and the reload drops it.
    void savedOutsideRangeDropsOut()
    {
        const qint32 keep = addReceipt(m_db, m_project, today(), "100");
        const qint32 moved = addReceipt(m_db, m_project, today(), "700");
        QStringList listed;
        MoneyTotal listedTotal;
        QString header;
        inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, m_project, [&](TReceiveForm &f) {
            // The focus has to be set first: passing false to viaDialog edits the focused receipt,
            // while true, as in the other tests, adds a new one.
            f.grid()->setFocusedRow(f.dataset()->findKey(moved));
            viaDialog<TReceiveEditForm>(f, false, [&](TReceiveEditForm &e) {
                header = e.TxtProjectCodeEdit->text();
                // Thirty days back is outside the ledger's opening range of today, so after the
                // reload only the receipt of 100 is left in the list and in the footer.
                retype(e.DateReceipt, DateText::format(today().addDays(-30)));
                attemptSave(e);
            });
            listed = receiptIds(f);
            listedTotal = total(f);
        });
        QCOMPARE(header, QStringLiteral("R-01/2567"));
        QCOMPARE(listed, QStringList{QString::number(keep)});
        QCOMPARE(listedTotal, Money::fromBaht(100));
        // The receipt must still be in the table with its new date, which shows that it left the
        // list because of the range and was not deleted.
        QCOMPARE(
            TestDb::scalar(
                m_db, QStringLiteral("select receive_date from receive where receive_id = %1").arg(moved))
                .toDate(),
            today().addDays(-30));
    }

    // A load that fails shows the server's message with the error icon; the ledger stays open.
    void failedLoadIsShownAndWindowStays()
    {
        addReceipt(m_db, m_project, today(), "100");
        QList<Msg::Shown> shown;
        bool open = false;
        inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, m_project, [&](TReceiveForm &f) {
            // The table is dropped only once the ledger is open, so the first load succeeds and
            // the reload made by chooseRange is the one that fails.
            TestDb::exec(m_db, "drop table receive");
            // Created after the ledger has opened, so it records only what the failing reload
            // shows. The messages are copied out before it goes out of scope.
            Msg::Recorder rec;
            chooseRange(f, today(), today());
            shown = rec.shown();
            open = f.isVisible();
        });
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, Msg::Icon::Error);
        // The server's own text names the table it could not read; a general message without that
        // name would fail here.
        QVERIFY(shown[0].text.contains(QStringLiteral("receive")));
        QVERIFY(open);
    }

    // From the tile: the chooser, then the ledger of the chosen project with its code and name.
    // A header query that fails is reported and opens no ledger.
    void launcherOpensLedgerOfChosenProject_data()
    {
        QTest::addColumn<bool>("headerFails");
        QTest::newRow("chosen") << false;
        QTest::newRow("header query fails") << true;
    }
    void launcherOpensLedgerOfChosenProject()
    {
        QFETCH(bool, headerFails);
        bool opened = false;
        QString code, name;
        qint32 project = 0;
        // The second project is chosen, not the first one added, so a ledger that ignored the
        // choice would show the wrong id, code and name. The last callback removes the projects
        // table in the failing case, leaving the header query nothing to read.
        const auto shown = launch<TReceiveForm>(
            &TMainForm::BtnReceiveClick, m_other,
            [&](TReceiveForm &l) {
                opened = true;
                code = l.TxtProjectCode->text();
                name = l.MemProjectName->text();
                project = l.receive_project_id;
            },
            [&] {
                if (headerFails) TestDb::exec(m_db, "drop table projects");
            });
        QCOMPARE(opened, !headerFails);
        // No ledger was opened in this case, so project, code and name still hold their initial
        // values and are not compared.
        if (headerFails) {
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].icon, Msg::Icon::Error);
            return;
        }
        QVERIFY(shown.isEmpty());
        QCOMPARE(project, m_other);
        QCOMPARE(code, QStringLiteral("R-02/2567"));
        QCOMPARE(name, QStringLiteral("ถนนคอนกรีต"));
    }

    // Both modal steps are set up before the button handler runs, because the handler opens its
    // dialogs itself. The ledger step is there to catch a window that should not appear: it would
    // close it, letting the test finish, and ran() would then report it.
    void cancellingTheChooserOpensNothing()
    {
        TMainForm main;
        const ModalStep cancel = whenModal<TFindProjectForm>(
            [](TFindProjectForm &c) { QTest::mouseClick(c.BtnCancel, Qt::LeftButton); });
        ModalStep ledger = whenModal<TReceiveForm>([](TReceiveForm &l) { l.close(); });
        Msg::Recorder rec;
        main.BtnReceiveClick();
        QVERIFY(cancel.ran());
        // Ends the wait for a ledger before asking whether one appeared.
        ledger.stop();
        QVERIFY(!ledger.ran());
        QVERIFY(rec.shown().isEmpty());
    }

private:
    // Passed to the TestDb and fixture helpers, so rows are seeded and checked in the same
    // database the module works on.
    QString m_db;
    // Held by pointer so that it can be destroyed and rebuilt between tests while the test object
    // itself lives on.
    std::unique_ptr<TDataModule1> m_module;
    qint32 m_project = 0;
    qint32 m_other = 0;
};

// Supplies main(), which creates the application object the widgets need and runs the slots. The
// .moc include after it is required because a Q_OBJECT class is defined in this .cpp and not in a
// header.
QTEST_MAIN(TestReceipts)
#include "tst_receipts.moc"
