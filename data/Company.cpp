/*
 * Reads the company row as text, first asking the schema check whether the optional table is
 * there, since selecting from an absent table would fail on the server.
 */
#include "Company.h"

#include "Connection.h"
#include "SchemaCheck.h"

namespace Company {

const QString SqlCompany =
    QStringLiteral("select company_name, company_address, tax_id, phone from company where company_id = 1");

std::optional<CompanyDetails> read(Connection &connection)
{
    if (SchemaCheck::missingOptional(connection).contains(QStringLiteral("company"))) return std::nullopt;
    const QVector<Row> rows = connection.select(SqlCompany, {}, [](const QVector<ResultColumn> &columns) {
        return QVector<FieldType>(columns.size(), FieldType::Text);
    });
    if (rows.isEmpty()) return std::nullopt;
    const Row &r = rows.first();
    // Values are taken by position, so this order must match SqlCompany's column list.
    return CompanyDetails{r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                          r.value(3).toString()};
}

} // namespace Company
