/*
 * Produces one series of receipts in two forms: rows posted one by one through a Dataset, and the
 * text of insert statements. Both take amount, text and user from the same helpers by index, so a
 * change to a helper reaches both alike. The shared user name is also what the cleanup goes by.
 */
#include "WriteBench.h"

#include "Dataset.h"
#include "Money.h"
#include "TableFacts.h"

namespace writebench {

Money amountOf(int i)
{
    // Receipt 0 has 12345600 units, receipt 1 has 12348100. Widening i before the multiplication
    // matters from i = 858994 on, where the product no longer fits a 32-bit int.
    return Money::fromUnits(12345600 + std::int64_t(i) * 2500);
}

QString textOf(int i)
{
    return QStringLiteral("ค่างวดงานที่ %1").arg(i + 1);
}

QString user()
{
    return QStringLiteral("bench-write");
}

void saveThroughDataset(Connection &connection, int projectId, int count, const QDate &date)
{
    Dataset ds(&connection);
    ds.setSql(QStringLiteral("select * from receive\n&condition"));
    // As the receipt dialog declares them.
    ds.setFields(TableFacts::fieldDefs(TableFacts::receive, {"project_id", "receive_date", "receive_value",
                                                             "receive_user", "receive_text"}));
    ds.openEmpty();
    for (int i = 0; i < count; ++i) {
        ds.append();
        ds.setFieldValue(QStringLiteral("project_id"), projectId);
        ds.setFieldValue(QStringLiteral("receive_date"), date);
        ds.setFieldValue(QStringLiteral("receive_value"), QVariant::fromValue(amountOf(i)));
        ds.setFieldValue(QStringLiteral("receive_user"), user());
        ds.setFieldValue(QStringLiteral("receive_text"), textOf(i));
        ds.post();
    }
}

QByteArray insertScript(int projectId, int count, const QDate &date)
{
    // The values go between the quotes unescaped, so user() and textOf() must stay free of quotes
    // and backslashes.
    QString script;
    for (int i = 0; i < count; ++i)
        script +=
            QStringLiteral("insert into receive (project_id, receive_date, receive_value, receive_user, "
                           "receive_text) values (%1, '%2', %3, '%4', '%5');\n")
                .arg(projectId)
                .arg(date.toString(Qt::ISODate), amountOf(i).toDecimalString(), user(), textOf(i));
    return script.toUtf8();
}

QString cleanupStatement()
{
    // Matches on the user alone, so it removes the rows of earlier runs and other projects too.
    return QStringLiteral("delete from receive where receive_user = '%1'").arg(user());
}

} // namespace writebench
