#pragma once

#include "ExportBench.h"
#include "Report.h"

// The receipt ledger's report as the window builds it from its grid: the ledger's columns and
// widths, the rows in their shown texts, the footer's total.
Report ledgerReport(const QVector<LedgerRow> &rows);

// The report as a PDF through the program's painting routine. Throws AppError.
void writeLedgerPdf(const Report &report, const QString &path);
// The floor: the same cell texts drawn with QPainter::drawText at fixed places into a QPdfWriter
// on the same page, one fixed row height, a new page when it is full; no layout at all.
void writeLedgerPdfFloor(const Report &report, const QString &path);
