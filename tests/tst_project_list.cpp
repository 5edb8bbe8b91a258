/*
 * Tests the project list window against a real database: its columns, figures and totals, how it
 * fits the screen, its tool entries, deleting, exporting and what it says when the server fails.
 * init() seeds two running and two closed projects in a fresh database and builds the data module
 * that the windows use. Most tests open a window with shown(), act through a tool entry or an
 * action and then compare grid, footer, recorded messages and table rows. Calls that open a modal
 * dialog block, so whatever closes it has to be queued first.
 */
#include "BandedHeader.h"
#include "Dataset.h"
#include "FooterRow.h"
#include "Grid.h"
#include "GridExport.h"
#include "MainU.h"
#include "MessageRecorder.h"
#include "ModalDriver.h"
#include "Money.h"
#include "MoneyTotal.h"
#include "ProjectU.h"
#include "TableModel.h"
#include "TestDb.h"
#include "Translation.h"
#include "core/DBModule.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// Two running projects, one with receipts and payments and one without; two closed ones.
const char *const seedSql =
    "insert into projects (project_id, project_code, project_name, client_name, project_value, start_date,"
    " end_date, management_value, received_value, waiting_receive_value, project_balance, closed_project) "
    "values"
    " (1, 'A-01', 'อาคารสำนักงาน', 'บริษัท ก', 1000000.0000, '2024-01-15', '2025-06-30', 150000.0000, 0,"
    "  50000.5000, 800000.2500, 0),"
    " (2, 'A-02', 'ถนนคอนกรีต', 'อบต. ข', 500.0050, '2024-02-01', '2024-12-31', 75.0050, 0, 0.0050, 0.0050, "
    "0),"
    " (3, 'A-03', 'ปิดแล้ว', 'ค', 999.0000, '2023-01-01', '2023-12-31', 0, 0, 0, 0, 1),"
    " (4, 'A-04', 'ปิดอีกแบบ', 'ง', 777.0000, '2023-01-01', '2023-12-31', 0, 0, 0, 0, -1);"
    "insert into receive (project_id, receive_date, receive_value) values"
    " (1, '2024-03-01', 100000.1250), (1, '2024-04-01', 200000.0050), (3, '2023-03-01', 5.0000),"
    " (4, '2023-03-01', 6.0000);"
    "insert into payments (project_id, pay_to, pay_date, pay_detail, pay_value) values"
    " (1, 'ร้านวัสดุ', '2024-03-05', 'ปูน', 45000.5000), (3, 'x', '2023-03-05', 'y', 1.0000)";

// Closes the next modal dialog, other than the list itself, once it is up.
void closeNextDialog(bool *seen, int triesLeft = 300)
{
    // The first look comes at once and the later ones 10 ms apart, so it gives up after about
    // three seconds with *seen still false. The bool must live until then. The value 300 marks the
    // first call, so a caller that passes another number starts with a wait.
    QTimer::singleShot(triesLeft == 300 ? 0 : 10, [seen, triesLeft] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // The list is modal itself, so it is the active modal widget until the dialog opens above
        // it. Without this test the list would be closed in place of the dialog.
        if (d && d->isVisible() && !qobject_cast<TProjectForm *>(d)) {
            *seen = true;
            d->reject();
            return;
        }
        // Asks again through a new timer and not in a loop, so the event loop stays free to bring
        // the dialog up.
        if (triesLeft > 0) closeNextDialog(seen, triesLeft - 1);
    });
}

// Reads one value as text, so counts are compared with strings such as "0".
QString scalarText(const QString &db, const QString &sql)
{
    return TestDb::scalar(db, sql).toString();
}

} // namespace

// Each test and each data row gets its own database, so a test may drop tables, add triggers or
// close every project without touching the next.
class TestProjectList : public QObject
{
    Q_OBJECT

    QString m_db;
    // The windows are built on a reference to this module, so they must be gone before cleanup()
    // resets it; the tests keep them as locals for that reason.
    std::unique_ptr<TDataModule1> m_module;

    static Grid *grid(TProjectForm &f) { return f.grid(); }
    // Looks the column up by its field name, so the tests that use it do not depend on the order
    // of the columns.
    static int column(TProjectForm &f, const char *field)
    {
        return f.grid()->model()->columnOf(QString::fromLatin1(field));
    }
    // The ids in the order the user sees them. datasetRow() turns a shown row into a row of the
    // dataset, since sorting makes the two differ.
    static QList<int> keys(TProjectForm &f)
    {
        QList<int> out;
        const int k = f.QryProject->indexOf(QStringLiteral("project_id"));
        for (int r = 0; r < f.grid()->shownRowCount(); ++r)
            out << f.QryProject->value(f.grid()->datasetRow(r), k).toInt();
        return out;
    }
    // Gives the row in the dataset, which is also the row the grid's model and setFocusedRow()
    // take. It is not the position on the screen.
    static int rowOf(TProjectForm &f, int key) { return f.QryProject->findKey(key); }
    // The text as displayed, rounded and with separators, and not the raw value: 500.0050 reads as
    // "500.01".
    static QString cell(TProjectForm &f, int key, const char *field)
    {
        return f.grid()->model()->index(rowOf(f, key), column(f, field)).data().toString();
    }
    // An invalid QVariant stands for no focused row, so it cannot be mistaken for an id.
    static QVariant focusedKey(TProjectForm &f)
    {
        const int r = f.grid()->focusedRow();
        return r < 0 ? QVariant()
                     : f.QryProject->value(r, f.QryProject->indexOf(QStringLiteral("project_id")));
    }
    static QToolButton *entry(TProjectForm &f, const char *name)
    {
        // Found by object name; a wrong name gives null, and the tests use the result without
        // checking it.
        return f.findChild<QToolButton *>(QString::fromLatin1(name));
    }
    // Shows the window without exec(), so the test goes on while it is open. Showing also loads
    // the rows and fits the window to the screen, which is why window() makes its own form to
    // check the size.
    std::unique_ptr<TProjectForm> shown()
    {
        auto f = std::make_unique<TProjectForm>(*m_module);
        f->show();
        return f;
    }

    // A member, so the folder lasts for the whole run and is removed with the test object.
    QTemporaryDir m_config;

private Q_SLOTS:
    void initTestCase()
    {
        // The user's settings folder is one of the test's own.
        QVERIFY(m_config.isValid());
        // On Linux Qt takes the settings folder from this variable. saveDialogLeavesNoFiles()
        // lists that folder and removes a file in it, which must not happen in the real one.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }
    void init()
    {
        m_db = TestDb::freshDatabase();
        // Splits at every semicolon, so the seed may not have one inside a text value, nor one at
        // its end, which would give an empty statement. As written it makes three: projects,
        // receipts and payments.
        for (const QString &statement : QString::fromUtf8(seedSql).split(QLatin1Char(';')))
            TestDb::exec(m_db, statement);
        m_module = std::make_unique<TDataModule1>(TestDb::rootConfig(m_db));
    }

    // Floating the tool panel and docking it again leaves the rows scrollable sideways.
    void redockedPanelKeepsTheScrollBar()
    {
        auto f = shown();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        // Narrow enough that the columns need the scroll bar.
        f->resize(f->width() - 500, f->height());
        // Gives the layout time to settle after the resize. The same wait follows each change of
        // the panel below.
        QTest::qWait(50);
        auto *bar = f->findChild<QScrollBar *>(QStringLiteral("GridHorizontalScrollBar"));
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible());
        const int before = bar->height();
        // The height is checked besides the visibility, since a bar squeezed to nothing still
        // counts as visible.
        QVERIFY(before > 0);
        auto *dock = f->findChild<QDockWidget *>(QStringLiteral("ToolPanel"));
        // The panel shares the window with the rows. The steps make it taller than the list while
        // it floats, then dock it again, and the space it takes back must not come out of the
        // scroll bar.
        dock->setFloating(true);
        QTest::qWait(50);
        // A floating panel made taller than the list by the user.
        dock->resize(300, 900);
        QTest::qWait(50);
        dock->setFloating(false);
        QTest::qWait(50);
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(bar->height(), before);
        // A maximum above 0 means that there is still something to scroll to, so the bar is not
        // just an empty strip.
        QVERIFY(bar->maximum() > 0);
    }
    // The list is larger than the test screen: it opens fitted to the free area, centred.
    void windowFitsTheScreen()
    {
        auto f = shown();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        const QRect area = f->screen()->availableGeometry();
        // Guards the test itself: on a screen with room for 1225 x 754 the window would not have
        // to shrink and the checks below would prove nothing.
        QVERIFY(area.width() < 1225 || area.height() < 754);
        QVERIFY2(area.contains(f->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                   .arg(f->frameGeometry().x())
                                                                   .arg(f->frameGeometry().y())
                                                                   .arg(f->frameGeometry().width())
                                                                   .arg(f->frameGeometry().height())));
        // What the title bar and borders add. The window's own size must leave room for it: on a
        // free area of 1024 x 768 with a frame of 0 x 20 the window becomes 1024 x 748.
        const QSize frame = f->frameGeometry().size() - f->size();
        QCOMPARE(f->size(), QSize(1225, 754).boundedTo(area.size() - frame));
        // One pixel of play, as an odd difference between the two sizes cannot be halved evenly.
        QVERIFY(qAbs(f->frameGeometry().center().x() - area.center().x()) <= 1);
        QVERIFY(qAbs(f->frameGeometry().center().y() - area.center().y()) <= 1);
        // The footer and the scroll bar under the rows are on the screen.
        auto *bar = f->findChild<QScrollBar *>(QStringLiteral("GridHorizontalScrollBar"));
        QTRY_VERIFY(bar->isVisible() && bar->height() > 0);
    }

    // Maximised on a 1366 x 768 screen every column shows without a horizontal scroll bar: the
    // name and the employer give up width, never an amount; they take it back when there is room.
    void projectListFitsTheScreen()
    {
        // Long amounts, one of them negative, make the money columns wide before the window opens,
        // so that the name really has to give way.
        TestDb::exec(m_db,
                     QStringLiteral("update projects set project_value = 123456789.25, management_value = "
                                    "18518518.39, waiting_receive_value = 99999999.99, project_balance = "
                                    "-12345678.9 where project_id = 1"));
        auto f = shown();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        // The client area of a maximised window under a title bar and a panel.
        f->resize(1366, 768 - 60);
        Grid *g = grid(*f);
        BandedHeader *h = g->header();
        auto *bar = f->findChild<QScrollBar *>(QStringLiteral("GridHorizontalScrollBar"));
        // Adds up the widths of the columns in view. A hidden column counts as 0, since it takes
        // no room.
        auto total = [&] {
            int sum = 0;
            for (int c = 0; c < h->count(); ++c)
                sum += h->isSectionHidden(c) ? 0 : h->sectionSize(c);
            return sum;
        };
        // Waits, because the columns are fitted only after the resize has been handled.
        QTRY_VERIFY(total() <= g->view()->viewport()->width());
        QTRY_VERIFY(!bar->isVisible());
        const int name = g->model()->columnOf(QStringLiteral("project_name"));
        const int employer = g->model()->columnOf(QStringLiteral("client_name"));
        // The name must have given up some of its 334 pixels but never goes below 90. The employer
        // may keep its 124 or shrink to the same limit.
        QVERIFY(h->sectionSize(name) < 334 && h->sectionSize(name) >= 90);
        QVERIFY(h->sectionSize(employer) <= 124 && h->sectionSize(employer) >= 90);
        // Every amount in full, "คงเหลือ" included.
        const QFontMetrics fm(g->view()->font());
        for (int c = 0; c < h->count(); ++c) {
            if (g->model()->fieldType(c) != FieldType::Money) continue;
            // Wider than the longest text and not just equal to it, as a cell has margins. The
            // column's caption is printed on failure, so one sees which amount is cut.
            QVERIFY2(h->sectionSize(c) > fm.horizontalAdvance(g->model()->widestText(c)),
                     qPrintable(g->model()->caption(c)));
        }
        // Full text in the tooltip.
        const QModelIndex cell = g->model()->index(0, name);
        // The name may be cut off in its narrow column, so the tooltip has to carry the whole
        // text.
        QCOMPARE(cell.data(Qt::ToolTipRole).toString(), cell.data().toString());
        // With room again they take their widths back.
        f->resize(1900, 768 - 60);
        QTRY_COMPARE(h->sectionSize(name), 334);
        QCOMPARE(h->sectionSize(employer), 124);
        // Narrower than the columns can go: the rows scroll sideways.
        f->resize(800, 600);
        QTRY_VERIFY(bar->isVisible());
        // At 800 pixels the name is already at its limit and the columns still do not fit, so the
        // scroll bar takes over.
        QCOMPARE(h->sectionSize(name), 90);
    }

    // Narrower than its columns, the list scrolls sideways under the id, code and name, which
    // stay on the left with their header and footer cells; one selection and focus for both.
    void frozenColumns()
    {
        auto f = shown();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        Grid *g = grid(*f);
        QTableView *rows = g->view();
        QTableView *frozen = g->frozenView();
        QVERIFY(frozen);
        // The very same selection model and not a copy kept in step. That is why a click in either
        // part selects the row and moves the focus in both.
        QCOMPARE(frozen->selectionModel(), rows->selectionModel());
        const int id = column(*f, "project_id");
        const int code = column(*f, "project_code");
        const int name = column(*f, "project_name");
        const int employer = column(*f, "client_name");
        const int balance = column(*f, "project_balance");
        // At full width nothing scrolls and the rows show every column themselves.
        f->resize(1900, 700);
        // A maximum of 0 means there is nothing to scroll, and then the frozen part has no purpose
        // and stays hidden.
        QTRY_COMPARE(rows->horizontalScrollBar()->maximum(), 0);
        QVERIFY(!frozen->isVisible());

        f->resize(800, 600);
        auto *bar = f->findChild<QScrollBar *>(QStringLiteral("GridHorizontalScrollBar"));
        QTRY_VERIFY(bar->isVisible());
        // The bar is there but still at the left end, so the rows show the first columns
        // themselves. The frozen part appears only once they have been scrolled away.
        QVERIFY(!frozen->isVisible());
        bar->setValue(bar->maximum());
        QTRY_VERIFY(frozen->isVisible());
        // The frozen columns at the rows' left edge, in their own widths, the rest scrolled.
        QCOMPARE(frozen->geometry().topLeft(), QPoint(rows->viewport()->x(), rows->frameWidth()));
        // If the headers differed in height, the rows of the two views would not line up.
        QCOMPARE(frozen->horizontalHeader()->height(), rows->horizontalHeader()->height());
        // Runs along the left edges: each frozen column has to start where the one before it
        // ended, and the sum is the full width of the frozen part.
        int x = 0;
        for (const int c : {id, code, name}) {
            const QRect cell = frozen->visualRect(frozen->model()->index(0, c));
            QCOMPARE(cell.x(), x);
            QCOMPARE(frozen->columnWidth(c), rows->columnWidth(c));
            QCOMPARE(g->frozenHeader()->bandCaption(c), g->header()->bandCaption(c));
            x += frozen->columnWidth(c);
        }
        QCOMPARE(frozen->width(), x);
        // A negative position shows that the name in the scrolled view starts left of the edge, so
        // the one on the screen belongs to the frozen part.
        QVERIFY(rows->columnViewportPosition(name) < 0);
        QVERIFY(frozen->isColumnHidden(employer) && frozen->isColumnHidden(balance));
        // The footer: the balance's total under the balance, the name's empty cell at the left.
        FooterRow *footer = g->footer();
        // The left edge of the rows in the footer's own coordinates, found by mapping both to the
        // window. Positions in the rows need it added before they can be looked up in the footer.
        const int origin =
            rows->viewport()->mapTo(f.get(), QPoint()).x() - footer->mapTo(f.get(), QPoint()).x();
        // The middle of the balance column as it stands now, scrolled to the right end.
        const int balanceX = origin + rows->columnViewportPosition(balance) + rows->columnWidth(balance) / 2;
        QCOMPARE(footer->columnAt(QPoint(balanceX, 2)), balance);
        // Two pixels before the end of the frozen part, where the name, as the last frozen column,
        // must also own the footer cell. Without freezing, a scrolled column would be found there.
        QCOMPARE(footer->columnAt(QPoint(origin + x - 2, 2)), name);
        QVERIFY(!footer->text(balance).isEmpty());

        // A click on the frozen part selects the row for both parts and leaves the keyboard in the rows.
        rows->setFocus();
        // Hits the code cell of the second row. The current column is then the code, which the
        // steps with the arrow keys below start from.
        QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {},
                          frozen->visualRect(frozen->model()->index(1, code)).center());
        QCOMPARE(rows->currentIndex().row(), 1);
        // The frozen part must not keep the focus, or the arrow keys would no longer reach the
        // view that scrolls.
        QVERIFY(rows->hasFocus());
        QVERIFY(frozen->selectionModel()->isRowSelected(1, QModelIndex()));
        // Shift extends the selection from the row clicked in the frozen part, so afterwards both
        // rows are selected and the upper one is current.
        QTest::keyClick(rows, Qt::Key_Up, Qt::ShiftModifier);
        QCOMPARE(rows->currentIndex().row(), 0);
        QVERIFY(rows->selectionModel()->isRowSelected(0, QModelIndex()));
        QVERIFY(rows->selectionModel()->isRowSelected(1, QModelIndex()));
        // The view counts shown rows and focusedRow() dataset rows, so the first shown row is
        // translated before the two are compared.
        QCOMPARE(g->focusedRow(), g->datasetRow(0));
        // Moving along a frozen column does not scroll; leaving it for the employer brings the
        // employer out from under the frozen columns.
        const int scrolled = bar->value();
        // From code to name, both frozen and in sight already, so the scroll position has to stay.
        QTest::keyClick(rows, Qt::Key_Right);
        QCOMPARE(rows->currentIndex().column(), name);
        QCOMPARE(bar->value(), scrolled);
        QTest::keyClick(rows, Qt::Key_Right);
        QCOMPARE(rows->currentIndex().column(), employer);
        // Either the list has scrolled back so far that nothing is frozen, or the employer starts
        // at or right of the frozen part's edge. In both cases it is not covered.
        QTRY_VERIFY(!frozen->isVisible() || rows->columnViewportPosition(employer) >= frozen->width());
        // A click on a frozen caption sorts.
        bar->setValue(bar->maximum());
        QTRY_VERIFY(frozen->isVisible());
        // Five pixels into the code column and near the bottom of the header. The header viewport
        // gets the click, as that is the widget that takes mouse events.
        QTest::mouseClick(
            frozen->horizontalHeader()->viewport(), Qt::LeftButton, {},
            QPoint(frozen->columnViewportPosition(code) + 5, frozen->horizontalHeader()->height() - 3));
        QCOMPARE(g->sortKeys(), (QList<SortKey>{{code, Qt::AscendingOrder}}));
        // Back to full width: nothing frozen shows.
        f->resize(1900, 700);
        QTRY_VERIFY(!bar->isVisible());
        QVERIFY(!frozen->isVisible());
    }

    // Also runs after a test that failed halfway. The hooks hold references to locals of their
    // test, so one left in place would point at variables that are gone when the next export asks
    // for a name.
    void cleanup()
    {
        GridExport::setSaveDialogHook(nullptr);
        m_module.reset();
    }

    void window()
    {
        // Not shown yet, so the window still has its full size of 1225 x 754; showing it fits it
        // to the screen.
        TProjectForm f(*m_module);
        QCOMPARE(f.windowTitle(), QStringLiteral("รายละเอียดโครงการ"));
        QCOMPARE(f.size(), QSize(1225, 754));
        QVERIFY(f.isModal());
        QCOMPARE(f.font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(f.font().pixelSize(), 11);
        QCOMPARE(f.gridCaption()->text(), QStringLiteral("โครงการ"));
        QCOMPARE(f.gridCaption()->font().pixelSize(), 20);
        QVERIFY(f.gridCaption()->font().bold());
        QCOMPARE(grid(f)->kind(), Grid::Kind::Banded);
        QVERIFY(!grid(f)->isSearchPanelVisible());
        auto *q = f.findChild<Dataset *>(QStringLiteral("QryProject"));
        // The query is a child with this object name and also the public member; both ways must
        // lead to the same object.
        QCOMPARE(q, f.QryProject);
        // The text of the query is pinned by its number of lines, its start and its end. The end
        // holds the rule that only projects with closed_project = 0 are listed.
        QCOMPARE(q->sql().split(QLatin1Char('\n')).size(), 5);
        QVERIFY(q->sql().startsWith(
            QStringLiteral("select p.*,((p.project_value*15)/100) as 15percent\n,IFNULL(")));
        QVERIFY(q->sql().endsWith(
            QStringLiteral("\nfrom projects p where closed_project = 0\ngroup by p.project_id")));

        QDockWidget *dock = f.toolPanel();
        QCOMPARE(dock->windowTitle(), QStringLiteral("เครื่องมือ"));
        // The panel can be floated but not closed, since the user would lose the tool entries with
        // it.
        QVERIFY(!(dock->features() & QDockWidget::DockWidgetClosable));
        QVERIFY(dock->features() & QDockWidget::DockWidgetFloatable);
        QVERIFY(!dock->isFloating());
        // A dock area exists only in a QMainWindow, so the form holds one inside it as the panel's
        // parent.
        auto *site = qobject_cast<QMainWindow *>(dock->parentWidget());
        QVERIFY(site);
        QCOMPARE(site->dockWidgetArea(dock), Qt::RightDockWidgetArea);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // Measured only now, because the layout gives the panel its width when the window is
        // shown.
        QCOMPARE(dock->width(), 161);
    }

    // One row per column of the list. An empty caption means that the column has a band of its own
    // with nothing below it; then both widths are the same.
    void bandsAndWidths_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("band");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("bandWidth");
        QTest::newRow("id") << "project_id"
                            << "รหัส"
                            << "" << 25 << 25;
        QTest::newRow("code, default band") << "project_code"
                                            << "รหัสโครงการ"
                                            << "" << 80 << 80;
        QTest::newRow("name") << "project_name"
                              << "ชื่อโครงการ"
                              << "" << 334 << 334;
        QTest::newRow("employer") << "client_name"
                                  << "ผู้ว่าจ้าง"
                                  << "" << 124 << 124;
        QTest::newRow("start") << "start_date"
                               << "เริ่มสัญญา"
                               << "" << 56 << 56;
        QTest::newRow("end") << "end_date"
                             << "สิ้นสุดสัญญา"
                             << "" << 64 << 64;
        QTest::newRow("price") << "project_value"
                               << "ค่าก่อสร้าง"
                               << "" << 82 << 82;
        // The 15% and the instalments share one band, so its width is the sum of theirs: 76 + 61 =
        // 137.
        QTest::newRow("15%") << "management_value"
                             << "ค่างานที่รับแล้ว"
                             << "15%" << 76 << 137;
        QTest::newRow("instalments") << "sum_received_value"
                                     << "ค่างานที่รับแล้ว"
                                     << "งวดงาน" << 61 << 137;
        QTest::newRow("expenses") << "sum_paymented_value"
                                  << "ค่าใช้จ่าย"
                                  << "" << 60 << 60;
        QTest::newRow("awaiting") << "waiting_receive_value"
                                  << "รอรับเงิน"
                                  << "" << 76 << 76;
        QTest::newRow("remaining") << "project_balance"
                                   << "คงเหลือ"
                                   << "" << 78 << 78;
    }
    void bandsAndWidths()
    {
        QFETCH(QString, field);
        QFETCH(QString, band);
        QFETCH(QString, caption);
        QFETCH(int, width);
        QFETCH(int, bandWidth);
        auto f = shown();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        // Wide enough for every column at its own width (on a small screen the name and the
        // employer give some up: projectListFitsTheScreen).
        f->resize(1800, f->height());
        const int c = grid(*f)->model()->columnOf(field);
        BandedHeader *h = grid(*f)->header();
        // Waits until the name has its full 334 pixels, the sign that the resize has been handled,
        // before any other width is read.
        QTRY_COMPARE(h->sectionSize(grid(*f)->model()->columnOf(QStringLiteral("project_name"))), 334);
        QCOMPARE(h->bandCaption(c), band);
        QCOMPARE(grid(*f)->model()->columns()[c].caption, caption);
        // Text columns keep their width; ids, dates and amounts start at it and grow to show their
        // caption, values and total in full, their band with them.
        if (grid(*f)->model()->fieldType(c) == FieldType::Text) {
            QCOMPARE(h->sectionSize(c), width);
            QCOMPARE(h->bandRect(c).width(), bandWidth);
        } else {
            QVERIFY(h->sectionSize(c) >= width);
            // A band is never narrower than the column under it, and a shared one never narrower
            // than its stated total.
            QVERIFY(h->bandRect(c).width() >= qMax(bandWidth, h->sectionSize(c)));
        }
        // Bands with captioned columns take the top row; the others span the whole header.
        const int full = h->viewport()->height();
        // A band with captions below it takes half the header. One without fills all of it, as
        // there is nothing to put underneath.
        QCOMPARE(h->bandRect(c).height(), caption.isEmpty() ? full : full / 2);
        if (!caption.isEmpty())
            QCOMPARE(grid(*f)->model()->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
                     int(Qt::AlignCenter));
    }

    void entries()
    {
        TProjectForm f(*m_module);
        // Names and captions run side by side, and their position is also the order of the entries
        // on the panel. A new entry needs a line in both lists.
        const QStringList names{"MnAddProject",     "MnEditProject", "MnDeleteProject", "MnExport",
                                "MnPrint",          "MnPdf",         "MnStatement",     "MnChart",
                                "MnClosedProjects", "MnClose"};
        const QStringList captions{"เพิ่มโครงการ",  "แก้ไขโครงการ",   "ลบโครงการ", "ส่งออกExcel",    "พิมพ์",
                                   "บันทึกเป็น PDF", "รายงานโครงการ", "กราฟ",      "โครงการที่ปิดแล้ว", "ปิด"};
        QCOMPARE(f.entries().size(), names.size());
        for (int i = 0; i < names.size(); ++i) {
            QToolButton *b = f.entries()[i];
            QCOMPARE(b->objectName(), names[i]);
            QCOMPARE(b->text(), captions[i]);
            // The accessible name repeats the caption, so that a screen reader speaks what the
            // button shows.
            QCOMPARE(b->accessibleName(), captions[i]);
            QVERIFY(!b->icon().isNull());
            QVERIFY(b->focusPolicy() & Qt::TabFocus);
        }
    }

    void entriesByKeyboard()
    {
        auto f = shown();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        // Only an active window has a focus widget, so without this the key presses below would
        // have no target.
        QApplication::setActiveWindow(f.get());
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        // Starts in the rows. The first Tab must leave the table and not move to the next cell, as
        // a QTableView does by default.
        grid(*f)->view()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), grid(*f)->view());
        for (const char *name : {"MnAddProject", "MnEditProject", "MnDeleteProject", "MnExport", "MnPrint",
                                 "MnPdf", "MnStatement", "MnChart", "MnClosedProjects", "MnClose"}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), entry(*f, name));
        }
        // The walk has ended on the close entry, so Space there closes the list and shows that the
        // entries also work without the mouse.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_VERIFY(!f->isVisible());
    }

    void listsRunningProjectsOnly()
    {
        auto f = shown();
        QList<int> k = keys(*f);
        // Sorted first, because the test is about which projects are listed and not about their
        // order. Of the closed ones 3 has the mark 1 and 4 has -1, and neither may show.
        std::sort(k.begin(), k.end());
        QCOMPARE(k, (QList<int>{1, 2}));
        QVERIFY(focusedKey(*f).isValid());
        QCOMPARE(f->grid()->focusedRow(), 0);
    }

    void figures_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        // The seed has 100,000.1250 and 200,000.0050 for project 1, together 300,000.1300, shown
        // with two decimals.
        QTest::newRow("received, two receipts") << 1 << "sum_received_value"
                                                << "300,000.13";
        QTest::newRow("paid") << 1 << "sum_paymented_value"
                              << "45,000.50";
        // Project 2 has no receipts, and a SQL sum over no rows is null; the list has to show 0.00
        // all the same.
        QTest::newRow("nothing received is 0") << 2 << "sum_received_value"
                                               << "0.00";
        QTest::newRow("nothing paid is 0") << 2 << "sum_paymented_value"
                                           << "0.00";
        // Stored as 500.0050 and shown as 500.01: the half is rounded up, though the database
        // keeps all four decimals.
        QTest::newRow("price") << 2 << "project_value"
                               << "500.01";
        QTest::newRow("fifteen percent column") << 1 << "management_value"
                                                << "150,000.00";
        QTest::newRow("awaiting") << 1 << "waiting_receive_value"
                                  << "50,000.50";
        QTest::newRow("balance") << 1 << "project_balance"
                                 << "800,000.25";
        QTest::newRow("code") << 2 << "project_code"
                              << "A-02";
        QTest::newRow("name") << 1 << "project_name"
                              << "อาคารสำนักงาน";
        QTest::newRow("start") << 1 << "start_date" << QStringLiteral("15/01/2024");
    }
    void figures()
    {
        QFETCH(int, key);
        QFETCH(QString, field);
        QFETCH(QString, shown);
        // The local variable shown hides the method of the same name, so the call needs this->.
        auto f = this->shown();
        QCOMPARE(cell(*f, key, field.toLatin1().constData()), shown);
        // A sum that is zero is still an amount, not an empty cell.
        const QModelIndex i =
            grid(*f)->model()->index(rowOf(*f, key), column(*f, field.toLatin1().constData()));
        QVERIFY(!i.data(TableModel::RawRole).isNull());
    }

    // Receipts that add up past what 64 bits hold: the list still opens, the project's sum
    // and the footer show the exact amount, and the other projects' figures are untouched.
    void sumsPastTheLimit_data()
    {
        QTest::addColumn<int>("receipts");
        QTest::addColumn<QString>("sum");
        QTest::addColumn<QString>("footer");
        // Ten receipts of 99,999,999,999,999.99 make 999,999,999,999,999.90, and the footer adds
        // project 1's 300,000.13. Counted in ten-thousandths that is about 1.0e19, above the
        // 9.22e18 a signed 64-bit number can hold.
        QTest::newRow("ten of the largest") << 10 << "999,999,999,999,999.90"
                                            << "1,000,000,000,300,000.03";
        // A thousand of them make 99,999,999,999,999,990.00, and with project 1's receipts the
        // footer comes to 100,000,000,000,299,990.13. A double could not keep the last digits.
        QTest::newRow("a thousand of the largest") << 1000 << "99,999,999,999,999,990.00"
                                                   << "100,000,000,000,299,990.13";
    }
    void sumsPastTheLimit()
    {
        QFETCH(int, receipts);
        QFETCH(QString, sum);
        QFETCH(QString, footer);
        // The tables named seq_1_to_N come from MariaDB's sequence engine and give one row per
        // number, so a single statement adds all the receipts, here to project 2.
        TestDb::exec(m_db,
                     QStringLiteral("insert into receive (project_id, receive_date, receive_value) select 2, "
                                    "'2024-06-01', 99999999999999.99 from seq_1_to_%1")
                         .arg(receipts));
        auto f = shown();
        QCOMPARE(cell(*f, 2, "sum_received_value"), sum);
        QCOMPARE(cell(*f, 1, "sum_received_value"), QStringLiteral("300,000.13"));
        QCOMPARE(grid(*f)->footer()->text(column(*f, "sum_received_value")), footer);
        // The other totals must not suffer from the huge one: 1,000,000.00 and 500.0050 still give
        // this sum.
        QCOMPARE(grid(*f)->footer()->text(column(*f, "project_value")), QStringLiteral("1,000,500.01"));
    }

    // Each row gives a total for both running projects and then for project 2 alone, after project
    // 1 has been deleted.
    void footer_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("afterDeletingFirst");
        // 1,000,000.0000 + 500.0050 = 1,000,500.0050, which rounds to 1,000,500.01. Without
        // project 1, 500.0050 is left.
        QTest::newRow("price") << "project_value"
                               << "1,000,500.01"
                               << "500.01";
        QTest::newRow("fifteen percent") << "management_value"
                                         << "150,075.01"
                                         << "75.01";
        // Only projects 1 and 2 count. The closed ones have receipts of 5 and 6 in the seed, and
        // these must not get into the total.
        QTest::newRow("received") << "sum_received_value"
                                  << "300,000.13"
                                  << "0.00";
        QTest::newRow("paid") << "sum_paymented_value"
                              << "45,000.50"
                              << "0.00";
        // 50,000.5000 + 0.0050 = 50,000.5050, shown as .51; the 0.0050 left after the delete shows
        // as 0.01.
        QTest::newRow("awaiting") << "waiting_receive_value"
                                  << "50,000.51"
                                  << "0.01";
        QTest::newRow("balance") << "project_balance"
                                 << "800,000.26"
                                 << "0.01";
        // A column that is not summed has an empty footer cell, before and after the delete, and
        // not 0.00.
        QTest::newRow("not summed") << "project_name"
                                    << ""
                                    << "";
    }
    void footer()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, afterDeletingFirst);
        auto f = shown();
        const int c = grid(*f)->model()->columnOf(field);
        QCOMPARE(grid(*f)->footer()->text(c), text);
        Msg::Recorder rec;
        rec.answerNext(Msg::Answer::Yes);
        // The delete acts on the focused row, so project 1 is focused by its key, wherever it
        // stands.
        QVERIFY(grid(*f)->setFocusedRow(rowOf(*f, 1)));
        entry(*f, "MnDeleteProject")->click();
        QCOMPARE(grid(*f)->footer()->text(c), afterDeletingFirst);
    }

    void deleteConfirmed()
    {
        auto f = shown();
        // Added behind the window's back: a delete does not reload, so it does not appear.
        TestDb::exec(m_db, QStringLiteral(
                               "insert into projects (project_code, project_name, client_name, project_value,"
                               " start_date, end_date, management_value, received_value,"
                               " waiting_receive_value, project_balance) values ('A-09', 'ใหม่', 'จ', 1,"
                               " '2024-01-01', '2024-02-01', 0, 0, 0, 0)"));
        QVERIFY(grid(*f)->setFocusedRow(rowOf(*f, 1)));
        Msg::Recorder rec;
        rec.answerNext(Msg::Answer::Yes);
        entry(*f, "MnDeleteProject")->click();
        // Only the first line of each message is compared, so the text below it is left open here.
        QCOMPARE(rec.firstLines(), (QStringList{QStringLiteral("ยืนยันการลบ"), QStringLiteral("ลบสำเร็จ")}));
        QCOMPARE(rec.shown()[0].icon, Msg::Icon::Confirmation);
        QCOMPARE(rec.shown()[1].icon, Msg::Icon::Information);
        QCOMPARE(keys(*f), QList<int>{2});
        // After the delete the focus must land on a row that is left, or the next edit or delete
        // would have no project to act on.
        QCOMPARE(focusedKey(*f), QVariant(2));
        QCOMPARE(scalarText(m_db, QStringLiteral("select count(*) from projects where project_id = 1")),
                 QStringLiteral("0"));
        // Its receipts and payments stay.
        QCOMPARE(scalarText(m_db, QStringLiteral("select count(*) from receive where project_id = 1")),
                 QStringLiteral("2"));
        QCOMPARE(scalarText(m_db, QStringLiteral("select count(*) from payments where project_id = 1")),
                 QStringLiteral("1"));
    }

    void deleteAnsweredNo()
    {
        auto f = shown();
        QVERIFY(grid(*f)->setFocusedRow(rowOf(*f, 1)));
        Msg::Recorder rec;
        rec.answerNext(Msg::Answer::No);
        f->ActDeleteExecute();
        // Just the question and no report of success. The counts below show that neither the grid
        // nor the table has lost a row.
        QCOMPARE(rec.firstLines(), QStringList{QStringLiteral("ยืนยันการลบ")});
        QCOMPARE(keys(*f).size(), 2);
        QCOMPARE(focusedKey(*f), QVariant(1));
        QCOMPARE(scalarText(m_db, QStringLiteral("select count(*) from projects")), QStringLiteral("4"));
    }

    void deleteRefusedByServer()
    {
        // A trigger makes the server refuse the delete with a text of its own, which lets the test
        // see that the reason reaches the user.
        TestDb::exec(m_db, QStringLiteral(
                               "create trigger no_delete before delete on projects for each row"
                               " signal sqlstate '45000' set message_text = 'project A-01 is under audit'"));
        auto f = shown();
        QVERIFY(grid(*f)->setFocusedRow(rowOf(*f, 1)));
        const int c = column(*f, "project_value");
        Msg::Recorder rec;
        rec.answerNext(Msg::Answer::Yes);
        f->ActDeleteExecute();
        QCOMPARE(rec.shown().size(), 2);
        QCOMPARE(rec.shown()[1].icon, Msg::Icon::Error);
        QVERIFY2(rec.shown()[1].text.contains(QStringLiteral("project A-01 is under audit")),
                 qPrintable(rec.shown()[1].text));
        // The row, the focus and the totals stay, so the grid may take a row out only after the
        // server has agreed.
        QCOMPARE(keys(*f).size(), 2);
        QCOMPARE(focusedKey(*f), QVariant(1));
        QCOMPARE(grid(*f)->footer()->text(c), QStringLiteral("1,000,500.01"));
        QCOMPARE(scalarText(m_db, QStringLiteral("select count(*) from projects")), QStringLiteral("4"));
    }

    void editAndDeleteOnEmptyListShowNothing()
    {
        // Every project closed means an empty list while the table still holds all four. The count
        // at the end then shows that nothing was deleted.
        TestDb::exec(m_db, QStringLiteral("update projects set closed_project = 1"));
        auto f = shown();
        QCOMPARE(grid(*f)->shownRowCount(), 0);
        Msg::Recorder rec;
        entry(*f, "MnEditProject")->click();
        entry(*f, "MnDeleteProject")->click();
        QVERIFY(rec.shown().isEmpty());
        QCOMPARE(scalarText(m_db, QStringLiteral("select count(*) from projects")), QStringLiteral("4"));
    }

    void openingTwiceShowsFreshData()
    {
        {
            auto f = shown();
            QCOMPARE(keys(*f).size(), 2);
            // The first window is closed and then destroyed by the block, so the second has to
            // read everything from the database.
            f->ActCloseExecute();
            QVERIFY(!f->isVisible());
        }
        TestDb::exec(m_db, QStringLiteral("update projects set closed_project = 0 where project_id = 3"));
        TestDb::exec(m_db,
                     QStringLiteral("insert into receive (project_id, receive_date, receive_value) values"
                                    " (2, '2024-05-01', 10.0000)"));
        auto f = shown();
        QCOMPARE(keys(*f).size(), 3);
        // Project 2 had no receipts before, so 10.00 can only come from the one added in between.
        // The third row is project 3, which has been opened again.
        QCOMPARE(cell(*f, 2, "sum_received_value"), QStringLiteral("10.00"));
    }

    void showErrorOpensEmpty()
    {
        // The list's query also reads payments for the paid sums, so dropping that table makes it
        // fail while projects is still there.
        TestDb::exec(m_db, QStringLiteral("drop table payments"));
        Msg::Recorder rec;
        auto f = shown();
        QVERIFY(f->isVisible());
        QCOMPARE(rec.shown().size(), 1);
        QCOMPARE(rec.shown()[0].icon, Msg::Icon::Error);
        QVERIFY2(rec.shown()[0].text.contains(QStringLiteral("payments")), qPrintable(rec.shown()[0].text));
        QCOMPARE(grid(*f)->shownRowCount(), 0);
        // The columns stand, captioned, over the empty grid.
        QCOMPARE(grid(*f)->model()->columnCount(), 12);
        QCOMPARE(grid(*f)->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("ชื่อโครงการ"));
        rec.clear();
        // With no rows there is no focused project, so the delete entry stays silent and does not
        // ask or report a second error.
        entry(*f, "MnDeleteProject")->click();
        QVERIFY(rec.shown().isEmpty());
    }

    void addAndEditRefreshKeepingFocus_data()
    {
        QTest::addColumn<QString>("entryName");
        QTest::newRow("add") << "MnAddProject";
        QTest::newRow("edit") << "MnEditProject";
    }
    void addAndEditRefreshKeepingFocus()
    {
        QFETCH(QString, entryName);
        auto f = shown();
        QVERIFY(grid(*f)->setFocusedRow(rowOf(*f, 2)));
        // Both changes are made past the open window. If they show afterwards, the list has read
        // its rows again, although the dialog was closed without saving.
        TestDb::exec(m_db, QStringLiteral("update projects set closed_project = 0 where project_id = 3"));
        TestDb::exec(m_db,
                     QStringLiteral("update projects set project_name = 'เปลี่ยนแล้ว' where project_id = 2"));
        Msg::Recorder rec;
        // The project dialog comes up; it is closed without saving.
        bool dialogShown = false;
        // Queued before the click, since the click does not return until the dialog has been
        // closed.
        closeNextDialog(&dialogShown);
        entry(*f, entryName.toLatin1().constData())->click();
        QVERIFY(dialogShown);
        QVERIFY(rec.shown().isEmpty());
        QCOMPARE(keys(*f).size(), 3);
        // The focus stays on project 2 by its key, although the list has grown from two rows to
        // three.
        QCOMPARE(focusedKey(*f), QVariant(2));
        QCOMPARE(cell(*f, 2, "project_name"), QStringLiteral("เปลี่ยนแล้ว"));
    }

    void exportWritesShownRows()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        // The proposed folder is expected to be the current one, so the test changes it. The guard
        // is declared after dir and so runs first: the old folder is current again before the
        // temporary one is removed.
        auto restore = qScopeGuard([&] { QDir::setCurrent(before); });
        GridExport::SaveRequest asked;
        const QString path = dir.filePath(QStringLiteral("projects.xls"));
        // Takes the place of the save dialog: it keeps what the window asked for and answers with
        // the chosen path.
        GridExport::setSaveDialogHook([&](QWidget *, const GridExport::SaveRequest &r) {
            asked = r;
            return path;
        });
        auto f = shown();
        Msg::Recorder rec;
        entry(*f, "MnExport")->click();
        QCOMPARE(asked.title, QStringLiteral("บันทึกเป็น"));
        QCOMPARE(QDir(asked.directory), QDir(dir.path()));
        QCOMPARE(asked.filter, QStringLiteral("Excel 2003 file (*.xls)"));
        QCOMPARE(asked.defaultSuffix, QStringLiteral("xls"));
        // The window proposes no file name; the user has to give one.
        QCOMPARE(asked.proposedName, QString());
        QCOMPARE(f->sheetName(), QStringLiteral("โครงการ"));
        QVERIFY2(rec.shown().isEmpty(), qPrintable(rec.texts().join(QLatin1Char('\n'))));
        QVERIFY(QFile::exists(path));

        // Read back by xlrd: each cell as [type, value].
        QProcess py;
        // Debian's python3, which has python3-xlrd, before any other on the path.
        py.start(QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                   : QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral(
                      "import json,sys,xlrd\n"
                      "s=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                      "print(json.dumps([[[c.ctype,c.value] for c in s.row(r)] for r in range(s.nrows)]))"),
                  path});
        // Up to a minute for the interpreter to start and read the file. If it fails, its error
        // output becomes the test's message.
        QVERIFY(py.waitForFinished(60000));
        QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
        QJsonArray rows = QJsonDocument::fromJson(py.readAllStandardOutput()).array();
        // The band captions, the column captions, the rows, the footer's totals.
        QCOMPARE(rows.size(), 2 + grid(*f)->shownRowCount() + 1);
        const QJsonArray bands = rows[0].toArray();
        QCOMPARE(bands[0].toArray()[1].toString(), QStringLiteral("รหัส"));
        // Columns 7 and 8 share a band: its caption is in the first cell and the second stays
        // empty.
        QCOMPARE(bands[7].toArray()[1].toString(), QStringLiteral("ค่างานที่รับแล้ว"));
        QCOMPARE(bands[8].toArray()[1].toString(), QString());
        const QJsonArray totals = rows.last().toArray();
        const FooterRow *footer = grid(*f)->footer();
        for (int c = 0; c < 12; ++c) {
            // A column without a sum must have an empty cell in the last line, not a 0. Six
            // amounts, columns 6 to 11, carry sums.
            if (footer->hasSum(c))
                QCOMPARE(totals[c].toArray()[1].toDouble(), footer->sum(c).toDouble());
            else
                QCOMPARE(totals[c].toArray()[1].toString(), QString());
        }
        // Makes sure the loop above compared real sums, at least in the first and the last amount
        // column.
        QVERIFY(footer->hasSum(6) && footer->hasSum(11));
        rows.removeLast();
        // With the totals and the bands gone, row 0 holds the column captions and the projects
        // start at row 1.
        rows.removeFirst();
        const QJsonArray header = rows[0].toArray();
        QCOMPARE(header.size(), 12);
        // A column that has no caption of its own shows its band's here, so each column of the
        // sheet has a heading.
        QCOMPARE(header[0].toArray()[1].toString(), QStringLiteral("รหัส"));
        QCOMPARE(header[7].toArray()[1].toString(), QStringLiteral("15%"));
        QCOMPARE(header[8].toArray()[1].toString(), QStringLiteral("งวดงาน"));
        QCOMPARE(header[9].toArray()[1].toString(), QStringLiteral("ค่าใช้จ่าย"));
        // The cell types as xlrd numbers them. Amounts and dates must arrive as numbers and dates,
        // or one could not calculate with them in the sheet.
        const int textType = 1, numberType = 2, dateType = 3;
        for (int r = 1; r < rows.size(); ++r) {
            const QJsonArray row = rows[r].toArray();
            const int key = row[0].toArray()[1].toInt();
            QCOMPARE(row[0].toArray()[0].toInt(), numberType);
            QCOMPARE(row[2].toArray()[0].toInt(), textType);
            QCOMPARE(row[4].toArray()[0].toInt(), dateType);
            for (int c = 6; c < 12; ++c)
                QCOMPARE(row[c].toArray()[0].toInt(), numberType);
            const double received = row[8].toArray()[1].toDouble();
            // 300000.13 for project 1 and a plain 0 for project 2. The cell is a number in both
            // cases, as the loop above has checked.
            QCOMPARE(received, key == 1 ? 300000.13 : 0.0);
            if (key == 1) QCOMPARE(row[2].toArray()[1].toString(), QStringLiteral("อาคารสำนักงาน"));
        }
    }

    void exportAddsExtension()
    {
        QTemporaryDir dir;
        // Answers with a name that has no extension. The window must add .xls itself and must not
        // also leave a file under the bare name.
        GridExport::setSaveDialogHook([&](QWidget *, const GridExport::SaveRequest &) {
            return dir.filePath(QStringLiteral("โครงการ"));
        });
        auto f = shown();
        Msg::Recorder rec;
        f->ActExportExcelExecute();
        QVERIFY(rec.shown().isEmpty());
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("โครงการ.xls"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("โครงการ"))));
    }

    void exportCancelledWritesNothing()
    {
        QTemporaryDir dir;
        int asked = 0;
        GridExport::setSaveDialogHook([&](QWidget *, const GridExport::SaveRequest &) {
            ++asked;
            // An empty path is the answer for a cancelled dialog. It ends the export without a
            // message, since the user chose to stop.
            return QString();
        });
        auto f = shown();
        Msg::Recorder rec;
        entry(*f, "MnExport")->click();
        QCOMPARE(asked, 1);
        QVERIFY(rec.shown().isEmpty());
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    // The real save dialog, cancelled: no file appears in the user's settings folder (the
    // toolkit's dialog history included), and nothing is written.
    void saveDialogLeavesNoFiles()
    {
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        const QString toolkit = QDir(config).filePath(QStringLiteral("QtProject.conf"));
        // Removed first, so that if the file is there afterwards, this test's dialog has made it.
        QFile::remove(toolkit);
        // The whole folder is listed and compared again at the end, so any other file left behind
        // shows up too.
        const QStringList before = QDir(config).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // No hook this time, so the export opens the real QFileDialog, and the step below closes
        // it.
        GridExport::setSaveDialogHook(nullptr);
        bool seen = false;
        {
            auto f = shown();
            const ModalStep step = whenModal<QFileDialog>([&](QFileDialog &d) {
                seen = true;
                d.reject();
            });
            Msg::Recorder rec;
            entry(*f, "MnExport")->click();
            QVERIFY(step.ran());
            QVERIFY(rec.shown().isEmpty());
        }
        QVERIFY(seen);
        QVERIFY(!QFile::exists(toolkit));
        QCOMPARE(QDir(config).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }

    // When every statement fails (here the table is gone, as when the server cannot be reached),
    // adding or editing says so once.
    void failingServerSaysSoOnce_data()
    {
        QTest::addColumn<bool>("add");
        QTest::newRow("add") << true;
        QTest::newRow("edit") << false;
    }
    void failingServerSaysSoOnce()
    {
        QFETCH(bool, add);
        auto f = shown();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        // Renamed only after the list has loaded, so the window holds two good rows when the
        // server begins to fail.
        TestDb::exec(m_db, QStringLiteral("rename table projects to projects_away"));
        Msg::Recorder rec;
        entry(*f, add ? "MnAddProject" : "MnEditProject")->click();
        // Both the dialog and a reload of the list need the missing table, yet the user is to see
        // one message, and the rows already loaded stay.
        QCOMPARE(rec.shown().size(), 1);
        QCOMPARE(rec.shown()[0].icon, Msg::Icon::Error);
        QCOMPARE(keys(*f).size(), 2);
    }

    // The message is Thai but for the system's reason, and names the file once.
    void exportFailureIsReported_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        // The system's own words for a missing folder, taken from strerror() so that the test
        // holds in whatever language the system speaks.
        QTest::newRow("missing folder") << "missing" << QString::fromLocal8Bit(std::strerror(ENOENT));
        QTest::newRow("path is a folder") << "folder"
                                          << "ชื่อที่เลือกเป็นโฟลเดอร์ ไม่ใช่ไฟล์";
        QTest::newRow("read-only file") << "readonly"
                                        << "ไฟล์นี้เป็นแบบอ่านอย่างเดียว";
    }
    void exportFailureIsReported()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        // Loads Qt's Thai texts first, as the messages expected here are in Thai.
        QVERIFY(Translation::installQtThai());
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("missing/projects.xls"));
        // The missing folder is the default path. The other two kinds put a folder or a
        // write-protected file where the export wants to write.
        if (kind == "folder") {
            path = dir.filePath(QStringLiteral("โครงการ.xls"));
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("โครงการ.xls")));
        } else if (kind == "readonly") {
            path = dir.filePath(QStringLiteral("โครงการ.xls"));
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.close();
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        GridExport::setSaveDialogHook([&](QWidget *, const GridExport::SaveRequest &) { return path; });
        auto f = shown();
        Msg::Recorder rec;
        entry(*f, "MnExport")->click();
        QCOMPARE(rec.shown().size(), 1);
        QCOMPARE(rec.shown()[0].icon, Msg::Icon::Error);
        // The whole text is compared: the reason first, then the path once, in brackets on a line
        // of its own.
        QCOMPARE(rec.shown()[0].text,
                 QStringLiteral("บันทึกไฟล์ไม่สำเร็จ: %1\n(%2)").arg(reason, QDir::toNativeSeparators(path)));
        if (kind == "missing") QVERIFY(!QFile::exists(path));
        // A failed export leaves the list as it was, with both projects.
        QCOMPARE(keys(*f).size(), 2);
    }

    // The launcher's project tile opens a fresh list each time: a project added in between is
    // listed the second time.
    void tileOpensFreshListEachTime()
    {
        TMainForm main;
        auto *tile = main.findChild<QAbstractButton *>(QStringLiteral("BtnProject"));
        QVERIFY(tile);
        QList<int> counts;
        QList<QPointer<QWidget>> opened;
        for (int i = 0; i < 2; ++i) {
            // Queued before the click, which blocks while the list is open. It counts the rows,
            // remembers the window and closes it, so that the click can return.
            QTimer::singleShot(0, this, [&] {
                QTRY_VERIFY(qobject_cast<TProjectForm *>(QApplication::activeModalWidget()));
                auto *list = static_cast<TProjectForm *>(QApplication::activeModalWidget());
                counts << list->QryProject->rowCount();
                opened << list;
                list->ActCloseExecute();
            });
            tile->click();
            // Added after the list has closed in each pass, so only the first of the two inserts
            // can show in the second list.
            TestDb::exec(
                m_db,
                QStringLiteral("insert into projects (project_code, project_name, client_name, project_value,"
                               " start_date, end_date, management_value, received_value,"
                               " waiting_receive_value, project_balance) values ('Z-9', 'โครงการใหม่',"
                               " 'ผู้ว่าจ้าง', 1, '2026-01-01', '2026-12-31', 0, 0, 0, 1)"));
        }
        QCOMPARE(counts.size(), 2);
        // One more than before, and not a fixed number, so the test does not depend on how many
        // projects the first list held.
        QCOMPARE(counts[1], counts[0] + 1);
        // A QPointer turns null when its object is destroyed. Both must be null, so a closed list
        // is deleted and not kept for the next click.
        QVERIFY(!opened[0] && !opened[1]);
    }
};

// Supplies main() with a QApplication, which widgets need. The moc output follows the class
// because that is defined in this .cpp.
QTEST_MAIN(TestProjectList)
#include "tst_project_list.moc"
