/*
 * Tests the category list, its edit dialog and the launcher tile that opens the list, against a
 * real database made anew for each test. Rows are put in and read back directly through TestDb, so
 * the checks do not rest on what the forms believe they saved. Msg::Recorder collects the
 * messages, and the answer to a question is queued before the action that asks it. A modal dialog
 * blocks the call that opens it, so whatever happens inside is arranged beforehand with
 * onModalDialog(), and step.ran() confirms afterwards that it took place.
 */
#include "CategoryEditU.h"
#include "CategoryU.h"
#include "Grid.h"
#include "Inputs.h"
#include "MainU.h"
#include "MessageRecorder.h"
#include "ModalDriver.h"
#include "SearchPanel.h"
#include "TestDb.h"
#include "Typing.h"
#include "core/DBModule.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

namespace {

// Tests compare these with the whole message text, so a change of wording in the forms has to be
// made here too.
const QString kAsk = QStringLiteral("ยืนยันการบันทึก");
const QString kSaved = QStringLiteral("บันทึกสำเร็จ");
const QString kEmpty = QStringLiteral("ชื่อต้องไม่เป็นค่าว่าง");

// The list's handlers that only the window itself calls.
class CategoryForm : public TCategoryForm
{
public:
    using TCategoryForm::Load_Data;
    using TCategoryForm::TCategoryForm;
};

// Runs body on the dialog the list opens modally, once it is up.
template <class F> [[nodiscard]] ModalStep onModalDialog(F body)
{
    // Call this before the action that opens the dialog and keep the returned step until that
    // action is over. The body may capture the test's locals by reference, because the modal call
    // returns before they go.
    return whenModal<TCategoryEditForm>([body](TCategoryEditForm &d) { body(&d); });
}

} // namespace

// init() and cleanup() give each test its own database and module, so a test may even drop a table
// without harming the next one.
class TestCategories : public QObject
{
    Q_OBJECT
private:
    QString m_db;
    // The forms are built on this module. They are locals of the tests, so they are gone before
    // cleanup() destroys it.
    std::unique_ptr<TDataModule1> m_module;

    // Each row comes back as its columns joined by "|", such as "5|ค่าขนส่ง", ordered by id so
    // that the comparison does not depend on the names.
    QStringList categories()
    {
        return TestDb::rows(m_db, QStringLiteral("select cate_id, category from category order by cate_id"));
    }

    // Waits for an active window, not just a visible one, since QApplication::focusWidget() is
    // null while no window of the program is active.
    void show(QWidget &w)
    {
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }

private Q_SLOTS:
    void init()
    {
        // The name has to be known before the module is made, because its configuration points at
        // this database.
        m_db = TestDb::freshDatabase();
        m_module = std::make_unique<TDataModule1>(TestDb::rootConfig(m_db));
    }
    void cleanup() { m_module.reset(); }

    void dialogLooks()
    {
        TCategoryEditForm d(*m_module);
        QVERIFY(d.openNew());
        QCOMPARE(d.windowTitle(), QStringLiteral("เพิ่มหมวดหมู่"));
        QCOMPARE(d.objectName(), QStringLiteral("CategoryEditForm"));
        QCOMPARE(d.size(), QSize(396, 129));
        QCOMPARE(d.TxtCategoryName->width(), 297);
        QCOMPARE(d.TxtCategoryName->font().pixelSize(), 16);
        QCOMPARE(d.TxtCategoryName->maxLength(), 100);
        show(d);
        // The user can type at once, without clicking into the box first.
        QCOMPARE(QApplication::focusWidget(), d.TxtCategoryName);
    }

    // Enter on an empty name must give exactly one warning and leave the dialog open. Typing
    // afterwards must bring no second one, and nothing may reach the table.
    void enterInAnEmptyNameWarnsOnce()
    {
        TCategoryEditForm d(*m_module);
        QVERIFY(d.openNew());
        show(d);
        Msg::Recorder rec;
        QTest::keyClick(d.TxtCategoryName, Qt::Key_Return);
        QCOMPARE(rec.texts(), QStringList{kEmpty});
        QCOMPARE(rec.shown().first().icon, Msg::Icon::Warning);
        QVERIFY(d.isVisible());
        // Emptied so that the next check sees only messages raised by the typing.
        rec.clear();
        typeText(d.TxtCategoryName, QStringLiteral("ค่าแรง abc"));
        QVERIFY(rec.shown().isEmpty());
        QCOMPARE(d.TxtCategoryName->text(), QStringLiteral("ค่าแรง abc"));
        QVERIFY(categories().isEmpty());
    }

    void nameAndEnterAsksOnce_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    // Yes gives the question and then the success message, and closes the dialog. No gives the
    // question alone and leaves the dialog open with the typed name, so nothing has to be entered
    // again.
    void nameAndEnterAsksOnce()
    {
        QFETCH(bool, yes);
        TCategoryEditForm d(*m_module);
        QVERIFY(d.openNew());
        show(d);
        typeText(d.TxtCategoryName, QStringLiteral("วัสดุก่อสร้าง"));
        Msg::Recorder rec;
        rec.answerNext(yes ? Msg::Answer::Yes : Msg::Answer::No);
        // This is the keypad's Enter; the other tests press Return, so both keys are covered.
        QTest::keyClick(d.TxtCategoryName, Qt::Key_Enter);
        if (yes) {
            QCOMPARE(rec.texts(), (QStringList{kAsk, kSaved}));
            QVERIFY(!d.isVisible());
            QCOMPARE(d.result(), int(QDialog::Accepted));
            QCOMPARE(TestDb::rows(m_db, QStringLiteral("select category from category")),
                     QStringList{QStringLiteral("วัสดุก่อสร้าง")});
        } else {
            QCOMPARE(rec.texts(), QStringList{kAsk});
            QVERIFY(d.isVisible());
            QCOMPARE(d.TxtCategoryName->text(), QStringLiteral("วัสดุก่อสร้าง"));
            QVERIFY(categories().isEmpty());
        }
    }

    // Saving the same text must not be taken for a failed save, even though there is nothing to
    // change: the usual question and success message appear, and the row keeps its id and name.
    void unchangedSaveReportsSuccess()
    {
        TestDb::exec(m_db, QStringLiteral("insert into category (cate_id, category) values (5, 'ค่าขนส่ง')"));
        TCategoryEditForm d(*m_module);
        QVERIFY(d.openExisting(5));
        QCOMPARE(d.TxtCategoryName->text(), QStringLiteral("ค่าขนส่ง"));
        show(d);
        Msg::Recorder rec;
        rec.answerNext(Msg::Answer::Yes);
        QTest::mouseClick(d.BtnSave, Qt::LeftButton);
        QCOMPARE(rec.texts(), (QStringList{kAsk, kSaved}));
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(categories(), QStringList{QStringLiteral("5|ค่าขนส่ง")});
    }

    void listLooks()
    {
        TCategoryForm list(*m_module);
        QCOMPARE(list.windowTitle(), QStringLiteral("หมวดหมู่"));
        QCOMPARE(list.objectName(), QStringLiteral("CategoryForm"));
        // The id as second sort key gives categories of the same name a steady order.
        QCOMPARE(list.QryCategory->sql(),
                 QStringLiteral("select * from category\norder by category, cate_id"));
        QVERIFY(list.grid()->isSearchPanelVisible());
        QCOMPARE(list.exportFileName(), QStringLiteral("หมวดหมู่.xls"));
        QCOMPARE(list.sheetName(), QStringLiteral("หมวดหมู่"));
        QStringList names, captions;
        // Names and captions are collected in one pass, so the n-th of each belongs to the same
        // button, and both lists also fix the order of the buttons.
        for (QToolButton *b : list.entries()) {
            names << b->objectName();
            captions << b->text();
        }
        QCOMPARE(names,
                 (QStringList{"MnAdd", "MnEdit", "MnDelete", "MnExport", "MnPrint", "MnPdf", "MnClose"}));
        QCOMPARE(captions,
                 (QStringList{"เพิ่มรายการ", "แก้ไขรายการ", "ลบรายการ", "ส่งออก", "พิมพ์", "บันทึกเป็น PDF", "ปิด"}));
    }

    void searchFiltersAfterAPause()
    {
        TestDb::exec(
            m_db,
            QStringLiteral("insert into category (category) values ('ค่าแรง'), ('ค่าวัสดุ'), ('ค่าแรงล่วงเวลา')"));
        TCategoryForm list(*m_module);
        show(list);
        QCOMPARE(list.grid()->shownRowCount(), 3);
        QLineEdit *box = list.grid()->searchPanel()->edit();
        box->setFocus();
        // Started before the first key, so the measured time also includes the typing. The bound
        // of 950 rather than 1000 ms allows for a coarse Qt timer, which may fire 5% early.
        QElapsedTimer clock;
        clock.start();
        typeText(box, QStringLiteral("แรง"));
        // Not on every key: the rows stay until the typing pauses.
        QCOMPARE(list.grid()->shownRowCount(), 3);
        // Keeps the event loop running until the filter has worked. Two of the three names contain
        // แรง; ค่าวัสดุ drops out.
        QTRY_COMPARE(list.grid()->shownRowCount(), 2);
        // About one second after the last key.
        QVERIFY(clock.elapsed() >= 950);
    }

    // A category that payments name can be deleted; the payments keep its id.
    void deleteUsedCategory()
    {
        TestDb::exec(m_db, QStringLiteral(
                               "insert into category (cate_id, category) values (3, 'ค่าแรง'), (4, 'ค่าวัสดุ')"));
        TestDb::exec(
            m_db, QStringLiteral(
                      "insert into payments (project_id, pay_to, pay_date, pay_detail, pay_value, category) "
                      "values (1, 'ช่างสมชาย', '2026-03-01', 'ค่าแรงงวดที่ 1', 1500, 3)"));
        TCategoryForm list(*m_module);
        show(list);
        // The list is sorted by name, so the row number has to be looked up from the id. The
        // delete acts on the focused row.
        QVERIFY(list.grid()->setFocusedRow(list.QryCategory->findKey(3)));
        Msg::Recorder rec;
        rec.answerNext(Msg::Answer::Yes);
        list.ActDeleteExecute();
        // Only the first lines are compared, which leaves the rest of the messages open.
        QCOMPARE(rec.firstLines(), (QStringList{QStringLiteral("ยืนยันการลบ"), QStringLiteral("ลบสำเร็จ")}));
        QCOMPARE(categories(), QStringList{QStringLiteral("4|ค่าวัสดุ")});
        QCOMPARE(list.QryCategory->rowCount(), 1);
        // The payment must still say 3 although no such category is left. A constraint or a
        // cleanup that reset it would break this.
        QCOMPARE(TestDb::scalar(m_db, QStringLiteral("select category from payments")).toInt(), 3);
    }

    void listReloadsOnlyAfterOk_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("saved") << true;
        QTest::newRow("cancelled") << false;
    }
    // The row added from outside tells a reload apart from a list that merely appends its own new
    // row. Saved, the list shows both rows, 2; cancelled, the table holds 1 while the list still
    // shows 0.
    void listReloadsOnlyAfterOk()
    {
        QFETCH(bool, save);
        TCategoryForm list(*m_module);
        show(list);
        QCOMPARE(list.QryCategory->rowCount(), 0);
        Msg::Recorder rec;
        rec.answerNext(Msg::Answer::Yes);
        const ModalStep step = onModalDialog([&](TCategoryEditForm *d) {
            // Someone else adds one meanwhile: only a reload shows it.
            TestDb::exec(m_db, QStringLiteral("insert into category (category) values ('จากเครื่องอื่น')"));
            typeText(d->TxtCategoryName, QStringLiteral("ค่าเช่าเครื่องจักร"));
            if (save)
                QTest::keyClick(d->TxtCategoryName, Qt::Key_Return);
            else
                d->BtnCancelClick();
        });
        // Returns only once the dialog has closed, which the step above brings about.
        list.ActAddExecute();
        QVERIFY(step.ran());
        QCOMPARE(list.QryCategory->rowCount(), save ? 2 : 0);
        QCOMPARE(categories().size(), save ? 2 : 1);
    }

    void editFromTheList()
    {
        TestDb::exec(
            m_db,
            QStringLiteral("insert into category (cate_id, category) values (1, 'ค่าแรง'), (2, 'ค่าน้ำมัน')"));
        TCategoryForm list(*m_module);
        show(list);
        QVERIFY(list.grid()->setFocusedRow(list.QryCategory->findKey(2)));
        Msg::Recorder rec;
        rec.answerNext(Msg::Answer::Yes);
        const ModalStep step = onModalDialog([&](TCategoryEditForm *d) {
            // Shows that the dialog opened on the focused row, id 2, and not on the first one.
            QCOMPARE(d->TxtCategoryName->text(), QStringLiteral("ค่าน้ำมัน"));
            // With the old text selected, typing replaces it instead of adding to it.
            d->TxtCategoryName->selectAll();
            typeText(d->TxtCategoryName, QStringLiteral("ค่าน้ำมันเชื้อเพลิง"));
            QTest::keyClick(d->TxtCategoryName, Qt::Key_Return);
        });
        list.ActEditExecute();
        QVERIFY(step.ran());
        QCOMPARE(rec.texts(), (QStringList{kAsk, kSaved}));
        QCOMPARE(categories(), (QStringList{QStringLiteral("1|ค่าแรง"), QStringLiteral("2|ค่าน้ำมันเชื้อเพลิง")}));
        // The row is looked up again, because a new name can move it in the sorted list.
        const int row = list.QryCategory->findKey(2);
        QCOMPARE(
            list.QryCategory->value(row, list.QryCategory->indexOf(QStringLiteral("category"))).toString(),
            QStringLiteral("ค่าน้ำมันเชื้อเพลิง"));
    }

    // After a save the saved row has the focus and is in view, the new one after an add.
    void savedRowTakesTheFocus_data()
    {
        QTest::addColumn<bool>("add");
        QTest::newRow("add") << true;
        QTest::newRow("edit") << false;
    }
    void savedRowTakesTheFocus()
    {
        QFETCH(bool, add);
        QString values;
        // Eighty rows make the list longer than its window. Each turn adds one tuple, with a comma
        // in front from the second on: i = 2 gives ",(2, 'หมวด 2')".
        for (int i = 1; i <= 80; ++i)
            values += QStringLiteral("%1(%2, 'หมวด %2')").arg(i > 1 ? "," : "").arg(i);
        TestDb::exec(m_db, QStringLiteral("insert into category (cate_id, category) values ") + values);
        TCategoryForm list(*m_module);
        show(list);
        if (!add) QVERIFY(list.grid()->setFocusedRow(list.QryCategory->findKey(75)));
        // Scrolled away after the focus was set, so an earlier position cannot pass for the form
        // bringing the saved row into view.
        list.grid()->view()->scrollToTop();
        Msg::Recorder rec;
        rec.answerNext(Msg::Answer::Yes);
        const ModalStep step = onModalDialog([&](TCategoryEditForm *d) {
            d->TxtCategoryName->selectAll();
            typeText(d->TxtCategoryName, QStringLiteral("ค่าขนส่ง"));
            QTest::keyClick(d->TxtCategoryName, Qt::Key_Return);
        });
        if (add)
            list.ActAddExecute();
        else
            list.ActEditExecute();
        QVERIFY(step.ran());
        QCOMPARE(rec.texts(), (QStringList{kAsk, kSaved}));
        // The database assigns the id of a new row, so the highest one is taken; an edit keeps its
        // 75.
        const QVariant expected =
            add ? TestDb::scalar(m_db, "select max(cate_id) from category") : QVariant(75);
        const int row = list.grid()->focusedRow();
        QVERIFY(row >= 0);
        QCOMPARE(list.QryCategory->value(row, list.QryCategory->indexOf(QStringLiteral("cate_id"))).toInt(),
                 expected.toInt());
        QTableView *view = list.grid()->view();
        // A partly visible row is enough. Without a current row the rectangle is empty and the
        // check fails.
        QVERIFY(view->viewport()->rect().intersects(view->visualRect(view->currentIndex())));
    }

    // Editing a row someone else deleted says so and reloads, so the stale row goes.
    void missingRowLeavesTheList()
    {
        TestDb::exec(
            m_db,
            QStringLiteral("insert into category (cate_id, category) values (1, 'ค่าแรง'), (2, 'ค่าน้ำมัน')"));
        TCategoryForm list(*m_module);
        show(list);
        QVERIFY(list.grid()->setFocusedRow(list.QryCategory->findKey(2)));
        // Deleted behind the list's back, after the focus was set, so the list still shows the row
        // when the edit begins.
        TestDb::exec(m_db, QStringLiteral("delete from category where cate_id = 2"));
        Msg::Recorder rec;
        // No modal step is arranged here, because only the message may appear and no dialog.
        list.ActEditExecute();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("ไม่พบรายการนี้ในฐานข้อมูลแล้ว อาจถูกลบไปก่อนหน้านี้")});
        QCOMPARE(list.QryCategory->rowCount(), 1);
        QCOMPARE(list.QryCategory->findKey(2), -1);
    }

    // The launcher's category tile opens a fresh list each time.
    void tileOpensTheList()
    {
        TestDb::exec(m_db, QStringLiteral("insert into category (category) values ('ค่าแรง')"));
        TMainForm main;
        auto *tile = main.findChild<QAbstractButton *>(QStringLiteral("MnCategory"));
        QVERIFY(tile);
        // A QPointer becomes null when its window is destroyed, which the last check relies on.
        QList<QPointer<QWidget>> opened;
        for (int i = 0; i < 2; ++i) {
            // click() does not return while the list is open, so this is queued first and runs
            // inside the list's own event loop. It waits until the list is the active modal
            // window, checks that it has loaded its row, and closes it so that click() can return.
            QTimer::singleShot(0, this, [&] {
                QTRY_VERIFY(qobject_cast<TCategoryForm *>(QApplication::activeModalWidget()));
                auto *list = static_cast<TCategoryForm *>(QApplication::activeModalWidget());
                QCOMPARE(list->QryCategory->rowCount(), 1);
                opened << list;
                list->ActCloseExecute();
            });
            tile->click();
        }
        // Both entries must exist before their being null means anything: an empty list would show
        // that no window was ever opened.
        QCOMPARE(opened.size(), 2);
        // Each run's window is gone once it closed.
        QVERIFY(!opened[0] && !opened[1]);
    }

    void loadErrorsAreShownByTheList()
    {
        // The derived class is needed because Load_Data() is called directly below.
        CategoryForm list(*m_module);
        show(list);
        // Dropped only after the list is up, so the first load succeeds and the one error counted
        // comes from the call below. The error must end as a message, with the window still open.
        TestDb::exec(m_db, QStringLiteral("drop table category"));
        Msg::Recorder rec;
        list.Load_Data();
        QCOMPARE(rec.shown().size(), 1);
        QCOMPARE(rec.shown().first().icon, Msg::Icon::Error);
        QVERIFY(list.isVisible());
    }
};

// These tests need widgets, focus and active windows, so they run with a full QApplication.
QTEST_MAIN(TestCategories)
#include "tst_categories.moc"
