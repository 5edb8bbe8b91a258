#pragma once

#include <QString>
#include <QStringList>

class Connection;

// The tables and columns the program's statements read and write, and a check that a database
// has them. The program never creates them itself: data/schema.sql does.
namespace SchemaCheck {

struct Table
{
    QString name;
    QStringList columns;
};
const QList<Table> &expected();

// What the connected database lacks, in the order of expected(): a table's name when the whole
// table is missing, "table.column" for a column of a table that exists. Empty when nothing is.
// One statement against information_schema. Throws DbError.
QStringList missing(Connection &connection);

// The optional tables (TableFacts::optionalTables) the database lacks, or has without all their
// columns. Throws DbError.
QStringList missingOptional(Connection &connection);
// What the schema check says of a missing optional table: what it is for and the file that adds
// it ("ยังไม่มีตาราง company สำหรับข้อมูลบริษัท ให้ผู้ดูแลระบบเรียกใช้ …").
QString optionalNote(const QString &table, const QString &upgradeFile);

// Throws AppError naming the database, what is missing and the file that creates it
// (schemaFile) when missing() finds anything.
void require(Connection &connection, const QString &schemaFile);

} // namespace SchemaCheck
