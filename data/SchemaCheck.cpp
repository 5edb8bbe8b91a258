/*
 * Compares the tables and columns the program relies on, listed in TableFacts, with what the
 * connected database reports in information_schema. Required tables are checked down to the column
 * and end in an AppError when something lacks; optional ones are only listed, for a note to the
 * user. Nothing here changes the database.
 */
#include "SchemaCheck.h"

#include "Connection.h"
#include "Errors.h"
#include "TableFacts.h"

#include <QSet>

namespace SchemaCheck {

const QList<Table> &expected()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QList<Table> tables = [] {
        QList<Table> out;
        for (const TableFact &t : TableFacts::tables) {
            Table table{QLatin1StringView(t.name), {}};
            for (const FieldFact &f : t.fields)
                table.columns << QLatin1StringView(f.name);
            out << table;
        }
        return out;
    }();
    return tables;
}

namespace {

struct Present
{
    QSet<QString> tables;
    QSet<QString> columns; // "table.column"
};

// Only the server's names are lowered here, so the names in TableFacts have to be in lower case to
// match. The query is limited to the database the connection currently uses.
Present present(Connection &connection)
{
    // Names compared in lower case: a server with lower_case_table_names, or one that reports
    // names as they were typed, still matches.
    const QVector<Row> rows = connection.select(
        QStringLiteral("select lower(table_name), lower(column_name) from information_schema.columns "
                       "where table_schema = database()"),
        {}, [](const QVector<ResultColumn> &columns) {
            return QVector<FieldType>(columns.size(), FieldType::Text);
        });
    Present p;
    for (const Row &r : rows) {
        const QString table = r.value(0).toString();
        p.tables.insert(table);
        p.columns.insert(table + QLatin1Char('.') + r.value(1).toString());
    }
    return p;
}

} // namespace

QStringList missing(Connection &connection)
{
    const Present p = present(connection);
    const QSet<QString> &tables = p.tables;
    const QSet<QString> &columns = p.columns;
    QStringList out;
    for (const Table &t : expected()) {
        if (!tables.contains(t.name)) {
            // A missing table is reported once by its bare name and its columns are skipped. A
            // missing column is reported as "table.column", and require() tells the two apart by
            // that dot.
            out << t.name;
            continue;
        }
        for (const QString &c : t.columns) {
            const QString full = t.name + QLatin1Char('.') + c;
            if (!columns.contains(full)) out << full;
        }
    }
    return out;
}

QStringList missingOptional(Connection &connection)
{
    const Present p = present(connection);
    QStringList out;
    for (const TableFact &t : TableFacts::optionalTables) {
        const QString name = QLatin1StringView(t.name);
        bool whole = p.tables.contains(name);
        // One absent column is enough to list the table, so a table that exists but lacks a newer
        // column counts as missing.
        for (const FieldFact &f : t.fields)
            whole = whole && p.columns.contains(name + QLatin1Char('.') + QLatin1StringView(f.name));
        if (!whole) out << name;
    }
    return out;
}

QString optionalNote(const QString &table, const QString &upgradeFile)
{
    const QString purpose = table == QLatin1StringView("company") ? QStringLiteral("ข้อมูลบริษัท") : table;
    // All three texts are filled in one pass, so a percent sign inside a name or file name is not
    // taken for a placeholder.
    return QStringLiteral("ยังไม่มีตาราง %1 สำหรับ%2 ให้ผู้ดูแลระบบเรียกใช้ %3 กับฐานข้อมูลนี้ "
                          "(เอกสารที่พิมพ์จะไม่มีหัวบริษัทจนกว่าจะเพิ่มตาราง)")
        .arg(table, purpose, upgradeFile);
}

void require(Connection &connection, const QString &schemaFile)
{
    const QStringList lacking = missing(connection);
    if (lacking.isEmpty()) return;
    QStringList tables;
    QStringList columns;
    for (const QString &m : lacking)
        (m.contains(QLatin1Char('.')) ? columns : tables) << m;
    QString what;
    // With every expected table missing there can be no column entries, so a shorter message
    // saying that none of the program's tables exist is enough.
    if (tables.size() == expected().size()) {
        what = QStringLiteral("ยังไม่มีตารางของโปรแกรมเลย (%1)").arg(tables.join(QStringLiteral(", ")));
    } else {
        QStringList parts;
        if (!tables.isEmpty()) parts << QStringLiteral("ไม่มีตาราง %1").arg(tables.join(QStringLiteral(", ")));
        if (!columns.isEmpty())
            parts << QStringLiteral("ไม่มีคอลัมน์ %1").arg(columns.join(QStringLiteral(", ")));
        // With only one kind of gap the list has a single part and the joining word does not
        // appear.
        what = parts.join(QStringLiteral(" และ"));
    }
    throw AppError(QStringLiteral("ฐานข้อมูล %1 ไม่มีโครงสร้างที่โปรแกรมใช้: %2\n"
                                  "สร้างตารางได้ด้วยไฟล์ %3 (โปรแกรมไม่สร้างหรือแก้ไขตารางเอง)")
                       .arg(connection.databaseName(), what, schemaFile));
}

} // namespace SchemaCheck
