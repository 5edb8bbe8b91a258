#include "DBModule.h"
#include "DateSearchU.h"
#include "FindProjectU.h"
#include "FooterRow.h"
#include "Grid.h"
#include "Inputs.h"
#include "LedgerFixture.h"
#include "MainU.h"
#include "Messages.h"
#include "ModalDriver.h"
#include "PaymentEditU.h"
#include "PaymentU.h"
#include "TestDb.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

using namespace LedgerFixture;

namespace {

const QString kConfirm = QStringLiteral("ยืนยันการบันทึก");
const QString kSaved = QStringLiteral("บันทึกสำเร็จ");

QDate today()
{
    return QDate::currentDate();
}

void retype(QWidget *input, const QString &text)
{
    input->setFocus();
    QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(input, Qt::Key_Backspace);
    if (!text.isEmpty()) QTest::keyClicks(input, text);
}

// Picks the pick list's entry with this text, as a click in its list does.
void pick(DbLookupCombo *list, const QString &text)
{
    const int at = list->findText(text);
    QVERIFY2(at >= 0, qPrintable(text));
    list->setCurrentIndex(at);
    Q_EMIT list->activated(at);
}

Money footerTotal(TPaymentForm &f)
{
    return f.grid()->footer()->sum(f.grid()->model()->columnOf(QStringLiteral("pay_value")));
}

} // namespace

class TestPayments : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_db = TestDb::freshDatabase();
        m_module = std::make_unique<TDataModule1>(TestDb::rootConfig(m_db));
        m_project = addProject(m_db, QStringLiteral("P-01/2567"), QStringLiteral("ระบบประปาหมู่บ้าน"));
        m_other = addProject(m_db, QStringLiteral("P-02/2567"), QStringLiteral("ศาลาประชาคม"));
        TestDb::exec(m_db, "insert into category (category) values ('วัสดุก่อสร้าง'), ('ค่าแรง')");
        TestDb::exec(
            m_db,
            "insert into payment_type (payment_type_id, payment_type_name) values (1, 'เงินสด'), (2, 'เช็ค')");
    }
    void cleanup() { m_module.reset(); }

    // Whatever the range, only the ledger's own project's payments are listed and totalled.
    void onlyTheProjectsPayments_data()
    {
        QTest::addColumn<int>("fromDays");
        QTest::addColumn<int>("rows");
        QTest::addColumn<qint64>("baht");
        QTest::newRow("today, as opened") << 0 << 2 << qint64(500);
        QTest::newRow("the last year") << -365 << 3 << qint64(1500);
    }
    void onlyTheProjectsPayments()
    {
        QFETCH(int, fromDays);
        QFETCH(int, rows);
        QFETCH(qint64, baht);
        addPayment(m_db, m_project, today(), "300");
        addPayment(m_db, m_project, today(), "200");
        addPayment(m_db, m_project, today().addDays(-100), "1000");
        addPayment(m_db, m_other, today(), "999");
        addPayment(m_db, m_other, today().addDays(-100), "888");
        TPaymentForm form;
        form.payment_project_id = m_project;
        form.openProjectHeader();
        int shown = -1;
        Money total;
        QStringList projects;
        execDriven<TPaymentForm>(form, [&](TPaymentForm &f) {
            if (fromDays) {
                whenModal<TDateSearchForm>([&](TDateSearchForm &d) {
                    d.DtpFrom->setDate(today().addDays(fromDays));
                    QTest::mouseClick(d.BtnOk, Qt::LeftButton);
                });
                f.Action1Execute();
            }
            Dataset *d = f.dataset();
            shown = d->rowCount();
            for (int r = 0; r < d->rowCount(); ++r)
                projects << d->value(r, d->indexOf(QStringLiteral("project_id"))).toString();
            total = footerTotal(f);
            f.close();
        });
        QCOMPARE(shown, rows);
        QCOMPARE(projects.count(QString::number(m_project)), rows);
        QCOMPARE(total, Money::fromBaht(baht));
    }

    // A new payment keeps its presets unless changed; the optional category, type and
    // requisition number left empty stay NULL.
    void newPaymentKeepsPresets()
    {
        TPaymentForm form;
        form.payment_project_id = m_project;
        form.openProjectHeader();
        QString code, name, focus, selected, amount;
        QDate date;
        int category = -1, type = -1;
        QStringList messages;
        int listed = -1;
        execDriven<TPaymentForm>(form, [&](TPaymentForm &f) {
            whenModal<TPaymentEditForm>([&](TPaymentEditForm &e) {
                code = e.TxtProjectCodeEdit->text();
                name = e.MemProjectNameEdit->toPlainText();
                date = e.DatePayment->date();
                category = e.LCCategory->currentIndex();
                type = e.CboPaymentType->currentIndex();
                focus = e.focusWidget() ? e.focusWidget()->objectName() : QString();
                selected = e.SPPaymentMoney->selectedText();
                amount = e.SPPaymentMoney->text();
                Msg::Recorder rec;
                retype(e.SPPaymentMoney, "800");
                QTest::keyClick(e.SPPaymentMoney, Qt::Key_Return);
                messages = rec.texts();
            });
            f.ActAddExecute();
            listed = f.dataset()->rowCount();
            f.close();
        });
        QCOMPARE(code, QStringLiteral("P-01/2567"));
        QCOMPARE(name, QStringLiteral("ระบบประปาหมู่บ้าน"));
        QCOMPARE(date, today());
        QCOMPARE(category, 0);
        QCOMPARE(type, 0);
        QCOMPARE(focus, QStringLiteral("SPPaymentMoney"));
        QCOMPARE(selected, amount);
        QCOMPARE(amount, Money().toDisplayString());
        QCOMPARE(messages, QStringList({kConfirm, kSaved}));
        QCOMPARE(
            TestDb::rows(m_db,
                         "select project_id, pay_to, pay_date, pay_detail, pay_value, pay_user, draw_ref_no, "
                         "pay_type, category from payments"),
            QStringList{QStringLiteral("%1|ผู้รับเหมา|%2|ค่าใช้จ่าย|800.0000|admin|NULL|NULL|NULL")
                            .arg(m_project)
                            .arg(sqlDate(today()))});
        QCOMPARE(listed, 1);
    }

    void checks_data()
    {
        QTest::addColumn<QString>("clear");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("date empty") << "date"
                                    << "500"
                                    << "วันที่เริ่มต้นต้องไม่เป็นค่าว่าง"
                                    << "DatePayment";
        QTest::newRow("pay-to empty") << "payee"
                                      << "500"
                                      << "ผู้รับเงินต้องไม่เป็นค่าว่าง"
                                      << "TxtPaymentName";
        QTest::newRow("details empty") << "detail"
                                       << "500"
                                       << "คำอธิยายต้องไม่เป็นค่าว่าง"
                                       << "TxtPaymentDetail";
        QTest::newRow("amount empty") << ""
                                      << ""
                                      << "มูลค่าต้องไม่เป็นค่าว่าง"
                                      << "SPPaymentMoney";
        QTest::newRow("preset 0 kept") << ""
                                       << "0"
                                       << "มูลค่าต้องไม่เป็น 0"
                                       << "SPPaymentMoney";
        QTest::newRow("payee checked before details") << "payee,detail"
                                                      << ""
                                                      << "ผู้รับเงินต้องไม่เป็นค่าว่าง"
                                                      << "TxtPaymentName";
        QTest::newRow("negative amount is stored") << ""
                                                   << "-1,250.75" << kConfirm << "";
    }
    void checks()
    {
        QFETCH(QString, clear);
        QFETCH(QString, amount);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TPaymentForm form;
        form.payment_project_id = m_project;
        form.openProjectHeader();
        QStringList messages;
        QString focused;
        bool open = false;
        execDriven<TPaymentForm>(form, [&](TPaymentForm &f) {
            whenModal<TPaymentEditForm>([&](TPaymentEditForm &e) {
                if (clear.contains("date")) retype(e.DatePayment, QString());
                if (clear.contains("payee")) retype(e.TxtPaymentName, QString());
                if (clear.contains("detail")) retype(e.TxtPaymentDetail, QString());
                retype(e.SPPaymentMoney, amount);
                Msg::Recorder rec;
                QTest::mouseClick(e.BtnSave, Qt::LeftButton);
                messages = rec.texts();
                open = e.isVisible();
                focused = e.focusWidget() ? e.focusWidget()->objectName() : QString();
                if (open) e.reject();
            });
            f.ActAddExecute();
            f.close();
        });
        QCOMPARE(messages.value(0), message);
        if (message == kConfirm) {
            QVERIFY(!open);
            QCOMPARE(TestDb::scalar(m_db, "select pay_value from payments").toString(),
                     QStringLiteral("-1250.7500"));
            return;
        }
        QCOMPARE(messages.size(), 1);
        QVERIFY(open);
        QCOMPARE(focused, focus);
        QCOMPARE(TestDb::scalar(m_db, "select count(*) from payments").toInt(), 0);
    }

    // The pick lists store their keys; a payment naming a category that no longer exists shows
    // an empty category and keeps its id unless another is picked.
    void pickLists_data()
    {
        QTest::addColumn<QString>("storedCategory");
        QTest::addColumn<QString>("pickCategory");
        QTest::addColumn<QString>("pickType");
        QTest::addColumn<bool>("shownEmpty");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pick both") << "NULL"
                                   << "ค่าแรง"
                                   << "เช็ค" << true << "2|2";
        QTest::newRow("deleted category kept") << "42"
                                               << ""
                                               << "" << true << "1|42";
        QTest::newRow("deleted category replaced") << "42"
                                                   << "วัสดุก่อสร้าง"
                                                   << "" << true << "1|1";
        QTest::newRow("existing category shown") << "2"
                                                 << ""
                                                 << "" << false << "1|2";
        QTest::newRow("category cleared") << "2"
                                          << "(empty)"
                                          << "" << false << "1|NULL";
    }
    void pickLists()
    {
        QFETCH(QString, storedCategory);
        QFETCH(QString, pickCategory);
        QFETCH(QString, pickType);
        QFETCH(bool, shownEmpty);
        QFETCH(QString, expected);
        const qint32 id = addPayment(m_db, m_project, today(), "100", storedCategory, "1");
        TPaymentForm form;
        form.payment_project_id = m_project;
        form.openProjectHeader();
        bool emptyAtOpen = false;
        QStringList offered;
        execDriven<TPaymentForm>(form, [&](TPaymentForm &f) {
            f.grid()->setFocusedRow(f.dataset()->findKey(id));
            whenModal<TPaymentEditForm>([&](TPaymentEditForm &e) {
                emptyAtOpen = e.LCCategory->currentIndex() == 0;
                for (int i = 0; i < e.LCCategory->count(); ++i)
                    offered << e.LCCategory->itemText(i);
                if (!pickCategory.isEmpty())
                    pick(e.LCCategory, pickCategory == "(empty)" ? QString() : pickCategory);
                if (!pickType.isEmpty()) pick(e.CboPaymentType, pickType);
                Msg::Recorder rec;
                QTest::mouseClick(e.BtnSave, Qt::LeftButton);
            });
            f.ActEditExecute();
            f.close();
        });
        QCOMPARE(offered, QStringList({"", "วัสดุก่อสร้าง", "ค่าแรง"}));
        QCOMPARE(emptyAtOpen, shownEmpty);
        QCOMPARE(
            TestDb::rows(m_db,
                         QStringLiteral("select pay_type, category from payments where pay_id = %1").arg(id)),
            QStringList{expected});
    }

    // Deleting asks first; Yes removes the row and the footer drops by its amount at once.
    void deleteLowersTotal_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void deleteLowersTotal()
    {
        QFETCH(bool, yes);
        addPayment(m_db, m_project, today(), "300.25");
        const qint32 gone = addPayment(m_db, m_project, today(), "200.50");
        TPaymentForm form;
        form.payment_project_id = m_project;
        form.openProjectHeader();
        Money before, after;
        QStringList messages;
        execDriven<TPaymentForm>(form, [&](TPaymentForm &f) {
            before = footerTotal(f);
            f.grid()->setFocusedRow(f.dataset()->findKey(gone));
            Msg::Recorder rec;
            rec.answerNext(yes ? Msg::Answer::Yes : Msg::Answer::No);
            f.ActDeleteExecute();
            messages = rec.texts();
            after = footerTotal(f);
            f.close();
        });
        QCOMPARE(before.toDecimalString(), QStringLiteral("500.7500"));
        QCOMPARE(after.toDecimalString(), yes ? QStringLiteral("300.2500") : QStringLiteral("500.7500"));
        QCOMPARE(messages, yes ? QStringList({"ยืนยันการลบ", "ลบสำเร็จ"}) : QStringList({"ยืนยันการลบ"}));
        QCOMPARE(TestDb::scalar(m_db, "select count(*) from payments").toInt(), yes ? 1 : 2);
    }

    void launcherOpensPaymentLedger()
    {
        TMainForm main;
        auto stop = std::make_shared<bool>(false);
        QString code, name;
        whenModal<TFindProjectForm>([&](TFindProjectForm &c) {
            c.cxGrid1->setFocusedRow(c.QryProject->findKey(m_other));
            whenModal<TPaymentForm>(
                [&](TPaymentForm &l) {
                    code = l.TxtProjectCode->text();
                    name = l.MemProjectName->text();
                    l.close();
                },
                stop);
            QTest::mouseClick(c.BtnOk, Qt::LeftButton);
        });
        Msg::Recorder rec;
        main.BtnPaymentClick();
        *stop = true;
        QCOMPARE(rec.texts(), QStringList());
        QCOMPARE(code, QStringLiteral("P-02/2567"));
        QCOMPARE(name, QStringLiteral("ศาลาประชาคม"));
    }

private:
    QString m_db;
    std::unique_ptr<TDataModule1> m_module;
    qint32 m_project = 0;
    qint32 m_other = 0;
};

QTEST_MAIN(TestPayments)
#include "tst_payments.moc"
