/*
 * Drives the project add/edit dialog much as a person would and checks the screen, the dialog's
 * dataset and the projects table. Before each test init() makes a fresh database and a data module
 * on it; most tests then open the dialog with openNew() or openExisting(), fill it with type()
 * from a Typed value and save. A Msg::Recorder has to exist, with its answers queued, before the
 * step that asks; afterwards it tells which messages came and in what order. Stored results are
 * read with TestDb straight from the database. Two tests at the end run the dialog modally.
 */
#include "DbCheckBox.h"
#include "Inputs.h"
#include "MessageRecorder.h"
#include "ModalDriver.h"
#include "ProjectEditU.h"
#include "ProjectU.h"
#include "TestDb.h"
#include "Typing.h"
#include "core/DBModule.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// The question before a save and the message after a good one. A save that works gives exactly
// these two in this order, so most tests compare the recorder's texts with the list of both, and
// with kAsk alone when the answer was No.
const QString kAsk = QStringLiteral("ยืนยันการบันทึก");
const QString kSaved = QStringLiteral("บันทึกสำเร็จ");

// One complete set of inputs that passes validate() and saves. A test changes just the fields it
// is about, so a failure points at that field.
struct Typed
{
    QString code = QStringLiteral("P-001");
    QString name = QStringLiteral("อาคารเรียน 3 ชั้น");
    // Day first, then month: this is stored as 2026-02-01, as thaiRoundTrip() checks. A day above
    // 12 would not show a mix-up of the two.
    QString start = QStringLiteral("1/2/2026");
    QString end = QStringLiteral("31/12/2026");
    // Written just as the input shows the amount, with separators and two decimals, because some
    // tests compare the input's text with this string after a refused save.
    QString price = QStringLiteral("1,000,000.00");
    QString client = QStringLiteral("เทศบาลเมือง");
    QString waiting = QStringLiteral("250,000.00");
};

// Types into the inputs as a person would, field by field.
void type(TProjectEditForm &d, const Typed &t)
{
    // The order matters: the last input focused is TxtWaitReceive, and modalRun() sends its first
    // Tab from there.
    const QList<QPair<QWidget *, QString>> inputs{
        {d.TxtProjectCode, t.code},    {d.MemProjectName, t.name},
        {d.DtpStart, t.start},         {d.DtpEnd, t.end},
        {d.TxtProjectValue, t.price},  {d.TxtClient, t.client},
        {d.TxtWaitReceive, t.waiting},
    };
    // An empty text still gives the input the focus but types nothing, so the field keeps what
    // openNew() put there. That is how a test leaves a field blank.
    for (const auto &[w, text] : inputs) {
        w->setFocus();
        if (!text.isEmpty()) typeText(w, text);
    }
}

} // namespace

// One instance runs all the tests; m_db and m_module are replaced for each of them, and for each
// data row, so no test sees rows left by another.
class TestProjectEdit : public QObject
{
    Q_OBJECT
private:
    QString m_db;
    // The dialogs get a reference to this module. They are locals of the test methods and so are
    // gone before cleanup() resets it.
    std::unique_ptr<TDataModule1> m_module;

    // Counts on the server and not in the dialog's dataset, so a row that is only pending in the
    // dialog is not counted.
    int projectCount()
    {
        return TestDb::scalar(m_db, QStringLiteral("select count(*) from projects")).toInt();
    }

    // Adds a finished project behind the dialog's back and returns its id. The figures agree with
    // what a save computes, 15% of 200000 being 30000 and 200000 less 20000 being 180000, except
    // for the received value of 55000.5, which a save sets to 0. The argument goes into the SQL
    // unquoted, so it must be a number written as text.
    qint32 insertProject(const QString &closed = QStringLiteral("0"))
    {
        TestDb::exec(
            m_db,
            QStringLiteral("insert into projects (project_code, project_name, client_name, project_value, "
                           "start_date, end_date, management_value, received_value, "
                           "waiting_receive_value, project_balance, closed_project) values "
                           "('C-9', 'สะพานข้ามคลอง', 'กรมทางหลวง', 200000, '2026-01-05', "
                           "'2026-06-30', 30000, 55000.5, 20000, 180000, %1)")
                .arg(closed));
        // Takes the highest id for the new row's, which holds as long as ids rise with each
        // insert.
        return TestDb::scalar(m_db, QStringLiteral("select max(project_id) from projects")).toInt();
    }

    void show(TProjectEditForm &d)
    {
        d.show();
        d.activateWindow();
        // Focus and key presses depend on the active window, so the tests wait for it before they
        // type.
        QVERIFY(QTest::qWaitForWindowActive(&d));
    }

private Q_SLOTS:
    void init()
    {
        // The database comes first, since the module's configuration is built from its name.
        m_db = TestDb::freshDatabase();
        m_module = std::make_unique<TDataModule1>(TestDb::rootConfig(m_db));
    }
    void cleanup() { m_module.reset(); }

    void looksAndOrder()
    {
        TProjectEditForm d(*m_module);
        QVERIFY(d.openNew());
        QCOMPARE(d.windowTitle(), QStringLiteral("เพิ่มโครงการ"));
        QCOMPARE(d.size(), QSize(545, 328));
        // Equal minimum and maximum sizes mean the user cannot resize the dialog.
        QCOMPARE(d.minimumSize(), d.maximumSize());
        QCOMPARE(d.QryProjectEdit->objectName(), QStringLiteral("QryProjectEdit"));
        QVERIFY(!d.TxtReceiveValue->isEnabled());
        // Drawn as disabled: its ground is not the white of the inputs one types into.
        {
            // The dialog has not been shown yet; without polishing, the style might not be applied
            // when the two inputs are grabbed.
            d.TxtReceiveValue->ensurePolished();
            d.TxtWaitReceive->ensurePolished();
            const QImage off = d.TxtReceiveValue->grab().toImage();
            const QImage on = d.TxtWaitReceive->grab().toImage();
            // Six pixels in at half height, to sample the ground and not the frame around it. The
            // same point is used in both pictures.
            const QPoint inside(6, off.height() / 2);
            QVERIFY(off.pixelColor(inside) != on.pixelColor(inside));
        }
        // The date inputs carry their captions.
        QCOMPARE(d.DtpStart->accessibleName(), QStringLiteral("วันที่เริ่มต้น"));
        QCOMPARE(d.DtpEnd->accessibleName(), QStringLiteral("วันที่สิ้นสุด"));
        // An autoDefault button in a QDialog is pressed by Enter from another input. With it off,
        // Enter in a field cannot save or cancel, which enterDoesNotSave() relies on.
        QVERIFY(!d.BtnSave->autoDefault() && !d.BtnCancel->autoDefault());
        QCOMPARE(d.MemProjectName->size(), QSize(388, 89));
        show(d);
        // The starting point of the walk below: the first Tab leaves this input, so the expected
        // names begin with the one after it.
        QCOMPARE(QApplication::focusWidget(), d.TxtProjectCode);
        // Tab follows the inputs top to bottom and skips the disabled received value.
        const QStringList expected{
            QStringLiteral("MemProjectName"),  QStringLiteral("DtpStart"),  QStringLiteral("DtpEnd"),
            QStringLiteral("TxtProjectValue"), QStringLiteral("TxtClient"), QStringLiteral("TxtWaitReceive"),
            QStringLiteral("ChkClosed"),       QStringLiteral("BtnSave"),   QStringLiteral("BtnCancel")};
        for (const QString &name : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // Checked after every key, so the test stops at the first input out of order.
            // MemProjectName has to pass the Tab on and not take it as text, or the walk would end
            // there.
            QCOMPARE(QApplication::focusWidget()->objectName(), name);
        }
    }

    // The cleared field names the Typed member to blank, and an empty message means that
    // validate() accepts the rest. The rows for required fields stand in the order of the inputs.
    void validate_data()
    {
        QTest::addColumn<QString>("cleared");
        QTest::addColumn<QString>("message");
        QTest::newRow("code") << "code"
                              << "รหัสโครงการต้องไม่เป็นค่าว่าง";
        QTest::newRow("name") << "name"
                              << "ชื่อโครงการต้องไม่เป็นค่าว่าง";
        QTest::newRow("start") << "start"
                               << "วันที่เริ่มต้นต้องไม่เป็นค่าว่าง";
        QTest::newRow("end") << "end"
                             << "วันที่สิ้นสุดโครงการต้นต้องไม่เป็นค่าว่าง";
        QTest::newRow("price (and employer)") << "price"
                                              << "มูลค่าโครงการต้องไม่เป็นค่าว่าง";
        QTest::newRow("client") << "client"
                                << "ผู้จ้างต้องไม่เป็นค่าว่าง";
        QTest::newRow("all given") << ""
                                   << "";
        // The amount awaited is not among the checks.
        QTest::newRow("awaiting empty") << "waiting"
                                        << "";
    }
    void validate()
    {
        QFETCH(QString, cleared);
        QFETCH(QString, message);
        Typed t;
        // An unknown or empty name gives a null pointer, so the "all given" row runs with nothing
        // blanked.
        QString *field = cleared == u"code"      ? &t.code
                         : cleared == u"name"    ? &t.name
                         : cleared == u"start"   ? &t.start
                         : cleared == u"end"     ? &t.end
                         : cleared == u"price"   ? &t.price
                         : cleared == u"client"  ? &t.client
                         : cleared == u"waiting" ? &t.waiting
                                                 : nullptr;
        if (field) field->clear();
        // Later checks fail too when an earlier one does, so the first failing one must win.
        if (cleared == u"price") t.client.clear();
        TProjectEditForm d(*m_module);
        QVERIFY(d.openNew());
        show(d);
        type(d, t);
        // Puts the focus on an input of the test's own choosing. The last check finds it still
        // there, so validate() reports a blank field without moving the focus to it.
        d.TxtClient->setFocus();
        Msg::Recorder rec;
        // Called directly and not through the save button, so the confirmation question does not
        // come into it and the recorder holds only what validate() itself shows.
        const bool ok = d.validate();
        QCOMPARE(ok, message.isEmpty());
        if (message.isEmpty()) {
            QVERIFY(rec.shown().isEmpty());
        } else {
            QCOMPARE(rec.texts(), QStringList{message});
            QCOMPARE(rec.shown().first().icon, Msg::Icon::Warning);
        }
        QCOMPARE(QApplication::focusWidget(), d.TxtClient);
    }

    // Qt Test finds a data method by its name, so it belongs to enterDoesNotSave() further down
    // although another test stands between them.
    void enterDoesNotSave_data()
    {
        QTest::addColumn<QString>("input");
        for (const char *name : {"TxtProjectCode", "MemProjectName", "DtpStart", "DtpEnd", "TxtProjectValue",
                                 "TxtClient", "TxtWaitReceive"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    // Enter on a focused button presses it, and only that one.
    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("projects");
        QTest::newRow("save") << "BtnSave" << 1;
        QTest::newRow("cancel") << "BtnCancel" << 0;
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, button);
        QFETCH(int, projects);
        TProjectEditForm d(*m_module);
        QVERIFY(d.openNew());
        show(d);
        type(d, Typed());
        auto *b = d.findChild<QPushButton *>(button);
        b->setFocus();
        Msg::Recorder rec;
        // The expected count doubles as a flag: saving adds 1 project and asks first, while
        // cancelling adds 0 and needs no answer.
        if (projects) rec.answerNext(Msg::Answer::Yes);
        QTest::keyClick(b, Qt::Key_Return);
        // Both buttons close the dialog, so the count that follows is what tells a save from a
        // cancel.
        QVERIFY(!d.isVisible());
        QCOMPARE(projectCount(), projects);
    }
    void enterDoesNotSave()
    {
        QFETCH(QString, input);
        TProjectEditForm d(*m_module);
        QVERIFY(d.openNew());
        show(d);
        type(d, Typed());
        auto *w = d.findChild<QWidget *>(input);
        // The name comes from a data row as text; a misspelt one gives null here and not a crash
        // at the next line.
        QVERIFY(w);
        w->setFocus();
        Msg::Recorder rec;
        // Return is the main key and Enter the one on the keypad. Qt has separate codes for them,
        // so both are tried.
        QTest::keyClick(w, Qt::Key_Return);
        QTest::keyClick(w, Qt::Key_Enter);
        QVERIFY(rec.shown().isEmpty());
        QVERIFY(d.isVisible());
        // Still Insert: neither key has posted the new row or dropped it.
        QCOMPARE(d.QryProjectEdit->state(), Dataset::State::Insert);
        QCOMPARE(projectCount(), 0);
    }

    // The stored column lists, in the order of the query below, project value, management value
    // (15% of it), received value (0), awaited value and balance (value less awaited). For the
    // first row: 1,000,000 x 0.15 = 150,000 and 1,000,000 - 250,000 = 750,000.
    void computedFields_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("waiting");
        QTest::addColumn<QString>("stored");
        QTest::newRow("example") << "1,000,000.00"
                                 << "250,000.00"
                                 << "1000000.0000|150000.0000|0.0000|250000.0000|750000.0000";
        // The 15% keeps all four decimals: 1234.57 x 0.15 = 185.1855, not rounded to 185.19.
        QTest::newRow("satang of the management value") << "1,234.57"
                                                        << "0"
                                                        << "1234.5700|185.1855|0.0000|0.0000|1234.5700";
        // The balance may go below zero: 100 - 150.25 = -50.25 is stored as it is and not refused
        // or cut to 0.
        QTest::newRow("awaiting more than the price") << "100"
                                                      << "150.25"
                                                      << "100.0000|15.0000|0.0000|150.2500|-50.2500";
        QTest::newRow("negative price") << "-200"
                                        << "0"
                                        << "-200.0000|-30.0000|0.0000|0.0000|-200.0000";
        // Fourteen digits before the point. The 15% is 14999999999999.9985, exact to the last
        // decimal, which a double could not hold.
        QTest::newRow("largest amount")
            << "99,999,999,999,999.99"
            << "0.01"
            << "99999999999999.9900|14999999999999.9985|0.0000|0.0100|99999999999999.9800";
    }
    void computedFields()
    {
        QFETCH(QString, price);
        QFETCH(QString, waiting);
        QFETCH(QString, stored);
        Typed t;
        t.price = price;
        t.waiting = waiting;
        TProjectEditForm d(*m_module);
        QVERIFY(d.openNew());
        show(d);
        type(d, t);
        Msg::Recorder rec;
        rec.answerNext(Msg::Answer::Yes);
        QTest::mouseClick(d.BtnSave, Qt::LeftButton);
        QCOMPARE(rec.texts(), (QStringList{kAsk, kSaved}));
        QCOMPARE(rec.shown().at(1).icon, Msg::Icon::Information);
        QVERIFY(!d.isVisible());
        // The dialog ends as Rejected even after a good save, so a caller cannot use the result to
        // learn whether anything was stored. The list therefore refreshes in either case.
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(TestDb::rows(m_db, QStringLiteral("select project_value, management_value, received_value, "
                                                   "waiting_receive_value, project_balance from projects")),
                 QStringList{stored});
        // Never written by the dialog: the column's default lists the project as running.
        QCOMPARE(TestDb::scalar(m_db, QStringLiteral("select closed_project from projects")).toInt(), 0);
    }

    void thaiRoundTrip()
    {
        // Thai digits, a line break inside the name and a long dash, to see that none of them is
        // lost or changed on the way to the database and back.
        Typed t;
        t.code = QStringLiteral("สัญญา ๑/๒๕๖๙");
        t.name = QStringLiteral("ก่อสร้างถนน คสล.\nหมู่ที่ ๔ ตำบลบ้านใหม่ – Phase 2");
        t.client = QStringLiteral("องค์การบริหารส่วนตำบล ไผ่ล้อม");
        {
            // The block destroys the first dialog before the second one opens, so what the second
            // shows can only come from the database.
            TProjectEditForm d(*m_module);
            QVERIFY(d.openNew());
            show(d);
            type(d, t);
            Msg::Recorder rec;
            rec.answerNext(Msg::Answer::Yes);
            d.BtnSaveClick();
            QCOMPARE(rec.texts(), (QStringList{kAsk, kSaved}));
        }
        // rows() joins the columns of a row with a bar, so the expected text is built the same
        // way. The dates typed day first come back as year-month-day.
        QCOMPARE(
            TestDb::rows(m_db, QStringLiteral("select project_code, project_name, client_name, start_date, "
                                              "end_date from projects")),
            QStringList{t.code + u'|' + t.name + u'|' + t.client + QStringLiteral("|2026-02-01|2026-12-31")});
        const qint32 id = TestDb::scalar(m_db, QStringLiteral("select project_id from projects")).toInt();
        TProjectEditForm d(*m_module);
        QVERIFY(d.openExisting(id));
        QCOMPARE(d.TxtProjectCode->text(), t.code);
        QCOMPARE(d.MemProjectName->text(), t.name);
        QCOMPARE(d.TxtClient->text(), t.client);
        QCOMPARE(d.DtpStart->date(), QDate(2026, 2, 1));
        QCOMPARE(d.TxtProjectValue->text(), QStringLiteral("1,000,000.00"));
    }

    void editUnchangedResetsReceivedValue()
    {
        // 7 is neither of the values a check box would usually write. Finding it again after the
        // save shows that the dialog left closed_project alone.
        const qint32 id = insertProject(QStringLiteral("7"));
        TProjectEditForm d(*m_module);
        QVERIFY(d.openExisting(id));
        QCOMPARE(d.QryProjectEdit->state(), Dataset::State::Edit);
        QCOMPARE(d.TxtReceiveValue->text(), QStringLiteral("55,000.50"));
        show(d);
        Msg::Recorder rec;
        rec.answerNext(Msg::Answer::Yes);
        d.BtnSaveClick();
        QCOMPARE(rec.texts(), (QStringList{kAsk, kSaved}));
        QCOMPARE(d.result(), int(QDialog::Rejected));
        // Nothing was typed, yet the received value goes from 55000.5 to 0: each save writes the
        // computed fields anew. The others come out the same, as insertProject() gave them values
        // that already agree.
        QCOMPARE(
            TestDb::rows(
                m_db, QStringLiteral("select project_code, project_value, management_value, received_value, "
                                     "waiting_receive_value, project_balance, closed_project from projects")),
            QStringList{QStringLiteral("C-9|200000.0000|30000.0000|0.0000|20000.0000|180000.0000|7")});
    }

    void editChangesOnlyThatProject()
    {
        // Both projects have the same code, name and figures, so only the id tells them apart. An
        // update that matched on other columns would change both and fail the test.
        const qint32 other = insertProject();
        const qint32 id = insertProject();
        TProjectEditForm d(*m_module);
        QVERIFY(d.openExisting(id));
        show(d);
        d.TxtProjectValue->setFocus();
        // The old amount is selected so that the typed one replaces it and is not added to it.
        d.TxtProjectValue->selectAll();
        QTest::keyClicks(d.TxtProjectValue, QStringLiteral("300000"));
        Msg::Recorder rec;
        rec.answerNext(Msg::Answer::Yes);
        d.BtnSaveClick();
        QCOMPARE(rec.texts(), (QStringList{kAsk, kSaved}));
        // Only the second project follows the new price: 300000 x 0.15 = 45000 and 300000 - 20000
        // = 280000.
        QCOMPARE(TestDb::rows(m_db, QStringLiteral(
                                        "select project_id, project_value, management_value, project_balance "
                                        "from projects order by project_id")),
                 (QStringList{QStringLiteral("%1|200000.0000|30000.0000|180000.0000").arg(other),
                              QStringLiteral("%1|300000.0000|45000.0000|280000.0000").arg(id)}));
    }

    void cancelNewAddsNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("cancel button") << false;
        QTest::newRow("escape key") << true;
    }
    void cancelNewAddsNothing()
    {
        QFETCH(bool, escape);
        TProjectEditForm d(*m_module);
        QVERIFY(d.openNew());
        show(d);
        type(d, Typed());
        Msg::Recorder rec;
        // Escape goes to an input in the middle of typing and not to the dialog, so the input must
        // let the key through.
        if (escape)
            QTest::keyClick(d.TxtClient, Qt::Key_Escape);
        else
            QTest::mouseClick(d.BtnCancel, Qt::LeftButton);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
        // Back to Browse means that the row begun by openNew() was given up, not left pending. No
        // question comes first, although every input had been filled.
        QCOMPARE(d.QryProjectEdit->state(), Dataset::State::Browse);
        QVERIFY(rec.shown().isEmpty());
        QCOMPARE(projectCount(), 0);
    }

    void noAtConfirmationKeepsEverything()
    {
        TProjectEditForm d(*m_module);
        QVERIFY(d.openNew());
        show(d);
        const Typed t;
        type(d, t);
        Msg::Recorder rec;
        // The No answers the first save and the Yes the second one, further down. After the No the
        // dialog must keep the typed texts and the pending row.
        rec.answerNext(Msg::Answer::No);
        rec.answerNext(Msg::Answer::Yes);
        d.BtnSaveClick();
        QCOMPARE(rec.texts(), QStringList{kAsk});
        QVERIFY(d.isVisible());
        QCOMPARE(d.QryProjectEdit->state(), Dataset::State::Insert);
        QCOMPARE(d.TxtProjectCode->text(), t.code);
        QCOMPARE(d.MemProjectName->text(), t.name);
        QCOMPARE(d.TxtProjectValue->text(), t.price);
        QCOMPARE(d.TxtWaitReceive->text(), t.waiting);
        QCOMPARE(projectCount(), 0);
        // The same dialog still saves afterwards.
        rec.clear();
        d.BtnSaveClick();
        QCOMPARE(rec.texts(), (QStringList{kAsk, kSaved}));
        QCOMPARE(projectCount(), 1);
    }

    // Two ways for a confirmed save to fail. The first leaves the awaited amount blank, which
    // validate() lets through, so the failure comes only when the row is posted. In the second a
    // trigger makes the server refuse the insert with a text of its own.
    void postFailureKeepsDialogOpen_data()
    {
        QTest::addColumn<QString>("waiting");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("errorPart");
        QTest::newRow("awaiting amount empty") << ""
                                               << ""
                                               << "\"waiting_receive_value\" (ยอดเงินรอรับ)";
        QTest::newRow("server refuses")
            << "250,000.00"
            << "create trigger refuse before insert on projects for each row "
               "signal sqlstate '45000' set message_text = 'no new projects this year'"
            << "no new projects this year";
    }
    void postFailureKeepsDialogOpen()
    {
        QFETCH(QString, waiting);
        QFETCH(QString, trigger);
        QFETCH(QString, errorPart);
        if (!trigger.isEmpty()) TestDb::exec(m_db, trigger);
        Typed t;
        t.waiting = waiting;
        TProjectEditForm d(*m_module);
        QVERIFY(d.openNew());
        show(d);
        type(d, t);
        Msg::Recorder rec;
        // One Yes for the save that fails and one for the repeat after the cause is gone.
        rec.answerNext(Msg::Answer::Yes, 2);
        d.BtnSaveClick();
        QCOMPARE(rec.shown().size(), 2);
        QCOMPARE(rec.shown().at(0).text, kAsk);
        QCOMPARE(rec.shown().at(1).icon, Msg::Icon::Error);
        QVERIFY2(rec.shown().at(1).text.contains(errorPart), qPrintable(rec.shown().at(1).text));
        QVERIFY(d.isVisible());
        // The row is still pending as a new one. If the failed post had ended the insert, the
        // second save below would have nothing to store.
        QCOMPARE(d.QryProjectEdit->state(), Dataset::State::Insert);
        QCOMPARE(d.TxtProjectCode->text(), t.code);
        QCOMPARE(d.TxtClient->text(), t.client);
        QCOMPARE(d.TxtProjectValue->text(), t.price);
        QCOMPARE(d.TxtWaitReceive->text(), t.waiting);
        QCOMPARE(projectCount(), 0);
        // Once the cause is gone the same pending row saves.
        if (!trigger.isEmpty())
            TestDb::exec(m_db, QStringLiteral("drop trigger refuse"));
        else
            QTest::keyClicks(d.TxtWaitReceive, QStringLiteral("10"));
        rec.clear();
        d.BtnSaveClick();
        QCOMPARE(rec.texts(), (QStringList{kAsk, kSaved}));
        QCOMPARE(projectCount(), 1);
    }

    // Both amounts fit the column; the balance between them would not, and the server is never
    // asked to store it.
    void balanceBeyondTheColumnIsRefused()
    {
        // The balance would be -99,999,999,999,999.99 - 99,999,999,999,999.99 =
        // -199,999,999,999,999.98, one digit more before the point than the largest amount.
        Typed t;
        t.price = QStringLiteral("-99,999,999,999,999.99");
        t.waiting = QStringLiteral("99,999,999,999,999.99");
        TProjectEditForm d(*m_module);
        QVERIFY(d.openNew());
        show(d);
        type(d, t);
        Msg::Recorder rec;
        rec.answerNext(Msg::Answer::Yes, 2);
        d.BtnSaveClick();
        QCOMPARE(rec.shown().size(), 2);
        QCOMPARE(rec.shown().at(1).icon, Msg::Icon::Error);
        // The message has to name the balance, a figure the user did not type, or it would not be
        // clear which amount is too large.
        QVERIFY(rec.shown().at(1).text.contains(QStringLiteral("ยอดคงเหลือ")));
        QVERIFY(d.isVisible());
        QCOMPARE(d.TxtProjectValue->text(), t.price);
        QCOMPARE(projectCount(), 0);
    }

    void openingAMissingProjectShowsNoDialog()
    {
        QWidget owner;
        TProjectEditForm d(*m_module, &owner);
        Msg::Recorder rec;
        // The database is fresh and has no projects, so any id is missing. One error is expected,
        // and false tells the caller not to show the dialog.
        QVERIFY(!d.openExisting(4242));
        QCOMPARE(rec.shown().size(), 1);
        QCOMPARE(rec.shown().first().icon, Msg::Icon::Error);
    }

    void openingFailureIsReported()
    {
        // With the table gone even the query behind an empty new row fails. That has to end in one
        // message and false.
        TestDb::exec(m_db, QStringLiteral("drop table projects"));
        TProjectEditForm d(*m_module);
        Msg::Recorder rec;
        QVERIFY(!d.openNew());
        QCOMPARE(rec.shown().size(), 1);
        QCOMPARE(rec.shown().first().icon, Msg::Icon::Error);
        QVERIFY(!d.isVisible());
    }

    // The list opens the dialog and refreshes afterwards, although the dialog answers "cancel".
    void listAddsAndEditsThroughTheDialog()
    {
        const qint32 first = insertProject();
        TProjectForm list(*m_module);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QCOMPARE(list.QryProject->rowCount(), 1);
        Msg::Recorder rec;
        rec.answerNext(Msg::Answer::Yes, 2);
        // Set up before ActAddExecute(), because that call does not return until the dialog is
        // closed. The step runs while the dialog is up, and BtnSaveClick() closes it.
        ModalStep step = whenModal<TProjectEditForm>([&](TProjectEditForm &dialog) {
            auto *d = &dialog;
            QCOMPARE(d->QryProjectEdit->state(), Dataset::State::Insert);
            type(*d, Typed());
            d->BtnSaveClick();
        });
        list.ActAddExecute();
        // Without this check a dialog that never came up would leave the assertions inside the
        // step unrun and unnoticed.
        QVERIFY(step.ran());
        QCOMPARE(rec.texts(), (QStringList{kAsk, kSaved}));
        QCOMPARE(list.QryProject->rowCount(), 2);
        // The new project has the focus, not the row that had it before.
        const QVariant added = TestDb::scalar(m_db, "select max(project_id) from projects");
        QVERIFY(added.toInt() != first);
        QCOMPARE(list.grid()->focusedRow(), list.QryProject->findKey(added.toInt()));

        // Edit opens the focused project, whichever row that is.
        list.QryProject->setCurrentRow(list.QryProject->findKey(first));
        QCOMPARE(list.grid()->focusedRow(), list.QryProject->findKey(first));
        rec.clear();
        step = whenModal<TProjectEditForm>([&](TProjectEditForm &dialog) {
            auto *d = &dialog;
            // C-9 is the code from insertProject(), while the project added above has P-001, so
            // this shows that the dialog opened the chosen row and not the latest one.
            QCOMPARE(d->TxtProjectCode->text(), QStringLiteral("C-9"));
            d->TxtClient->setFocus();
            d->TxtClient->selectAll();
            typeText(d->TxtClient, QStringLiteral("กรมชลประทาน"));
            d->BtnSaveClick();
        });
        list.ActEditExecute();
        QVERIFY(step.ran());
        QCOMPARE(rec.texts(), (QStringList{kAsk, kSaved}));
        // Looked up again by key, since the refresh may have put the project in another row.
        const int row = list.QryProject->findKey(first);
        QCOMPARE(list.QryProject->currentRow(), row);
        QCOMPARE(
            list.QryProject->value(row, list.QryProject->indexOf(QStringLiteral("client_name"))).toString(),
            QStringLiteral("กรมชลประทาน"));
        // The project came with 55000.5 received; saving the edit set it to 0, and the refreshed
        // list shows that too.
        QCOMPARE(list.QryProject->value(row, list.QryProject->indexOf(QStringLiteral("received_value")))
                     .value<Money>(),
                 Money());
    }

    // The way a list runs the dialog: modally, typed into and saved by a person.
    void modalRun()
    {
        TProjectEditForm d(*m_module);
        QVERIFY(d.openNew());
        Msg::Recorder rec;
        rec.answerNext(Msg::Answer::Yes);
        bool typed = false;
        // Queued before exec(), which blocks. The timer fires inside the dialog's own event loop,
        // where typing and focus work as they do for a user.
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget() == &d);
            d.activateWindow();
            QTRY_VERIFY(d.isActiveWindow());
            type(d, Typed());
            typed = true;
            QTest::keyClick(d.TxtWaitReceive, Qt::Key_Tab);
            // The cast gives both sides the same pointer type, which QTRY_COMPARE needs.
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(d.ChkClosed));
            QTest::keyClick(d.ChkClosed, Qt::Key_Tab);
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(d.BtnSave));
            QTest::keyClick(d.BtnSave, Qt::Key_Space);
        });
        QCOMPARE(d.exec(), int(QDialog::Rejected));
        // Shows that the typing really took place, so that the Rejected above comes from the save
        // and not from a dialog that closed early.
        QVERIFY(typed);
        QCOMPARE(rec.texts(), (QStringList{kAsk, kSaved}));
        QCOMPARE(projectCount(), 1);
    }
};

// The class with Q_OBJECT is defined in a .cpp, so the moc output has to be included below it.
QTEST_MAIN(TestProjectEdit)
#include "tst_project_edit.moc"
