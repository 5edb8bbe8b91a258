/*
 * Checks what the ledger program prints and saves: the lists as PDF and in the print preview, and
 * the project chart as figures and as a PNG. A test fills a fresh database or builds a Report by
 * hand, drives the real forms or ReportPrint directly, and judges the result from outside, reading
 * PDFs back through poppler's tools and sums through the server's own queries. Save dialogs are
 * answered by a hook, so the hook has to be set before a save button is clicked. Messages shown to
 * the user are recorded, and an empty record stands for a successful save. Helpers at the top turn
 * a PDF into text, page counts and orientation, and the fixture class below them holds the
 * database, the data module and the folder the tests share.
 */
#include "CategoryU.h"
#include "DateText.h"
#include "DrawnTexts.h"
#include "Errors.h"
#include "FooterRow.h"
#include "GridExport.h"
#include "LedgerDriver.h"
#include "LedgerFixture.h"
#include "Messages.h"
#include "MoneyChart.h"
#include "PaymentU.h"
#include "ProjectChartU.h"
#include "ProjectU.h"
#include "ReceiveU.h"
#include "Report.h"
#include "TestDb.h"
#include "Translation.h"
#include "core/DBModule.h"

#include <QAction>
#include <QBuffer>
#include <QImageReader>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBoundaryFinder>
#include <QToolButton>
#include <memory>

using namespace LedgerFixture;
using namespace LedgerDriver;

namespace {

// Runs one of poppler's tools and returns what it printed.
QString tool(const QString &program, const QStringList &arguments)
{
    // A tool that cannot start, runs longer than 60 seconds, crashes or exits with a non-zero code
    // gives a null string and a warning in the test log. Callers need no error branch of their
    // own: the text or number they go on to check is simply missing.
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
        return QString();
    }
    // Matches the UTF-8 output asked for in pdfText, so Thai text survives the trip through the
    // process.
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of a PDF (one page, or all with 0), as pdftotext reads it, in the order it was drawn.
QString pdfText(const QString &path, int page = 0)
{
    // With -raw the text comes in the order of the page's drawing commands instead of a
    // reconstructed layout. The tests depend on it when they expect the title first and the page
    // number last.
    QStringList args{QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    // The final "-" sends the text to standard output, which is where tool() picks it up, instead
    // of to a file beside the PDF.
    return tool(QStringLiteral("pdftotext"), args << path << QStringLiteral("-"));
}

// Reads one value from pdfinfo's "Key:   value" lines, so "Pages" on a two-page file gives "2".
// The key goes into the pattern as it is and must be plain text. An unknown key or a failed tool
// gives an empty string.
QString pdfInfo(const QString &path, const QString &key)
{
    const QString info = tool(QStringLiteral("pdfinfo"), {path});
    // The multiline option lets ^ and $ match at each line's ends; without it the pattern could
    // match only at the start of the whole output.
    const QRegularExpression line(QStringLiteral("^%1:\\s*(.*)$").arg(key),
                                  QRegularExpression::MultilineOption);
    return line.match(info).captured(1).trimmed();
}

// Text that is no number becomes 0, so an unreadable PDF cannot pass for one with the expected one
// or more pages.
int pdfPages(const QString &path)
{
    return pdfInfo(path, QStringLiteral("Pages")).toInt();
}

// "595.276 x 841.89 pts (A4)" -> whether it is wider than high.
bool landscape(const QString &path)
{
    // The first number is the width, the second the height: "841.89 x 595.276" gives true, the
    // example above false. When nothing matches both sides are 0 and the answer is false, the same
    // as for portrait.
    const QRegularExpression size(QStringLiteral("([0-9.]+) x ([0-9.]+)"));
    const auto m = size.match(pdfInfo(path, QStringLiteral("Page size")));
    return m.captured(1).toDouble() > m.captured(2).toDouble();
}

// pdftotext reads words apart where the page has gaps; the rows are compared with single spaces.
QString squeezed(const QString &text)
{
    // Line ends count as gaps too: a cell wrapped over several lines becomes one run of words,
    // with nothing left at either end.
    return text.simplified();
}

// A PDF's text without the gaps pdftotext reads between cells: the texts themselves come back as
// typed, Thai tone marks, vowels and sara am included.
QString readable(const QString &text)
{
    // Both sides of a comparison have to go through this, since it also removes the spaces that
    // were typed: "หน้า 1 / 1" becomes "หน้า1/1". The form feed pdftotext puts after a page counts
    // as a space as well, which is what lets endsWith() find the page number at the very end.
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        if (!ch.isSpace()) out += ch;
    }
    return out;
}

// The pages a report takes on a PDF of its own page layout.
int pagesOf(const Report &report)
{
    // The writer is here to give pageStarts the page size and resolution to measure against; the
    // bytes in the buffer are not looked at. One start per page makes the list's size the page
    // count.
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QPdfWriter writer(&sink);
    writer.setPageLayout(ReportPrint::pageLayout(report));
    return int(ReportPrint::pageStarts(report, writer).size());
}

// Padding to three digits makes the names sort like their numbers and keeps one from being part of
// another: 7 gives "user-007", and "user-012" is not found inside "user-120". pageBreaks relies on
// both, in its delete statement and in its counting, for numbers up to 999.
QString userOf(int i)
{
    return QStringLiteral("user-%1").arg(i, 3, 10, QLatin1Char('0'));
}

} // namespace

// QtTest runs init() and cleanup() around each test function and again for each row of its _data
// function, so database rows, the module and the save hook do not carry over from one row to the
// next. The folder m_dir does last for the whole run, and file names in it are used again.
class TestReport : public QObject
{
    Q_OBJECT

    QString m_db;
    // Built in init() on the database just created and released in cleanup(); forms take it by
    // reference and so have to be gone before the test ends.
    std::unique_ptr<TDataModule1> m_module;
    QTemporaryDir m_dir;
    // What the last save dialog was opened with, filled by the hook that answerSave installs.
    // Tests that install a hook of their own leave it empty.
    GridExport::SaveRequest m_asked;

    // The next save dialog answers with a file in the test's folder.
    QString answerSave(const QString &name)
    {
        // Call this before the click that saves. An earlier test may have left a file of the same
        // name, and removing it means that a file found afterwards was written by this save. The
        // hook keeps its own copy of the path and stays in place until it is replaced or cleanup()
        // clears it.
        const QString path = m_dir.filePath(name);
        QFile::remove(path);
        GridExport::setSaveDialogHook([this, path](QWidget *, const GridExport::SaveRequest &r) {
            m_asked = r;
            return path;
        });
        return path;
    }

    // Finds the button by its object name at any depth below the window, so that a click takes the
    // same way through the form as the user's. The result is null when no tool button has that
    // name.
    static QToolButton *entry(QWidget &w, const char *name)
    {
        return w.findChild<QToolButton *>(QString::fromLatin1(name));
    }

    void addReceipts(qint32 project, int count, const QDate &date)
    {
        // Builds one insert with a tuple per receipt, numbered from 1. The amounts differ, 1001.25
        // for the first and 1120.25 for the 120th, and the user name identifies the row in the
        // PDF's text. The count must be at least 1, as the statement is incomplete without a
        // tuple.
        QStringList values;
        for (int i = 1; i <= count; ++i)
            values << QStringLiteral("(%1, '%2', %3.25, '%4', 'ค่าจ้าง')")
                          .arg(project)
                          .arg(sqlDate(date))
                          .arg(1000 + i)
                          .arg(userOf(i));
        TestDb::exec(m_db, QStringLiteral("insert into receive (project_id, receive_date, receive_value, "
                                          "receive_user, receive_text) values ") +
                               values.join(QLatin1Char(',')));
    }

    // Writes the receipt ledger's PDF as the user does; returns the file and the footer's total.
    QString receiptPdf(qint32 project, QString *footer = nullptr)
    {
        // Opens the ledger for the project, clicks the PDF button and carries the messages and the
        // footer's text out of the callback, because the recorder ends there. The total is read
        // from the same form that made the file, so the two can be compared.
        const QString path = answerSave(QStringLiteral("ledger.pdf"));
        QStringList messages;
        inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, project, [&](TReceiveForm &f) {
            Msg::Recorder rec;
            entry(f, "MnPdf")->click();
            messages = rec.texts();
            if (footer) *footer = f.grid()->footer()->text(f.grid()->model()->columnOf("receive_value"));
        });
        // QCOMPARE leaves the function with a plain return when it fails, which does not compile
        // in one that returns a QString. The lambda gives it a void function to leave. A mismatch
        // still marks the test as failed, but this method goes on and returns the path.
        [&] { QCOMPARE(messages, QStringList()); }();
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A failure in initTestCase keeps QtTest from running the test functions, so a machine
        // without the tools gives one clear message instead of many failed comparisons. pdfinfo
        // and pdffonts come in the same package as pdftotext.
        QVERIFY(m_dir.isValid());
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QFAIL("pdftotext (poppler-utils) is needed");
    }

    void init()
    {
        // The database comes first, since the module's configuration is made from its name.
        // Emptying m_asked keeps a request from an earlier test from satisfying this one's checks.
        m_db = TestDb::freshDatabase();
        m_module = std::make_unique<TDataModule1>(TestDb::rootConfig(m_db));
        m_asked = {};
    }

    void cleanup()
    {
        // Runs after a failed test too. Some tests install a hook that refers to their local
        // variables, and those are gone by now, so the hook must not outlive the test.
        GridExport::setSaveDialogHook(nullptr);
        m_module.reset();
    }

    // Every list's PDF, read back by an independent reader: the caption as title, the rows in
    // the grid's texts, the footer's totals exactly as the footer shows them, the page number,
    // the proposed file name, portrait or landscape by the table's width, the fonts embedded.
    void pdfOfEachList_data()
    {
        // The last column tells whether the list is expected in landscape. QtTest stores the bare
        // literals below as QString, which has to agree with the type declared for the column
        // here.
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("wide");
        QTest::newRow("receipts") << "receipts"
                                  << "รายรับ.pdf"
                                  << "รายละเอียดการับเงิน" << true;
        QTest::newRow("payments") << "payments"
                                  << "รายการจ่าย.pdf"
                                  << "รายละเอียดการจ่ายเงิน" << true;
        QTest::newRow("categories") << "categories"
                                    << "หมวดหมู่.pdf"
                                    << "หมวดหมู่" << false;
        QTest::newRow("projects") << "projects"
                                  << "โครงการ.pdf"
                                  << "รายละเอียดโครงการ" << true;
    }
    void pdfOfEachList()
    {
        QFETCH(QString, list);
        QFETCH(QString, proposed);
        QFETCH(QString, title);
        QFETCH(bool, wide);
        const qint32 project =
            addProject(m_db, QStringLiteral("P-77/2567"), QStringLiteral("อาคารเรียน 3 ชั้น"));
        addProject(m_db, QStringLiteral("P-78/2567"), QStringLiteral("ถนนคอนกรีต"));
        // The two receipts add up to 1234567.625, which the footer shows rounded to satang as
        // 1,234,567.63; the receipts row of this test looks for exactly that text further down.
        addReceipt(m_db, project, QDate::currentDate(), QStringLiteral("1234567.125"));
        addReceipt(m_db, project, QDate::currentDate(), QStringLiteral("0.50"));
        addPayment(m_db, project, QDate::currentDate(), QStringLiteral("9876.5"));
        TestDb::exec(m_db, QStringLiteral("insert into category (category) values ('ค่าแรง'), ('ค่าวัสดุ')"));

        const QString path = answerSave(QStringLiteral("list.pdf"));
        QStringList messages, rowTexts, footerTexts;
        // Shared by the four forms. It collects the first row's cells and the footer's texts in
        // the order of the shown columns before it clicks, so the PDF is held against what the
        // grid was showing at that moment.
        auto act = [&](TListForm &f) {
            const Grid *g = f.grid();
            for (int c : g->shownColumns()) {
                rowTexts << g->model()->displayText(g->model()->rowOf(g->datasetRow(0)), c);
                footerTexts << g->footer()->text(c);
            }
            Msg::Recorder rec;
            entry(f, "MnPdf")->click();
            messages = rec.texts();
        };
        // The two ledgers belong to a project and are opened through inLedger with the field that
        // ties them to it. The other two lists need no project and are built and shown directly.
        if (list == "receipts") {
            inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, project,
                                   [&](TReceiveForm &f) { act(f); });
        } else if (list == "payments") {
            inLedger<TPaymentForm>(*m_module, &TPaymentForm::payment_project_id, project,
                                   [&](TPaymentForm &f) { act(f); });
        } else if (list == "categories") {
            TCategoryForm f(*m_module);
            f.show();
            act(f);
        } else {
            TProjectForm f(*m_module);
            f.show();
            act(f);
        }
        // Comes before the checks on the file, because a message here would explain why the file
        // is missing or wrong.
        QCOMPARE(messages, QStringList());
        QCOMPARE(m_asked.proposedName, proposed);
        QCOMPARE(m_asked.defaultSuffix, QStringLiteral("pdf"));
        QVERIFY(QFile::exists(path));

        const QString text = readable(pdfText(path));
        // Holds the text of page one's beginning against the title. On a mismatch the first 200
        // characters are printed, enough to see what stands there instead.
        QVERIFY2(text.startsWith(readable(title)), qPrintable(text.left(200)));
        if (list == "receipts" || list == "payments") {
            QVERIFY(text.contains(QStringLiteral("P-77/2567")));
            QVERIFY(text.contains(readable(QStringLiteral("อาคารเรียน 3 ชั้น"))));
            const QString today = DateText::longFormat(QDate::currentDate());
            // One arg() call fills both places of %1, as the period is expected to begin and end
            // today.
            QVERIFY(text.contains(readable(QStringLiteral("วันที่ %1 ถึง %1").arg(today))));
        }
        QVERIFY(text.contains(
            readable(QStringLiteral("พิมพ์วันที่ %1").arg(DateText::longFormat(QDate::currentDate())))));
        // The first shown row, cell by cell in the grid's order.
        QStringList nonEmpty;
        for (const QString &t : rowTexts)
            if (!t.isEmpty()) nonEmpty << t;
        // The cells are joined with nothing between them because readable() has taken the gaps out
        // of the PDF's text. They must follow each other directly, so a column that is missing,
        // out of order or cut short breaks the match.
        QVERIFY2(text.contains(readable(nonEmpty.join(QString()))), qPrintable(text));
        QStringList totals;
        for (const QString &t : footerTexts)
            if (!t.isEmpty()) totals << t;
        // A list whose footer is empty in each column has no totals to look for and skips this
        // check.
        if (!totals.isEmpty()) QVERIFY2(text.contains(totals.join(QString())), qPrintable(text));
        if (list == "receipts") QVERIFY(totals.contains(QStringLiteral("1,234,567.63")));
        QVERIFY(text.endsWith(readable(QStringLiteral("หน้า 1 / 1"))));
        QCOMPARE(pdfPages(path), 1);
        QCOMPARE(landscape(path), wide);
        const QString fonts = tool(QStringLiteral("pdffonts"), {path});
        // pdffonts prints a line of captions and a line of dashes before the fonts, and mid(2)
        // drops both. An empty remainder fails the next check, so a PDF without fonts does not
        // slip through the loop.
        const QStringList fontLines = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        QVERIFY(!fontLines.isEmpty());
        // Columns: name, type, encoding, embedded, subset, unicode map, object and generation.
        const QRegularExpression flags(
            QStringLiteral("\\s(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"));
        // The pattern is tied to the line's end because font names and types may hold spaces of
        // their own; counted from there, the first yes or no is the "embedded" column. A line that
        // does not fit the pattern captures nothing and fails as well.
        for (const QString &line : fontLines)
            QVERIFY2(flags.match(line).captured(1) == QStringLiteral("yes"), qPrintable(fonts));
    }

    // An empty list still prints its title and column header on one page.
    void emptyList()
    {
        // The category table of a fresh database has no rows, which the row count below confirms
        // before the PDF is made.
        TCategoryForm f(*m_module);
        f.show();
        QCOMPARE(f.grid()->shownRowCount(), 0);
        const QString path = answerSave(QStringLiteral("empty.pdf"));
        Msg::Recorder rec;
        entry(f, "MnPdf")->click();
        QCOMPARE(rec.texts(), QStringList());
        QCOMPARE(pdfPages(path), 1);
        // Compares the page's whole text, not a part of it: title, print date, the two captions
        // and the page number in this order. Anything printed besides them would fail the test.
        QCOMPARE(readable(pdfText(path)), readable(QStringLiteral("หมวดหมู่ พิมพ์วันที่ %1 รหัส ประเภท หน้า 1 / 1")
                                                       .arg(DateText::longFormat(QDate::currentDate()))));
    }

    // A ledger whose rows fill exactly one page prints on one page; one more row opens a second
    // page that repeats the column header and carries that row and the totals.
    void pageBreaks()
    {
        const qint32 project = addProject(m_db, QStringLiteral("B-01"), QStringLiteral("อาคาร"));
        const QDate today = QDate::currentDate();
        // More rows than one page takes, so that the loop below can find the limit by cutting the
        // report down, whatever the fonts on this machine make of the row height.
        addReceipts(project, 120, today);
        Report full;
        // The report is copied out of the form and stays usable after the ledger has closed.
        inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, project,
                               [&](TReceiveForm &f) { full = f.report(); });
        QCOMPARE(full.rows.size(), 120);
        // The most rows the first page holds with the totals under them.
        int fits = 0;
        // Tries the report with one row, then two, and so on, each time on a copy that keeps the
        // full report's footer. The loop stops at the first count that needs a second page, and
        // fits keeps the last that did not.
        for (int n = 1; n <= 120; ++n) {
            Report r = full;
            r.rows.resize(n);
            if (pagesOf(r) > 1) break;
            fits = n;
        }
        // A value of 120 would mean that no second page was ever needed, and one of 10 or less
        // that a page holds almost nothing. In both cases the rest of the test would prove little.
        QVERIFY2(fits > 10 && fits < 120, qPrintable(QString::number(fits)));

        // Leaves the rows 1 to fits. The names are compared as text, which works because of their
        // padding: with fits at 30, "user-031" to "user-120" go.
        TestDb::exec(m_db, QStringLiteral("delete from receive where receive_user > '%1'").arg(userOf(fits)));
        QString footer;
        QString path = receiptPdf(project, &footer);
        QCOMPARE(pdfPages(path), 1);
        QString page = readable(pdfText(path, 1));
        QVERIFY(page.contains(userOf(fits)));
        QVERIFY(page.contains(footer));
        QVERIFY(page.endsWith(readable(QStringLiteral("หน้า 1 / 1"))));

        // Adds the one row too many under the next free name. Its 1.00 also changes the total, so
        // the footer's text is read anew with the second PDF.
        TestDb::exec(m_db, QStringLiteral(
                               "insert into receive (project_id, receive_date, receive_value, receive_user) "
                               "values (%1, '%2', 1.00, '%3')")
                               .arg(project)
                               .arg(sqlDate(today), userOf(fits + 1)));
        path = receiptPdf(project, &footer);
        QCOMPARE(pdfPages(path), 2);
        const QString first = readable(pdfText(path, 1));
        const QString second = readable(pdfText(path, 2));
        QVERIFY(first.endsWith(readable(QStringLiteral("หน้า 1 / 2"))));
        QVERIFY(second.endsWith(readable(QStringLiteral("หน้า 2 / 2"))));
        // The second page begins with the column captions; the report's title is not expected
        // ahead of them.
        QVERIFY2(second.startsWith(readable(QStringLiteral("รหัส วันที่รับ ยอดเงินรับ รับเงินค่า ผู้บันทึก"))),
                 qPrintable(second));
        // The rows go in order, each once; the totals come after the last.
        int onFirst = 0, onSecond = 0;
        // Counts the names over both pages. The sum must be fits + 1, so a row dropped at the
        // break or printed again on the second page shows up in it.
        for (int i = 1; i <= fits + 1; ++i) {
            onFirst += first.count(userOf(i));
            onSecond += second.count(userOf(i));
        }
        QCOMPARE(onFirst + onSecond, fits + 1);
        QVERIFY(second.contains(userOf(fits + 1)));
        // The totals belong after the last row, so the first page, which no longer has the last
        // row, must not show them.
        QVERIFY(!first.contains(footer));
        QVERIFY(second.indexOf(footer) > second.indexOf(userOf(fits + 1)));
    }

    // Rows whose texts wrap stay whole on one page; a table too wide for the page keeps every
    // column, in a smaller font, never below the smallest size.
    void wideAndTallRows()
    {
        // Eighteen columns of 90 are far more than a page's width at the normal size, and the long
        // texts in the fourth column make each row several lines high.
        Report r;
        r.title = QStringLiteral("ทดสอบ");
        for (int c = 0; c < 18; ++c)
            r.columns.append({QStringLiteral("C%1").arg(c, 2, 10, QLatin1Char('0')), -1, 90, Qt::AlignLeft});
        // The markers close with a letter so that one row's cannot be found inside another's:
        // "S1S" does not occur in "S11S". The S marker opens the wrapped cell and the E marker
        // ends it, so the two together show where the row begins and where it ends.
        for (int i = 0; i < 60; ++i) {
            QStringList texts;
            for (int c = 0; c < 18; ++c)
                texts << QStringLiteral("R%1C%2").arg(i).arg(c);
            // One column wraps onto several lines, the row's last word on the last line.
            texts[3] = QStringLiteral("S%1S ").arg(i) + QStringLiteral("word ").repeated(30) +
                       QStringLiteral("E%1E").arg(i);
            r.rows.append(texts);
        }
        const QString path = m_dir.filePath(QStringLiteral("wide.pdf"));
        // Written directly by ReportPrint, without form or dialog. A failure comes as an exception
        // and not as a message.
        ReportPrint::savePdf(r, path);
        QVERIFY(landscape(path));
        const int pages = pdfPages(path);
        QVERIFY(pages > 1);
        QStringList texts;
        // Page p of the PDF is kept at index p - 1, and the loops below work with these indexes.
        for (int p = 1; p <= pages; ++p)
            texts << squeezed(pdfText(path, p));
        for (int c = 0; c < 18; ++c)
            QVERIFY2(texts[0].contains(QStringLiteral("C%1").arg(c, 2, 10, QLatin1Char('0'))),
                     qPrintable(texts[0]));
        // Notes the page on which the row's first and last markers were found. A marker that is
        // missing leaves -1, so start >= 0 together with start == end means that both were found
        // on the same page and the row was not split.
        for (int i = 0; i < 60; ++i) {
            int start = -1, end = -1;
            for (int p = 0; p < pages; ++p) {
                if (texts[p].contains(QStringLiteral("S%1S").arg(i))) start = p;
                if (texts[p].contains(QStringLiteral("E%1E").arg(i))) end = p;
            }
            QVERIFY2(start >= 0 && start == end,
                     qPrintable(QStringLiteral("row %1: %2 %3").arg(i).arg(start).arg(end)));
        }
        // The cells' words are no smaller than the smallest size: their boxes stay above it.
        const QString boxes = tool(QStringLiteral("pdftotext"),
                                   {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                    QStringLiteral("-l"), QStringLiteral("1"), path, QStringLiteral("-")});
        // With -bbox pdftotext prints one element per word with its corners in points. The pattern
        // picks the cell in row 0 and column 5 and captures its upper and lower edge; their
        // difference is the height compared below.
        const QRegularExpression word(
            QStringLiteral("yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">R0C5<"));
        const auto m = word.match(boxes);
        QVERIFY2(m.hasMatch(), qPrintable(boxes.left(2000)));
        QVERIFY(m.captured(2).toDouble() - m.captured(1).toDouble() >= ReportPrint::SmallestPoints);
    }

    // The PDF's text layer holds the texts as typed: tone marks and vowels above and below, sara
    // am whole, words unbroken, in a cell, a wrapped cell, the title and the totals.
    void pdfTextAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        // Each sample serves as the row's name and as its value. The temporary UTF-8 bytes need to
        // last only through the call, because newRow keeps its own copy of the name.
        for (const char16_t *w : {u"ก่อสร้าง", u"ที่", u"น้ำ", u"ผู้รับเหมา", u"กำลังดำเนินการ", u"ปิ่นโต",
                                  u"ค่าจ้างก่อสร้างอาคารเรียน 2 ชั้น", u"ฐานราก ญาติ ฎีกา ปฏิบัติ"})
            QTest::newRow(QString::fromUtf16(w).toUtf8().constData()) << QString::fromUtf16(w);
    }
    void pdfTextAsTyped()
    {
        QFETCH(QString, text);
        // The same text goes into the title, the heading, three cells and the footer. The second
        // column is narrow, so its doubled text has to wrap, while the first has room.
        Report r;
        r.title = text;
        r.headings = {QStringLiteral("โครงการ ") + text};
        r.columns = {{QStringLiteral("รายการ"), -1, 300, Qt::AlignLeft},
                     {QStringLiteral("หมายเหตุ"), -1, 60, Qt::AlignLeft}};
        r.rows = {{text, QStringLiteral("สั้น")},
                  {QStringLiteral("ยาว ") + text, text + QStringLiteral(" ") + text}};
        r.footer = {text, QString()};
        const QString path = m_dir.filePath(QStringLiteral("typed.pdf"));
        ReportPrint::savePdf(r, path);
        // Lines are compared as pdftotext gives them, without readable() or squeezed(), so a space
        // added or lost inside the title or the heading is a failure too.
        const QStringList lines = pdfText(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(lines.size() > 4, qPrintable(lines.join('|')));
        QCOMPARE(lines.at(0), text);
        QCOMPARE(lines.at(1), QStringLiteral("โครงการ ") + text);
        const QString all = pdfText(path);
        // Every word of the text stands whole in each place it was drawn.
        const QStringList words = text.split(QLatin1Char(' '));
        // The text is drawn seven times: in the title, the heading, the first cell of both rows,
        // twice in the last cell and in the footer. At least six of them must come back with the
        // word unbroken.
        for (const QString &w : words)
            QVERIFY2(all.count(w) >= 6, qPrintable(all));
        // U+0E4D is half of what sara am (U+0E33) splits into when text is shaped, and U+F700 to
        // U+F71A lie in Unicode's private use area. None of the samples contains them, so finding
        // one means that the text layer holds what the font drew and not what was typed.
        QVERIFY2(!all.contains(QRegularExpression(QStringLiteral("[\\x{F700}-\\x{F71A}\\x{0E4D}]"))),
                 qPrintable(all));
    }

    // The printed project list at the window's widths: every number, date, id and code on one
    // line whole, text cells broken only where the toolkit's line breaking finds a word's end,
    // one size for the body and one for the header, read from the layout cell by cell; and the
    // PDF has each figure whole.
    void printedListKeepsFiguresWhole_data()
    {
        // A width of 0 leaves the window at the size it opens with.
        QTest::addColumn<int>("width");
        QTest::newRow("as the window opens") << 0;
        QTest::newRow("1024 wide") << 1024;
        QTest::newRow("800 wide") << 800;
    }
    void printedListKeepsFiguresWhole()
    {
        QFETCH(int, width);
        // One long name with spaces, one long name whose only ready mark between words is a
        // hyphen, and one short word. The second matters most, since Thai writes words without
        // spaces and the breaks have to come from the toolkit's knowledge of the language.
        const QStringList names{
            QStringLiteral("ก่อสร้างอาคารเรียนคอนกรีตเสริมเหล็ก 3 ชั้น 12 ห้องเรียน โรงเรียนบ้านหนองบัวแดง"),
            QStringLiteral("ปรับปรุงถนนลาดยางสายบ้านโนนสะอาด-บ้านหนองแวง"), QStringLiteral("น้ำ")};
        for (int i = 0; i < names.size(); ++i) {
            // Fills the money fields with amounts of fourteen digits before the point, one of them
            // negative, so the figure columns have to cope with very wide texts. The codes run
            // from 1000, as in "สพฐ-1000/2570".
            TestDb::exec(m_db,
                         QStringLiteral("insert into projects (project_code, project_name, client_name, "
                                        "project_value, start_date, end_date, management_value, "
                                        "received_value, waiting_receive_value, project_balance, "
                                        "closed_project) values ('สพฐ-%1/2570', '%2', "
                                        "'องค์การบริหารส่วนตำบลหนองบัวแดง', 99999999999999.99, '2027-10-17', "
                                        "'2028-12-31', 14999999999999.99, 146646.17, 99999999999999.99, "
                                        "-99999999999999.99, 0)")
                             .arg(1000 + i)
                             .arg(names[i]));
            // The highest id is that of the project just inserted, as the ids grow and nothing
            // else writes to this database.
            const qint32 project =
                TestDb::scalar(m_db, QStringLiteral("select max(project_id) from projects")).toInt();
            addReceipt(m_db, project, QDate(2027, 10, 17), QStringLiteral("99999999999999.99"));
            addPayment(m_db, project, QDate(2027, 10, 17), QStringLiteral("146646.17"));
        }
        TProjectForm f(*m_module);
        // Resized before it is shown, and the report is taken after both, so that it comes from
        // the window at the width under test.
        if (width > 0) f.resize(width, 700);
        f.show();
        QCOMPARE(f.grid()->shownRowCount(), names.size());
        const Report r = f.report();
        const int n = int(r.columns.size());
        // The kinds decide how the cells are judged further down: Text cells may wrap, the others
        // may not. Column 3 is not pinned to a kind here; the loops take it as the report declares
        // it.
        QCOMPARE(r.columns[0].kind, ReportColumn::Kind::Key);
        QCOMPARE(r.columns[1].kind, ReportColumn::Kind::Key);
        QCOMPARE(r.columns[2].kind, ReportColumn::Kind::Text);
        for (int c = 4; c < n; ++c)
            QCOMPARE(r.columns[c].kind, ReportColumn::Kind::Figure);

        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        QPdfWriter writer(&sink);
        writer.setPageLayout(ReportPrint::pageLayout(r));
        const ReportPrint::Plan plan = ReportPrint::plan(r, writer, true);
        // Both sizes have a floor, and the header may be smaller than the body but not larger.
        QVERIFY(plan.bodyPoints >= ReportPrint::SmallestPoints && plan.bodyPoints <= ReportPrint::BodyPoints);
        QVERIFY(plan.headerPoints >= ReportPrint::SmallestPoints && plan.headerPoints <= plan.bodyPoints);
        // The lines lie row after row, with the footer's cells behind the last row: the cell in
        // row 1 and column 2 of a table with 10 columns is at index 12. The loops below index the
        // list this way, so its size is checked first.
        QCOMPARE(plan.lines.size(), r.rows.size() * n + r.footer.size());
        // Where a text's lines meet is a place the toolkit may break a line: never inside a word.
        const auto brokenAtWords = [](const QString &text, const QStringList &lines) {
            // Walks through the text with the lines laid end to end. Each line must equal the next
            // piece of the text, and the place where it ends must be a permitted break, except
            // after the last. For "ab cd", the lines "ab " and "cd" pass, while "ab c" and "d"
            // meet at position 4, inside a word, and fail.
            QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
            qsizetype at = 0;
            for (int i = 0; i < lines.size(); ++i) {
                // Compares the characters exactly, so the space at a break has to be kept at the
                // line's end for the text to add up.
                if (text.mid(at, lines[i].size()) != lines[i]) return false;
                at += lines[i].size();
                breaks.setPosition(at);
                if (i + 1 < lines.size() && !breaks.isAtBoundary()) return false;
            }
            // Refuses lines that stop short of the text's end, as a cut-off cell would.
            return at == text.size();
        };
        bool wrapped = false;
        for (int row = 0; row < r.rows.size(); ++row) {
            for (int c = 0; c < n; ++c) {
                const QString &text = r.rows[row][c];
                const QStringList &lines = plan.lines[row * n + c];
                const QString where =
                    QStringLiteral("row %1 column %2: %3").arg(row).arg(c).arg(lines.join(u'|'));
                // A key or figure must come back as a single line equal to the cell's text;
                // wrapped or shortened, it would be misread as another number.
                if (r.columns[c].kind != ReportColumn::Kind::Text)
                    QVERIFY2(lines == QStringList{text}, qPrintable(where));
                else
                    QVERIFY2(brokenAtWords(text, lines), qPrintable(where));
                wrapped = wrapped || lines.size() > 1;
            }
        }
        // The long names do wrap, so the test sees breaks.
        QVERIFY(wrapped);
        // The totals stand behind the last row's cells, one entry per column, and must be unbroken
        // like the figures above them.
        for (int c = 0; c < r.footer.size(); ++c)
            QCOMPARE(plan.lines[r.rows.size() * n + c], QStringList{r.footer[c]});
        // The caption is put together again from its own lines, so this checks where the breaks
        // fall, not whether the wording is complete.
        for (const QStringList &caption : plan.headerLines)
            QVERIFY2(brokenAtWords(caption.join(QString()), caption), qPrintable(caption.join(u'|')));

        const QString path = answerSave(QStringLiteral("projects.pdf"));
        Msg::Recorder rec;
        entry(f, "MnPdf")->click();
        QCOMPARE(rec.texts(), QStringList());
        const QString text = pdfText(path);
        // The text is searched as pdftotext gives it. A figure split over two lines, or drawn with
        // gaps that read as spaces, would not be found.
        for (int row = 0; row < r.rows.size(); ++row)
            for (int c = 0; c < n; ++c)
                if (r.columns[c].kind != ReportColumn::Kind::Text)
                    QVERIFY2(text.contains(r.rows[row][c]),
                             qPrintable(r.rows[row][c] + QLatin1Char('\n') + text));
        // Names the largest amount in its printed form, so the test does not rest on the report's
        // own texts alone.
        QVERIFY(text.contains(QStringLiteral("99,999,999,999,999.99")));
    }

    // Columns too many for a landscape page at the smallest size go over pages across, each with
    // the key columns and the page's number of all; every other column on one of them, the
    // totals under the last rows of each.
    void columnsOverPagesAcross()
    {
        // Two key columns and 24 figure columns, each filled with amounts too wide to share one
        // landscape page. The figure columns therefore have to spread while the keys come back
        // with every part.
        Report r;
        r.title = QStringLiteral("ทดสอบคอลัมน์");
        r.columns.append({QStringLiteral("รหัส"), -1, 40, Qt::AlignLeft, ReportColumn::Kind::Key});
        r.columns.append({QStringLiteral("รหัสโครงการ"), -1, 80, Qt::AlignLeft, ReportColumn::Kind::Key});
        const int figures = 24;
        for (int c = 0; c < figures; ++c)
            r.columns.append(
                {QStringLiteral("ยอด%1").arg(c), -1, 90, Qt::AlignRight, ReportColumn::Kind::Figure});
        for (int i = 0; i < 5; ++i) {
            QStringList texts{QString::number(100 + i), QStringLiteral("K-%1/2570").arg(i)};
            // Column 3 of row 2 reads "93,999,999,999,999.12": the second digit follows the column
            // and the satang the row.
            for (int c = 0; c < figures; ++c)
                texts << QStringLiteral("9%1,999,999,999,999.%2").arg(c % 10).arg(10 + i);
            r.rows.append(texts);
        }
        // The key columns get empty totals, which keeps the footer's index equal to the column's;
        // the page loop below uses r.footer[c] and r.columns[c] with the same c.
        r.footer = {QString(), QString()};
        for (int c = 0; c < figures; ++c)
            r.footer << QStringLiteral("4%1,999,999,999,999.99").arg(c % 10);
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        QPdfWriter writer(&sink);
        writer.setPageLayout(ReportPrint::pageLayout(r));
        const ReportPrint::Plan plan = ReportPrint::plan(r, writer);
        // The font has gone down to its limit, so the split over several pages is the remaining
        // way out and not a first choice.
        QCOMPARE(plan.bodyPoints, ReportPrint::SmallestPoints);
        const int across = int(plan.columnPages.size());
        QVERIFY2(across > 1, qPrintable(QString::number(across)));
        // Collects the figure columns page by page, leaving out the two keys in front. Equality
        // with 2, 3 and so on up to the last column shows that none is lost, repeated or out of
        // order.
        QList<int> seen;
        for (const QList<int> &columns : plan.columnPages) {
            // More than two columns means that a page carries at least one figure besides the
            // repeated keys.
            QVERIFY(columns.size() > 2);
            QCOMPARE(columns.mid(0, 2), (QList<int>{0, 1}));
            seen << columns.mid(2);
        }
        QList<int> every;
        for (int c = 2; c < r.columns.size(); ++c)
            every << c;
        QCOMPARE(seen, every);

        const QString path = m_dir.filePath(QStringLiteral("across.pdf"));
        ReportPrint::savePdf(r, path);
        QVERIFY(landscape(path));
        // Five rows need one page in height, so the PDF has just as many pages as the columns have
        // parts.
        QCOMPARE(pdfPages(path), across);
        for (int p = 0; p < across; ++p) {
            const QString page = pdfText(path, p + 1);
            // The caption may wrap, between its words.
            QVERIFY2(readable(page).contains(QStringLiteral("รหัสโครงการ")), qPrintable(page));
            for (int i = 0; i < 5; ++i)
                QVERIFY(page.contains(QStringLiteral("K-%1/2570").arg(i)));
            QVERIFY2(readable(page).endsWith(readable(QStringLiteral("หน้า %1 / %2").arg(p + 1).arg(across))),
                     qPrintable(page));
            // The caption must be followed by a line end or a space, because "ยอด1" would
            // otherwise also be found in "ยอด10".
            for (int c : plan.columnPages[p].mid(2)) {
                QVERIFY2(page.contains(r.columns[c].caption + QLatin1Char('\n')) ||
                             page.contains(r.columns[c].caption + QLatin1Char(' ')),
                         qPrintable(page));
                QVERIFY(page.contains(r.footer[c]));
            }
        }
    }

    // A table narrow on screen whose figures do not fit a portrait page even at the smallest size
    // goes landscape; at the body size it stays portrait.
    void landscapeWhenFiguresDoNotFit()
    {
        // The columns stay the same through the test and only the rows change, so the change of
        // orientation can come from nothing but the figures' length.
        Report r;
        r.title = QStringLiteral("ทดสอบ");
        for (int c = 0; c < 8; ++c)
            r.columns.append(
                {QStringLiteral("ยอด%1").arg(c), -1, 60, Qt::AlignRight, ReportColumn::Kind::Figure});
        r.rows.append(QStringList(8, QStringLiteral("1.00")));
        QCOMPARE(ReportPrint::pageLayout(r).orientation(), QPageLayout::Portrait);
        // Eight amounts of 21 characters in one row, none of which may wrap because the columns
        // are of the Figure kind.
        r.rows.append(QStringList(8, QStringLiteral("99,999,999,999,999.99")));
        QCOMPARE(ReportPrint::pageLayout(r).orientation(), QPageLayout::Landscape);
    }

    // The text layer holds however many pages: the last page of a PDF of hundreds still reads
    // as typed.
    void textLayerOfManyPages()
    {
        Report r;
        r.title = QStringLiteral("แปลงที่ดิน");
        r.columns = {{QStringLiteral("รายการ"), -1, 200, Qt::AlignLeft}};
        // With fewer than 60 rows on a page, 36000 rows take more than 600 pages, which the check
        // on the page count below makes sure of.
        const int rows = 36000;
        for (int i = 1; i <= rows; ++i)
            r.rows.append({QStringLiteral("แปลงที่ %1").arg(i)});
        const QString path = m_dir.filePath(QStringLiteral("many.pdf"));
        ReportPrint::savePdf(r, path);
        const int pages = pdfPages(path);
        QVERIFY2(pages > 600, qPrintable(QString::number(pages)));
        const QString last = pdfText(path, pages);
        // The line end after the number shows that it is the complete last row. Spaces are
        // compared as typed here, without readable().
        QVERIFY2(last.contains(QStringLiteral("แปลงที่ %1\n").arg(rows)), qPrintable(last));
        QVERIFY(last.contains(QStringLiteral("หน้า %1 / %1").arg(pages)));
    }

    // A file that cannot be written is reported, and nothing is left where it was to go.
    void failedPdfLeavesNoFile()
    {
        const qint32 project = addProject(m_db, QStringLiteral("F-01"), QStringLiteral("อาคาร"));
        addReceipt(m_db, project, QDate::currentDate(), QStringLiteral("10"));
        QTemporaryDir dir;
        // An ordinary file stands where the path needs a folder, so nothing can be created below
        // it, whatever rights the user running the test has.
        QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.write("x");
        blocker.close();
        const QString path = dir.filePath(QStringLiteral("not-a-folder/ledger.pdf"));
        // Set directly, because answerSave can only name files in the shared folder. The hook
        // refers to the local path, and cleanup() removes it before another test can open a
        // dialog.
        GridExport::setSaveDialogHook([&](QWidget *, const GridExport::SaveRequest &) { return path; });
        QList<Msg::Shown> shown;
        inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, project, [&](TReceiveForm &f) {
            Msg::Recorder rec;
            entry(f, "MnPdf")->click();
            shown = rec.shown();
            // The ledger still shows its row after the failed save. A mismatch leaves only this
            // callback; the checks after it run all the same.
            QCOMPARE(f.grid()->shownRowCount(), 1);
        });
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, Msg::Icon::Error);
        QVERIFY2(shown[0].text.startsWith(QStringLiteral("บันทึกไฟล์ไม่สำเร็จ")), qPrintable(shown[0].text));
        QVERIFY(shown[0].text.contains(QDir::toNativeSeparators(path)));
        // The one byte written before is still the file's whole content, and the folder listing
        // below would show a temporary file left beside it.
        QCOMPARE(QFileInfo(blocker.fileName()).size(), 1);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"not-a-folder"});
    }

    // A PDF or chart picture saved over a file marked read-only is refused with the reason, and
    // the file stays as it was, as a spreadsheet's save does.
    void readOnlyFileKept_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("report as PDF") << "kept.pdf";
        QTest::newRow("chart as PNG") << "kept.png";
    }
    void readOnlyFileKept()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(name);
        {
            // The block closes the file before its permissions change, so the content is on disk
            // when the save is tried.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("yesterday's file");
        }
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        // Both ways of saving must give this same text, with the path written as the platform
        // does. The two branches differ only in how it reaches the test: ReportPrint throws it and
        // the chart's form shows it.
        const QString expected =
            QStringLiteral("บันทึกไฟล์ไม่สำเร็จ: ไฟล์นี้เป็นแบบอ่านอย่างเดียว\n(%1)").arg(QDir::toNativeSeparators(path));
        if (name.endsWith(QLatin1String(".pdf"))) {
            Report r;
            r.title = QStringLiteral("ทดสอบ");
            r.columns.append({QStringLiteral("รายการ"), -1, 90, Qt::AlignLeft});
            r.rows.append({QStringLiteral("ค่าปูน")});
            QString message;
            // If nothing is thrown the message stays empty and the comparison fails, so a save
            // that went through would be noticed here as well.
            try {
                ReportPrint::savePdf(r, path);
            } catch (const AppError &e) {
                message = e.message();
            }
            QCOMPARE(message, expected);
        } else {
            const qint32 project = addProject(m_db, QStringLiteral("R-01"), QStringLiteral("อาคาร"));
            TProjectChartForm chart(
                *m_module, ProjectChartHeader{project, QStringLiteral("R-01"), QStringLiteral("อาคาร"),
                                              Money::fromBaht(1000), QDate(2024, 1, 1), QDate(2024, 12, 31)});
            // Loads the months before the window is shown and the button clicked, so there is a
            // chart to save.
            chart.Load_Data();
            chart.show();
            GridExport::setSaveDialogHook([&](QWidget *, const GridExport::SaveRequest &) { return path; });
            Msg::Recorder rec;
            QTest::mouseClick(chart.BtnSavePng, Qt::LeftButton);
            QCOMPARE(rec.shown().size(), 1);
            QCOMPARE(rec.shown()[0].icon, Msg::Icon::Error);
            QCOMPARE(rec.shown()[0].text, expected);
        }
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("yesterday's file"));
        // Hidden entries are listed too, so a temporary file with a leading dot would also be
        // found.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{name});
        // Gives the owner the right to write back before the temporary folder is deleted with its
        // content.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }

    // "พิมพ์" opens the print preview of the same pages the PDF has, in the report's orientation.
    void printPreview()
    {
        TestDb::exec(m_db, QStringLiteral("insert into category (category) values ('ค่าแรง')"));
        for (int i = 0; i < 3; ++i)
            addProject(m_db, QStringLiteral("V-%1").arg(i), QStringLiteral("โครงการ %1").arg(i));
        TProjectForm f(*m_module);
        f.show();
        // Not a possible page count: if the step never reaches the preview, the comparison at the
        // end fails.
        int previewPages = -1;
        QPageLayout::Orientation orientation = QPageLayout::Portrait;
        QStringList tools;
        // The program shows Qt's own texts in Thai.
        QVERIFY(Translation::installQtThai());
        // The step is set up before the click because the preview is modal: the click does not
        // return until the dialog closes. The counts and texts are copied out here, as the dialog
        // is gone afterwards.
        const ModalStep step = whenModal<QPrintPreviewDialog>([&](QPrintPreviewDialog &d) {
            for (const QAction *a : d.findChildren<QAction *>())
                tools << a->text();
            auto *w = d.findChild<QPrintPreviewWidget *>();
            // The preview lays out its pages only after it has opened, so the count is waited for
            // and not read at once.
            QTRY_VERIFY(w && w->pageCount() > 0);
            previewPages = w->pageCount();
            orientation =
                w->orientation() == QPageLayout::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
            // Closes the preview without printing and lets the click return.
            d.reject();
        });
        Msg::Recorder rec;
        entry(f, "MnPrint")->click();
        QVERIFY(step.ran());
        QCOMPARE(rec.texts(), QStringList());
        QCOMPARE(orientation, QPageLayout::Landscape);
        for (const char *tool : {"พิมพ์", "หน้าถัดไป", "แนวนอน", "ตั้งค่าหน้ากระดาษ"})
            QVERIFY2(tools.contains(QString::fromUtf8(tool)), qPrintable(tools.join(QLatin1Char('|'))));
        // Saved from the same form, so the preview and the PDF are made from the same list.
        const QString path = answerSave(QStringLiteral("projects.pdf"));
        entry(f, "MnPdf")->click();
        QCOMPARE(previewPages, pdfPages(path));
    }

    // A save dialog starts in the working folder, unless that is the program's folder or inside
    // it, or cannot be written: then in the user's Documents folder.
    void startFolder_data()
    {
        QTest::addColumn<QString>("working"); // under the test's folder
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("documents");
        QTest::newRow("a folder of the user's") << "work"
                                                << "app" << false;
        QTest::newRow("the program's folder") << "app"
                                              << "app" << true;
        QTest::newRow("inside the program's folder") << "app/styles"
                                                     << "app" << true;
        // The name begins with "app" but the folder is not inside it, which a plain comparison of
        // the paths' beginnings would get wrong.
        QTest::newRow("a folder beside it with a longer name") << "app2"
                                                               << "app" << false;
        // This folder is not among those the test creates, so the path leads nowhere.
        QTest::newRow("a folder since removed") << "gone"
                                                << "app" << true;
    }
    void startFolder()
    {
        QFETCH(QString, working);
        QFETCH(QString, program);
        QFETCH(bool, documents);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // Making "app/styles" creates "app" as well, so the rows that name either one find it on
        // disk.
        for (const char *d : {"work", "app/styles", "app2"})
            QVERIFY(QDir(root.path()).mkpath(QString::fromLatin1(d)));
        const QString workingPath = root.filePath(working);
        const QString documentsPath = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // A machine that runs the tests may have no Documents folder; the user's home is expected
        // in its place.
        const QString expected = !documents                         ? workingPath
                                 : QFileInfo(documentsPath).isDir() ? documentsPath
                                                                    : QDir::homePath();
        QCOMPARE(GridExport::startFolder(workingPath, root.filePath(program)), expected);
        // Finding out whether a folder can be written must leave no trial file behind, hidden or
        // not. For a folder that does not exist the list is empty in any case.
        QCOMPARE(QDir(root.filePath(working)).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // Every save dialog starts where the export does.
    void pdfStartsWhereTheExportDoes()
    {
        TestDb::exec(m_db, QStringLiteral("insert into category (category) values ('ค่าแรง')"));
        TCategoryForm f(*m_module);
        f.show();
        // The file itself is not looked at; the hook is there to record in m_asked how the dialog
        // was opened.
        answerSave(QStringLiteral("categories.pdf"));
        entry(f, "MnPdf")->click();
        QCOMPARE(m_asked.directory, GridExport::startFolder());
        QCOMPARE(m_asked.title, QStringLiteral("บันทึกเป็น PDF"));
    }

    // The chart's month labels: the Thai short month and the year as dates show it, Buddhist Era
    // under a Thai locale, as the function gives them and as the chart paints them.
    void chartMonthLabels_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QDate>("month");
        QTest::addColumn<QString>("label");
        const QLocale thai(QLocale::Thai, QLocale::Thailand);
        // The Buddhist Era runs 543 years ahead: 2026 + 543 = 2569 and 2025 + 543 = 2568. The C
        // locale keeps 2026, though the month's name stays Thai.
        QTest::newRow("Thai, January") << thai << QDate(2026, 1, 1) << QStringLiteral("ม.ค. 2569");
        QTest::newRow("Thai, December") << thai << QDate(2025, 12, 1) << QStringLiteral("ธ.ค. 2568");
        QTest::newRow("C, January") << QLocale(QLocale::C) << QDate(2026, 1, 1)
                                    << QStringLiteral("ม.ค. 2026");
    }
    void chartMonthLabels()
    {
        QFETCH(QLocale, locale);
        QFETCH(QDate, month);
        QFETCH(QString, label);
        QCOMPARE(monthLabel(month, locale), label);

        // A default-constructed QLocale is the current default. The guard puts it back on every
        // way out, including a failed check, so later tests do not inherit this row's locale.
        const QLocale before;
        QLocale::setDefault(locale);
        const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
        MoneyChart chart;
        // A span of three months without money is enough for the chart to draw its labels.
        chart.setMonths(monthSeries(month, month.addMonths(2), {}));
        // A paint device that keeps the texts drawn on it, so the label can be checked as text and
        // not as pixels.
        DrawnTexts::TextDevice picture(QSize(900, 520));
        {
            // The painter ends with this block, before the device is asked for its texts.
            QPainter p(&picture);
            chart.paintChart(p, QRectF(0, 0, 900, 520));
        }
        QVERIFY2(picture.texts().contains(label), qPrintable(picture.texts().join(u'|')));
    }

    // The chart's months against the server's own group by: every month from the start to the
    // later of the end and the last money, months without money at 0, the balance running.
    void chartSeries_data()
    {
        QTest::addColumn<QStringList>("receipts"); // "yyyy-MM-dd amount"
        QTest::addColumn<QStringList>("payments");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        // The project runs from 2024-01-15 to 2024-06-30.
        QTest::newRow("none") << QStringList{} << QStringList{} << "2024-01"
                              << "2024-06";
        // February adds up to 100.13, from 100.125 and 0.005: amounts finer than a satang must be
        // summed before anything is rounded. The second lies on the 29th, the last day of that
        // leap month.
        QTest::newRow("receipts only")
            << QStringList{"2024-02-01 100.125", "2024-02-29 0.005", "2024-05-10 50"} << QStringList{}
            << "2024-01"
            << "2024-06";
        QTest::newRow("payments only")
            << QStringList{} << QStringList{"2024-03-03 70.10", "2024-03-31 0.90"} << "2024-01"
            << "2024-06";
        // Takes the balance below zero: January ends at 1000 - 250.50 = 749.50, February at 749.50
        // - 2000 = -1250.50, and there it stays, as March has no money and April's 300 in and 300
        // out cancel out.
        QTest::newRow("both, in the same and in other months")
            << QStringList{"2024-01-20 1000", "2024-04-01 300"}
            << QStringList{"2024-01-31 250.50", "2024-02-15 2000", "2024-04-30 300"} << "2024-01"
            << "2024-06";
        // The last payment, not the last receipt or the project's end, sets the final month, which
        // makes thirteen months.
        QTest::newRow("money after the end extends the months")
            << QStringList{"2024-09-05 10"} << QStringList{"2025-01-02 4"} << "2024-01"
            << "2025-01";
        // The months begin in November 2023, two before the project does, and number eight.
        QTest::newRow("money before the start is counted from its month")
            << QStringList{"2023-11-30 5"} << QStringList{} << "2023-11"
            << "2024-06";
    }
    void chartSeries()
    {
        QFETCH(QStringList, receipts);
        QFETCH(QStringList, payments);
        QFETCH(QString, first);
        QFETCH(QString, last);
        TestDb::exec(
            m_db,
            QStringLiteral("insert into projects (project_code, project_name, client_name, project_value, "
                           "start_date, end_date, management_value, received_value, "
                           "waiting_receive_value, project_balance, closed_project) values ('G-01', "
                           "'สะพาน', 'ผู้ว่าจ้าง', 5000, '2024-01-15', '2024-06-30', 0, 0, 0, 0, 0)"));
        // Read before the second project is added, as the highest id would be that one's
        // afterwards.
        const qint32 project =
            TestDb::scalar(m_db, QStringLiteral("select max(project_id) from projects")).toInt();
        const qint32 other = addProject(m_db, QStringLiteral("G-02"), QStringLiteral("อื่น"));
        for (const QString &r : receipts) {
            const QStringList p = r.split(QLatin1Char(' '));
            addReceipt(m_db, project, QDate::fromString(p[0], Qt::ISODate), p[1]);
        }
        for (const QString &r : payments) {
            const QStringList p = r.split(QLatin1Char(' '));
            addPayment(m_db, project, QDate::fromString(p[0], Qt::ISODate), p[1]);
        }
        // Money of another project in a month the chart shows. If the chart's query did not keep
        // to its own project, March would be off by these amounts.
        addReceipt(m_db, other, QDate(2024, 3, 1), QStringLiteral("999"));
        addPayment(m_db, other, QDate(2024, 3, 1), QStringLiteral("888"));

        // What the server sums per month, each table on its own.
        QHash<QString, QString> in, out;
        for (const QString &row :
             TestDb::rows(m_db, QStringLiteral("select date_format(receive_date, '%Y-%m'), "
                                               "sum(receive_value) from receive where "
                                               "project_id = %1 group by 1")
                                    .arg(project)))
            in.insert(row.section(QLatin1Char('|'), 0, 0), row.section(QLatin1Char('|'), 1));
        for (const QString &row : TestDb::rows(m_db, QStringLiteral("select date_format(pay_date, '%Y-%m'), "
                                                                    "sum(pay_value) from payments where "
                                                                    "project_id = %1 group by 1")
                                                         .arg(project)))
            out.insert(row.section(QLatin1Char('|'), 0, 0), row.section(QLatin1Char('|'), 1));

        TProjectForm list(*m_module);
        list.show();
        // The chart button works on the focused row, so the project under test has to be focused
        // among the two in the list.
        QVERIFY(list.grid()->setFocusedRow(list.QryProject->findKey(project)));
        QVector<ChartMonth> months;
        QStringList heading;
        // Copies the chart's months and heading while its window is open, then closes it so that
        // the click on the button can return.
        const ModalStep step = whenModal<TProjectChartForm>([&](TProjectChartForm &chart) {
            QCOMPARE(chart.windowTitle(), QStringLiteral("กราฟโครงการ"));
            months = chart.Chart->months();
            heading = chart.Chart->heading();
            chart.close();
        });
        Msg::Recorder rec;
        entry(list, "MnChart")->click();
        QVERIFY(step.ran());
        QCOMPARE(rec.texts(), QStringList());

        QVERIFY(!months.isEmpty());
        QCOMPARE(months.constFirst().month.toString(QStringLiteral("yyyy-MM")), first);
        QCOMPARE(months.constLast().month.toString(QStringLiteral("yyyy-MM")), last);
        // The running balance is worked out again here, independently of the chart, in the type
        // the chart uses for it.
        MoneyTotal balance;
        Money received, paid;
        for (int i = 0; i < months.size(); ++i) {
            const ChartMonth &m = months[i];
            // Each month follows directly on the one before, so a month without money cannot be
            // left out unnoticed.
            if (i > 0) QCOMPARE(m.month, months[i - 1].month.addMonths(1));
            QCOMPARE(m.month.day(), 1);
            const QString key = m.month.toString(QStringLiteral("yyyy-MM"));
            // A month the server did not return counts as "0.0000", in the same four decimals as
            // its sums.
            QCOMPARE(m.received.toDecimalString(), in.value(key, QStringLiteral("0.0000")));
            QCOMPARE(m.paid.toDecimalString(), out.value(key, QStringLiteral("0.0000")));
            balance += m.received - m.paid;
            received += m.received;
            paid += m.paid;
            QCOMPARE(m.balance, balance);
        }
        QCOMPARE(heading.value(0), QStringLiteral("G-01  สะพาน"));
        // The heading rounds the finished sum to satang, not the single months, and the expected
        // text is formed the same way.
        QVERIFY2(heading.value(1).contains(
                     QStringLiteral("รับแล้ว %1").arg(received.roundedToSatang().toDisplayString())),
                 qPrintable(heading.value(1)));
        QVERIFY(heading.value(1).contains(
            QStringLiteral("จ่ายแล้ว %1").arg(paid.roundedToSatang().toDisplayString())));
    }

    // The heading's totals are exact however large the months' sums grow: one month's sum past
    // what one amount holds, and many months each within it whose total is not.
    void chartTotalsPastTheLimit_data()
    {
        QTest::addColumn<int>("receipts");
        QTest::addColumn<int>("months");
        QTest::addColumn<int>("payments");
        QTest::addColumn<QString>("heading");
        // Ten times 99,999,999,999,999.99 is 999,999,999,999,999.90, three times is
        // 299,999,999,999,999.97, and the difference is 699,999,999,999,999.93. Floating point
        // would already lose the satang in the sums further down, so they show whether the
        // arithmetic is exact.
        QTest::newRow("ten of the largest in one month")
            << 10 << 1 << 3
            << "ค่าก่อสร้าง 1,000.00   รับแล้ว 999,999,999,999,999.90   จ่ายแล้ว 299,999,999,999,999.97   "
               "คงเหลือ 699,999,999,999,999.93";
        QTest::newRow("a thousand of the largest in one month")
            << 1000 << 1 << 0
            << "ค่าก่อสร้าง 1,000.00   รับแล้ว 99,999,999,999,999,990.00   จ่ายแล้ว 0.00   "
               "คงเหลือ 99,999,999,999,999,990.00";
        QTest::newRow("the largest in each of a hundred months")
            << 100 << 100 << 1
            << "ค่าก่อสร้าง 1,000.00   รับแล้ว 9,999,999,999,999,999.00   จ่ายแล้ว 99,999,999,999,999.99   "
               "คงเหลือ 9,899,999,999,999,999.01";
    }
    void chartTotalsPastTheLimit()
    {
        QFETCH(int, receipts);
        QFETCH(int, months);
        QFETCH(int, payments);
        QFETCH(QString, heading);
        const qint32 project = addProject(m_db, QStringLiteral("C-09"), QStringLiteral("เขื่อน"));
        // MariaDB's seq_1_to_N tables supply the rows. The remainder spreads them over the months:
        // with 1 month they all fall in January 2020, while with 100 the numbers 1 to 100 give the
        // offsets 0 to 99 once each, up to April 2028.
        TestDb::exec(m_db,
                     QStringLiteral("insert into receive (project_id, receive_date, receive_value) select "
                                    "%1, '2020-01-01' + interval (seq % %2) month, 99999999999999.99 "
                                    "from seq_1_to_%3")
                         .arg(project)
                         .arg(months)
                         .arg(receipts));
        if (payments > 0)
            TestDb::exec(
                m_db,
                QStringLiteral("insert into payments (project_id, pay_to, pay_date, pay_detail, pay_value) "
                               "select %1, 'ผู้รับ', '2020-01-01', 'งวด', 99999999999999.99 "
                               "from seq_1_to_%2")
                    .arg(project)
                    .arg(payments));
        ProjectChartHeader header{
            project,           QStringLiteral("C-09"), QStringLiteral("เขื่อน"), Money::fromBaht(1000),
            QDate(2020, 1, 1), QDate(2020, 12, 31)};
        // The project's end in the header is December 2020, so the hundred-month case also depends
        // on later money extending the months.
        TProjectChartForm chart(*m_module, header);
        chart.Load_Data();
        QCOMPARE(chart.Chart->heading().value(1), heading);
        // Where each month is within one amount's range, the running balance reaches the same total.
        if (months > 1)
            QCOMPARE(chart.Chart->months().constLast().balance.toDisplayString(),
                     heading.section(QStringLiteral("คงเหลือ "), 1));
    }

    // The chart is saved as a PNG picture under the proposed name; a failed save leaves nothing.
    void chartPicture()
    {
        // The project covers the twelve months of 2024, with one receipt and one payment in
        // different months, so bars of both kinds have to be drawn.
        const qint32 project = addProject(m_db, QStringLiteral("C-01"), QStringLiteral("อาคาร"));
        addReceipt(m_db, project, QDate(2024, 3, 1), QStringLiteral("600"));
        addPayment(m_db, project, QDate(2024, 5, 1), QStringLiteral("200"));
        ProjectChartHeader header{
            project,           QStringLiteral("C-01"), QStringLiteral("อาคาร"), Money::fromBaht(1000),
            QDate(2024, 1, 1), QDate(2024, 12, 31)};
        TProjectChartForm chart(*m_module, header);
        chart.Load_Data();
        chart.show();
        QCOMPARE(chart.Chart->months().size(), 12);
        QCOMPARE(chart.Chart->accessibleName(), QStringLiteral("กราฟโครงการ"));

        const QString path = answerSave(QStringLiteral("chart.png"));
        Msg::Recorder rec;
        QTest::mouseClick(chart.BtnSavePng, Qt::LeftButton);
        QCOMPARE(rec.texts(), QStringList());
        QCOMPARE(m_asked.proposedName, QStringLiteral("กราฟโครงการ.png"));
        QCOMPARE(m_asked.defaultSuffix, QStringLiteral("png"));
        // The format is detected from the file's content, so a picture of another kind under a
        // .png name would be noticed.
        QImageReader reader(path);
        QCOMPARE(reader.format(), QByteArray("png"));
        const QImage image = reader.read();
        QVERIFY(image.width() >= 900 && image.height() >= 520);
        // Bars in the money's colours are on the picture.
        bool green = false, red = false;
        // Looking at one pixel in four is enough for areas as large as bars. The colours must
        // match exactly, so blended pixels at the edges do not count, only the filled inside.
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2) {
                const QColor c = image.pixelColor(x, y);
                green = green || c == QColor(0x2e, 0x9d, 0x4a);
                red = red || c == QColor(0xd4, 0x3a, 0x3a);
            }
        QVERIFY(green && red);

        // The picture saved above is a file, not a folder, so nothing can be created below it and
        // this second save has to fail.
        const QString blocked = m_dir.filePath(QStringLiteral("chart.png/inside.png"));
        GridExport::setSaveDialogHook([&](QWidget *, const GridExport::SaveRequest &) { return blocked; });
        // Forgets what was recorded so far, so that the single message counted below belongs to
        // the second save.
        rec.clear();
        QTest::mouseClick(chart.BtnSavePng, Qt::LeftButton);
        QCOMPARE(rec.shown().size(), 1);
        QCOMPARE(rec.shown()[0].icon, Msg::Icon::Error);
        QVERIFY(!QFile::exists(blocked));
    }
};

// Supplies main() with an application object and runs the private slots as tests. The .moc file is
// included after it because the class with Q_OBJECT is declared in a .cpp file and not in a
// header.
QTEST_MAIN(TestReport)
#include "tst_report.moc"
