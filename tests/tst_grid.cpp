/*
 * Runs a database-backed grid, and the list window built around it, against a seeded database and
 * checks what they show, focus, sum, sort, search, copy, export and remember. Before each test,
 * init() builds the chain of connection, dataset and grid; a load or change in the dataset then
 * passes through the table model and the filter to the view and the footer. Tests of the window
 * drop the fixture's grid first and hand its dataset to a RecordingList. Rows have two numberings:
 * focus and the current row use dataset rows, while datasetRow() maps a shown row to one. The
 * default locale is process-wide, so tests that switch it set it back to C.
 */
#include "BandedHeader.h"
#include "Dataset.h"
#include "FooterRow.h"
#include "Grid.h"
#include "GridExport.h"
#include "GridReport.h"
#include "ListFormBase.h"
#include "MessageRecorder.h"
#include "Money.h"
#include "MoneyTotal.h"
#include "SearchPanel.h"
#include "TableModel.h"
#include "TestDb.h"
#include "XlsWriter.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <memory>

namespace {

// Five projects with amounts that show how rounding and exact sums differ: two halves of a
// satang show as 0.01 each yet add up to exactly 0.01.
const char *const seedSql =
    "insert into projects (project_id, project_code, project_name, client_name, project_value, start_date,"
    " end_date, management_value, received_value, waiting_receive_value, project_balance, closed_project) "
    "values"
    " (1, 'P-001', 'อาคารเรียน ก', 'เทศบาล', 1234.5000, '2024-01-15', '2024-12-31', 0, 0, 0, 0, 0),"
    " (2, 'P-002', 'สะพานข้ามคลอง', 'กรมทาง', 0.0050, '2024-02-01', '2024-12-31', 0, 0, 0, 0, 0),"
    " (3, 'P-003', 'Road works', 'City', 0.0050, '2024-03-10', '2024-12-31', 0, 0, 0, 0, 7),"
    " (4, 'P-004', 'ถนนลาดยาง', 'อบต.', -250.2500, '2024-04-20', '2024-12-31', 0, 0, 0, 0, 0),"
    " (5, 'P-005', 'งานซ่อมถนน', 'อบต.', -3.0050, '2024-05-05', '2024-12-31', 0, 0, 0, 0, 0)";

// The order by makes dataset row r hold project_id r + 1 after a load, which tests that name rows
// by number rely on. project_id must also stay the first field, because shownKeys() and several
// checks read the key from field 0.
const char *const listSql =
    "select project_id, project_code, project_name, project_value, start_date, closed_project from projects"
    " order by project_id";

// Receipts to sort: Thai words with leading vowels and tone marks, Latin, empty texts, negative
// and equal amounts, equal and missing dates.
const char *const sortSeedSql =
    "insert into receive (receive_id, project_id, receive_date, receive_value, receive_text) values"
    " (1, 1, '2024-03-01', 100.0000, 'ไก่'),"
    " (2, 1, '2024-01-15', -50.2500, 'กา'),"
    " (3, 1, '2023-12-31', NULL, 'เกม'),"
    " (4, 1, NULL, 0.0000, 'Apple'),"
    " (5, 1, '2024-03-01', 100.0000, NULL),"
    " (6, 1, '2024-02-10', -1000.0000, 'ก่อน'),"
    " (7, 1, '2024-01-15', 100.0000, 'banana'),"
    " (8, 1, '2024-02-10', 5.5000, 'กา')";

// Each entry gives a field, its caption, its width and the index of its band in bands(). A band
// index of -1 means no band, and a width of 0 leaves the column at the default or to its band. The
// id and the amount have no caption on purpose: their band's caption has to name them.
QList<GridColumn> columns()
{
    return {
        {QStringLiteral("project_id"), QString(), 0, 0},
        {QStringLiteral("project_code"), QStringLiteral("รหัส"), 80, 1},
        {QStringLiteral("project_name"), QStringLiteral("ชื่อ"), 40, 1},
        {QStringLiteral("project_value"), QString(), 96, 2},
        {QStringLiteral("start_date"), QStringLiteral("เริ่ม"), 0, -1},
        {QStringLiteral("closed_project"), QStringLiteral("ปิด"), 30, -1},
    };
}

// The second band's 137 is shared by the code and name columns in proportion to their own widths
// of 80 and 40. The last band's 0 leaves the amount column at its own 96. columnWidths() checks
// these results.
QList<GridBand> bands()
{
    return {{QStringLiteral("ลำดับ"), 25}, {QStringLiteral("โครงการ"), 137}, {QStringLiteral("มูลค่า"), 0}};
}

// A list window over the fixture that records what its handlers were asked to do.
class RecordingList : public TListForm
{
public:
    // The dataset is only borrowed, so a form has to go before m_ds does; the tests keep forms as
    // locals for this. The entry names become the object names of the tool buttons, by which
    // shortcuts() finds them.
    explicit RecordingList(Dataset *ds)
    {
        setDataset(ds);
        setColumns(columns(), bands());
        setGridKind(Grid::Kind::Banded);
        setFooterSums({QStringLiteral("project_value")});
        setSearchPanelVisible(true);
        addEntry(QStringLiteral("MnEdit"), action(ActionKind::Edit), QStringLiteral("แก้ไขรายการ"));
        addEntry(QStringLiteral("MnDelete"), action(ActionKind::Delete), QStringLiteral("ลบรายการ"));
    }
    QList<QVariant> edited; // the key of the current row at each Edit_Data
    // These two count calls only. Since Load_Data() is overridden without opening the dataset, F5
    // in a test leaves the rows loaded by init() as they are.
    int inserted = 0;
    int loaded = 0;

protected:
    // Records the dataset's current key, not the grid's focus, so a test that compares it with the
    // focused row also proves that the two agree.
    void Edit_Data() override { edited << dataset()->currentKey(); }
    void Insert_Data() override { ++inserted; }
    void Load_Data() override { ++loaded; }
};

} // namespace

class TestGrid : public QObject
{
    Q_OBJECT

    QString m_db;
    // Declared in the order of dependence: the dataset is built on the connection, and the grid on
    // the dataset. Reverse destruction therefore takes them down safely in order, as cleanup()
    // also does by hand.
    std::unique_ptr<Connection> m_conn;
    std::unique_ptr<Dataset> m_ds;
    std::unique_ptr<Grid> m_grid;

    // The helpers from here on go through m_grid, so they work only while it exists. A test that
    // resets it to make room for a RecordingList has to use form.grid() instead.
    TableModel *model() const { return m_grid->model(); }
    FooterRow *footer() const { return m_grid->footer(); }
    int valueColumn() const { return model()->columnOf(QStringLiteral("project_value")); }
    // The key of the focused row, or an invalid QVariant when nothing is focused. Tests compare
    // keys instead of row numbers because a delete or a reload shifts the rows.
    QVariant focusedKey() const
    {
        const int r = m_grid->focusedRow();
        return r < 0 ? QVariant() : m_ds->value(r, m_ds->indexOf(QStringLiteral("project_id")));
    }
    // Walks the shown rows from the top and maps each to its dataset row, so the list reflects
    // both the search and the sort order.
    QList<int> shownKeys() const
    {
        QList<int> keys;
        for (int r = 0; r < m_grid->shownRowCount(); ++r)
            keys << m_ds->value(m_grid->datasetRow(r), 0).toInt();
        return keys;
    }

private Q_SLOTS:
    // Qt Test calls this before every test function and again for every data row, so changes made
    // to the database by one case cannot reach the next. The columns, bands and sums are set
    // before open(), so the first load already finds them in place.
    void init()
    {
        m_db = TestDb::freshDatabase();
        TestDb::exec(m_db, QString::fromUtf8(seedSql));
        m_conn = std::make_unique<Connection>();
        TestDb::configure(*m_conn, m_db);
        m_conn->open();
        m_ds = std::make_unique<Dataset>(m_conn.get());
        m_ds->setSql(QString::fromUtf8(listSql));
        m_grid = std::make_unique<Grid>();
        m_grid->setDataset(m_ds.get());
        m_grid->setColumns(columns(), bands());
        m_grid->setKind(Grid::Kind::Banded);
        m_grid->setFooterSums({QStringLiteral("project_value")});
        m_grid->resize(800, 400);
        m_ds->open();
    }
    // The order matters: the grid was given a raw pointer to the dataset, and the dataset one to
    // the connection, so each user goes before what it uses.
    void cleanup()
    {
        m_grid.reset();
        m_ds.reset();
        m_conn.reset();
    }

    // Under a Thai system locale the grid shows dates with the Buddhist-Era year, as the rest of
    // the desktop does; the raw value stays the CE date.
    void datesUnderAThaiLocale()
    {
        // The Thai locale is in force only during the load and is gone before the cell is read.
        // The expected text can therefore come out only if the load fixes the form of the dates.
        // Setting C back before the first check also keeps a failure from leaving the locale
        // changed.
        QLocale::setDefault(QLocale(QLocale::Thai, QLocale::Thailand));
        m_ds->open();
        QLocale::setDefault(QLocale::c());
        const QModelIndex i = model()->index(2, model()->columnOf(QStringLiteral("start_date")));
        // Thai short dates carry no leading zeros, and the Buddhist-Era year is the CE year plus
        // 543: 2024 + 543 = 2567.
        QCOMPARE(i.data(Qt::DisplayRole).toString(), QStringLiteral("10/3/2567"));
        QCOMPARE(i.data(TableModel::RawRole).toDate(), QDate(2024, 3, 10));
    }

    // After a load no id, date or money cell, caption or total is cut: their columns grow to
    // them; text columns keep their width.
    void columnsFitTheirValues_data()
    {
        QTest::addColumn<QString>("change"); // SQL run before the load
        QTest::addColumn<bool>("thai");
        QTest::newRow("fixture") << QString() << false;
        QTest::newRow("fourteen-digit amount")
            << "update projects set project_value = 99999999999999.99 where project_id = 1" << false;
        QTest::newRow("fourteen negative digits")
            << "update projects set project_value = -99999999999999.99 where project_id = 2" << false;
        QTest::newRow("large id") << "update projects set project_id = 1234567890 where project_id = 5"
                                  << false;
        QTest::newRow("Thai locale, BE dates")
            << "update projects set start_date = '2026-12-28' where project_id = 3" << true;
    }
    void columnsFitTheirValues()
    {
        QFETCH(QString, change);
        QFETCH(bool, thai);
        // The change goes straight to the database, so the grid knows nothing of it until the
        // open() below.
        if (!change.isEmpty()) TestDb::exec(m_db, change);
        if (thai) QLocale::setDefault(QLocale(QLocale::Thai, QLocale::Thailand));
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
        m_grid->show();
        const int name = model()->columnOf(QStringLiteral("project_name"));
        // Taken before the reload, so that the last check can tell whether fitting the other
        // columns touched the text column.
        const int nameWidth = m_grid->header()->sectionSize(name);
        m_ds->open();
        QStyle *st = m_grid->style();
        // Qt's common style pads an item's text by the focus frame margin plus one pixel on either
        // side. Measuring the text alone would accept a column in which the view still cuts the
        // last characters off.
        const int cellMargin =
            2 * (st->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_grid->view()) + 1);
        const int headerMargin = 2 * st->pixelMetric(QStyle::PM_HeaderMargin, nullptr, m_grid->header());
        const QFontMetrics cells(m_grid->view()->font());
        const QFontMetrics captions(m_grid->header()->font());
        for (int c = 0; c < model()->columnCount(); ++c) {
            // Text columns are left out because they may cut their contents; their width is the
            // window's choice and does not follow the data.
            if (model()->fieldType(c) == FieldType::Text) continue;
            const int room = m_grid->header()->sectionSize(c);
            for (int r = 0; r < model()->rowCount(); ++r) {
                const QString t = model()->displayText(r, c);
                QVERIFY2(cells.horizontalAdvance(t) + cellMargin <= room, qPrintable(t));
            }
            QVERIFY(captions.horizontalAdvance(model()->caption(c)) + headerMargin <= room);
            // The total is measured in both the header's and the footer's font, since the column
            // must have room for it in either one. A total can be wider than each cell above it.
            if (footer()->hasSum(c)) {
                const QString total = footer()->text(c);
                QVERIFY2(captions.horizontalAdvance(total) + headerMargin <= room, qPrintable(total));
                QVERIFY2(QFontMetrics(footer()->font()).horizontalAdvance(total) + headerMargin <= room,
                         qPrintable(total));
            }
        }
        QCOMPARE(m_grid->header()->sectionSize(name), nameWidth);
    }

    // Widths grow, never shrink; the user still resizes any column, and a reload keeps a wider one.
    void fittedColumnsStillResize()
    {
        // 400 pixels is far more than the amounts need, so a reload that set the width to the
        // fitted size, instead of only growing it, would show up here.
        const int value = valueColumn();
        m_grid->header()->resizeSection(value, 400);
        m_ds->open();
        QCOMPARE(m_grid->header()->sectionSize(value), 400);
        QCOMPARE(m_grid->header()->sectionResizeMode(value), QHeaderView::Interactive);
        // No load follows this resize. 30 pixels is too narrow for the amounts, yet it has to
        // stand, because the fit must not fight the user while a column is dragged.
        m_grid->header()->resizeSection(value, 30);
        QCOMPARE(m_grid->header()->sectionSize(value), 30);
    }

    void footerTotalInItsTooltip()
    {
        TestDb::exec(m_db, "update projects set project_value = 99999999999999.99 where project_id = 1");
        m_ds->open();
        m_grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
        const int value = valueColumn();
        // The header's positions count from the view's viewport, while the event needs footer
        // coordinates. The two widgets can start at different x positions inside the grid, so both
        // are mapped to the grid and the difference is added. The 5 pixels then put the point
        // inside the column instead of on its edge.
        const int origin = m_grid->view()->viewport()->mapTo(m_grid.get(), QPoint(0, 0)).x() -
                           footer()->mapTo(m_grid.get(), QPoint(0, 0)).x();
        const QPoint at(origin + m_grid->header()->sectionViewportPosition(value) + 5,
                        footer()->height() / 2);
        QCOMPARE(footer()->columnAt(at), value);
        // Sending the help event directly saves waiting for the hover delay and needs no real
        // mouse position.
        QHelpEvent help(QEvent::ToolTip, at, footer()->mapToGlobal(at));
        QApplication::sendEvent(footer(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        // The exact total is 99999999999999.99 + 0.005 + 0.005 - 250.25 - 3.005 =
        // 99999999999746.745, and the half satang rounds away from zero to .75. A total that
        // passed through a double would risk losing these last digits.
        QCOMPARE(QToolTip::text(), QStringLiteral("99,999,999,999,746.75"));
        QToolTip::hideText();
        // Where nothing is summed there is no tip.
        const QPoint name(
            at.x() - m_grid->header()->sectionViewportPosition(value) +
                m_grid->header()->sectionViewportPosition(model()->columnOf(QStringLiteral("project_name"))),
            at.y());
        QCOMPARE(footer()->columnAt(name), model()->columnOf(QStringLiteral("project_name")));
        QVERIFY(footer()->text(footer()->columnAt(name)).isEmpty());
    }

    // Money::fromUnits() counts ten-thousandths, the four decimals of the column: 12345000 units
    // are 1234.5000, and 50 units are 0.0050, half a satang. The raw value keeps all four decimals
    // while the display rounds to two.
    void roles_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QVariant>("raw");
        QTest::addColumn<int>("alignment");
        const int left = int(Qt::AlignLeft | Qt::AlignVCenter);
        const int right = int(Qt::AlignRight | Qt::AlignVCenter);
        QTest::newRow("id") << 0 << "project_id"
                            << "1" << QVariant(1) << left;
        QTest::newRow("thai text") << 0 << "project_name"
                                   << "อาคารเรียน ก" << QVariant(QStringLiteral("อาคารเรียน ก")) << left;
        QTest::newRow("money with thousands")
            << 0 << "project_value"
            << "1,234.50" << QVariant::fromValue(Money::fromUnits(12345000)) << right;
        QTest::newRow("half a satang rounds away from zero")
            << 1 << "project_value"
            << "0.01" << QVariant::fromValue(Money::fromUnits(50)) << right;
        QTest::newRow("negative half a satang")
            << 4 << "project_value"
            << "-3.01" << QVariant::fromValue(Money::fromUnits(-30050)) << right;
        QTest::newRow("negative money")
            << 3 << "project_value"
            << "-250.25" << QVariant::fromValue(Money::fromUnits(-2502500)) << right;
        QTest::newRow("date") << 2 << "start_date" << QStringLiteral("10/03/2024")
                              << QVariant(QDate(2024, 3, 10)) << left;
        QTest::newRow("big integer") << 2 << "closed_project"
                                     << "7" << QVariant(qlonglong(7)) << left;
    }
    void roles()
    {
        QFETCH(int, row);
        QFETCH(QString, field);
        QFETCH(QString, display);
        QFETCH(QVariant, raw);
        QFETCH(int, alignment);
        const QModelIndex i = model()->index(row, model()->columnOf(field));
        QCOMPARE(i.data(Qt::DisplayRole).toString(), display);
        const QVariant got = i.data(TableModel::RawRole);
        // The types are compared first because QVariant equality converts between numbers: an int
        // 7 equals a qlonglong 7, so the value check alone would let a changed field type pass.
        QCOMPARE(got.metaType(), raw.metaType());
        if (raw.metaType() == QMetaType::fromType<Money>())
            QCOMPARE(got.value<Money>(), raw.value<Money>());
        else
            QCOMPARE(got, raw);
        QCOMPARE(i.data(Qt::TextAlignmentRole).toInt(), alignment);
        QVERIFY(!(i.flags() & Qt::ItemIsEditable));
    }

    void nullValueIsEmptyAndBlank()
    {
        TestDb::exec(m_db, QStringLiteral("insert into receive (project_id) values (1)"));
        // This model stands on its own dataset with no columns set, so its columns are the fields
        // of the select, in that order. The loop starts at 1 because receive_id is the one field
        // that has a value.
        Dataset ds(m_conn.get());
        ds.setSql(
            QStringLiteral("select receive_id, receive_date, receive_value, receive_text from receive"));
        TableModel m;
        m.setDataset(&ds);
        ds.open();
        for (int c = 1; c < 4; ++c) {
            QCOMPARE(m.index(0, c).data().toString(), QString());
            QVERIFY(m.index(0, c).data(TableModel::RawRole).isNull());
        }
    }

    void modelStaysConsistent()
    {
        // The tester checks every signal of the model and of the filter on top of it.
        QAbstractItemModelTester t1(model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester t2(m_grid->filter(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_ds->refresh();
        m_grid->applySearch(QStringLiteral("ถนน"));
        // Under the search, shown row 0 is project 4, the fourth row of the dataset. The delete
        // thus hits a row in the middle of the model and the first of the filter, so both have to
        // announce the removal at different positions.
        m_ds->setCurrentRow(m_grid->datasetRow(0));
        m_ds->deleteCurrent();
        m_grid->applySearch(QString());
        m_ds->close();
        m_ds->open();
        // Five rows less the deleted one. The count is taken after a close and a new open, so it
        // also proves that the delete reached the database.
        QCOMPARE(model()->rowCount(), 4);
    }

    void bandedHeader()
    {
        // The band is looked up by column: columns 1 and 2 share the second band, and column 4 has
        // none, hence its empty band caption.
        BandedHeader *h = m_grid->header();
        QVERIFY(h->isBanded());
        // A column without a caption is named by its band, in the model too.
        QCOMPARE(model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("ลำดับ"));
        QCOMPARE(model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("รหัส"));
        QCOMPARE(model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("มูลค่า"));
        QCOMPARE(h->bandCaption(2), QStringLiteral("โครงการ"));
        QCOMPARE(h->bandCaption(4), QString());
        m_grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
        // Bands with sub-captions take the top row only; the others span both rows.
        QCOMPARE(h->bandRect(1), h->bandRect(2));
        QCOMPARE(h->bandRect(1).height(), h->viewport()->height() / 2);
        QCOMPARE(h->bandRect(0).height(), h->viewport()->height());
        QCOMPARE(h->bandRect(1).width(), 137);
        m_grid->setKind(Grid::Kind::Plain);
        QTRY_VERIFY(h->height() < h->bandRect(1).height() * 2 + 2);
    }

    void columnWidths_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("grown"); // wider than given, to show its band's caption in full
        QTest::newRow("band width over its one column") << 0 << 25 << true;
        // 137 * 80 / (80 + 40) = 91.33, cut to 91. The last column of the band takes what is left,
        // 137 - 91 = 46, so the parts always add up to the band's width and no pixel is lost to
        // rounding.
        QTest::newRow("band shared in proportion") << 1 << 91 << false;
        QTest::newRow("the last column takes the rest") << 2 << 46 << false;
        QTest::newRow("band without width takes its column's") << 3 << 96 << false;
        QTest::newRow("default width") << 4 << 100 << false;
        QTest::newRow("own width") << 5 << 30 << false;
    }
    void columnWidths()
    {
        QFETCH(int, column);
        QFETCH(int, width);
        QFETCH(bool, grown);
        const int shown = m_grid->header()->sectionSize(column);
        // How far the column grows depends on the font of the machine, so only growth is checked
        // here. The size found is then the one a reload has to keep.
        if (grown)
            QVERIFY2(shown > width, qPrintable(QString::number(shown)));
        else
            QCOMPARE(shown, width);
        // A reload keeps them.
        m_ds->refresh();
        QCOMPARE(m_grid->header()->sectionSize(column), shown);
    }

    void footerSums_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<qint64>("units");
        QTest::addColumn<QString>("text");
        // 1234.5000 + 0.0050 + 0.0050 - 250.2500 - 3.0050 = 981.2550, which is 9812550 units.
        // Adding the rounded cells instead would give 1234.50 + 0.01 + 0.01 - 250.25 - 3.01 =
        // 981.26, so the units are checked as well as the text.
        QTest::newRow("all rows") << "" << qint64(9812550) << "981.26";
        // Each row shows 0.01; the exact sum is 0.0100.
        QTest::newRow("two half satang") << "0.01" << qint64(100) << "0.01";
        QTest::newRow("negative, half away from zero") << "-3.01" << qint64(-30050) << "-3.01";
        // With no row shown, a summed column still shows a zero total. The blank text is kept for
        // columns that have no sum, as the last check of footerSums() asks of column 0.
        QTest::newRow("nothing shown") << "no such text" << qint64(0) << "0.00";
    }
    void footerSums()
    {
        QFETCH(QString, search);
        QFETCH(qint64, units);
        QFETCH(QString, text);
        m_grid->applySearch(search);
        QCOMPARE(footer()->sum(valueColumn()).toDecimalString(), Money::fromUnits(units).toDecimalString());
        QCOMPARE(footer()->text(valueColumn()), text);
        QCOMPARE(footer()->text(0), QString());
    }

    // An amount too large for any total (only a statement of its own can make one) is shown as
    // such in its own cell and in the footer; the other rows and the list stay as they are.
    void amountTooLargeToShow()
    {
        // The statement keeps the field names and their order, so the grid's columns still match.
        // The cast to decimal(65,4) is what lets the server return an amount with 42 digits before
        // the point; project 2 alone gets it, and the rows around it must keep their normal text.
        m_ds->setSql(QStringLiteral(
            "select project_id, project_code, project_name, if(project_id = 2, "
            "cast('123456789012345678901234567890123456789012.5' as decimal(65,4)), project_value) as "
            "project_value, start_date, closed_project from projects order by project_id"));
        m_ds->open();
        QCOMPARE(m_ds->rowCount(), 5);
        QCOMPARE(model()->index(1, valueColumn()).data().toString(), MoneyTotal::outOfRangeText());
        QCOMPARE(model()->index(0, valueColumn()).data().toString(), QStringLiteral("1,234.50"));
        QCOMPARE(footer()->text(valueColumn()), MoneyTotal::outOfRangeText());
    }

    // A sum past one amount's range widens its column as any amount does, by its own text;
    // so does a total too large to show.
    void widestTextOfTotals_data()
    {
        // The first two totals, in ten-thousandths, no longer fit a 64-bit integer:
        // 1234567890123456789.5 would be about 1.2e22 units, against a limit of about 9.2e18. They
        // must still come out digit by digit. Only the third is beyond what can be shown.
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("widest");
        QTest::newRow("past one amount") << "1234567890123456789.5"
                                         << "1,234,567,890,123,456,789.50";
        QTest::newRow("negative past one amount") << "-987654321098765432.1"
                                                  << "-987,654,321,098,765,432.10";
        QTest::newRow("too large to show")
            << "123456789012345678901234567890123456789012.5" << MoneyTotal::outOfRangeText();
    }
    void widestTextOfTotals()
    {
        QFETCH(QString, total);
        QFETCH(QString, widest);
        // Here a single row has the large amount among ordinary ones, so widestText() has to pick
        // it out of the column.
        m_ds->setSql(QStringLiteral("select project_id, project_code, project_name, if(project_id = 2, "
                                    "cast('%1' as decimal(65,4)), project_value) as project_value, "
                                    "start_date, closed_project from projects order by project_id")
                         .arg(total));
        m_ds->open();
        QCOMPARE(m_ds->rowCount(), 5);
        QCOMPARE(model()->widestText(valueColumn()), widest);
        // Now every row has the large amount. The expected text is still that of one cell: five
        // times -987,654,321,098,765,432.1 is -4,938,271,605,493,827,160.5, a digit longer, and
        // that is not what the model reports.
        m_ds->setSql(QStringLiteral("select project_id, project_code, project_name, "
                                    "cast('%1' as decimal(65,4)) as project_value, "
                                    "start_date, closed_project from projects order by project_id")
                         .arg(total));
        m_ds->open();
        QCOMPARE(model()->widestText(valueColumn()), widest);
    }

    void footerFollowsDelete()
    {
        m_ds->setCurrentRow(0);
        m_ds->deleteCurrent();
        // Project 1 was the only large amount, so the total turns negative: 9812550 - 12345000 =
        // -2532450 units, or -253.2450.
        QCOMPARE(footer()->sum(valueColumn()).toDecimalString(),
                 Money::fromUnits(9812550 - 12345000).toDecimalString());
    }

    // A search's footer comes with its pass over the rows. A row deleted or changed while the list
    // is searched, a sort, and the end of the search each leave the sums of what is shown then.
    void footerAcrossSearchChangesAndItsEnd()
    {
        // Computes the expected sum afresh from the dataset's exact values, whatever the grid
        // shows. A key that has been deleted simply matches no row, so the same lambda serves
        // before and after the delete.
        const auto sumOf = [this](const QList<int> &keys) {
            MoneyTotal total;
            for (int r = 0; r < m_ds->rowCount(); ++r)
                if (keys.contains(m_ds->value(r, 0).toInt()))
                    total += m_ds->value(r, m_ds->indexOf(QStringLiteral("project_value"))).value<Money>();
            return total.toDecimalString();
        };
        const QList<int> all{1, 2, 3, 4, 5};
        QCOMPARE(footer()->sum(valueColumn()).toDecimalString(), sumOf(all));
        m_grid->applySearch(QStringLiteral("ถนน"));
        QCOMPARE(shownKeys(), (QList<int>{4, 5}));
        QCOMPARE(footer()->sum(valueColumn()).toDecimalString(), sumOf({4, 5}));
        // Sorting moves the shown rows but must neither drop nor repeat one in the sum: projects 4
        // and 5 still give -250.2500 - 3.0050 = -253.2550.
        m_grid->setSortKeys({{valueColumn(), Qt::DescendingOrder}});
        QCOMPARE(footer()->sum(valueColumn()).toDecimalString(), sumOf({4, 5}));
        // The row is found by its key because the sort has changed the shown positions. The
        // dataset's own row numbers are what setCurrentRow() takes.
        m_ds->setCurrentRow(m_ds->findKey(5));
        m_ds->deleteCurrent();
        QCOMPARE(shownKeys(), QList<int>{4});
        QCOMPARE(footer()->sum(valueColumn()).toDecimalString(), sumOf({4}));
        m_grid->applySearch(QString());
        QCOMPARE(footer()->sum(valueColumn()).toDecimalString(), sumOf({1, 2, 3, 4}));
        // Searched again after the change: the pass's sums, as a pass over the rows now gives them.
        m_grid->applySearch(QStringLiteral("ถนน"));
        QCOMPARE(footer()->sum(valueColumn()).toDecimalString(), sumOf({4}));
        m_grid->applySearch(QString());
        QCOMPARE(footer()->sum(valueColumn()).toDecimalString(), sumOf({1, 2, 3, 4}));
    }

    void filter_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<int>>("keys");
        QTest::newRow("thai part of a word") << "ถนน" << QList<int>{4, 5};
        QTest::newRow("thai with a vowel mark") << "สะพาน" << QList<int>{2};
        QTest::newRow("latin ignores case") << "road" << QList<int>{3};
        QTest::newRow("shown money text") << "1,234.5" << QList<int>{1};
        QTest::newRow("a number as typed finds the amount") << "1234.5" << QList<int>{1};
        // Project 1 matches through 1,234.50, project 3 through its id and code, and project 5
        // through -3.01. Projects 2 and 4 have no 3 in the columns of the list.
        QTest::newRow("digits reach ids and amounts") << "3" << QList<int>{1, 3, 5};
        // The search is taken as plain text, so the hyphen here is not read as a minus sign.
        QTest::newRow("letters and digits reach text only") << "P-00" << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("shown date text") << QStringLiteral("20/04/2024") << QList<int>{4};
        QTest::newRow("blanks around are ignored") << "  P-002  " << QList<int>{2};
        QTest::newRow("empty shows all") << "" << QList<int>{1, 2, 3, 4, 5};
    }
    void filter()
    {
        QFETCH(QString, search);
        QFETCH(QList<int>, keys);
        m_grid->applySearch(search);
        QCOMPARE(shownKeys(), keys);
    }

    // Amounts are searched in their shown form: grouped by thousands, rounded to the satang
    // (which can carry into a new group), the minus in front; dates as the locale shows them.
    void searchFindsShownForms_data()
    {
        QTest::addColumn<bool>("thai");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<int>>("keys");
        // The amounts are those that searchFindsShownForms() writes. Project 1 shows 1,234,567.90,
        // project 2 shows -1,000,000.00 and project 3, rounded up from 999999.9950, shows
        // 1,000,000.00; projects 4 and 5 keep -250.25 and -3.01. Only projects 2 and 3 thus have a
        // 1 followed by a separator and a 0.
        QTest::newRow("a group separator") << false << "1,0" << QList<int>{2, 3};
        QTest::newRow("a whole negative amount") << false << "-1,000,000.00" << QList<int>{2};
        QTest::newRow("rounding carries into a new group") << false << "1,000,000.00" << QList<int>{2, 3};
        // The stored 999999.9950 has these digits, but the cell shows 1,000,000.00. A match would
        // put a row in front of the user in which the searched text is nowhere to be seen.
        QTest::newRow("not the unrounded digits") << false << "999" << QList<int>{};
        QTest::newRow("rounded satang") << false << "567.90" << QList<int>{1};
        QTest::newRow("the minus before the digits") << false << "-2" << QList<int>{4};
        QTest::newRow("a negative rounded away from zero") << false << "3.01" << QList<int>{5};
        QTest::newRow("a number column") << false << "7" << QList<int>{1, 3};
        // Matches 15/01/2024 and 05/05/2024: the search text may start and end in the middle of a
        // date's parts.
        QTest::newRow("across day and month") << false << "5/0" << QList<int>{1, 5};
        QTest::newRow("buddhist-era year") << true << "/2567" << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("thai day and month without zeros") << true << "5/1/2567" << QList<int>{1};
        QTest::newRow("christian year not shown") << true << "2024" << QList<int>{};
    }
    void searchFindsShownForms()
    {
        QFETCH(bool, thai);
        QFETCH(QString, search);
        QFETCH(QList<int>, keys);
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
        if (thai) QLocale::setDefault(QLocale(QLocale::Thai, QLocale::Thailand));
        TestDb::exec(m_db, QStringLiteral("update projects set project_value = case project_id"
                                          " when 1 then 1234567.8950 when 2 then -1000000"
                                          " when 3 then 999999.9950 else project_value end"));
        // The load comes after both the locale and the new amounts are in place, so that the
        // searched texts and the shown texts are built from the same state.
        m_ds->open();
        m_grid->applySearch(search);
        QCOMPARE(shownKeys(), keys);
        // The same rows as a search through every cell's shown text.
        QList<int> expected;
        // The fixed keys say what is wanted; this slow pass over the display texts shows that the
        // search agrees with what a user can read in the cells. The break adds a row once, even if
        // several of its cells match.
        for (int r = 0; r < model()->rowCount(); ++r) {
            for (int c = 0; c < model()->columnCount(); ++c) {
                if (model()->index(r, c).data().toString().contains(search, Qt::CaseInsensitive)) {
                    expected << m_ds->value(r, 0).toInt();
                    break;
                }
            }
        }
        QCOMPARE(shownKeys(), expected);
    }

    void searchPanelWaitsForTyping()
    {
        m_grid->setSearchPanelVisible(true);
        m_grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
        QLineEdit *edit = m_grid->searchPanel()->edit();
        QTest::keyClicks(edit, QStringLiteral("P-004"));
        // Nothing happens while the user may still be typing.
        QCOMPARE(m_grid->shownRowCount(), 5);
        // The wait is generous because the length of the pause is not the point; the count checked
        // just above proves that there is one.
        QTRY_COMPARE_WITH_TIMEOUT(shownKeys(), QList<int>{4}, 5000);
        QCOMPARE(footer()->text(valueColumn()), QStringLiteral("-250.25"));
        // Enter filters at once.
        edit->setText(QStringLiteral("P-001"));
        // The keys are compared right after the key press, with no waiting macro, so a search that
        // still waited for its pause would fail here.
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(shownKeys(), QList<int>{1});
    }

    void focusAfterLoad()
    {
        QCOMPARE(focusedKey(), QVariant(1));
        QCOMPARE(m_ds->currentRow(), 0);
        // Moving the grid's focus has to move the dataset's current row with it, since edit and
        // delete work on the current row.
        m_grid->setFocusedRow(3);
        QCOMPARE(m_ds->currentRow(), 3);
        // A new open starts at the first row again ...
        m_ds->open();
        QCOMPARE(focusedKey(), QVariant(1));
        // ... a refresh keeps the focused row, found by its key even when rows before it went.
        m_grid->setFocusedRow(3);
        TestDb::exec(m_db, QStringLiteral("delete from projects where project_id = 2"));
        // Project 4 was in row 3 and now sits in row 2, as project 2 before it is gone. Keeping
        // the row number would have moved the focus to project 5.
        m_ds->refresh();
        QCOMPARE(focusedKey(), QVariant(4));
        QCOMPARE(m_ds->currentKey(), QVariant(4));
        // When it went, the row that took its place.
        TestDb::exec(m_db, QStringLiteral("delete from projects where project_id = 4"));
        // The rows are now 1, 3 and 5, so row 2, where project 4 was, holds project 5.
        m_ds->refresh();
        QCOMPARE(focusedKey(), QVariant(5));
        QCOMPARE(m_ds->currentKey(), QVariant(5));
    }

    void focusFollowsFilter_data()
    {
        QTest::addColumn<int>("focused");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("still shown keeps it") << 4 << "ถนน" << QVariant(5);
        // Row 0 is project 1, which the search hides, and project 4 is the first row left. The
        // focused column is a dataset row, while the expected one is a key.
        QTest::newRow("hidden gives it to the first shown") << 0 << "ถนน" << QVariant(4);
        QTest::newRow("nothing shown focuses nothing") << 2 << "no such text" << QVariant();
    }
    void focusFollowsFilter()
    {
        QFETCH(int, focused);
        QFETCH(QString, search);
        QFETCH(QVariant, expected);
        QVERIFY(m_grid->setFocusedRow(focused));
        m_grid->applySearch(search);
        QCOMPARE(focusedKey(), expected);
        // The dataset's current row follows the focus even to nothing. Otherwise an edit or delete
        // would act on a record the user cannot see.
        QCOMPARE(m_ds->currentKey(), expected);
        // Showing everything again leaves a focused row focused, and focuses the first otherwise.
        m_grid->applySearch(QString());
        QCOMPARE(focusedKey(), expected.isNull() ? QVariant(1) : expected);
    }

    void hiddenRowCannotBeFocused()
    {
        m_grid->applySearch(QStringLiteral("ถนน"));
        // Row 0 is a valid dataset row, but the search hides it. The call then returns false and
        // leaves the focus where it was.
        QVERIFY(!m_grid->setFocusedRow(0));
        QCOMPARE(focusedKey(), QVariant(4));
        // A refresh under the search keeps to shown rows too.
        m_ds->setCurrentRow(0);
        // The same rule from the other side: making a hidden row current in the dataset does not
        // pull the grid's focus onto it.
        QCOMPARE(focusedKey(), QVariant(4));
        m_ds->refresh();
        QCOMPARE(focusedKey(), QVariant(4));
    }

    void focusAfterDeleteStaysShown()
    {
        m_grid->applySearch(QStringLiteral("ถนน"));
        QCOMPARE(focusedKey(), QVariant(4));
        m_ds->deleteCurrent();
        // Row 5 moved into the place of row 4 and is shown.
        QCOMPARE(focusedKey(), QVariant(5));
        // This deletes the last shown row. Projects 1 to 3 are still in the dataset, but the focus
        // must not fall back on them while the search hides them, so nothing is current
        // afterwards.
        m_ds->deleteCurrent();
        QCOMPARE(focusedKey(), QVariant());
        QCOMPARE(m_ds->currentRow(), -1);
    }

    void editAndDeleteActOnFocusedShownRow_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QVariant>("acted");
        QTest::newRow("no search") << "" << QVariant(1);
        QTest::newRow("first shown row, not the hidden current one") << "ถนน" << QVariant(4);
        QTest::newRow("nothing shown") << "no such text" << QVariant();
    }
    void editAndDeleteActOnFocusedShownRow()
    {
        QFETCH(QString, search);
        QFETCH(QVariant, acted);
        m_grid.reset(); // one grid a dataset
        RecordingList form(m_ds.get());
        form.grid()->applySearch(search);
        Msg::Recorder rec;
        // Set before anything is run, because the delete asks for a confirmation. Where no row is
        // shown, no question may appear, which the empty record of messages proves further down.
        rec.answerNext(Msg::Answer::Yes);
        form.ActEditExecute();
        QCOMPARE(form.edited, acted.isNull() ? QList<QVariant>{} : QList<QVariant>{acted});
        form.ActDeleteExecute();
        // Asks the database itself which records are left, so the check does not depend on what
        // the dataset or the grid believes.
        const QString remaining =
            TestDb::rows(m_db, QStringLiteral("select group_concat(project_id order by project_id)"
                                              " from projects"))
                .value(0);
        if (acted.isNull()) {
            QVERIFY(rec.shown().isEmpty());
            QCOMPARE(remaining, QStringLiteral("1,2,3,4,5"));
        } else {
            QCOMPARE(rec.firstLines(), (QStringList{QStringLiteral("ยืนยันการลบ"), QStringLiteral("ลบสำเร็จ")}));
            QVERIFY(!remaining.split(QLatin1Char(',')).contains(acted.toString()));
            QCOMPARE(remaining.split(QLatin1Char(',')).size(), 4);
        }
    }

    void keyboardOrder()
    {
        m_grid.reset();
        RecordingList form(m_ds.get());
        form.show();
        // Key presses and focus changes need an active window, and a test run does not always get
        // one from the window system by showing it alone.
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QLineEdit *search = form.grid()->searchPanel()->edit();
        search->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), search);
        QWidget *expected[] = {form.grid()->view(), form.entries()[0], form.entries()[1]};
        for (QWidget *w : expected) {
            // Each Tab goes to the widget that has the focus at that moment, so the loop follows
            // the chain as a user would and stops at the first wrong step.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), w);
        }
        // Space on an entry runs its action: the edit of the focused row.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // The Backtab went from the second entry to the first, which is the edit. The focused row
        // is still project 1, as nothing has moved it since the load.
        QCOMPARE(form.edited, QList<QVariant>{QVariant(1)});
    }

    // Enter runs the focused tool-panel entry, in the docked and in a floating panel.
    void enterOnAFocusedEntry_data()
    {
        QTest::addColumn<bool>("floating");
        QTest::newRow("docked") << false;
        QTest::newRow("floating") << true;
    }
    void enterOnAFocusedEntry()
    {
        QFETCH(bool, floating);
        m_grid.reset();
        RecordingList form(m_ds.get());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // A floating dock is a window of its own, so Enter has to reach the entry without relying
        // on the main window's handling of keys.
        if (floating) form.toolPanel()->setFloating(true);
        form.entries()[0]->setFocus();
        QTest::keyClick(form.entries()[0], Qt::Key_Return);
        QCOMPARE(form.edited, QList<QVariant>{QVariant(1)});
        // A held key does not repeat the entry.
        QTest::sendKeyEvent(QTest::Press, form.entries()[0], Qt::Key_Return, QString(), Qt::NoModifier);
        // The press above has no release, so the key counts as held, and that press runs the edit
        // a second time. The last argument marks this event as an automatic repeat, which must not
        // run it a third time.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(form.entries()[0], &repeat);
        QCOMPARE(form.edited.size(), 2);
    }

    // Escape in the search box clears the search first; only Escape in an empty box closes.
    void escapeClearsTheSearchFirst()
    {
        m_grid.reset();
        RecordingList form(m_ds.get());
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QLineEdit *search = form.grid()->searchPanel()->edit();
        search->setFocus();
        search->insert(QStringLiteral("ถนน"));
        // Applied by hand because typing would start the search only after its pause. The test
        // needs the two matching rows in place before Escape is pressed.
        form.grid()->applySearch(search->text());
        QCOMPARE(form.grid()->shownRowCount(), 2);
        QTest::keyClick(search, Qt::Key_Escape);
        QVERIFY(form.isVisible());
        QVERIFY(search->text().isEmpty());
        // At once, without the search's pause.
        QCOMPARE(form.grid()->shownRowCount(), 5);
        QTest::keyClick(search, Qt::Key_Escape);
        QTRY_VERIFY(!form.isVisible());
    }

    void sortOrders_data()
    {
        QTest::addColumn<QList<SortKey>>("keys");
        QTest::addColumn<QList<int>>("ids");
        // Columns: 0 id, 1 text, 2 amount, 3 date.
        const auto asc = Qt::AscendingOrder;
        const auto desc = Qt::DescendingOrder;
        // In Thai order a leading vowel counts after its consonant, and a tone mark matters only
        // between otherwise equal words. So ก่อน is compared by its อ and precedes กา, where code
        // points would put it after; เกม and ไก่ follow under ก.
        QTest::newRow("Thai dictionary order, Latin after, empty last")
            << QList<SortKey>{{1, asc}} << QList<int>{6, 2, 8, 3, 1, 4, 7, 5};
        // Only the comparison is reversed, not the whole list: the two equal texts stay as 2, 8,
        // and the empty text of 5 stays at the end.
        QTest::newRow("text reversed, ties in list order, empty still last")
            << QList<SortKey>{{1, desc}} << QList<int>{7, 4, 1, 3, 2, 8, 6, 5};
        // Receipts 1, 5 and 7 all have 100.0000 and keep the list's order, which calls for a
        // stable sort. The NULL of receipt 3 is not taken as zero: it goes last, behind every
        // amount, and does so in the reversed case too.
        QTest::newRow("amounts by value, negatives first")
            << QList<SortKey>{{2, asc}} << QList<int>{6, 2, 4, 8, 1, 5, 7, 3};
        QTest::newRow("amounts reversed") << QList<SortKey>{{2, desc}} << QList<int>{1, 5, 7, 8, 4, 2, 6, 3};
        QTest::newRow("dates by date") << QList<SortKey>{{3, asc}} << QList<int>{3, 2, 7, 6, 8, 1, 5, 4};
        QTest::newRow("dates reversed") << QList<SortKey>{{3, desc}} << QList<int>{1, 5, 6, 8, 2, 7, 3, 4};
        QTest::newRow("ids reversed") << QList<SortKey>{{0, desc}} << QList<int>{8, 7, 6, 5, 4, 3, 2, 1};
        // The second key decides only within equal amounts. Among the three 100.0000 rows, ไก่
        // comes before banana, and the empty text of 5 is last in its group, not in the whole
        // list.
        QTest::newRow("amount, then text")
            << QList<SortKey>{{2, desc}, {1, asc}} << QList<int>{1, 7, 5, 8, 4, 2, 6, 3};
        // On 2024-01-15 the 100.0000 of 7 precedes the -50.2500 of 2, and on 2024-02-10 the 5.5000
        // of 8 precedes the -1000.0000 of 6. Receipts 1 and 5 are equal in both keys and stay in
        // list order.
        QTest::newRow("date, then amount reversed")
            << QList<SortKey>{{3, asc}, {2, desc}} << QList<int>{3, 7, 2, 8, 6, 1, 5, 4};
        QTest::newRow("none: the list's own order") << QList<SortKey>{} << QList<int>{1, 2, 3, 4, 5, 6, 7, 8};
    }

    void sortOrders()
    {
        QFETCH(QList<SortKey>, keys);
        QFETCH(QList<int>, ids);
        TestDb::exec(m_db, QString::fromUtf8(sortSeedSql));
        Dataset ds(m_conn.get());
        ds.setSql(QStringLiteral(
            "select receive_id, receive_text, receive_value, receive_date from receive order by receive_id"));
        // Declared after the dataset, so that it is destroyed first, and with it goes the last
        // user of ds.
        Grid grid;
        QAbstractItemModelTester tester(grid.filter(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid.setDataset(&ds);
        ds.open();
        // Whatever the process's locale, text sorts as in Thai.
        QLocale::setDefault(QLocale::c());
        // Starts from some other order, so that each case has to undo it. Without this, the case
        // with no keys would pass even if clearing the sort did nothing.
        grid.setSortKeys({{1, Qt::DescendingOrder}});
        grid.setSortKeys(keys);
        QList<int> shown;
        for (int r = 0; r < grid.shownRowCount(); ++r)
            shown << ds.value(grid.datasetRow(r), 0).toInt();
        QCOMPARE(shown, ids);
        // A reload keeps the order.
        ds.refresh();
        QList<int> again;
        for (int r = 0; r < grid.shownRowCount(); ++r)
            again << ds.value(grid.datasetRow(r), 0).toInt();
        QCOMPARE(again, ids);
    }

    // Export, print and PDF write the rows in the order shown.
    void reportAndExportFollowTheOrder()
    {
        // By amount from the top: 1, then 2 and 3 with equal amounts in list order, then 5 with
        // -3.0050 and 4 with -250.2500. The search below matches every code, so it is active
        // without taking a row away.
        m_grid->setSortKeys({{valueColumn(), Qt::DescendingOrder}});
        m_grid->applySearch(QStringLiteral("P-00"));
        const Report report = GridReport::fromGrid(*m_grid, QStringLiteral("t"), {});
        QStringList ids;
        for (const QStringList &row : report.rows)
            ids << row[0];
        QCOMPARE(ids, (QStringList{"1", "2", "3", "5", "4"}));
        xls::Workbook book;
        GridExport::fill(*m_grid, book);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sorted.xls"));
        QVERIFY(book.save(path));
        QProcess py;
        // The file is read back by an independent reader, Python's xlrd, so the check does not
        // depend on the code that wrote it. The script prints the ids on one line and the last
        // row's total on the next.
        py.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  // The rows below the band and column captions, above the totals.
                  QStringLiteral("import sys,xlrd\n"
                                 "s=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                 "print(','.join(str(int(s.cell_value(r,0))) for r in range(%1,s.nrows-1)))\n"
                                 "print(s.cell_value(s.nrows-1,%2))\n")
                      .arg(m_grid->kind() == Grid::Kind::Banded ? 2 : 1)
                      .arg(valueColumn()),
                  path});
        QVERIFY(py.waitForFinished(60000));
        // The rows in the grid's order, then the footer's total of the rows shown.
        const QStringList out =
            QString::fromUtf8(py.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
        QCOMPARE(out.value(0), QStringLiteral("1,2,3,5,4"));
        // The cell holds a floating-point number, so the exact footer sum is turned into a double
        // before the two are compared.
        QCOMPARE(out.value(1).toDouble(), m_grid->footer()->sum(valueColumn()).toDouble());
    }

    void headerClicksCycleTheOrder()
    {
        m_grid->setKind(Grid::Kind::Plain);
        m_grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
        BandedHeader *h = m_grid->header();
        // Clicks the middle of a section, well away from its edges, where a press would start a
        // resize instead. The plain header used here has one row, so half its height is inside the
        // caption.
        auto click = [&](int column, Qt::KeyboardModifiers mods = {}) {
            const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
            QTest::mouseClick(h->viewport(), Qt::LeftButton, mods, at);
        };
        const int value = valueColumn();
        const int start = model()->columnOf(QStringLiteral("start_date"));
        click(value);
        // Projects 2 and 3 have the same amount and stay in list order. The three plain clicks go
        // through ascending, descending and no sort.
        QCOMPARE(shownKeys(), (QList<int>{4, 5, 2, 3, 1}));
        QCOMPARE(h->sortMark(value), QStringLiteral("\u25B2"));
        click(value);
        QCOMPARE(shownKeys(), (QList<int>{1, 2, 3, 5, 4}));
        QCOMPARE(h->sortMark(value), QStringLiteral("\u25BC"));
        click(value);
        QCOMPARE(shownKeys(), (QList<int>{1, 2, 3, 4, 5}));
        QCOMPARE(h->sortMark(value), QString());
        // Shift+click adds a second key: equal amounts (2 and 3) by their start, latest first.
        click(value);
        // The first Shift+click adds the date ascending and the second turns it to descending.
        // Project 3 starts on 2024-03-10 and project 2 on 2024-02-01, so 3 now comes first.
        click(start, Qt::ShiftModifier);
        click(start, Qt::ShiftModifier);
        QCOMPARE(m_grid->sortKeys(),
                 (QList<SortKey>{{value, Qt::AscendingOrder}, {start, Qt::DescendingOrder}}));
        QCOMPARE(shownKeys(), (QList<int>{4, 5, 3, 2, 1}));
        // With more than one key, the mark also carries the key's place, here 2 for the second.
        QCOMPARE(h->sortMark(start), QStringLiteral("\u25BC2"));
        // The third Shift+click takes this key out of the list and leaves the first key alone, as
        // a third plain click does for a single one.
        click(start, Qt::ShiftModifier);
        QCOMPARE(m_grid->sortKeys(), (QList<SortKey>{{value, Qt::AscendingOrder}}));
        // A plain click on another column starts again from it.
        click(start);
        QCOMPARE(m_grid->sortKeys(), (QList<SortKey>{{start, Qt::AscendingOrder}}));
    }

    void sortKeepsFocusFooterAndSearch()
    {
        m_grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
        m_grid->applySearch(QStringLiteral("ถนน"));
        QVERIFY(m_grid->setFocusedRow(m_ds->findKey(5)));
        const QString total = footer()->text(valueColumn());
        m_grid->setSortKeys({{valueColumn(), Qt::AscendingOrder}});
        QCOMPARE(shownKeys(), (QList<int>{4, 5}));
        QCOMPARE(focusedKey(), QVariant(5));
        QCOMPARE(m_ds->currentKey(), QVariant(5));
        QCOMPARE(footer()->text(valueColumn()), total);
        m_grid->applySearch(QString());
        // The sort set during the search holds for the rows that come back, which take their
        // sorted places instead of being added at the end.
        QCOMPARE(shownKeys(), (QList<int>{4, 5, 2, 3, 1}));
        QCOMPARE(focusedKey(), QVariant(5));
        m_grid->setSortKeys({{valueColumn(), Qt::DescendingOrder}});
        QCOMPARE(focusedKey(), QVariant(5));
        // Keeping the focus is not enough after a new order: the focused row's cell must also be
        // within the visible part of the view.
        const QRect cell = m_grid->view()->visualRect(m_grid->view()->currentIndex());
        QVERIFY(m_grid->view()->viewport()->rect().contains(cell));
        // A deleted row leaves the sorted list; the others keep their order.
        m_ds->setCurrentRow(m_ds->findKey(2));
        m_ds->deleteCurrent();
        QCOMPARE(shownKeys(), (QList<int>{1, 3, 5, 4}));
    }

    // The keys of a list window, each on the grid's focused row; each entry's tooltip names its key.
    void shortcuts()
    {
        m_grid.reset();
        RecordingList form(m_ds.get());
        form.addEntry(QStringLiteral("MnAdd"), form.action(TListForm::ActionKind::Add),
                      QStringLiteral("เพิ่มรายการ"));
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTableView *view = form.grid()->view();
        view->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), view);
        // The focus starts on project 1, so Down moves it to project 2. Enter and F2 then each
        // edit that record, which gives the two equal keys below.
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Return);
        QTest::keyClick(view, Qt::Key_F2);
        QCOMPARE(form.edited, (QList<QVariant>{QVariant(2), QVariant(2)}));
        QTest::keyClick(view, Qt::Key_Insert);
        QCOMPARE(form.inserted, 1);
        QTest::keyClick(view, Qt::Key_F5);
        QCOMPARE(form.loaded, 1);
        {
            Msg::Recorder rec;
            // Answering No keeps all records, and the single recorded text proves that no success
            // message followed the question.
            rec.answerNext(Msg::Answer::No);
            QTest::keyClick(view, Qt::Key_Delete);
            QCOMPARE(rec.texts(), QStringList{QStringLiteral("ยืนยันการลบ")});
        }
        QLineEdit *search = form.grid()->searchPanel()->edit();
        QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
        QTRY_COMPARE(QApplication::focusWidget(), search);
        // Delete in the search box edits the text; it deletes no record.
        search->setText(QStringLiteral("ab"));
        // With the cursor at the start, the Delete key removes the character to its right, so "ab"
        // becomes "b". That no confirmation comes up also matters: the recorder's scope has ended.
        search->setCursorPosition(0);
        QTest::keyClick(search, Qt::Key_Delete);
        QCOMPARE(search->text(), QStringLiteral("b"));
        QCOMPARE(form.findChild<QToolButton *>(QStringLiteral("MnAdd"))->toolTip(),
                 QStringLiteral("เพิ่มรายการ (Insert)"));
        QCOMPARE(form.findChild<QToolButton *>(QStringLiteral("MnEdit"))->toolTip(),
                 QStringLiteral("แก้ไขรายการ (Enter, F2)"));
        QCOMPARE(form.findChild<QToolButton *>(QStringLiteral("MnDelete"))->toolTip(),
                 QStringLiteral("ลบรายการ (Delete)"));
        QCOMPARE(form.action(TListForm::ActionKind::Search)->shortcut(),
                 QKeySequence(QStringLiteral("Ctrl+D")));
        QCOMPARE(form.action(TListForm::ActionKind::Export)->shortcut(),
                 QKeySequence(QStringLiteral("Ctrl+E")));
        QCOMPARE(form.action(TListForm::ActionKind::Print)->shortcut(),
                 QKeySequence(QStringLiteral("Ctrl+P")));
    }

    // Click, Shift+click, Ctrl+click, Shift+arrows and Ctrl+A select; the status line sums the
    // selected rows exactly, as the server sums the same rows.
    void selectionAndItsSum()
    {
        m_grid.reset();
        RecordingList form(m_ds.get());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        Grid *grid = form.grid();
        QTableView *view = grid->view();
        const QLabel *status = grid->statusLine();
        const int value = grid->model()->columnOf(QStringLiteral("project_value"));
        QVERIFY(status->isVisible());
        QCOMPARE(status->text(), QStringLiteral("แสดง 5 รายการ"));
        // Takes a shown row, not a dataset row. Column 1 gives a point inside a cell that is on
        // the screen.
        auto rowCentre = [&](int shown) { return view->visualRect(view->model()->index(shown, 1)).center(); };
        // Turns the selected rows, given as dataset rows in the order shown, into keys, so the
        // later checks cover both which rows are selected and their order.
        auto keys = [&] {
            QList<int> k;
            for (const int r : grid->selectedRows())
                k << m_ds->value(r, 0).toInt();
            return k;
        };
        // Lets the server add and format the same records, grouped and with two decimals. The
        // status line is thus compared with an independent sum, not with a number worked out by
        // the grid's own code.
        auto serverSum = [&](const QList<int> &ids) {
            QStringList list;
            for (const int id : ids)
                list << QString::number(id);
            return TestDb::rows(m_db,
                                QStringLiteral("select format(sum(project_value), 2) from projects where "
                                               "project_id in (%1)")
                                    .arg(list.join(QLatin1Char(','))))
                .value(0);
        };
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowCentre(1));
        QCOMPARE(keys(), QList<int>{2});
        // One selected row is the normal state of a list, so the line keeps showing the number of
        // rows and gives no sum.
        QCOMPARE(status->text(), QStringLiteral("แสดง 5 รายการ"));
        // Shift extends from the row clicked before, shown row 1, to row 3. The exact sum is
        // 0.0050 + 0.0050 - 250.2500 = -250.2400.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowCentre(3));
        QCOMPARE(keys(), (QList<int>{2, 3, 4}));
        QCOMPARE(status->text(),
                 QStringLiteral("เลือก 3 รายการ    ผลรวมที่เลือก มูลค่า: %1").arg(serverSum({2, 3, 4})));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(0));
        QCOMPARE(keys(), (QList<int>{1, 2, 3, 4}));
        // Ctrl+click takes project 3 out of the selection but still moves the focus to it. That is
        // why the edit below gets project 3, which is not selected.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(2));
        QCOMPARE(keys(), (QList<int>{1, 2, 4}));
        QCOMPARE(status->text(),
                 QStringLiteral("เลือก 3 รายการ    ผลรวมที่เลือก มูลค่า: %1").arg(serverSum({1, 2, 4})));
        // Edit acts on the focused row, the last clicked.
        form.ActEditExecute();
        QCOMPARE(form.edited, QList<QVariant>{QVariant(3)});
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowCentre(0));
        QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(keys(), (QList<int>{1, 2}));
        // Two halves of a satang add up to one, as the server adds them.
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(keys(), (QList<int>{1, 2, 3, 4, 5}));
        // With every row selected, the two sums are formed on separate paths and must agree
        // exactly, not just in their rounded text.
        QCOMPARE(grid->selectionSum(value), grid->footer()->sum(value));
        QCOMPARE(status->text(),
                 QStringLiteral("เลือก 5 รายการ    ผลรวมที่เลือก มูลค่า: %1").arg(serverSum({1, 2, 3, 4, 5})));
        // Sorted, the selection keeps its rows and lists them in the order shown.
        grid->sortClick(value, false);
        QCOMPARE(keys(), (QList<int>{4, 5, 2, 3, 1}));
    }

    // Ctrl+C puts the selected rows on the clipboard, shown columns in the shown order.
    void copyOut()
    {
        m_grid.reset();
        RecordingList form(m_ds.get());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        Grid *grid = form.grid();
        QTableView *view = grid->view();
        // Shown: id, name (moved first), amount and start; code and closed hidden.
        grid->header()->setSectionHidden(1, true);
        grid->header()->setSectionHidden(5, true);
        // Moves the name column to the front, so the visual order becomes name, id, code, amount,
        // start, closed. With two hidden, the copy has to give name, id, amount and start.
        grid->header()->moveSection(2, 0);
        grid->setFocusedRow(m_ds->findKey(1));
        // The Select flag adds to the selection that the focused row already makes, so projects 1
        // and 4 are copied and the rows between them are not.
        view->selectionModel()->select(view->model()->index(3, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view->setFocus();
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        // The text form leaves out the thousands separator, 1234.50 and not 1,234.50, so that a
        // spreadsheet reads a number whatever its locale. The HTML form keeps the shown text.
        QCOMPARE(data->text(), QStringLiteral("ชื่อ\tลำดับ\tมูลค่า\tเริ่ม\n"
                                              "อาคารเรียน ก\t1\t1234.50\t15/01/2024\n"
                                              "ถนนลาดยาง\t4\t-250.25\t20/04/2024\n"));
        const QString html = data->html();
        QVERIFY2(html.contains(QStringLiteral("<th>ชื่อ</th><th>ลำดับ</th><th>มูลค่า</th><th>เริ่ม</th>")),
                 qPrintable(html));
        // A spreadsheet can take the number from the sdval attribute, so the cell's text may stay
        // in the form the grid shows.
        QVERIFY2(html.contains(QStringLiteral("sdval=\"-250.25\"")) &&
                     html.contains(QStringLiteral(">-250.25</td>")),
                 qPrintable(html));
        QVERIFY(html.contains(QStringLiteral(">1,234.50</td>")));

        // LibreOffice reads the text as numbers that sum, whatever the shown text.
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        // The clipboard contents are checked by now, so a machine without LibreOffice skips only
        // the round trip through it.
        if (soffice.isEmpty()) QSKIP("LibreOffice (soffice) is not installed");
        QTemporaryDir dir;
        QFile tsv(dir.filePath(QStringLiteral("copied.csv")));
        QVERIFY(tsv.open(QIODevice::WriteOnly));
        tsv.write(data->text().toUtf8());
        tsv.close();
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(soffice,
                {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                 QStringLiteral("--headless"), QStringLiteral("--infilter=CSV:9,34,76,1"),
                 QStringLiteral("--convert-to"), QStringLiteral("xls"), QStringLiteral("--outdir"),
                 dir.path(), tsv.fileName()});
        QVERIFY(p.waitForFinished(120000));
        QVERIFY2(QFileInfo::exists(dir.filePath(QStringLiteral("copied.xls"))),
                 p.readAllStandardError().constData());
        QProcess py;
        // The script skips the caption row and asserts that each amount is a number cell. If one
        // is text, it stops before printing, and the comparison below sees an empty string. The
        // expected sum is 1234.50 - 250.25 = 984.25.
        py.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys,xlrd\n"
                                 "s=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                 "c=[s.cell(r,2) for r in range(1,s.nrows)]\n"
                                 "assert all(x.ctype==xlrd.XL_CELL_NUMBER for x in c)\n"
                                 "print('%.2f'%sum(x.value for x in c))\n"),
                  dir.filePath(QStringLiteral("copied.xls"))});
        QVERIFY(py.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(py.readAllStandardOutput()).trimmed(), QStringLiteral("984.25"));
    }

    void searchFindsAmountsAsTyped_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("whole baht, no separator") << "1234" << QList<int>{1};
        QTest::newRow("with satang as typed") << "1234.5" << QList<int>{1};
        // The cell shows only 1,234.50, so this text is found nowhere on the screen. It matches
        // because the amount itself is compared, with all its decimals.
        QTest::newRow("the value with more decimals") << "1234.5000" << QList<int>{1};
        QTest::newRow("as shown") << "1,234.50" << QList<int>{1};
        // Part of an amount is enough, and the minus typed in front counts as part of it.
        QTest::newRow("negative") << "-250.2" << QList<int>{4};
        QTest::newRow("no such amount") << "1235" << QList<int>{};
    }
    void searchFindsAmountsAsTyped()
    {
        QFETCH(QString, search);
        QFETCH(QList<int>, ids);
        m_grid->applySearch(search);
        QCOMPARE(shownKeys(), ids);
    }

    // The header's menu shows and hides each column; "คืนค่าเริ่มต้น" brings back the columns as
    // the window gives them.
    void columnsMenu()
    {
        m_grid->setKind(Grid::Kind::Plain);
        BandedHeader *h = m_grid->header();
        // Read after the load, so it includes any growth made to fit the caption; the restore has
        // to come back to this width.
        const int defaultWidth = h->sectionSize(1);
        h->resizeSection(1, defaultWidth + 40);
        h->moveSection(3, 0);
        std::unique_ptr<QMenu> menu(m_grid->columnsMenu(nullptr));
        QList<QAction *> actions = menu->actions();
        // Every column in the shown order, then the separator and the restore entry.
        QCOMPARE(actions.size(), 6 + 2);
        QCOMPARE(actions[0]->text(), QStringLiteral("มูลค่า"));
        QCOMPARE(actions.last()->text(), QStringLiteral("คืนค่าเริ่มต้น"));
        // The amount was moved to the front, so the menu's second action belongs to column 0, the
        // id.
        actions[1]->setChecked(false);
        QVERIFY(h->isSectionHidden(0));
        // The last column shown cannot be hidden.
        for (int c = 1; c < 6; ++c)
            h->setSectionHidden(c, c != 2);
        // Built anew because the entries are set up from the header's state at the time; reset()
        // also deletes the first menu.
        menu.reset(m_grid->columnsMenu(nullptr));
        for (QAction *a : menu->actions())
            if (a->text() == QStringLiteral("ชื่อ")) QVERIFY(!a->isEnabled());
        // The restore has to undo all three kinds of change made above: hidden columns, the moved
        // amount and the widened code column.
        menu->actions().last()->trigger();
        for (int c = 0; c < 6; ++c) {
            QVERIFY(!h->isSectionHidden(c));
            QCOMPARE(h->visualIndex(c), c);
        }
        QCOMPARE(h->sectionSize(1), defaultWidth);
        // A load keeps what the user arranged.
        h->setSectionHidden(4, true);
        h->moveSection(2, 0);
        h->resizeSection(1, defaultWidth + 30);
        m_ds->refresh();
        QVERIFY(h->isSectionHidden(4));
        QCOMPARE(h->logicalIndex(0), 2);
        QCOMPARE(h->sectionSize(1), defaultWidth + 30);
    }

    // A list window remembers its geometry and columns in the settings file, one group of its
    // own; a place off every screen comes back onto the screen.
    void layoutRemembered()
    {
        m_grid.reset();
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("tamsaron.ini"));
        // The path is a static setting that holds for every list window in the process. It is set
        // before the first form is made, and the guard takes it back even when a check returns
        // early, so that later tests do not write into this directory.
        TListForm::setLayoutSettingsFile(ini);
        const auto restoreFile = qScopeGuard([] { TListForm::setLayoutSettingsFile(QString()); });
        QScreen *screen = QGuiApplication::primaryScreen();
        const QRect area = screen->availableGeometry();
        int width = 0;
        {
            RecordingList form(m_ds.get());
            // The object name becomes the group in the settings file. It has to be the same for
            // all three forms, or each would look for a layout of its own.
            form.setObjectName(QStringLiteral("RecordingForm"));
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            form.resize(area.width() / 2, area.height() / 2);
            form.move(area.topLeft() + QPoint(10, 20));
            BandedHeader *h = form.grid()->header();
            h->setSectionHidden(5, true);
            // 55 pixels more than the present width, so the value found by the second form cannot
            // be the default one.
            width = h->sectionSize(2) + 55;
            h->resizeSection(2, width);
            // Closing through reject() is what stores the layout. The block then ends, and the
            // form is gone before the file is read and before the next form takes the dataset.
            form.reject();
        }
        {
            QSettings s(ini, QSettings::IniFormat);
            QCOMPARE(s.childGroups(), QStringList{QStringLiteral("RecordingForm")});
            s.beginGroup(QStringLiteral("RecordingForm"));
            QCOMPARE(s.childKeys(), (QStringList{QStringLiteral("columns"), QStringLiteral("geometry")}));
        }
        {
            RecordingList form(m_ds.get());
            form.setObjectName(QStringLiteral("RecordingForm"));
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            // Geometry is compared after the window is exposed, since the window system can still
            // move or resize it until then.
            QCOMPARE(form.size(), QSize(area.width() / 2, area.height() / 2));
            QCOMPARE(form.frameGeometry().topLeft(), area.topLeft() + QPoint(10, 20));
            QVERIFY(form.grid()->header()->isSectionHidden(5));
            QCOMPARE(form.grid()->header()->sectionSize(2), width);
            // Then left off the screen (another monitor, since gone).
            form.move(area.right() + 2000, area.bottom() + 1500);
            // This stores a position outside every screen, which gives the third form something it
            // has to correct.
            form.reject();
        }
        {
            RecordingList form(m_ds.get());
            form.setObjectName(QStringLiteral("RecordingForm"));
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            // The frame, not just the client area, must lie within the screen's available area;
            // otherwise the title bar could be out of reach. A failure prints the position the
            // window got.
            QVERIFY2(
                area.contains(form.frameGeometry()),
                qPrintable(
                    QStringLiteral("%1,%2").arg(form.frameGeometry().x()).arg(form.frameGeometry().y())));
            form.reject();
        }
    }

    void doubleClickOnCellEdits()
    {
        m_grid.reset();
        RecordingList form(m_ds.get());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTableView *view = form.grid()->view();
        // Row 2 of the view is project 3, as nothing is sorted or searched. Column 1 is the code.
        const QModelIndex cell = view->model()->index(2, 1);
        const QPoint at = view->visualRect(cell).center();
        // A double-click comes after a press on the same cell.
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(form.edited, QList<QVariant>{QVariant(3)});
        // Below the last row there is no cell.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, view->viewport()->height() - 2));
        // The point near the bottom of the viewport lies below all five rows, so the double-click
        // must not fall back on the focused row and edit it again.
        QCOMPARE(form.edited.size(), 1);
    }
};

// Provides a main() with a QApplication, which the widgets need. The include after it brings in
// the moc output, required here because the Q_OBJECT class is declared in a source file and not in
// a header.
QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
