/*
 * Checks how SQL text is taken apart and what is then read from it. splitSql cuts a statement into
 * code, literals, quoted names and remarks, and the pieces cases compare that cut in a readable
 * form. The uses cases put one statement through macro expansion, parameter replacement and the
 * search for its main table, and expect each to act on code alone. The last cases compare two
 * separate sources of a table's key column, one used in conditions and one found by table name. No
 * database is needed, as everything works on strings.
 */
#include "Condition.h"
#include "Dataset.h"
#include "SqlText.h"

#include <QTest>

namespace {

// The pieces as "kind:text" joined by " | ", kinds C (code), L (literal), N (name), R (remark).
QString rendered(const QString &sql)
{
    QStringList out;
    for (const SqlPiece &p : splitSql(sql)) {
        const char kind = p.kind == SqlPiece::Kind::Code      ? 'C'
                          : p.kind == SqlPiece::Kind::Literal ? 'L'
                          : p.kind == SqlPiece::Kind::Name    ? 'N'
                                                              : 'R';
        // Cut from the original text by position and length, so a wrong offset shows up as wrong
        // text. Quotes and comment marks stay part of their piece.
        out << QString(QLatin1Char(kind)) + QLatin1Char(':') + sql.mid(p.from, p.length);
    }
    return out.join(QStringLiteral(" | "));
}

} // namespace

class TestSqlText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pieces_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("pieces");
        QTest::newRow("code only") << "select 1"
                                   << "C:select 1";
        // An empty statement gives no pieces, or else a bare C: would appear here.
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("single quotes, doubled") << "a 'it''s' b"
                                                << "C:a  | L:'it''s' | C: b";
        QTest::newRow("single quotes, backslash") << "a 'it\\'s' b"
                                                  << "C:a  | L:'it\\'s' | C: b";
        // The statement is "say ""hi\"" x. The doubled quote and the \" both stay inside, and the
        // quote after them closes the literal.
        QTest::newRow("double quotes, doubled and backslash") << "\"say \"\"hi\\\"\" x"
                                                              << "L:\"say \"\"hi\\\"\" | C: x";
        // The two backslashes form one escaped backslash, so the quote after them does close the
        // literal. Looking just one character back would run on into b.
        QTest::newRow("a backslash before the closing quote") << "'a\\\\' b"
                                                              << "L:'a\\\\' | C: b";
        // Inside backticks a backslash is an ordinary character, so the second name ends right
        // after it. The blank between the two names is a code piece of its own.
        QTest::newRow("backticks, doubled; no backslash escape") << "`a``b` `c\\` d"
                                                                 << "N:`a``b` | C:  | N:`c\\` | C: d";
        QTest::newRow("other quotes inside quotes") << "'\"`' \"'\""
                                                    << "L:'\"`' | C:  | L:\"'\"";
        // The remark stops before the line end, which belongs to the code again. The quote inside
        // the remark opens nothing.
        QTest::newRow("dash comment") << "a -- b 'c\nd"
                                      << "C:a  | R:-- b 'c | C:\nd";
        // The end of the text serves as well as a blank after the two dashes.
        QTest::newRow("dash comment at the end") << "a --"
                                                 << "C:a  | R:--";
        // MySQL takes -- as a comment only with a blank or control character after it; here it is
        // a minus and a negative number.
        QTest::newRow("two dashes without a blank are code") << "a--1"
                                                             << "C:a--1";
        QTest::newRow("hash comment") << "a # b\nc"
                                      << "C:a  | R:# b | C:\nc";
        QTest::newRow("block comment over lines") << "a /* b\n' */ c"
                                                  << "C:a  | R:/* b\n' */ | C: c";
        QTest::newRow("comment marks in a literal") << "'-- /* #' x"
                                                    << "L:'-- /* #' | C: x";
        QTest::newRow("quotes in a comment") << "/* ' */ 'x'"
                                             << "R:/* ' */ | C:  | L:'x'";
        // An open literal or comment runs to the end of the text instead of failing or being
        // dropped.
        QTest::newRow("unterminated literal") << "a 'b"
                                              << "C:a  | L:'b";
        QTest::newRow("unterminated comment") << "a /* b"
                                              << "C:a  | R:/* b";
        // Positions count QString characters, not UTF-8 bytes; byte offsets would cut the Thai
        // text in the wrong places.
        QTest::newRow("Thai text") << "select 'ที่นี่' as ชื่อ"
                                   << "C:select  | L:'ที่นี่' | C: as ชื่อ";
    }
    void pieces()
    {
        QFETCH(QString, sql);
        QFETCH(QString, pieces);
        QCOMPARE(rendered(sql), pieces);
    }

    // The three readers of a statement agree on what is code: a name, a macro or a parameter in
    // a comment or a string is left alone.
    void uses_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expanded"); // &condition as " where cate_id = 1"
        QTest::addColumn<QString>("positional");
        // The parameters in the order of their question marks, with repeats, so that values can be
        // bound by position.
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("table");
        QTest::newRow("a name in a block comment")
            << "select * /* from projects */ from receive r"
            << "select * /* from projects */ from receive r"
            << "select * /* from projects */ from receive r" << QStringList{} << "receive";
        QTest::newRow("a name in a line comment")
            << "select * -- from projects\nfrom receive"
            << "select * -- from projects\nfrom receive"
            << "select * -- from projects\nfrom receive" << QStringList{} << "receive";
        QTest::newRow("a name in a hash comment")
            << "select * # from projects\nfrom payments"
            << "select * # from projects\nfrom payments"
            << "select * # from projects\nfrom payments" << QStringList{} << "payments";
        QTest::newRow("a name in a string")
            << "select 'from projects' as a, \"from x\" from category"
            << "select 'from projects' as a, \"from x\" from category"
            << "select 'from projects' as a, \"from x\" from category" << QStringList{} << "category";
        // The table comes back without its backticks and without the alias r.
        QTest::newRow("a quoted table")
            << "select * from `receive` r where r.x = :x"
            << "select * from `receive` r where r.x = :x"
            << "select * from `receive` r where r.x = ?" << QStringList{"x"} << "receive";
        // The first from in the text is inside parentheses and does not count; the table is that
        // of the outer select. The expansion shows two blanks because the one before the macro
        // stays and the condition brings its own.
        QTest::newRow("a name in a sub-query first")
            << "select (select 1 from projects) as p from payments py &condition"
            << "select (select 1 from projects) as p from payments py  where cate_id = 1"
            << "select (select 1 from projects) as p from payments py &condition" << QStringList{}
            << "payments";
        // :d1 is used twice in code, giving two question marks and two names. The :d1 in the
        // comment, the one in the string and the :d2 after the dashes stay as they are and are not
        // listed.
        QTest::newRow("a parameter twice, and in a comment and a string")
            << "select * from receive where a = :d1 /* :d1 */ and b = ':d1' and c = :d1 -- :d2\n"
            << "select * from receive where a = :d1 /* :d1 */ and b = ':d1' and c = :d1 -- :d2\n"
            << "select * from receive where a = ? /* :d1 */ and b = ':d1' and c = ? -- :d2\n"
            << QStringList{"d1", "d1"} << "receive";
        QTest::newRow("a macro in a comment and a string")
            << "select '&condition' from category /* &condition */ &condition"
            << "select '&condition' from category /* &condition */  where cate_id = 1"
            << "select '&condition' from category /* &condition */ &condition" << QStringList{} << "category";
        // If the doubled quote ended the string, :x and the first &condition would be taken for
        // code. As it is, :y alone is a parameter and the last macro alone is expanded.
        QTest::newRow("a doubled quote does not end the string")
            << "select 'it''s :x &condition' from category where a = :y &condition"
            << "select 'it''s :x &condition' from category where a = :y  where cate_id = 1"
            << "select 'it''s :x &condition' from category where a = ? &condition" << QStringList{"y"}
            << "category";
    }
    void uses()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expanded);
        QFETCH(QString, positional);
        QFETCH(QStringList, names);
        QFETCH(QString, table);
        // The three readers each get the original statement, not one another's result, which is
        // why &condition still stands in the positional column.
        QCOMPARE(expandMacros(sql, {{QStringLiteral("condition"), Condition::key(KeyTable::Category, 1)}}),
                 expanded);
        QStringList found;
        // The :: is needed because the local variable fetched above hides the function of the same
        // name.
        QCOMPARE(::positional(sql, &found), positional);
        QCOMPARE(found, names);
        QCOMPARE(firstTableOf(sql), table);
    }

    // Each table the program writes: the key a condition names and the key a dataset finds rows by
    // are the same column.
    void keys_data()
    {
        // Carried as int and cast back to KeyTable in keys().
        QTest::addColumn<int>("table");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("projects") << int(KeyTable::Projects) << "projects"
                                  << "project_id";
        QTest::newRow("receive") << int(KeyTable::Receive) << "receive"
                                 << "receive_id";
        QTest::newRow("payments") << int(KeyTable::Payments) << "payments"
                                  << "pay_id";
        QTest::newRow("category") << int(KeyTable::Category) << "category"
                                  << "cate_id";
    }
    void keys()
    {
        QFETCH(int, table);
        QFETCH(QString, name);
        QFETCH(QString, key);
        // The fragment starts with a blank and ends after the equals sign, ready to be put behind
        // a statement and followed by the key's value.
        QCOMPARE(keyFragment(KeyTable(table)), QStringLiteral(" where %1 = ").arg(key));
        QCOMPARE(primaryKeyOf(name), key);
        // Table names are found whatever their case.
        QCOMPARE(primaryKeyOf(name.toUpper()), key);
    }
    void otherKeys()
    {
        QCOMPARE(primaryKeyOf(QStringLiteral("payment_type")), QStringLiteral("payment_type_id"));
        // An unknown table gives an empty string, not a guessed column name.
        QCOMPARE(primaryKeyOf(QStringLiteral("no_such_table")), QString());
    }
};

QTEST_GUILESS_MAIN(TestSqlText)
#include "tst_sqltext.moc"
