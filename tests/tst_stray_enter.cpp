/*
 * Qt GUI tests that drive four list forms, the message boxes and the save dialog with simulated
 * mouse and keys, then compare the database or file with what Enter should have left. init()
 * builds a fresh seeded database and data module before each test row, and open() turns a ListKind
 * into a form with its table name and delete entry. A modal window holds up the call that opens
 * it, so the handler that answers it, a whenModal step or ModalWatch, has to be armed before the
 * triggering click, key or call. The results are checked once that call has returned.
 */
#include "CategoryU.h"
#include "Grid.h"
#include "GridExport.h"
#include "LedgerFixture.h"
#include "ListFormBase.h"
#include "Messages.h"
#include "ModalDriver.h"
#include "PaymentU.h"
#include "ProjectU.h"
#include "ReceiveU.h"
#include "TestDb.h"
#include "core/DBModule.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

// A delete done with the mouse, then keys pressed without looking: the keyboard is on the rows
// again, and no question can be answered Yes by Enter alone.
namespace {

enum class ListKind { Projects, Receipts, Payments, Categories };

// A form under test with what the checks need: the table whose rows count() reads, and the object
// name by which entry() finds the delete button. It owns the form, and each test keeps it as a
// local, so the form is gone before cleanup() resets the data module.
struct Opened
{
    std::unique_ptr<TListForm> list;
    QString table;
    QString deleteEntry;
};

// Every box and dialog that came up while the keys were pressed, each closed with No or Escape
// so that nothing waits.
class ModalWatch : public QObject
{
public:
    // Polls every 5 ms. A key press that opens a modal window does not return until that window
    // closes, but the window's own event loop still runs timers, so the tick can close it from
    // inside the blocked call.
    ModalWatch()
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || !w->isVisible() || w == m_base) return;
            if (auto *box = qobject_cast<QMessageBox *>(w)) {
                // Message boxes are recorded by text and other dialogs by window title, so a
                // search of seen for a question's wording finds the box itself.
                seen << box->text();
                if (QAbstractButton *no = box->button(QMessageBox::No))
                    no->click();
                else
                    box->reject();
            } else {
                seen << w->windowTitle();
                QTest::keyClick(w, Qt::Key_Escape);
            }
        });
        m_timer.start();
    }
    // The base window is never closed or recorded, even when it is the active modal widget. The
    // QPointer turns null if that window is destroyed first.
    void setBase(QWidget *base) { m_base = base; }
    QStringList seen;

private:
    QTimer m_timer;
    QPointer<QWidget> m_base;
};

} // namespace

class TestStrayEnter : public QObject
{
    Q_OBJECT
private:
    QString m_db;
    std::unique_ptr<TDataModule1> m_module;
    // Id of the first project that init() adds. The seeded receipts and payments all belong to it,
    // so a ledger opened on it shows three rows.
    qint32 m_project = 0;

    // Builds a form that lists one project's rows. The project id member is passed in because its
    // name differs per form, and it is set before openProjectHeader() so that the header opens for
    // that project.
    template <class L> std::unique_ptr<TListForm> ledger(qint32 L::*projectId)
    {
        auto l = std::make_unique<L>(*m_module);
        (*l).*projectId = m_project;
        l->openProjectHeader();
        return l;
    }

    // Creates the form without showing it; the caller shows it, activates it and waits for the
    // window before sending input.
    Opened open(ListKind kind)
    {
        Opened o;
        switch (kind) {
        case ListKind::Projects:
            o.list = std::make_unique<TProjectForm>(*m_module);
            o.table = QStringLiteral("projects");
            o.deleteEntry = QStringLiteral("MnDeleteProject");
            break;
        case ListKind::Receipts:
            o.list = ledger<TReceiveForm>(&TReceiveForm::receive_project_id);
            o.table = QStringLiteral("receive");
            o.deleteEntry = QStringLiteral("MnDelete");
            break;
        case ListKind::Payments:
            o.list = ledger<TPaymentForm>(&TPaymentForm::payment_project_id);
            o.table = QStringLiteral("payments");
            o.deleteEntry = QStringLiteral("MnDelete");
            break;
        case ListKind::Categories:
            o.list = std::make_unique<TCategoryForm>(*m_module);
            o.table = QStringLiteral("category");
            o.deleteEntry = QStringLiteral("MnDelete");
            break;
        }
        return o;
    }

    // Asks the database directly instead of the form, so a row that merely vanished from the grid
    // still counts. The table name goes into the SQL as text and comes only from the literals in
    // open().
    int count(const QString &table)
    {
        return TestDb::scalar(m_db, QStringLiteral("select count(*) from %1").arg(table)).toInt();
    }

    static QToolButton *entry(TListForm &list, const QString &name)
    {
        for (QToolButton *b : list.entries())
            if (b->objectName() == name) return b;
        return nullptr;
    }

    // QVERIFY returns from this helper alone, so after a missing button the caller carries on with
    // the failure recorded. The callers' scope guards then close the box that was not clicked.
    static void clickButton(QMessageBox &box, QMessageBox::StandardButton which)
    {
        QAbstractButton *b = box.button(which);
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
    }

private Q_SLOTS:
    void init()
    {
        m_db = TestDb::freshDatabase();
        // The module is built on the new database before seeding; the forms are created later, in
        // the tests, when the rows are already there.
        m_module = std::make_unique<TDataModule1>(TestDb::rootConfig(m_db));
        // Three of everything, so a second delete would have a row to take.
        const QDate today = QDate::currentDate();
        for (int i = 1; i <= 3; ++i) {
            const qint32 p = LedgerFixture::addProject(m_db, QStringLiteral("สญ.00%1/2566").arg(i),
                                                       QStringLiteral("ก่อสร้างอาคาร %1").arg(i));
            if (i == 1) m_project = p;
        }
        for (int i = 1; i <= 3; ++i) {
            // QString::arg reads up to two digits after the percent sign, so the marker here is
            // %10 and the amounts become 100, 200 and 300.
            LedgerFixture::addReceipt(m_db, m_project, today, QStringLiteral("%1000").arg(i));
            LedgerFixture::addPayment(m_db, m_project, today, QStringLiteral("%1000").arg(i));
        }
        TestDb::exec(m_db, QStringLiteral("insert into category (cate_id, category) values "
                                          "(1, 'ค่าแรง'), (2, 'ค่าวัสดุ'), (3, 'ค่าขนส่ง')"));
    }
    void cleanup() { m_module.reset(); }

    // Shared rows for the two tests that run on each list. QtTest treats a slot ending in _data as
    // a data provider, so this does not run as a test itself.
    void lists_data()
    {
        QTest::addColumn<ListKind>("kind");
        QTest::newRow("projects") << ListKind::Projects;
        QTest::newRow("receipts") << ListKind::Receipts;
        QTest::newRow("payments") << ListKind::Payments;
        QTest::newRow("categories") << ListKind::Categories;
    }

    // The drill: click a row, "ลบรายการ", "ใช่", "ตกลง" with the mouse, then Enter, Enter.
    void mouseDeleteThenEnterEnter_data() { lists_data(); }
    void mouseDeleteThenEnterEnter()
    {
        QFETCH(ListKind, kind);
        Opened o = open(kind);
        TListForm &list = *o.list;
        list.show();
        list.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&list));
        QCOMPARE(count(o.table), 3);
        QTableView *view = list.grid()->view();
        QTRY_COMPARE(list.grid()->shownRowCount(), 3);
        // Clicks column 1 of the first row. visualRect() gives viewport coordinates, so the click
        // goes to the viewport, and the wait for three shown rows comes first so that there is a
        // row to hit.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(0, 1)).center());
        QToolButton *del = entry(list, o.deleteEntry);
        QVERIFY(del);

        QStringList asked;
        // Lives outside the question's handler because the success box appears only after that
        // handler has returned.
        ModalStep done;
        const ModalStep question = whenModal<QMessageBox>([&](QMessageBox &box) {
            asked << box.text().section(QLatin1Char('\n'), 0, 0);
            // A failed QCOMPARE leaves the handler early; the guard then rejects the box so the
            // blocked click can return.
            const auto closeBox = qScopeGuard([&box] {
                if (box.isVisible()) box.reject();
            });
            // The question's Enter answers No; the clerk clicks Yes.
            QCOMPARE(static_cast<QAbstractButton *>(box.defaultButton()), box.button(QMessageBox::No));
            // Armed before Yes is clicked, so the step is already waiting when the success box
            // comes up.
            done = whenModal<QMessageBox>([&](QMessageBox &ok) {
                asked << ok.text();
                const auto closeOk = qScopeGuard([&ok] {
                    if (ok.isVisible()) ok.reject();
                });
                clickButton(ok, QMessageBox::Ok);
            });
            clickButton(box, QMessageBox::Yes);
        });
        QTest::mouseClick(del, Qt::LeftButton);
        QVERIFY(question.ran());
        // Both texts in this order show that the question and then the success box were handled,
        // which also covers the inner step.
        QCOMPARE(asked, (QStringList{QStringLiteral("ยืนยันการลบ"), QStringLiteral("ลบสำเร็จ")}));
        QCOMPARE(count(o.table), 2);

        // The keyboard is on the rows, not on the entry that was clicked, once the list is the
        // active window again.
        list.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&list));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(view));
        QVERIFY(!del->hasFocus());

        // Started only after the delete is finished; running earlier, it would have answered the
        // delete question with No.
        ModalWatch watch;
        watch.setBase(&list);
        for (int i = 0; i < 2; ++i) {
            // Enter on the rows opens the focused row's edit dialog, which the watch closes with
            // Escape; the list is the active window again before the next key.
            list.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&list));
            QWidget *target = QApplication::focusWidget();
            QVERIFY(target);
            QTest::keyClick(target, Qt::Key_Return);
            // Ten ticks of the watch, time for a window that opens late to be seen and closed.
            QTest::qWait(50);
        }
        // Edit dialogs may appear in seen; only the delete question is forbidden. filter() matches
        // part of a string, so further lines in the box text do not hide it.
        QVERIFY2(watch.seen.filter(QStringLiteral("ยืนยันการลบ")).isEmpty(), qPrintable(watch.seen.join(u'|')));
        // Still 2 of the 3 seeded rows, which also rules out a delete made without asking.
        QCOMPARE(count(o.table), 2);
    }

    // An Enter pressed on the question before it is read answers No.
    void enterOnQuestionDeletesNothing_data() { lists_data(); }
    void enterOnQuestionDeletesNothing()
    {
        QFETCH(ListKind, kind);
        Opened o = open(kind);
        TListForm &list = *o.list;
        list.show();
        list.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&list));
        QTRY_COMPARE(list.grid()->shownRowCount(), 3);
        list.grid()->view()->setFocus();
        QStringList asked;
        const ModalStep question = whenModal<QMessageBox>([&](QMessageBox &box) {
            asked << box.text().section(QLatin1Char('\n'), 0, 0);
            // Whatever happens here, the box closes, so a failure cannot leave the test waiting.
            const auto closeBox = qScopeGuard([&box] {
                if (box.isVisible()) box.reject();
            });
            // Waits until No has the focus, since the key is sent to whichever widget holds it.
            QTRY_COMPARE(box.focusWidget(), static_cast<QWidget *>(box.button(QMessageBox::No)));
            QTest::keyClick(box.focusWidget(), Qt::Key_Return);
        });
        QTest::mouseClick(entry(list, o.deleteEntry), Qt::LeftButton);
        QVERIFY(question.ran());
        QCOMPARE(asked, QStringList{QStringLiteral("ยืนยันการลบ")});
        QCOMPARE(count(o.table), 3);
        list.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&list));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(list.grid()->view()));
    }

    // Enter alone: Yes for a question that saves, No for one that destroys or follows an error.
    void enterAnswers_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<bool>("yes");
        QTest::newRow("save confirmation") << 0 << true;
        QTest::newRow("delete") << 1 << false;
        QTest::newRow("after an error") << 2 << false;
    }
    void enterAnswers()
    {
        QFETCH(int, which);
        QFETCH(bool, yes);
        const ModalStep step = whenModal<QMessageBox>([](QMessageBox &box) {
            const auto closeBox = qScopeGuard([&box] {
                if (box.isVisible()) box.reject();
            });
            QTest::keyClick(box.focusWidget(), Qt::Key_Return);
        });
        // Starts as the opposite of the expected answer, so the comparison fails unless a call
        // below sets it. For the save row, yes is true and answer begins false.
        bool answer = !yes;
        if (which == 0) answer = Msg::ask(nullptr, QStringLiteral("ยืนยันการบันทึก"));
        if (which == 1) answer = Msg::askDestructive(nullptr, QStringLiteral("ยืนยันการลบ"));
        if (which == 2) answer = Msg::ask(nullptr, QStringLiteral("ลองใหม่หรือไม่?"), Msg::Icon::Error);
        QVERIFY(step.ran());
        QCOMPARE(answer, yes);
    }

    // Replacing an existing file is asked with No for Enter: the file stays as it was.
    void replaceFileQuestionDefaultsToNo()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("โครงการ.xls"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("kept");
        f.close();
        GridExport::SaveRequest r = GridExport::saveRequest(QStringLiteral("โครงการ.xls"));
        r.directory = dir.path();
        QStringList asked;
        const ModalStep step = whenModal<QFileDialog>([&](QFileDialog &d) {
            const ModalStep replace = whenModal<QMessageBox>([&](QMessageBox &box) {
                asked << box.text().section(QLatin1Char('\n'), 0, 0);
                const auto closeBox = qScopeGuard([&box] {
                    if (box.isVisible()) box.reject();
                });
                QTest::keyClick(box.focusWidget(), Qt::Key_Return);
            });
            d.selectFile(path);
            // QFileDialog declares accept() protected while QDialog has it public. The cast makes
            // the call possible, and virtual dispatch still runs the file dialog's version, which
            // asks about replacing the file.
            static_cast<QDialog &>(d).accept();
            QVERIFY(replace.ran());
            // No kept the save dialog open; the clerk then leaves it.
            QVERIFY(d.isVisible());
            d.reject();
        });
        // Blocks until the handler above rejects the dialog; leaving without a choice gives an
        // empty path.
        QCOMPARE(GridExport::askSavePath(nullptr, r), QString());
        QVERIFY(step.ran());
        QCOMPARE(asked.size(), 1);
        QVERIFY(QFile::exists(path));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("kept"));
    }

    // Tab still reaches the entries, and a confirmation of a save keeps Yes for Enter.
    void entriesStayReachableByTab()
    {
        Opened o = open(ListKind::Categories);
        TListForm &list = *o.list;
        list.show();
        list.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&list));
        // TabFocus lets Tab reach an entry while a mouse click on it does not take the focus from
        // the rows.
        for (QToolButton *b : list.entries())
            QCOMPARE(b->focusPolicy(), Qt::TabFocus);
        list.grid()->view()->setFocus();
        QTest::keyClick(list.grid()->view(), Qt::Key_Tab);
        // Passes only if Tab leaves the table instead of moving to the next cell. The cast gives
        // null for a widget that is not a tool button, and the check keeps retrying until the
        // focus has moved.
        QTRY_VERIFY(list.entries().contains(qobject_cast<QToolButton *>(QApplication::focusWidget())));
    }
};

QTEST_MAIN(TestStrayEnter)
#include "tst_stray_enter.moc"
