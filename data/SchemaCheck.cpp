#include "SchemaCheck.h"

#include "Connection.h"
#include "Errors.h"

#include <QSet>

namespace SchemaCheck {

const QList<Table> &expected()
{
    static const QList<Table> tables = {
        {QStringLiteral("projects"),
         {QStringLiteral("project_id"), QStringLiteral("project_code"), QStringLiteral("project_name"),
          QStringLiteral("client_name"), QStringLiteral("project_value"), QStringLiteral("start_date"),
          QStringLiteral("end_date"), QStringLiteral("management_value"), QStringLiteral("received_value"),
          QStringLiteral("waiting_receive_value"), QStringLiteral("project_balance"),
          QStringLiteral("closed_project")}},
        {QStringLiteral("receive"),
         {QStringLiteral("receive_id"), QStringLiteral("project_id"), QStringLiteral("receive_date"),
          QStringLiteral("receive_value"), QStringLiteral("receive_user"), QStringLiteral("receive_text")}},
        {QStringLiteral("payments"),
         {QStringLiteral("pay_id"), QStringLiteral("project_id"), QStringLiteral("pay_to"),
          QStringLiteral("pay_date"), QStringLiteral("pay_detail"), QStringLiteral("pay_value"),
          QStringLiteral("pay_user"), QStringLiteral("draw_ref_no"), QStringLiteral("pay_type"),
          QStringLiteral("category")}},
        {QStringLiteral("category"), {QStringLiteral("cate_id"), QStringLiteral("category")}},
        {QStringLiteral("payment_type"),
         {QStringLiteral("payment_type_id"), QStringLiteral("payment_type_name")}},
    };
    return tables;
}

QStringList missing(Connection &connection)
{
    // Names compared in lower case: a server with lower_case_table_names, or one that reports
    // names as they were typed, still matches.
    const QVector<Row> rows = connection.select(
        QStringLiteral("select lower(table_name), lower(column_name) from information_schema.columns "
                       "where table_schema = database()"),
        {}, [](const QVector<ResultColumn> &columns) {
            return QVector<FieldType>(columns.size(), FieldType::Text);
        });
    QSet<QString> tables;
    QSet<QString> columns;
    for (const Row &r : rows) {
        const QString table = r.value(0).toString();
        tables.insert(table);
        columns.insert(table + QLatin1Char('.') + r.value(1).toString());
    }
    QStringList out;
    for (const Table &t : expected()) {
        if (!tables.contains(t.name)) {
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

void require(Connection &connection, const QString &schemaFile)
{
    const QStringList lacking = missing(connection);
    if (lacking.isEmpty()) return;
    QStringList tables;
    QStringList columns;
    for (const QString &m : lacking)
        (m.contains(QLatin1Char('.')) ? columns : tables) << m;
    QString what;
    if (tables.size() == expected().size()) {
        what = QStringLiteral("ยังไม่มีตารางของโปรแกรมเลย (%1)").arg(tables.join(QStringLiteral(", ")));
    } else {
        QStringList parts;
        if (!tables.isEmpty()) parts << QStringLiteral("ไม่มีตาราง %1").arg(tables.join(QStringLiteral(", ")));
        if (!columns.isEmpty())
            parts << QStringLiteral("ไม่มีคอลัมน์ %1").arg(columns.join(QStringLiteral(", ")));
        what = parts.join(QStringLiteral(" และ"));
    }
    throw AppError(QStringLiteral("ฐานข้อมูล %1 ไม่มีโครงสร้างที่โปรแกรมใช้: %2\n"
                                  "สร้างตารางได้ด้วยไฟล์ %3 (โปรแกรมไม่สร้างหรือแก้ไขตารางเอง)")
                       .arg(connection.databaseName(), what, schemaFile));
}

} // namespace SchemaCheck
