#include "Dataset.h"
#include "Errors.h"
#include "Failure.h"
#include "Money.h"
#include "TableFacts.h"
#include "TestDb.h"

#include <QDate>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString ProjectEdit = QStringLiteral("select * from projects\n&condition");
const QString ProjectList = QStringLiteral(
    "select p.*,((p.project_value*15)/100) as 15percent\n"
    ",IFNULL((select sum(receive.receive_value) from receive where receive.project_id = p.project_id),0) as "
    "sum_received_value \n"
    ",IFNULL((select sum(payments.pay_value) from payments where payments.project_id = p.project_id),0) as "
    "sum_paymented_value\n"
    "from projects p where closed_project = 0");
const QString ReceiveList =
    QStringLiteral("select * from receive r\n"
                   "left join projects p on r.project_id = p.project_id\n"
                   "where receive_date between :d1 and :d2 and r.project_id = :pidx\n");

QList<FieldDef> projectFields()
{
    // As the project dialog declares them: every one required but the key; no closed_project.
    QList<FieldDef> fields = TableFacts::fieldDefs(TableFacts::projects);
    fields.removeIf([](const FieldDef &f) { return f.name == QLatin1String("closed_project"); });
    return fields;
}

// Every field of the named table, as its edit dialog declares them.
QList<FieldDef> tableFields(const QString &table)
{
    if (table == QLatin1String("projects")) return projectFields();
    for (const TableFact &t : TableFacts::tables) {
        if (table == QLatin1String(t.name)) return TableFacts::fieldDefs(t.fields);
    }
    return {};
}

Money money(const char *text)
{
    return *Money::parse(QString::fromLatin1(text));
}

void fillProject(Dataset &ds, const QString &code)
{
    ds.setFieldValue(QStringLiteral("project_code"), code);
    ds.setFieldValue(QStringLiteral("project_name"), QStringLiteral("ก่อสร้างอาคาร"));
    ds.setFieldValue(QStringLiteral("client_name"), QStringLiteral("เทศบาล"));
    ds.setFieldValue(QStringLiteral("project_value"), QVariant::fromValue(money("1000.5")));
    ds.setFieldValue(QStringLiteral("start_date"), QDate(2024, 1, 31));
    ds.setFieldValue(QStringLiteral("end_date"), QDate(2024, 12, 31));
    ds.setFieldValue(QStringLiteral("management_value"), QVariant::fromValue(money("150.075")));
    ds.setFieldValue(QStringLiteral("received_value"), QVariant::fromValue(Money()));
    ds.setFieldValue(QStringLiteral("waiting_receive_value"), QVariant::fromValue(money("0.5")));
    ds.setFieldValue(QStringLiteral("project_balance"), QVariant::fromValue(money("1000")));
}

void insertProjectRow(const QString &db, int id, const QString &code, int closed = 0)
{
    TestDb::exec(db,
                 QStringLiteral("insert into projects values (%1, '%2', 'ชื่อ', 'ผู้ว่าจ้าง', 100, '2024-01-01', "
                                "'2024-12-31', 15, 0, 0, 100, %3)")
                     .arg(id)
                     .arg(code)
                     .arg(closed));
}

int count(const QString &db, const QString &table)
{
    return TestDb::scalar(db, QStringLiteral("select count(*) from ") + table).toInt();
}

// Every table of the program, the optional company table included.
QVector<TableFact> everyTable()
{
    QVector<TableFact> out(std::begin(TableFacts::tables), std::end(TableFacts::tables));
    out += QVector<TableFact>(std::begin(TableFacts::optionalTables), std::end(TableFacts::optionalTables));
    return out;
}

// A value of a column as the dataset is given it, and as the server gives it back in text.
struct Sample
{
    QVariant given;
    QString stored;
};

// What a fixture row holds in the column at `index` of its table: each column its own value,
// so a value that lands in another column shows. The key is 1.
Sample fixtureValue(const FieldFact &f, int index)
{
    if (index == 0) return {1, QStringLiteral("1")};
    switch (f.type) {
    case FieldType::Integer:
        return {10 + index, QString::number(10 + index)};
    case FieldType::BigInt:
        return {qlonglong(0), QStringLiteral("0")};
    case FieldType::Money:
        return {QVariant::fromValue(*Money::parse(QStringLiteral("%1.25").arg(100 + index))),
                QStringLiteral("%1.2500").arg(100 + index)};
    case FieldType::Date:
        return {QDate(2024, 1, 1 + index), QDate(2024, 1, 1 + index).toString(Qt::ISODate)};
    case FieldType::Text:
        break;
    }
    const QString text = QStringLiteral("เดิม %1").arg(index).left(f.size);
    return {text, text};
}

// A value of the column's type that no fixture column holds.
Sample changedValue(const FieldFact &f)
{
    switch (f.type) {
    case FieldType::Integer:
        return {77, QStringLiteral("77")};
    case FieldType::BigInt:
        return {qlonglong(1), QStringLiteral("1")};
    case FieldType::Money:
        return {QVariant::fromValue(*Money::parse(QStringLiteral("98765.4321"))),
                QStringLiteral("98765.4321")};
    case FieldType::Date:
        return {QDate(2025, 2, 28), QStringLiteral("2025-02-28")};
    case FieldType::Text:
        break;
    }
    const QString text = QStringLiteral("แก้แล้ว ก๊ก").left(f.size);
    return {text, text};
}

// The table's only row as the server holds it: each declared column as "name=value", in the
// order of the facts.
QStringList storedRow(const QString &db, const TableFact &t)
{
    QStringList names;
    for (const FieldFact &f : t.fields)
        names << QLatin1String(f.name);
    const QStringList rows = TestDb::rows(
        db, QStringLiteral("select %1 from %2").arg(names.join(QLatin1Char(',')), QLatin1String(t.name)));
    if (rows.size() != 1) return rows;
    const QStringList values = rows.first().split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i < names.size(); ++i)
        out << names[i] + QLatin1Char('=') + values.value(i);
    return out;
}

// The fixture row of the table with the given field changed, as storedRow gives it.
QStringList expectedRow(const TableFact &t, int changed)
{
    QStringList out;
    for (int i = 0; i < int(t.fields.size()); ++i) {
        const FieldFact &f = t.fields[i];
        out << QLatin1String(f.name) + QLatin1Char('=') +
                   (i == changed ? changedValue(f).stored : fixtureValue(f, i).stored);
    }
    return out;
}

void insertFixture(const QString &db, const TableFact &t)
{
    QStringList names;
    QStringList values;
    for (int i = 0; i < int(t.fields.size()); ++i) {
        names << QLatin1String(t.fields[i].name);
        values << QLatin1Char('\'') + fixtureValue(t.fields[i], i).stored + QLatin1Char('\'');
    }
    TestDb::exec(
        db, QStringLiteral("insert into %1 (%2) values (%3)")
                .arg(QLatin1String(t.name), names.join(QLatin1Char(',')), values.join(QLatin1Char(','))));
}

// A row of a test table for each table and each of its fields but the key, which is never
// written. A table whose key a new row must bring (the payment types, numbered outside the
// program) takes no new rows from a dataset, which never writes a key.
void addFieldRows(Dataset::State state)
{
    QTest::addColumn<int>("table");
    QTest::addColumn<int>("field");
    const QVector<TableFact> tables = everyTable();
    for (int t = 0; t < tables.size(); ++t) {
        if (state == Dataset::State::Insert && tables[t].fields.front().required) continue;
        for (int f = 1; f < int(tables[t].fields.size()); ++f)
            QTest::addRow("%s.%s", tables[t].name, tables[t].fields[f].name) << t << f;
    }
}

using TestDb::sessionId;

} // namespace

class TestDataset : public QObject
{
    Q_OBJECT
private:
    QString m_db;
    std::unique_ptr<Connection> m_conn;

    std::unique_ptr<Dataset> projects(const Condition &condition = Condition())
    {
        auto ds = std::make_unique<Dataset>(m_conn.get());
        ds->setSql(ProjectEdit);
        ds->setFields(projectFields());
        ds->setMacro(QStringLiteral("condition"), condition);
        ds->open();
        return ds;
    }

private Q_SLOTS:
    void init()
    {
        m_db = TestDb::freshDatabase();
        m_conn = std::make_unique<Connection>();
        TestDb::configure(*m_conn, m_db);
    }
    void cleanup() { m_conn.reset(); }

    void firstTable_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("table");
        QTest::newRow("edit query") << ProjectEdit << "projects";
        QTest::newRow("project list with sub-queries") << ProjectList << "projects";
        QTest::newRow("join") << ReceiveList << "receive";
        QTest::newRow("chooser") << "select projects.*,if(closed_project=0,'กำลังดำเนินการ','ปิดโครงการ') as "
                                    "project_status from projects \n&condition\norder by project_code"
                                 << "projects";
        QTest::newRow("'from' in a literal") << "select 'from x' as a from category"
                                             << "category";
        QTest::newRow("escaped quote in a literal") << "select 'it\\'s from x' as a from category"
                                                    << "category";
        QTest::newRow("'from' inside a name") << "select date_from from payments"
                                              << "payments";
    }
    void firstTable()
    {
        QFETCH(QString, sql);
        QFETCH(QString, table);
        QCOMPARE(firstTableOf(sql), table);
    }

    // The ledger's join: the repeated project_id is project_id_1, every joined column is
    // read-only even when declared, and the server's types become the program's.
    void joinedColumns()
    {
        insertProjectRow(m_db, 7, QStringLiteral("สญ.7"));
        TestDb::exec(
            m_db, QStringLiteral("insert into receive values (1, 7, '2024-05-01', 10.1, 'admin', 'งวด 1')"));
        Dataset ds(m_conn.get());
        ds.setSql(ReceiveList);
        ds.setFields(TableFacts::fieldDefs(TableFacts::receive, {"receive_id", "project_id", "receive_date",
                                                                 "receive_value", "receive_user"}) +
                     // declared by mistake as writable: still read-only, it is the project's
                     TableFacts::listDefs(TableFacts::projects, {"project_code"}));
        ds.setParam(QStringLiteral("d1"), QDate(2024, 5, 1));
        ds.setParam(QStringLiteral("d2"), QDate(2024, 5, 1));
        ds.setParam(QStringLiteral("pidx"), 7);
        ds.open();
        QCOMPARE(ds.rowCount(), 1);
        QCOMPARE(ds.tableName(), QStringLiteral("receive"));
        QCOMPARE(ds.keyName(), QStringLiteral("receive_id"));
        const int own = ds.indexOf(QStringLiteral("project_id"));
        const int joined = ds.indexOf(QStringLiteral("project_id_1"));
        QVERIFY(own >= 0 && joined > own);
        QVERIFY(!ds.column(own).readOnly);
        QVERIFY(ds.column(joined).readOnly);
        QVERIFY(ds.column(ds.indexOf(QStringLiteral("project_code"))).readOnly);
        QVERIFY(ds.column(ds.indexOf(QStringLiteral("project_name"))).readOnly);
        QCOMPARE(ds.column(ds.indexOf(QStringLiteral("receive_user"))).size, 50);
        QCOMPARE(ds.value(0, joined), QVariant(7));
        QCOMPARE(ds.fieldValue(QStringLiteral("receive_value")).value<Money>(), money("10.1"));
        QCOMPARE(ds.fieldValue(QStringLiteral("receive_date")), QVariant(QDate(2024, 5, 1)));
        QCOMPARE(ds.fieldValue(QStringLiteral("project_value")).value<Money>(), money("100"));
        QCOMPARE(ds.fieldValue(QStringLiteral("closed_project")).metaType().id(), int(QMetaType::LongLong));

        ds.edit();
        for (const QString &f : {QStringLiteral("project_id_1"), QStringLiteral("project_code")})
            QVERIFY(!failureOf<AppError>([&] { ds.setFieldValue(f, 8); }).isEmpty());
        ds.setFieldValue(QStringLiteral("receive_value"), QVariant::fromValue(money("20")));
        ds.post();
        QCOMPARE(
            TestDb::rows(m_db, QStringLiteral("select project_id, receive_value, receive_text from receive")),
            QStringList{QStringLiteral("7|20.0000|งวด 1")});
        QCOMPARE(TestDb::scalar(m_db, QStringLiteral("select project_code from projects")).toString(),
                 QStringLiteral("สญ.7"));
    }

    // The shared range is a date and time; the ledger's "between :d1 and :d2" takes whole days.
    void dateTimeParametersBindAsDates_data()
    {
        QTest::addColumn<QTime>("from");
        QTest::addColumn<QTime>("to");
        QTest::newRow("start of day") << QTime(0, 0) << QTime(0, 0);
        QTest::newRow("afternoon") << QTime(15, 30) << QTime(15, 30);
        QTest::newRow("last second") << QTime(23, 59, 59) << QTime(0, 0, 1);
    }
    void dateTimeParametersBindAsDates()
    {
        QFETCH(QTime, from);
        QFETCH(QTime, to);
        insertProjectRow(m_db, 7, QStringLiteral("สญ.7"));
        TestDb::exec(
            m_db,
            QStringLiteral("insert into receive values (1, 7, '2024-05-01', 1, 'admin', 'a'), "
                           "(2, 7, '2024-05-02', 2, 'admin', 'b'), (3, 7, '2024-04-30', 3, 'admin', 'c')"));
        Dataset ds(m_conn.get());
        ds.setSql(ReceiveList);
        ds.setParam(QStringLiteral("d1"), QDateTime(QDate(2024, 5, 1), from));
        ds.setParam(QStringLiteral("d2"), QDateTime(QDate(2024, 5, 1), to));
        ds.setParam(QStringLiteral("pidx"), 7);
        ds.open();
        QCOMPARE(ds.rowCount(), 1);
        QCOMPARE(ds.currentKey(), QVariant(1));
    }

    // A new project: only the columns with a value are written, so closed_project takes its
    // default 0; the key comes back and the row in memory is the stored one.
    void insertReadsBackKeyAndDefaults()
    {
        insertProjectRow(m_db, 41, QStringLiteral("old"));
        auto ds = projects();
        QSignalSpy inserted(ds.get(), &Dataset::rowInserted);
        ds->append();
        QCOMPARE(ds->state(), Dataset::State::Insert);
        fillProject(*ds, QStringLiteral("สญ.001/2567"));
        ds->post();
        QCOMPARE(ds->state(), Dataset::State::Browse);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(ds->rowCount(), 2);
        QCOMPARE(ds->currentRow(), 1);
        QCOMPARE(ds->currentKey(), QVariant(42));
        QCOMPARE(ds->fieldValue(QStringLiteral("closed_project")), QVariant(qlonglong(0)));
        QCOMPARE(ds->fieldValue(QStringLiteral("management_value")).value<Money>(), money("150.075"));
        QCOMPARE(
            TestDb::rows(
                m_db, QStringLiteral("select project_id, project_code, project_value, start_date, "
                                     "management_value, closed_project from projects where project_id = 42")),
            QStringList{QStringLiteral("42|สญ.001/2567|1000.5000|2024-01-31|150.0750|0")});
    }

    // Saves one after another on one dataset, each writing the fields that have a value: a save
    // that leaves some out runs a statement of its own, the next full one the first again, and
    // each new row holds what was stored, the column defaults included, also once the table has
    // gained a column meanwhile.
    void savesOneAfterAnother()
    {
        insertProjectRow(m_db, 1, QStringLiteral("a"));
        Dataset ds(m_conn.get());
        ds.setSql(QStringLiteral("select * from receive\n&condition"));
        ds.setFields(TableFacts::fieldDefs(TableFacts::receive));
        ds.openEmpty();
        const QList<QStringList> saved = {
            {"1", "2026-01-05", "100.2500", "สมชาย", "ค่างวดที่ 1"},
            {"1", "2026-01-06", "200.0000", "", ""},
            {"1", "2026-01-07", "-0.0100", "สมหญิง", "ค่างวดที่ 3"},
            {"1", "", "", "", "ไม่มีวันที่"},
        };
        for (const QStringList &values : saved) {
            // A column added by someone else between two saves changes nothing for the next.
            if (&values == &saved[2])
                TestDb::exec(m_db, QStringLiteral("alter table receive add column added int default 5"));
            ds.append();
            const QStringList names{"project_id", "receive_date", "receive_value", "receive_user",
                                    "receive_text"};
            for (int i = 0; i < names.size(); ++i) {
                if (!values[i].isEmpty()) ds.setFieldValue(names[i], values[i]);
            }
            ds.post();
        }
        QCOMPARE(
            TestDb::rows(m_db, QStringLiteral("select receive_id, project_id, receive_date, receive_value, "
                                              "receive_user, receive_text from receive order by receive_id")),
            (QStringList{QStringLiteral("1|1|2026-01-05|100.2500|สมชาย|ค่างวดที่ 1"),
                         QStringLiteral("2|1|2026-01-06|200.0000|NULL|NULL"),
                         QStringLiteral("3|1|2026-01-07|-0.0100|สมหญิง|ค่างวดที่ 3"),
                         QStringLiteral("4|1|NULL|NULL|NULL|ไม่มีวันที่")}));
        QCOMPARE(ds.rowCount(), 4);
        for (int r = 0; r < 4; ++r) {
            QCOMPARE(ds.value(r, ds.indexOf(QStringLiteral("receive_id"))), QVariant(r + 1));
            QCOMPARE(ds.value(r, ds.indexOf(QStringLiteral("receive_text"))).toString(), saved[r][4]);
        }
        QCOMPARE(ds.value(2, ds.indexOf(QStringLiteral("receive_value"))).value<Money>(), money("-0.01"));
        QVERIFY(ds.value(3, ds.indexOf(QStringLiteral("receive_date"))).isNull());
    }

    // For a new record the columns may come from the table alone, without reading its rows.
    void insertFromMetadata()
    {
        insertProjectRow(m_db, 1, QStringLiteral("a"));
        Dataset ds(m_conn.get());
        ds.setSql(ProjectEdit);
        ds.setFields(projectFields());
        ds.openEmpty();
        QCOMPARE(ds.rowCount(), 0);
        QCOMPARE(ds.columnCount(), 12);
        QVERIFY(!ds.column(ds.indexOf(QStringLiteral("project_code"))).readOnly);
        ds.append();
        fillProject(ds, QStringLiteral("b"));
        ds.post();
        QCOMPARE(ds.currentKey(), QVariant(2));
        QCOMPARE(count(m_db, QStringLiteral("projects")), 2);
    }

    // Required fields and text lengths are checked before any SQL runs; the message names the
    // field, the row stays pending and nothing is written.
    void checkedBeforeAnySql_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("named");
        QTest::newRow("required text missing") << "project_code" << QVariant() << "project_code";
        QTest::newRow("required text empty") << "project_name" << QVariant(QString()) << "project_name";
        QTest::newRow("required amount missing")
            << "waiting_receive_value" << QVariant() << "waiting_receive_value";
        QTest::newRow("required date missing") << "end_date" << QVariant() << "end_date";
        // 51 characters, Thai marks counted as the server counts them
        QTest::newRow("text too long")
            << "project_code" << QVariant(QString(QStringLiteral("ที่")).repeated(17)) << "project_code";
    }
    void checkedBeforeAnySql()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QString, named);
        auto ds = projects();
        ds->append();
        fillProject(*ds, QStringLiteral("x"));
        ds->setFieldValue(field, value);
        const QString message = failureOf<AppError>([&] { ds->post(); });
        QVERIFY2(message.contains(named), qPrintable(message));
        QCOMPARE(ds->state(), Dataset::State::Insert);
        QCOMPARE(ds->fieldValue(QStringLiteral("client_name")), QVariant(QStringLiteral("เทศบาล")));
        QCOMPARE(count(m_db, QStringLiteral("projects")), 0);
    }

    // A text of exactly the column's length in characters is accepted and stored whole.
    void textAtFullLength()
    {
        auto ds = projects();
        ds->append();
        const QString fifty = QString(QStringLiteral("ที่นี่")).repeated(8) + QStringLiteral("ก่");
        QCOMPARE(fifty.toUcs4().size(), 50);
        fillProject(*ds, fifty);
        ds->post();
        QCOMPARE(TestDb::scalar(m_db, QStringLiteral("select project_code from projects")).toString(), fifty);
    }

    // The server refuses (a text too long for a column whose size was not declared, strict
    // mode): the error carries its message, the row stays pending, nothing is half-saved.
    void refusedByTheServer_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::newRow("insert") << false;
        QTest::newRow("edit") << true;
    }
    void refusedByTheServer()
    {
        QFETCH(bool, editing);
        insertProjectRow(m_db, 1, QStringLiteral("เดิม"));
        Dataset ds(m_conn.get());
        ds.setSql(ProjectEdit);
        QList<FieldDef> fields = projectFields();
        fields[1].size = 0; // project_code: length unknown to the dataset
        ds.setFields(fields);
        ds.open();
        if (editing) {
            ds.edit();
            ds.setFieldValue(QStringLiteral("project_name"), QStringLiteral("ใหม่"));
        } else {
            ds.append();
            fillProject(ds, QStringLiteral("y"));
        }
        const QString tooLong(51, QLatin1Char('x'));
        ds.setFieldValue(QStringLiteral("project_code"), tooLong);
        try {
            ds.post();
            QFAIL("the server took a text too long for its column");
        } catch (const DbError &e) {
            QCOMPARE(e.nativeCode(), QStringLiteral("1406"));
            QVERIFY2(e.message().contains(QLatin1String("project_code")), qPrintable(e.message()));
        }
        QCOMPARE(ds.state(), editing ? Dataset::State::Edit : Dataset::State::Insert);
        QCOMPARE(ds.fieldValue(QStringLiteral("project_code")), QVariant(tooLong));
        QCOMPARE(TestDb::rows(m_db, QStringLiteral("select project_code, project_name from projects")),
                 QStringList{QStringLiteral("เดิม|ชื่อ")});
        // Corrected, the same pending row saves.
        ds.setFieldValue(QStringLiteral("project_code"), QStringLiteral("แก้แล้ว"));
        ds.post();
        QCOMPARE(count(m_db, QStringLiteral("projects where project_code = 'แก้แล้ว'")), 1);
    }

    // An update finds the row only as it was read: a change someone else saved meanwhile to
    // any declared field, however small (case, a trailing space, a ten-thousandth of the
    // largest amount), makes the save fail with nothing written; a change to no declared field,
    // or to the same values, does not.
    void updateFindsTheRowAsItWasRead_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("stored");
        const QString changed = StaleRowError::messageFor(StaleRowError::Reason::Changed);
        const QString gone = StaleRowError::messageFor(StaleRowError::Reason::Gone);
        const QString none;
        QTest::newRow("amount changed")
            << ""
            << "update projects set project_value = 250" << changed << "c|ชื่อ|250.0000";
        QTest::newRow("code changed only in case")
            << ""
            << "update projects set project_code = 'C'" << changed << "C|ชื่อ|100.0000";
        QTest::newRow("name given a trailing space")
            << ""
            << "update projects set project_name = 'ชื่อ '" << changed << "c|ชื่อ |100.0000";
        QTest::newRow("largest amount less a ten-thousandth")
            << "update projects set project_value = 99999999999999.9999"
            << "update projects set project_value = 99999999999999.9998" << changed
            << "c|ชื่อ|99999999999999.9998";
        QTest::newRow("date changed")
            << ""
            << "update projects set end_date = '2025-01-01'" << changed << "c|ชื่อ|100.0000";
        QTest::newRow("deleted") << ""
                                 << "delete from projects" << gone << "";
        QTest::newRow("undeclared field changed")
            << ""
            << "update projects set closed_project = 3" << none << "c|ใหม่|100.0000";
        QTest::newRow("same values written")
            << ""
            << "update projects set project_value = 100.0000" << none << "c|ใหม่|100.0000";
    }
    void updateFindsTheRowAsItWasRead()
    {
        QFETCH(QString, before);
        QFETCH(QString, meanwhile);
        QFETCH(QString, failure);
        QFETCH(QString, stored);
        insertProjectRow(m_db, 3, QStringLiteral("c"));
        if (!before.isEmpty()) TestDb::exec(m_db, before);
        auto ds = projects(Condition::key(KeyTable::Projects, 3));
        ds->edit();
        ds->setFieldValue(QStringLiteral("project_name"), QStringLiteral("ใหม่"));
        TestDb::exec(m_db, meanwhile);
        QCOMPARE(failureOf<AppError>([&] { ds->post(); }), failure);
        QCOMPARE(ds->state(), failure.isEmpty() ? Dataset::State::Browse : Dataset::State::Edit);
        if (!failure.isEmpty())
            QCOMPARE(ds->fieldValue(QStringLiteral("project_name")), QVariant(QStringLiteral("ใหม่")));
        const QStringList rows = TestDb::rows(
            m_db, QStringLiteral("select project_code, project_name, project_value from projects"));
        QCOMPARE(rows, stored.isEmpty() ? QStringList() : QStringList{stored});
    }

    // Fields without a value compare as such: a text someone gave a value meanwhile is a
    // change, and two empty ones are equal.
    void updateComparesMissingValues_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("saved");
        QTest::newRow("text given meanwhile") << "update receive set receive_text = 'อื่น'" << false;
        QTest::newRow("amount given meanwhile") << "update receive set receive_value = 5" << false;
        QTest::newRow("nothing changed") << "update receive set receive_user = NULL" << true;
    }
    void updateComparesMissingValues()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, saved);
        insertProjectRow(m_db, 1, QStringLiteral("a"));
        TestDb::exec(m_db, QStringLiteral("insert into receive (receive_id, project_id) values (7, 1)"));
        Dataset ds(m_conn.get());
        ds.setSql(QStringLiteral("select * from receive\n&condition"));
        ds.setFields(TableFacts::fieldDefs(TableFacts::receive));
        ds.setMacro(QStringLiteral("condition"), Condition::key(KeyTable::Receive, 7));
        ds.open();
        ds.edit();
        ds.setFieldValue(QStringLiteral("receive_date"), QDate(2024, 5, 1));
        TestDb::exec(m_db, meanwhile);
        const QString failure = failureOf<AppError>([&] { ds.post(); });
        QCOMPARE(failure.isEmpty(), saved);
        QCOMPARE(
            TestDb::scalar(m_db, QStringLiteral("select count(*) from receive where receive_date is null"))
                .toInt(),
            saved ? 0 : 1);
    }

    // Deleting a row someone else deleted first says so; nothing is reported as deleted and the
    // row stays in memory until the list is read again.
    void deleteOfARowAlreadyGone()
    {
        insertProjectRow(m_db, 1, QStringLiteral("a"));
        insertProjectRow(m_db, 2, QStringLiteral("b"));
        auto ds = projects();
        ds->setCurrentRow(0);
        TestDb::exec(m_db, QStringLiteral("delete from projects where project_id = 1"));
        QCOMPARE(failureOf<StaleRowError>([&] { ds->deleteCurrent(); }),
                 StaleRowError::messageFor(StaleRowError::Reason::Gone));
        QCOMPARE(ds->rowCount(), 2);
        QCOMPARE(count(m_db, QStringLiteral("projects")), 1);
    }

    // An edit writes the declared fields and no others: a closed project stays closed.
    void editWritesOnlyDeclaredFields()
    {
        insertProjectRow(m_db, 3, QStringLiteral("c"), 5);
        auto ds = projects(Condition::key(KeyTable::Projects, 3));
        QCOMPARE(ds->rowCount(), 1);
        ds->edit();
        ds->setFieldValue(QStringLiteral("project_name"), QStringLiteral("ชื่อใหม่"));
        // Someone closes it meanwhile; this dialog never held closed_project.
        TestDb::exec(m_db, QStringLiteral("update projects set closed_project = 9 where project_id = 3"));
        ds->post();
        QCOMPARE(TestDb::rows(m_db, QStringLiteral("select project_name, closed_project from projects")),
                 QStringList{QStringLiteral("ชื่อใหม่|9")});
    }

    // Each declared field of each table, edited alone and saved, reaches the server, and no
    // other column changes: a field the update leaves out is caught here, in the data layer.
    void editOfEachFieldAlone_data() { addFieldRows(Dataset::State::Edit); }
    void editOfEachFieldAlone()
    {
        QFETCH(int, table);
        QFETCH(int, field);
        const TableFact t = everyTable()[table];
        const FieldFact &f = t.fields[field];
        insertFixture(m_db, t);
        Dataset ds(m_conn.get());
        ds.setSql(QStringLiteral("select * from %1").arg(QLatin1String(t.name)));
        ds.setFields(TableFacts::fieldDefs(t.fields));
        ds.open();
        QCOMPARE(ds.rowCount(), 1);
        ds.edit();
        ds.setFieldValue(QLatin1String(f.name), changedValue(f).given);
        ds.post();
        QCOMPARE(storedRow(m_db, t), expectedRow(t, field));
    }

    // The same for a new row: every field given, the one under test a value of its own; the
    // row the server stores holds each of them.
    void insertOfEachField_data() { addFieldRows(Dataset::State::Insert); }
    void insertOfEachField()
    {
        QFETCH(int, table);
        QFETCH(int, field);
        const TableFact t = everyTable()[table];
        Dataset ds(m_conn.get());
        ds.setSql(QStringLiteral("select * from %1").arg(QLatin1String(t.name)));
        ds.setFields(TableFacts::fieldDefs(t.fields));
        ds.openEmpty();
        ds.append();
        for (int i = 1; i < int(t.fields.size()); ++i) {
            const FieldFact &f = t.fields[i];
            ds.setFieldValue(QLatin1String(f.name),
                             i == field ? changedValue(f).given : fixtureValue(f, i).given);
        }
        ds.post();
        // The first row of an empty table: its generated key (or the company's default) is 1.
        QCOMPARE(storedRow(m_db, t), expectedRow(t, field));
    }

    // Matched rows count, not changed ones: saving without a change succeeds.
    void unchangedSaveSucceeds()
    {
        insertProjectRow(m_db, 3, QStringLiteral("c"));
        auto ds = projects(Condition::key(KeyTable::Projects, 3));
        ds->edit();
        ds->post();
        QCOMPARE(ds->state(), Dataset::State::Browse);
    }

    // A record deleted elsewhere while it was being edited is an error, never a success.
    void editOfARowDeletedMeanwhile()
    {
        insertProjectRow(m_db, 3, QStringLiteral("c"));
        auto ds = projects(Condition::key(KeyTable::Projects, 3));
        ds->edit();
        ds->setFieldValue(QStringLiteral("project_name"), QStringLiteral("ใหม่"));
        TestDb::exec(m_db, QStringLiteral("delete from projects"));
        QVERIFY(!failureOf<AppError>([&] { ds->post(); }).isEmpty());
        QCOMPARE(ds->state(), Dataset::State::Edit);
        QCOMPARE(ds->fieldValue(QStringLiteral("project_name")), QVariant(QStringLiteral("ใหม่")));
        QCOMPARE(count(m_db, QStringLiteral("projects")), 0);
    }

    // The row written is the one the edit began on, even if the current row moved meanwhile,
    // and the key cannot be redirected through the pending row.
    void editStaysOnItsRow()
    {
        insertProjectRow(m_db, 1, QStringLiteral("a"));
        insertProjectRow(m_db, 2, QStringLiteral("b"));
        auto ds = projects();
        ds->setCurrentRow(0);
        ds->edit();
        ds->setFieldValue(QStringLiteral("project_code"), QStringLiteral("a2"));
        ds->setFieldValue(QStringLiteral("project_id"), 2);
        ds->setCurrentRow(1);
        ds->post();
        QCOMPARE(TestDb::rows(m_db, QStringLiteral(
                                        "select project_id, project_code from projects order by project_id")),
                 (QStringList{QStringLiteral("1|a2"), QStringLiteral("2|b")}));
        QCOMPARE(ds->value(0, ds->indexOf(QStringLiteral("project_code"))), QVariant(QStringLiteral("a2")));
        QCOMPARE(ds->value(1, ds->indexOf(QStringLiteral("project_code"))), QVariant(QStringLiteral("b")));
    }

    void cancelWritesNothing()
    {
        auto ds = projects();
        ds->append();
        fillProject(*ds, QStringLiteral("x"));
        ds->cancel();
        QCOMPARE(ds->state(), Dataset::State::Browse);
        QCOMPARE(ds->rowCount(), 0);
        QCOMPARE(count(m_db, QStringLiteral("projects")), 0);
    }

    void deleteRemovesTheCurrentRow()
    {
        for (int id = 1; id <= 3; ++id)
            insertProjectRow(m_db, id, QStringLiteral("p%1").arg(id));
        auto ds = projects();
        ds->setCurrentRow(1);
        QSignalSpy removed(ds.get(), &Dataset::rowRemoved);
        ds->deleteCurrent();
        QCOMPARE(removed.count(), 1);
        QCOMPARE(ds->rowCount(), 2);
        QCOMPARE(ds->currentKey(), QVariant(3));
        QCOMPARE(TestDb::rows(m_db, QStringLiteral("select project_id from projects order by 1")),
                 (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
        ds->setCurrentRow(1);
        ds->deleteCurrent();
        QCOMPARE(ds->currentKey(), QVariant(1));
        ds->deleteCurrent();
        QCOMPARE(ds->currentRow(), -1);
        QCOMPARE(count(m_db, QStringLiteral("projects")), 0);
    }

    // A refresh reruns the statement and keeps the focused record where it now stands; when it
    // is gone, the focus stays at its place.
    void refreshKeepsTheFocusedRow()
    {
        for (int id : {10, 20, 30})
            insertProjectRow(m_db, id, QStringLiteral("p%1").arg(id));
        Dataset ds(m_conn.get());
        ds.setSql(QStringLiteral("select * from projects order by project_code desc"));
        ds.setFields(projectFields());
        ds.open();
        ds.setCurrentRow(1);                               // p20
        insertProjectRow(m_db, 40, QStringLiteral("p40")); // sorts first
        ds.refresh();
        QCOMPARE(ds.rowCount(), 4);
        QCOMPARE(ds.currentKey(), QVariant(20));
        QCOMPARE(ds.currentRow(), 2);
        TestDb::exec(m_db, QStringLiteral("delete from projects where project_id = 20"));
        ds.refresh();
        QCOMPARE(ds.currentRow(), 2);
        QCOMPARE(ds.currentKey(), QVariant(10));
    }

    // A failed open leaves no rows behind, and an unopened dataset refuses to edit.
    void failedOpenKeepsNoRows()
    {
        insertProjectRow(m_db, 1, QStringLiteral("a"));
        Dataset ds(m_conn.get());
        ds.setSql(QStringLiteral("select * from projects"));
        ds.open();
        QCOMPARE(ds.rowCount(), 1);
        ds.setSql(QStringLiteral("select * from no_such_table"));
        QVERIFY(!failureOf<DbError>([&] { ds.open(); }).isEmpty());
        QCOMPARE(ds.rowCount(), 0);
        QCOMPARE(ds.currentRow(), -1);

        Dataset fresh(m_conn.get());
        fresh.setSql(QStringLiteral("select * from no_such_table"));
        QVERIFY(!failureOf<DbError>([&] { fresh.open(); }).isEmpty());
        QVERIFY(!fresh.isActive());
        QVERIFY(!failureOf<AppError>([&] { fresh.append(); }).isEmpty());
    }

    // Values that do not fit a field are refused, not stored as 0 or as an invalid date.
    void setFieldValueRefuses_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("integer from letters") << "project_id" << QVariant(QStringLiteral("abc"));
        QTest::newRow("date from letters") << "start_date" << QVariant(QStringLiteral("วันนี้"));
        QTest::newRow("amount with exponent") << "project_value" << QVariant(QStringLiteral("1e5"));
        QTest::newRow("unknown field") << "no_such_field" << QVariant(1);
        QTest::newRow("undeclared column") << "closed_project" << QVariant(1);
    }
    void setFieldValueRefuses()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        auto ds = projects();
        ds->append();
        QVERIFY(!failureOf<AppError>([&] { ds->setFieldValue(field, value); }).isEmpty());
        QVERIFY(ds->fieldValue(field).isNull());
    }

    // The project list's sums come back exact: a double would make 0.1 + 0.2 + 0.3 and large
    // amounts inexact, and a project without receipts reads 0, not nothing.
    void projectListSumsAreExact()
    {
        insertProjectRow(m_db, 1, QStringLiteral("a"));
        insertProjectRow(m_db, 2, QStringLiteral("b"));
        insertProjectRow(m_db, 3, QStringLiteral("closed"), 1);
        TestDb::exec(
            m_db,
            QStringLiteral("update projects set project_value = 12345678901234.5677 where project_id = 1"));
        TestDb::exec(m_db, QStringLiteral("insert into receive (project_id, receive_value) values "
                                          "(1, 0.1), (1, 0.2), (1, 0.3), (1, NULL), (3, 5)"));
        TestDb::exec(
            m_db,
            QStringLiteral(
                "insert into payments (project_id, pay_to, pay_date, pay_detail, pay_value) values "
                "(1, 'x', '2024-01-01', 'y', 45035996273704.9999), (1, 'x', '2024-01-01', 'y', 0.0001)"));
        Dataset ds(m_conn.get());
        ds.setSql(ProjectList);
        ds.setFields(projectFields());
        ds.open();
        QCOMPARE(ds.rowCount(), 2);
        for (const char *name : {"15percent", "sum_received_value", "sum_paymented_value"}) {
            for (int row = 0; row < 2; ++row)
                QCOMPARE(ds.value(row, ds.indexOf(QString::fromLatin1(name))).metaType(),
                         QMetaType::fromType<Money>());
        }
        auto at = [&](int row, const char *name) {
            return ds.value(row, ds.indexOf(QString::fromLatin1(name))).value<Money>();
        };
        const int a = ds.findKey(1);
        const int b = ds.findKey(2);
        QCOMPARE(at(a, "sum_received_value"), money("0.6"));
        QCOMPARE(at(a, "sum_paymented_value"), money("45035996273705"));
        QCOMPARE(at(b, "sum_received_value"), Money());
        QCOMPARE(at(b, "sum_paymented_value"), Money());
        // 12345678901234.5677 * 15 / 100 = 1851851835185.185155, to the ten-thousandth
        QCOMPARE(at(a, "15percent"), money("1851851835185.1852"));
        QVERIFY(ds.column(ds.indexOf(QStringLiteral("15percent"))).readOnly);
        QVERIFY(ds.column(ds.indexOf(QStringLiteral("sum_received_value"))).readOnly);
    }

    // The columns the overview and the chooser compute: no table holds them, the statements
    // give each the type declared for it, the status is text of 14 characters that both its
    // values fit, and a dataset declaring them never writes them.
    void computedColumnFacts()
    {
        insertProjectRow(m_db, 1, QStringLiteral("a"));
        insertProjectRow(m_db, 2, QStringLiteral("b"), 1);
        QHash<QString, ResultColumn> made;
        QStringList statuses;
        const QString chooser = QStringLiteral(
            "select projects.*,if(closed_project=0,'กำลังดำเนินการ','ปิดโครงการ') as project_status "
            "from projects order by project_code");
        for (const QString &sql : {ProjectList, chooser}) {
            const QVector<Row> rows = m_conn->select(sql, {}, [&](const QVector<ResultColumn> &columns) {
                QVector<FieldType> types;
                for (const ResultColumn &c : columns) {
                    if (c.table.isEmpty()) made.insert(c.name, c);
                    types << c.type;
                }
                return types;
            });
            QCOMPARE(rows.size(), sql == chooser ? 2 : 1);
            if (sql == chooser) {
                for (const Row &r : rows)
                    statuses << r.last().toString();
            }
        }
        QStringList names;
        for (const FieldFact &f : TableFacts::computed) {
            const QString name = QLatin1String(f.name);
            names << name;
            QVERIFY2(made.contains(name), f.name);
            QCOMPARE(int(made.value(name).type), int(f.type));
            for (const TableFact &t : TableFacts::tables) {
                for (const FieldFact &column : t.fields)
                    QVERIFY2(qstrcmp(column.name, f.name) != 0, f.name);
            }
        }
        QCOMPARE(names,
                 QStringList({"15percent", "sum_received_value", "sum_paymented_value", "project_status"}));

        const QList<FieldDef> status = TableFacts::computedDefs({"project_status"});
        QCOMPARE(status.size(), 1);
        QCOMPARE(status[0].size, 14);
        QVERIFY(status[0].readOnly);
        QCOMPARE(statuses, QStringList({"กำลังดำเนินการ", "ปิดโครงการ"}));
        QCOMPARE(statuses[0].toUcs4().size(), 14);

        Dataset ds(m_conn.get());
        ds.setSql(ProjectList);
        ds.setFields(projectFields() +
                     TableFacts::computedDefs({"15percent", "sum_received_value", "sum_paymented_value"}));
        ds.open();
        ds.edit();
        for (const char *name : {"15percent", "sum_received_value", "sum_paymented_value"}) {
            QVERIFY(ds.column(ds.indexOf(QLatin1String(name))).readOnly);
            QVERIFY(!failureOf<AppError>([&] {
                         ds.setFieldValue(QLatin1String(name), QVariant::fromValue(Money::fromBaht(1)));
                     }).isEmpty());
        }
        ds.setFieldValue(QStringLiteral("project_name"), QStringLiteral("ใหม่"));
        ds.post();
        QCOMPARE(
            TestDb::scalar(m_db, QStringLiteral("select project_name from projects where project_id = 1"))
                .toString(),
            QStringLiteral("ใหม่"));
    }

    // Thai text in every text column comes back from a save and a reload unchanged, at the
    // full length of the column.
    void thaiInEveryTextColumn_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("size");
        const QList<std::tuple<const char *, const char *, int>> columns{
            {"projects", "project_code", 50}, {"projects", "project_name", 200},
            {"projects", "client_name", 100}, {"receive", "receive_user", 50},
            {"receive", "receive_text", 255}, {"payments", "pay_to", 100},
            {"payments", "pay_detail", 255},  {"payments", "pay_user", 100},
            {"payments", "draw_ref_no", 100}, {"category", "category", 100},
        };
        for (const auto &[t, c, n] : columns)
            QTest::addRow("%s.%s", t, c) << t << c << n;
    }
    void thaiInEveryTextColumn()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(int, size);
        // Vowels above and below, tone marks, Thai digits, a Latin tail: cut to the column size.
        const QString sample = QStringLiteral("ผู้ใหญ่ลี่ตีกลองประชุม ๑๒๓ ฯลฯ ก๊ก ฎฏฐ ที่นี่ Abc ");
        QString text;
        while (text.size() < size)
            text += sample;
        text.truncate(size);
        const QList<FieldDef> fields = tableFields(table);
        Dataset ds(m_conn.get());
        ds.setSql(QStringLiteral("select * from %1\n&condition").arg(table));
        ds.setFields(fields);
        ds.openEmpty();
        // The window's declaration allows the column's whole length, and no more.
        QCOMPARE(ds.column(ds.indexOf(column)).size, size);
        ds.append();
        if (table == QLatin1String("projects")) {
            fillProject(ds, QStringLiteral("x"));
        } else if (table == QLatin1String("receive")) {
            ds.setFieldValue(QStringLiteral("project_id"), 1);
        } else if (table == QLatin1String("payments")) {
            ds.setFieldValue(QStringLiteral("project_id"), 1);
            ds.setFieldValue(QStringLiteral("pay_to"), QStringLiteral("ผู้รับเหมา"));
            ds.setFieldValue(QStringLiteral("pay_date"), QDate(2024, 1, 1));
            ds.setFieldValue(QStringLiteral("pay_detail"), QStringLiteral("ค่าใช้จ่าย"));
            ds.setFieldValue(QStringLiteral("pay_value"), QVariant::fromValue(Money()));
        }
        ds.setFieldValue(column, text);
        ds.post();
        const QVariant key = ds.currentKey();
        QVERIFY(!key.isNull());

        // Saved again through an edit, then read back by a new dataset.
        Dataset again(m_conn.get());
        again.setSql(ds.sql());
        again.setFields(fields);
        const KeyTable kt = table == QLatin1String("projects")   ? KeyTable::Projects
                            : table == QLatin1String("receive")  ? KeyTable::Receive
                            : table == QLatin1String("payments") ? KeyTable::Payments
                                                                 : KeyTable::Category;
        again.setMacro(QStringLiteral("condition"), Condition::key(kt, key.toInt()));
        again.open();
        QCOMPARE(again.rowCount(), 1);
        again.edit();
        again.post();
        again.refresh();
        QCOMPARE(again.fieldValue(column).toString(), text);
        QCOMPARE(TestDb::scalar(m_db, QStringLiteral("select %1 from %2").arg(column, table)).toString(),
                 text);
        QCOMPARE(
            TestDb::scalar(m_db, QStringLiteral("select char_length(%1) from %2").arg(column, table)).toInt(),
            size);
    }

    // Payment types are kept outside the program; their Thai names read back whole.
    void thaiPaymentTypeNames()
    {
        const QString name = QString(QStringLiteral("โอนเงินผ่านธนาคาร ")).repeated(6).left(100);
        TestDb::exec(m_db, QStringLiteral("insert into payment_type values (1, '%1')").arg(name));
        Dataset ds(m_conn.get());
        ds.setSql(QStringLiteral("select * from payment_type"));
        ds.open();
        QCOMPARE(ds.fieldValue(QStringLiteral("payment_type_name")).toString(), name);
        QCOMPARE(ds.fieldValue(QStringLiteral("payment_type_id")), QVariant(1));
    }

    // The server dropped the session: the next read runs again on a new one, and the next
    // write goes through once.
    void afterTheSessionWasDropped()
    {
        insertProjectRow(m_db, 1, QStringLiteral("a"));
        auto ds = projects();
        TestDb::exec(m_db, QStringLiteral("kill %1").arg(sessionId(*m_conn)));
        ds->refresh();
        QCOMPARE(ds->rowCount(), 1);

        TestDb::exec(m_db, QStringLiteral("kill %1").arg(sessionId(*m_conn)));
        ds->append();
        fillProject(*ds, QStringLiteral("b"));
        ds->post();
        QCOMPARE(count(m_db, QStringLiteral("projects")), 2);

        TestDb::exec(m_db, QStringLiteral("kill %1").arg(sessionId(*m_conn)));
        ds->edit();
        ds->setFieldValue(QStringLiteral("project_name"), QStringLiteral("หลังตัดการเชื่อมต่อ"));
        ds->post();
        QCOMPARE(count(m_db, QStringLiteral("projects where project_name = 'หลังตัดการเชื่อมต่อ'")), 1);

        TestDb::exec(m_db, QStringLiteral("kill %1").arg(sessionId(*m_conn)));
        ds->deleteCurrent();
        QCOMPARE(count(m_db, QStringLiteral("projects")), 1);
    }

    // With the server unreachable a post fails with its message and the row stays pending.
    void serverGoneKeepsTheRowPending()
    {
        auto ds = projects();
        ds->append();
        fillProject(*ds, QStringLiteral("x"));
        m_conn->close();
        m_conn->setSocket(QString());
        m_conn->setHost(QStringLiteral("127.0.0.1"));
        m_conn->setPort(1); // nothing listens there
        QVERIFY(!failureOf<DbError>([&] { ds->post(); }).isEmpty());
        QCOMPARE(ds->state(), Dataset::State::Insert);
        TestDb::configure(*m_conn, m_db);
        m_conn->setPort(3306);
        ds->post();
        QCOMPARE(count(m_db, QStringLiteral("projects")), 1);
    }
};

QTEST_GUILESS_MAIN(TestDataset)
#include "tst_dataset.moc"
