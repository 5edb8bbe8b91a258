#include "BandedHeader.h"
#include "Dataset.h"
#include "FooterRow.h"
#include "Grid.h"
#include "Heartbeat.h"
#include "LedgerFixture.h"
#include "Money.h"
#include "ReceiveU.h"
#include "SearchPanel.h"
#include "TestDb.h"
#include "core/DBModule.h"

#include <QAction>
#include <QApplication>
#include <QCollator>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

using LedgerFixture::addProject;

namespace {

// TAMSARON_LONG_ROWS=1000000 runs the same at a million rows.
const int LongRows = qEnvironmentVariableIntValue("TAMSARON_LONG_ROWS") > 0
                         ? qEnvironmentVariableIntValue("TAMSARON_LONG_ROWS")
                         : 300000;

// Receipts of today: amounts repeat (ties keep the list's order), each text is its own, the
// clerks' names are a few, Thai and Latin.
void seedReceipts(const QString &db, qint32 project, int rows)
{
    TestDb::exec(db,
                 QStringLiteral("insert into receive (project_id, receive_date, receive_value, receive_user, "
                                "receive_text) select %1, curdate(), (seq mod 997) + 0.25, "
                                "elt(1 + seq mod 4, 'สมชาย', 'อรุณี', 'เกศินี', 'Somchai'), "
                                "concat('งวดงานที่ ', seq) from seq_1_to_%2")
                     .arg(project)
                     .arg(rows));
}

// The dataset rows as the grid shows them.
QVector<int> shownOrder(const Grid *grid)
{
    QVector<int> rows(grid->shownRowCount());
    for (int r = 0; r < rows.size(); ++r)
        rows[r] = grid->datasetRow(r);
    return rows;
}

// Slows a grid's long steps down so that they can be met while they run: at its report number
// `at`, the step waits until the test has done what it does then (cancel, click, search) and,
// for a cancel, until the step has heard of it.
class SlowSteps
{
public:
    SlowSteps(Grid *grid, int at)
        : m_grid(grid), m_real(grid->stepRunner()), m_held(grid->stepsHeld()), m_at(at)
    {
        QVERIFY(m_real);
        grid->setStepRunner(
            [this](const Grid::StepWork &work) {
                return m_real([&](const Grid::StepProgress &progress) {
                    return work([&](const QString &text) {
                        if (++m_reports != m_at) return progress(text);
                        m_reached = true;
                        for (int i = 0; i < 2000 && !m_released; ++i) {
                            if (!progress(text)) return false;
                            QThread::msleep(5);
                        }
                        return progress(text);
                    });
                });
            },
            m_held);
    }
    ~SlowSteps() { m_grid->setStepRunner(m_real, m_held); }
    // Once the step has reached the report, runs act on the window's thread.
    void whenReached(std::function<void()> act, bool release)
    {
        auto *timer = new QTimer(m_grid);
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, m_grid, [this, timer, act, release] {
            if (!m_reached) return;
            timer->stop();
            timer->deleteLater();
            act();
            if (release) m_released = true;
        });
        timer->start();
    }
    bool reached() const { return m_reached; }

private:
    Grid *m_grid;
    Grid::StepRunner m_real;
    std::function<bool()> m_held;
    int m_at;
    std::atomic<int> m_reports = 0;
    std::atomic<bool> m_reached = false;
    std::atomic<bool> m_released = false;
};

// A click on a column's caption, as the user makes it.
void clickCaption(Grid *grid, int column)
{
    QHeaderView *h = grid->header();
    QTest::mouseClick(
        h->viewport(), Qt::LeftButton, {},
        QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
}

} // namespace

class TestLongSortSearch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_db = TestDb::freshDatabase();
        m_project = addProject(m_db, QStringLiteral("B-01"), QStringLiteral("งานอาคารใหญ่"));
        seedReceipts(m_db, m_project, LongRows);
        m_module = std::make_unique<TDataModule1>(TestDb::rootConfig(m_db));
        m_ledger = std::make_unique<TReceiveForm>(*m_module);
        m_ledger->receive_project_id = m_project;
        m_ledger->openProjectHeader();
        m_ledger->show();
        QCOMPARE(m_ledger->dataset()->rowCount(), LongRows);
    }
    void cleanupTestCase()
    {
        m_ledger.reset();
        m_module.reset();
    }
    // Each case starts from the list's own order, unsearched.
    void init()
    {
        Grid *g = m_ledger->grid();
        g->searchPanel()->setTextQuietly(QString());
        g->applySearch(QString());
        g->setSortKeys({});
        QCOMPARE(g->shownRowCount(), LongRows);
        QVERIFY(!m_ledger->isBusy());
    }

    // A click on a caption of a 300,000-row list sorts it off the window's thread: the window
    // answers throughout, the rows come out in the column's order (ties in the list's order), and
    // the focused row, the footer and the search stay. In one piece the same sort stalls it.
    void aLongSortKeepsTheWindowAlive_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("descending");
        QTest::newRow("texts, each its own") << QStringLiteral("receive_text") << false;
        QTest::newRow("amounts") << QStringLiteral("receive_value") << false;
        QTest::newRow("clerks' names, reversed") << QStringLiteral("receive_user") << true;
    }
    void aLongSortKeepsTheWindowAlive()
    {
        QFETCH(QString, field);
        QFETCH(bool, descending);
        Grid *g = m_ledger->grid();
        TableModel *model = g->model();
        const int column = model->columnOf(field);
        const QList<SortKey> keys{{column, descending ? Qt::DescendingOrder : Qt::AscendingOrder}};
        if (field == QLatin1String("receive_text")) {
            // The fault: the same sort in one piece, keys and all, on the window's thread.
            RowOrder once = model->prepareOrder(keys);
            for (RowOrder::Key &k : once.keys)
                k.keys.reset();
            Heartbeat beat;
            QVERIFY(once.run([] { return true; }));
            QCOMPARE(once.order.size(), LongRows);
            const qint64 worst = beat.worstGapMs();
            qInfo("in one piece: %lld ms", worst);
            QVERIFY2(worst > StallLimitMs, qPrintable(QString::number(worst)));
        }
        QVERIFY(g->setFocusedRow(123456));
        const int sumColumn = model->columnOf(QStringLiteral("receive_value"));
        const QString footer = g->footer()->text(sumColumn);
        Heartbeat beat;
        g->sortClick(column, false);
        if (descending) g->sortClick(column, false);
        const qint64 worst = beat.worstGapMs();
        qInfo("longest stall %lld ms of the thread's time", worst);
        QVERIFY2(worst <= StallLimitMs, qPrintable(QStringLiteral("the window stalled %1 ms").arg(worst)));
        QCOMPARE(g->sortKeys(), keys);
        const QVector<int> order = shownOrder(g);
        QCOMPARE(order.size(), LongRows);
        // Every neighbour in the column's order, ties in the list's order.
        const Dataset *ds = m_ledger->dataset();
        const int d = ds->indexOf(field);
        QCollator thai{QLocale(QLocale::Thai, QLocale::Thailand)};
        for (int i = 1; i < order.size(); ++i) {
            const QVariant &a = ds->value(order[i - 1], d);
            const QVariant &b = ds->value(order[i], d);
            int c = field == QLatin1String("receive_value") ? (a.value<Money>() < b.value<Money>()   ? -1
                                                               : b.value<Money>() < a.value<Money>() ? 1
                                                                                                     : 0)
                                                            : thai.compare(a.toString(), b.toString());
            if (descending) c = -c;
            QVERIFY2(c < 0 || (c == 0 && order[i - 1] < order[i]), qPrintable(QString::number(i)));
        }
        QCOMPARE(g->focusedRow(), 123456);
        QCOMPARE(g->footer()->text(sumColumn), footer);
    }

    // A search of 300,000 rows runs off the window's thread with its progress. The same search in
    // one piece is timed beside it (about 100 ms at this size, 0.4 s at a million rows).
    void aLongSearchKeepsTheWindowAlive_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("where");
        QTest::newRow("a text") << QStringLiteral("งวดงานที่ 1234")
                                << QStringLiteral("receive_text like '%งวดงานที่ 1234%'");
        QTest::newRow("a number: ids and amounts")
            << QStringLiteral("777")
            << QStringLiteral("(receive_id like '%777%' or format(receive_value, 2) like '%777%' "
                              "or receive_text like '%777%')");
    }
    void aLongSearchKeepsTheWindowAlive()
    {
        QFETCH(QString, text);
        QFETCH(QString, where);
        Grid *g = m_ledger->grid();
        const int expected =
            TestDb::scalar(m_db, QStringLiteral("select count(*) from receive where project_id = %1 and %2")
                                     .arg(m_project)
                                     .arg(where))
                .toInt();
        {
            Heartbeat beat;
            g->filter()->setSearchText(text);
            const qint64 worst = beat.worstGapMs();
            qInfo("in one piece: %lld ms", worst);
            QCOMPARE(g->shownRowCount(), expected);
            g->filter()->setSearchText(QString());
        }
        QStringList progress;
        QTimer watch;
        watch.setInterval(10);
        connect(&watch, &QTimer::timeout, m_ledger.get(), [&] {
            if (!m_ledger->progressLine()->isHidden()) progress << m_ledger->progressLabel()->text();
        });
        watch.start();
        SlowSteps slow(g, 2); // long enough for its progress line
        QTimer::singleShot(400, m_ledger.get(), [&] { slow.whenReached([] {}, true); });
        QLineEdit *box = g->searchPanel()->edit();
        box->setText(text);
        Heartbeat beat;
        QTest::keyClick(box, Qt::Key_Return);
        const qint64 worst = beat.worstGapMs();
        qInfo("longest stall %lld ms of the thread's time", worst);
        QVERIFY2(worst <= StallLimitMs, qPrintable(QStringLiteral("the window stalled %1 ms").arg(worst)));
        QCOMPARE(g->shownRowCount(), expected);
        QVERIFY(!progress.isEmpty());
        QVERIFY2(progress.first().startsWith(QStringLiteral("กำลังค้นหา ")) &&
                     progress.first().endsWith(
                         QStringLiteral(" จาก %1 รายการ\u2026").arg(Grid::groupedCount(LongRows))),
                 qPrintable(progress.first()));
        QVERIFY(m_ledger->progressLine()->isHidden());
        QVERIFY(m_ledger->action(TListForm::ActionKind::Add)->isEnabled());
    }

    // Cancelled at its first, third or sixth report, by "ยกเลิก" or by Escape (in the rows, or in
    // the search box): the rows keep the order and search they had, the box says what they are
    // searched for, the window stays open and works.
    void aCancelLeavesTheRowsAsTheyWere_data()
    {
        QTest::addColumn<bool>("sort");
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("by");
        for (const int at : {1, 3, 6}) {
            QTest::addRow("sort, report %d, button", at) << true << at << QStringLiteral("button");
            QTest::addRow("sort, report %d, Escape", at) << true << at << QStringLiteral("rows");
        }
        for (const int at : {1, 3, 12}) {
            QTest::addRow("search, report %d, button", at) << false << at << QStringLiteral("button");
            QTest::addRow("search, report %d, Escape in the box", at) << false << at << QStringLiteral("box");
        }
    }
    void aCancelLeavesTheRowsAsTheyWere()
    {
        QFETCH(bool, sort);
        QFETCH(int, at);
        QFETCH(QString, by);
        Grid *g = m_ledger->grid();
        const int amount = g->model()->columnOf(QStringLiteral("receive_value"));
        const int clerk = g->model()->columnOf(QStringLiteral("receive_user"));
        // An order and a search in force before.
        g->setSortKeys({{amount, Qt::DescendingOrder}});
        g->searchPanel()->setTextQuietly(QStringLiteral("งวดงานที่ 2"));
        g->applySearch(QStringLiteral("งวดงานที่ 2"));
        const QVector<int> before = shownOrder(g);
        QVERIFY(before.size() > 1000 && before.size() < LongRows);
        const QList<SortKey> keysBefore = g->sortKeys();
        SlowSteps slow(g, at);
        slow.whenReached(
            [&] {
                if (by == QLatin1String("button")) {
                    QTRY_VERIFY(m_ledger->cancelButton()->isVisible());
                    QTest::mouseClick(m_ledger->cancelButton(), Qt::LeftButton);
                } else if (by == QLatin1String("box")) {
                    QTest::keyClick(g->searchPanel()->edit(), Qt::Key_Escape);
                } else {
                    QTest::keyClick(g->view(), Qt::Key_Escape);
                }
            },
            false);
        if (sort) {
            // A column not sorted before: its keys are built afresh, seven reports.
            g->sortClick(g->model()->columnOf(QStringLiteral("receive_date")), false);
        } else {
            QLineEdit *box = g->searchPanel()->edit();
            box->setFocus();
            box->setText(QStringLiteral("งวดงานที่ 3"));
            QTest::keyClick(box, Qt::Key_Return);
        }
        QVERIFY(slow.reached());
        QVERIFY(m_ledger->isVisible());
        QCOMPARE(g->sortKeys(), keysBefore);
        QCOMPARE(g->filter()->searchText(), QStringLiteral("งวดงานที่ 2"));
        QCOMPARE(g->searchPanel()->text(), QStringLiteral("งวดงานที่ 2"));
        QCOMPARE(shownOrder(g), before);
        QVERIFY(!m_ledger->isBusy());
        QVERIFY(m_ledger->progressLine()->isHidden());
        QVERIFY(m_ledger->action(TListForm::ActionKind::Export)->isEnabled());
        // And the next sort runs to its end.
        g->sortClick(clerk, false);
        QCOMPARE(g->sortKeys(), (QList<SortKey>{{clerk, Qt::AscendingOrder}}));
    }

    // What the user does while a step runs is defined: a second click on the caption stops the
    // sort and makes the reverse order; a search typed during a sort runs after it; a new search
    // stops the one under way; a click during a search sorts after it.
    void whatComesDuringAStepIsKept_data()
    {
        QTest::addColumn<bool>("sortFirst");
        QTest::addColumn<bool>("thenSort");
        QTest::newRow("sort, then a second click") << true << true;
        QTest::newRow("sort, then a search") << true << false;
        QTest::newRow("search, then another") << false << false;
        QTest::newRow("search, then a click") << false << true;
    }
    void whatComesDuringAStepIsKept()
    {
        QFETCH(bool, sortFirst);
        QFETCH(bool, thenSort);
        Grid *g = m_ledger->grid();
        const int text = g->model()->columnOf(QStringLiteral("receive_text"));
        QLineEdit *box = g->searchPanel()->edit();
        SlowSteps slow(g, 2);
        slow.whenReached(
            [&] {
                QVERIFY(g->isStepping());
                if (thenSort) {
                    clickCaption(g, text);
                } else {
                    box->setText(QStringLiteral("งวดงานที่ 4"));
                    QTest::keyClick(box, Qt::Key_Return);
                }
            },
            true);
        if (sortFirst) {
            clickCaption(g, text);
        } else {
            box->setText(QStringLiteral("งวดงานที่ 5"));
            QTest::keyClick(box, Qt::Key_Return);
        }
        QVERIFY(slow.reached());
        QVERIFY(!g->isStepping());
        const Qt::SortOrder order = sortFirst && thenSort ? Qt::DescendingOrder : Qt::AscendingOrder;
        const QList<SortKey> keys = sortFirst || thenSort ? QList<SortKey>{{text, order}} : QList<SortKey>{};
        QCOMPARE(g->sortKeys(), keys);
        const QString searched = sortFirst && thenSort    ? QString()
                                 : !sortFirst && thenSort ? QStringLiteral("งวดงานที่ 5")
                                                          : QStringLiteral("งวดงานที่ 4");
        QCOMPARE(g->filter()->searchText(), searched);
        const Dataset *ds = m_ledger->dataset();
        const int d = ds->indexOf(QStringLiteral("receive_text"));
        const QVector<int> shown = shownOrder(g);
        for (const int row : shown)
            QVERIFY(ds->value(row, d).toString().contains(searched));
        if (!g->sortKeys().isEmpty()) {
            QCollator thai{QLocale(QLocale::Thai, QLocale::Thailand)};
            const int sign = order == Qt::AscendingOrder ? 1 : -1;
            for (int i = 1; i < shown.size(); i += 97)
                QVERIFY(sign * thai.compare(ds->value(shown[i - 1], d).toString(),
                                            ds->value(shown[i], d).toString()) <=
                        0);
        }
    }

    // A sorted list read again: its later rows are sorted in at the end of the read off the
    // window's thread, the footer is summed once, and nothing of it stalls the window.
    void aSortedListReadsAgainWithoutAStall()
    {
        Grid *g = m_ledger->grid();
        const int amount = g->model()->columnOf(QStringLiteral("receive_value"));
        g->setSortKeys({{amount, Qt::AscendingOrder}});
        // From the first rows on: letting go of the old rows before the read is the read's own.
        std::optional<Heartbeat> beat;
        const auto started = connect(m_ledger->dataset(), &Dataset::wasReset, m_ledger.get(), [&] {
            if (!beat) beat.emplace();
        });
        m_ledger->reloadAction()->trigger();
        disconnect(started);
        QVERIFY(beat);
        const qint64 worst = beat->worstGapMs();
        qInfo("longest stall %lld ms of the thread's time", worst);
        QVERIFY2(worst <= StallLimitMs, qPrintable(QStringLiteral("the window stalled %1 ms").arg(worst)));
        QCOMPARE(g->shownRowCount(), LongRows);
        QCOMPARE(g->sortKeys(), (QList<SortKey>{{amount, Qt::AscendingOrder}}));
        const Dataset *ds = m_ledger->dataset();
        const int d = ds->indexOf(QStringLiteral("receive_value"));
        const QVector<int> shown = shownOrder(g);
        for (int i = 1; i < shown.size(); ++i) {
            const Money a = ds->value(shown[i - 1], d).value<Money>();
            const Money b = ds->value(shown[i], d).value<Money>();
            QVERIFY(a < b || (a == b && shown[i - 1] < shown[i]));
        }
        const QString expected =
            TestDb::scalar(m_db, QStringLiteral("select format(sum(receive_value), 2) from "
                                                "receive where project_id = %1")
                                     .arg(m_project))
                .toString();
        QCOMPARE(g->footer()->text(amount), expected);
    }

    // The search looks in the columns shown: the ledger's hidden project column matches nothing,
    // until the user shows it.
    void theSearchLooksInTheShownColumns()
    {
        const qint32 small = addProject(m_db, QStringLiteral("S-01"), QStringLiteral("งานสะพานลอย"));
        LedgerFixture::addReceipt(m_db, small, QDate::currentDate(), QStringLiteral("100"));
        LedgerFixture::addReceipt(m_db, small, QDate::currentDate(), QStringLiteral("200"),
                                  QStringLiteral("ค่าสะพานลอย"));
        TReceiveForm ledger(*m_module);
        ledger.receive_project_id = small;
        ledger.openProjectHeader();
        ledger.show();
        Grid *g = ledger.grid();
        const int project = g->model()->columnOf(QStringLiteral("project_name"));
        QVERIFY(g->header()->isSectionHidden(project));
        g->applySearch(QStringLiteral("สะพานลอย"));
        // Only the row whose own text says it.
        QCOMPARE(g->shownRowCount(), 1);
        // Shown through the columns' menu, the project's name is searched too.
        std::unique_ptr<QMenu> menu(g->columnsMenu(nullptr));
        QAction *show = nullptr;
        for (QAction *a : menu->actions())
            if (a->text() == QStringLiteral("โครงการ")) show = a;
        QVERIFY(show);
        show->toggle();
        QVERIFY(!g->header()->isSectionHidden(project));
        QCOMPARE(g->shownRowCount(), 2);
        // The default layout hides it again.
        g->restoreDefaultLayout();
        QVERIFY(g->header()->isSectionHidden(project));
        QCOMPARE(g->shownRowCount(), 1);
        ledger.close();
    }

private:
    QString m_db;
    qint32 m_project = 0;
    std::unique_ptr<TDataModule1> m_module;
    std::unique_ptr<TReceiveForm> m_ledger;
};

QTEST_MAIN(TestLongSortSearch)
#include "tst_long_sort_search.moc"
