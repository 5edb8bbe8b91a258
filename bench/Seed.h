#pragma once

#include <QDate>
#include <QString>

class Connection;

struct SeedSize
{
    int projects = 1000;
    int receipts = 200000;
    int payments = 200000;
    int days = 1095;
    // Receipts of the one project the ledger measurements open, all inside ledgerRange().
    int ledgerReceipts = 100000;
};

// What the ledger measurements need to find the seeded ledger again.
struct SeedPlan
{
    int ledgerProject = 1;
    QDate from;
    QDate to;
    int ledgerRows = 0;
};

// The plan the seed follows for these sizes; the same sizes give the same plan.
SeedPlan seedPlan(const SeedSize &size);

// Fills the empty tables of a database made from data/schema.sql. Throws AppError when a table
// already holds rows or is missing. Progress goes to standard error.
SeedPlan seedDatabase(Connection &connection, const SeedSize &size);

// A database name that can be written as an identifier without quoting problems.
void checkDatabaseName(const QString &name);
// Creates the database (utf8mb4, the schema's collation); with replace, an existing one of that
// name is dropped first, else an existing one is an error. The connection has no database.
void createDatabase(Connection &connection, const QString &name, bool replace);
void dropDatabase(Connection &connection, const QString &name);
// Runs every statement of the schema file on the connection's database.
void loadSchema(Connection &connection, const QString &schemaPath);
// data/schema.sql of the source tree the bench was built from.
QString defaultSchemaPath();
