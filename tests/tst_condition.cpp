/*
 * Checks the where clauses that Condition builds and how expandMacros puts them in place of
 * &condition in a statement. The first two tests compare text only and need no database. The last
 * one sends the chooser's query through a Dataset to the server and compares the rows that come
 * back. The assertions before the class hold at compile time, so a breach stops the build.
 */
#include "Condition.h"
#include "Dataset.h"
#include "TestDb.h"

#include <QTest>
#include <limits>
#include <type_traits>

// Nothing but the typed helpers can make a condition: no text reaches the macro.
static_assert(!std::is_constructible_v<Condition, QString>);
// A string literal is a type of its own, so it needs its own check beside QString.
static_assert(!std::is_constructible_v<Condition, const char *>);
// Rules out the silent conversion as well, so a QString cannot be passed where a Condition is
// expected.
static_assert(!std::is_convertible_v<QString, Condition>);

// Lets a Condition be stored in a QVariant, which the test tables rely on for addColumn and
// QFETCH.
Q_DECLARE_METATYPE(Condition)

class TestCondition : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fragments_data()
    {
        QTest::addColumn<Condition>("condition");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << Condition() << "";
        QTest::newRow("running projects") << Condition::runningProjects() << " where closed_project = 0";
        QTest::newRow("project") << Condition::key(KeyTable::Projects, 12) << " where project_id = 12";
        QTest::newRow("receipt") << Condition::key(KeyTable::Receive, 7) << " where receive_id = 7";
        // Zero is a key like any other: it yields a clause and is not taken to mean no condition.
        QTest::newRow("payment") << Condition::key(KeyTable::Payments, 0) << " where pay_id = 0";
        QTest::newRow("category") << Condition::key(KeyTable::Category, 99) << " where cate_id = 99";
        // This row and the next cover both ends of the qint32 range, including the minus sign.
        QTest::newRow("largest id") << Condition::key(KeyTable::Projects, std::numeric_limits<qint32>::max())
                                    << " where project_id = 2147483647";
        QTest::newRow("smallest id") << Condition::key(KeyTable::Receive, std::numeric_limits<qint32>::min())
                                     << " where receive_id = -2147483648";
    }
    void fragments()
    {
        QFETCH(Condition, condition);
        QFETCH(QString, text);
        QCOMPARE(condition.text(), text);
        QCOMPARE(condition.isEmpty(), text.isEmpty());
    }

    void expand_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<Condition>("condition");
        QTest::addColumn<QString>("expanded");
        // A new record has no key, so the macro vanishes and the line break before it stays.
        QTest::newRow("edit query, new record")
            << "select * from category\n&condition" << Condition() << "select * from category\n";
        QTest::newRow("edit query, a record")
            << "select * from payments \n&condition\n\n"
            << Condition::key(KeyTable::Payments, 5) << "select * from payments \n where pay_id = 5\n\n";
        QTest::newRow("chooser")
            << "select * from projects \n&condition\norder by project_code" << Condition::runningProjects()
            << "select * from projects \n where closed_project = 0\norder by project_code";
        // A macro with no value given is removed, and the condition supplied under another name is
        // not used for it.
        QTest::newRow("another macro is empty")
            << "select 1 &other" << Condition::runningProjects() << "select 1 ";
        // Only the last of the three is replaced. The clause brings its own leading space, hence
        // the two spaces before where.
        QTest::newRow("inside quotes it is text")
            << "select 'R&condition', `a&condition` from t &condition"
            << Condition::key(KeyTable::Category, 1)
            << "select 'R&condition', `a&condition` from t  where cate_id = 1";
        // The SQL text holds \' inside the literal. Taking that quote as the end would expose the
        // first &condition to replacement.
        QTest::newRow("escaped quote inside a literal")
            << "select 'it\\'s &condition' &condition" << Condition::key(KeyTable::Category, 2)
            << "select 'it\\'s &condition'  where cate_id = 2";
        // A doubled ampersand is an operator, so the word after it is left as it is.
        QTest::newRow("the && operator")
            << "select 1 &&condition" << Condition::key(KeyTable::Category, 1) << "select 1 &&condition";
        QTest::newRow("a name ends at a non-word")
            << "&condition)" << Condition::key(KeyTable::Category, 1) << " where cate_id = 1)";
        // The whole word is compared. Matching only the beginning would give " where cate_id =
        // 1s".
        QTest::newRow("longer name is another macro")
            << "&conditions" << Condition::key(KeyTable::Category, 1) << "";
    }
    void expand()
    {
        QFETCH(QString, sql);
        QFETCH(Condition, condition);
        QFETCH(QString, expanded);
        // The macro is named without its ampersand, in the same way as in setMacro.
        QCOMPARE(expandMacros(sql, {{QStringLiteral("condition"), condition}}), expanded);
    }

    // The chooser's statement on the server: running projects only, or all with the empty text.
    void onTheServer_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("running") << true << QStringList{QStringLiteral("ก-1"), QStringLiteral("ข-3")};
        QTest::newRow("all") << false
                             << QStringList{QStringLiteral("ก-1"), QStringLiteral("ข-2"),
                                            QStringLiteral("ข-3")};
    }
    void onTheServer()
    {
        QFETCH(bool, running);
        QFETCH(QStringList, codes);
        // There is no init here; each data row creates its own database, and the text tests go
        // without one.
        const QString db = TestDb::freshDatabase();
        // The insert names no columns, so the values follow the table's column order. The last
        // value is closed_project, set to 1 only for the second project.
        TestDb::exec(db,
                     QStringLiteral("insert into projects values (1, 'ก-1', 'n', 'c', 1, '2024-01-01', "
                                    "'2024-01-01', 0, 0, 0, 1, 0),"
                                    "(2, 'ข-2', 'n', 'c', 1, '2024-01-01', '2024-01-01', 0, 0, 0, 1, 1),"
                                    "(3, 'ข-3', 'n', 'c', 1, '2024-01-01', '2024-01-01', 0, 0, 0, 1, 0)"));
        Connection c;
        TestDb::configure(c, db);
        Dataset ds(&c);
        ds.setSql(QStringLiteral(
            "select projects.*,if(closed_project=0,'กำลังดำเนินการ','ปิดโครงการ') as project_status "
            "from projects \n&condition\norder by project_code"));
        // The macro is set in both modes and before open, with an empty condition when all
        // projects are wanted.
        ds.setMacro(QStringLiteral("condition"), running ? Condition::runningProjects() : Condition());
        ds.open();
        QStringList got;
        for (int r = 0; r < ds.rowCount(); ++r)
            got << ds.value(r, ds.indexOf(QStringLiteral("project_code"))).toString();
        QCOMPARE(got, codes);
        // Row 1 is the closed project only in the full list; among the running ones it would be
        // the third project.
        if (!running)
            QCOMPARE(ds.value(1, ds.indexOf(QStringLiteral("project_status"))).toString(),
                     QStringLiteral("ปิดโครงการ"));
    }
};

// No widgets are used, so the application object is created without the GUI.
QTEST_GUILESS_MAIN(TestCondition)
#include "tst_condition.moc"
