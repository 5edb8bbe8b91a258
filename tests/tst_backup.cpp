// The backup file: a round trip through the program and through the mariadb client gives the
// same rows, a backup taken while another clerk saves holds the database as of its snapshot,
// and a restore refuses a database with rows, a file cut short, tampered with or not the
// program's, leaving the database as it was.
#include "BackupFile.h"
#include "Connection.h"
#include "Failure.h"
#include "TestDb.h"

#include <QBuffer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The company table is left out because a database need not have one; its own test adds it.
const QStringList kTables = {QStringLiteral("category"), QStringLiteral("payment_type"),
                             QStringLiteral("projects"), QStringLiteral("receive"),
                             QStringLiteral("payments")};

// Every row of every table, in key order: what two databases must share to be equal.
QStringList contents(const QString &db, const QStringList &tables = kTables)
{
    QStringList all;
    for (const QString &t : tables) {
        // The heading keeps a row from passing for one of the neighbouring table, and makes an
        // empty table show in the list.
        all << QStringLiteral("== ") + t;
        all << TestDb::rows(db, QStringLiteral("select * from `%1` order by 1").arg(t));
    }
    return all;
}

// 13 rows at the edges of what a file must carry: a receipt with NULLs, an id of 0, gaps in the
// ids that renumbering would close, amounts down to -0.0001 and up to 99999999999999.9999, quotes,
// backslashes, control characters and an emoji. The tests rely on the exact rows: the round trip
// on their number and on the project total, the tampering cases on their text as the file shows
// it.
void seed(const QString &db)
{
    for (const char *sql :
         {"insert into category (cate_id, category) values (1, 'ค่าแรง'), (2, 'ค่า \\'วัสดุ\\' \"ก\" \\\\ ข'), "
          "(7, 'บรรทัด\\nใหม่\\tแท็บ\\r\\Z')",
          "insert into payment_type (payment_type_id, payment_type_name) values (0, 'เงินสด'), (1, NULL), "
          "(2, 'เช็ค')",
          "insert into projects (project_id, project_code, project_name, client_name, project_value, "
          "start_date, end_date, management_value, received_value, waiting_receive_value, "
          "project_balance, closed_project) values "
          "(1, 'K-01', 'อาคารเรียน', 'เทศบาล', 12345678901234.5678, '2024-01-01', '2024-12-31', "
          "1851851835185.1852, 0, 0.0001, 12345678901234.5677, 0), "
          "(3, 'K-03', 'ถนน', 'อบต.', 5, '2025-02-28', '2026-02-28', 0.75, 0, 0, 5, 9223372036854775807)",
          "insert into receive (receive_id, project_id, receive_date, receive_value, receive_user, "
          "receive_text) values (1, 1, '2024-03-01', 1200.5000, 'admin', 'งวดที่ 1'), "
          "(2, 1, NULL, NULL, NULL, NULL), (5, 3, '2025-03-01', -0.0001, 'admin', '')",
          "insert into payments (pay_id, project_id, pay_to, pay_date, pay_detail, pay_value, pay_user, "
          "draw_ref_no, pay_type, category) values (1, 1, 'ร้าน ก', '2024-03-02', 'ปูน 😀', "
          "99999999999999.9999, 'admin', 'PR-1', 0, 2), (4, 3, 'x', '2025-01-01', 'y', 0, NULL, NULL, "
          "NULL, NULL)"})
        TestDb::exec(db, QString::fromUtf8(sql));
}

// Takes the backup into memory over a connection of its own. Whatever write throws goes on to the
// caller, which is how the cancel test sees Cancelled; the summary is filled in only on success.
QByteArray backupOf(const QString &db, BackupFile::Summary *summary = nullptr,
                    const BackupFile::Progress &progress = {})
{
    Connection c;
    TestDb::configure(c, db);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    const BackupFile::Summary s = BackupFile::write(c, out, progress);
    if (summary) *summary = s;
    return out.data();
}

// The restore's refusal, or nothing when it loaded the file.
QString restoreInto(const QString &db, const QByteArray &file, const BackupFile::Progress &progress = {})
{
    Connection c;
    TestDb::configure(c, db);
    QBuffer in;
    // Before open, since QBuffer ignores setData once it is open.
    in.setData(file);
    in.open(QIODevice::ReadOnly);
    return failureOf([&] { BackupFile::restore(c, in, QStringLiteral("b.sql"), progress); });
}

bool loadWithClient(const QString &db, const QByteArray &file, QString *said)
{
    QProcess p;
    // Error output joins the normal output, so that said holds the client's complaint.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("mariadb"),
            {QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + TestDb::socketPath(),
             QStringLiteral("-uroot"), db});
    p.write(file);
    // Tells the client that its input has ended; without it the client would wait for more and the
    // wait below would run its full two minutes.
    p.closeWriteChannel();
    const bool ok = p.waitForFinished(120000) && p.exitCode() == 0;
    *said = QString::fromUtf8(p.readAll());
    return ok;
}

} // namespace

// Each test works in databases of its own from freshDatabase, which drops the one before. What a
// test needs from its source, the rows to compare and the backup file, must therefore be read
// before it asks for the target.
class TestBackup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The program's restore and the mariadb client both give back every row as it was: ids,
    // exact amounts, NULLs, Thai text with quotes, backslashes and line breaks, an id of 0.
    void roundTrip()
    {
        const QString source = TestDb::freshDatabase();
        seed(source);
        const QStringList before = contents(source);
        BackupFile::Summary summary;
        const QByteArray file = backupOf(source, &summary);
        // Three categories, three payment types, two projects, three receipts and two payments.
        QCOMPARE(summary.totalRows(), qint64(13));
        QVERIFY(file.startsWith("-- Tamsaron backup 1\n"));
        QVERIFY(file.endsWith("-- end of Tamsaron backup\n"));
        // The exact sum of the seeded projects, 12345678901234.5678 + 5; a total kept in a double
        // would lose the last decimals.
        QVERIFY(file.contains("-- summary: projects rows=2 project_value=12345678901239.5678 "));
        QVERIFY(file.contains("'ปูน 😀'"));

        const QString restored = TestDb::freshDatabase();
        const QString refused = restoreInto(restored, file);
        QVERIFY2(refused.isEmpty(), qPrintable(refused));
        QCOMPARE(contents(restored), before);

        // The same file once more through the client, which shows that it is plain SQL and does
        // not depend on the program's own reader.
        const QString loaded = TestDb::freshDatabase();
        QString said;
        QVERIFY2(loadWithClient(loaded, file, &said), qPrintable(said));
        QCOMPARE(contents(loaded), before);
    }

    // Another clerk inserts and changes rows while the backup reads: what is restored is the
    // database as of the backup's start, row for row.
    void consistentWhileOthersSave()
    {
        const QString source = TestDb::freshDatabase();
        seed(source);
        // The receipts alternate between projects 1 and 3, the two that seed makes: seq 1 goes to
        // 3, seq 2 to 1. There are enough of them for the backup to report progress several times
        // while it reads.
        TestDb::exec(
            source,
            QStringLiteral("insert into receive (project_id, receive_date, receive_value, receive_user, "
                           "receive_text) select 1 + (seq % 2) * 2, '2024-06-01' + interval (seq % 300) "
                           "day, seq * 1.2345, 'admin', concat('รายการ ', seq) from seq_1_to_30000"));
        const QStringList before = contents(source);
        // A second session without a transaction of its own, so each statement below is committed
        // at once and a backup reading outside its snapshot would see it.
        Connection other;
        TestDb::configure(other, source);
        int changes = 0;
        const QByteArray file = backupOf(source, nullptr, [&](qint64 done, qint64) {
            // While the rows stream: a new receipt, a changed amount, a project edited, each
            // committed at once by the other session.
            if (done > 25000) return true;
            // Counted to show afterwards that the other session really came in between the reads.
            ++changes;
            other.exec(QStringLiteral("insert into receive (project_id, receive_date, receive_value) "
                                      "values (1, '2024-01-01', 777)"),
                       {}, Connection::Kind::Write);
            other.exec(
                QStringLiteral("update receive set receive_value = receive_value + 1 where receive_id in "
                               "(1, 20000, 29000)"),
                {}, Connection::Kind::Write);
            other.exec(QStringLiteral("update projects set project_value = project_value + 1, "
                                      "management_value = management_value + 0.15 where project_id = 1"),
                       {}, Connection::Kind::Write);
            return true;
        });
        QVERIFY(changes >= 3);
        // Without this the comparison at the end could pass merely because nothing had changed. It
        // must also stay ahead of the next freshDatabase, which drops the source.
        QVERIFY(contents(source) != before);
        const QString restored = TestDb::freshDatabase();
        const QString refused = restoreInto(restored, file);
        QVERIFY2(refused.isEmpty(), qPrintable(refused));
        QCOMPARE(contents(restored), before);
    }

    // A database that holds rows says how many and is left alone.
    void refusedIntoADatabaseWithRows()
    {
        const QString source = TestDb::freshDatabase();
        seed(source);
        const QByteArray file = backupOf(source);
        const QString target = TestDb::freshDatabase();
        TestDb::exec(target, QStringLiteral("insert into category (category) values ('เดิม')"));
        TestDb::exec(target, QStringLiteral("insert into payment_type values (9, 'อื่น'), (8, 'x')"));
        // Taken after the inserts, so the last comparison shows that these three rows survived the
        // refusal.
        const QStringList before = contents(target);
        const QString refused = restoreInto(target, file);
        QVERIFY2(refused.contains(
                     QStringLiteral("มีข้อมูลอยู่แล้ว 3 รายการ (category 1 รายการ, payment_type 2 รายการ)")),
                 qPrintable(refused));
        QVERIFY(refused.contains(QStringLiteral("ฐานข้อมูลยังไม่ถูกเปลี่ยนแปลง")));
        QCOMPARE(contents(target), before);
    }

    // Cut anywhere, the file is refused and the database stays empty.
    void refusedWhenCut_data()
    {
        QTest::addColumn<double>("at"); // the share of the file kept
        // A fixed seed, so each run cuts at the same twelve shares and a failure can be repeated.
        QRandomGenerator random(26);
        for (int i = 0; i < 12; ++i) {
            const double at = random.generateDouble();
            QTest::addRow("cut at %.3f", at) << at;
        }
        // The negative values are no shares but marks for two cuts at the very end, where all rows
        // are still in the file.
        QTest::newRow("the last byte gone") << -1.0;
        QTest::newRow("the end line gone") << -2.0;
    }
    void refusedWhenCut()
    {
        QFETCH(double, at);
        const QString source = TestDb::freshDatabase();
        seed(source);
        // Makes these receipts the bulk of the file, so a random cut is likely to fall among them,
        // after rows that could already have been loaded.
        TestDb::exec(source, QStringLiteral("insert into receive (project_id, receive_date, receive_value) "
                                            "select 1, '2024-01-01', seq from seq_1_to_20000"));
        const QByteArray file = backupOf(source);
        // 0.25 keeps the first quarter of the bytes; a negative mark drops the last byte, and for
        // -2.0 the next line replaces that by a cut before the end line.
        QByteArray cut = at >= 0 ? file.left(qsizetype(file.size() * at)) : file.chopped(1);
        if (at == -2.0) cut = file.left(file.lastIndexOf("-- end of"));
        const QString target = TestDb::freshDatabase();
        const QString refused = restoreInto(target, cut);
        QVERIFY2(!refused.isEmpty(), "a cut file was restored");
        QVERIFY2(refused.endsWith(QStringLiteral("ฐานข้อมูลยังไม่ถูกเปลี่ยนแปลง")), qPrintable(refused));
        // The message only claims that nothing changed; the counts prove that rows loaded before
        // the cut was noticed are gone again.
        for (const QString &t : kTables)
            QCOMPARE(TestDb::scalar(target, QStringLiteral("select count(*) from %1").arg(t)).toInt(), 0);
    }

    // A file changed by hand, or not the program's, is refused before or at the check; nothing
    // in it runs but inserts of values into the program's tables.
    void refusedWhenNotTheProgramsOwn_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QString>("says");
        // The three refusals a case can expect: the file is not this program's, its rows do not
        // match the summary at its end, or something in it is not in the form the program writes.
        const QString notOurs = QStringLiteral("ไม่ใช่ไฟล์สำรองข้อมูลของโปรแกรมนี้");
        const QString changed = QStringLiteral("ไม่ตรงกับสรุปท้ายไฟล์");
        const QString unfit = QStringLiteral("ไม่ใช่ข้อมูลในรูปแบบที่โปรแกรมนี้เขียน");
        QTest::newRow("another header")
            << QByteArray("-- Tamsaron backup 1") << QByteArray("-- MySQL dump") << notOurs;
        // Still a well-formed amount, so only the comparison with the summary can find it.
        QTest::newRow("an amount changed") << QByteArray("1200.5000") << QByteArray("1200.5001") << changed;
        // This receipt's amount is NULL, so the sum of the receipts stays the same without it; the
        // number of rows does not.
        QTest::newRow("a row taken out")
            << QByteArray(",(2,1,NULL,NULL,NULL,NULL)") << QByteArray() << changed;
        // It stands behind COMMIT, so the refusal has to come before the rows are committed, or
        // the tables would not be empty afterwards.
        QTest::newRow("a statement added")
            << QByteArray("COMMIT;\n") << QByteArray("COMMIT;\nDROP TABLE projects;\n") << unfit;
        QTest::newRow("a statement after a value")
            << QByteArray("'งวดที่ 1')") << QByteArray("'งวดที่ 1'); DELETE FROM projects; SELECT (1") << unfit;
        // The row put in would be valid SQL, closed by the bracket that follows in the file; what
        // refuses it is that a value may not be a call.
        QTest::newRow("a call among the values")
            << QByteArray("'งวดที่ 1'") << QByteArray("'งวดที่ 1'),(9,1,NULL,sleep(5),NULL,'x'") << unfit;
        QTest::newRow("an expression for a number")
            << QByteArray("1200.5000") << QByteArray("(select 1)") << unfit;
        QTest::newRow("another table")
            << QByteArray("INSERT INTO `category`") << QByteArray("INSERT INTO `mysql`") << unfit;
        // 0xe0 opens a three-byte character, but the byte behind it is a quote; a reader that took
        // both as one character would lose the end of the text.
        QTest::newRow("not UTF-8") << QByteArray("'งวดที่ 1'") << QByteArray("'\xe0\x27'") << unfit;
    }
    void refusedWhenNotTheProgramsOwn()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, says);
        const QString source = TestDb::freshDatabase();
        seed(source);
        QByteArray file = backupOf(source);
        // Should the backup's layout or the seeded rows change, the case stops here instead of
        // testing a file that was never altered.
        QVERIFY(file.contains(from));
        file.replace(from, to);
        const QString target = TestDb::freshDatabase();
        const QString refused = restoreInto(target, file);
        QVERIFY2(refused.contains(says) && refused.endsWith(QStringLiteral("ฐานข้อมูลยังไม่ถูกเปลี่ยนแปลง")),
                 qPrintable(refused));
        for (const QString &t : kTables)
            QCOMPARE(TestDb::scalar(target, QStringLiteral("select count(*) from %1").arg(t)).toInt(), 0);
    }

    // Cancelled, either stops and keeps nothing.
    void cancel()
    {
        const QString source = TestDb::freshDatabase();
        seed(source);
        TestDb::exec(source, QStringLiteral("insert into receive (project_id, receive_date, receive_value) "
                                            "select 1, '2024-01-01', seq from seq_1_to_20000"));
        // A flag, because write reports a cancel by throwing, and a backup that ran to its end
        // must fail the test.
        bool stopped = false;
        try {
            backupOf(source, nullptr, [](qint64 done, qint64) { return done < 10000; });
        } catch (const BackupFile::Cancelled &) {
            stopped = true;
        }
        QVERIFY(stopped);
        // A complete backup this time, so that the restore below stops for its callback alone.
        const QByteArray file = backupOf(source);
        const QString target = TestDb::freshDatabase();
        const QString refused =
            restoreInto(target, file, [&](qint64 done, qint64 total) { return done < total / 2; });
        // The refusal must be the message of Cancelled itself, not that of a damaged file; the
        // count then shows that the half already done was undone.
        QCOMPARE(refused, BackupFile::Cancelled().message());
        QCOMPARE(TestDb::scalar(target, QStringLiteral("select count(*) from receive")).toInt(), 0);
    }

    // A company table, where the database has one, goes into the backup and comes back.
    void companyTable()
    {
        const QString source = TestDb::freshDatabase();
        seed(source);
        const QString company = QStringLiteral(
            "create table company (company_id int not null, company_name varchar(200) not null, "
            "logo longblob default null, primary key (company_id)) default charset=utf8mb4 "
            "collate=utf8mb4_unicode_ci");
        // Whatever company table the schema may bring, this one has a picture too.
        TestDb::exec(source, QStringLiteral("drop table if exists company"));
        TestDb::exec(source, company);
        // A zero byte, one that is not valid UTF-8, a quote, a backslash and a line break: bytes
        // that would suffer in a quoted text, so the file has to carry the picture in hexadecimal.
        TestDb::exec(source, QStringLiteral("insert into company values (1, 'บริษัท ก จำกัด', 0x00FF275C0A)"));
        const QStringList tables = kTables + QStringList{QStringLiteral("company")};
        const QStringList before = contents(source, tables);
        const QByteArray file = backupOf(source);
        QVERIFY(file.contains("0x00FF275C0A"));
        const QString target = TestDb::freshDatabase();
        TestDb::exec(target, QStringLiteral("drop table if exists company"));
        // The restore brings rows, not tables, so the target needs the same definition first.
        TestDb::exec(target, company);
        const QString refused = restoreInto(target, file);
        QVERIFY2(refused.isEmpty(), qPrintable(refused));
        QCOMPARE(contents(target, tables), before);
        // Into a database without one, the file is refused.
        const QString without = TestDb::freshDatabase();
        TestDb::exec(without, QStringLiteral("drop table if exists company"));
        // Refused as a whole: the projects from the same file must not be left behind either.
        QVERIFY(!restoreInto(without, file).isEmpty());
        QCOMPARE(TestDb::scalar(without, QStringLiteral("select count(*) from projects")).toInt(), 0);
    }
};

// No window is needed, but the core application this creates is: freshDatabase takes the
// database's name from it.
QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
