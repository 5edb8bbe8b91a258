#pragma once

#include "Dataset.h"
#include "Fields.h"

#include <QVector>
#include <initializer_list>
#include <span>

// A column of the program's tables as the windows declare it: its type, its size in characters
// (text only) and whether a row needs a value in it before it is saved.
struct FieldFact
{
    const char *name;
    FieldType type;
    int size = 0;
    bool required = false;
};

struct TableFact
{
    const char *name;
    std::span<const FieldFact> fields;
};

namespace TableFacts {

inline constexpr FieldFact projects[] = {
    {.name = "project_id", .type = FieldType::Integer},
    {.name = "project_code", .type = FieldType::Text, .size = 50, .required = true},
    {.name = "project_name", .type = FieldType::Text, .size = 200, .required = true},
    {.name = "client_name", .type = FieldType::Text, .size = 100, .required = true},
    {.name = "project_value", .type = FieldType::Money, .required = true},
    {.name = "start_date", .type = FieldType::Date, .required = true},
    {.name = "end_date", .type = FieldType::Date, .required = true},
    {.name = "management_value", .type = FieldType::Money, .required = true},
    {.name = "received_value", .type = FieldType::Money, .required = true},
    {.name = "waiting_receive_value", .type = FieldType::Money, .required = true},
    {.name = "project_balance", .type = FieldType::Money, .required = true},
    {.name = "closed_project", .type = FieldType::BigInt},
};

inline constexpr FieldFact receive[] = {
    {.name = "receive_id", .type = FieldType::Integer},
    {.name = "project_id", .type = FieldType::Integer, .required = true},
    {.name = "receive_date", .type = FieldType::Date},
    {.name = "receive_value", .type = FieldType::Money},
    {.name = "receive_user", .type = FieldType::Text, .size = 50},
    {.name = "receive_text", .type = FieldType::Text, .size = 255},
};

inline constexpr FieldFact payments[] = {
    {.name = "pay_id", .type = FieldType::Integer},
    {.name = "project_id", .type = FieldType::Integer, .required = true},
    {.name = "pay_to", .type = FieldType::Text, .size = 100, .required = true},
    {.name = "pay_date", .type = FieldType::Date, .required = true},
    {.name = "pay_detail", .type = FieldType::Text, .size = 255, .required = true},
    {.name = "pay_value", .type = FieldType::Money, .required = true},
    {.name = "pay_user", .type = FieldType::Text, .size = 100},
    {.name = "draw_ref_no", .type = FieldType::Text, .size = 100},
    {.name = "pay_type", .type = FieldType::Integer},
    {.name = "category", .type = FieldType::Integer},
};

inline constexpr FieldFact category[] = {
    {.name = "cate_id", .type = FieldType::Integer},
    {.name = "category", .type = FieldType::Text, .size = 100, .required = true},
};

inline constexpr FieldFact paymentType[] = {
    {.name = "payment_type_id", .type = FieldType::Integer, .required = true},
    {.name = "payment_type_name", .type = FieldType::Text, .size = 100},
};

// The company's details for the heading of printed documents: one row, id 1. Optional: a
// database made before it has no such table and the program still works.
inline constexpr FieldFact company[] = {
    {.name = "company_id", .type = FieldType::Integer},
    {.name = "company_name", .type = FieldType::Text, .size = 200, .required = true},
    {.name = "company_address", .type = FieldType::Text, .size = 500},
    {.name = "tax_id", .type = FieldType::Text, .size = 20},
    {.name = "phone", .type = FieldType::Text, .size = 50},
};

inline constexpr TableFact tables[] = {
    {.name = "projects", .fields = projects},        {.name = "receive", .fields = receive},
    {.name = "payments", .fields = payments},        {.name = "category", .fields = category},
    {.name = "payment_type", .fields = paymentType},
};

// Tables a database may lack; the schema check names them without refusing the database.
inline constexpr TableFact optionalTables[] = {
    {.name = "company", .fields = company},
};

// Columns a statement computes and no table stores: the overview's figures and the chooser's
// status. Kept apart from the tables, since no table has them; they are never written.
inline constexpr FieldFact computed[] = {
    {.name = "15percent", .type = FieldType::Money},
    {.name = "sum_received_value", .type = FieldType::Money},
    {.name = "sum_paymented_value", .type = FieldType::Money},
    {.name = "project_status", .type = FieldType::Text, .size = 14},
};

// How a window uses the fields it declares: an edit dialog saves rows and checks the required
// ones first; a list only reads and shows its rows, so nothing is required there; a computed
// column is only read.
enum class Use { Edit, List, Computed };

inline FieldDef fieldDef(const FieldFact &f, Use use = Use::Edit)
{
    return FieldDef{.name = QLatin1StringView(f.name),
                    .type = f.type,
                    .size = f.size,
                    .required = use == Use::Edit && f.required,
                    .readOnly = use == Use::Computed};
}

// The declarations of a table's fields: all of them in table order, or the named ones in the
// order named. A name the table lacks is a programming error.
inline QVector<FieldDef> fieldDefs(std::span<const FieldFact> table,
                                   std::initializer_list<const char *> names = {}, Use use = Use::Edit)
{
    QVector<FieldDef> out;
    if (names.size() == 0) {
        for (const FieldFact &f : table)
            out << fieldDef(f, use);
        return out;
    }
    for (const char *name : names) {
        const FieldFact *found = nullptr;
        for (const FieldFact &f : table) {
            if (qstrcmp(f.name, name) == 0) found = &f;
        }
        Q_ASSERT_X(found, "fieldDefs", name);
        if (found) out << fieldDef(*found, use);
    }
    return out;
}

// A list's declarations of the named fields of a table: types and sizes, nothing required.
inline QVector<FieldDef> listDefs(std::span<const FieldFact> table, std::initializer_list<const char *> names)
{
    return fieldDefs(table, names, Use::List);
}

// The declarations of the named computed columns: read-only.
inline QVector<FieldDef> computedDefs(std::initializer_list<const char *> names)
{
    return fieldDefs(computed, names, Use::Computed);
}

} // namespace TableFacts
