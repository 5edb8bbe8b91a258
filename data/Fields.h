#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

enum class FieldType { Integer, BigInt, Text, Money, Date };

// One row of a statement's result: Money for amounts, QDate for dates, int or qlonglong for
// integers, QString for text; a column without a value holds a null QVariant.
using Row = QVector<QVariant>;

// A column as the server describes it in a result: its name, the table it comes from (the
// statement's alias for it; empty for a computed column) and the type its values are read as.
struct ResultColumn
{
    QString name;
    QString table;
    FieldType type = FieldType::Text;
};
