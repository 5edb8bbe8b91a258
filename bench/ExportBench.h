#pragma once

#include "Money.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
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

// The captions of those columns, in that order.
const QStringList &ledgerCaptions();

// The same rows for the same count on every run.
QVector<LedgerRow> generateLedgerRows(int count);

// Writes the rows as an Excel 97-2003 workbook through the program's writer. Throws AppError.
void writeLedgerXls(const QVector<LedgerRow> &rows, const QString &path);
// Rows as UTF-8 CSV, built in memory and saved whole: the least any exporter must do. Texts are
// quoted, amounts have two decimals, dates are ISO, no value is an empty field.
class CsvWriter
{
public:
    CsvWriter();
    void text(const QString &t);
    void number(qint64 n);
    void amount(const Money &m);
    void date(const QDate &d);
    void blank();
    // By the value's type, as the grid holds it.
    void value(const QVariant &v);
    void endRow();
    // Throws AppError.
    void save(const QString &path);

private:
    char *room(qsizetype n);
    char *field(qsizetype n);
    QByteArray m_buf;
    qsizetype m_used = 0;
    bool m_rowStart = true;
};
