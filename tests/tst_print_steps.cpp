#include "Company.h"
#include "Errors.h"
#include "Grid.h"
#include "GridExport.h"
#include "Heartbeat.h"
#include "LedgerFixture.h"
#include "MessageRecorder.h"
#include "PaymentU.h"
#include "PdfText.h"
#include "ProjectStatement.h"
#include "ReceiveU.h"
#include "StatementPrint.h"
#include "StatementView.h"
#include "StepProgress.h"
#include "TestDb.h"
#include "Voucher.h"
#include "core/DBModule.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsView>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using LedgerFixture::addProject;

namespace {

// Vouchers printed at once: every receipt (or payment) of a project selected.
constexpr int VoucherRows = 600;
// So many that reading them takes a while.
constexpr int ManyVouchers = 10000;
// A project's statement of this many entries.
constexpr int StatementRows = 150000;

const QDate Day(2026, 12, 21);

// In every build, the same step in one piece holds the window's thread longer than the window may
// be away (a sanitizer build's slower code only adds to it).
constexpr qint64 FaultMs = 100;

QByteArray contentsOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file a save must leave as it was when it does not complete.
void writeOldFile(const QString &path)
{
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("the old file");
}

// The files in a folder whose names start with a name (a save's temporary files included).
QStringList filesStartingWith(const QString &folder, const QString &name)
{
    return QDir(folder).entryList({name + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
}

// Watches a long step from the event loop it keeps running, every 10 ms: the texts the list's
// progress line showed (under the list or in a preview), the print preview while it is up, and
// a step of the test's own (act) at each look, until it answers true.
class StepWatch
{
public:
    StepWatch(TListForm &list, std::function<bool(StepWatch &)> act = {})
        : m_list(list), m_act(std::move(act))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start();
    }
    const QStringList &texts() const { return m_texts; }
    QString last() const { return m_texts.isEmpty() ? QString() : m_texts.constLast(); }
    bool saw(const QString &prefix) const
    {
        return std::any_of(m_texts.cbegin(), m_texts.cend(),
                           [&](const QString &t) { return t.startsWith(prefix); });
    }
    // The preview up now, if any.
    QPrintPreviewDialog *preview() const
    {
        return qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
    }
    bool previewed() const { return m_previewed; }
    int pages() const { return m_pages; }
    bool acted() const { return m_done; }
    // A preview stayed after the test's step, idle.
    bool leftOpen() const { return m_leftOpen; }

private:
    void look()
    {
        if (QPrintPreviewDialog *p = preview()) {
            m_previewed = true;
            if (!m_list.isBusy()) m_pages = p->findChild<QPrintPreviewWidget *>()->pageCount();
            // A preview the step should have closed, left idle after the test's step, or one up
            // far longer than the test means it to be: stopped and closed, so the test fails
            // rather than waits.
            if (!m_up.isValid()) m_up.start();
            if (!m_done || m_list.isBusy()) {
                m_idle.invalidate();
            } else if (!m_idle.isValid()) {
                m_idle.start();
            }
            if ((m_idle.isValid() && m_idle.elapsed() > 3000) || m_up.elapsed() > 60000) {
                m_leftOpen = true;
                m_list.cancelRead();
                p->reject();
            }
        } else {
            m_up.invalidate();
        }
        if (!m_list.progressLine()->isHidden()) {
            const QString text = m_list.progressLabel()->text();
            if (m_texts.isEmpty() || m_texts.constLast() != text) m_texts << text;
        }
        // A step that runs a long step of its own comes back here from that step's events.
        if (m_done || !m_act || m_acting) return;
        m_acting = true;
        m_done = m_act(*this);
        m_acting = false;
    }
    TListForm &m_list;
    std::function<bool(StepWatch &)> m_act;
    QTimer m_timer;
    QStringList m_texts;
    bool m_previewed = false;
    bool m_done = false;
    bool m_acting = false;
    bool m_leftOpen = false;
    QElapsedTimer m_idle;
    QElapsedTimer m_up;
    int m_pages = 0;
};

} // namespace

// The print preview's other documents (vouchers, a project's statement) and the preview's print
// button go through the list's long steps: the window answers throughout, "ยกเลิก" and Escape
// stop them, and what is cancelled leaves nothing behind.
class TestPrintSteps : public QObject
{
    Q_OBJECT

    QString m_db;
    std::unique_ptr<TDataModule1> m_module;
    QTemporaryDir m_files;
    qint32 m_vouchers = 0;
    qint32 m_manyVouchers = 0;
    qint32 m_statement = 0;

    // A ledger of the project's rows over Day, shown, every row selected.
    template <class Ledger> std::unique_ptr<Ledger> openLedger(qint32 Ledger::*projectId, qint32 project)
    {
        auto ledger = std::make_unique<Ledger>(*m_module);
        ledger.get()->*projectId = project;
        ledger->openProjectHeader();
        m_module->DateForm = QDateTime(Day, QTime(0, 0));
        m_module->DateTo = m_module->DateForm;
        ledger->show();
        ledger->Load_Data();
        ledger->grid()->view()->selectAll();
        return ledger;
    }

    // Receipts (payments) of a project, one for each seq from 1 to rows, their date, amount and
    // text SQL expressions of seq.
    void addReceipts(qint32 project, int rows, const QString &date, const QString &amount,
                     const QString &text)
    {
        TestDb::exec(m_db, QStringLiteral("insert into receive (project_id, receive_date, receive_value, "
                                          "receive_user, receive_text) select %1, %2, %3, 'admin', %4 "
                                          "from seq_1_to_%5")
                               .arg(project)
                               .arg(date, amount, text)
                               .arg(rows));
    }
    void addPayments(qint32 project, int rows, const QString &date, const QString &amount)
    {
        TestDb::exec(m_db, QStringLiteral("insert into payments (project_id, pay_to, pay_date, pay_detail, "
                                          "pay_value, pay_user, draw_ref_no) select %1, 'ร้านวัสดุ', %2, "
                                          "concat('ปูนซีเมนต์ ', seq), %3, 'admin', concat('REQ-', seq) "
                                          "from seq_1_to_%4")
                               .arg(project)
                               .arg(date, amount)
                               .arg(rows));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        m_db = TestDb::freshDatabase();
        const QString day = QLatin1Char('\'') + Day.toString(Qt::ISODate) + QLatin1Char('\'');
        m_vouchers = addProject(m_db, QStringLiteral("V-01"), QStringLiteral("งานอาคารเรียน"));
        addReceipts(m_vouchers, VoucherRows, day, QStringLiteral("seq + 0.5"),
                    QStringLiteral("concat('ค่าจ้างงวดที่ ', seq)"));
        addPayments(m_vouchers, VoucherRows, day, QStringLiteral("seq + 0.25"));
        m_manyVouchers = addProject(m_db, QStringLiteral("V-02"), QStringLiteral("งานหมู่บ้าน"));
        addReceipts(m_manyVouchers, ManyVouchers, day, QStringLiteral("seq"),
                    QStringLiteral("concat('งวดที่ ', seq)"));
        // Over most of a year.
        m_statement = addProject(m_db, QStringLiteral("S-01"), QStringLiteral("งานถนนสายใหญ่"));
        const QString spread = QStringLiteral("'2024-01-01' + interval (seq mod 300) day");
        addReceipts(m_statement, StatementRows / 2, spread, QStringLiteral("(seq mod 997) + 0.25"),
                    QStringLiteral("concat('งวดงานที่ ', seq)"));
        addPayments(m_statement, StatementRows - StatementRows / 2, spread,
                    QStringLiteral("(seq mod 991) + 0.5"));
        m_module = std::make_unique<TDataModule1>(TestDb::rootConfig(m_db));
    }
    void cleanupTestCase() { m_module.reset(); }
    void cleanup()
    {
        GridExport::setSaveDialogHook(nullptr);
        QVERIFY(!m_module->UniConnection1->isStreaming());
    }

    // The vouchers of hundreds of rows: read between the window's events, then laid out and drawn
    // off its thread, the progress line under the list and, when they are drawn again for the
    // other orientation, in the preview; the window answers throughout (the same pages drawn in
    // one piece hold it far longer). Cancelled while
    // they are read, or while the pages are drawn ("ยกเลิก" or Escape), no preview stays, and the
    // window and the session go on working. Receipts and payments alike.
    void vouchersKeepTheWindowAlive_data()
    {
        QTest::addColumn<bool>("payments");
        QTest::addColumn<QString>("stop");
        QTest::newRow("receipts, shown") << false << QString();
        QTest::newRow("payments, shown") << true << QString();
        QTest::newRow("receipts, cancelled while read") << false << QStringLiteral("read");
        QTest::newRow("payments, cancelled while drawn") << true << QStringLiteral("cancel");
        QTest::newRow("receipts, Escape while drawn") << false << QStringLiteral("escape");
    }
    void vouchersKeepTheWindowAlive()
    {
        QFETCH(bool, payments);
        QFETCH(QString, stop);
        // Stopped while read: so many that the read takes a while.
        const bool read = stop == QLatin1String("read");
        std::unique_ptr<TLedgerForm> ledger;
        if (payments)
            ledger = openLedger<TPaymentForm>(&TPaymentForm::payment_project_id, m_vouchers);
        else
            ledger = openLedger<TReceiveForm>(&TReceiveForm::receive_project_id,
                                              read ? m_manyVouchers : m_vouchers);
        QCOMPARE(ledger->dataset()->rowCount(), read ? ManyVouchers : VoucherRows);
        if (read) {
            // The fault: so many read in one piece.
            Heartbeat beat;
            QCOMPARE(ledger->vouchers().size(), ManyVouchers);
            const qint64 worst = beat.worstGapMs();
            qInfo("in one piece: %lld ms", worst);
            QVERIFY2(worst > FaultMs, qPrintable(QString::number(worst)));
        }
        if (stop.isEmpty()) {
            // The fault: the same pages drawn in one piece on the window's thread.
            const QList<Voucher> vouchers = ledger->vouchers();
            QCOMPARE(vouchers.size(), VoucherRows);
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(m_files.filePath(QStringLiteral("one-piece.pdf")));
            printer.setPageLayout(VoucherPrint::pageLayout());
            Heartbeat beat;
            QCOMPARE(VoucherPrint::paint(vouchers, printer), VoucherRows);
            const qint64 worst = beat.worstGapMs();
            qInfo("in one piece: %lld ms", worst);
            QVERIFY2(worst > FaultMs, qPrintable(QString::number(worst)));
        }
        Msg::Recorder recorder;
        bool previewWhenStopped = false;
        bool turned = false, redrawn = false, viewShownMeanwhile = false, viewShownAfter = false;
        StepWatch watch(*ledger, [&](StepWatch &w) {
            QPrintPreviewDialog *preview = w.preview();
            if (stop.isEmpty()) {
                if (!preview) return false;
                auto *view = preview->findChild<QGraphicsView *>();
                if (ledger->isBusy()) {
                    if (turned) {
                        redrawn = true;
                        viewShownMeanwhile = viewShownMeanwhile || view->isVisible();
                    }
                    return false;
                }
                if (w.pages() == 0) return false;
                if (!turned) {
                    // Drawn again in the other orientation, from a timer of its own, so this one
                    // goes on watching while the pages are drawn.
                    turned = true;
                    auto *pages = preview->findChild<QPrintPreviewWidget *>();
                    QTimer::singleShot(0, pages, [pages] { pages->setLandscapeOrientation(); });
                    return false;
                }
                if (!redrawn) return false;
                viewShownAfter = view->isVisible();
                preview->reject();
                return true;
            }
            if (!w.last().startsWith(read ? QStringLiteral("กำลังอ่านข้อมูล ")
                                          : QStringLiteral("กำลังจัดหน้าพิมพ์ หน้า ")))
                return false;
            previewWhenStopped = preview != nullptr;
            if (stop == QLatin1String("escape"))
                QTest::keyClick(preview, Qt::Key_Escape);
            else
                ledger->cancelButton()->click();
            return true;
        });
        Heartbeat beat;
        ledger->findChild<QAction *>(QStringLiteral("ActVoucher"))->trigger();
        const qint64 worst = beat.worstGapMs();
        qInfo("longest stall %lld ms of the thread's time", worst);
        QVERIFY2(worst <= StallLimitMs, qPrintable(QStringLiteral("the window stalled %1 ms").arg(worst)));
        QVERIFY(watch.acted());
        QVERIFY(!watch.leftOpen());
        QVERIFY(recorder.shown().isEmpty());
        QVERIFY(!watch.preview());
        if (stop.isEmpty()) {
            QVERIFY(watch.previewed());
            QCOMPARE(watch.pages(), VoucherRows);
            QVERIFY2(watch.saw(QStringLiteral("กำลังจัดหน้าพิมพ์ หน้า ")), qPrintable(watch.texts().join(u'|')));
            // Qt's preview frees the pages it shows when they are drawn again: its view does not
            // paint them meanwhile.
            QVERIFY(redrawn);
            QVERIFY(!viewShownMeanwhile);
            QVERIFY(viewShownAfter);
        } else if (read) {
            QVERIFY2(watch.last().endsWith(
                         QStringLiteral(" / %1 รายการ\u2026").arg(Grid::groupedCount(ManyVouchers))),
                     qPrintable(watch.last()));
            QVERIFY(!previewWhenStopped);
            QVERIFY(!watch.previewed());
        } else {
            QVERIFY(watch.saw(QStringLiteral("กำลังจัดหน้าพิมพ์ หน้า ")));
        }
        QVERIFY(!ledger->isBusy());
        QVERIFY(ledger->progressLine()->isHidden());
        QCOMPARE(ledger->progressLine()->window(), ledger.get());
        QVERIFY(ledger->action(TListForm::ActionKind::Add)->isEnabled());
        QCOMPARE(TestDb::firstValue(*m_module, QStringLiteral("select 1")).toInt(), 1);
        ledger->close();
    }

    // Runs start, which opens a print preview; once its pages are drawn, runs inPreview on it (a
    // long step of the preview's: a save, a print), which is cancelled as soon as it is under way
    // when cancel, then closes the preview. Fails on a stall over the limit, a message, or a
    // window left busy.
    void inThePreview(TListForm &list, bool cancel,
                      const std::function<void(QPrintPreviewDialog &)> &inPreview,
                      const std::function<void()> &start)
    {
        Msg::Recorder recorder;
        bool running = false;
        StepWatch watch(list, [&](StepWatch &w) {
            QPrintPreviewDialog *preview = w.preview();
            if (!preview || list.isBusy() || w.pages() == 0) return false;
            running = true;
            inPreview(*preview);
            running = false;
            preview->reject();
            return true;
        });
        StepWatch stopper(list, [&](StepWatch &) {
            if (!cancel || !running || !list.isBusy()) return false;
            list.cancelButton()->click();
            return true;
        });
        Heartbeat beat;
        start();
        const qint64 worst = beat.worstGapMs();
        qInfo("longest stall %lld ms of the thread's time", worst);
        QVERIFY2(worst <= StallLimitMs, qPrintable(QStringLiteral("the window stalled %1 ms").arg(worst)));
        QVERIFY(watch.acted());
        QCOMPARE(stopper.acted(), cancel);
        QVERIFY(!watch.leftOpen());
        QVERIFY(recorder.shown().isEmpty());
        QVERIFY(!list.isBusy());
        QVERIFY(list.progressLine()->isHidden());
        QVERIFY(list.action(TListForm::ActionKind::Add)->isEnabled());
    }

    // "บันทึกเป็น PDF" in the vouchers' preview saves off the window's thread, with the line in
    // the preview: every voucher a page; cancelled, no file and an old one as it was.
    void voucherPdfFromThePreview_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("saved") << false;
        QTest::newRow("cancelled") << true;
    }
    void voucherPdfFromThePreview()
    {
        QFETCH(bool, cancel);
        auto ledger = openLedger<TPaymentForm>(&TPaymentForm::payment_project_id, m_vouchers);
        const QString name = QStringLiteral("vouchers-%1").arg(cancel);
        const QString path = m_files.filePath(name + QStringLiteral(".pdf"));
        writeOldFile(path);
        QString proposed;
        GridExport::setSaveDialogHook([&](QWidget *, const GridExport::SaveRequest &r) {
            proposed = r.proposedName;
            return path;
        });
        inThePreview(
            *ledger, cancel,
            [](QPrintPreviewDialog &preview) {
                preview.findChild<QAction *>(QStringLiteral("ActVoucherPdf"))->trigger();
            },
            [&] { ledger->printVouchers(); });
        QVERIFY(proposed.startsWith(QStringLiteral("ใบสำคัญจ่าย-")));
        QCOMPARE(filesStartingWith(m_files.path(), name), QStringList{name + QStringLiteral(".pdf")});
        if (cancel) {
            QCOMPARE(contentsOf(path), QByteArray("the old file"));
        } else {
            QCOMPARE(pdfPages(path), VoucherRows);
            QVERIFY(pdfText(path).contains(QStringLiteral("ใบสำคัญจ่าย")));
        }
        ledger->close();
    }

    // The preview's print button on a printer that writes a PDF file (no printer installed, or
    // "print to file"): the file is written off the window's thread as "บันทึกเป็น PDF" writes
    // it, in the preview's layout, whole; a cancel while it is written leaves no file and an old
    // one as it was, and the window goes on. The same for a list's report and for vouchers.
    void printingToAFile_data()
    {
        QTest::addColumn<bool>("vouchers");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("report, printed") << false << false;
        QTest::newRow("vouchers, printed") << true << false;
        QTest::newRow("vouchers, cancelled") << true << true;
    }
    void printingToAFile()
    {
        QFETCH(bool, vouchers);
        QFETCH(bool, cancel);
        auto ledger = openLedger<TReceiveForm>(&TReceiveForm::receive_project_id, m_vouchers);
        const QString name = QStringLiteral("printed-%1-%2").arg(vouchers).arg(cancel);
        const QString path = m_files.filePath(name + QStringLiteral(".pdf"));
        writeOldFile(path);
        bool landscape = false;
        inThePreview(
            *ledger, cancel,
            [&](QPrintPreviewDialog &preview) {
                QPrinter *printer = preview.printer();
                printer->setOutputFormat(QPrinter::PdfFormat);
                printer->setOutputFileName(path);
                landscape = printer->pageLayout().orientation() == QPageLayout::Landscape;
                // What the print button does once the print dialog is accepted.
                preview.findChild<QPrintPreviewWidget *>()->print();
            },
            [&] {
                if (vouchers)
                    ledger->printVouchers();
                else
                    ledger->ActPrintExecute();
            });
        QCOMPARE(filesStartingWith(m_files.path(), name), QStringList{name + QStringLiteral(".pdf")});
        if (cancel) {
            QCOMPARE(contentsOf(path), QByteArray("the old file"));
        } else {
            const QString text = pdfText(path);
            if (vouchers) {
                QCOMPARE(pdfPages(path), VoucherRows);
                QVERIFY(text.contains(QStringLiteral("ใบรับเงิน")));
            } else {
                QVERIFY(pdfPages(path) > 1);
                QVERIFY2(text.contains(QStringLiteral("ค่าจ้างงวดที่ %1").arg(VoucherRows)), qPrintable(text));
                // In the preview's page layout.
                QCOMPARE(pdfLandscape(path), landscape);
            }
        }
        ledger->close();
    }

    // A project's statement of 150,000 entries: read under the list's progress line between the
    // window's events (while the server sorts them too), its report made off the window's thread, then laid
    // out and drawn for the preview; the window answers throughout (the read and the report in one piece hold
    // it far longer). "ยกเลิก", Escape or the close box stop it at each of those points: no preview, the
    // session usable, the window going on (or closing).
    void theStatementKeepsTheWindowAlive_data()
    {
        QTest::addColumn<QString>("at");
        QTest::addColumn<QString>("how");
        QTest::newRow("read, Escape") << QStringLiteral("กำลังอ่านข้อมูล ") << QStringLiteral("escape");
        QTest::newRow("read, closed") << QStringLiteral("กำลังอ่านข้อมูล ") << QStringLiteral("close");
        QTest::newRow("report, cancel") << QString() << QStringLiteral("cancel");
        QTest::newRow("pages, cancel") << QStringLiteral("กำลังจัดหน้าพิมพ์ หน้า ") << QStringLiteral("cancel");
    }
    void theStatementKeepsTheWindowAlive()
    {
        QFETCH(QString, at);
        QFETCH(QString, how);
        Connection &connection = *m_module->UniConnection1;
        const auto project = ProjectStatements::readProject(connection, m_statement);
        QVERIFY(project);
        const QDate from(2024, 1, 1), to(2024, 12, 31);
        if (how == QLatin1String("escape")) {
            // The fault: the read and the report in one piece on the window's thread.
            Heartbeat read;
            const auto whole = ProjectStatements::read(connection, *project, from, to);
            const qint64 readMs = read.worstGapMs();
            QVERIFY(whole);
            QCOMPARE(whole->entries.size(), StatementRows);
            Heartbeat report;
            QCOMPARE(StatementPrint::report(*whole, std::nullopt).rows.size(), StatementRows + 1);
            const qint64 reportMs = report.worstGapMs();
            qInfo("in one piece: read %lld ms, report %lld ms", readMs, reportMs);
            QVERIFY2(readMs > FaultMs && reportMs > FaultMs,
                     qPrintable(QString::number(qMin(readMs, reportMs))));
            // While the server sorts the entries, before its first answer, the read is paced too.
            int waiting = 0;
            QVERIFY(ProjectStatements::read(connection, *project, from, to, [&](int rows) {
                waiting += rows == 0 ? 1 : 0;
                return true;
            }));
            qInfo("paced %d times before the first entries came", waiting);
            QVERIFY(waiting > 0);
        }
        auto ledger = openLedger<TReceiveForm>(&TReceiveForm::receive_project_id, m_vouchers);
        Msg::Recorder recorder;
        bool previewWhenStopped = false;
        bool closeHeld = false;
        bool read = false;
        StepWatch watch(*ledger, [&](StepWatch &w) {
            // The report is made in well under a second: stopped as soon as it is under way.
            if (at.isEmpty() ? !(read && ledger->isBusy()) : !w.last().startsWith(at)) return false;
            previewWhenStopped = w.preview() != nullptr;
            if (how == QLatin1String("close"))
                closeHeld = !ledger->close();
            else if (how == QLatin1String("escape"))
                QTest::keyClick(ledger->grid()->view(), Qt::Key_Escape);
            else
                ledger->cancelButton()->click();
            return true;
        });
        Heartbeat beat;
        const auto statement = StatementView::read(*ledger, *m_module, *project, from, to);
        read = true;
        if (statement) StatementView::preview(*ledger, *statement, Company::read(connection));
        const qint64 worst = beat.worstGapMs();
        qInfo("longest stall %lld ms of the thread's time", worst);
        QVERIFY2(worst <= StallLimitMs, qPrintable(QStringLiteral("the window stalled %1 ms").arg(worst)));
        QVERIFY2(watch.acted(), qPrintable(watch.texts().join(u'|')));
        QVERIFY(!watch.leftOpen());
        QVERIFY(recorder.shown().isEmpty());
        const bool whileRead = at.startsWith(QStringLiteral("กำลังอ่านข้อมูล"));
        QCOMPARE(bool(statement), !whileRead);
        if (whileRead) QVERIFY(!previewWhenStopped);
        QVERIFY(!watch.preview());
        QVERIFY(!ledger->isBusy());
        QVERIFY(ledger->progressLine()->isHidden());
        QVERIFY(!connection.isStreaming());
        QCOMPARE(TestDb::firstValue(*m_module, QStringLiteral("select 1")).toInt(), 1);
        if (how == QLatin1String("close")) {
            // Not at once: the step ended first.
            QVERIFY(closeHeld);
            QTRY_VERIFY(!ledger->isVisible());
            return;
        }
        QVERIFY(ledger->isVisible());
        QVERIFY(ledger->action(TListForm::ActionKind::Add)->isEnabled());
        ledger->close();
    }
};

QTEST_MAIN(TestPrintSteps)
#include "tst_print_steps.moc"
