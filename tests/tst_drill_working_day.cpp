// A clerk's long day: ten thousand receipts saved one by one through the ledger's dialog, then a
// large ledger opened and closed again and again. Every saved receipt is in the table once, and
// the program's memory does not creep up from one opening of the ledger to the next.
#include "DrillLog.h"
#include "Inputs.h"
#include "LedgerDriver.h"
#include "LedgerFixture.h"
#include "ReceiveEditU.h"
#include "ReceiveU.h"
#include "TestDb.h"
#include "core/DBModule.h"

#include <QFile>

#include <memory>

#if defined(Q_OS_LINUX) && defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define TAMSARON_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAMSARON_UNDER_ASAN 1
#endif
#endif

using namespace LedgerFixture;
using namespace LedgerDriver;

namespace {

constexpr int kSaves = 10000;
constexpr int kLedgerRows = 100000;
constexpr int kCycles = 200;
constexpr int kWarmCycles = 5;

#ifdef Q_OS_LINUX
// The process's resident memory in kB, from the kernel's status of this process. Windows closed
// with deleteLater are deleted first, and the C library hands its free heap back beforehand, so
// the figure follows what the program holds rather than what the allocator keeps in reserve.
qint64 residentKb()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return -1;
    for (QByteArray line = f.readLine(); !line.isEmpty(); line = f.readLine())
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
#endif

} // namespace

class TestDrillWorkingDay : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
#ifdef TAMSARON_UNDER_ASAN
        QSKIP("too slow under AddressSanitizer, whose own allocator makes the memory figures meaningless");
#endif
    }

    void init()
    {
        m_db = TestDb::freshDatabase();
        m_module = std::make_unique<TDataModule1>(TestDb::rootConfig(m_db));
    }

    // Each save carries its own amount (1, 2, ... baht), so a lost or a doubled row shows in the
    // count, in the distinct amounts and in their sum. The receipts are dated yesterday: the
    // ledger lists today, so its reload after each save stays small.
    void tenThousandSaves()
    {
        const qint32 project = addProject(m_db, QStringLiteral("D-01"), QStringLiteral("อาคารสำนักงาน"));
        const QDate yesterday = QDate::currentDate().addDays(-1);
        int refused = 0;
        inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, project, [&](TReceiveForm &f) {
            for (int i = 1; i <= kSaves; ++i) {
                viaDialog<TReceiveEditForm>(f, true, [&](TReceiveEditForm &e) {
                    e.DateReceipt->setDate(yesterday);
                    retype(e.SPReceiveMoney, QString::number(i));
                    const SaveOutcome o = attemptSave(e, e.SPReceiveMoney);
                    if (o.stillOpen) ++refused;
                });
                if (QTest::currentTestFailed()) return;
            }
        });
        QCOMPARE(refused, 0);
        const QStringList counts = TestDb::rows(
            m_db, QStringLiteral("select count(*), count(distinct receive_value), sum(receive_value), "
                                 "min(receive_value), max(receive_value) from receive"));
        // Lost: amounts from 1 to the count that are missing; doubled: rows beyond one per amount.
        const qint64 rows = TestDb::scalar(m_db, QStringLiteral("select count(*) from receive")).toLongLong();
        const qint64 distinct =
            TestDb::scalar(m_db, QStringLiteral("select count(distinct receive_value) from receive where "
                                                "receive_value between 1 and %1")
                                     .arg(kSaves))
                .toLongLong();
        DrillLog::record("working day saves", 0, rows, (kSaves - distinct) + (rows - distinct));
        const qint64 sum = qint64(kSaves) * (kSaves + 1) / 2;
        QCOMPARE(counts, QStringList{QStringLiteral("%1|%1|%2.0000|1.0000|%1.0000").arg(kSaves).arg(sum)});
        QCOMPARE(TestDb::scalar(m_db, QStringLiteral("select count(*) from receive where project_id = %1 and "
                                                     "receive_date = '%2'")
                                          .arg(project)
                                          .arg(sqlDate(yesterday)))
                     .toInt(),
                 kSaves);
    }

    // A ledger of a hundred thousand rows opened and closed: memory after the last opening is
    // within 5 % of memory after the first few, and every row is listed each time. The first
    // openings fill what the program and Qt keep once per process (fonts, icons, the prepared
    // statements), so the measure starts after them; a row or a window kept per opening still
    // shows many times over across the openings that follow.
    void largeLedgerOpenedAndClosed()
    {
        const qint32 project = addProject(m_db, QStringLiteral("D-02"), QStringLiteral("ถนนสายหลัก"));
        const QString digits =
            QStringLiteral("(select 0 d union all select 1 union all select 2 union all select 3 "
                           "union all select 4 union all select 5 union all select 6 union all "
                           "select 7 union all select 8 union all select 9)");
        TestDb::exec(m_db, QStringLiteral(
                               "insert into receive (project_id, receive_date, receive_value, receive_user, "
                               "receive_text) select %1, '%2', 1 + a.d + 10 * b.d + 100 * c.d + 1000 * "
                               "e.d + 10000 * g.d, 'admin', 'ค่าจ้างงวด' from %3 a, %3 b, %3 c, %3 e, %3 g")
                               .arg(project)
                               .arg(sqlDate(QDate::currentDate()), digits));
        QCOMPARE(TestDb::scalar(m_db, QStringLiteral("select count(*) from receive")).toInt(), kLedgerRows);

        qint64 afterFirst = -1;
        qint64 afterLast = -1;
        int wrongCounts = 0;
        for (int cycle = 1; cycle <= kCycles; ++cycle) {
            int listed = -1;
            inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, project,
                                   [&](TReceiveForm &f) { listed = f.dataset()->rowCount(); });
            if (QTest::currentTestFailed()) return;
            if (listed != kLedgerRows) ++wrongCounts;
#ifdef Q_OS_LINUX
            if (cycle == kWarmCycles) afterFirst = residentKb();
            if (cycle == kCycles) afterLast = residentKb();
#endif
        }
        const qint64 rows = TestDb::scalar(m_db, QStringLiteral("select count(*) from receive")).toLongLong();
        DrillLog::record("working day ledger", 0, rows, qAbs(rows - kLedgerRows));
        QCOMPARE(wrongCounts, 0);
#ifdef Q_OS_LINUX
        qInfo("resident memory after opening %d %lld kB, after the last %lld kB", kWarmCycles, afterFirst,
              afterLast);
        QVERIFY(afterFirst > 0 && afterLast > 0);
        QVERIFY2(qAbs(afterLast - afterFirst) * 100 <= afterFirst * 5,
                 qPrintable(QStringLiteral("%1 kB after the first openings, %2 kB after the last")
                                .arg(afterFirst)
                                .arg(afterLast)));
#else
        Q_UNUSED(afterFirst);
        Q_UNUSED(afterLast);
#endif
    }

private:
    QString m_db;
    std::unique_ptr<TDataModule1> m_module;
};

QTEST_MAIN(TestDrillWorkingDay)
#include "tst_drill_working_day.moc"
