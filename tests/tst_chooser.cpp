#include "DBModule.h"
#include "DateSearchU.h"
#include "ModalDriver.h"
#include "TestDb.h"

#include <QDateEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

class TestChooser : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_db = TestDb::freshDatabase();
        m_module = std::make_unique<TDataModule1>(TestDb::rootConfig(m_db));
    }
    void cleanup() { m_module.reset(); }

    void dateDialogOpensOnToday()
    {
        const QDateTime earlier = QDate(2020, 1, 5).startOfDay();
        DataModule1->DateForm = earlier;
        DataModule1->DateTo = earlier;
        TDateSearchForm form;
        QDate from, to;
        execDriven<TDateSearchForm>(form, [&](TDateSearchForm &f) {
            from = f.DtpFrom->date();
            to = f.DtpTo->date();
            QTest::mouseClick(f.BtnCancel, Qt::LeftButton);
        });
        QCOMPARE(from, QDate::currentDate());
        QCOMPARE(to, QDate::currentDate());
    }

    void dateDialogOkStoresRange_data()
    {
        QTest::addColumn<int>("fromDays");
        QTest::addColumn<int>("toDays");
        QTest::newRow("untouched selects today") << 0 << 0;
        QTest::newRow("last month to yesterday") << -31 << -1;
        QTest::newRow("from after to is kept as chosen") << 3 << -3;
    }
    void dateDialogOkStoresRange()
    {
        QFETCH(int, fromDays);
        QFETCH(int, toDays);
        const QDate today = QDate::currentDate();
        TDateSearchForm form;
        const int result = execDriven<TDateSearchForm>(form, [&](TDateSearchForm &f) {
            if (fromDays)
                f.DtpFrom->setDate(today.addDays(fromDays));
            if (toDays)
                f.DtpTo->setDate(today.addDays(toDays));
            QTest::mouseClick(f.BtnOk, Qt::LeftButton);
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(DataModule1->DateForm, today.addDays(fromDays).startOfDay());
        QCOMPARE(DataModule1->DateTo, today.addDays(toDays).startOfDay());
    }

    // Showing the dialog and cancelling must not touch the range the ledger is listing.
    void dateDialogCancelLeavesRange_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("cancel button") << false;
        QTest::newRow("escape key") << true;
    }
    void dateDialogCancelLeavesRange()
    {
        QFETCH(bool, byKey);
        const QDateTime from = QDate(2024, 3, 1).startOfDay();
        const QDateTime to = QDate(2024, 3, 31).startOfDay();
        DataModule1->DateForm = from;
        DataModule1->DateTo = to;
        TDateSearchForm form;
        const int result = execDriven<TDateSearchForm>(form, [&](TDateSearchForm &f) {
            f.DtpFrom->setDate(QDate(2025, 1, 1));
            if (byKey)
                QTest::keyClick(&f, Qt::Key_Escape);
            else
                QTest::mouseClick(f.BtnCancel, Qt::LeftButton);
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(DataModule1->DateForm, from);
        QCOMPARE(DataModule1->DateTo, to);
    }

private:
    QString m_db;
    std::unique_ptr<TDataModule1> m_module;
};

QTEST_MAIN(TestChooser)
#include "tst_chooser.moc"
