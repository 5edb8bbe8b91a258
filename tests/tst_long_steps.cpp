#include "Dataset.h"
#include "Errors.h"
#include "FindProjectU.h"
#include "FooterRow.h"
#include "Grid.h"
#include "GridExport.h"
#include "GridReport.h"
#include "Heartbeat.h"
#include "LedgerDriver.h"
#include "LedgerFixture.h"
#include "MainU.h"
#include "MessageRecorder.h"
#include "Money.h"
#include "MoneyChart.h"
#include "MoneyTotal.h"
#include "PaymentU.h"
#include "ProjectChartU.h"
#include "ProjectU.h"
#include "ReceiveU.h"
#include "SearchPanel.h"
#include "StepProgress.h"
#include "TableFacts.h"
#include "TcpProxy.h"
#include "TestDb.h"
#include "Typing.h"
#include "core/DBModule.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <memory>

using LedgerFixture::addProject;
// Every test's window: the receipts of a project, as the launcher opens them.
using ReceiptLedger = LedgerDriver::Ledger<TReceiveForm, &TReceiveForm::receive_project_id>;
using PaymentLedger = LedgerDriver::Ledger<TPaymentForm, &TPaymentForm::payment_project_id>;

namespace {

constexpr int BigLedgerRows = 300000;
constexpr int LedgerRows = 60000;
constexpr int PdfRows = 12000;

// Receipts of today for a project: their amounts are whole baht plus 25 satang.
void seedReceipts(const QString &db, qint32 project, int rows)
{
    TestDb::exec(db,
                 QStringLiteral("insert into receive (project_id, receive_date, receive_value, receive_user, "
                                "receive_text) select %1, curdate(), (seq mod 997) + 0.25, 'admin', "
                                "concat('งวดงานที่ ', seq) from seq_1_to_%2")
                     .arg(project)
                     .arg(rows));
}

// Payments of today for a project, each with texts of its own: whom to, what for, the request.
void seedPayments(const QString &db, qint32 project, int rows)
{
    TestDb::exec(db,
                 QStringLiteral("insert into payments (project_id, pay_to, pay_date, pay_detail, pay_value, "
                                "pay_user, draw_ref_no) select %1, concat('ร้านวัสดุ ', seq mod 5000), "
                                "curdate(), concat('ปูนซีเมนต์ งวดที่ ', seq), (seq mod 997) + 0.5, 'admin', "
                                "concat('REQ-', seq) from seq_1_to_%2")
                     .arg(project)
                     .arg(rows));
}

// The shown total of the listed amounts, added up here.
QString totalOf(const Dataset &ds)
{
    const int c = ds.indexOf(QStringLiteral("receive_value"));
    MoneyTotal total;
    for (int r = 0; r < ds.rowCount(); ++r)
        total += ds.value(r, c).value<Money>();
    return total.toDisplayString();
}

QString grouped(int n)
{
    return Grid::groupedCount(n);
}

// Projects for the chooser, every thousandth closed: their codes "Z-000001"..
constexpr int ChooserProjects = 300000;
void seedProjects(const QString &db, int rows)
{
    TestDb::exec(
        db, QStringLiteral("insert into projects (project_code, project_name, client_name, project_value, "
                           "start_date, end_date, management_value, received_value, "
                           "waiting_receive_value, project_balance, closed_project) select "
                           "concat('Z-', lpad(seq, 6, '0')), concat('งานที่ ', seq), 'ผู้ว่าจ้าง', 1000, "
                           "'2024-01-01', '2024-12-31', 150, 0, 0, 1000, seq mod 1000 = 0 "
                           "from seq_1_to_%1")
                .arg(rows));
}

// Watches a long step from the event loop it keeps running: the texts its progress line showed,
// and, once the line shows a text starting with `at`, acts once.
class StepWatch
{
public:
    StepWatch(StepProgress *line, const QString &at, std::function<void()> act)
        : m_line(line), m_at(at), m_act(std::move(act))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start();
    }
    const QStringList &texts() const { return m_texts; }
    bool acted() const { return m_acted; }
    // Whether any text shown started with prefix.
    bool saw(const QString &prefix) const
    {
        return std::any_of(m_texts.cbegin(), m_texts.cend(),
                           [&](const QString &t) { return t.startsWith(prefix); });
    }

private:
    void look()
    {
        if (m_line->isHidden()) return;
        const QString text = m_line->label()->text();
        if (m_texts.isEmpty() || m_texts.constLast() != text) m_texts << text;
        if (!m_acted && !m_at.isEmpty() && text.startsWith(m_at)) {
            m_acted = true;
            m_act();
        }
    }
    QTimer m_timer;
    StepProgress *m_line;
    QString m_at;
    std::function<void()> m_act;
    QStringList m_texts;
    bool m_acted = false;
};

// The dataset rows as the grid shows them.
QVector<int> shownOrder(const Grid &grid)
{
    QVector<int> rows(grid.shownRowCount());
    for (int r = 0; r < rows.size(); ++r)
        rows[r] = grid.datasetRow(r);
    return rows;
}

QByteArray contentsOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The files in a folder whose names start with a name (a save's temporary files included).
QStringList filesStartingWith(const QString &folder, const QString &name)
{
    return QDir(folder).entryList({name + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
}

} // namespace

class TestLongSteps : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        m_db = TestDb::freshDatabase();
        m_big = addProject(m_db, QStringLiteral("B-01"), QStringLiteral("งานอาคารใหญ่"));
        m_project = addProject(m_db, QStringLiteral("L-01"), QStringLiteral("งานถนน"));
        seedReceipts(m_db, m_big, BigLedgerRows);
        seedReceipts(m_db, m_project, LedgerRows);
        m_pdfProject = addProject(m_db, QStringLiteral("P-01"), QStringLiteral("งานสะพาน"));
        seedReceipts(m_db, m_pdfProject, PdfRows);
        m_module = std::make_unique<TDataModule1>(TestDb::rootConfig(m_db));
    }
    void cleanupTestCase() { m_module.reset(); }
    void cleanup()
    {
        GridExport::setSaveDialogHook(nullptr);
        QVERIFY(!m_module->UniConnection1->isStreaming());
    }

    // A ledger of 300,000 rows opens without the window's thread going away for longer than
    // the limit: the first rows are shown while the rest come in under a progress line, the
    // footer waits with "…", and every row and the total are there at the end.
    void aLongReadKeepsTheWindowAlive()
    {
        ReceiptLedger ledger(*m_module, m_big);
        {
            // The measure sees the fault: the same read in one piece holds the thread far longer.
            Heartbeat beat;
            ledger.dataset()->setPacer(nullptr);
            ledger.dataset()->setParam(QStringLiteral("d1"), QDate::currentDate());
            ledger.dataset()->setParam(QStringLiteral("d2"), QDate::currentDate());
            ledger.dataset()->setParam(QStringLiteral("pidx"), m_big);
            ledger.dataset()->open();
            QCOMPARE(ledger.dataset()->rowCount(), BigLedgerRows);
            const qint64 worst = beat.worstGapMs();
            QVERIFY2(worst > StallLimitMs, qPrintable(QString::number(worst)));
            ledger.setDataset(ledger.dataset());
        }
        QStringList progress;
        QStringList footers;
        int firstShown = -1;
        connect(ledger.dataset(), &Dataset::rowsAppended, &ledger, [&] {
            if (firstShown < 0) firstShown = ledger.grid()->shownRowCount();
            if (!ledger.progressLine()->isHidden()) progress << ledger.progressLabel()->text();
            footers << ledger.grid()->footer()->text(
                ledger.grid()->model()->columnOf(QStringLiteral("receive_value")));
        });
        Heartbeat beat;
        ledger.show();
        const qint64 worst = beat.worstGapMs();
        qInfo("longest stall %lld ms of the thread's time", worst);
        QVERIFY2(worst <= StallLimitMs, qPrintable(QStringLiteral("the window stalled %1 ms").arg(worst)));
        QCOMPARE(ledger.dataset()->rowCount(), BigLedgerRows);
        QVERIFY(!ledger.dataset()->isPartial());
        QVERIFY(firstShown > 0 && firstShown < BigLedgerRows);
        QVERIFY(!progress.isEmpty());
        QVERIFY2(progress.last().startsWith(QStringLiteral("กำลังอ่านข้อมูล ")), qPrintable(progress.last()));
        QVERIFY(progress.last().endsWith(QStringLiteral(" รายการ\u2026")));
        QVERIFY(footers.contains(QStringLiteral("\u2026")));
        QVERIFY(ledger.progressLine()->isHidden());
        QVERIFY(ledger.partialBanner()->isHidden());
        const QString total =
            ledger.grid()->footer()->text(ledger.grid()->model()->columnOf(QStringLiteral("receive_value")));
        const QString expected =
            TestDb::scalar(m_db, QStringLiteral("select format(sum(receive_value), 2) from receive "
                                                "where project_id = %1")
                                     .arg(m_big))
                .toString();
        QCOMPARE(total, expected);
        ledger.close();
    }

    // A list of 300,000 rows opens, is read again with F5 and closes without the window's thread
    // going away for longer than the limit: its rows come in steps, and the old ones are freed off
    // the thread. Freed in one piece, a payments ledger's rows (the texts of their project with
    // each) held it for 100 to 170 ms on the F5 or on the close; a receipts ledger's, lighter, for
    // 50 to 110 ms. Read again, the list is whole under its progress line, in the order and under
    // the search it had; the search's answers follow the rows as they come, so the sort at the
    // end of the read does not search every row again in one piece (it did: 220 to 300 ms).
    void openReloadAndCloseKeepTheWindowAlive_data()
    {
        QTest::addColumn<QString>("list");
        // By amount: a sort by text is slow in the sanitizer build, and the amounts' ties keep
        // the list's order.
        QTest::addColumn<QString>("sortedBy");
        QTest::addColumn<QString>("search");
        QTest::newRow("receipts") << QStringLiteral("receipts") << QString() << QString();
        QTest::newRow("receipts, sorted and searched")
            << QStringLiteral("receipts") << QStringLiteral("receive_value") << QStringLiteral("งวดงานที่ 1");
        QTest::newRow("payments") << QStringLiteral("payments") << QString() << QString();
        QTest::newRow("payments, sorted and searched")
            << QStringLiteral("payments") << QStringLiteral("pay_value") << QStringLiteral("งวดที่ 1");
        QTest::newRow("projects, searched")
            << QStringLiteral("projects") << QString() << QStringLiteral("งานที่ 1");
    }
    void openReloadAndCloseKeepTheWindowAlive()
    {
        QFETCH(QString, list);
        QFETCH(QString, sortedBy);
        QFETCH(QString, search);
        std::unique_ptr<TListForm> window;
        int rows = BigLedgerRows;
        if (list == QLatin1String("payments")) {
            window = std::make_unique<PaymentLedger>(*m_module, bigPayments());
        } else if (list == QLatin1String("receipts")) {
            window = std::make_unique<ReceiptLedger>(*m_module, m_big);
        } else {
            window = std::make_unique<TProjectForm>(chooserModule());
            rows = projectCount(true);
        }
        qint64 opened = 0;
        {
            Heartbeat beat;
            window->show();
            opened = beat.worstGapMs();
        }
        QCOMPARE(window->dataset()->rowCount(), rows);
        // The keys reach the window's shortcuts.
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        Grid *grid = window->grid();
        const QList<SortKey> keys =
            sortedBy.isEmpty() ? QList<SortKey>()
                               : QList<SortKey>{{grid->model()->columnOf(sortedBy), Qt::DescendingOrder}};
        if (!keys.isEmpty()) grid->setSortKeys(keys);
        if (!search.isEmpty()) grid->applySearch(search);
        QVERIFY(!grid->isStepping());
        const QVector<int> shown = shownOrder(*grid);
        QVERIFY(shown.size() < rows || search.isEmpty());
        QSignalSpy reset(window->dataset(), &Dataset::aboutToReset);
        qint64 reloaded = 0;
        {
            StepWatch watch(window->progressLine(), QString(), [] {});
            Heartbeat beat;
            QTest::keyClick(grid->view(), Qt::Key_F5);
            reloaded = beat.worstGapMs();
            QCOMPARE(reset.count(), 1);
            QVERIFY2(watch.saw(QStringLiteral("กำลังอ่านข้อมูล ")), qPrintable(watch.texts().join(u'|')));
        }
        QCOMPARE(window->dataset()->rowCount(), rows);
        QVERIFY(!window->dataset()->isPartial());
        QVERIFY(window->progressLine()->isHidden());
        QTRY_VERIFY(!grid->isStepping());
        QCOMPARE(grid->sortKeys(), keys);
        QCOMPARE(grid->filter()->searchText(), search);
        QCOMPARE(shownOrder(*grid), shown);
        Heartbeat beat;
        QVERIFY(window->close());
        window.reset();
        const qint64 closed = beat.worstGapMs();
        qInfo("longest stall of the thread's time: opened %lld ms, F5 %lld ms, closed %lld ms", opened,
              reloaded, closed);
        QVERIFY2(opened <= StallLimitMs && reloaded <= StallLimitMs && closed <= StallLimitMs,
                 qPrintable(QStringLiteral("the window stalled %1 ms opening, %2 ms on F5, %3 ms closing")
                                .arg(opened)
                                .arg(reloaded)
                                .arg(closed)));
    }

    // Cancelled at the first step, in the middle or near the end, by the button or by Escape:
    // the rows read stay with a banner, the footer adds them up and says so, the session goes
    // on working, a print or an export says the list is incomplete, and a reload reads all.
    void cancelKeepsTheRowsRead_data()
    {
        QTest::addColumn<int>("at");
        QTest::addColumn<bool>("escape");
        QTest::newRow("first step, button") << 1 << false;
        QTest::newRow("middle, button") << LedgerRows / 2 << false;
        QTest::newRow("middle, Escape") << LedgerRows / 2 << true;
        // Further from the end than a step's rows, so the read is not over when Escape comes.
        QTest::newRow("near the end, Escape") << LedgerRows - Dataset::StepRows - 1000 << true;
    }
    void cancelKeepsTheRowsRead()
    {
        QFETCH(int, at);
        QFETCH(bool, escape);
        ReceiptLedger ledger(*m_module, m_project);
        bool cancelled = false;
        connect(ledger.dataset(), &Dataset::rowsAppended, &ledger, [&] {
            if (cancelled || ledger.dataset()->rowCount() < at) return;
            cancelled = true;
            if (escape)
                QTest::keyClick(ledger.grid()->view(), Qt::Key_Escape);
            else
                ledger.cancelButton()->click();
        });
        ledger.show();
        QVERIFY(cancelled);
        // Escape ended the read, not the window.
        QVERIFY(ledger.isVisible());
        Dataset *ds = ledger.dataset();
        const int kept = ds->rowCount();
        QVERIFY(ds->isPartial());
        QVERIFY2(kept >= at && kept < LedgerRows, qPrintable(QString::number(kept)));
        QCOMPARE(ledger.grid()->shownRowCount(), kept);
        QVERIFY(ledger.partialBanner()->isVisible());
        QCOMPARE(ledger.partialBanner()->text(),
                 QStringLiteral("แสดงเพียง %1 รายการ เนื่องจากยกเลิกการอ่านข้อมูล").arg(grouped(kept)));
        FooterRow *footer = ledger.grid()->footer();
        QCOMPARE(footer->text(ledger.grid()->model()->columnOf(QStringLiteral("receive_value"))),
                 totalOf(*ds));
        QVERIFY2(footer->note().contains(grouped(kept)), qPrintable(footer->note()));
        // Every action works again.
        for (const auto kind : {TListForm::ActionKind::Add, TListForm::ActionKind::Search,
                                TListForm::ActionKind::Export, TListForm::ActionKind::Pdf})
            QVERIFY(ledger.action(kind)->isEnabled());
        // The session works (on a new one: the old one was closed mid-read).
        QCOMPARE(TestDb::firstValue(
                     *m_module,
                     QStringLiteral("select count(*) from receive where project_id = %1").arg(m_project))
                     .toInt(),
                 LedgerRows);
        // The report and the workbook carry the incompleteness in their heading.
        QVERIFY(ledger.report().headings.contains(
            QStringLiteral("รายการไม่ครบ: แสดงเพียง %1 รายการ เนื่องจากยกเลิกการอ่านข้อมูล").arg(grouped(kept))));
        // Read again, the list is whole.
        ledger.Load_Data();
        QCOMPARE(ds->rowCount(), LedgerRows);
        QVERIFY(!ds->isPartial());
        QVERIFY(ledger.partialBanner()->isHidden());
        QVERIFY(footer->note().isEmpty());
        ledger.close();
    }

    // Closing the window while the rows come in ends the read and then closes the window.
    void closingDuringTheReadCancelsIt()
    {
        ReceiptLedger ledger(*m_module, m_project);
        bool closed = false;
        connect(ledger.dataset(), &Dataset::rowsAppended, &ledger, [&] {
            if (closed) return;
            closed = true;
            QVERIFY(!ledger.close()); // not yet: the read ends first
        });
        ledger.show();
        QVERIFY(closed);
        QVERIFY(ledger.dataset()->isPartial());
        QVERIFY(!m_module->UniConnection1->isStreaming());
        QTRY_VERIFY(!ledger.isVisible());
    }

    // While the rows come in, every action that would use the session or the list is refused:
    // its entry is disabled once the progress line shows and its tooltip says why; triggered
    // anyway (before that, or by a double click), nothing opens. Closing stays enabled. The
    // search panel's pause still filters the rows as they come.
    void actionsAreHeldDuringTheRead()
    {
        ReceiptLedger ledger(*m_module, m_big);
        Msg::Recorder recorder;
        bool checked = false;
        QStringList disabled;
        QStringList tips;
        bool closeEnabled = false;
        bool statementRefused = false;
        QHash<QToolButton *, QString> ownTips;
        for (QToolButton *b : ledger.entries())
            ownTips.insert(b, b->toolTip());
        connect(ledger.dataset(), &Dataset::rowsAppended, &ledger, [&] {
            if (checked || ledger.progressLine()->isHidden()) return;
            checked = true;
            for (QToolButton *b : ledger.entries()) {
                if (!b->isEnabled()) {
                    disabled << b->objectName();
                    tips << b->toolTip();
                }
            }
            closeEnabled = ledger.action(TListForm::ActionKind::Close)->isEnabled();
            // Triggered anyway, nothing comes up and nothing runs.
            ledger.ActAddExecute();
            ledger.ActEditExecute();
            ledger.ActDeleteExecute();
            ledger.ActExportExecute();
            ledger.ActPdfExecute();
            ledger.ActPrintExecute();
            ledger.MnSearchExecute();
            QVERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == &ledger);
            try {
                TestDb::firstValue(*m_module, QStringLiteral("select 1"));
            } catch (const AppError &e) {
                statementRefused = e.message().startsWith(QStringLiteral("กำลังอ่านข้อมูลอยู่"));
            }
            // The search box's pause runs during the read.
            ledger.grid()->searchPanel()->edit()->setText(QStringLiteral("7777"));
            QTest::keyClick(ledger.grid()->searchPanel()->edit(), Qt::Key_Return);
        });
        ledger.show();
        QVERIFY(checked);
        // Every entry but closing.
        QStringList allButClose;
        for (QToolButton *b : ledger.entries())
            if (b->objectName() != QLatin1String("MnClose")) allButClose << b->objectName();
        QVERIFY(allButClose.contains(QStringLiteral("MnFInd")) &&
                allButClose.contains(QStringLiteral("MnPdf")));
        QCOMPARE(disabled, allButClose);
        for (const QString &tip : tips)
            QVERIFY2(tip.contains(QStringLiteral("ใช้ได้เมื่ออ่านข้อมูลเสร็จ")), qPrintable(tip));
        QVERIFY(closeEnabled);
        QVERIFY(statementRefused);
        QVERIFY(recorder.shown().isEmpty());
        // After the read: enabled again with their own tooltips, and the search holds every row.
        for (QToolButton *b : ledger.entries()) {
            QVERIFY(b->isEnabled());
            QCOMPARE(b->toolTip(), ownTips.value(b));
        }
        QCOMPARE(ledger.dataset()->rowCount(), BigLedgerRows);
        const int matching =
            TestDb::scalar(m_db, QStringLiteral("select count(*) from receive where project_id = %1 "
                                                "and receive_id like '%7777%'")
                                     .arg(m_big))
                .toInt();
        QCOMPARE(ledger.grid()->shownRowCount(), matching);
        ledger.close();
    }

    // A PDF of a long list is laid out and drawn off the window's thread: the window answers
    // meanwhile and shows the page under way with "ยกเลิก", the actions are held, and a cancel
    // leaves no file.
    void aPdfIsSavedOffTheWindowsThread_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("saved") << false;
        QTest::newRow("cancelled") << true;
    }
    void aPdfIsSavedOffTheWindowsThread()
    {
        QFETCH(bool, cancel);
        ReceiptLedger ledger(*m_module, m_pdfProject);
        ledger.show();
        QCOMPARE(ledger.dataset()->rowCount(), PdfRows);
        const QString path = m_files.filePath(QStringLiteral("ledger-%1.pdf").arg(cancel));
        GridExport::setSaveDialogHook([&](QWidget *, const GridExport::SaveRequest &) { return path; });
        Msg::Recorder recorder;
        QStringList progress;
        bool held = false;
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, &ledger, [&] {
            if (ledger.progressLine()->isHidden()) return;
            progress << ledger.progressLabel()->text();
            held = ledger.isBusy() && !ledger.action(TListForm::ActionKind::Add)->isEnabled();
            if (cancel) ledger.cancelButton()->click();
        });
        watch.start();
        Heartbeat beat;
        ledger.ActPdfExecute();
        const qint64 worst = beat.worstGapMs();
        watch.stop();
        QVERIFY2(worst <= StallLimitMs, qPrintable(QStringLiteral("the window stalled %1 ms").arg(worst)));
        QVERIFY(!progress.isEmpty());
        QVERIFY2(progress.first().startsWith(QStringLiteral("กำลังบันทึก PDF หน้า ")),
                 qPrintable(progress.first()));
        QVERIFY(held);
        QVERIFY(ledger.progressLine()->isHidden());
        QVERIFY(!ledger.isBusy());
        QVERIFY(ledger.action(TListForm::ActionKind::Add)->isEnabled());
        QVERIFY(recorder.shown().isEmpty());
        if (cancel) {
            QVERIFY(!QFile::exists(path));
            QCOMPARE(
                QDir(m_files.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("ledger-1")),
                QStringList());
        } else {
            QFile pdf(path);
            QVERIFY(pdf.open(QIODevice::ReadOnly));
            QVERIFY(pdf.read(5) == "%PDF-");
        }
        ledger.close();
    }

    // The print preview of a long list: its pages are drawn off the window's thread, first with
    // the progress line under the list, then, when the preview draws them again (here for the
    // other orientation), with the line in the preview, its tools held meanwhile. A cancel
    // closes the preview; the line goes back under the list.
    void aPrintPreviewKeepsTheWindowAlive_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("shown and drawn again") << false;
        QTest::newRow("cancelled") << true;
    }
    void aPrintPreviewKeepsTheWindowAlive()
    {
        QFETCH(bool, cancel);
        ReceiptLedger ledger(*m_module, m_pdfProject);
        ledger.show();
        QCOMPARE(ledger.dataset()->rowCount(), PdfRows);
        QStringList underList, inPreview;
        int pages = 0, pagesAgain = 0;
        bool toolsHeld = false, turned = false, closed = false;
        QPrintPreviewDialog *seen = nullptr;
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, &ledger, [&] {
            auto *preview = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
            if (preview) seen = preview;
            QWidget *line = ledger.progressLine();
            if (line->isVisible()) {
                (line->window() == &ledger ? underList : inPreview) << ledger.progressLabel()->text();
                if (preview && line->window() == preview)
                    toolsHeld = !preview->findChild<QPrintPreviewWidget *>()->isEnabled();
                if (cancel) ledger.cancelButton()->click();
                return;
            }
            if (cancel || !preview || !preview->isVisible() || ledger.isBusy() || closed) return;
            auto *pagesShown = preview->findChild<QPrintPreviewWidget *>();
            if (!turned) {
                pages = pagesShown->pageCount();
                turned = true;
                // From a timer of its own, so this one goes on watching while the pages are drawn.
                QTimer::singleShot(0, pagesShown, [pagesShown] {
                    if (pagesShown->orientation() == QPageLayout::Landscape)
                        pagesShown->setPortraitOrientation();
                    else
                        pagesShown->setLandscapeOrientation();
                });
            } else if (!inPreview.isEmpty()) {
                pagesAgain = pagesShown->pageCount();
                closed = true;
                preview->reject();
            }
        });
        watch.start();
        Heartbeat beat;
        Msg::Recorder recorder;
        ledger.ActPrintExecute();
        const qint64 worst = beat.worstGapMs();
        watch.stop();
        QVERIFY2(worst <= StallLimitMs, qPrintable(QStringLiteral("the window stalled %1 ms").arg(worst)));
        QVERIFY(recorder.shown().isEmpty());
        QVERIFY(!underList.isEmpty());
        QVERIFY2(underList.constLast().startsWith(QStringLiteral("กำลังจัดหน้าพิมพ์")),
                 qPrintable(underList.constLast()));
        QVERIFY(!qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget()));
        QCOMPARE(ledger.progressLine()->window(), &ledger);
        QVERIFY(ledger.progressLine()->isHidden());
        QVERIFY(!ledger.isBusy());
        QVERIFY(ledger.action(TListForm::ActionKind::Add)->isEnabled());
        if (cancel) {
            // Cancelled while the pages were drawn: the preview never stayed.
            QVERIFY(inPreview.isEmpty());
        } else {
            QVERIFY(seen);
            QVERIFY2(inPreview.constLast().startsWith(QStringLiteral("กำลังจัดหน้าพิมพ์ หน้า ")),
                     qPrintable(inPreview.constLast()));
            QVERIFY(toolsHeld);
            QVERIFY2(pages > 100, qPrintable(QString::number(pages)));
            QVERIFY2(pagesAgain > 50 && pagesAgain != pages, qPrintable(QString::number(pagesAgain)));
        }
        ledger.close();
    }

    // An export of 300,000 rows: the rows go into the workbook in batches on the window's thread
    // and the file is written on a thread of its own, so the window answers throughout (in one
    // piece the same export holds it far longer) and the file is the same. Cancelled or closed
    // while the rows go in, it leaves no file and an old one as it was, and the window and the
    // session go on working. (A cancel while the file is written: tst_xls.)
    void anExportKeepsTheWindowAlive_data()
    {
        QTest::addColumn<QString>("stopAt");
        QTest::addColumn<bool>("close");
        QTest::newRow("saved") << QString() << false;
        QTest::newRow("cancelled while the rows go in") << QStringLiteral("กำลังส่งออก ") << false;
        QTest::newRow("closed while the rows go in") << QStringLiteral("กำลังส่งออก ") << true;
    }
    void anExportKeepsTheWindowAlive()
    {
        QFETCH(QString, stopAt);
        QFETCH(bool, close);
        auto ledger = std::make_unique<ReceiptLedger>(*m_module, m_big);
        ledger->show();
        QCOMPARE(ledger->dataset()->rowCount(), BigLedgerRows);
        const QString tag =
            QString::number(QTest::currentDataTag() ? qHash(QString::fromUtf8(QTest::currentDataTag())) : 0);
        const QString whole = m_files.filePath(QStringLiteral("whole-%1.xls").arg(tag));
        if (stopAt.isEmpty()) {
            Heartbeat beat;
            GridExport::save(*ledger->grid(), whole, ledger->sheetName());
            const qint64 worst = beat.worstGapMs();
            QVERIFY2(worst > StallLimitMs, qPrintable(QString::number(worst)));
        }
        const QString name = QStringLiteral("export-%1").arg(tag);
        const QString path = m_files.filePath(name + QStringLiteral(".xls"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("the old file");
        }
        GridExport::setSaveDialogHook([&](QWidget *, const GridExport::SaveRequest &) { return path; });
        Msg::Recorder recorder;
        bool held = false;
        StepWatch watch(ledger->progressLine(), QString(), [] {});
        // At the first events the export lets through: its rows are going in.
        bool acted = false;
        QTimer act;
        connect(&act, &QTimer::timeout, &act, [&] {
            if (stopAt.isEmpty() || acted || !ledger->isBusy()) return;
            acted = true;
            held = ledger->isBusy();
            if (close)
                QVERIFY(!ledger->close());
            else
                ledger->cancelButton()->click();
        });
        act.start(5);
        Heartbeat beat;
        QElapsedTimer took;
        took.start();
        ledger->ActExportExecute();
        const qint64 tookMs = took.elapsed();
        const qint64 worst = beat.worstGapMs();
        qInfo("longest stall %lld ms of the thread's time", worst);
        QVERIFY2(worst <= StallLimitMs, qPrintable(QStringLiteral("the window stalled %1 ms").arg(worst)));
        QVERIFY(recorder.shown().isEmpty());
        QVERIFY(!ledger->isBusy());
        QVERIFY(ledger->progressLine()->isHidden());
        if (stopAt.isEmpty()) {
            // The line shows once the step has run its time; a fast machine may export sooner.
            if (tookMs > TListForm::ShowProgressMs + 100)
                QVERIFY2(watch.saw(QStringLiteral("กำลังส่งออก ")) || watch.saw(QStringLiteral("กำลังบันทึกไฟล์ ")),
                         qPrintable(watch.texts().join(u'|')));
            QVERIFY(contentsOf(path) == contentsOf(whole));
        } else {
            QVERIFY(acted);
            QVERIFY(held);
            QCOMPARE(contentsOf(path), QByteArray("the old file"));
        }
        QCOMPARE(filesStartingWith(m_files.path(), name), QStringList{name + QStringLiteral(".xls")});
        QCOMPARE(TestDb::firstValue(*m_module, QStringLiteral("select 1")).toInt(), 1);
        if (close) {
            QTRY_VERIFY(!ledger->isVisible());
            return;
        }
        QVERIFY(ledger->isVisible());
        QVERIFY(ledger->action(TListForm::ActionKind::Add)->isEnabled());
        ledger->close();
    }

    // A search and F5 while an export of 300,000 rows runs: the search waits and applies once the
    // export has returned, F5 is refused (a reload would pull the rows from under the export), and
    // the file holds the rows shown when the export began, in their order, as an export of them
    // in one piece does. Typed at the first events the export lets through (the entries not yet
    // held: F5's own check refuses it) and once the progress line shows (the entries held).
    void aSearchAndF5WaitForAnExport_data()
    {
        QTest::addColumn<bool>("underTheLine");
        QTest::newRow("at the first events") << false;
        QTest::newRow("under the progress line") << true;
    }
    void aSearchAndF5WaitForAnExport()
    {
        QFETCH(bool, underTheLine);
        ReceiptLedger ledger(*m_module, m_big);
        ledger.show();
        QCOMPARE(ledger.dataset()->rowCount(), BigLedgerRows);
        QApplication::setActiveWindow(&ledger);
        QVERIFY(QTest::qWaitForWindowActive(&ledger));
        Grid *grid = ledger.grid();
        grid->setSortKeys({{grid->model()->columnOf(QStringLiteral("receive_value")), Qt::DescendingOrder}});
        QVERIFY(!grid->isStepping());
        const QString tag = QString::number(qHash(QString::fromUtf8(QTest::currentDataTag())));
        const QString whole = m_files.filePath(QStringLiteral("shown-%1.xls").arg(tag));
        GridExport::save(*grid, whole, ledger.sheetName());
        const QString path = m_files.filePath(QStringLiteral("asked-%1.xls").arg(tag));
        GridExport::setSaveDialogHook([&](QWidget *, const GridExport::SaveRequest &) { return path; });
        const QString typed = QStringLiteral("งวดงานที่ 1");
        const int matching =
            TestDb::scalar(m_db, QStringLiteral("select count(*) from receive where project_id = %1 "
                                                "and receive_text like '%%2%'")
                                     .arg(m_big)
                                     .arg(typed))
                .toInt();
        QSignalSpy reset(ledger.dataset(), &Dataset::aboutToReset);
        Msg::Recorder recorder;
        bool acted = false;
        bool held = false;
        int shownThen = -1;
        QString searchedThen;
        StepWatch watch(ledger.progressLine(), QString(), [] {});
        QTimer act;
        connect(&act, &QTimer::timeout, &act, [&] {
            if (acted || !ledger.isBusy()) return;
            if (underTheLine && ledger.progressLine()->isHidden()) return;
            acted = true;
            held = !ledger.reloadAction()->isEnabled();
            QLineEdit *edit = grid->searchPanel()->edit();
            edit->setFocus();
            typeText(edit, typed);
            QTest::keyClick(edit, Qt::Key_Return);
            QTest::keyClick(grid->view(), Qt::Key_F5);
            shownThen = grid->shownRowCount();
            searchedThen = grid->filter()->searchText();
        });
        act.start(5);
        Heartbeat beat;
        QElapsedTimer took;
        took.start();
        ledger.ActExportExecute();
        const qint64 tookMs = took.elapsed();
        const qint64 worst = beat.worstGapMs();
        act.stop();
        qInfo("longest stall %lld ms of the thread's time; %s", worst, qPrintable(watch.texts().join(u'|')));
        QVERIFY2(worst <= StallLimitMs, qPrintable(QStringLiteral("the window stalled %1 ms").arg(worst)));
        // The line shows once the step has run its time; a fast machine may export sooner, and
        // then there is no moment with the entries held to type in.
        if (!acted && underTheLine && tookMs <= TListForm::ShowProgressMs + 100)
            QSKIP("the export ended before its progress line was due");
        QVERIFY2(acted, qPrintable(watch.texts().join(u'|')));
        QCOMPARE(held, underTheLine);
        // Nothing of it ran during the export.
        QCOMPARE(shownThen, BigLedgerRows);
        QCOMPARE(searchedThen, QString());
        QVERIFY(recorder.shown().isEmpty());
        QVERIFY(contentsOf(path) == contentsOf(whole));
        // Then the search applies; the list was not read again.
        QTRY_VERIFY_WITH_TIMEOUT(!ledger.isBusy() && grid->filter()->searchText() == typed, 30000);
        QCOMPARE(grid->shownRowCount(), matching);
        QCOMPARE(grid->searchPanel()->edit()->text(), typed);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(ledger.dataset()->rowCount(), BigLedgerRows);
        QVERIFY(ledger.reloadAction()->isEnabled());
        ledger.close();
    }

    // The report of 300,000 rows for a PDF or a print takes its texts from the grid in batches
    // under the window's progress line (in one piece they hold the window too long), and comes
    // out the same.
    void aReportIsBuiltInBatches()
    {
        ReceiptLedger ledger(*m_module, m_big);
        ledger.show();
        QCOMPARE(ledger.dataset()->rowCount(), BigLedgerRows);
        Report whole;
        {
            Heartbeat beat;
            whole = ledger.report();
            const qint64 worst = beat.worstGapMs();
            QVERIFY2(worst > StallLimitMs, qPrintable(QString::number(worst)));
        }
        QCOMPARE(whole.rows.size(), BigLedgerRows);
        StepProgress *line = ledger.progressLine();
        StepWatch watch(line, QString(), [] {});
        Heartbeat beat;
        line->begin();
        const std::optional<Report> stepped = GridReport::fromGrid(
            *ledger.grid(), whole.title, whole.headings,
            line->pacer([](int done, int all) { return QStringLiteral("%1 / %2").arg(done).arg(all); }));
        line->end();
        const qint64 worst = beat.worstGapMs();
        qInfo("longest stall %lld ms of the thread's time", worst);
        QVERIFY2(worst <= StallLimitMs, qPrintable(QStringLiteral("the window stalled %1 ms").arg(worst)));
        QVERIFY(stepped);
        QCOMPARE(stepped->rows, whole.rows);
        QCOMPARE(stepped->footer, whole.footer);
        QCOMPARE(stepped->headings, whole.headings);
        ledger.close();
    }

    // A PDF or a print stopped while its report's texts are taken (cancelled, Escape, or the
    // window closed): no file, no preview, and the window goes on (or closes).
    void aReportCanBeStoppedWhileItsTextsAreTaken_data()
    {
        QTest::addColumn<bool>("print");
        QTest::addColumn<QString>("how");
        QTest::newRow("pdf, cancel") << false << QStringLiteral("cancel");
        QTest::newRow("pdf, Escape") << false << QStringLiteral("escape");
        QTest::newRow("pdf, closed") << false << QStringLiteral("close");
        QTest::newRow("print, Escape") << true << QStringLiteral("escape");
        QTest::newRow("print, closed") << true << QStringLiteral("close");
    }
    void aReportCanBeStoppedWhileItsTextsAreTaken()
    {
        QFETCH(bool, print);
        QFETCH(QString, how);
        auto ledger = std::make_unique<ReceiptLedger>(*m_module, m_big);
        ledger->show();
        QCOMPARE(ledger->dataset()->rowCount(), BigLedgerRows);
        const QString name = QStringLiteral("stopped-%1-%2").arg(print).arg(how);
        const QString path = m_files.filePath(name + QStringLiteral(".pdf"));
        GridExport::setSaveDialogHook([&](QWidget *, const GridExport::SaveRequest &) { return path; });
        Msg::Recorder recorder;
        bool previewed = false;
        bool acted = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, &watch, [&] {
            if (auto *p = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget())) {
                previewed = true;
                p->reject();
            }
            // At the first events the step lets through: its texts are being taken.
            if (acted || !ledger->isBusy()) return;
            acted = true;
            if (how == QLatin1String("close"))
                QVERIFY(!ledger->close());
            else if (how == QLatin1String("escape"))
                QTest::keyClick(ledger->grid()->view(), Qt::Key_Escape);
            else
                ledger->cancelButton()->click();
        });
        watch.start(5);
        if (print)
            ledger->ActPrintExecute();
        else
            ledger->ActPdfExecute();
        QVERIFY(acted);
        QVERIFY(!previewed);
        QVERIFY(recorder.shown().isEmpty());
        QVERIFY(!ledger->isBusy());
        QCOMPARE(filesStartingWith(m_files.path(), name), QStringList());
        if (how == QLatin1String("close")) {
            QTRY_VERIFY(!ledger->isVisible());
            return;
        }
        QVERIFY(ledger->isVisible());
        QVERIFY(ledger->action(TListForm::ActionKind::Pdf)->isEnabled());
        ledger->close();
    }

    // The project chooser reads its 300,000 projects in steps: the first screenful at once, the
    // rest under the progress line, the window answering throughout (in one piece the same read
    // holds it far longer).
    void theChooserReadsInSteps()
    {
        TDataModule1 &module = chooserModule();
        const int running = projectCount(true);
        TFindProjectForm chooser(module);
        {
            Heartbeat beat;
            chooser.QryProject->setPacer(nullptr);
            chooser.QryProject->setMacro(QStringLiteral("condition"), Condition::runningProjects());
            chooser.QryProject->open();
            QCOMPARE(chooser.QryProject->rowCount(), running);
            const qint64 worst = beat.worstGapMs();
            QVERIFY2(worst > StallLimitMs, qPrintable(QString::number(worst)));
            chooser.progressLine()->paceReads(chooser.QryProject);
        }
        int firstShown = -1;
        connect(chooser.QryProject, &Dataset::rowsAppended, &chooser, [&] {
            if (firstShown < 0) firstShown = chooser.cxGrid1->shownRowCount();
        });
        StepWatch watch(chooser.progressLine(), QString(), [] {});
        Heartbeat beat;
        chooser.show();
        const qint64 worst = beat.worstGapMs();
        qInfo("longest stall %lld ms of the thread's time", worst);
        QVERIFY2(worst <= StallLimitMs, qPrintable(QStringLiteral("the window stalled %1 ms").arg(worst)));
        QVERIFY(firstShown > 0 && firstShown < running);
        QVERIFY2(watch.saw(QStringLiteral("กำลังอ่านข้อมูล ")), qPrintable(watch.texts().join(u'|')));
        QCOMPARE(chooser.QryProject->rowCount(), running);
        QVERIFY(chooser.progressLine()->isHidden());
        QVERIFY(chooser.partialBanner()->isHidden());
        QVERIFY(chooser.isVisible());
        chooser.reject();
    }

    // What the user does while the chooser's projects come in: choosing (Enter in the rows or in
    // the search box, "เลือก", a double click) ends the read and chooses the project focused;
    // Escape ends the read and keeps the projects read, with the banner; "ยกเลิก" and the close
    // box end it and close; "แสดงทั้งหมด" ends it and reads every project. The session works
    // after each.
    void theChooserDuringItsRead_data()
    {
        QTest::addColumn<QString>("act");
        QTest::newRow("Enter in the rows") << QStringLiteral("enter");
        QTest::newRow("typed a code, Enter in the search box") << QStringLiteral("search");
        QTest::newRow("the choose button") << QStringLiteral("ok");
        QTest::newRow("Escape") << QStringLiteral("escape");
        QTest::newRow("the cancel button") << QStringLiteral("cancel");
        QTest::newRow("the close box") << QStringLiteral("close");
        QTest::newRow("show all") << QStringLiteral("all");
    }
    void theChooserDuringItsRead()
    {
        QFETCH(QString, act);
        TDataModule1 &module = chooserModule();
        const int running = projectCount(true);
        module.Project_selected = 0;
        TFindProjectForm chooser(module);
        bool acted = false;
        connect(chooser.QryProject, &Dataset::rowsAppended, &chooser, [&] {
            if (acted) return;
            acted = true;
            if (act == QLatin1String("enter")) {
                QTest::keyClick(chooser.cxGrid1->view(), Qt::Key_Return);
            } else if (act == QLatin1String("search")) {
                QLineEdit *edit = chooser.cxGrid1->searchPanel()->edit();
                edit->setText(QStringLiteral("Z-000005"));
                QTest::keyClick(edit, Qt::Key_Return);
            } else if (act == QLatin1String("ok")) {
                chooser.BtnOk->click();
            } else if (act == QLatin1String("escape")) {
                QTest::keyClick(chooser.cxGrid1->view(), Qt::Key_Escape);
            } else if (act == QLatin1String("cancel")) {
                chooser.BtnCancel->click();
            } else if (act == QLatin1String("close")) {
                QVERIFY(!chooser.close());
            } else if (act == QLatin1String("all")) {
                chooser.ChkShowAll->setChecked(true);
            }
        });
        chooser.show();
        QVERIFY(acted);
        QTRY_VERIFY(!chooser.progressLine()->isRunning());
        QCOMPARE(TestDb::firstValue(module, QStringLiteral("select 1")).toInt(), 1);
        const auto idOf = [&](const QString &code) {
            return TestDb::scalar(
                       m_db,
                       QStringLiteral("select project_id from projects where project_code = '%1'").arg(code))
                .toInt();
        };
        // The first row: the running project of the lowest contract number.
        const QString first =
            TestDb::scalar(m_db,
                           QStringLiteral("select min(project_code) from projects where closed_project = 0"))
                .toString();
        if (act == QLatin1String("enter") || act == QLatin1String("ok") || act == QLatin1String("search")) {
            QTRY_VERIFY(!chooser.isVisible());
            QCOMPARE(chooser.result(), int(QDialog::Accepted));
            QCOMPARE(module.Project_selected,
                     idOf(act == QLatin1String("search") ? QStringLiteral("Z-000005") : first));
        } else if (act == QLatin1String("cancel") || act == QLatin1String("close")) {
            QTRY_VERIFY(!chooser.isVisible());
            QCOMPARE(chooser.result(), int(QDialog::Rejected));
            QCOMPARE(module.Project_selected, 0);
        } else if (act == QLatin1String("escape")) {
            QTest::qWait(50);
            QVERIFY(chooser.isVisible());
            const int kept = chooser.QryProject->rowCount();
            QVERIFY(chooser.QryProject->isPartial());
            QVERIFY2(kept > 0 && kept < running, qPrintable(QString::number(kept)));
            QVERIFY(chooser.partialBanner()->isVisible());
            QCOMPARE(chooser.partialBanner()->text(),
                     QStringLiteral("แสดงเพียง %1 รายการ เนื่องจากยกเลิกการอ่านข้อมูล").arg(grouped(kept)));
            // Escape again closes the dialog as ever.
            QTest::keyClick(chooser.cxGrid1->view(), Qt::Key_Escape);
            QVERIFY(!chooser.isVisible());
        } else {
            QTRY_COMPARE(chooser.QryProject->rowCount(), projectCount(false));
            QVERIFY(!chooser.QryProject->isPartial());
            QVERIFY(chooser.partialBanner()->isHidden());
            QVERIFY(chooser.isVisible());
            chooser.reject();
        }
    }

    // The chart of a project of 300,000 receipts: the server sums them for a while before its
    // first row. The window's thread does not block meanwhile (in one piece it hears nothing
    // until the sums are in): its timers run, the session refuses other statements, and a close
    // then waits for the read and closes the chart. The months come out the same.
    void theChartWaitsForTheServerWithoutBlocking_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("read") << false;
        QTest::newRow("closed while the server works") << true;
    }
    void theChartWaitsForTheServerWithoutBlocking()
    {
        QFETCH(bool, close);
        ProjectChartHeader project;
        project.id = m_big;
        project.code = QStringLiteral("B-01");
        project.name = QStringLiteral("งานอาคารใหญ่");
        int ticks = 0;
        QTimer beat;
        beat.setInterval(5);
        QVector<ChartMonth> whole;
        {
            TProjectChartForm chart(*m_module, project);
            chart.QryChart->setPacer(nullptr);
            connect(&beat, &QTimer::timeout, &chart, [&] { ++ticks; });
            beat.start();
            chart.Load_Data();
            beat.stop();
            QCOMPARE(ticks, 0);
            whole = chart.Chart->months();
            QVERIFY(!whole.isEmpty());
        }
        TProjectChartForm chart(*m_module, project);
        Msg::Recorder recorder;
        bool refused = false;
        bool closed = false;
        ticks = 0;
        QElapsedTimer wall;
        qint64 lastTick = 0;
        qint64 worstWall = 0;
        wall.start();
        connect(&beat, &QTimer::timeout, &chart, [&] {
            ++ticks;
            worstWall = qMax(worstWall, wall.elapsed() - lastTick);
            lastTick = wall.elapsed();
            if (!m_module->UniConnection1->isStreaming()) return;
            try {
                TestDb::firstValue(*m_module, QStringLiteral("select 1"));
            } catch (const AppError &e) {
                refused = e.message().startsWith(QStringLiteral("กำลังอ่านข้อมูลอยู่"));
            }
            if (close && !closed) {
                closed = true;
                QVERIFY(!chart.close());
            }
        });
        beat.start();
        chart.show();
        beat.stop();
        qInfo("%d ticks while the chart was read, longest wall gap %lld ms", ticks, worstWall);
        QVERIFY2(ticks >= 2, qPrintable(QString::number(ticks)));
        QVERIFY(refused);
        QVERIFY(recorder.shown().isEmpty());
        QVERIFY(!m_module->UniConnection1->isStreaming());
        QCOMPARE(TestDb::firstValue(*m_module, QStringLiteral("select 1")).toInt(), 1);
        if (close) {
            QTRY_VERIFY(!chart.isVisible());
            return;
        }
        QCOMPARE(chart.Chart->months().size(), whole.size());
        QCOMPARE(chart.Chart->months().constLast().balance, whole.constLast().balance);
        QVERIFY(chart.BtnSavePng->isEnabled());
        chart.close();
    }

    // A small list is read and shown in one piece: no step, no progress line, no "…".
    void aSmallListShowsNothingOfTheSteps()
    {
        const qint32 small = addProject(m_db, QStringLiteral("S-01"), QStringLiteral("งานเล็ก"));
        seedReceipts(m_db, small, 500);
        ReceiptLedger ledger(*m_module, small);
        QSignalSpy started(ledger.dataset(), &Dataset::readStarted);
        QSignalSpy appended(ledger.dataset(), &Dataset::rowsAppended);
        ledger.show();
        QCOMPARE(ledger.dataset()->rowCount(), 500);
        QCOMPARE(started.count(), 0);
        QCOMPARE(appended.count(), 0);
        QVERIFY(ledger.progressLine()->isHidden());
        ledger.close();
    }

    // A save after the first runs its insert prepared once, the stored row read back in the
    // insert's own answer (this server takes `insert … returning`): one round trip, without a
    // ping on a session in use.
    void aSaveTakesOneRoundTrip()
    {
        TcpProxy proxy(TestDb::port());
        TestDb::createUser(QStringLiteral("trips_user"), QStringLiteral("trips_pw"));
        Connection c;
        assignConnectionConfig(c, TestDb::tcpConfig(m_db, QStringLiteral("trips_user"),
                                                    QStringLiteral("trips_pw"), proxy.port()));
        c.open();
        Dataset ds(&c);
        ds.setSql(QStringLiteral("select * from category where 1 = 0"));
        ds.setFields(TableFacts::fieldDefs(TableFacts::category));
        ds.open();
        const auto save = [&](int i) {
            ds.append();
            ds.setFieldValue(QStringLiteral("category"), QStringLiteral("หมวด %1").arg(i));
            ds.post();
        };
        save(0);
        const int before = proxy.commands();
        const int pingsBefore = proxy.commands(0x0e);
        const int preparesBefore = proxy.commands(0x16);
        for (int i = 1; i <= 5; ++i)
            save(i);
        QCOMPARE(proxy.commands() - before, 5);
        QCOMPARE(proxy.commands(0x0e) - pingsBefore, 0);
        QCOMPARE(proxy.commands(0x16) - preparesBefore, 0);
        QCOMPARE(ds.rowCount(), 6);
        QCOMPARE(ds.value(5, ds.indexOf(QStringLiteral("category"))).toString(), QStringLiteral("หมวด 5"));
        QVERIFY(ds.value(5, ds.indexOf(QStringLiteral("cate_id"))).toInt() > 0);
        QVERIFY(c.insertReturnsRow());
        QVERIFY(c.preparedCount() >= 1);
    }

    // The server drops an idle session that has a prepared save on it: the next save notices
    // without a ping of its own asking, opens a new session and is stored once.
    void aDroppedSessionIsNoticedBeforeAKeptSave()
    {
        Connection c;
        TestDb::configure(c, m_db);
        const QString insert = QStringLiteral("insert into category (category) values (:n)");
        c.exec(insert, {{QStringLiteral("n"), QStringLiteral("ก่อน")}}, Connection::Kind::Write);
        const qlonglong before = TestDb::sessionId(c);
        TestDb::exec(m_db, QStringLiteral("kill %1").arg(before));
        QTRY_VERIFY(TestDb::scalar(m_db, QStringLiteral("select count(*) from information_schema.processlist "
                                                        "where id = %1")
                                             .arg(before))
                        .toInt() == 0);
        c.exec(insert, {{QStringLiteral("n"), QStringLiteral("หลัง")}}, Connection::Kind::Write);
        QCOMPARE(TestDb::scalar(m_db, QStringLiteral("select count(*) from category where category = 'หลัง'"))
                     .toInt(),
                 1);
        QVERIFY(TestDb::sessionId(c) != before);
        TestDb::exec(m_db, QStringLiteral("delete from category"));
    }

    // A stream holds the session: another statement is refused while it is open, and the
    // session goes on once it has ended or was cancelled.
    void aStreamHoldsTheSession_data()
    {
        QTest::addColumn<bool>("bound");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("plain, read to the end") << false << false;
        QTest::newRow("plain, cancelled") << false << true;
        QTest::newRow("prepared, read to the end") << true << false;
        QTest::newRow("prepared, cancelled") << true << true;
    }
    void aStreamHoldsTheSession()
    {
        QFETCH(bool, bound);
        QFETCH(bool, cancel);
        Connection c;
        TestDb::configure(c, m_db);
        const qlonglong session = TestDb::sessionId(c);
        const QString sql =
            bound ? QStringLiteral("select seq, repeat('ก', 100) from seq_1_to_300000 where seq > :n")
                  : QStringLiteral("select seq, repeat('ก', 100) from seq_1_to_300000");
        const Bindings bindings = bound ? Bindings{{QStringLiteral("n"), 0}} : Bindings{};
        auto stream = c.stream(sql, bindings, [](const QVector<ResultColumn> &columns) {
            return QVector<FieldType>(columns.size(), FieldType::Text);
        });
        QVector<Row> rows;
        QVERIFY(stream->fetch(&rows, 1000));
        QCOMPARE(rows.size(), 1000);
        QVERIFY(c.isStreaming());
        try {
            c.exec(QStringLiteral("select 1"), {}, Connection::Kind::Read);
            QFAIL("a statement ran beside a stream");
        } catch (const AppError &e) {
            QVERIFY(e.message().startsWith(QStringLiteral("กำลังอ่านข้อมูลอยู่")));
        }
        QElapsedTimer took;
        took.start();
        if (cancel) {
            stream->cancel();
        } else {
            while (stream->fetch(&rows, 50000)) {
            }
            QCOMPARE(rows.size(), 300000);
        }
        QVERIFY(!c.isStreaming());
        // A cancel does not read the rest.
        if (cancel) QVERIFY2(took.elapsed() < 1000, qPrintable(QString::number(took.elapsed())));
        const qlonglong after = TestDb::sessionId(c);
        QVERIFY(after > 0);
        QCOMPARE(after == session, !cancel);
    }

private:
    // The ledgers' database with the chooser's projects added, once.
    TDataModule1 &chooserModule()
    {
        if (!m_chooserSeeded) {
            seedProjects(m_db, ChooserProjects);
            m_chooserSeeded = true;
        }
        return *m_module;
    }
    // A project of as many payments as the big ledger has receipts, once.
    qint32 bigPayments()
    {
        if (m_bigPayments == 0) {
            m_bigPayments = addProject(m_db, QStringLiteral("B-02"), QStringLiteral("งานอาคารจอดรถ"));
            seedPayments(m_db, m_bigPayments, BigLedgerRows);
        }
        return m_bigPayments;
    }
    int projectCount(bool runningOnly) const
    {
        return TestDb::scalar(m_db,
                              runningOnly
                                  ? QStringLiteral("select count(*) from projects where closed_project = 0")
                                  : QStringLiteral("select count(*) from projects"))
            .toInt();
    }

    QTemporaryDir m_files;
    bool m_chooserSeeded = false;
    QString m_db;
    qint32 m_big = 0;
    qint32 m_project = 0;
    qint32 m_pdfProject = 0;
    qint32 m_bigPayments = 0;
    std::unique_ptr<TDataModule1> m_module;
};

QTEST_MAIN(TestLongSteps)
#include "tst_long_steps.moc"
