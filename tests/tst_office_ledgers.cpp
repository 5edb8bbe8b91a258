// The ledgers and the category list as the office works them: the columns a clerk reads, an
// order that stays from one load to the next, and who recorded each row.
#include "CategoryEditU.h"
#include "CategoryU.h"
#include "DateSearchU.h"
#include "DateText.h"
#include "DbCheckBox.h"
#include "FindProjectU.h"
#include "GridReport.h"
#include "LedgerDriver.h"
#include "LedgerFixture.h"
#include "PaymentEditU.h"
#include "PaymentU.h"
#include "ProjectEditU.h"
#include "ProjectU.h"
#include "ReceiveEditU.h"
#include "ReceiveU.h"
#include "TestDb.h"
#include "Typing.h"
#include "core/DBModule.h"

#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <memory>

using namespace LedgerFixture;
using namespace LedgerDriver;

namespace {

// Ledger tests that date their records today find them listed without choosing a range; those with
// older records call chooseRange first.
QDate today()
{
    return QDate::currentDate();
}

// The captions of the columns the grid shows, in order.
QStringList shownCaptions(const TListForm &list)
{
    QStringList out;
    // shownColumns gives column numbers of the model, so hidden columns are passed over and each
    // caption is asked of the model by its own number.
    for (int c : list.grid()->shownColumns())
        out << list.grid()->model()->caption(c);
    return out;
}

// The exported workbook's rows as xlrd reads them, each cell's value as text.
QList<QStringList> readWorkbook(const QString &path)
{
    QProcess py;
    // The system's own Python is preferred where it exists; otherwise the one found on the path is
    // used. Whichever runs must have xlrd installed.
    py.start(QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                               : QStringLiteral("python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import json,sys,xlrd\n"
                             "s=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                             "print(json.dumps([[str(c.value) for c in s.row(r)] for r in range(s.nrows)]))"),
              path});
    QList<QStringList> out;
    // A process that did not start, took more than a minute or ended with an error gives an empty
    // list. Callers compare the number of rows before indexing into them, so such a failure shows
    // as a wrong size, with Python's error text in the log.
    if (!py.waitForFinished(60000) || py.exitCode() != 0) {
        qWarning("%s", py.readAllStandardError().constData());
        return out;
    }
    for (const QJsonValue &row : QJsonDocument::fromJson(py.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells << cell.toString();
        out << cells;
    }
    return out;
}

} // namespace

// Qt Test runs init() and cleanup() around each test function, and around each row of a
// data-driven one, so a test starts with a new database that holds one project and may rely on
// exact ids, counts and lists. Records are mostly prepared with LedgerFixture and TestDb, which
// take the database's name, and then read or changed through the real forms, which work on a
// TDataModule1.
class TestOfficeLedgers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The order matters: the database has to exist before the module is configured for it, and the
    // project is written into that same database.
    void init()
    {
        m_db = TestDb::freshDatabase();
        m_module = std::make_unique<TDataModule1>(TestDb::rootConfig(m_db));
        m_project = addProject(m_db, QStringLiteral("สญ.001/2566"), QStringLiteral("ก่อสร้างอาคารเรียน"));
    }
    // Cleanup also runs after a failed test, so the module of one test is gone before init() makes
    // the next database.
    void cleanup() { m_module.reset(); }

    // Rows of equal dates stand in the order they were recorded; earlier dates come first,
    // whatever order the rows were written in.
    void ledgersListByDateThenId()
    {
        const QDate d = today();
        QList<qint32> receipts, payments;
        // The positions 0 to 4 are dated today, yesterday, today, yesterday and two days ago. By
        // date and then id that reads 4, 1, 3, 0, 2, which is the order built by expected below.
        for (int days : {0, -1, 0, -1, -2}) {
            receipts << addReceipt(m_db, m_project, d.addDays(days), QStringLiteral("100"));
            payments << addPayment(m_db, m_project, d.addDays(days), QStringLiteral("100"));
        }
        auto expected = [](const QList<qint32> &ids) {
            return QStringList{QString::number(ids[4]), QString::number(ids[1]), QString::number(ids[3]),
                               QString::number(ids[0]), QString::number(ids[2])};
        };
        // The second pass opens both ledgers again: an order that came out right by chance on the
        // first load would have to do so twice.
        for (int pass = 0; pass < 2; ++pass) {
            inLedger<TReceiveForm>(
                *m_module, &TReceiveForm::receive_project_id, m_project, [&](TReceiveForm &f) {
                    chooseRange(f, d.addDays(-2), d);
                    QCOMPARE(listedValues(f, QStringLiteral("receive_id")), expected(receipts));
                });
            inLedger<TPaymentForm>(
                *m_module, &TPaymentForm::payment_project_id, m_project, [&](TPaymentForm &f) {
                    chooseRange(f, d.addDays(-2), d);
                    QCOMPARE(listedValues(f, QStringLiteral("pay_id")), expected(payments));
                });
        }
    }

    // Categories stand by name as the server compares names (Thai letters in their order, case
    // aside), then by id.
    void categoriesListByName()
    {
        // The ids are deliberately out of step with the names. Two categories share the name
        // ขนส่ง, so there the id decides and 2 stands before 6.
        TestDb::exec(m_db, QStringLiteral("insert into category (cate_id, category) values (1, 'ค่าแรง'), "
                                          "(2, 'ขนส่ง'), (3, 'b งานไฟฟ้า'), (4, 'A งานประปา'), (5, 'ก่ออิฐ'), "
                                          "(6, 'ขนส่ง')"));
        TCategoryForm list(*m_module);
        const Driven d = execDriven<TCategoryForm>(list, [&](TCategoryForm &l) {
            QCOMPARE(listedValues(l, QStringLiteral("cate_id")), (QStringList{"4", "3", "5", "2", "6", "1"}));
            l.close();
        });
        // The comparisons sit in the lambda; if it had not run they would be skipped without a
        // failure, so this line makes sure it did.
        QVERIFY(d.ran);
    }

    // The receipt ledger reads what each receipt was for, after the amount; the project's name,
    // which the header shows once, starts hidden and stays out of the export and the report.
    void receiptColumns()
    {
        addReceipt(m_db, m_project, today(), QStringLiteral("2500"), QStringLiteral("ค่างวดที่ 2"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.xls"));
        // A QCOMPARE that fails inside a lambda leaves just the lambda. The values are therefore
        // carried out in these lists and compared in the body of the test.
        QStringList captions, reportCaptions, texts;
        inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, m_project, [&](TReceiveForm &f) {
            captions = shownCaptions(f);
            texts = listedValues(f, QStringLiteral("receive_text"));
            for (const ReportColumn &c : f.report().columns)
                reportCaptions << c.caption;
            // The file is written while the ledger is open and read after it has closed. The
            // temporary directory lives until the test ends and then takes the file with it.
            exportTo(f, path);
        });
        // One list serves the grid, the report and the workbook, so a column that is hidden in one
        // and left in another fails the test. The project's name is absent from it.
        const QStringList expected{"รหัส", "วันที่รับ", "ยอดเงินรับ", "รับเงินค่า", "ผู้บันทึก"};
        QCOMPARE(captions, expected);
        QCOMPARE(reportCaptions, expected);
        QCOMPARE(texts, QStringList{"ค่างวดที่ 2"});
        const QList<QStringList> book = readWorkbook(path);
        // The captions, the receipt, the footer's total.
        QCOMPARE(book.size(), 3);
        QCOMPARE(book[0], expected);
        QCOMPARE(book[1][3], QStringLiteral("ค่างวดที่ 2"));
        // The footer puts the total under the amount, column 2. With a single receipt of 2500 it
        // equals that receipt, and it is compared as a number because the cell reads "2500.0".
        QCOMPARE(book[2][2].toDouble(), 2500.0);
    }

    // The payment ledger names each payment's category and type and shows its requisition
    // number; a payment whose category or type is gone still lists, with the name empty.
    void paymentColumns()
    {
        TestDb::exec(m_db, QStringLiteral("insert into category (cate_id, category) values (7, 'ค่าแรง'), "
                                          "(8, 'ค่าวัสดุ')"));
        TestDb::exec(m_db, QStringLiteral("insert into payment_type (payment_type_id, payment_type_name) "
                                          "values (1, 'เงินสด'), (2, 'เช็ค')"));
        // The first payment has a category and a type that both exist. The second has category 8,
        // which is deleted below, and type 9, which was not inserted. The third passes neither.
        addPayment(m_db, m_project, today(), QStringLiteral("100"), QStringLiteral("7"), QStringLiteral("2"));
        addPayment(m_db, m_project, today(), QStringLiteral("200"), QStringLiteral("8"), QStringLiteral("9"));
        addPayment(m_db, m_project, today(), QStringLiteral("300"));
        // The category goes after the payment that uses it was written. The payment must still
        // list, so the query behind the ledger may not drop rows that find no matching category.
        TestDb::exec(m_db, QStringLiteral("delete from category where cate_id = 8"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.xls"));
        QStringList captions, reportCaptions, categories, types, refs;
        int rows = 0;
        inLedger<TPaymentForm>(*m_module, &TPaymentForm::payment_project_id, m_project, [&](TPaymentForm &f) {
            captions = shownCaptions(f);
            rows = f.grid()->shownRowCount();
            const TableModel *m = f.grid()->model();
            for (int r = 0; r < rows; ++r) {
                // Cells are found by field name and not by position, so the loop does not depend
                // on the order of the columns.
                categories << m->displayText(r, m->columnOf(QStringLiteral("category_name")));
                types << m->displayText(r, m->columnOf(QStringLiteral("payment_type_name")));
                refs << m->displayText(r, m->columnOf(QStringLiteral("draw_ref_no")));
            }
            for (const ReportColumn &c : f.report().columns)
                reportCaptions << c.caption;
            // The search finds a payment by its category's name.
            f.grid()->applySearch(QStringLiteral("ค่าแรง"));
            QCOMPARE(f.grid()->shownRowCount(), 1);
            // The search is cleared again so that the export starts from the full list of three
            // payments.
            f.grid()->applySearch(QString());
            exportTo(f, path);
        });
        const QStringList expected{"รหัส",     "วันที่จ่าย", "จ่ายให้",        "มูลค่า",
                                   "คำอธิบาย", "หมวดหมู่", "ประเภทการจ่าย", "เลขที่ใบเบิก"};
        QCOMPARE(captions, expected);
        QCOMPARE(reportCaptions, expected);
        QCOMPARE(rows, 3);
        QCOMPARE(categories, (QStringList{"ค่าแรง", "", ""}));
        QCOMPARE(types, (QStringList{"เช็ค", "", ""}));
        // The calls above pass no requisition number; REQ-1 is what addPayment writes by itself.
        QCOMPARE(refs, (QStringList{"REQ-1", "REQ-1", "REQ-1"}));
        const QList<QStringList> book = readWorkbook(path);
        // Five rows are the captions, three payments and the footer.
        QCOMPARE(book.size(), 5);
        QCOMPARE(book[0], expected);
        // The footer's amount is 100 + 200 + 300. Column 3 holds the amount here, where the
        // receipt ledger has it in column 2.
        QCOMPARE(book[4][3].toDouble(), 600.0);
        // mid(5) takes the last three columns: category, type and requisition number.
        QCOMPARE(book[1].mid(5), (QStringList{"ค่าแรง", "เช็ค", "REQ-1"}));
        QCOMPARE(book[2].mid(5), (QStringList{"", "", "REQ-1"}));
    }

    // New receipts and payments record the database user the session logs in as; an edit by
    // another clerk keeps the name recorded; rows written before stay as they were.
    void recordsTheSessionsUser()
    {
        // These are real accounts on the database server, because the name to be recorded is the
        // one the session logs in with.
        TestDb::createUser(QStringLiteral("somchai"), QStringLiteral("pw-somchai-1"));
        TestDb::createUser(QStringLiteral("malee"), QStringLiteral("pw-malee-1"));
        // This row is written by the fixture and not through a form. It stands for an older record
        // and must come out unchanged at the end.
        const qint32 old = addReceipt(m_db, m_project, today(), QStringLiteral("10"));
        // Adds one receipt and one payment through the dialogs, over a connection of its own
        // logged in as the given user. The module lives as long as the call, and m_module stays
        // connected beside it.
        auto add = [&](const QString &user, const QString &password) {
            TDataModule1 module(TestDb::tcpConfig(m_db, user, password));
            inLedger<TReceiveForm>(module, &TReceiveForm::receive_project_id, m_project,
                                   [&](TReceiveForm &f) {
                                       // With true, viaDialog opens the dialog for a new record;
                                       // with false, as in the edits below, it opens on the
                                       // focused row.
                                       viaDialog<TReceiveEditForm>(f, true, [&](TReceiveEditForm &e) {
                                           retype(e.SPReceiveMoney, QStringLiteral("700"));
                                           attemptSave(e, e.SPReceiveMoney);
                                       });
                                   });
            inLedger<TPaymentForm>(module, &TPaymentForm::payment_project_id, m_project,
                                   [&](TPaymentForm &f) {
                                       viaDialog<TPaymentEditForm>(f, true, [&](TPaymentEditForm &e) {
                                           retype(e.SPPaymentMoney, QStringLiteral("700"));
                                           attemptSave(e, e.SPPaymentMoney);
                                       });
                                   });
        };
        add(QStringLiteral("somchai"), QStringLiteral("pw-somchai-1"));
        // Another clerk edits both rows.
        {
            TDataModule1 module(
                TestDb::tcpConfig(m_db, QStringLiteral("malee"), QStringLiteral("pw-malee-1")));
            inLedger<TReceiveForm>(module, &TReceiveForm::receive_project_id, m_project,
                                   [&](TReceiveForm &f) {
                                       // Rows stand by date and then id, so the last one is the
                                       // receipt just added and not the older one, which has to
                                       // stay untouched.
                                       f.grid()->setFocusedRow(f.dataset()->rowCount() - 1);
                                       viaDialog<TReceiveEditForm>(f, false, [&](TReceiveEditForm &e) {
                                           retype(e.SPReceiveMoney, QStringLiteral("750"));
                                           attemptSave(e, e.SPReceiveMoney);
                                       });
                                   });
            inLedger<TPaymentForm>(module, &TPaymentForm::payment_project_id, m_project,
                                   [&](TPaymentForm &f) {
                                       // There is a single payment in this ledger, so no row needs
                                       // to be chosen first.
                                       viaDialog<TPaymentEditForm>(f, false, [&](TPaymentEditForm &e) {
                                           retype(e.SPPaymentMoney, QStringLiteral("750"));
                                           attemptSave(e, e.SPPaymentMoney);
                                       });
                                   });
        }
        // The database is new, so the added receipt has the id after the old one. 750 proves that
        // malee's edit was saved, and somchai beside it proves that the edit left the recorded
        // name alone.
        QCOMPARE(TestDb::rows(m_db, "select receive_id, receive_value, receive_user from receive order by 1"),
                 (QStringList{QStringLiteral("%1|10.0000|admin").arg(old),
                              QStringLiteral("%1|750.0000|somchai").arg(old + 1)}));
        QCOMPARE(TestDb::rows(m_db, "select pay_value, pay_user from payments"),
                 QStringList{"750.0000|somchai"});
        // The ledger shows who recorded each row.
        QStringList shown;
        // The names are read through m_module, a session that belongs to neither clerk, so they
        // come from the rows and not from whoever is looking.
        inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, m_project, [&](TReceiveForm &f) {
            shown = listedValues(f, QStringLiteral("receive_user"));
        });
        QCOMPARE(shown, (QStringList{"admin", "somchai"}));
    }

    // A dialog opened for a new record says it adds; one opened on a record keeps its caption.
    void addDialogsSayAdd()
    {
        const qint32 receipt = addReceipt(m_db, m_project, today(), QStringLiteral("10"));
        const qint32 payment = addPayment(m_db, m_project, today(), QStringLiteral("10"));
        TestDb::exec(m_db, QStringLiteral("insert into category (cate_id, category) values (3, 'ค่าแรง')"));
        // Takes a function that makes the dialog, not a dialog, so that the new and the existing
        // case each get one of their own. If a dialog does not open, its caption is missing from
        // the list and the comparison fails.
        auto both = [&](auto makeDialog, qint32 id) {
            QStringList out;
            {
                auto d = makeDialog();
                if (d->openNew()) out << d->windowTitle();
            }
            {
                auto d = makeDialog();
                if (d->openExisting(id)) out << d->windowTitle();
            }
            return out;
        };
        QCOMPARE(both([&] { return std::make_unique<TProjectEditForm>(*m_module); }, m_project),
                 (QStringList{"เพิ่มโครงการ", "แก้ไขโครงการ"}));
        QCOMPARE(both([&] { return std::make_unique<TReceiveEditForm>(*m_module); }, receipt),
                 (QStringList{"เพิ่มรายการรับเงิน", "แก้ไขรายละเอียดการรับเงิน"}));
        // On an existing record the payment dialog speaks of details, without the word แก้ไข that
        // the other three dialogs use.
        QCOMPARE(both([&] { return std::make_unique<TPaymentEditForm>(*m_module); }, payment),
                 (QStringList{"เพิ่มรายการจ่ายเงิน", "รายละเอียดการจ่ายเงิน"}));
        QCOMPARE(both([&] { return std::make_unique<TCategoryEditForm>(*m_module); }, 3),
                 (QStringList{"เพิ่มหมวดหมู่", "แก้ไขหมวดหมู่"}));
    }

    // The delete question names the record it deletes, on a second line; a project that still
    // has receipts or payments says how many, and that they stay.
    void deleteSaysWhatItDeletes()
    {
        // A fixed date, so that the expected question does not change with the day of the run. It
        // lies in the past, which is why both ledgers below choose their range first.
        const QDate d(2023, 5, 17);
        addReceipt(m_db, m_project, d, QStringLiteral("1500.5"));
        addPayment(m_db, m_project, d, QStringLiteral("2500"));
        addPayment(m_db, m_project, d.addDays(1), QStringLiteral("10"));
        // A second project without receipts or payments shows that the added lines about them
        // appear only where there are some.
        const qint32 bare = addProject(m_db, QStringLiteral("สญ.002/2566"), QStringLiteral("ถนน คสล."));
        // With these three categories the database holds eight records: one receipt, two payments,
        // two projects and three categories. The test ends by counting them again.
        TestDb::exec(m_db, QStringLiteral("insert into category (cate_id, category) values (3, 'ค่าแรง'), "
                                          "(4, 'ก่ออิฐ'), (5, 'ขนส่ง')"));
        const QString date = DateText::format(d);
        // Focuses the row with the given key, starts the delete action and returns the first
        // message shown. The answer No is queued beforehand because the question comes up inside
        // ActDeleteExecute. value(0) gives an empty string if nothing was asked, so a missing
        // question fails the comparison instead of reading past the list.
        auto question = [](TListForm &f, const QVariant &key) {
            f.grid()->setFocusedRow(f.dataset()->findKey(key));
            Msg::Recorder rec;
            rec.answerNext(Msg::Answer::No);
            f.ActDeleteExecute();
            return rec.texts().value(0);
        };
        QString receipt, payment, project, bareProject, category;
        inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, m_project, [&](TReceiveForm &f) {
            chooseRange(f, d, d.addDays(1));
            receipt = question(f, f.dataset()->value(0, f.dataset()->indexOf(QStringLiteral("receive_id"))));
        });
        inLedger<TPaymentForm>(*m_module, &TPaymentForm::payment_project_id, m_project, [&](TPaymentForm &f) {
            chooseRange(f, d, d.addDays(1));
            // Row 0 is the earlier of the two payments, since the ledger lists by date. The
            // question must therefore name the 2,500.00 of the first day and not the 10 of the day
            // after.
            payment = question(f, f.dataset()->value(0, f.dataset()->indexOf(QStringLiteral("pay_id"))));
        });
        {
            TProjectForm f(*m_module);
            f.show();
            project = question(f, m_project);
            bareProject = question(f, bare);
        }
        {
            TCategoryForm f(*m_module);
            f.show();
            // Sorted otherwise than the list reads, the question still names the focused row.
            f.grid()->view()->sortByColumn(f.grid()->model()->columnOf(QStringLiteral("category")),
                                           Qt::DescendingOrder);
            // By name the list reads ก่ออิฐ, ขนส่ง, ค่าแรง. The descending sort moves key 3 from
            // the last place to the first, so a question that mixed up sorted and unsorted row
            // numbers would name ก่ออิฐ.
            category = question(f, 3);
        }
        QCOMPARE(receipt, QStringLiteral("ยืนยันการลบ\n%1 1,500.50").arg(date));
        // The payee's name is not passed to addPayment above; it is the one the fixture writes.
        QCOMPARE(payment, QStringLiteral("ยืนยันการลบ\n%1 ร้านวัสดุ 2,500.00").arg(date));
        QCOMPARE(project, QStringLiteral("ยืนยันการลบ\nสญ.001/2566 ก่อสร้างอาคารเรียน\n"
                                         "โครงการนี้มีรายการรับเงิน 1 รายการ และรายการจ่ายเงิน 2 รายการ "
                                         "ซึ่งจะยังคงอยู่ในฐานข้อมูล"));
        QCOMPARE(bareProject, QStringLiteral("ยืนยันการลบ\nสญ.002/2566 ถนน คสล."));
        QCOMPARE(category, QStringLiteral("ยืนยันการลบ\nค่าแรง"));
        // Answered No: everything stays.
        QCOMPARE(TestDb::scalar(m_db,
                                "select (select count(*) from receive) + (select count(*) from payments)"
                                " + (select count(*) from projects) + (select count(*) from category)")
                     .toInt(),
                 8);
    }

    // An end date before the start date is caught before anything is written, with the focus on
    // the end date; the same day passes.
    void endBeforeStartIsRefused_data()
    {
        // The test sets the start to 1 June 2024, and the rows place the end around it. The row a
        // year before has the same day and month, so the year has to count too.
        QTest::addColumn<QDate>("end");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a day before") << QDate(2024, 5, 31) << true;
        QTest::newRow("a year before") << QDate(2023, 6, 1) << true;
        QTest::newRow("the same day") << QDate(2024, 6, 1) << false;
        QTest::newRow("after") << QDate(2025, 6, 1) << false;
    }
    void endBeforeStartIsRefused()
    {
        QFETCH(QDate, end);
        QFETCH(bool, refused);
        TProjectEditForm d(*m_module);
        QVERIFY(d.openExisting(m_project));
        d.show();
        d.DtpStart->setDate(QDate(2024, 6, 1));
        d.DtpEnd->setDate(end);
        Msg::Recorder rec;
        // An accepted end date gets as far as the question whether to save. Answering No there
        // leaves the database alone, so the last comparison of the test holds for both kinds of
        // row.
        if (!refused) rec.answerNext(Msg::Answer::No);
        QTest::mouseClick(d.BtnSave, Qt::LeftButton);
        const QString warning = QStringLiteral("วันสิ้นสุดสัญญาต้องไม่ก่อนวันเริ่มสัญญา");
        if (refused) {
            // The list has exactly one entry: the warning comes instead of the question about
            // saving, not before it.
            QCOMPARE(rec.texts(), QStringList{warning});
            QCOMPARE(rec.shown()[0].icon, Msg::Icon::Warning);
            // QCOMPARE wants the same type on both sides, and focusWidget() returns a QWidget
            // pointer, hence the cast.
            QCOMPARE(d.focusWidget(), static_cast<QWidget *>(d.DtpEnd));
        } else {
            QCOMPARE(rec.texts(), QStringList{QStringLiteral("ยืนยันการบันทึก")});
        }
        // This is the end date the fixture gave the project. In the refused rows it shows that the
        // check comes before the write.
        QCOMPARE(TestDb::scalar(m_db, "select end_date from projects").toDate(), QDate(2024, 12, 31));
    }

    // A category name another category has, as the server compares names (case and trailing
    // blanks aside), is refused; the category's own name and a new name pass.
    void sameCategoryNameIsRefused_data()
    {
        // add chooses between a new category and the existing category 1, ค่าแรง; name is what
        // gets typed. Category 2, cement, is the other name that can clash.
        QTest::addColumn<bool>("add");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refused");
        QTest::newRow("new, same") << true << "ค่าแรง" << true;
        QTest::newRow("new, other case") << true << "CEMENT" << true;
        QTest::newRow("new, trailing blank") << true << "ค่าแรง " << true;
        QTest::newRow("new, other") << true << "ค่าขนส่ง" << false;
        // Category 1 is renamed to the name of category 2 in another case, so an edit is checked
        // against the other categories as well.
        QTest::newRow("renamed to another's") << false << "Cement" << true;
        // Saving a category under its own name must pass, so the check has to leave out the record
        // being edited.
        QTest::newRow("own name") << false << "ค่าแรง" << false;
        QTest::newRow("own name, other case") << false << "ค่าแรง" << false;
    }
    void sameCategoryNameIsRefused()
    {
        QFETCH(bool, add);
        QFETCH(QString, name);
        QFETCH(bool, refused);
        TestDb::exec(m_db, QStringLiteral("insert into category (cate_id, category) values (1, 'ค่าแรง'), "
                                          "(2, 'cement')"));
        TCategoryEditForm d(*m_module);
        QVERIFY(add ? d.openNew() : d.openExisting(1));
        d.show();
        // Selecting the text first makes the typed name replace what is there and not add to it.
        d.TxtCategoryName->selectAll();
        typeText(d.TxtCategoryName, name);
        Msg::Recorder rec;
        // An answer is queued only where the question about saving is expected. The warning in the
        // refused rows needs none.
        if (!refused) rec.answerNext(Msg::Answer::Yes);
        // Return in the name input starts the save, so the check is reached from the keyboard as a
        // clerk would reach it.
        QTest::keyClick(d.TxtCategoryName, Qt::Key_Return);
        if (refused) {
            QCOMPARE(rec.texts(), QStringList{QStringLiteral("มีหมวดหมู่ชื่อนี้อยู่แล้ว")});
            QCOMPARE(rec.shown()[0].icon, Msg::Icon::Warning);
            // After the warning the dialog stays open with the focus on the name, ready to be
            // corrected, and the table still has its two categories.
            QVERIFY(d.isVisible());
            QCOMPARE(d.focusWidget(), static_cast<QWidget *>(d.TxtCategoryName));
            QCOMPARE(TestDb::scalar(m_db, "select count(*) from category").toInt(), 2);
        } else {
            QCOMPARE(rec.texts(), (QStringList{QStringLiteral("ยืนยันการบันทึก"), QStringLiteral("บันทึกสำเร็จ")}));
        }
    }

    // "ปิดโครงการ" takes a project out of the project list and the chooser's default view; it is
    // listed under "โครงการที่ปิดแล้ว" and with "แสดงทั้งหมด", where its ledgers open; unchecking
    // the box there reopens it.
    void closingAndReopening()
    {
        // The second project stays open throughout, so an empty list cannot pass for a correct one
        // when the first project is closed.
        const qint32 other = addProject(m_db, QStringLiteral("สญ.003/2566"), QStringLiteral("สะพาน"));
        // Brings the box to the wanted state and saves. A click toggles, so it is made only if the
        // state differs. The Yes is queued before the save because the question comes up during
        // that click.
        auto saveClosed = [&](TProjectEditForm &d, bool closed) {
            Msg::Recorder rec;
            rec.answerNext(Msg::Answer::Yes);
            if (d.ChkClosed->isChecked() != closed) QTest::mouseClick(d.ChkClosed, Qt::LeftButton);
            QTest::mouseClick(d.BtnSave, Qt::LeftButton);
            QCOMPARE(rec.texts(), (QStringList{QStringLiteral("ยืนยันการบันทึก"), QStringLiteral("บันทึกสำเร็จ")}));
        };
        // Opens a new project list on each call, so the ids come from a fresh load and not from a
        // list that was already on screen.
        auto running = [&] {
            TProjectForm f(*m_module);
            f.show();
            return listedValues(f, QStringLiteral("project_id"));
        };
        // Returns the ids the project chooser offers, with or without the box that shows all
        // projects. The box is set after the window is shown, so the chooser has to reload when it
        // changes.
        auto chooser = [&](bool all) {
            TFindProjectForm c(*m_module);
            c.show();
            if (all) c.ChkShowAll->setChecked(true);
            QStringList out;
            for (int r = 0; r < c.QryProject->rowCount(); ++r)
                out << c.QryProject->value(r, c.QryProject->indexOf(QStringLiteral("project_id"))).toString();
            return out;
        };
        const QString id = QString::number(m_project), otherId = QString::number(other);
        // A new project starts unchecked, and stays running.
        {
            // This dialog is dropped without saving, so it adds no project to the lists compared
            // later.
            TProjectEditForm d(*m_module);
            QVERIFY(d.openNew());
            QCOMPARE(d.ChkClosed->text(), QStringLiteral("ปิดโครงการ"));
            QVERIFY(!d.ChkClosed->isChecked());
        }
        {
            TProjectForm f(*m_module);
            f.show();
            f.grid()->setFocusedRow(f.dataset()->findKey(m_project));
            viaDialog<TProjectEditForm>(f, false, [&](TProjectEditForm &d) {
                QVERIFY(!d.ChkClosed->isChecked());
                saveClosed(d, true);
            });
            // Read in the same window that opened the dialog: the list must refresh itself after
            // the save. running() below then confirms it in a new one.
            QCOMPARE(listedValues(f, QStringLiteral("project_id")), QStringList{otherId});
        }
        QCOMPARE(
            TestDb::scalar(
                m_db,
                QStringLiteral("select closed_project from projects where project_id = %1").arg(m_project))
                .toInt(),
            1);
        QCOMPARE(running(), QStringList{otherId});
        QCOMPARE(chooser(false), QStringList{otherId});
        // With all projects shown the closed one is back in its place, before the other.
        QCOMPARE(chooser(true), (QStringList{id, otherId}));
        // The closed project's ledger opens from the chooser with "แสดงทั้งหมด".
        const qint32 receipt = addReceipt(m_db, m_project, today(), QStringLiteral("42"));
        QStringList listed;
        // Goes through the main window's receipt button. The first lambda works on the ledger once
        // it is open; the second drives the chooser that comes up before it.
        launch<TReceiveForm>(
            &TMainForm::BtnReceiveClick, m_project,
            [&](TReceiveForm &f) {
                listed << f.TxtProjectCode->text() << listedValues(f, QStringLiteral("receive_id"));
            },
            [&] {
                auto *c = qobject_cast<TFindProjectForm *>(QApplication::activeModalWidget());
                // The box has to be checked before findKey looks for the project, because the
                // closed one is not among the rows of the default view.
                c->ChkShowAll->setChecked(true);
                c->cxGrid1->setFocusedRow(c->QryProject->findKey(m_project));
            });
        QCOMPARE(listed, (QStringList{QStringLiteral("สญ.001/2566"), QString::number(receipt)}));
        // From the project list's "โครงการที่ปิดแล้ว", unchecking the box reopens it.
        {
            TProjectForm f(*m_module);
            f.show();
            QToolButton *entry = f.findChild<QToolButton *>(QStringLiteral("MnClosedProjects"));
            QVERIFY(entry);
            QCOMPARE(entry->text(), QStringLiteral("โครงการที่ปิดแล้ว"));
            QStringList closedListed, closedAfter;
            QString caption;
            // The step is set up before the click, since entry->click() returns after the modal
            // list has closed. The lambda does all the work in that list and ends by closing it,
            // which lets the click return.
            const ModalStep s = whenModal<TProjectForm>([&](TProjectForm &closed) {
                caption = closed.windowTitle();
                closedListed = listedValues(closed, QStringLiteral("project_id"));
                // The list of closed projects must offer the same number of columns as the list of
                // running ones.
                QCOMPARE(closed.grid()->model()->columnCount(), f.grid()->model()->columnCount());
                closed.grid()->setFocusedRow(closed.dataset()->findKey(m_project));
                viaDialog<TProjectEditForm>(closed, false, [&](TProjectEditForm &d) {
                    QVERIFY(d.ChkClosed->isChecked());
                    saveClosed(d, false);
                });
                // Reopening takes the project out of the closed list while that list is still on
                // screen, so an empty list is expected here.
                closedAfter = listedValues(closed, QStringLiteral("project_id"));
                closed.close();
            });
            entry->click();
            // Without this a list that did not open would leave the captured values empty, and
            // closedAfter would then match by accident.
            QVERIFY(s.ran());
            QCOMPARE(caption, QStringLiteral("โครงการที่ปิดแล้ว"));
            QCOMPARE(closedListed, QStringList{id});
            QCOMPARE(closedAfter, QStringList());
            // Back in the running list, the reopened project is there again.
            QCOMPARE(listedValues(f, QStringLiteral("project_id")), (QStringList{id, otherId}));
        }
        QCOMPARE(chooser(false), (QStringList{id, otherId}));
    }

    // Beside the stored received value (which saving sets to 0), the dialog shows what the
    // project's receipts add up to, as the server sums them; a new project shows 0.00.
    void receivedFigure()
    {
        addReceipt(m_db, m_project, today(), QStringLiteral("1000000.25"));
        // A receipt 400 days old shows that the sum has no date range: 1,000,000.25 + 0.50 gives
        // the 1,000,000.75 expected below.
        addReceipt(m_db, m_project, today().addDays(-400), QStringLiteral("0.5"));
        const qint32 other = addProject(m_db, QStringLiteral("สญ.009"), QStringLiteral("อื่น"));
        // A receipt of another project must not enter the sum.
        addReceipt(m_db, other, today(), QStringLiteral("7"));
        {
            TProjectEditForm d(*m_module);
            QVERIFY(d.openExisting(m_project));
            d.show();
            // The stored value stays at 0.00 although receipts exist, so the two figures are seen
            // to come from different sources.
            QCOMPARE(d.TxtReceiveValue->text(), QStringLiteral("0.00"));
            QCOMPARE(d.TxtReceivedSum->text(), QStringLiteral("1,000,000.75"));
            QVERIFY(d.TxtReceivedSum->isReadOnly());
            QCOMPARE(Inputs::captionOf(d.TxtReceivedSum), QStringLiteral("รับจริง"));
        }
        {
            TProjectEditForm d(*m_module);
            QVERIFY(d.openNew());
            d.show();
            QCOMPARE(d.TxtReceivedSum->text(), QStringLiteral("0.00"));
        }
    }

    // The payment dialog opens on the amount; Tab then goes to บันทึก and ยกเลิก, and on round
    // the way a payment is read; Enter in each single-line input moves on as Tab does.
    void paymentEntryOrder()
    {
        TestDb::exec(m_db, QStringLiteral("insert into category (cate_id, category) values (1, 'ค่าแรง')"));
        TPaymentEditForm d(*m_module);
        QVERIFY(d.openNew());
        d.show();
        d.activateWindow();
        // Focus moves are tested on an active window, so the test waits for activation before it
        // sends keys.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QCOMPARE(d.focusWidget(), static_cast<QWidget *>(d.SPPaymentMoney));
        // Sends the key to whichever input has the focus and notes where the focus goes, so the
        // list holds the stops after the starting one.
        auto names = [&](Qt::Key key, int times) {
            QStringList out;
            for (int i = 0; i < times; ++i) {
                QTest::keyClick(d.focusWidget(), key);
                out << d.focusWidget()->objectName();
            }
            return out;
        };
        // Ten presses make a full round: the last stop is the amount, where the dialog opened.
        QCOMPARE(names(Qt::Key_Tab, 10),
                 (QStringList{"BtnSave", "BtnCancel", "TxtProjectCodeEdit", "DatePayment", "LCCategory",
                              "TxtPaymentName", "TxtRefNo", "TxtPaymentDetail", "CboPaymentType",
                              "SPPaymentMoney"}));
        // Starting at the date, six presses of Return end on the amount again. None of the stops
        // is a button, so Return does not save by accident on the way.
        d.DatePayment->setFocus();
        QCOMPARE(names(Qt::Key_Return, 6),
                 (QStringList{"LCCategory", "TxtPaymentName", "TxtRefNo", "TxtPaymentDetail",
                              "CboPaymentType", "SPPaymentMoney"}));
        // Nothing was asked on the way, and the dialog is still open.
        QVERIFY(d.isVisible());
    }

    // In the project dialog Enter moves from input to input; in the multi-line name it is a new
    // line and Ctrl+Enter moves on; Enter on บันทึก saves.
    void enterMovesThroughTheProjectDialog()
    {
        TProjectEditForm d(*m_module);
        QVERIFY(d.openExisting(m_project));
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QCOMPARE(d.focusWidget(), static_cast<QWidget *>(d.TxtProjectCode));
        // The recorder is in place before the first key, so a question that came up while moving
        // would be caught; the empty list further down shows there was none.
        Msg::Recorder rec;
        QTest::keyClick(d.TxtProjectCode, Qt::Key_Return);
        QCOMPARE(d.focusWidget(), static_cast<QWidget *>(d.MemProjectName));
        // The cursor goes to the end so that the new line is added after the name and does not
        // split it.
        d.MemProjectName->moveCursor(QTextCursor::End);
        QTest::keyClick(d.MemProjectName, Qt::Key_Return);
        QCOMPARE(d.focusWidget(), static_cast<QWidget *>(d.MemProjectName));
        QCOMPARE(d.MemProjectName->text(), QStringLiteral("ก่อสร้างอาคารเรียน\n"));
        QTest::keyClick(d.MemProjectName, Qt::Key_Return, Qt::ControlModifier);
        // The text is unchanged from before, so Ctrl+Enter moved the focus without adding a second
        // new line.
        QCOMPARE(d.MemProjectName->text(), QStringLiteral("ก่อสร้างอาคารเรียน\n"));
        QStringList moved;
        // Notes the input before each press and the last one after the loop, so six presses give
        // seven names. Key_Enter is the keypad's key where the lines above use Key_Return, so both
        // are covered.
        for (int i = 0; i < 6; ++i) {
            moved << d.focusWidget()->objectName();
            QTest::keyClick(d.focusWidget(), Qt::Key_Enter);
        }
        moved << d.focusWidget()->objectName();
        QCOMPARE(moved, (QStringList{"DtpStart", "DtpEnd", "TxtProjectValue", "TxtClient", "TxtWaitReceive",
                                     "ChkClosed", "BtnSave"}));
        QCOMPARE(rec.texts(), QStringList());
        // The press that arrived on the save button did not trigger it; this next one does. The
        // answer No keeps the dialog open for the last check.
        rec.answerNext(Msg::Answer::No);
        QTest::keyClick(d.BtnSave, Qt::Key_Return);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("ยืนยันการบันทึก")});
        QVERIFY(d.isVisible());
    }

    // In the date range dialog Enter goes from the first date to the second, and there presses
    // "เลือก".
    void enterChoosesTheRange()
    {
        TDateSearchForm d(*m_module);
        int result = -1;
        const Driven run = execDriven<TDateSearchForm>(d, [&](TDateSearchForm &f) {
            QCOMPARE(f.focusWidget(), static_cast<QWidget *>(f.DtpFrom));
            f.DtpFrom->selectAll();
            // The date is typed in whatever format DateText currently uses, so the test does not
            // depend on the desktop's settings.
            typeText(f.DtpFrom, DateText::format(QDate(2024, 3, 1)));
            QTest::keyClick(f.DtpFrom, Qt::Key_Return);
            QCOMPARE(f.focusWidget(), static_cast<QWidget *>(f.DtpTo));
            QVERIFY(f.isVisible());
            // Nothing in the lambda closes the dialog; this key press has to, and the result tells
            // that it did so by accepting.
            QTest::keyClick(f.DtpTo, Qt::Key_Return);
        });
        QVERIFY(run.ran);
        result = d.result();
        QCOMPARE(result, int(QDialog::Accepted));
        // The chosen range is handed over through the module: the typed first date is there, and
        // the second, which was left as it stood, is still today.
        QCOMPARE(m_module->DateForm.date(), QDate(2024, 3, 1));
        QCOMPARE(m_module->DateTo.date(), today());
    }

    // On a Thai desktop a year typed in the Christian Era is said so, not only as a bad format;
    // keys typed while the warning is up do not reach the input behind it.
    void christianYearIsSaidSo()
    {
        DateText::setSystemFormat(DateText::localeFormat(QLocale(QLocale::Thai, QLocale::Thailand)));
        // The format outlives this test because it is set for the whole program. The guard puts it
        // back even when a failed comparison leaves the function early.
        const auto restore = qScopeGuard([] { DateText::setSystemFormat(std::nullopt); });
        TReceiveEditForm d(*m_module);
        QVERIFY(d.openNew());
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        d.DateReceipt->setFocus();
        d.DateReceipt->selectAll();
        typeText(d.DateReceipt, QStringLiteral("1/1/2026"));
        QString warned;
        // Set up before the Tab that brings up the warning. The lambda copies the text while the
        // box exists, since the box is gone by the time it is compared.
        const ModalStep box = whenModal<QMessageBox>([&](QMessageBox &b) {
            warned = b.text();
            // Typed at the dialog while the box is up, through the window system as a keyboard's.
            QTest::keyClick(d.windowHandle(), Qt::Key_5);
            QTest::keyClick(d.windowHandle(), Qt::Key_Backspace);
            b.accept();
        });
        QTest::keyClick(d.DateReceipt, Qt::Key_Tab);
        // The box may come up after the key press has been handled, so this waits for it; the
        // focus below is waited for in the same way.
        QTRY_VERIFY(box.ran());
        // The message gives the current year in the Buddhist Era as its example, which is the
        // Christian year plus 543: 2026 would read 2569.
        QCOMPARE(warned, QStringLiteral("ปีต้องเป็นพุทธศักราช เช่น %1").arg(QDate::currentDate().year() + 543));
        QTRY_COMPARE(d.focusWidget(), static_cast<QWidget *>(d.DateReceipt));
        // The refused date stays as typed, so the clerk can correct the year without entering it
        // again.
        QCOMPARE(d.DateReceipt->text(), QStringLiteral("1/1/2026"));
        QCOMPARE(d.TxtReceiveName->text(), QString());
    }

private:
    // The name of the current test's database. Fixtures use it directly, and each further module
    // is configured from it.
    QString m_db;
    // Held by pointer so that init() can build it for the new database and cleanup() can end it
    // between tests.
    std::unique_ptr<TDataModule1> m_module;
    // The id of the project made by init(), which the ledgers are opened for.
    qint32 m_project = 0;
};

// These tests show real windows, so they need the full application object that QTEST_MAIN creates.
QTEST_MAIN(TestOfficeLedgers)
#include "tst_office_ledgers.moc"
