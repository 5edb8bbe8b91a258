/*
 * Drives the voucher printing of the payment and receipt ledgers end to end: rows go into a new
 * database, a form is opened on their project, and the voucher it saves is read back as text. The
 * form work happens in a callback given to inLedger(), which hands the PDF's path out through a
 * variable of the test, and the text is checked afterwards. answerSave() has to come before
 * saveVoucherPdf(), since it settles where the file goes and records the name the form proposed.
 * Expected strings are written out in full, so a change of wording or number format on the voucher
 * shows up here.
 */
#include "BahtText.h"
#include "Grid.h"
#include "GridExport.h"
#include "LedgerDriver.h"
#include "LedgerFixture.h"
#include "MessageRecorder.h"
#include "PaymentU.h"
#include "PdfText.h"
#include "ReceiveU.h"
#include "TestDb.h"
#include "Voucher.h"
#include "core/DBModule.h"

#include <QAction>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace LedgerFixture;
using namespace LedgerDriver;

// Vouchers of payments and receipts, read back from their PDFs by pdftotext: the company's
// heading, the number, the Thai date, who was paid or paid, the amount in figures and in words
// and the signature captions, under a Thai and a C desktop.
class TestVouchers : public QObject
{
    Q_OBJECT

    QString m_db;
    // Made on m_db by init() and released by cleanup(), so no test works on the module of another.
    std::unique_ptr<TDataModule1> m_module;
    // Lives as long as the test object and so is shared by the tests of a run, unlike the
    // database.
    QTemporaryDir m_dir;
    qint32 m_project = 0;
    // The file name proposed in the latest save request; the hook fills it while the form saves,
    // and the tests compare it once inLedger() has returned.
    QString m_asked;

    // Installs a hook that answers save requests with a path in m_dir instead of a dialog. The
    // hook outlives this call, so it holds its own copy of the path, and it stays until another
    // call replaces it or cleanup() clears it.
    QString answerSave(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        // paymentVoucher() runs once per locale with the same file name. Without this the PDF of
        // the first run could pass for that of the second.
        QFile::remove(path);
        GridExport::setSaveDialogHook([this, path](QWidget *, const GridExport::SaveRequest &r) {
            m_asked = r.proposedName;
            return path;
        });
        return path;
    }

private Q_SLOTS:
    void init()
    {
        m_db = TestDb::freshDatabase();
        // Needs the database name from the line before; the project and the company row then go
        // into that same database.
        m_module = std::make_unique<TDataModule1>(TestDb::rootConfig(m_db));
        m_project = addProject(m_db, QStringLiteral("ก-2569/01"), QStringLiteral("ก่อสร้างอาคารเรียน 2 ชั้น"));
        TestDb::exec(
            m_db, QStringLiteral("insert into company (company_name, company_address, tax_id, phone) values "
                                 "('บริษัท ธรรมศร ก่อสร้าง จำกัด', '99 ถนนพหลโยธิน กรุงเทพฯ', "
                                 "'0105561234567', '02-123-4567')"));
    }
    void cleanup()
    {
        // The hook captures this object and a path of the finished test, so it must not stay for
        // the next one.
        GridExport::setSaveDialogHook({});
        // paymentVoucher() changes the default locale of the whole process. QTest runs cleanup()
        // after a failed test too, so the other tests start from the C locale.
        QLocale::setDefault(QLocale::c());
        m_module.reset();
    }

    void paymentVoucher_data()
    {
        // Both rows expect the same text, so grouping, digits and the month's name may not follow
        // the default locale.
        QTest::addColumn<QString>("locale");
        QTest::newRow("Thai desktop") << "th_TH";
        QTest::newRow("C desktop") << "C";
    }
    void paymentVoucher()
    {
        QFETCH(QString, locale);
        QLocale::setDefault(QLocale(locale));
        // The payment below refers to these rows by the ids 7 and 2, while the voucher must show
        // their names.
        TestDb::exec(m_db, QStringLiteral("insert into category (cate_id, category) values (7, 'ค่าวัสดุ')"));
        TestDb::exec(m_db, QStringLiteral("insert into payment_type (payment_type_id, payment_type_name) "
                                          "values (2, 'โอนเงิน')"));
        // The voucher gives the Buddhist year: 2026 + 543 = 2569.
        const QDate day(2026, 12, 21);
        const qint32 id = addPayment(m_db, m_project, day, QStringLiteral("12345.67"), QStringLiteral("7"),
                                     QStringLiteral("2"));
        QString path;
        inLedger<TPaymentForm>(*m_module, &TPaymentForm::payment_project_id, m_project, [&](TPaymentForm &f) {
            // A range of one day, in a database with one payment, leaves that payment as row 0 of
            // the grid.
            chooseRange(f, day, day);
            QVERIFY(f.findChild<QToolButton *>(QStringLiteral("MnVoucher")));
            f.grid()->setFocusedRow(0);
            const QList<Voucher> vouchers = f.vouchers();
            QCOMPARE(vouchers.size(), 1);
            // Must precede the save, which asks the hook for its path.
            path = answerSave(QStringLiteral("voucher.pdf"));
            QVERIFY(f.saveVoucherPdf(vouchers));
        });
        QCOMPARE(m_asked, QStringLiteral("ใบสำคัญจ่าย-%1.pdf").arg(id));
        QFile::remove("/tmp/v-pay.pdf");
        QCOMPARE(pdfPages(path), 1);
        const QString text = pdfText(path);
        // Payee, item and request number are not passed above: they are what addPayment() fills
        // in. The amount 12345.67 must appear both grouped, as 12,345.67, and spelled out with its
        // 67 satang.
        for (const QString &s : {QStringLiteral("บริษัท ธรรมศร ก่อสร้าง จำกัด"),
                                 QStringLiteral("99 ถนนพหลโยธิน กรุงเทพฯ"),
                                 QStringLiteral("เลขประจำตัวผู้เสียภาษี 0105561234567"),
                                 QStringLiteral("ใบสำคัญจ่าย"),
                                 QStringLiteral("เลขที่ %1").arg(id),
                                 QStringLiteral("วันที่ 21 ธันวาคม 2569"),
                                 QStringLiteral("ก-2569/01 ก่อสร้างอาคารเรียน 2 ชั้น"),
                                 QStringLiteral("จ่ายให้"),
                                 QStringLiteral("ร้านวัสดุ"),
                                 QStringLiteral("ปูนซีเมนต์"),
                                 QStringLiteral("ค่าวัสดุ"),
                                 QStringLiteral("โอนเงิน"),
                                 QStringLiteral("REQ-1"),
                                 QStringLiteral("12,345.67 บาท"),
                                 QStringLiteral("(หนึ่งหมื่นสองพันสามร้อยสี่สิบห้าบาทหกสิบเจ็ดสตางค์)"),
                                 QStringLiteral("ผู้จัดทำ"),
                                 QStringLiteral("(admin)"),
                                 QStringLiteral("ผู้ตรวจสอบ"),
                                 QStringLiteral("ผู้อนุมัติ"),
                                 QStringLiteral("ผู้รับเงิน")})
            QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" not in:\n") + text));
    }

    // Each selected payment gets a page of its own, in the grid's order.
    void selectedPaymentsOnePageEach()
    {
        const QDate day(2026, 12, 21);
        // A whole amount must end in the word for "exact" when spelled out, and the negative one
        // with a single decimal must be filled up to -250.50 and open with the word for minus.
        const qint32 a = addPayment(m_db, m_project, day, QStringLiteral("100"));
        const qint32 b = addPayment(m_db, m_project, day, QStringLiteral("-250.5"));
        QString path;
        inLedger<TPaymentForm>(*m_module, &TPaymentForm::payment_project_id, m_project, [&](TPaymentForm &f) {
            chooseRange(f, day, day);
            // Selects both rows, where the other tests just focus one.
            f.grid()->view()->selectAll();
            const QList<Voucher> vouchers = f.vouchers();
            QCOMPARE(vouchers.size(), 2);
            QCOMPARE(vouchers[0].number, QString::number(a));
            QCOMPARE(vouchers[1].number, QString::number(b));
            path = answerSave(QStringLiteral("two.pdf"));
            QVERIFY(f.saveVoucherPdf(vouchers));
        });
        QCOMPARE(pdfPages(path), 2);
        const QString text = pdfText(path);
        QVERIFY(text.contains(QStringLiteral("(หนึ่งร้อยบาทถ้วน)")));
        QVERIFY(text.contains(QStringLiteral("-250.50 บาท")));
        QVERIFY2(text.contains(QStringLiteral("(ลบสองร้อยห้าสิบบาทห้าสิบสตางค์)")), qPrintable(text));
    }

    void receiptVoucher()
    {
        const QDate day(2026, 12, 21);
        // 21 million checks the word for millions and the special form of a final one in
        // twenty-one.
        const qint32 id =
            addReceipt(m_db, m_project, day, QStringLiteral("21000000"), QStringLiteral("ค่างวดที่ 3"));
        QString path;
        inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, m_project, [&](TReceiveForm &f) {
            chooseRange(f, day, day);
            QVERIFY(f.findChild<QToolButton *>(QStringLiteral("MnVoucher")));
            f.grid()->setFocusedRow(0);
            path = answerSave(QStringLiteral("receipt.pdf"));
            QVERIFY(f.saveVoucherPdf(f.vouchers()));
        });
        QCOMPARE(m_asked, QStringLiteral("ใบรับเงิน-%1.pdf").arg(id));
        QFile::remove("/tmp/v-rec.pdf");
        const QString text = pdfText(path);
        for (const QString &s :
             {QStringLiteral("บริษัท ธรรมศร ก่อสร้าง จำกัด"), QStringLiteral("ใบรับเงิน"),
              QStringLiteral("เลขที่ %1").arg(id), QStringLiteral("วันที่ 21 ธันวาคม 2569"),
              QStringLiteral("รับเงินจาก"), QStringLiteral("ผู้ว่าจ้าง"), QStringLiteral("รับเงินค่า"),
              QStringLiteral("ค่างวดที่ 3"), QStringLiteral("21,000,000.00 บาท"),
              QStringLiteral("(ยี่สิบเอ็ดล้านบาทถ้วน)"), QStringLiteral("ผู้รับเงิน"), QStringLiteral("ผู้จ่ายเงิน")})
            QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" not in:\n") + text));
    }

    // A database without the company table prints its vouchers without the heading.
    void withoutCompanyTable()
    {
        // Comes after init() has filled the table and made the module, but before a form is
        // opened.
        TestDb::exec(m_db, QStringLiteral("drop table company"));
        const QDate day(2026, 12, 21);
        addReceipt(m_db, m_project, day, QStringLiteral("50.5"));
        QString path;
        inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, m_project, [&](TReceiveForm &f) {
            chooseRange(f, day, day);
            f.grid()->setFocusedRow(0);
            const QList<Voucher> vouchers = f.vouchers();
            QCOMPARE(vouchers.size(), 1);
            QVERIFY(!vouchers[0].company);
            path = answerSave(QStringLiteral("plain.pdf"));
            QVERIFY(f.saveVoucherPdf(vouchers));
        });
        const QString text = pdfText(path);
        QVERIFY(!text.contains(QStringLiteral("บริษัท")));
        // With no heading the title is the first text on the page; trimming drops blank space that
        // pdftotext may put before it.
        QVERIFY(text.trimmed().startsWith(QStringLiteral("ใบรับเงิน")));
        QVERIFY(text.contains(QStringLiteral("(ห้าสิบบาทห้าสิบสตางค์)")));
    }
};

// The forms are widgets, so the test needs a full application object, not just a core one.
QTEST_MAIN(TestVouchers)
#include "tst_vouchers.moc"
