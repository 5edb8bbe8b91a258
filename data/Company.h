#pragma once

#include <QString>
#include <optional>

class Connection;

// The company's details that head printed documents, from the optional one-row table company.
struct CompanyDetails
{
    QString name;
    QString address;
    QString taxId;
    QString phone;
};

namespace Company {

extern const QString SqlCompany;

// The details, or nothing when the database has no company table or no row in it yet (documents
// then print without the heading). Throws DbError.
std::optional<CompanyDetails> read(Connection &connection);

} // namespace Company
