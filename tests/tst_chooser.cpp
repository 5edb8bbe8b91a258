/*
 * Drives two modal dialogs, the date range search and the project chooser, and checks what they
 * leave in the TDataModule1 they share. A test prepares rows or module fields, builds the form on
 * that module and hands execDriven a lambda that plays the user while the dialog is up. What the
 * lambda sees is copied into locals of the test, because the dialog is closed by the time the
 * comparisons run. The returned pair gives the dialog result and whether the lambda ran at all.
 * Expected project ids are looked up in the database by code, so no test depends on how ids are
 * assigned.
 */
#include "Dataset.h"
#include "DateSearchU.h"
#include "FindProjectU.h"
#include "Grid.h"
#include "LedgerFixture.h"
#include "ModalDriver.h"
#include "TestDb.h"
#include "core/DBModule.h"

#include "BandedHeader.h"
#include "SearchPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <memory>

class TestChooser : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row, so projects added
    // by one row are not seen by the next.
    void init()
    {
        m_db = TestDb::freshDatabase();
        // The configuration is built from the database name, so the database has to be created
        // first.
        m_module = std::make_unique<TDataModule1>(TestDb::rootConfig(m_db));
    }
    // The forms are locals of the test functions, so they are gone before the module they were
    // given by reference.
    void cleanup() { m_module.reset(); }

    void dateDialogOpensOnToday()
    {
        // A day well away from today in both fields: a dialog that opened on the module's stored
        // range would show 2020-01-05 and fail.
        const QDateTime earlier = QDate(2020, 1, 5).startOfDay();
        m_module->DateForm = earlier;
        m_module->DateTo = earlier;
        TDateSearchForm form(*m_module);
        QDate from, to;
        const Driven driven = execDriven<TDateSearchForm>(form, [&](TDateSearchForm &f) {
            from = f.DtpFrom->date();
            to = f.DtpTo->date();
            QTest::mouseClick(f.BtnCancel, Qt::LeftButton);
        });
        // Checked first, so a dialog that was never driven is reported as that and not as a
        // mismatch of null dates.
        QVERIFY(driven.ran);
        QCOMPARE(from, QDate::currentDate());
        QCOMPARE(to, QDate::currentDate());
    }

    void dateDialogOkStoresRange_data()
    {
        // Offsets in days from today, since the dialog itself starts from the current date. With
        // today at 2024-03-31, -31 and -1 give 2024-02-29 and 2024-03-30.
        QTest::addColumn<int>("fromDays");
        QTest::addColumn<int>("toDays");
        QTest::newRow("untouched selects today") << 0 << 0;
        QTest::newRow("last month to yesterday") << -31 << -1;
        // The range runs backwards by six days. The expected values are the two dates as picked,
        // neither swapped nor pulled together.
        QTest::newRow("from after to is kept as chosen") << 3 << -3;
    }
    void dateDialogOkStoresRange()
    {
        QFETCH(int, fromDays);
        QFETCH(int, toDays);
        const QDate today = QDate::currentDate();
        TDateSearchForm form(*m_module);
        const auto [result, ran] = execDriven<TDateSearchForm>(form, [&](TDateSearchForm &f) {
            // An offset of 0 leaves the picker alone, so the first row covers the dates the dialog
            // filled in itself.
            if (fromDays) f.DtpFrom->setDate(today.addDays(fromDays));
            if (toDays) f.DtpTo->setDate(today.addDays(toDays));
            QTest::mouseClick(f.BtnOk, Qt::LeftButton);
        });
        QVERIFY(ran);
        QCOMPARE(result, int(QDialog::Accepted));
        // Both ends are stored as the start of their day. The upper end is therefore the beginning
        // of the last day, not its final moment.
        QCOMPARE(m_module->DateForm, today.addDays(fromDays).startOfDay());
        QCOMPARE(m_module->DateTo, today.addDays(toDays).startOfDay());
    }

    // Showing the dialog and cancelling must not touch the range the ledger is listing.
    void dateDialogCancelLeavesRange_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("cancel button") << false;
        QTest::newRow("escape key") << true;
    }
    void dateDialogCancelLeavesRange()
    {
        QFETCH(bool, byKey);
        // A known range to compare with afterwards; the lambda moves one picker to 2025-01-01, so
        // a cancel that still stored the pickers would show.
        const QDateTime from = QDate(2024, 3, 1).startOfDay();
        const QDateTime to = QDate(2024, 3, 31).startOfDay();
        m_module->DateForm = from;
        m_module->DateTo = to;
        TDateSearchForm form(*m_module);
        const auto [result, ran] = execDriven<TDateSearchForm>(form, [&](TDateSearchForm &f) {
            f.DtpFrom->setDate(QDate(2025, 1, 1));
            if (byKey)
                QTest::keyClick(&f, Qt::Key_Escape);
            else
                QTest::mouseClick(f.BtnCancel, Qt::LeftButton);
        });
        QVERIFY(ran);
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(m_module->DateForm, from);
        QCOMPARE(m_module->DateTo, to);
    }

    // The chooser lists running projects by default, every project with the show-all box, and
    // in both modes by contract number, whatever order they were entered in.
    void chooserModes()
    {
        // Entered as C, A, B, D, so insertion order differs from code order. The closed values 1
        // and 7 check that any number other than 0 counts as closed.
        addProject("C-300", "สะพาน", 0);
        addProject("A-100", "อาคารเรียน", 0);
        addProject("B-200", "ถนนปิดแล้ว", 1);
        addProject("D-400", "เขื่อนปิดแล้ว", 7);
        TFindProjectForm form(*m_module);
        QStringList running, all, again, statusAll;
        const Driven driven = execDriven<TFindProjectForm>(form, [&](TFindProjectForm &f) {
            // The lists are read straight after each toggle, so the reload has to be complete when
            // setChecked returns.
            running = column(f, "project_code");
            f.ChkShowAll->setChecked(true);
            all = column(f, "project_code");
            statusAll = column(f, "project_status");
            f.ChkShowAll->setChecked(false);
            again = column(f, "project_code");
            f.reject();
        });
        QVERIFY(driven.ran);
        QCOMPARE(running, QStringList({"A-100", "C-300"}));
        QCOMPARE(all, QStringList({"A-100", "B-200", "C-300", "D-400"}));
        // In code order the closed values are 0, 1, 0, 7, which gives running, closed, running,
        // closed.
        QCOMPARE(statusAll, QStringList({"กำลังดำเนินการ", "ปิดโครงการ", "กำลังดำเนินการ", "ปิดโครงการ"}));
        QCOMPARE(again, running);
    }

    // Each load starts on the first row, so a choice made in one mode never carries over.
    void chooserFocusesFirstRowAfterLoad()
    {
        addProject("A-100", "หนึ่ง", 0);
        addProject("B-200", "สอง", 1);
        addProject("C-300", "สาม", 0);
        TFindProjectForm form(*m_module);
        // The start value is no valid row. A failing QVERIFY inside the lambda leaves only the
        // lambda, so afterToggle then stays -1 and the comparison below fails as well.
        int atOpen = -1, afterToggle = -1;
        const Driven driven = execDriven<TFindProjectForm>(form, [&](TFindProjectForm &f) {
            atOpen = f.cxGrid1->focusedRow();
            // Row 1 is C-300 here, because B-200 is closed and not listed. Keeping the position
            // would land on B-200 after the toggle, and keeping the project would land on row 2;
            // both differ from the expected 0.
            QVERIFY(f.cxGrid1->setFocusedRow(1));
            f.ChkShowAll->setChecked(true);
            afterToggle = f.cxGrid1->focusedRow();
            f.reject();
        });
        QVERIFY(driven.ran);
        QCOMPARE(atOpen, 0);
        QCOMPARE(afterToggle, 0);
    }

    void chooserSelectAndCancel_data()
    {
        // The how column selects the input in the chain of branches below. The chosenCode column
        // is read only for accepted rows, so cancelled ones leave it empty.
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("showAll");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("chosenCode");
        QTest::newRow("select button") << "ok" << false << true << "C-300";
        QTest::newRow("double-click") << "dblclick" << false << true << "C-300";
        // Row 1 is focused in each case. With all projects shown that is B-200, with running ones
        // only it is C-300, so the expected code also tells which list was in use.
        QTest::newRow("closed project with show-all") << "ok" << true << true << "B-200";
        QTest::newRow("cancel button") << "cancel" << false << false << "";
        QTest::newRow("escape key") << "escape" << false << false << "";
        QTest::newRow("enter in the rows") << "enter rows" << false << true << "C-300";
        // This row sends the keypad's Enter and the other two send Return. Qt has separate key
        // codes for them, so both have to work.
        QTest::newRow("enter on the select button") << "enter ok" << false << true << "C-300";
        // Enter has to act on the button that receives it, so here it cancels although a row is
        // focused.
        QTest::newRow("enter on the cancel button") << "enter cancel" << false << false << "";
    }
    void chooserSelectAndCancel()
    {
        QFETCH(QString, how);
        QFETCH(bool, showAll);
        QFETCH(bool, accepted);
        QFETCH(QString, chosenCode);
        addProject("A-100", "หนึ่ง", 0);
        addProject("B-200", "สอง", 1);
        addProject("C-300", "สาม", 0);
        // Stands for an earlier choice, which has to survive every way of cancelling.
        m_module->Project_selected = 777;
        TFindProjectForm form(*m_module);
        const auto [result, ran] = execDriven<TFindProjectForm>(form, [&](TFindProjectForm &f) {
            // The box is set before the row is focused, because a load moves the focus back to the
            // first row.
            f.ChkShowAll->setChecked(showAll);
            QVERIFY(f.cxGrid1->setFocusedRow(1));
            if (how == "ok")
                QTest::mouseClick(f.BtnOk, Qt::LeftButton);
            else if (how == "dblclick")
                doubleClickRow(f, 1);
            else if (how == "cancel")
                QTest::mouseClick(f.BtnCancel, Qt::LeftButton);
            else if (how == "enter rows")
                QTest::keyClick(f.cxGrid1->view(), Qt::Key_Return);
            else if (how == "enter ok")
                QTest::keyClick(f.BtnOk, Qt::Key_Enter, Qt::KeypadModifier);
            else if (how == "enter cancel")
                QTest::keyClick(f.BtnCancel, Qt::Key_Return);
            else
                QTest::keyClick(&f, Qt::Key_Escape);
            // QFAIL returns from the lambda, so the dialog is rejected before it; otherwise it
            // would stay open with nothing left to close it.
            if (f.isVisible()) {
                f.reject();
                QFAIL("the dialog did not close");
            }
        });
        QVERIFY(ran);
        QCOMPARE(result, int(accepted ? QDialog::Accepted : QDialog::Rejected));
        const qint32 expected = accepted ? projectId(chosenCode) : 777;
        QCOMPARE(m_module->Project_selected, expected);
    }

    // The search box filters as in the ledgers; Enter in it chooses the focused project, Escape
    // clears it and then cancels; a letter or digit typed in the rows finds a code.
    void chooserSearchAndTypeToFind()
    {
        // The codes B-200 and B-210 differ only from the fourth character on, so typing has to be
        // matched as a whole. Two names, those of B-200 and C-300, contain the word searched for
        // below.
        addProject("A-100", "อาคารเรียน", 0);
        addProject("B-200", "ถนนลาดยาง", 0);
        addProject("B-210", "สะพานข้ามคลอง", 0);
        addProject("C-300", "ถนนคอนกรีต", 0);
        m_module->Project_selected = 777;
        TFindProjectForm form(*m_module);
        QStringList found, typed;
        bool statusInFull = false;
        bool stillOpen = false;
        const auto [result, ran] = execDriven<TFindProjectForm>(form, [&](TFindProjectForm &f) {
            Grid *grid = f.cxGrid1;
            QVERIFY(grid->isSearchPanelVisible());
            QTableView *view = grid->view();
            // Typing in the rows: "C" finds C-300; later "b-21" typed in quick succession B-210.
            view->setFocus();
            QTest::keyClicks(view, QStringLiteral("C"));
            typed << codeOf(f, grid->focusedRow());
            // Keys typed within the input interval are joined into one search text. Without this
            // pause the view would look for "Cb-21" and not for "b-21".
            QTest::qWait(QApplication::keyboardInputInterval() + 100);
            QTest::keyClicks(view, QStringLiteral("b-21"));
            typed << codeOf(f, grid->focusedRow());
            // The status shows in full.
            const int status = grid->model()->columnOf(QStringLiteral("project_status"));
            // The text is measured in the view's own font, so the check does not depend on which
            // font the platform supplies.
            const QFontMetrics fm(view->font());
            statusInFull = grid->header()->sectionSize(status) >
                           fm.horizontalAdvance(QStringLiteral("กำลังดำเนินการ")) + 6;
            QLineEdit *search = grid->searchPanel()->edit();
            search->setFocus();
            search->insert(QStringLiteral("ถนน"));
            // The filter is applied directly, so the shown rows can be read at once.
            grid->applySearch(search->text());
            // Shown rows are counted after filtering, while codeOf wants a row of the dataset.
            // Here shown rows 0 and 1 are dataset rows 1 and 3.
            for (int r = 0; r < grid->shownRowCount(); ++r)
                found << codeOf(f, grid->datasetRow(r));
            // Escape clears the search and the dialog stays; the next Escape cancels it.
            QTest::keyClick(search, Qt::Key_Escape);
            // The first Escape has to do three things together: keep the dialog, empty the box and
            // bring back all four rows.
            stillOpen = f.isVisible() && search->text().isEmpty() && grid->shownRowCount() == 4;
            // No applySearch this time: Return directly after the text has to choose from the
            // filtered rows. Only C-300 matches, whereas the typing above had moved the focus to
            // B-210.
            search->insert(QStringLiteral("คอนกรีต"));
            QTest::keyClick(search, Qt::Key_Return);
            if (f.isVisible()) {
                f.reject();
                QFAIL("Enter in the search box chose nothing");
            }
        });
        QVERIFY(ran);
        QCOMPARE(typed, (QStringList{"C-300", "B-210"}));
        QVERIFY(statusInFull);
        QCOMPARE(found, (QStringList{"B-200", "C-300"}));
        QVERIFY(stillOpen);
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(m_module->Project_selected, projectId(QStringLiteral("C-300")));

        // A second dialog on the same module checks the plain sequence: one Escape for the text,
        // one for the dialog, with no filter applied by the test in between.
        TFindProjectForm again(*m_module);
        const auto [cancelled, ranAgain] = execDriven<TFindProjectForm>(again, [&](TFindProjectForm &f) {
            QLineEdit *search = f.cxGrid1->searchPanel()->edit();
            search->setFocus();
            search->insert(QStringLiteral("ถนน"));
            QTest::keyClick(search, Qt::Key_Escape);
            QTest::keyClick(search, Qt::Key_Escape);
            if (f.isVisible()) {
                f.reject();
                QFAIL("the second Escape did not cancel");
            }
        });
        QVERIFY(ranAgain);
        QCOMPARE(cancelled, int(QDialog::Rejected));
    }

    // With nothing listed there is nothing to choose: select and double-click leave the dialog
    // open and the previous choice as it was, so no ledger opens on a project that does not exist.
    void chooserEmptyListChoosesNothing_data()
    {
        QTest::addColumn<bool>("byDoubleClick");
        QTest::newRow("select button") << false;
        QTest::newRow("double-click") << true;
    }
    void chooserEmptyListChoosesNothing()
    {
        QFETCH(bool, byDoubleClick);
        // The only project is closed, so the default list is empty although the table is not.
        addProject("B-200", "ปิดแล้ว", 1);
        m_module->Project_selected = 5;
        TFindProjectForm form(*m_module);
        bool stillOpen = false;
        int rows = -1;
        const auto [result, ran] = execDriven<TFindProjectForm>(form, [&](TFindProjectForm &f) {
            rows = f.QryProject->rowCount();
            // There is no row to click on, so the double-click handler is called directly.
            if (byDoubleClick)
                f.cxGrid1DBTableView1CellDblClick();
            else
                QTest::mouseClick(f.BtnOk, Qt::LeftButton);
            // Read before the reject below. The Rejected result comes from the test's own call, so
            // this flag is what shows that the dialog did not accept.
            stillOpen = f.isVisible();
            f.reject();
        });
        QVERIFY(ran);
        QCOMPARE(rows, 0);
        QVERIFY(stillOpen);
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(m_module->Project_selected, 5);
    }

private:
    // A closed value of 0 makes a running project; the chooser tests use 1 and 7 for closed ones.
    void addProject(const QString &code, const QString &name, int closed)
    {
        LedgerFixture::addProject(m_db, code, name, closed);
    }
    // The code is placed in the statement as it stands, so it must not contain a quote.
    qint32 projectId(const QString &code)
    {
        return TestDb::scalar(
                   m_db,
                   QStringLiteral("select project_id from projects where project_code = '%1'").arg(code))
            .toInt();
    }
    // A double-click on the project name cell of a shown row, as the user does it.
    static void doubleClickRow(TFindProjectForm &f, int row)
    {
        QTableView *view = f.cxGrid1->view();
        const int col = f.cxGrid1->model()->columnOf(QStringLiteral("project_name"));
        // The rectangle is in viewport coordinates, so the events go to the viewport and the
        // global position is mapped from it too.
        const QRect cell = view->visualRect(view->model()->index(row, col));
        // The events a real double-click delivers; QTest's own does not arrive as a double-click here.
        const QPointF at = cell.center();
        const QPointF global = view->viewport()->mapToGlobal(at);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                        QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            // The held buttons describe the state after the event: a release no longer includes
            // the left button, a press and a double-click do.
            const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent e(type, at, global, Qt::LeftButton, held, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &e);
        }
    }
    // A negative row gives an empty string, so a search that focused nothing shows up as "" in the
    // comparison.
    static QString codeOf(const TFindProjectForm &f, int row)
    {
        return row < 0 ? QString()
                       : f.QryProject->value(row, f.QryProject->indexOf(QStringLiteral("project_code")))
                             .toString();
    }
    // Reads the dataset and not the grid, so it returns the loaded rows in query order whatever
    // the grid filters.
    static QStringList column(const TFindProjectForm &f, const char *field)
    {
        QStringList out;
        const int c = f.QryProject->indexOf(QLatin1String(field));
        for (int r = 0; r < f.QryProject->rowCount(); ++r)
            out << f.QryProject->value(r, c).toString();
        return out;
    }

    // Kept beside the module so that the helpers can fill and query the database without going
    // through the code under test.
    QString m_db;
    std::unique_ptr<TDataModule1> m_module;
};

// Supplies the main function with a QApplication, which the widgets need. The moc include after it
// is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestChooser)
#include "tst_chooser.moc"
