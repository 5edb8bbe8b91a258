#include "Connection.h"
#include "Errors.h"
#include "Money.h"
#include "TestDb.h"

#include <QDate>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace {

qlonglong sessionId(Connection &c)
{
    QSqlQuery q = c.exec(QStringLiteral("select connection_id()"), {}, Connection::Kind::Read);
    return q.next() ? q.value(0).toLongLong() : -1;
}

void killSession(const QString &db, qlonglong id)
{
    TestDb::exec(db, QStringLiteral("kill %1").arg(id));
}

} // namespace

class TestConnection : public QObject
{
    Q_OBJECT
private:
    QString m_db;

private Q_SLOTS:
    void init() { m_db = TestDb::freshDatabase(); }

    // What the driver hands back for each column type, the way every statement runs (prepared,
    // high precision) and as a plain query: amounts must come back as exact decimal text.
    void driverTypes_data()
    {
        QTest::addColumn<QString>("expr");
        QTest::addColumn<bool>("prepared");
        QTest::addColumn<int>("metaType");
        QTest::addColumn<QString>("text");
        for (const bool prepared : {true, false}) {
            const char *how = prepared ? "prepared" : "plain";
            QTest::addRow("INT %s", how) << "project_id" << prepared << int(QMetaType::Int) << "1";
            QTest::addRow("BIGINT %s", how)
                << "closed_project" << prepared << int(QMetaType::LongLong) << "0";
            QTest::addRow("DECIMAL %s", how)
                << "project_value" << prepared << int(QMetaType::QString) << "12345678901234.5678";
            QTest::addRow("DATE %s", how)
                << "start_date" << prepared << int(QMetaType::QDate) << "2024-02-29";
            QTest::addRow("VARCHAR %s", how) << "project_name" << prepared << int(QMetaType::QString) << "ที่นี่";
            QTest::addRow("decimal arithmetic %s", how)
                << "((project_value*15)/100)" << prepared << int(QMetaType::QString)
                << "1851851835185.18517000";
            QTest::addRow("sum %s", how) << "(select sum(project_value) from projects)" << prepared
                                         << int(QMetaType::QString) << "12345678901234.5678";
        }
    }
    void driverTypes()
    {
        QFETCH(QString, expr);
        QFETCH(bool, prepared);
        QFETCH(int, metaType);
        QFETCH(QString, text);
        TestDb::exec(m_db,
                     QStringLiteral("insert into projects values (1, 'c', 'ที่นี่', 'x', 12345678901234.5678, "
                                    "'2024-02-29', '2024-03-01', 0, 0, 0, 0, 0)"));
        Connection c(QStringLiteral("types"));
        TestDb::configure(c, m_db);
        c.open();
        const QString sql = QStringLiteral("select %1 from projects").arg(expr);
        QSqlQuery q;
        if (prepared) {
            q = c.exec(sql, {}, Connection::Kind::Read);
        } else {
            q = QSqlQuery(c.database());
            q.setNumericalPrecisionPolicy(QSql::HighPrecision);
            QVERIFY(q.exec(sql));
        }
        QVERIFY(q.next());
        QCOMPARE(q.value(0).metaType().id(), metaType);
        const QString got = q.value(0).metaType().id() == QMetaType::QDate
                                ? q.value(0).toDate().toString(Qt::ISODate)
                                : q.value(0).toString();
        QCOMPARE(got, text);
    }

    // Amounts go over as decimal text: the server stores exactly what Money holds.
    void amountsBindExactly()
    {
        Connection c;
        TestDb::configure(c, m_db);
        const Money m = Money::fromUnits(999999999999999999LL);
        c.exec(QStringLiteral("insert into category (category) values (:v)"),
               {{QStringLiteral("v"), QVariant::fromValue(m)}}, Connection::Kind::Write);
        QCOMPARE(TestDb::scalar(m_db, QStringLiteral("select cast(category as decimal(18,4)) from category"))
                     .toString(),
                 QStringLiteral("99999999999999.9999"));
    }

    // Two connections with the same name must not take each other's place in Qt's registry.
    void namesDoNotCollide()
    {
        Connection a(QStringLiteral("same"));
        TestDb::configure(a, m_db);
        {
            Connection b(QStringLiteral("same"));
            TestDb::configure(b, m_db);
            QVERIFY(sessionId(a) != sessionId(b));
        }
        QVERIFY(sessionId(a) > 0);
    }

    void openFailureCarriesTheServerMessage()
    {
        Connection c;
        c.setHost(QStringLiteral("127.0.0.1"));
        c.setPort(TestDb::port());
        c.setUsername(QStringLiteral("nobody_here"));
        c.setPassword(QStringLiteral("wrong"));
        c.setDatabase(m_db);
        try {
            c.open();
            QFAIL("opened with a user that does not exist");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(QLatin1String("Access denied")), qPrintable(e.message()));
            QVERIFY(!e.message().contains(QLatin1String("wrong")));
        }
        QVERIFY(!c.isOpen());
    }

    // The server dropped the session (an administrator's KILL, a restart, a timeout): the next
    // statement, read or write, runs on a new session and runs once.
    void afterTheSessionWasDropped_data()
    {
        QTest::addColumn<bool>("write");
        QTest::newRow("read") << false;
        QTest::newRow("write") << true;
    }
    void afterTheSessionWasDropped()
    {
        QFETCH(bool, write);
        Connection c;
        TestDb::configure(c, m_db);
        const qlonglong before = sessionId(c);
        killSession(m_db, before);
        QVERIFY(c.isOpen()); // the driver does not notice by itself
        if (write) {
            QSqlQuery q = c.exec(QStringLiteral("insert into category (category) values (:n)"),
                                 {{QStringLiteral("n"), QStringLiteral("หมวด")}}, Connection::Kind::Write);
            QCOMPARE(q.numRowsAffected(), 1);
            QCOMPARE(TestDb::scalar(m_db, QStringLiteral("select count(*) from category")).toInt(), 1);
        } else {
            QSqlQuery q = c.exec(QStringLiteral("select count(*) from category"), {}, Connection::Kind::Read);
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 0);
        }
        const qlonglong after = sessionId(c);
        QVERIFY(after > 0);
        QVERIFY(after != before);
    }

    // A write whose session is lost while it runs may have been applied: it is reported, never
    // sent again, and the statement after it finds a working session.
    void aWriteCutOffIsNeverResent()
    {
        Connection c;
        TestDb::configure(c, m_db);
        const qlonglong id = sessionId(c);
        // Waits until the insert is running on that session, then drops the session.
        const QString base =
            QStringLiteral("mariadb --no-defaults -uroot --socket='%1' -N -e ").arg(TestDb::socketPath());
        const QString script = QStringLiteral("until %1\"select count(*) from information_schema.processlist "
                                              "where id = %2 and info like 'insert%'\""
                                              " | grep -q 1; do sleep 0.02; done; %1\"kill %2\"")
                                   .arg(base)
                                   .arg(id);
        QProcess killer;
        killer.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
        QVERIFY(killer.waitForStarted());
        bool failed = false;
        try {
            c.exec(QStringLiteral("insert into category (category) select if(sleep(60) = 0, :n, :n)"),
                   {{QStringLiteral("n"), QStringLiteral("ครั้งเดียว")}}, Connection::Kind::Write);
        } catch (const DbError &e) {
            failed = true;
            QVERIFY2(e.isConnectionLost(), qPrintable(e.nativeCode() + QLatin1Char(' ') + e.message()));
        }
        QVERIFY(killer.waitForFinished(60000));
        QVERIFY(failed);
        QCOMPARE(TestDb::scalar(m_db, QStringLiteral("select count(*) from category")).toInt(), 0);
        const qlonglong after = sessionId(c);
        QVERIFY(after > 0 && after != id);
    }

    // A failure that is not a lost session is reported as it is and not retried.
    void statementErrorsAreNotRetried()
    {
        Connection c;
        TestDb::configure(c, m_db);
        const qlonglong before = sessionId(c);
        try {
            c.exec(QStringLiteral("insert into category (category) values (:n)"),
                   {{QStringLiteral("n"), QVariant()}}, Connection::Kind::Write);
            QFAIL("a NULL went into a NOT NULL column");
        } catch (const DbError &e) {
            QCOMPARE(e.nativeCode(), QStringLiteral("1048"));
        }
        QCOMPARE(sessionId(c), before);
    }

    // A Thai message raised by the server reaches the user readable, not as Latin-1 mojibake.
    void thaiServerMessagesAreReadable()
    {
        TestDb::exec(m_db, QStringLiteral("create trigger no_delete before delete on category for each row "
                                          "signal sqlstate '45000' set message_text = 'ลบหมวดหมู่นี้ไม่ได้'"));
        TestDb::exec(m_db, QStringLiteral("insert into category (category) values ('ค่าแรงงาน')"));
        Connection c;
        TestDb::configure(c, m_db);
        try {
            c.exec(QStringLiteral("delete from category"), {}, Connection::Kind::Write);
            QFAIL("the trigger did not refuse the delete");
        } catch (const DbError &e) {
            QCOMPARE(e.message(), QStringLiteral("ลบหมวดหมู่นี้ไม่ได้"));
        }
    }
};

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
