/*
 * Reads information_schema of a newly made MariaDB or MySQL database and compares it with three
 * descriptions of the same tables: the lists written out here, those of SchemaCheck and those of
 * TableFacts. init() puts the name of a new database in m_db before each test function and each
 * data row, so a test may drop or alter tables without disturbing the next. Facts come back
 * through TestDb::rows as strings with the selected values joined by "|", and are compared whole.
 * The later tests damage the database on purpose and check what SchemaCheck reports. A column
 * added to the schema therefore has to be entered in several of these places together.
 */
#include "Connection.h"
#include "Errors.h"
#include "SchemaCheck.h"
#include "TableFacts.h"
#include "TestDb.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

// The tables of data/schema.sql as the server reports them.
class TestSchema : public QObject
{
    Q_OBJECT
private:
    // Name of the database the running test works in. It is used both to connect and as
    // table_schema in the information_schema queries, which would otherwise also see other
    // databases on the same server.
    QString m_db;

    // Gives one string per column, in the order the table declares them, so a moved column fails
    // the comparison as much as a changed one. A table that does not exist gives an empty list.
    QStringList columns(const QString &table) const
    {
        // The ifnull calls keep a fixed number of fields: concat gives NULL as soon as one part is
        // NULL, so a date has neither length nor precision and reads "start_date|date|||NO|-||",
        // while an amount reads "project_value|decimal||18,4|NO|-||".
        return TestDb::rows(
            m_db,
            QStringLiteral("select column_name, data_type, ifnull(character_maximum_length, ''), "
                           "ifnull(concat(numeric_precision, ',', numeric_scale), ''), is_nullable, "
                           "ifnull(column_default, '-'), ifnull(collation_name, ''), extra "
                           "from information_schema.columns where table_schema = '%1' and table_name = '%2' "
                           "order by ordinal_position")
                .arg(m_db, table));
    }

private Q_SLOTS:
    // Qt Test calls this by its name before each test function, and again before each row of a
    // function with a _data() partner. The database is replaced, not repaired, so rows can run
    // singly or in any order.
    void init() { m_db = TestDb::freshDatabase(); }

    // Every column: name, type, length, precision, nullability, default ("NULL" is a NULL
    // default, "-" none), collation, auto increment.
    void tableColumns_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("expected");
        // The endings below are glued to a column name or to the first fields of a row. This one
        // holds the last two fields, collation and an empty extra: "project_code|varchar|50||NO|-"
        // plus this makes the eight fields columns() returns.
        const QString text = QStringLiteral("|utf8mb4_unicode_ci|");
        // For the keys the server numbers itself. payment_type_id does not use it and is spelled
        // out with an empty extra, because its value has to be supplied by whoever inserts the
        // row.
        const QString id = QStringLiteral("|int||10,0|NO|-||auto_increment");
        const QString amount = QStringLiteral("|decimal||18,4|NO|-||");
        // The default here is the word NULL, which the server reports for a nullable column
        // without another default; the "-" of a NOT NULL column stands for no default at all.
        const QString optionalAmount = QStringLiteral("|decimal||18,4|YES|NULL||");
        QTest::newRow("projects") << "projects"
                                  << QStringList{
                                         "project_id" + id,
                                         "project_code|varchar|50||NO|-" + text,
                                         "project_name|varchar|200||NO|-" + text,
                                         "client_name|varchar|100||NO|-" + text,
                                         "project_value" + amount,
                                         "start_date|date|||NO|-||",
                                         "end_date|date|||NO|-||",
                                         "management_value" + amount,
                                         "received_value" + amount,
                                         "waiting_receive_value" + amount,
                                         "project_balance" + amount,
                                         "closed_project|bigint||19,0|NO|0||",
                                     };
        QTest::newRow("receive") << "receive"
                                 << QStringList{
                                        "receive_id" + id,
                                        "project_id|int||10,0|NO|-||",
                                        "receive_date|date|||YES|NULL||",
                                        "receive_value" + optionalAmount,
                                        "receive_user|varchar|50||YES|NULL" + text,
                                        "receive_text|varchar|255||YES|NULL" + text,
                                    };
        QTest::newRow("payments") << "payments"
                                  << QStringList{
                                         "pay_id" + id,
                                         "project_id|int||10,0|NO|-||",
                                         "pay_to|varchar|100||NO|-" + text,
                                         "pay_date|date|||NO|-||",
                                         "pay_detail|varchar|255||NO|-" + text,
                                         "pay_value" + amount,
                                         "pay_user|varchar|100||YES|NULL" + text,
                                         "draw_ref_no|varchar|100||YES|NULL" + text,
                                         "pay_type|int||10,0|YES|NULL||",
                                         "category|int||10,0|YES|NULL||",
                                     };
        QTest::newRow("category") << "category"
                                  << QStringList{"cate_id" + id, "category|varchar|100||NO|-" + text};
        QTest::newRow("payment_type") << "payment_type"
                                      << QStringList{"payment_type_id|int||10,0|NO|-||",
                                                     "payment_type_name|varchar|100||YES|NULL" + text};
    }
    void tableColumns()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, expected);
        QCOMPARE(columns(table), expected);
        // The table collation is checked apart from the columns because a text column added later
        // without a collation of its own takes the table's.
        QCOMPARE(
            TestDb::rows(m_db, QStringLiteral("select engine, table_collation from information_schema.tables "
                                              "where table_schema = '%1' and table_name = '%2'")
                                   .arg(m_db, table)),
            QStringList{QStringLiteral("InnoDB|utf8mb4_unicode_ci")});
    }

    // The keys: each table's primary key, and the ledgers' lookups by project and date.
    void indexes_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("primaryKey");
        // Columns of the second index in index order, joined by commas; empty where the table
        // needs no such index.
        QTest::addColumn<QString>("lookup");
        QTest::newRow("projects") << "projects"
                                  << "project_id"
                                  << "";
        // The value column comes last so that a sum per project and date range can be answered
        // from the index alone. The order matters: project_id has to lead for the index to serve a
        // search by project.
        QTest::newRow("receive") << "receive"
                                 << "receive_id"
                                 << "project_id,receive_date,receive_value";
        QTest::newRow("payments") << "payments"
                                  << "pay_id"
                                  << "project_id,pay_date,pay_value";
        QTest::newRow("category") << "category"
                                  << "cate_id"
                                  << "";
        QTest::newRow("payment_type") << "payment_type"
                                      << "payment_type_id"
                                      << "";
    }
    void indexes()
    {
        QFETCH(QString, table);
        QFETCH(QString, primaryKey);
        QFETCH(QString, lookup);
        // One string per index: 1 for the primary key or 0 for another, then its columns in index
        // order. The receive table should give "1|receive_id" and
        // "0|project_id,receive_date,receive_value".
        const QStringList found = TestDb::rows(
            m_db,
            QStringLiteral("select index_name = 'PRIMARY', group_concat(column_name order by seq_in_index) "
                           "from information_schema.statistics where table_schema = '%1' and "
                           "table_name = '%2' group by index_name")
                .arg(m_db, table));
        // contains() compares whole strings, so an index with an extra column or another column
        // order does not match, while further indexes on the table do no harm. The list found is
        // printed when the check fails.
        QVERIFY2(found.contains(QStringLiteral("1|") + primaryKey), qPrintable(found.join(QLatin1Char(' '))));
        if (!lookup.isEmpty())
            QVERIFY2(found.contains(QStringLiteral("0|") + lookup), qPrintable(found.join(QLatin1Char(' '))));
    }

    // A project saved without closed_project is running.
    void newProjectIsRunning()
    {
        // closed_project is the one column left out besides the automatic project_id, so the 0
        // counted below can come from nowhere but the column default.
        TestDb::exec(
            m_db, QStringLiteral(
                      "insert into projects (project_code, project_name, client_name, project_value, "
                      "start_date, end_date, management_value, received_value, waiting_receive_value, "
                      "project_balance) values ('a', 'b', 'c', 1, '2024-01-01', '2024-01-02', 0, 0, 0, 1)"));
        QCOMPARE(
            TestDb::scalar(m_db, QStringLiteral("select count(*) from projects where closed_project = 0"))
                .toInt(),
            1);
    }

    // The sample data loads, keeps its Thai text, and its figures agree with the rules the
    // project dialog applies on every save.
    void sampleData()
    {
        QFile f(TestDb::sourceDir() + QStringLiteral("/data/sample.sql"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringList lines;
        // Comment lines go before the text is cut into statements; otherwise a comment ending in a
        // semicolon would split a statement in two, or leave a piece with no SQL in it.
        for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            if (!line.trimmed().startsWith(QLatin1String("--"))) lines << line;
        }
        // The cut is made at a semicolon that ends a line, so one inside a line of text stays put.
        // A last statement without a line break after it keeps its semicolon, which the expression
        // below removes; the empty piece after a final line break is skipped.
        for (const QString &stmt : lines.join(QLatin1Char('\n')).split(QStringLiteral(";\n"))) {
            if (!stmt.trimmed().isEmpty())
                TestDb::exec(m_db, stmt.trimmed().remove(QRegularExpression(QStringLiteral(";$"))));
        }
        QVERIFY(TestDb::scalar(m_db, QStringLiteral("select count(*) from projects")).toInt() >= 3);
        QVERIFY(
            TestDb::scalar(m_db, QStringLiteral("select count(*) from projects where closed_project <> 0"))
                .toInt() >= 1);
        // Comparing a Thai name read back from the server shows that the text kept its encoding
        // all the way through: file, connection, column and back.
        QCOMPARE(TestDb::scalar(m_db, QStringLiteral("select category from category where cate_id = 1"))
                     .toString(),
                 QStringLiteral("ค่าวัสดุก่อสร้าง"));
        // Selects the projects that break a rule, so an empty result is the pass. A project value
        // of 1000 needs a management value of 150.0000, a received value of 0, and a balance of
        // 1000 less what is waiting to be received. These columns are NOT NULL, so no comparison
        // can turn out NULL and hide a row.
        QCOMPARE(
            TestDb::rows(m_db, QStringLiteral("select project_code from projects where management_value <> "
                                              "round(project_value * 15 / 100, 4) or received_value <> 0 or "
                                              "project_balance <> project_value - waiting_receive_value")),
            QStringList());
        // Counts receipts whose project does not exist: the left join keeps them with a NULL
        // p.project_id.
        QCOMPARE(
            TestDb::scalar(
                m_db, QStringLiteral("select count(*) from receive r left join projects p using (project_id) "
                                     "where p.project_id is null"))
                .toInt(),
            0);
        // Category and payment type may be left empty on a payment, so a NULL is accepted and just
        // a number that points to no row is counted. Without the "is not null" tests, each payment
        // without a category would count as broken.
        QCOMPARE(
            TestDb::scalar(
                m_db, QStringLiteral("select count(*) from payments py left join category c on py.category = "
                                     "c.cate_id left join payment_type t on py.pay_type = t.payment_type_id "
                                     "where (py.category is not null and c.cate_id is null) or "
                                     "(py.pay_type is not null and t.payment_type_id is null)"))
                .toInt(),
            0);
        // The date is the server's own. The sample has to work out its dates from the day it is
        // loaded, since fixed dates would satisfy this on a single day.
        QVERIFY(TestDb::scalar(m_db,
                               QStringLiteral("select count(*) from receive where receive_date = curdate()"))
                    .toInt() > 0);
    }

    // The check knows exactly the columns data/schema.sql creates, no more and no fewer.
    void checkMatchesTheSchemaFile()
    {
        QStringList known;
        for (const SchemaCheck::Table &t : SchemaCheck::expected())
            for (const QString &c : t.columns)
                known << t.name + QLatin1Char('.') + c;
        // Optional tables are described in TableFacts and not in SchemaCheck::expected(), so both
        // sources are needed to cover the whole schema.
        for (const TableFact &t : TableFacts::optionalTables)
            for (const FieldFact &f : t.fields)
                known << QLatin1StringView(t.name) + QLatin1Char('.') + QLatin1StringView(f.name);
        QStringList created = TestDb::rows(
            m_db,
            QStringLiteral("select concat(table_name, '.', column_name) from information_schema.columns "
                           "where table_schema = '%1'")
                .arg(m_db));
        // The two lists arrive in different orders, so both are sorted. Comparing them whole finds
        // a column missing on either side and also one listed twice.
        known.sort();
        created.sort();
        QCOMPARE(known, created);
        Connection c;
        TestDb::configure(c, m_db);
        QVERIFY(SchemaCheck::missing(c).isEmpty());
        QVERIFY(SchemaCheck::missingOptional(c).isEmpty());
        // Passes by returning: for a database that lacks something, require() throws an AppError,
        // which would fail the test here.
        SchemaCheck::require(c, QStringLiteral("data/schema.sql"));
    }

    // The company table is optional: a database without it (or with it incomplete) passes the
    // check, which names it with the file that adds it; that file makes the very table
    // data/schema.sql makes, and can run again.
    void companyTableIsOptional_data()
    {
        // The statement that damages the new database, or empty to leave it as made. The second
        // column holds what missingOptional() should then report.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("missing");
        QTest::newRow("present") << QString() << QStringList();
        QTest::newRow("absent") << "drop table company" << QStringList{"company"};
        // An optional table that lacks a column is reported by the table's name alone, unlike a
        // required one, which checkNamesWhatIsMissing() expects as "payments.draw_ref_no".
        QTest::newRow("a column short") << "alter table company drop column phone" << QStringList{"company"};
    }
    void companyTableIsOptional()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, missing);
        // Asks the server again at each call, so the table can be compared before and after the
        // upgrade. column_type includes the length, as in varchar(100), which data_type leaves
        // out.
        const auto columns = [this] {
            return TestDb::rows(m_db,
                                QStringLiteral("select concat_ws('|', column_name, column_type, is_nullable, "
                                               "ifnull(column_default, '-')) from information_schema.columns "
                                               "where table_schema = '%1' and table_name = 'company' "
                                               "order by ordinal_position")
                                    .arg(m_db));
        };
        // Taken before the damage, as the pattern the upgrade file has to reproduce. The size
        // check keeps a missing table from passing later as one empty list equal to another.
        const QStringList made = columns();
        QCOMPARE(made.size(), 5);
        if (!sql.isEmpty()) TestDb::exec(m_db, sql);
        Connection c;
        TestDb::configure(c, m_db);
        QCOMPARE(SchemaCheck::missingOptional(c), missing);
        // A missing company table must not show up among the required ones, and require() must
        // still return, or a database from before that table could not be used.
        QVERIFY(SchemaCheck::missing(c).isEmpty());
        SchemaCheck::require(c, QStringLiteral("data/schema.sql"));
        // Just the start of the note is compared, so its wording may go on after the file name.
        const QString note = SchemaCheck::optionalNote(QStringLiteral("company"),
                                                       QStringLiteral("data/upgrade/001-company.sql"));
        QVERIFY2(note.startsWith(QStringLiteral("ยังไม่มีตาราง company สำหรับข้อมูลบริษัท ให้ผู้ดูแลระบบเรียกใช้ "
                                                "data/upgrade/001-company.sql")),
                 qPrintable(note));

        // The upgrade adds what is absent, and running it again changes nothing.
        QFile upgrade(qEnvironmentVariable("TAMSARON_SOURCE_DIR") +
                      QStringLiteral("/data/upgrade/001-company.sql"));
        QVERIFY(upgrade.open(QIODevice::ReadOnly));
        QStringList code;
        for (const QString &line : QString::fromUtf8(upgrade.readAll()).split(QLatin1Char('\n')))
            if (!line.trimmed().startsWith(QStringLiteral("--"))) code << line;
        // The upgrade runs where the table is whole or absent. The row with a dropped column skips
        // this block and goes on to the insert, which does not name that column.
        if (missing.isEmpty() || sql.startsWith(QStringLiteral("drop"))) {
            // The file is handed over in a single call, not cut into statements like the sample
            // data, so it has to remain something TestDb::exec() takes in one go. The second run
            // must neither fail nor alter the table.
            TestDb::exec(m_db, code.join(QLatin1Char('\n')));
            TestDb::exec(m_db, code.join(QLatin1Char('\n')));
            QCOMPARE(columns(), made);
            // Asked on the same connection that reported the table missing before, so the answer
            // must come from the database as it is now and not from an earlier result.
            QVERIFY(SchemaCheck::missingOptional(c).isEmpty());
        }
        // One row only, with the id 1.
        TestDb::exec(m_db, QStringLiteral("insert into company (company_name) values ('บริษัท ก')"));
        // The insert gives no id, so the 1 has to come from the table's own definition.
        QCOMPARE(TestDb::scalar(m_db, QStringLiteral("select company_id from company")).toInt(), 1);
    }

    // The field declarations the windows use agree with the columns the server made: type,
    // length of text, and a value needed exactly where the column is NOT NULL with neither a
    // default nor a number of its own.
    void fieldFactsMatchTheServer()
    {
        // Translates a declared field type to the server's data_type. A type added without a case
        // ends at the empty string, which matches no column and so fails the comparison.
        const auto typeName = [](FieldType t) {
            switch (t) {
            case FieldType::Integer:
                return QStringLiteral("int");
            case FieldType::BigInt:
                return QStringLiteral("bigint");
            case FieldType::Text:
                return QStringLiteral("varchar");
            case FieldType::Money:
                return QStringLiteral("decimal");
            case FieldType::Date:
                return QStringLiteral("date");
            }
            return QString();
        };
        int checked = 0;
        // Wrapping both arrays in spans gives the two list entries one type, which the braced list
        // needs even when the arrays differ in length.
        for (const auto &facts : {std::span<const TableFact>(TableFacts::tables),
                                  std::span<const TableFact>(TableFacts::optionalTables)})
            for (const TableFact &t : facts) {
                for (const FieldFact &f : t.fields) {
                    // The third field is 1 where the user has to supply a value. project_code
                    // gives "varchar|50|1"; project_id gives "int|0|0" because the server numbers
                    // it, and closed_project "bigint|0|0" because it has a default. The % signs
                    // around auto_increment are left alone by arg(), which replaces a % followed
                    // by a number.
                    const QStringList found = TestDb::rows(
                        m_db, QStringLiteral(
                                  "select concat_ws('|', data_type, ifnull(character_maximum_length, 0), "
                                  "is_nullable = 'NO' and column_default is null and "
                                  "extra not like '%auto_increment%') "
                                  "from information_schema.columns where table_schema = '%1' "
                                  "and table_name = '%2' and column_name = '%3'")
                                  .arg(m_db, QLatin1StringView(t.name), QLatin1StringView(f.name)));
                    // Size is compared for each type, so a field that is not text has to be
                    // declared with size 0, the value the query puts in place of a missing length.
                    const QString expected =
                        QStringLiteral("%1|%2|%3").arg(typeName(f.type)).arg(f.size).arg(f.required ? 1 : 0);
                    QCOMPARE(found, QStringList{expected});
                    ++checked;
                }
            }
        // The 32 columns listed in tableColumns_data() plus the 5 of company. Without the count,
        // an empty or shortened declaration list would pass unnoticed; it has to be raised when a
        // column is added.
        QCOMPARE(checked, 37);
    }

    // A database short of tables or columns is named in one message with what it lacks and the
    // file that creates them; the program runs no DDL itself.
    void checkNamesWhatIsMissing_data()
    {
        QTest::addColumn<QString>("sql");
        // What missing() returns, in its own order and not that of the statements. A table that is
        // gone appears once by name, without its columns.
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<QStringList>("says");
        // The company table is left in place here, yet the message must still say that none of the
        // program's tables exist, so optional tables do not count towards that wording.
        QTest::newRow("empty database")
            << "drop table payments, receive, projects, category, payment_type"
            << QStringList{"projects", "receive", "payments", "category", "payment_type"}
            << QStringList{"ยังไม่มีตารางของโปรแกรมเลย", "projects", "payment_type"};
        QTest::newRow("a table") << "drop table category" << QStringList{"category"}
                                 << QStringList{"ไม่มีตาราง category"};
        QTest::newRow("a column") << "alter table payments drop column draw_ref_no"
                                  << QStringList{"payments.draw_ref_no"}
                                  << QStringList{"ไม่มีคอลัมน์ payments.draw_ref_no"};
        // The table is dropped first but expected last, which shows that the result follows the
        // order of the tables in the check.
        QTest::newRow("a table and a column")
            << "drop table payment_type; alter table projects drop column closed_project"
            << QStringList{"projects.closed_project", "payment_type"}
            << QStringList{"ไม่มีตาราง payment_type", "ไม่มีคอลัมน์ projects.closed_project"};
        // A foreign table must not make the database look partly set up: the message is the same
        // as for an empty one.
        QTest::newRow("another database's tables only")
            << "drop table payments, receive, projects, category, payment_type; create table customers (id "
               "int)"
            << QStringList{"projects", "receive", "payments", "category", "payment_type"}
            << QStringList{"ยังไม่มีตารางของโปรแกรมเลย"};
    }
    void checkNamesWhatIsMissing()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, missing);
        QFETCH(QStringList, says);
        // The statements are run one at a time. A row's text must not end in a semicolon, as that
        // would leave an empty statement at the end.
        for (const QString &stmt : sql.split(QLatin1Char(';')))
            TestDb::exec(m_db, stmt);
        Connection c;
        TestDb::configure(c, m_db);
        QCOMPARE(SchemaCheck::missing(c), missing);
        const QString file = QStringLiteral("/usr/share/tamsaron/schema.sql");
        try {
            SchemaCheck::require(c, file);
            // Reached if require() returns without an error. QFAIL records the failure and leaves
            // the test, so the handler below deals with the expected AppError alone.
            QFAIL("no error for a database without the program's tables");
        } catch (const AppError &e) {
            // The message has to name the database and repeat the given path unchanged, so that
            // the reader knows which file to run and where.
            QVERIFY2(e.message().contains(QStringLiteral("ฐานข้อมูล ") + m_db), qPrintable(e.message()));
            QVERIFY2(e.message().contains(file), qPrintable(e.message()));
            for (const QString &s : says)
                QVERIFY2(e.message().contains(s), qPrintable(e.message()));
        }
        // nothing was created or changed by the check
        QCOMPARE(SchemaCheck::missing(c), missing);
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The include after it brings
// in the code moc generates for TestSchema, necessary because a class with Q_OBJECT is declared in
// this source file and not in a header.
QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
