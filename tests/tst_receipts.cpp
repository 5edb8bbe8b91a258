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
#include "ReceiveEditU.h"
#include "ReceiveU.h"
#include "TestDb.h"

#include <QAction>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

using namespace LedgerFixture;

namespace {

const QString kZero = QStringLiteral("มูลค่าต้องไม่เป็น 0");
const QString kEmptyAmount = QStringLiteral("มูลค่าต้องไม่เป็นค่าว่าง");
const QString kConfirm = QStringLiteral("ยืนยันการบันทึก");
const QString kSaved = QStringLiteral("บันทึกสำเร็จ");

QDate today()
{
    return QDate::currentDate();
}

// Replaces an input's text the way a person does: select everything, then type.
void retype(QWidget *input, const QString &text)
{
    input->setFocus();
    QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(input, Qt::Key_Backspace);
    if (!text.isEmpty()) QTest::keyClicks(input, text);
}

QStringList receiptIds(TReceiveForm &f)
{
    QStringList out;
    Dataset *d = f.dataset();
    for (int r = 0; r < d->rowCount(); ++r)
        out << d->value(r, d->indexOf(QStringLiteral("receive_id"))).toString();
    return out;
}

Money footerTotal(TReceiveForm &f)
{
    return f.grid()->footer()->sum(f.grid()->model()->columnOf(QStringLiteral("receive_value")));
}

} // namespace

class TestReceipts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_db = TestDb::freshDatabase();
        m_module = std::make_unique<TDataModule1>(TestDb::rootConfig(m_db));
        m_project =
            addProject(m_db, QStringLiteral("R-01/2567"), QStringLiteral("อาคารเรียน 3 ชั้น โรงเรียนบ้านหนองบัว"));
        m_other = addProject(m_db, QStringLiteral("R-02/2567"), QStringLiteral("ถนนคอนกรีต"));
    }
    void cleanup() { m_module.reset(); }

    // The ledger opens on today's receipts of its project; a chosen range lists that range, and
    // the footer totals exactly the rows listed. Receipts of other projects, and of a project
    // since deleted, are never listed.
    void rangeFiltering_data()
    {
        QTest::addColumn<bool>("search");
        QTest::addColumn<int>("fromDays");
        QTest::addColumn<int>("toDays");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("total");
        QTest::newRow("opens on today") << false << 0 << 0 << QStringList{"today", "today2"} << "250.0000";
        QTest::newRow("range including yesterday")
            << true << -1 << 0 << QStringList{"yesterday", "today", "today2"} << "350.0000";
        QTest::newRow("yesterday only") << true << -1 << -1 << QStringList{"yesterday"} << "100.0000";
        QTest::newRow("last two weeks")
            << true << -14 << 0 << QStringList{"yesterday", "today", "today2", "tenDaysAgo"} << "1350.0000";
        QTest::newRow("from after to lists nothing") << true << 0 << -1 << QStringList{} << "0.0000";
    }
    void rangeFiltering()
    {
        QFETCH(bool, search);
        QFETCH(int, fromDays);
        QFETCH(int, toDays);
        QFETCH(QStringList, expected);
        QFETCH(QString, total);
        QHash<QString, QString> ids;
        ids["yesterday"] = QString::number(addReceipt(m_db, m_project, today().addDays(-1), "100"));
        ids["today"] = QString::number(addReceipt(m_db, m_project, today(), "200.50"));
        ids["today2"] = QString::number(addReceipt(m_db, m_project, today(), "49.50"));
        ids["tenDaysAgo"] = QString::number(addReceipt(m_db, m_project, today().addDays(-10), "1000"));
        addReceipt(m_db, m_other, today(), "999");
        const qint32 gone = addProject(m_db, "X-99", "ยกเลิกแล้ว");
        addReceipt(m_db, gone, today(), "5000");
        TestDb::exec(m_db, QStringLiteral("delete from projects where project_id = %1").arg(gone));

        // Whatever range the previous ledger left, a ledger opens on today.
        DataModule1->DateForm = today().addYears(-1).startOfDay();
        DataModule1->DateTo = today().addYears(1).startOfDay();
        TReceiveForm form;
        form.receive_project_id = m_project;
        form.openProjectHeader();
        QStringList shown;
        Money sum;
        execDriven<TReceiveForm>(form, [&](TReceiveForm &f) {
            if (search) {
                whenModal<TDateSearchForm>([&](TDateSearchForm &d) {
                    d.DtpFrom->setDate(today().addDays(fromDays));
                    d.DtpTo->setDate(today().addDays(toDays));
                    QTest::mouseClick(d.BtnOk, Qt::LeftButton);
                });
                f.action(TListForm::ActionKind::Search)->trigger();
            }
            shown = receiptIds(f);
            sum = footerTotal(f);
            f.close();
        });
        QStringList want;
        for (const QString &k : expected)
            want << ids[k];
        std::sort(want.begin(), want.end());
        std::sort(shown.begin(), shown.end());
        QCOMPARE(shown, want);
        QCOMPARE(sum.toDecimalString(), total);
        // The deleted project's receipt is still in its table.
        QCOMPARE(TestDb::scalar(
                     m_db, QStringLiteral("select count(*) from receive where project_id = %1").arg(gone))
                     .toInt(),
                 1);
    }

    // Cancelling the date dialog keeps the rows on screen and the range they came from, so the
    // next reload after an add lists the same range.
    void cancelledSearchKeepsRange()
    {
        const qint32 old = addReceipt(m_db, m_project, today().addDays(-3), "300");
        TReceiveForm form;
        form.receive_project_id = m_project;
        form.openProjectHeader();
        QStringList afterAdd;
        execDriven<TReceiveForm>(form, [&](TReceiveForm &f) {
            whenModal<TDateSearchForm>([&](TDateSearchForm &d) {
                d.DtpFrom->setDate(today().addDays(-7));
                QTest::mouseClick(d.BtnOk, Qt::LeftButton);
            });
            f.MnSearchExecute();
            whenModal<TDateSearchForm>(
                [&](TDateSearchForm &d) { QTest::mouseClick(d.BtnCancel, Qt::LeftButton); });
            f.MnSearchExecute();
            Msg::Recorder answers;
            whenModal<TReceiveEditForm>([&](TReceiveEditForm &e) {
                retype(e.SPReceiveMoney, "10");
                QTest::keyClick(e.SPReceiveMoney, Qt::Key_Return);
            });
            f.ActAddExecute();
            afterAdd = receiptIds(f);
            f.close();
        });
        QCOMPARE(afterAdd.size(), 2);
        QVERIFY(afterAdd.contains(QString::number(old)));
    }

    // A new receipt starts from the ledger's project and today, "ค่าจ้างก่อสร้าง", 0 and "admin";
    // the preset 0 cannot be saved, and typing an amount then Enter goes straight to the
    // confirmation and stores the receipt, which the ledger then lists.
    void newReceipt()
    {
        TReceiveForm form;
        form.receive_project_id = m_project;
        form.openProjectHeader();
        QString code, name, text, amountText, selected;
        QDate date;
        QString focus, afterCode;
        bool zeroRefused = false;
        QStringList messages;
        QStringList listed;
        Money total;
        execDriven<TReceiveForm>(form, [&](TReceiveForm &f) {
            whenModal<TReceiveEditForm>([&](TReceiveEditForm &e) {
                code = e.TxtProjectCodeEdit->text();
                name = e.MemProjectNameEdit->toPlainText();
                date = e.DateReceipt->date();
                text = e.TxtReceiveName->text();
                amountText = e.SPReceiveMoney->text();
                focus = e.focusWidget() ? e.focusWidget()->objectName() : QString();
                selected = e.SPReceiveMoney->selectedText();
                e.TxtProjectCodeEdit->setFocus();
                QTest::keyClick(e.TxtProjectCodeEdit, Qt::Key_Tab);
                afterCode = e.focusWidget() ? e.focusWidget()->objectName() : QString();
                e.SPReceiveMoney->setFocus();
                Msg::Recorder first;
                QTest::mouseClick(e.BtnSave, Qt::LeftButton);
                zeroRefused = first.texts() == QStringList{kZero} && e.isVisible() &&
                              e.focusWidget() == e.SPReceiveMoney;
                Msg::Recorder second;
                retype(e.SPReceiveMoney, "1500");
                QTest::keyClick(e.SPReceiveMoney, Qt::Key_Return);
                messages = second.texts();
            });
            f.ActAddExecute();
            listed = receiptIds(f);
            total = footerTotal(f);
            f.close();
        });
        QCOMPARE(code, QStringLiteral("R-01/2567"));
        QCOMPARE(name, QStringLiteral("อาคารเรียน 3 ชั้น โรงเรียนบ้านหนองบัว"));
        QCOMPARE(date, today());
        QCOMPARE(text, QStringLiteral("ค่าจ้างก่อสร้าง"));
        QCOMPARE(amountText, Money().toDisplayString());
        QCOMPARE(focus, QStringLiteral("SPReceiveMoney"));
        QCOMPARE(selected, amountText);
        QCOMPARE(afterCode, QStringLiteral("DateReceipt"));
        QVERIFY(zeroRefused);
        QCOMPARE(messages, QStringList({kConfirm, kSaved}));
        QCOMPARE(
            TestDb::rows(
                m_db,
                "select project_id, receive_date, receive_text, receive_value, receive_user from receive"),
            QStringList{
                QStringLiteral("%1|%2|ค่าจ้างก่อสร้าง|1500.0000|admin").arg(m_project).arg(sqlDate(today()))});
        QCOMPARE(listed.size(), 1);
        QCOMPARE(total, Money::fromBaht(1500));
    }

    // Only a dialog closed with OK reloads the list: after a cancel the rows stay as they were,
    // even when the table changed meanwhile, and nothing is added.
    void cancelledDialogAddsNothingAndKeepsRows()
    {
        TReceiveForm form;
        form.receive_project_id = m_project;
        form.openProjectHeader();
        int rows = -1;
        execDriven<TReceiveForm>(form, [&](TReceiveForm &f) {
            whenModal<TReceiveEditForm>([&](TReceiveEditForm &e) {
                retype(e.SPReceiveMoney, "900");
                addReceipt(m_db, m_project, today(), "5");
                QTest::mouseClick(e.BtnCancel, Qt::LeftButton);
            });
            f.ActAddExecute();
            rows = f.dataset()->rowCount();
            f.close();
        });
        QCOMPARE(rows, 0);
        QCOMPARE(TestDb::rows(m_db, "select receive_value from receive"), QStringList{"5.0000"});
    }

    // The checks in order, each with its message and the input it sends the cursor to; a
    // negative amount passes and is stored.
    void checks_data()
    {
        QTest::addColumn<bool>("clearDate");
        QTest::addColumn<bool>("clearText");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("date empty") << true << false << "500"
                                    << "วันที่เริ่มต้นต้องไม่เป็นค่าว่าง"
                                    << "DateReceipt";
        QTest::newRow("received-for empty") << false << true << "500"
                                            << "คำอธิยายต้องไม่เป็นค่าว่าง"
                                            << "TxtReceiveName";
        QTest::newRow("amount empty") << false << false << "" << kEmptyAmount << "SPReceiveMoney";
        QTest::newRow("amount typed as 0") << false << false << "0.00" << kZero << "SPReceiveMoney";
        QTest::newRow("date checked before text") << true << true << ""
                                                  << "วันที่เริ่มต้นต้องไม่เป็นค่าว่าง"
                                                  << "DateReceipt";
        QTest::newRow("text checked before amount") << false << true << "0"
                                                    << "คำอธิยายต้องไม่เป็นค่าว่าง"
                                                    << "TxtReceiveName";
        QTest::newRow("negative amount is stored") << false << false << "-250.50" << kConfirm << "";
    }
    void checks()
    {
        QFETCH(bool, clearDate);
        QFETCH(bool, clearText);
        QFETCH(QString, amount);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TReceiveForm form;
        form.receive_project_id = m_project;
        form.openProjectHeader();
        QStringList messages;
        QString focused;
        bool open = false;
        execDriven<TReceiveForm>(form, [&](TReceiveForm &f) {
            whenModal<TReceiveEditForm>([&](TReceiveEditForm &e) {
                if (clearDate) retype(e.DateReceipt, QString());
                if (clearText) retype(e.TxtReceiveName, QString());
                retype(e.SPReceiveMoney, amount);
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
            QCOMPARE(TestDb::scalar(m_db, "select receive_value from receive").toString(),
                     QStringLiteral("-250.5000"));
            return;
        }
        QCOMPARE(messages.size(), 1);
        QVERIFY(open);
        QCOMPARE(focused, focus);
        QCOMPARE(TestDb::scalar(m_db, "select count(*) from receive").toInt(), 0);
    }

    void enterWithEmptyAmountShowsEmptyMessage()
    {
        TReceiveForm form;
        form.receive_project_id = m_project;
        form.openProjectHeader();
        QStringList messages;
        execDriven<TReceiveForm>(form, [&](TReceiveForm &f) {
            whenModal<TReceiveEditForm>([&](TReceiveEditForm &e) {
                retype(e.SPReceiveMoney, QString());
                Msg::Recorder rec;
                QTest::keyClick(e.SPReceiveMoney, Qt::Key_Enter);
                messages = rec.texts();
                e.reject();
            });
            f.ActAddExecute();
            f.close();
        });
        QCOMPARE(messages, QStringList{kEmptyAmount});
    }

    // Editing the focused receipt to a date outside the range saves it and the reload drops it.
    void savedOutsideRangeDropsOut()
    {
        const qint32 keep = addReceipt(m_db, m_project, today(), "100");
        const qint32 moved = addReceipt(m_db, m_project, today(), "700");
        TReceiveForm form;
        form.receive_project_id = m_project;
        form.openProjectHeader();
        QStringList listed;
        Money total;
        QString header;
        execDriven<TReceiveForm>(form, [&](TReceiveForm &f) {
            Dataset *d = f.dataset();
            f.grid()->setFocusedRow(d->findKey(moved));
            Msg::Recorder rec;
            whenModal<TReceiveEditForm>([&](TReceiveEditForm &e) {
                header = e.TxtProjectCodeEdit->text();
                retype(e.DateReceipt, today().addDays(-30).toString(e.DateReceipt->displayFormat()));
                QTest::mouseClick(e.BtnSave, Qt::LeftButton);
            });
            f.ActEditExecute();
            listed = receiptIds(f);
            total = footerTotal(f);
            f.close();
        });
        QCOMPARE(header, QStringLiteral("R-01/2567"));
        QCOMPARE(listed, QStringList{QString::number(keep)});
        QCOMPARE(total, Money::fromBaht(100));
        QCOMPARE(
            TestDb::scalar(
                m_db, QStringLiteral("select receive_date from receive where receive_id = %1").arg(moved))
                .toDate(),
            today().addDays(-30));
    }

    // A load that fails shows the server's message with the error icon; the ledger stays open.
    void failedLoadIsShownAndWindowStays()
    {
        addReceipt(m_db, m_project, today(), "100");
        TReceiveForm form;
        form.receive_project_id = m_project;
        form.openProjectHeader();
        QList<Msg::Shown> shown;
        bool open = false;
        execDriven<TReceiveForm>(form, [&](TReceiveForm &f) {
            TestDb::exec(m_db, "drop table receive");
            Msg::Recorder rec;
            whenModal<TDateSearchForm>(
                [&](TDateSearchForm &d) { QTest::mouseClick(d.BtnOk, Qt::LeftButton); });
            f.MnSearchExecute();
            shown = rec.shown();
            open = f.isVisible();
            f.close();
        });
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, Msg::Icon::Error);
        QVERIFY(shown[0].text.contains(QStringLiteral("receive")));
        QVERIFY(open);
    }

    // From the tile: the chooser, then the ledger of the chosen project with its code and name;
    // cancelling the chooser opens nothing.
    void launcherOpensLedgerOfChosenProject_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::addColumn<bool>("headerFails");
        QTest::newRow("chosen") << true << false;
        QTest::newRow("chooser cancelled") << false << false;
        QTest::newRow("header query fails") << true << true;
    }
    void launcherOpensLedgerOfChosenProject()
    {
        QFETCH(bool, choose);
        QFETCH(bool, headerFails);
        TMainForm main;
        auto stop = std::make_shared<bool>(false);
        bool ledgerOpened = false;
        QString code, name;
        qint32 shownProject = 0;
        whenModal<TFindProjectForm>([&](TFindProjectForm &c) {
            if (!choose) {
                QTest::mouseClick(c.BtnCancel, Qt::LeftButton);
                return;
            }
            c.cxGrid1->setFocusedRow(c.QryProject->findKey(m_other));
            if (headerFails) TestDb::exec(m_db, "drop table projects");
            whenModal<TReceiveForm>(
                [&](TReceiveForm &l) {
                    ledgerOpened = true;
                    code = l.TxtProjectCode->text();
                    name = l.MemProjectName->text();
                    shownProject = l.receive_project_id;
                    l.close();
                },
                stop);
            QTest::mouseClick(c.BtnOk, Qt::LeftButton);
        });
        Msg::Recorder rec;
        main.BtnReceiveClick();
        *stop = true;
        QCOMPARE(ledgerOpened, choose && !headerFails);
        if (headerFails) {
            QCOMPARE(rec.shown().size(), 1);
            QCOMPARE(rec.shown()[0].icon, Msg::Icon::Error);
            return;
        }
        QCOMPARE(rec.texts(), QStringList());
        if (choose) {
            QCOMPARE(shownProject, m_other);
            QCOMPARE(code, QStringLiteral("R-02/2567"));
            QCOMPARE(name, QStringLiteral("ถนนคอนกรีต"));
        }
    }

private:
    QString m_db;
    std::unique_ptr<TDataModule1> m_module;
    qint32 m_project = 0;
    qint32 m_other = 0;
};

QTEST_MAIN(TestReceipts)
#include "tst_receipts.moc"
