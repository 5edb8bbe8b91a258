/*
 * Checks the company dialog from the launcher button down to the stored row. A click opens
 * TCompanyEditForm modally, a step lambda types into it and saves, and the result is read back
 * both by plain SQL and through Company::read. A Msg::Recorder has to exist before the action that
 * shows messages, since it supplies the queued answers and keeps the texts for comparison. The
 * field checks skip the launcher and work on a dialog of their own.
 */
#include "Company.h"
#include "CompanyEditU.h"
#include "DbMemo.h"
#include "DbTextEdit.h"
#include "MainU.h"
#include "MessageRecorder.h"
#include "ModalDriver.h"
#include "TestDb.h"
#include "Typing.h"
#include "core/DBModule.h"

#include <QPushButton>
#include <QTest>
#include <memory>

// The company's details: the launcher's "ข้อมูลบริษัท" beside the connection settings, one row
// added and edited with the usual checks and confirmation, and a database without the table.
class TestCompany : public QObject
{
    Q_OBJECT

    QString m_db;
    std::unique_ptr<TDataModule1> m_module;

    // Each row becomes one string, such as 1|name|-|-|- when only the name is set. The ifnull
    // calls matter because concat_ws skips nulls, which would shift the later fields to the left.
    QStringList stored()
    {
        return TestDb::rows(m_db, QStringLiteral("select concat_ws('|', company_id, company_name, "
                                                 "ifnull(company_address, '-'), ifnull(tax_id, '-'), "
                                                 "ifnull(phone, '-')) from company"));
    }

    // Clicks the launcher's button; when the dialog comes up, step runs in it.
    bool openFromLauncher(TMainForm &form, const std::function<void(TCompanyEditForm &)> &step)
    {
        // A dialog the step leaves open is closed, so a failing test ends.
        ModalStep s = whenModal<TCompanyEditForm>([step](TCompanyEditForm &d) {
            step(d);
            if (d.isVisible()) d.reject();
        });
        // The step is prepared before the click, because the click does not return until the modal
        // dialog has closed.
        form.findChild<QPushButton *>(QStringLiteral("BtnCompany"))->click();
        return s.ran();
    }

private Q_SLOTS:
    void init()
    {
        m_db = TestDb::freshDatabase();
        m_module = std::make_unique<TDataModule1>(TestDb::rootConfig(m_db));
    }
    void cleanup() { m_module.reset(); }

    void launcherButton()
    {
        TMainForm form;
        auto *company = form.findChild<QPushButton *>(QStringLiteral("BtnCompany"));
        auto *connection = form.findChild<QPushButton *>(QStringLiteral("BtnConnection"));
        QVERIFY(company && connection);
        QCOMPARE(company->text(), QStringLiteral("ข้อมูลบริษัท"));
        QCOMPARE(company->accessibleName(), QStringLiteral("ข้อมูลบริษัท"));
        // Tab order: the company button leads directly to the connection button.
        QCOMPARE(company->nextInFocusChain(), connection);
        QCOMPARE(company->parentWidget(), connection->parentWidget());
    }

    void addThenEdit()
    {
        TMainForm form;
        form.show();
        // The table starts empty, and reading it gives no details, so the first save has to add
        // the row.
        QVERIFY(stored().isEmpty());
        QVERIFY(!Company::read(*m_module->UniConnection1));
        Msg::Recorder rec;
        // One answer is enough: of the two messages expected below, only the first is a question.
        rec.answerNext(Msg::Answer::Yes);
        QVERIFY(openFromLauncher(form, [](TCompanyEditForm &d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("ข้อมูลบริษัท"));
            typeText(d.TxtCompanyName, QStringLiteral("บริษัท ธรรมศร ก่อสร้าง จำกัด"));
            typeText(d.MemCompanyAddress, QStringLiteral("99 ถนนพหลโยธิน\nเขตจตุจักร กรุงเทพฯ 10900"));
            typeText(d.TxtTaxId, QStringLiteral("0105561234567"));
            typeText(d.TxtPhone, QStringLiteral("02-123-4567"));
            d.BtnSaveClick();
        }));
        QCOMPARE(rec.texts(), (QStringList{QStringLiteral("ยืนยันการบันทึก"), QStringLiteral("บันทึกสำเร็จ")}));
        // The address keeps its line break on the way through the memo and the database.
        QCOMPARE(stored(), QStringList{QStringLiteral("1|บริษัท ธรรมศร ก่อสร้าง จำกัด|99 ถนนพหลโยธิน\n"
                                                      "เขตจตุจักร กรุงเทพฯ 10900|0105561234567|02-123-4567")});
        const auto details = Company::read(*m_module->UniConnection1);
        QVERIFY(details);
        QCOMPARE(details->name, QStringLiteral("บริษัท ธรรมศร ก่อสร้าง จำกัด"));

        // The second opening edits the same row.
        Msg::Recorder again;
        again.answerNext(Msg::Answer::Yes);
        QVERIFY(openFromLauncher(form, [](TCompanyEditForm &d) {
            QCOMPARE(d.TxtCompanyName->text(), QStringLiteral("บริษัท ธรรมศร ก่อสร้าง จำกัด"));
            // Selecting the old number first makes the typed one replace it and not extend it.
            d.TxtPhone->selectAll();
            typeText(d.TxtPhone, QStringLiteral("02-765-4321"));
            d.BtnSaveClick();
        }));
        // Still one row, so the second save updated the existing one.
        QCOMPARE(stored().size(), 1);
        QVERIFY(stored().first().endsWith(QStringLiteral("|02-765-4321")));
    }

    void checks_data()
    {
        // One message is expected per row. The first row leaves both fields empty and expects only
        // the message about the name; the last has 13 characters, 11 digits and two letters, so
        // the right length alone is not enough.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("taxId");
        QTest::addColumn<QString>("says");
        QTest::newRow("no name") << ""
                                 << ""
                                 << "ชื่อบริษัทต้องไม่เป็นค่าว่าง";
        QTest::newRow("blank name") << "   "
                                    << "0105561234567"
                                    << "ชื่อบริษัทต้องไม่เป็นค่าว่าง";
        QTest::newRow("short tax id") << "บริษัท ก"
                                      << "12345"
                                      << "เลขประจำตัวผู้เสียภาษีต้องเป็นตัวเลข 13 หลัก";
        QTest::newRow("letters in the tax id") << "บริษัท ก"
                                               << "01055612345ab"
                                               << "เลขประจำตัวผู้เสียภาษีต้องเป็นตัวเลข 13 หลัก";
    }
    void checks()
    {
        QFETCH(QString, name);
        QFETCH(QString, taxId);
        QFETCH(QString, says);
        TCompanyEditForm d(*m_module);
        // No launcher is involved here, so the test loads the company itself before typing.
        QVERIFY(d.openCompany());
        typeText(d.TxtCompanyName, name);
        typeText(d.TxtTaxId, taxId);
        Msg::Recorder rec;
        d.BtnSaveClick();
        // The single message and the empty table together show that a failed check ends the save
        // before the confirmation question.
        QCOMPARE(rec.texts(), QStringList{says});
        QVERIFY(stored().isEmpty());
    }

    // Without the table the dialog does not open; it says how to add the table.
    void tableAbsent()
    {
        // Dropped before the launcher is built, so the button is tried on a database that already
        // lacks the table.
        TestDb::exec(m_db, QStringLiteral("drop table company"));
        TMainForm form;
        form.show();
        Msg::Recorder rec;
        // Expected not to run. It is there so that a dialog opening by mistake is closed and the
        // test can end.
        ModalStep s = whenModal<TCompanyEditForm>([](TCompanyEditForm &d) { d.reject(); });
        form.findChild<QPushButton *>(QStringLiteral("BtnCompany"))->click();
        // With no dialog to act on, the step is still waiting and is stopped before its outcome is
        // checked.
        s.stop();
        QVERIFY(!s.ran());
        QCOMPARE(rec.shown().size(), 1);
        QVERIFY2(rec.texts().first().startsWith(QStringLiteral("ยังไม่มีตาราง company สำหรับข้อมูลบริษัท "
                                                               "ให้ผู้ดูแลระบบเรียกใช้ ")),
                 qPrintable(rec.texts().first()));
        QVERIFY(rec.texts().first().contains(QStringLiteral("001-company.sql")));
        QVERIFY(!Company::read(*m_module->UniConnection1));
        QCOMPARE(optionalTableNotes(*m_module->UniConnection1).size(), 1);
    }
};

QTEST_MAIN(TestCompany)
#include "tst_company.moc"
