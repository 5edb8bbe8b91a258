// The ledgers and the category list as the office works them: the columns a clerk reads, an
// order that stays from one load to the next, and who recorded each row.
#include "CategoryEditU.h"
#include "CategoryU.h"
#include "DBModule.h"
#include "GridReport.h"
#include "LedgerDriver.h"
#include "LedgerFixture.h"
#include "PaymentEditU.h"
#include "PaymentU.h"
#include "ProjectEditU.h"
#include "ReceiveEditU.h"
#include "ReceiveU.h"
#include "TestDb.h"

#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <memory>

using namespace LedgerFixture;
using namespace LedgerDriver;

namespace {

QDate today()
{
    return QDate::currentDate();
}

// The captions of the columns the grid shows, in order.
QStringList shownCaptions(const TListForm &list)
{
    QStringList out;
    for (int c : list.grid()->shownColumns())
        out << list.grid()->model()->caption(c);
    return out;
}

// The exported workbook's rows as xlrd reads them, each cell's value as text.
QList<QStringList> readWorkbook(const QString &path)
{
    QProcess py;
    py.start(QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                               : QStringLiteral("python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import json,sys,xlrd\n"
                             "s=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                             "print(json.dumps([[str(c.value) for c in s.row(r)] for r in range(s.nrows)]))"),
              path});
    QList<QStringList> out;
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

class TestOfficeLedgers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_db = TestDb::freshDatabase();
        m_module = std::make_unique<TDataModule1>(TestDb::rootConfig(m_db));
        m_project = addProject(m_db, QStringLiteral("สญ.001/2566"), QStringLiteral("ก่อสร้างอาคารเรียน"));
    }
    void cleanup() { m_module.reset(); }

    // Rows of equal dates stand in the order they were recorded; earlier dates come first,
    // whatever order the rows were written in.
    void ledgersListByDateThenId()
    {
        const QDate d = today();
        QList<qint32> receipts, payments;
        for (int days : {0, -1, 0, -1, -2}) {
            receipts << addReceipt(m_db, m_project, d.addDays(days), QStringLiteral("100"));
            payments << addPayment(m_db, m_project, d.addDays(days), QStringLiteral("100"));
        }
        auto expected = [](const QList<qint32> &ids) {
            return QStringList{QString::number(ids[4]), QString::number(ids[1]), QString::number(ids[3]),
                               QString::number(ids[0]), QString::number(ids[2])};
        };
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
        TestDb::exec(m_db, QStringLiteral("insert into category (cate_id, category) values (1, 'ค่าแรง'), "
                                          "(2, 'ขนส่ง'), (3, 'b งานไฟฟ้า'), (4, 'A งานประปา'), (5, 'ก่ออิฐ'), "
                                          "(6, 'ขนส่ง')"));
        TCategoryForm list(*m_module);
        const Driven d = execDriven<TCategoryForm>(list, [&](TCategoryForm &l) {
            QCOMPARE(listedValues(l, QStringLiteral("cate_id")), (QStringList{"4", "3", "5", "2", "6", "1"}));
            l.close();
        });
        QVERIFY(d.ran);
    }

    // The receipt ledger reads what each receipt was for, after the amount; the project's name,
    // which the header shows once, starts hidden and stays out of the export and the report.
    void receiptColumns()
    {
        addReceipt(m_db, m_project, today(), QStringLiteral("2500"), QStringLiteral("ค่างวดที่ 2"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.xls"));
        QStringList captions, reportCaptions, texts;
        inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, m_project, [&](TReceiveForm &f) {
            captions = shownCaptions(f);
            texts = listedValues(f, QStringLiteral("receive_text"));
            for (const ReportColumn &c : f.report().columns)
                reportCaptions << c.caption;
            exportTo(f, path);
        });
        const QStringList expected{"รหัส", "วันที่รับ", "ยอดเงินรับ", "รับเงินค่า", "ผู้บันทึก"};
        QCOMPARE(captions, expected);
        QCOMPARE(reportCaptions, expected);
        QCOMPARE(texts, QStringList{"ค่างวดที่ 2"});
        const QList<QStringList> book = readWorkbook(path);
        QCOMPARE(book.size(), 2);
        QCOMPARE(book[0], expected);
        QCOMPARE(book[1][3], QStringLiteral("ค่างวดที่ 2"));
    }

    // The payment ledger names each payment's category and type and shows its requisition
    // number; a payment whose category or type is gone still lists, with the name empty.
    void paymentColumns()
    {
        TestDb::exec(m_db, QStringLiteral("insert into category (cate_id, category) values (7, 'ค่าแรง'), "
                                          "(8, 'ค่าวัสดุ')"));
        TestDb::exec(m_db, QStringLiteral("insert into payment_type (payment_type_id, payment_type_name) "
                                          "values (1, 'เงินสด'), (2, 'เช็ค')"));
        addPayment(m_db, m_project, today(), QStringLiteral("100"), QStringLiteral("7"), QStringLiteral("2"));
        addPayment(m_db, m_project, today(), QStringLiteral("200"), QStringLiteral("8"), QStringLiteral("9"));
        addPayment(m_db, m_project, today(), QStringLiteral("300"));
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
                categories << m->displayText(r, m->columnOf(QStringLiteral("category_name")));
                types << m->displayText(r, m->columnOf(QStringLiteral("payment_type_name")));
                refs << m->displayText(r, m->columnOf(QStringLiteral("draw_ref_no")));
            }
            for (const ReportColumn &c : f.report().columns)
                reportCaptions << c.caption;
            // The search finds a payment by its category's name.
            f.grid()->applySearch(QStringLiteral("ค่าแรง"));
            QCOMPARE(f.grid()->shownRowCount(), 1);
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
        QCOMPARE(refs, (QStringList{"REQ-1", "REQ-1", "REQ-1"}));
        const QList<QStringList> book = readWorkbook(path);
        QCOMPARE(book.size(), 4);
        QCOMPARE(book[0], expected);
        QCOMPARE(book[1].mid(5), (QStringList{"ค่าแรง", "เช็ค", "REQ-1"}));
        QCOMPARE(book[2].mid(5), (QStringList{"", "", "REQ-1"}));
    }

    // New receipts and payments record the database user the session logs in as; an edit by
    // another clerk keeps the name recorded; rows written before stay as they were.
    void recordsTheSessionsUser()
    {
        TestDb::createUser(QStringLiteral("somchai"), QStringLiteral("pw-somchai-1"));
        TestDb::createUser(QStringLiteral("malee"), QStringLiteral("pw-malee-1"));
        const qint32 old = addReceipt(m_db, m_project, today(), QStringLiteral("10"));
        auto add = [&](const QString &user, const QString &password) {
            TDataModule1 module(TestDb::tcpConfig(m_db, user, password));
            inLedger<TReceiveForm>(module, &TReceiveForm::receive_project_id, m_project,
                                   [&](TReceiveForm &f) {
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
                                       f.grid()->setFocusedRow(f.dataset()->rowCount() - 1);
                                       viaDialog<TReceiveEditForm>(f, false, [&](TReceiveEditForm &e) {
                                           retype(e.SPReceiveMoney, QStringLiteral("750"));
                                           attemptSave(e, e.SPReceiveMoney);
                                       });
                                   });
            inLedger<TPaymentForm>(module, &TPaymentForm::payment_project_id, m_project,
                                   [&](TPaymentForm &f) {
                                       viaDialog<TPaymentEditForm>(f, false, [&](TPaymentEditForm &e) {
                                           retype(e.SPPaymentMoney, QStringLiteral("750"));
                                           attemptSave(e, e.SPPaymentMoney);
                                       });
                                   });
        }
        QCOMPARE(TestDb::rows(m_db, "select receive_id, receive_value, receive_user from receive order by 1"),
                 (QStringList{QStringLiteral("%1|10.0000|admin").arg(old),
                              QStringLiteral("%1|750.0000|somchai").arg(old + 1)}));
        QCOMPARE(TestDb::rows(m_db, "select pay_value, pay_user from payments"),
                 QStringList{"750.0000|somchai"});
        // The ledger shows who recorded each row.
        QStringList shown;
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
        QCOMPARE(both([&] { return std::make_unique<TPaymentEditForm>(*m_module); }, payment),
                 (QStringList{"เพิ่มรายการจ่ายเงิน", "รายละเอียดการจ่ายเงิน"}));
        QCOMPARE(both([&] { return std::make_unique<TCategoryEditForm>(*m_module); }, 3),
                 (QStringList{"เพิ่มหมวดหมู่", "แก้ไขหมวดหมู่"}));
    }

private:
    QString m_db;
    std::unique_ptr<TDataModule1> m_module;
    qint32 m_project = 0;
};

QTEST_MAIN(TestOfficeLedgers)
#include "tst_office_ledgers.moc"
