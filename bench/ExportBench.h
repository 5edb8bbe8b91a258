#pragma once

#include "Money.h"

#include <QDate>
#include <QString>
#include <QVector>

// One row of a receipt ledger's grid as it is exported: id, date, project name, amount, user.
struct LedgerRow
{
    int id = 0;
    QDate date;
    QString project;
    Money amount;
    QString user;
};

// The same rows for the same count on every run.
QVector<LedgerRow> generateLedgerRows(int count);

// Writes the rows as an Excel 97-2003 workbook through the program's writer. Throws AppError.
void writeLedgerXls(const QVector<LedgerRow> &rows, const QString &path);
// The same rows as UTF-8 CSV: the least any exporter must do. Throws AppError.
void writeLedgerCsv(const QVector<LedgerRow> &rows, const QString &path);
