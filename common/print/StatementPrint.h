#pragma once

#include "Company.h"
#include "ProjectStatement.h"
#include "Report.h"

#include <optional>

namespace xls {
class Workbook;
}

// A project's statement as a printed document and as a workbook. The document is a report: the
// company's heading, the contract, the range and the summary (the balance brought forward, what
// was received and paid and what remains, each as a part of the construction price, and the
// payments by category) above one table of every receipt and payment with its running balance,
// the totals under it. The workbook holds the same table.
namespace StatementPrint {

// "รายงานโครงการ"
QString title();
// The name proposed for its files: "รายงานโครงการ-<code>" (a file name's forbidden characters
// replaced).
QString fileBaseName(const ProjectStatement &statement);

// The table's columns, one row for the balance brought forward, one row an entry; the footer holds
// the totals received and paid and the balance at the end.
Report report(const ProjectStatement &statement, const std::optional<CompanyDetails> &company);

// The same rows into a workbook: amounts as exact numbers, the received and paid columns summed
// under them.
void fill(const ProjectStatement &statement, xls::Workbook &workbook);
// Saves that workbook through QSaveFile. Throws AppError with the reason and the path.
void saveWorkbook(const ProjectStatement &statement, const QString &path);

} // namespace StatementPrint
