/*
 * Runs a database connection class against a live MariaDB server and checks value types, error
 * messages and behaviour when sessions, locks or the network fail. Apart from one test that only
 * rewrites SQL text, the tests set up their own Connection on the database named by m_db, while
 * TestDb prepares rows, kills sessions and reads results back by a separate route. A session id
 * taken before and after a step tells whether the connection was replaced. Data-driven tests come
 * in pairs: the function ending in _data fills a table, and its namesake fetches one row of it by
 * column name, so names and types must agree between the two.
 */
#include "Connection.h"
#include "Errors.h"
#include "Failure.h"
#include "Money.h"
#include "SqlText.h"
#include "TcpProxy.h"
#include "TestDb.h"

#include <QDate>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/types.h>
#endif

namespace {

using TestDb::sessionId;

// KILL with a bare id ends the whole session, not just its running statement. It is sent through
// TestDb rather than the connection under test, whose client side learns of the loss only when it
// next uses the session.
void killSession(const QString &db, qlonglong id)
{
    TestDb::exec(db, QStringLiteral("kill %1").arg(id));
}

// Every column read as the type the server gives it.
QVector<Row> selectAll(Connection &c, const QString &sql, const Bindings &bindings = {},
                       QVector<ResultColumn> *columns = nullptr)
{
    // The callback turns the column descriptions into one type per column. It runs again when a
    // read is retried, so the caller's list is assigned, not appended to; otherwise a second
    // attempt would leave the columns in it twice.
    return c.select(sql, bindings, [&](const QVector<ResultColumn> &cols) {
        if (columns) *columns = cols;
        QVector<FieldType> types;
        for (const ResultColumn &col : cols)
            types.append(col.type);
        return types;
    });
}

// The same statement without values (plain protocol) or with one value bound (prepared).
QString withOrWithoutValue(const QString &sql, bool bound, Bindings *bindings)
{
    // The bindings are left untouched here, so the caller must pass in an empty set to get the
    // plain protocol.
    if (!bound) return sql;
    *bindings = {{QStringLiteral("one"), 1}};
    // The bound condition is true for the value 1, so the wrapper changes no rows: "select a from
    // x" becomes "select * from (select a from x) t where :one = 1". A derived table needs an
    // alias and distinct column names, which is why statements passed in must not select the same
    // name twice.
    return QStringLiteral("select * from (%1) t where :one = 1").arg(sql);
}

} // namespace

class TestConnection : public QObject
{
    Q_OBJECT
private:
    QString m_db;

private Q_SLOTS:
    // Qt Test calls init before each test function and again before each data row, so m_db is set
    // anew every time and a test has to insert the rows it needs itself.
    void init() { m_db = TestDb::freshDatabase(); }

    // What exec hands back for each column type, as a prepared statement and as a plain query:
    // amounts must come back as exact decimal text.
    void driverTypes_data()
    {
        // These names are the keys that QFETCH looks up in driverTypes, and a fetch with another
        // type than the one declared here aborts the test.
        QTest::addColumn<QString>("expr");
        QTest::addColumn<bool>("prepared");
        QTest::addColumn<int>("metaType");
        QTest::addColumn<QString>("text");
        // Both protocols get the same expectations, because a caller must not see a different type
        // just because a statement happens to carry a value.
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
            // The value times 15 is 185185183518518.5170, and divided by 100 it is
            // 1851851835185.18517. The server adds four decimals to the dividend's four when it
            // divides, hence the eight digits with trailing zeros, which the text must keep.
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
        // The amount has 18 significant digits, more than a double can hold exactly, so a detour
        // through floating point anywhere on the way would change the text.
        TestDb::exec(m_db,
                     QStringLiteral("insert into projects values (1, 'c', 'ที่นี่', 'x', 12345678901234.5678, "
                                    "'2024-02-29', '2024-03-01', 0, 0, 0, 0, 0)"));
        Connection c;
        TestDb::configure(c, m_db);
        c.open();
        Bindings bindings;
        const QString sql =
            withOrWithoutValue(QStringLiteral("select %1 from projects").arg(expr), prepared, &bindings);
        const QVector<Row> rows = c.exec(sql, bindings, Connection::Kind::Read).rows;
        QCOMPARE(rows.size(), 1);
        const QVariant v = rows[0].value(0);
        // The type is checked before the text, since an amount delivered as a double could still
        // print as something plausible.
        QCOMPARE(v.metaType().id(), metaType);
        // Dates are written in ISO form so that one text column can hold the expectation for every
        // type.
        const QString got =
            v.metaType().id() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString();
        QCOMPARE(got, text);
    }

    // Amounts go over as decimal text: the server stores exactly what Money holds.
    void amountsBindExactly()
    {
        Connection c;
        TestDb::configure(c, m_db);
        // One unit is 0.0001, so this is 99999999999999.9999, the largest amount that fits
        // decimal(18,4). A double would round it to 100000000000000.
        const Money m = Money::fromUnits(999999999999999999LL);
        c.exec(QStringLiteral("insert into category (category) values (:v)"),
               {{QStringLiteral("v"), QVariant::fromValue(m)}}, Connection::Kind::Write);
        // The category column holds text, so the cast turns what was stored back into a decimal.
        // Reading through TestDb keeps an error in the connection's own reading from hiding one in
        // its binding.
        QCOMPARE(TestDb::scalar(m_db, QStringLiteral("select cast(category as decimal(18,4)) from category"))
                     .toString(),
                 QStringLiteral("99999999999999.9999"));
    }

    // Two connections each have a session of their own; closing one leaves the other working.
    void connectionsDoNotShareSessions()
    {
        Connection a;
        TestDb::configure(a, m_db);
        {
            // The inner block destroys b before the last check, so a has to answer after the other
            // connection is gone.
            Connection b;
            TestDb::configure(b, m_db);
            QVERIFY(sessionId(a) != sessionId(b));
        }
        QVERIFY(sessionId(a) > 0);
    }

    // The login is refused by the server, and its own words must reach the caller without the
    // password in them. After the failed open the object must report itself closed.
    void openFailureCarriesTheServerMessage()
    {
        Connection c;
        // The numeric address makes the client library use TCP; the name localhost would make it
        // pick the Unix socket and ignore the port.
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
        // Asking for the id needs a working session, so this both opens the connection and tells
        // which session to kill.
        const qlonglong before = sessionId(c);
        killSession(m_db, before);
        QVERIFY(c.isOpen()); // the client library does not notice by itself
        if (write) {
            const StatementResult r =
                c.exec(QStringLiteral("insert into category (category) values (:n)"),
                       {{QStringLiteral("n"), QStringLiteral("หมวด")}}, Connection::Kind::Write);
            // One affected row and a count of one belong together: the first shows what the caller
            // was told, the second that the insert did not run twice.
            QCOMPARE(r.outcome.affectedRows, quint64(1));
            QCOMPARE(TestDb::scalar(m_db, QStringLiteral("select count(*) from category")).toInt(), 1);
        } else {
            const QVector<Row> rows =
                c.exec(QStringLiteral("select count(*) from category"), {}, Connection::Kind::Read).rows;
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows[0].value(0).toInt(), 0);
        }
        const qlonglong after = sessionId(c);
        // The server gives each new session another id, so a different positive number proves that
        // a new session was opened.
        QVERIFY(after > 0);
        QVERIFY(after != before);
    }

    // A write whose session is lost while it runs may have been applied: it is reported, never
    // sent again, and the statement after it finds a working session.
    void aWriteCutOffIsNeverResent()
    {
        Connection c;
        TestDb::configure(c, m_db);
        // The id is read before the insert starts because the script watches this one session. If
        // the insert ran on another, the loop would not find it and nothing would be killed.
        const qlonglong id = sessionId(c);
        // Waits until the insert is running on that session, then drops the session.
        const QString base =
            QStringLiteral("mariadb --no-defaults -uroot --socket='%1' -N -e ").arg(TestDb::socketPath());
        // For session 42 the loop asks every 0.02 seconds how many sessions have id 42 and a
        // statement starting with "insert", and sends "kill 42" once the answer is 1. Option -N
        // leaves out the header line, so grep sees only the count. Killing earlier would hit an
        // idle session, which is the case where a write may be sent again.
        const QString script = QStringLiteral("until %1\"select count(*) from information_schema.processlist "
                                              "where id = %2 and info like 'insert%'\""
                                              " | grep -q 1; do sleep 0.02; done; %1\"kill %2\"")
                                   .arg(base)
                                   .arg(id);
        QProcess killer;
        // The script needs a process of its own, because the insert below blocks this thread until
        // its session is gone.
        killer.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
        QVERIFY(killer.waitForStarted());
        bool failed = false;
        try {
            // sleep returns 0 after a full minute, which leaves ample time for the kill. Both
            // branches of the if give the same value, so an insert that did finish would store a
            // row whatever sleep returned.
            c.exec(QStringLiteral("insert into category (category) select if(sleep(60) = 0, :n, :n)"),
                   {{QStringLiteral("n"), QStringLiteral("ครั้งเดียว")}}, Connection::Kind::Write);
        } catch (const DbError &e) {
            failed = true;
            QVERIFY2(e.isConnectionLost(), qPrintable(e.nativeCode() + QLatin1Char(' ') + e.message()));
        }
        QVERIFY(killer.waitForFinished(60000));
        QVERIFY(failed);
        // By now the script has ended, so a resent insert would have slept undisturbed and left
        // one row. Zero rows, together with the reported failure, rule that out.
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
            // An invalid QVariant stands for NULL, which the column refuses.
            c.exec(QStringLiteral("insert into category (category) values (:n)"),
                   {{QStringLiteral("n"), QVariant()}}, Connection::Kind::Write);
            QFAIL("a NULL went into a NOT NULL column");
        } catch (const DbError &e) {
            // 1048 is the server's code for a column that cannot be null. Getting it unchanged
            // shows that the error was not replaced by one from a reconnect.
            QCOMPARE(e.nativeCode(), QStringLiteral("1048"));
        }
        // An unchanged id shows that an ordinary statement error does not cost the session, and
        // with it any state the session holds.
        QCOMPARE(sessionId(c), before);
    }

    // A Thai message raised by the server reaches the user readable, not as Latin-1 mojibake,
    // from a statement sent as it is and from one with a bound value alike.
    void thaiServerMessagesAreReadable_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<Bindings>("bindings");
        QTest::newRow("no value") << QStringLiteral("delete from category") << Bindings{};
        QTest::newRow("bound value") << QStringLiteral("delete from category where category = :name")
                                     << Bindings{{QStringLiteral("name"), QStringLiteral("ค่าแรงงาน")}};
    }
    void thaiServerMessagesAreReadable()
    {
        QFETCH(QString, sql);
        QFETCH(Bindings, bindings);
        TestDb::exec(m_db, QStringLiteral("create trigger no_delete before delete on category for each row "
                                          "signal sqlstate '45000' set message_text = 'ลบหมวดหมู่นี้ไม่ได้'"));
        // The trigger fires once for each deleted row, so on an empty table the delete would
        // succeed without a message. The text matches the bound name of the second data row, so
        // both deletes hit it.
        TestDb::exec(m_db, QStringLiteral("insert into category (category) values ('ค่าแรงงาน')"));
        Connection c;
        TestDb::configure(c, m_db);
        try {
            c.exec(sql, bindings, Connection::Kind::Write);
            QFAIL("the trigger did not refuse the delete");
        } catch (const DbError &e) {
            // The whole message is compared, so a prefix added by the driver or client library
            // would fail here as well as wrong decoding.
            QCOMPARE(e.message(), QStringLiteral("ลบหมวดหมู่นี้ไม่ได้"));
        }
    }

    // Rows read through the client library: each value arrives in its column's type, exact,
    // over either protocol.
    void selectTypes_data()
    {
        QTest::addColumn<QString>("expr");
        QTest::addColumn<bool>("bound");
        QTest::addColumn<int>("fieldType");
        QTest::addColumn<QVariant>("expected");
        // Expected amounts are parsed from text, because a floating-point literal could not hold
        // these digits.
        const auto money = [](const char *text) {
            return QVariant::fromValue(*Money::parse(QLatin1String(text)));
        };
        for (const bool bound : {true, false}) {
            const char *how = bound ? "prepared" : "plain";
            QTest::addRow("INT %s", how) << "project_id" << bound << int(FieldType::Integer) << QVariant(1);
            QTest::addRow("BIGINT %s", how)
                << "closed_project" << bound << int(FieldType::BigInt) << QVariant(qlonglong(0));
            QTest::addRow("DECIMAL %s", how)
                << "project_value" << bound << int(FieldType::Money) << money("12345678901234.5678");
            QTest::addRow("negative DECIMAL %s", how)
                << "-project_value" << bound << int(FieldType::Money) << money("-12345678901234.5678");
            // The server's result is 1851851835185.18517000. An amount keeps four decimals, and
            // the fifth digit, 7, rounds .1851 up to .1852.
            QTest::addRow("decimal arithmetic rounds %s", how)
                << "((project_value*15)/100)" << bound << int(FieldType::Money)
                << money("1851851835185.1852");
            QTest::addRow("sum %s", how) << "(select sum(project_value) from projects)" << bound
                                         << int(FieldType::Money) << money("12345678901234.5678");
            QTest::addRow("DATE %s", how)
                << "start_date" << bound << int(FieldType::Date) << QVariant(QDate(2024, 2, 29));
            // A DATETIME counts as a date here: the time 13:45 is dropped and the day stays.
            QTest::addRow("DATETIME %s", how) << "timestamp('2024-03-01 13:45:00')" << bound
                                              << int(FieldType::Date) << QVariant(QDate(2024, 3, 1));
            QTest::addRow("Thai VARCHAR %s", how)
                << "project_name" << bound << int(FieldType::Text) << QVariant(QStringLiteral("ที่นี่"));
            // Each repeat is a consonant and a tone mark of three UTF-8 bytes each, so the value
            // is 5400 bytes long. It must arrive whole and not be cut inside a character.
            QTest::addRow("long Thai text %s", how) << "repeat('ก่', 900)" << bound << int(FieldType::Text)
                                                    << QVariant(QStringLiteral("ก่").repeated(900));
            // The column still reports its type as a date although the only value is null, because
            // the type belongs to the column and not to the value.
            QTest::addRow("NULL %s", how)
                << "cast(null as date)" << bound << int(FieldType::Date) << QVariant();
        }
    }
    void selectTypes()
    {
        QFETCH(QString, expr);
        QFETCH(bool, bound);
        QFETCH(int, fieldType);
        QFETCH(QVariant, expected);
        TestDb::exec(m_db,
                     QStringLiteral("insert into projects values (1, 'c', 'ที่นี่', 'x', 12345678901234.5678, "
                                    "'2024-02-29', '2024-03-01', 0, 0, 0, 0, 0)"));
        Connection c;
        TestDb::configure(c, m_db);
        Bindings bindings;
        // The alias gives the column the name v in both forms; without it the name would be the
        // text of the expression.
        const QString sql =
            withOrWithoutValue(QStringLiteral("select %1 as v from projects").arg(expr), bound, &bindings);
        QVector<ResultColumn> columns;
        const QVector<Row> rows = selectAll(c, sql, bindings, &columns);
        QCOMPARE(columns.size(), 1);
        QCOMPARE(columns[0].name, QStringLiteral("v"));
        QCOMPARE(int(columns[0].type), fieldType);
        QCOMPARE(rows.size(), 1);
        const QVariant v = rows[0][0];
        // Nullness is settled first, since the expected null is an empty QVariant without a type
        // to compare.
        QCOMPARE(v.isNull(), expected.isNull());
        if (!expected.isNull()) {
            QCOMPARE(v.metaType(), expected.metaType());
            // Amounts are compared by their whole number of units, so -12345678901234.5678 is
            // checked as -123456789012345678 and nothing is rounded.
            if (expected.metaType() == QMetaType::fromType<Money>())
                QCOMPARE(v.value<Money>().units(), expected.value<Money>().units());
            else
                QCOMPARE(v, expected);
        }
    }

    // A column read as the type a window declares for it, which need not be the server's own:
    // integers and dates come in their binary form only when read as such, and an amount or a
    // text that repeats is read again exactly when it changes.
    void valuesReadAsDeclared_data()
    {
        QTest::addColumn<QString>("expr");
        QTest::addColumn<bool>("bound");
        QTest::addColumn<int>("readAs");
        QTest::addColumn<QVariantList>("expected");
        const auto money = [](const char *text) {
            return QVariant::fromValue(*Money::parse(QLatin1String(text)));
        };
        const QVariant none;
        for (const bool bound : {true, false}) {
            const char *how = bound ? "prepared" : "plain";
            QTest::addRow("INT as text %s", how)
                << "project_id" << bound << int(FieldType::Text) << QVariantList{"1", "2", "3"};
            // The third row turns null after two equal texts, so a reader that reuses the previous
            // text must not carry it over into the null.
            QTest::addRow("DATE as text %s", how)
                << "if(project_id = 3, null, start_date)" << bound << int(FieldType::Text)
                << QVariantList{"2024-02-29", "2024-02-29", none};
            QTest::addRow("INT as BIGINT %s", how)
                << "-project_id" << bound << int(FieldType::BigInt)
                << QVariantList{qlonglong(-1), qlonglong(-2), qlonglong(-3)};
            // The last value is the largest a 32-bit signed integer can hold, so the narrower read
            // is tested right at its limit.
            QTest::addRow("BIGINT as INT %s", how)
                << "closed_project" << bound << int(FieldType::Integer) << QVariantList{0, -7, 2147483647};
            // Adding 4294967293 to the ids 1, 2 and 3 gives 4294967294, 4294967295 and 4294967296.
            // The last is 2 to the power 32, so a read cut to 32 bits would return 0 for it.
            QTest::addRow("unsigned as BIGINT %s", how)
                << "cast(project_id + 4294967293 as unsigned)" << bound << int(FieldType::BigInt)
                << QVariantList{qlonglong(4294967294LL), qlonglong(4294967295LL), qlonglong(4294967296LL)};
            // The server can hold 0000-00-00, but it is no calendar day, so it reads as null,
            // while the rows on either side keep their dates.
            QTest::addRow("zero date %s", how)
                << "if(project_id = 2, date'0000-00-00', end_date)" << bound << int(FieldType::Date)
                << QVariantList{QDate(2024, 3, 1), none, QDate(2024, 3, 3)};
            // The text changes on every row and then returns to the first, which catches a reader
            // that keeps showing its previous value.
            QTest::addRow("texts taking turns %s", how)
                << "if(project_id = 2, 'ขอนแก่น', 'กรุงเทพ')" << bound << int(FieldType::Text)
                << QVariantList{"กรุงเทพ", "ขอนแก่น", "กรุงเทพ"};
            // The second amount repeats the first and the third differs in both sign and length,
            // so reuse and fresh reading are both covered.
            QTest::addRow("repeated amounts %s", how)
                << "project_value" << bound << int(FieldType::Money)
                << QVariantList{money("12345678901234.5678"), money("12345678901234.5678"), money("-0.0001")};
        }
    }
    void valuesReadAsDeclared()
    {
        QFETCH(QString, expr);
        QFETCH(bool, bound);
        QFETCH(int, readAs);
        QFETCH(QVariantList, expected);
        // The columns under test vary by row: the amount is the same twice and then changes, the
        // end date moves by a day, and the last column, closed_project, runs 0, -7, 2147483647.
        TestDb::exec(m_db, QStringLiteral("insert into projects values "
                                          "(1, 'c', 'ที่นี่', 'x', 12345678901234.5678, '2024-02-29', "
                                          "'2024-03-01', 0, 0, 0, 0, 0), "
                                          "(2, 'd', 'ที่นั่น', 'y', 12345678901234.5678, '2024-02-29', "
                                          "'2024-03-02', 0, 0, 0, 0, -7), "
                                          "(3, 'e', 'ที่โน่น', 'z', -0.0001, '2024-02-29', "
                                          "'2024-03-03', 0, 0, 0, 0, 2147483647)"));
        Connection c;
        TestDb::configure(c, m_db);
        Bindings bindings;
        // The sort is added after the wrapping, so in the bound form it applies to the outer
        // select. That works only because project_id is among the selected columns.
        const QString sql =
            withOrWithoutValue(QStringLiteral("select %1 as v, project_id from projects").arg(expr), bound,
                               &bindings) +
            QStringLiteral(" order by project_id");
        // The server's column types are ignored on purpose: v is read as the data row asks and
        // project_id as an integer.
        const QVector<Row> rows = c.select(sql, bindings, [&](const QVector<ResultColumn> &) {
            return QVector<FieldType>{FieldType(readAs), FieldType::Integer};
        });
        QCOMPARE(rows.size(), expected.size());
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const QVariant &v = rows[r][0];
            // Row r must carry project_id r + 1. This proves the order before values are compared
            // by position, and that reading v in another type does not disturb the column after
            // it.
            QCOMPARE(rows[r][1], QVariant(int(r + 1)));
            QCOMPARE(v.isNull(), expected[r].isNull());
            if (expected[r].isNull()) continue;
            QCOMPARE(v.metaType(), expected[r].metaType());
            if (expected[r].metaType() == QMetaType::fromType<Money>())
                QCOMPARE(v.value<Money>().units(), expected[r].value<Money>().units());
            else
                QCOMPARE(v, expected[r]);
        }
    }

    // A statement kept prepared on the session runs again with new values, and is described
    // again when its table was altered in between: the next read has the table's new columns,
    // on a new session, and a write is applied once.
    void aKeptStatementSeesItsTableAltered()
    {
        TestDb::exec(m_db, QStringLiteral("create table altered (id int primary key, a varchar(10))"));
        TestDb::exec(m_db, QStringLiteral("insert into altered values (1, '7'), (2, '8')"));
        Connection c;
        TestDb::configure(c, m_db);
        // The star makes the answer follow the table's definition, so altering the table changes
        // the columns of a statement whose text stays the same.
        const QString sql = QStringLiteral("select * from altered where id = :id");
        QVector<ResultColumn> columns;
        QVector<Row> rows = selectAll(c, sql, {{QStringLiteral("id"), 1}}, &columns);
        QCOMPARE(columns.size(), 2);
        QCOMPARE(rows, (QVector<Row>{{1, QStringLiteral("7")}}));
        rows = selectAll(c, sql, {{QStringLiteral("id"), 2}}, &columns);
        QCOMPARE(rows, (QVector<Row>{{2, QStringLiteral("8")}}));
        // Two runs with different values leave one prepared statement, so the second run reused
        // the first one's.
        QCOMPARE(c.preparedCount(), 1);

        // Column a turns from text into a number and b is added. Reading with the old description
        // would give the text "7" and miss the date.
        TestDb::exec(m_db, QStringLiteral("alter table altered add column b date default '2024-01-02', "
                                          "modify a int"));
        rows = selectAll(c, sql, {{QStringLiteral("id"), 1}}, &columns);
        QCOMPARE(columns.size(), 3);
        QCOMPARE(columns[1].name, QStringLiteral("a"));
        QCOMPARE(int(columns[1].type), int(FieldType::Integer));
        QCOMPARE(columns[2].name, QStringLiteral("b"));
        QCOMPARE(int(columns[2].type), int(FieldType::Date));
        QCOMPARE(rows, (QVector<Row>{{1, 7, QDate(2024, 1, 2)}}));

        // A write whose answer changed shape was applied all the same: it is reported as of
        // unknown outcome and never sent again.
        const QString insert = QStringLiteral("insert into altered (id, a) values (:id, 9) returning *");
        // The first run leaves the insert prepared with an answer of three columns: id, a and b.
        // The callback sizes its list from the columns it is given, so it fits any shape.
        QCOMPARE(c.write(insert, {{QStringLiteral("id"), 3}},
                         [](const QVector<ResultColumn> &cols) {
                             return QVector<FieldType>(cols.size(), FieldType::Text);
                         })
                     .rows.size(),
                 1);
        // The kept insert now answers with two columns where three were described, which comes to
        // light only once the server has run it.
        TestDb::exec(m_db, QStringLiteral("alter table altered drop column b"));
        try {
            c.write(insert, {{QStringLiteral("id"), 4}}, [](const QVector<ResultColumn> &cols) {
                return QVector<FieldType>(cols.size(), FieldType::Text);
            });
            QFAIL("the write's changed answer was not reported");
        } catch (const DbError &e) {
            QVERIFY(e.isOutcomeUnknown());
        }
        // The row "4|9" is there although the caller got an exception. That is why the outcome is
        // called unknown rather than failed: a caller who simply repeated the insert would meet a
        // duplicate key.
        QCOMPARE(TestDb::rows(m_db, QStringLiteral("select id, a from altered order by id")),
                 (QStringList{"1|7", "2|8", "3|9", "4|9"}));
        QCOMPARE(selectAll(c, sql, {{QStringLiteral("id"), 4}}), (QVector<Row>{{4, 9}}));
    }

    // Values of every form bound by name, a name standing twice, and texts of very different
    // lengths one after another in one column.
    void selectBindsValuesByName()
    {
        Connection c;
        TestDb::configure(c, m_db);
        const QString longText = QStringLiteral("ข").repeated(3000);
        // The text :n stands here four times, but only the first two are placeholders; the one in
        // quotes and the one in the comment must stay as they are. Column t receives 3 characters,
        // then 3000, then a short text again, so a buffer grown for the long value must not leave
        // remains behind the short one.
        const QVector<Row> rows = selectAll(
            c,
            QStringLiteral("select :n as n, :n + 1 as n1, :m as m, :d as d, :t as t, :z as z, ':n' as quoted "
                           "union all select 0, 0, 0, '2000-01-01', :long, null, '' "
                           "union all select 0, 0, 0, '2000-01-01', 'สั้น', null, '' /* :n */"),
            {{QStringLiteral("n"), 41},
             {QStringLiteral("m"), QVariant::fromValue(*Money::parse(QStringLiteral("-0.0001")))},
             {QStringLiteral("d"), QDate(2026, 12, 20)},
             {QStringLiteral("t"), QStringLiteral("ไทย")},
             {QStringLiteral("z"), QVariant()},
             {QStringLiteral("long"), longText}});
        QCOMPARE(rows.size(), 3);
        // A column of a union takes a type that suits all three selects, which need not be that of
        // the bound value, so the checks compare converted numbers and texts rather than types.
        QCOMPARE(rows[0][0].toLongLong(), 41);
        QCOMPARE(rows[0][1].toLongLong(), 42);
        QCOMPARE(rows[0][2].toString(), QStringLiteral("-0.0001"));
        QCOMPARE(rows[0][3].toString(), QStringLiteral("2026-12-20"));
        QCOMPARE(rows[0][4].toString(), QStringLiteral("ไทย"));
        QVERIFY(rows[0][5].isNull());
        QCOMPARE(rows[0][6].toString(), QStringLiteral(":n"));
        QCOMPARE(rows[1][4].toString(), longText);
        QCOMPARE(rows[2][4].toString(), QStringLiteral("สั้น"));

        // The statement asks for a name that the bindings lack. The expected message says that the
        // database statement has no value for :missing, so the name at fault is visible.
        QCOMPARE(failureOf([&] {
                     selectAll(c, QStringLiteral("select :missing"), {{QStringLiteral("n"), 1}});
                 }),
                 QStringLiteral("คำสั่งฐานข้อมูลไม่มีค่าของ :missing"));
    }

    void positionalPlaceholders_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("plain") << "a = :d1 and b = :d2"
                               << "a = ? and b = ?" << QStringList{"d1", "d2"};
        // Question marks are filled by position, so a name used twice needs two of them and
        // appears twice in the list, in the order of the text.
        QTest::newRow("twice") << ":x + :x"
                               << "? + ?" << QStringList{"x", "x"};
        // Single quotes, double quotes and backticks each shield their content, so only the bare
        // :y is replaced and listed.
        QTest::newRow("quoted") << "':x' \":x\" `:x` :y"
                                << "':x' \":x\" `:x` ?" << QStringList{"y"};
        // In SQL the text reads 'it\'s :x'. A scanner that took the escaped quote for the end of
        // the string would treat :x as a placeholder and :y as quoted.
        QTest::newRow("escaped quote") << "'it\\'s :x' :y"
                                       << "'it\\'s :x' ?" << QStringList{"y"};
        // The two line comments end at the line break and the block comment at its closing mark.
        // The :y behind them shows that scanning resumes after each kind.
        QTest::newRow("comments") << "-- :x\n# :x\n/* :x */ :y"
                                  << "-- :x\n# :x\n/* :x */ ?" << QStringList{"y"};
        // The colon of := has no name after it, so it is not a placeholder and the list stays
        // empty.
        QTest::newRow("assignment") << "@a := 1"
                                    << "@a := 1" << QStringList{};
    }
    void positionalPlaceholders()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QFETCH(QStringList, names);
        QStringList found;
        QCOMPARE(positional(sql, &found), expected);
        QCOMPARE(found, names);
    }

    // A read whose session the server dropped runs again on a new session, either protocol.
    void selectAfterTheSessionWasDropped_data()
    {
        QTest::addColumn<bool>("bound");
        QTest::newRow("prepared") << true;
        QTest::newRow("plain") << false;
    }
    void selectAfterTheSessionWasDropped()
    {
        QFETCH(bool, bound);
        TestDb::exec(m_db, QStringLiteral("insert into category (category) values ('ค่าแรงงาน')"));
        Connection c;
        TestDb::configure(c, m_db);
        const qlonglong before = sessionId(c);
        killSession(m_db, before);
        Bindings bindings;
        // The bindings are filled while the arguments are being evaluated. This works in any order
        // of evaluation because selectAll takes them by reference and reads them only after
        // withOrWithoutValue has returned.
        const QVector<Row> rows = selectAll(
            c, withOrWithoutValue(QStringLiteral("select category from category"), bound, &bindings),
            bindings);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][0].toString(), QStringLiteral("ค่าแรงงาน"));
        const qlonglong after = sessionId(c);
        QVERIFY(after > 0 && after != before);
    }

    // The session killed while a long result streams in: the read runs again on a new session
    // and keeps none of the rows of the broken attempt; killed on the second attempt too, it
    // fails with a message that the connection was lost while reading, with the server's code.
    void aReadCutOffMidStream_data()
    {
        QTest::addColumn<bool>("bound");
        // With one kill the first attempt breaks and the second completes; with two, both attempts
        // break and the error must surface.
        QTest::addColumn<int>("kills");
        for (const bool bound : {true, false}) {
            const char *how = bound ? "prepared" : "plain";
            QTest::addRow("%s, retried", how) << bound << 1;
            QTest::addRow("%s, lost twice", how) << bound << 2;
        }
    }
    void aReadCutOffMidStream()
    {
        QFETCH(bool, bound);
        QFETCH(int, kills);
        Connection c;
        TestDb::configure(c, m_db);
        Bindings bindings;
        // Far more than the socket buffers hold, so the server is still sending when it is killed.
        const QString sql = withOrWithoutValue(
            QStringLiteral("select seq, repeat('ก', 200) as t, 'midstream' as m from seq_1_to_200000"), bound,
            &bindings);
        int attempts = 0;
        // The callback runs once per attempt, when the columns are known but the rows are not yet
        // read, so it serves as both the counter and the moment to kill. With kills at 1, attempt
        // 0 is killed and attempt 1 is left alone.
        const auto killWhileStreaming = [&](const QVector<ResultColumn> &columns) {
            if (attempts++ < kills) {
                // The lookup's own text contains the marker too, so it has to leave out its own
                // session or it might pick itself.
                const QVariant id = TestDb::scalar(
                    m_db, QStringLiteral("select id from information_schema.processlist where info like "
                                         "'%midstream%' and id <> connection_id()"));
                if (!id.isNull()) killSession(m_db, id.toLongLong());
            }
            QVector<FieldType> types;
            for (const ResultColumn &col : columns)
                types.append(col.type);
            return types;
        };
        if (kills == 1) {
            const QVector<Row> rows = c.select(sql, bindings, killWhileStreaming);
            QCOMPARE(attempts, 2);
            // Exactly 200000 rows, from 1 to 200000, show that rows gathered before the break were
            // dropped; keeping them would give a larger count.
            QCOMPARE(rows.size(), 200000);
            QCOMPARE(rows.first().value(0).toInt(), 1);
            QCOMPARE(rows.last().value(0).toInt(), 200000);
        } else {
            try {
                c.select(sql, bindings, killWhileStreaming);
                QFAIL("a read killed twice came back");
            } catch (const DbError &e) {
                QVERIFY2(e.isConnectionLost(), qPrintable(e.nativeCode() + QLatin1Char(' ') + e.message()));
                // The expected text says that the connection to the database was lost while
                // reading data.
                QVERIFY2(e.message().startsWith(QStringLiteral("การเชื่อมต่อกับฐานข้อมูลขาดหายระหว่างอ่านข้อมูล")),
                         qPrintable(e.message()));
                QVERIFY2(e.message().contains(e.nativeCode()), qPrintable(e.message()));
            }
            // Even after the second loss there is no third attempt, so a server that keeps
            // dropping sessions cannot hold the caller in a loop.
            QCOMPARE(attempts, 2);
        }
        // The next statement finds a working session.
        QVERIFY(sessionId(c) > 0);
    }

    // Another session holds the table or the row: the write gives up after the session's lock
    // wait (not the minutes of the server's default), says the record is in use by someone
    // else, changes nothing and goes through once the other session lets go.
    void aBlockedWriteGivesUp_data()
    {
        // The hold statements run one after another and must leave their lock in place when they
        // return, so they depend on TestDb::exec using a session that stays open between calls.
        QTest::addColumn<QStringList>("hold");
        QTest::addColumn<QString>("release");
        QTest::newRow("table locked")
            << QStringList{QStringLiteral("lock tables category write")} << QStringLiteral("unlock tables");
        // A row lock lasts only as long as its transaction, hence the start transaction without a
        // commit. The value 'B' is undone by the rollback and must not be seen afterwards.
        QTest::newRow("row locked") << QStringList{QStringLiteral("start transaction"),
                                                   QStringLiteral("update category set category = 'B' "
                                                                  "where cate_id = 1")}
                                    << QStringLiteral("rollback");
    }
    void aBlockedWriteGivesUp()
    {
        QFETCH(QStringList, hold);
        QFETCH(QString, release);
        TestDb::exec(m_db, QStringLiteral("insert into category (cate_id, category) values (1, 'A')"));
        Connection c;
        TestDb::configure(c, m_db);
        // Opening before the lock is taken keeps login and session setup out of the measured time.
        c.open();
        const QString update = QStringLiteral("update category set category = :v where cate_id = 1");
        const Bindings value{{QStringLiteral("v"), QStringLiteral("C")}};
        for (const QString &statement : hold)
            TestDb::exec(m_db, statement);
        // The destructor lets go of the lock even when a failed check returns early, so later
        // tests are not blocked by it. On the normal path the release runs twice, and the second
        // time finds nothing to undo.
        struct Release
        {
            QString db, sql;
            ~Release() { TestDb::exec(db, sql); }
        } releaseAtEnd{m_db, release};
        QElapsedTimer waited;
        waited.start();
        try {
            c.exec(update, value, Connection::Kind::Write);
            QFAIL("a write went through a lock another session holds");
        } catch (const DbError &e) {
            // 1205 is the server's code for an exceeded lock wait, and it covers both the locked
            // table and the locked row. The expected message begins by saying that the record is
            // being used by someone else.
            QCOMPARE(e.nativeCode(), QStringLiteral("1205"));
            QVERIFY2(e.message().startsWith(QStringLiteral("รายการนี้กำลังถูกผู้อื่นใช้งานอยู่")),
                     qPrintable(e.message()));
        }
        QVERIFY2(waited.elapsed() < 60000, qPrintable(QString::number(waited.elapsed())));
        // The lock goes before the value is read, because the holding transaction would see its
        // own uncommitted 'B'. After the rollback, 'A' shows that the refused update left nothing
        // behind.
        TestDb::exec(m_db, release);
        QCOMPARE(TestDb::scalar(m_db, QStringLiteral("select category from category")).toString(),
                 QStringLiteral("A"));
        // The same statement and value now succeed on the same connection, so the earlier refusal
        // did not leave it unusable.
        c.exec(update, value, Connection::Kind::Write);
        QCOMPARE(TestDb::scalar(m_db, QStringLiteral("select category from category")).toString(),
                 QStringLiteral("C"));
    }

    // The network goes silent (the proxy between the program and the server stops forwarding): a read or a
    // write fails once the client's read timeout has passed, with a message about the network,
    // not about the new session it would then fail to open.
    void aSilentNetworkFailsInTime_data()
    {
        QTest::addColumn<bool>("write");
        QTest::newRow("read") << false;
        QTest::newRow("write") << true;
    }
    void aSilentNetworkFailsInTime()
    {
#ifndef Q_OS_UNIX
        QSKIP("the fault proxy runs on POSIX sockets");
#else
        QFETCH(bool, write);
        TestDb::createUser(QStringLiteral("silent_user"), QStringLiteral("silent_pw"));
        // The connection is given the proxy's port instead of the server's, so its traffic can be
        // stopped without closing a socket on either side.
        TcpProxy proxy(TestDb::port());
        Connection c;
        c.setHost(QStringLiteral("127.0.0.1"));
        c.setPort(proxy.port());
        c.setUsername(QStringLiteral("silent_user"));
        c.setPassword(QStringLiteral("silent_pw"));
        c.setDatabase(m_db);
        // The session has to be open before the proxy goes silent; otherwise the login would time
        // out and not the statement under test.
        QVERIFY(sessionId(c) > 0);
        proxy.arm(TcpProxy::Fault::StopForwarding);
        QElapsedTimer waited;
        waited.start();
        try {
            if (write)
                c.exec(QStringLiteral("insert into category (category) values (:n)"),
                       {{QStringLiteral("n"), QStringLiteral("เงียบ")}}, Connection::Kind::Write);
            else
                c.exec(QStringLiteral("select count(*) from category"), {}, Connection::Kind::Read);
            QFAIL("a statement came back over a silent network");
        } catch (const DbError &e) {
            // The expected text says that the database did not answer within 30 seconds.
            QVERIFY2(e.message().startsWith(QStringLiteral("ฐานข้อมูลไม่ตอบภายใน 30 วินาที")),
                     qPrintable(e.message()));
        }
        const qint64 ms = waited.elapsed();
        // The lower bound allows a second of timer slack below the 30-second timeout. The upper
        // bound of 40 seconds leaves no room for a second full wait, so a resend or a slow
        // reconnect would fail here.
        QVERIFY2(ms >= 29000 && ms < 40000, qPrintable(QString::number(ms)));
        // The write never reached the server.
        QCOMPARE(TestDb::scalar(m_db, QStringLiteral("select count(*) from category")).toInt(), 0);
#endif
    }

    // A value that cannot be read as its column's type stops the read with a message; the rest
    // of the result is discarded and the same session goes on working.
    void unreadableValueLeavesTheSessionUsable_data()
    {
        QTest::addColumn<bool>("bound");
        QTest::newRow("prepared") << true;
        QTest::newRow("plain") << false;
    }
    void unreadableValueLeavesTheSessionUsable()
    {
        QFETCH(bool, bound);
        Connection c;
        TestDb::configure(c, m_db);
        const qlonglong before = sessionId(c);
        Bindings bindings;
        // Row 1000 of 20000 holds 'abc' and the others '1.50', so the read fails with 19000 rows
        // still to come.
        const QString sql = withOrWithoutValue(
            QStringLiteral("select if(seq = 1000, 'abc', '1.50') as v from seq_1_to_20000"), bound,
            &bindings);
        const QString message = failureOf([&] {
            // The server calls this column text; asking for an amount is what makes 'abc'
            // unreadable.
            c.select(sql, bindings,
                     [](const QVector<ResultColumn> &) { return QVector<FieldType>{FieldType::Money}; });
        });
        // The message says that the amount "abc" could not be read from the database, quoting the
        // value so that the bad record can be found.
        QCOMPARE(message, QStringLiteral("อ่านจำนวนเงิน \"abc\" จากฐานข้อมูลไม่ได้"));
        // The same id after the failure shows that the remaining rows were cleared away and not
        // avoided by reconnecting; a session with unread rows could not run this query.
        QCOMPARE(sessionId(c), before);
        // Read as the text the server declares, the same statement returns every row, 'abc'
        // included.
        QCOMPARE(selectAll(c, sql, bindings).size(), 20000);
    }

    // The server's refusal of a read comes with its code and its own words, Thai included, and
    // is not retried.
    void selectErrors_data()
    {
        QTest::addColumn<bool>("bound");
        QTest::newRow("prepared") << true;
        QTest::newRow("plain") << false;
    }
    void selectErrors()
    {
        QFETCH(bool, bound);
        // The function raises its error while the select is being run, unlike the missing table
        // below, which the server refuses before running anything. Both paths must deliver code
        // and message.
        TestDb::exec(m_db, QStringLiteral("create function refuse(x int) returns int begin "
                                          "signal sqlstate '45000' set message_text = 'อ่านรายการนี้ไม่ได้'; "
                                          "return x; end"));
        Connection c;
        TestDb::configure(c, m_db);
        const qlonglong before = sessionId(c);
        Bindings bindings;
        try {
            selectAll(c, withOrWithoutValue(QStringLiteral("select refuse(1) as v"), bound, &bindings),
                      bindings);
            QFAIL("the function did not refuse");
        } catch (const DbError &e) {
            // 1644 is the server's code for a condition raised by signal that nothing handled.
            QCOMPARE(e.nativeCode(), QStringLiteral("1644"));
            QCOMPARE(e.message(), QStringLiteral("อ่านรายการนี้ไม่ได้"));
        }
        try {
            selectAll(c, withOrWithoutValue(QStringLiteral("select * from no_such_table"), bound, &bindings),
                      bindings);
            QFAIL("a missing table was read");
        } catch (const DbError &e) {
            QCOMPARE(e.nativeCode(), QStringLiteral("1146"));
            QVERIFY(e.message().contains(QLatin1String("no_such_table")));
        }
        // Two refused reads on one session leave it in place, so neither was taken for a lost
        // connection.
        QCOMPARE(sessionId(c), before);
    }
};

// Supplies a main with a core application only, so the tests run without a display. The moc output
// is included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
