/*
 * Checks a project's statement from the database through to the saved PDF and workbook. Before
 * each case a new database gets a fixed set of receipts and payments around March 2024, and a data
 * module is connected to it. Some cases click through the real forms and dialogs and read the
 * saved files back with other programs. Others call ProjectStatements directly and compare its
 * rows, balances and totals with SQL run on the same tables, or with figures worked out by hand.
 * The rest cover a deleted project, a missing price, very large sums, a read that is stopped, and
 * the rounding of percentages.
 */
#include "DateSearchU.h"
#include "DateText.h"
#include "GridExport.h"
#include "LedgerDriver.h"
#include "LedgerFixture.h"
#include "MessageRecorder.h"
#include "PaymentU.h"
#include "PdfText.h"
#include "ProjectStatement.h"
#include "ProjectU.h"
#include "ReceiveU.h"
#include "StatementPrint.h"
#include "TestDb.h"
#include "core/DBModule.h"

#include <QAction>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace LedgerFixture;

namespace {

// The usual range of the cases. init places money on both of these days, so a range that left out
// either end would change the results.
const QDate From(2024, 3, 1);
const QDate To(2024, 3, 31);

// Gives yyyy-MM-dd, the form used for the date literals in the SQL and for comparing with the
// dates the server returns.
QString isoOf(const QDate &d)
{
    return d.toString(Qt::ISODate);
}

// A workbook's first sheet as xlrd reads it, a line a row, cells apart by tabs: dates as ISO
// dates, numbers with four decimals, a formula's stored value as its number.
QStringList xlsRows(const QString &path)
{
    // The number of sheets is printed first, so in the result index 0 is that count, index 1 the
    // heading row and index 2 the first row below it.
    const QString script = QStringLiteral(
        "import sys, xlrd\n"
        "b = xlrd.open_workbook(sys.argv[1])\n"
        "s = b.sheet_by_index(0)\n"
        "print(b.nsheets)\n"
        "for r in range(s.nrows):\n"
        "    out = []\n"
        "    for c in s.row(r):\n"
        "        if c.ctype == xlrd.XL_CELL_DATE:\n"
        "            out.append(xlrd.xldate.xldate_as_datetime(c.value, b.datemode).date().isoformat())\n"
        "        elif c.ctype == xlrd.XL_CELL_NUMBER:\n"
        "            out.append('%.4f' % c.value)\n"
        "        else:\n"
        "            out.append(str(c.value))\n"
        "    print('\\t'.join(out))\n");
    QProcess p;
    // Debian's python3-xlrd is for the system's python, whatever python3 comes first in PATH.
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3"))
                               ? QStringLiteral("/usr/bin/python3")
                               : QStringLiteral("python3");
    // Passed as an argument list without a shell, so the path needs no quoting; after -c the
    // script finds it in sys.argv[1].
    p.start(python, {QStringLiteral("-c"), script, path});
    // A failed run returns the error text as the single row, so the comparison that then fails
    // shows what Python said.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {QString::fromUtf8(p.readAllStandardError())};
    // Empty lines are dropped, but a row of empty cells still holds its tabs and is kept. The
    // lines are not trimmed, as leading tabs stand for empty first cells.
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// A project's statement: its rows, running balance and totals against what the server itself
// computes from the tables, for money before, in and after the range.
class TestStatement : public QObject
{
    Q_OBJECT

    QString m_db;
    // Made anew by init and released by cleanup, so connection() is valid only between the two.
    std::unique_ptr<TDataModule1> m_module;
    qint32 m_project = 0;

    Connection &connection() { return *m_module->UniConnection1; }

    // Reads the project again on each call, so a change made to it by SQL just before is seen.
    // Since the function returns a value, the plain return of QVERIFY does not fit; qFatal ends
    // the whole test program instead.
    ProjectStatement readStatement(const QDate &from = From, const QDate &to = To)
    {
        const auto project = ProjectStatements::readProject(connection(), m_project);
        if (!project) qFatal("the project is not there");
        const auto s = ProjectStatements::read(connection(), *project, from, to);
        if (!s) qFatal("the read stopped");
        return *s;
    }

    // The server's own running balance: the balance brought forward plus the window's sum.
    QStringList oracleEntries(const QDate &from, const QDate &to)
    {
        // Receipts less payments before the first day. A sum over no rows is NULL in SQL, and
        // IFNULL turns it into 0 so that the subtraction still gives a number.
        const QString bf =
            QStringLiteral("(select IFNULL((select sum(receive_value) from receive where project_id = %1 and "
                           "receive_date < '%2'),0) - IFNULL((select sum(pay_value) from payments where "
                           "project_id = %1 and pay_date < '%2'),0))")
                .arg(m_project)
                .arg(isoOf(from));
        // Receipts get k = 1 and payments k = 2, so on one day receipts come first, then the lower
        // id. Date, k and id together are unique, which makes the window sum grow one row at a
        // time. The balance brought forward goes in as %4, already filled with its own values.
        return TestDb::rows(
            m_db,
            QStringLiteral("select d, k, id, amount, %4 + sum(if(k = 1, amount, -amount)) over (order by d, "
                           "k, id) from (select receive_date d, 1 k, receive_id id, receive_value amount "
                           "from receive where project_id = %1 and receive_date >= '%2' and receive_date "
                           "<= '%3' union all select pay_date, 2, pay_id, pay_value from payments where "
                           "project_id = %1 and pay_date >= '%2' and pay_date <= '%3') x order by d, k, id")
                .arg(m_project)
                .arg(isoOf(from), isoOf(to), bf));
    }

private Q_SLOTS:
    // Runs before each case, so a case may change or delete data without affecting the next. The
    // money before March comes to 100.1000 - 30.0500 = 70.0500. March adds receipts of 479.5000
    // and payments of 361.3515, which leaves 188.1985.
    void init()
    {
        m_db = TestDb::freshDatabase();
        m_module = std::make_unique<TDataModule1>(TestDb::rootConfig(m_db));
        // The slash in the code matters later: it has to be replaced in the proposed file names.
        m_project = addProject(m_db, QStringLiteral("ก-2567/03"), QStringLiteral("ก่อสร้างอาคารเรียน"));
        const qint32 other = addProject(m_db, QStringLiteral("ข-1"), QStringLiteral("โครงการอื่น"));
        TestDb::exec(m_db, QStringLiteral("insert into category (cate_id, category) values (1, 'ค่าวัสดุ'), "
                                          "(2, 'ค่าแรง')"));
        // Before the range.
        addReceipt(m_db, m_project, QDate(2024, 1, 5), QStringLiteral("100.1000"));
        addPayment(m_db, m_project, QDate(2024, 2, 29), QStringLiteral("30.0500"), QStringLiteral("1"));
        // In it, on its first and last days, a receipt and payments on one day, categories known,
        // none and gone, amounts to the ten-thousandth, a negative one.
        addPayment(m_db, m_project, From, QStringLiteral("10.0001"), QStringLiteral("2"));
        addReceipt(m_db, m_project, From, QStringLiteral("500"));
        addPayment(m_db, m_project, QDate(2024, 3, 15), QStringLiteral("0.0003"), QStringLiteral("1"));
        // Without a category. The payment of 20 March names category 99, which does not exist;
        // both end up in the group without a name, 250.2500 + 99.9900 = 350.2400.
        addPayment(m_db, m_project, QDate(2024, 3, 15), QStringLiteral("250.2500"));
        addPayment(m_db, m_project, QDate(2024, 3, 20), QStringLiteral("99.9900"), QStringLiteral("99"));
        addReceipt(m_db, m_project, QDate(2024, 3, 20), QStringLiteral("-20.5"));
        addPayment(m_db, m_project, To, QStringLiteral("1.1111"), QStringLiteral("1"));
        // After it, another project's in it, and a receipt without a date.
        addReceipt(m_db, m_project, QDate(2024, 4, 1), QStringLiteral("7777"));
        addPayment(m_db, m_project, QDate(2024, 4, 1), QStringLiteral("8888"), QStringLiteral("1"));
        addReceipt(m_db, other, QDate(2024, 3, 10), QStringLiteral("123"));
        addPayment(m_db, other, QDate(2024, 3, 10), QStringLiteral("456"), QStringLiteral("1"));
        // A NULL date fails each comparison in SQL, so this 5 belongs neither to the balance
        // brought forward nor to the range.
        TestDb::exec(m_db,
                     QStringLiteral("insert into receive (project_id, receive_value, receive_text) values "
                                    "(%1, 5, 'ไม่มีวันที่')")
                         .arg(m_project));
    }
    // Also runs after a failed case. The hook must go because it holds references to local
    // variables of the case that set it, and the default locale because it applies to the whole
    // program.
    void cleanup()
    {
        GridExport::setSaveDialogHook({});
        QLocale::setDefault(QLocale::c());
        m_module.reset();
    }

    // From the project list's entry: the range dialog starts at the contract's start and today;
    // the preview saves the PDF and the workbook, read back by pdftotext and xlrd.
    void fromTheProjectList_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("Thai desktop") << "th_TH";
        QTest::newRow("C desktop") << "C";
    }
    void fromTheProjectList()
    {
        QFETCH(QString, locale);
        // The expected texts below are the same for both rows, so neither dates nor numbers may
        // follow the desktop's locale.
        QLocale::setDefault(QLocale(locale));
        TestDb::exec(m_db,
                     QStringLiteral("insert into company (company_name, company_address, tax_id, phone) "
                                    "values ('บริษัท ธรรมศร ก่อสร้าง จำกัด', '99 ถนนพหลโยธิน กรุงเทพฯ', "
                                    "'0105561234567', '02-123-4567')"));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("s.pdf"));
        const QString xls = dir.filePath(QStringLiteral("s.xls"));
        QStringList asked;
        // Stands in for the save dialog. It notes the name proposed and answers with a path in the
        // temporary folder, chosen by the suffix asked for.
        GridExport::setSaveDialogHook([&](QWidget *, const GridExport::SaveRequest &r) {
            asked << r.proposedName;
            return r.defaultSuffix == QLatin1String("pdf") ? pdf : xls;
        });
        TProjectForm list(*m_module);
        QDate shownFrom, shownTo;
        bool previewed = false;
        const Driven d = execDriven<TProjectForm>(list, [&](TProjectForm &f) {
            // Closes the form however the lambda ends. A failing QVERIFY returns from it at once,
            // and the form would otherwise stay open.
            const auto closing = qScopeGuard([&f] { f.close(); });
            // The entry works on the focused row, and the list holds a second project.
            f.grid()->setFocusedRow(f.QryProject->findKey(m_project));
            auto *entry = f.findChild<QToolButton *>(QStringLiteral("MnStatement"));
            QVERIFY(entry);
            QCOMPARE(entry->text(), QStringLiteral("รายงานโครงการ"));
            QCOMPARE(entry->toolTip(), QStringLiteral("รายงานโครงการ"));
            // Both steps are set up before the click, because the dialogs open during it. The
            // proposed dates are noted before they are overwritten and are compared once the form
            // is closed.
            const ModalStep range = whenModal<TDateSearchForm>([&](TDateSearchForm &dialog) {
                shownFrom = dialog.DtpFrom->date();
                shownTo = dialog.DtpTo->date();
                dialog.DtpFrom->setDate(From);
                dialog.DtpTo->setDate(To);
                QTest::mouseClick(dialog.BtnOk, Qt::LeftButton);
            });
            const ModalStep shown = whenModal<QPrintPreviewDialog>([&](QPrintPreviewDialog &preview) {
                // Once its pages are drawn.
                QTRY_VERIFY(!f.isBusy());
                // Stays false if the wait above fails, as QTRY_VERIFY then leaves this step early.
                previewed = true;
                preview.findChild<QAction *>(QStringLiteral("ActStatementPdf"))->trigger();
                preview.findChild<QAction *>(QStringLiteral("ActStatementExcel"))->trigger();
                preview.reject();
            });
            entry->click();
            // Asked right after the click, so by then both dialogs must have been shown and
            // closed.
            QVERIFY(range.ran());
            QVERIFY(shown.ran());
        });
        QVERIFY(d.ran);
        QVERIFY(previewed);
        QCOMPARE(shownFrom, QDate(2024, 1, 1));
        QCOMPARE(shownTo, QDate::currentDate());
        // The slash of ก-2567/03 has become a dash, as it would separate folders in a path. The
        // order, PDF then workbook, is that of the two triggers.
        QCOMPARE(asked, QStringList({QStringLiteral("รายงานโครงการ-ก-2567-03.pdf"),
                                     QStringLiteral("รายงานโครงการ-ก-2567-03.xls")}));
        // The shared range of the ledgers is not the statement's.
        QVERIFY(m_module->DateForm.date() != From);

        const QString text = pdfText(pdf);
        const QString march = DateText::longFormat(From);
        QVERIFY(march.startsWith(QStringLiteral("1 มีนาคม ")));
        // The page shows two decimals, rounded from the exact sums: 361.3515 as 361.35 and
        // 188.1985 as 188.20. The percentages are of the price of 1,000: 361.3515 gives 36.13515,
        // shown as 36.14%. The payments for ค่าวัสดุ are 0.0003 + 1.1111 = 1.1114, shown as 1.11.
        for (const QString &s : {QStringLiteral("รายงานโครงการ"),
                                 QStringLiteral("บริษัท ธรรมศร ก่อสร้าง จำกัด"),
                                 QStringLiteral("เลขประจำตัวผู้เสียภาษี 0105561234567"),
                                 QStringLiteral("โครงการ ก-2567/03 ก่อสร้างอาคารเรียน"),
                                 QStringLiteral("ผู้ว่าจ้าง ผู้ว่าจ้าง"),
                                 QStringLiteral("ค่าก่อสร้าง 1,000.00 บาท"),
                                 QStringLiteral("รายการวันที่ %1 ถึง %2").arg(march, DateText::longFormat(To)),
                                 QStringLiteral("ยอดยกมา 70.05 บาท"),
                                 QStringLiteral("รับ 479.50 บาท"),
                                 QStringLiteral("จ่าย 361.35 บาท"),
                                 QStringLiteral("คงเหลือ 188.20 บาท"),
                                 QStringLiteral("รับ 47.95%"),
                                 QStringLiteral("จ่าย 36.14%"),
                                 QStringLiteral("คงเหลือ 18.82%"),
                                 QStringLiteral("ค่าวัสดุ 1.11 บาท (2 รายการ)"),
                                 QStringLiteral("ค่าแรง 10.00 บาท (1 รายการ)"),
                                 QStringLiteral("ไม่ระบุหมวดหมู่ 350.24 บาท (2 รายการ)"),
                                 DateText::format(From),
                                 DateText::format(To),
                                 QStringLiteral("ปูนซีเมนต์"),
                                 QStringLiteral("570.05"),
                                 QStringLiteral("-20.50"),
                                 QStringLiteral("188.20"),
                                 QStringLiteral("หน้า 1 / 1")})
            QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" not in:\n") + text));
        // The receipt of 1 April and the other project's payment must not be on the page.
        QVERIFY(!text.contains(QStringLiteral("7,777.00")));
        QVERIFY(!text.contains(QStringLiteral("456.00")));

        const QStringList rows = xlsRows(xls);
        // value() gives an empty string past the end, so a short result fails the comparison
        // instead of stopping the program.
        QCOMPARE(rows.value(0), QStringLiteral("1"));
        QCOMPARE(rows.value(1), QStringLiteral("วันที่\tรับ/จ่าย\tรายการ\tจ่ายให้\tหมวดหมู่\tรับ\tจ่าย\tคงเหลือ"));
        QCOMPARE(rows.value(2), QStringLiteral("\t\tยอดยกมา\t\t\t\t\t70.0500"));
        QCOMPARE(rows.value(3), QStringLiteral("2024-03-01\tรับ\tค่าจ้างงวดที่ 1\t\t\t500.0000\t\t570.0500"));
        // The workbook keeps the four decimals that the page rounds away: 570.0500 - 10.0001 =
        // 560.0499.
        QCOMPARE(rows.value(4),
                 QStringLiteral("2024-03-01\tจ่าย\tปูนซีเมนต์\tร้านวัสดุ\tค่าแรง\t\t10.0001\t560.0499"));
        // The sheet count and the heading, the balance brought forward, seven entries and the
        // totals.
        QCOMPARE(rows.size(), 2 + 1 + 7 + 1);
        // The totals row fills the received and paid columns and leaves the balance cell empty.
        QCOMPARE(rows.constLast(), QStringLiteral("\t\t\t\t\t479.5000\t361.3515\t"));
    }

    // A ledger's entry gives the statement of its own project.
    void fromALedger()
    {
        QTemporaryDir dir;
        const QString xls = dir.filePath(QStringLiteral("l.xls"));
        GridExport::setSaveDialogHook([&](QWidget *, const GridExport::SaveRequest &) { return xls; });
        LedgerDriver::inLedger<TPaymentForm>(
            *m_module, &TPaymentForm::payment_project_id, m_project, [&](TPaymentForm &f) {
                QVERIFY(f.findChild<QToolButton *>(QStringLiteral("MnStatement")));
                const ModalStep range = whenModal<TDateSearchForm>([&](TDateSearchForm &dialog) {
                    // A range after March, so that March's closing balance has to reappear as the
                    // balance brought forward.
                    dialog.DtpFrom->setDate(QDate(2024, 4, 1));
                    dialog.DtpTo->setDate(QDate(2024, 4, 30));
                    QTest::mouseClick(dialog.BtnOk, Qt::LeftButton);
                });
                const ModalStep shown = whenModal<QPrintPreviewDialog>([&](QPrintPreviewDialog &preview) {
                    QTRY_VERIFY(!f.isBusy());
                    preview.findChild<QAction *>(QStringLiteral("ActStatementExcel"))->trigger();
                    preview.reject();
                });
                f.findChild<QToolButton *>(QStringLiteral("MnStatement"))->click();
                QVERIFY(range.ran());
                QVERIFY(shown.ran());
            });
        const QStringList rows = xlsRows(xls);
        // If the script failed, its error text is the one row there is, and this prints it.
        QVERIFY2(rows.size() > 2, qPrintable(rows.join(QLatin1Char('\n'))));
        // 70.0500 + 479.5000 - 361.3515, the figure marchByHand finds at the end of March.
        QCOMPARE(rows.value(2), QStringLiteral("\t\tยอดยกมา\t\t\t\t\t188.1985"));
        // Two entries this time, the receipt and the payment of 1 April.
        QCOMPARE(rows.size(), 2 + 1 + 2 + 1);
    }

    void projectFacts()
    {
        const auto p = ProjectStatements::readProject(connection(), m_project);
        QVERIFY(p);
        QCOMPARE(p->code, QStringLiteral("ก-2567/03"));
        QCOMPARE(p->name, QStringLiteral("ก่อสร้างอาคารเรียน"));
        QCOMPARE(p->client, QStringLiteral("ผู้ว่าจ้าง"));
        QCOMPARE(p->start, QDate(2024, 1, 1));
        QCOMPARE(p->end, QDate(2024, 12, 31));
        QCOMPARE(p->price, std::optional<Money>(Money::fromBaht(1000)));
        // An id that is not in the table gives no value, which is how the forms' entry can tell
        // that a project is gone.
        QVERIFY(!ProjectStatements::readProject(connection(), 999999));
    }

    void rowsAndTotalsAgainstSql_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::newRow("March") << From << To;
        // Both ends count: the receipt and the payment of 1 March are in the range, although it
        // starts and ends on that day.
        QTest::newRow("one day") << From << From;
        QTest::newRow("the whole contract") << QDate(2024, 1, 1) << QDate(2024, 12, 31);
        // No entries and nothing earlier, so the balance brought forward and the totals are zero.
        QTest::newRow("before any money") << QDate(2023, 1, 1) << QDate(2023, 12, 31);
        // No entries, but everything dated is brought forward: 188.1985 + 7777 - 8888 = -922.8015.
        QTest::newRow("after all money") << QDate(2025, 1, 1) << QDate(2025, 12, 31);
        // A reversed range is not an error. It has no entries, and the balance brought forward is
        // the one before 31 March, 188.1985 + 1.1111 = 189.3096.
        QTest::newRow("from after to") << To << From;
    }
    void rowsAndTotalsAgainstSql()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        const ProjectStatement s = readStatement(from, to);

        QStringList ours;
        // Builds the same text as a row from oracleEntries, fields apart by a bar, receipts as 1
        // and payments as 2. Comparing the lists checks order, amounts and running balance
        // together.
        for (const ProjectStatement::Entry &e : s.entries)
            ours << QStringLiteral("%1|%2|%3|%4|%5")
                        .arg(isoOf(e.date))
                        .arg(e.kind == ProjectStatement::Kind::Receipt ? 1 : 2)
                        .arg(e.id)
                        .arg(MoneyTotal(e.amount).toDecimalString(), e.balance.toDecimalString());
        QCOMPARE(ours, oracleEntries(from, to));

        // cmp is a condition with %1 where the date column goes, so one condition serves both
        // receive_date and pay_date.
        const auto sum = [&](const QString &table, const QString &value, const QString &date,
                             const QString &cmp) {
            return TestDb::scalar(m_db,
                                  QStringLiteral("select IFNULL(sum(%2),0) from %1 where project_id = %3 "
                                                 "and %4")
                                      .arg(table, value)
                                      .arg(m_project)
                                      .arg(cmp.arg(date)))
                .toString();
        };
        // Filled in two steps. The first puts the dates in and writes %1 back in its own place;
        // the lambda then replaces that %1 with the column. Passing the three values in one arg
        // call matters, as that call does not look again at text it has just inserted.
        const QString inRange = QStringLiteral("%1 between '%2' and '%3'");
        const QString received =
            sum(QStringLiteral("receive"), QStringLiteral("receive_value"), QStringLiteral("receive_date"),
                inRange.arg(QStringLiteral("%1"), isoOf(from), isoOf(to)));
        const QString paid =
            sum(QStringLiteral("payments"), QStringLiteral("pay_value"), QStringLiteral("pay_date"),
                inRange.arg(QStringLiteral("%1"), isoOf(from), isoOf(to)));
        // The view points into a temporary byte array that lives until the end of this statement,
        // so the text must be parsed within it. The comparison is between exact amounts, not
        // strings, so a plain 0 from IFNULL equals 0.0000.
        QCOMPARE(s.received, *MoneyTotal::parse(QLatin1StringView(received.toLatin1())));
        QCOMPARE(s.paid, *MoneyTotal::parse(QLatin1StringView(paid.toLatin1())));
        const QString before = QStringLiteral("%1 < '%2'").arg(QStringLiteral("%1"), isoOf(from));
        const MoneyTotal forward =
            *MoneyTotal::parse(
                QLatin1StringView(sum(QStringLiteral("receive"), QStringLiteral("receive_value"),
                                      QStringLiteral("receive_date"), before)
                                      .toLatin1())) -
            *MoneyTotal::parse(QLatin1StringView(sum(QStringLiteral("payments"), QStringLiteral("pay_value"),
                                                     QStringLiteral("pay_date"), before)
                                                     .toLatin1()));
        QCOMPARE(s.broughtForward, forward);
        // With no entries the closing balance is the one brought forward; otherwise it is the last
        // entry's.
        QCOMPARE(s.balance(), s.entries.isEmpty() ? forward : s.entries.constLast().balance);

        QStringList categories;
        for (const ProjectStatement::CategoryTotal &c : s.byCategory)
            categories << QStringLiteral("%1|%2|%3")
                              .arg(c.category.isEmpty() ? QStringLiteral("NULL") : c.category,
                                   c.paid.toDecimalString())
                              .arg(c.payments);
        // The left join gives NULL both for a payment without a category and for one whose
        // category is gone, so the server groups them together just as the statement must.
        const QStringList expected = TestDb::rows(
            m_db, QStringLiteral(
                      "select c.category, sum(py.pay_value), count(*) from payments py left join category "
                      "c on c.cate_id = py.category where py.project_id = %1 and py.pay_date between "
                      "'%2' and '%3' group by c.category")
                      .arg(m_project)
                      .arg(isoOf(from), isoOf(to)));
        // The order is checked by hand below.
        categories.sort();
        // Both lists are sorted the same way because the query sets no order.
        QStringList sorted = expected;
        sorted.sort();
        QCOMPARE(categories, sorted);
    }

    // A project another clerk deleted after the list was read: the entry says so and shows nothing.
    void projectGone()
    {
        TProjectForm list(*m_module);
        Msg::Recorder messages;
        const Driven d = execDriven<TProjectForm>(list, [&](TProjectForm &f) {
            const auto closing = qScopeGuard([&f] { f.close(); });
            f.grid()->setFocusedRow(f.QryProject->findKey(m_project));
            // After the list was read and the row focused, so the form still shows a project the
            // database no longer has.
            TestDb::exec(m_db, QStringLiteral("delete from projects where project_id = %1").arg(m_project));
            // Expected not to run. If the dialog did open, rejecting it lets the click return and
            // the check below fail, instead of waiting for a user.
            const ModalStep range =
                whenModal<TDateSearchForm>([](TDateSearchForm &dialog) { dialog.reject(); });
            f.findChild<QToolButton *>(QStringLiteral("MnStatement"))->click();
            QVERIFY(!range.ran());
        });
        QVERIFY(d.ran);
        QCOMPARE(messages.texts(),
                 QStringList{QStringLiteral("ไม่พบโครงการรหัส %1 ในฐานข้อมูลแล้ว").arg(m_project)});
    }

    // Without a construction price (0) the percentages are "-", never a division by zero.
    void noPrice()
    {
        TestDb::exec(
            m_db,
            QStringLiteral("update projects set project_value = 0 where project_id = %1").arg(m_project));
        const Report r = StatementPrint::report(readStatement(), std::nullopt);
        QVERIFY(r.headings.contains(QStringLiteral("ร้อยละของค่าก่อสร้าง: รับ -  จ่าย -  คงเหลือ -")));
        // The amounts are still shown in full; a missing price affects the percentages alone.
        QVERIFY(r.headings.contains(
            QStringLiteral("ยอดยกมา 70.05 บาท  รับ 479.50 บาท  จ่าย 361.35 บาท  คงเหลือ 188.20 บาท")));
        // The balance brought forward and the seven entries. The totals are not among the rows but
        // in the footer.
        QCOMPARE(r.rows.size(), 1 + 7);
        // Index 5 is the received column, counted from 0 in the order of the workbook's headings.
        QCOMPARE(r.footer.value(5), QStringLiteral("479.50"));
    }

    // March in full: the figures as a person checks them.
    void marchByHand()
    {
        const ProjectStatement s = readStatement();
        QCOMPARE(s.broughtForward.toDecimalString(), QStringLiteral("70.0500"));
        QCOMPARE(s.entries.size(), 7);
        QCOMPARE(s.entries[0].kind, ProjectStatement::Kind::Receipt);
        // 70.0500 + 500, the receipt placed before the payment of the same day.
        QCOMPARE(s.entries[0].balance.toDecimalString(), QStringLiteral("570.0500"));
        QCOMPARE(s.entries[1].category, QStringLiteral("ค่าแรง"));
        QCOMPARE(s.entries[1].payee, QStringLiteral("ร้านวัสดุ"));
        QCOMPARE(s.received.toDecimalString(), QStringLiteral("479.5000"));
        QCOMPARE(s.paid.toDecimalString(), QStringLiteral("361.3515"));
        QCOMPARE(s.balance().toDecimalString(), QStringLiteral("188.1985"));
        QCOMPARE(s.byCategory.size(), 3);
        // Thai dictionary order: ค่าแรง (under ร) before ค่าวัสดุ, which the characters' codes reverse.
        QCOMPARE(s.byCategory[0].category, QStringLiteral("ค่าแรง"));
        QCOMPARE(s.byCategory[1].category, QStringLiteral("ค่าวัสดุ"));
        QCOMPARE(s.byCategory[2].category, QString());
        QCOMPARE(s.byCategory[2].paid.toDecimalString(), QStringLiteral("350.2400"));
        // One payment without a category and one with the unknown category 99.
        QCOMPARE(s.byCategory[2].payments, 2);
        // A statement reads down an A4 page.
        QCOMPARE(ReportPrint::pageLayout(StatementPrint::report(s, std::nullopt)).orientation(),
                 QPageLayout::Portrait);
    }

    // Sums past what one amount holds stay exact.
    void sumsPastOneAmount()
    {
        // Each amount has fourteen digits before the point, and three of them need fifteen. The
        // negative payments in February raise the balance brought forward, so both sums go past
        // the limit.
        for (int i = 0; i < 3; ++i) {
            addReceipt(m_db, m_project, QDate(2024, 3, 2), QStringLiteral("99999999999999.9999"));
            addPayment(m_db, m_project, QDate(2024, 2, 2), QStringLiteral("-99999999999999.9999"));
        }
        const ProjectStatement s = readStatement();
        // 3 x 99999999999999.9999 = 299999999999999.9997, plus 479.5000. A double could not hold
        // these nineteen digits exactly.
        QCOMPARE(s.received.toDecimalString(), QStringLiteral("300000000000479.4997"));
        QCOMPARE(s.broughtForward.toDecimalString(), QStringLiteral("300000000000070.0497"));
        // The total cannot be turned back into a single amount, and toMoney says so with no value
        // instead of cutting it off.
        QVERIFY(!s.received.toMoney());
    }

    void stoppedByThePacer()
    {
        // With the seven entries of init the range holds 2,507 rows, enough for the callback to
        // refuse before the end.
        for (int i = 0; i < 2500; ++i)
            TestDb::exec(m_db, QStringLiteral("insert into receive (project_id, receive_date, receive_value) "
                                              "values (%1, '2024-03-05', 1)")
                                   .arg(m_project));
        const auto project = ProjectStatements::readProject(connection(), m_project);
        int asked = 0;
        // Returning false stops the read, which then gives no value. Calls with 0 rows return
        // true, so waiting for the server does not stop it.
        QVERIFY(!ProjectStatements::read(connection(), *project, From, To, [&](int rows) {
            // Not counting the calls while the server works on its answer.
            if (rows > 0) ++asked;
            return rows < 2000;
        }));
        // One call with rows means that the first such report already stood at 2,000 or more, and
        // that none followed the refusal.
        QCOMPARE(asked, 1);
        // The session is there for the next statement.
        QVERIFY(ProjectStatements::read(connection(), *project, From, To));
    }

    void percentages_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("shown");
        QTest::newRow("an eighth") << "125"
                                   << "1000"
                                   << "12.50%";
        QTest::newRow("a third") << "1"
                                 << "3"
                                 << "33.33%";
        QTest::newRow("two thirds") << "2"
                                    << "3"
                                    << "66.67%";
        // 0.0001 / 2 is 0.005 percent, exactly halfway, and goes up to 0.01.
        QTest::newRow("half a hundredth rounds up") << "0.0001"
                                                    << "2"
                                                    << "0.01%";
        // Rounds by size, away from zero: -66.666... becomes -66.67, the mirror of the row above
        // for two thirds.
        QTest::newRow("negative") << "-2"
                                  << "3"
                                  << "-66.67%";
        // -0.00001 percent rounds to zero and must lose its minus sign.
        QTest::newRow("tiny negative is zero") << "-0.0001"
                                               << "1000"
                                               << "0.00%";
        QTest::newRow("more than the price") << "2500000"
                                             << "1000000"
                                             << "250.00%";
        QTest::newRow("zero price") << "5"
                                    << "0"
                                    << "-";
        QTest::newRow("no price") << "5"
                                  << ""
                                  << "-";
        // The result has eighteen digits, all exact; going through a double would lose the last
        // ones.
        QTest::newRow("largest") << "99999999999999.9999"
                                 << "1"
                                 << "9999999999999999.99%";
    }
    void percentages()
    {
        QFETCH(QString, part);
        QFETCH(QString, price);
        QFETCH(QString, shown);
        // An empty text stands for a project without a price, as opposed to a price of 0. Both are
        // shown as a dash.
        const std::optional<Money> p = price.isEmpty() ? std::nullopt : Money::parse(price);
        QCOMPARE(ProjectStatements::percentOf(*MoneyTotal::parse(QLatin1StringView(part.toLatin1())), p),
                 shown);
    }
};

// The cases open forms and a print preview, so a full application object is needed, unlike in the
// two tests without widgets.
QTEST_MAIN(TestStatement)
#include "tst_statement.moc"
