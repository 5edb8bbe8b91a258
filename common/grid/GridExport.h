#pragma once

#include "StepProgress.h"

#include <QString>
#include <functional>

class Grid;
class QWidget;

namespace xls {
class Workbook;
}

// Export of a grid to an Excel 97-2003 workbook: a header row of the column captions (a band's
// caption where a column has none), then every row the grid shows, after the search and in the
// grid's order, with values in their own types: amounts and integers as numbers, dates as
// dates, text as text, no value as an empty cell.
namespace GridExport {

// What the save dialog is asked for.
struct SaveRequest
{
    QString title;         // "บันทึกเป็น"
    QString directory;     // startFolder() at that moment
    QString filter;        // "Excel 2003 file (*.xls)"
    QString defaultSuffix; // "xls"
    QString proposedName;  // the window's proposed file name, or empty
};

// Answers the save dialog instead of a person (tests): returns the chosen path, or an empty
// text for cancel. An empty hook brings the real dialog back.
using SaveDialogHook = std::function<QString(QWidget *parent, const SaveRequest &request)>;
void setSaveDialogHook(SaveDialogHook hook);

// The folder a save dialog starts in: the process's working folder at that moment, unless it is
// the program's own folder (or inside it) or cannot be written, as when the program was started
// from its installation folder; the user's Documents folder then.
QString startFolder();
// The same decision for a given working folder and program folder.
QString startFolder(const QString &working, const QString &programFolder);

SaveRequest saveRequest(const QString &proposedName);
// The same dialog for a PDF file: "บันทึกเป็น PDF", "ไฟล์ PDF (*.pdf)", "pdf".
SaveRequest pdfSaveRequest(const QString &proposedName);
// Shows the save dialog; returns the path ("xls" appended when the name has no extension), or
// an empty text when the user cancelled.
QString askSavePath(QWidget *parent, const QString &proposedName);
// The same for any request; the request's default suffix is appended to a name without one.
QString askSavePath(QWidget *parent, const SaveRequest &request);

// The grid's header and shown rows, into the workbook; with a pace in batches, false when pace
// stopped it (the workbook then holds only some of the rows).
bool fill(const Grid &grid, xls::Workbook &workbook, const StepPace &pace = {});
// Writes the grid to the path. Throws AppError with the writer's message when it fails; an
// existing file is then left as it was.
// The sheet carries the window's name ("โครงการ", "รายรับ"; numbered when the rows fill several).
void save(const Grid &grid, const QString &path, const QString &sheetName);
// The same as a long step under the window's progress line: the rows go into the workbook in
// batches on the window's thread, then the file is written on a thread of its own. False when
// the user cancelled it; no file is left then and an existing one stays as it was.
bool save(const Grid &grid, const QString &path, const QString &sheetName, StepProgress &progress);
// The whole export: dialog, then save (as a long step with a progress line). Returns false when
// the user cancelled. Throws AppError.
bool run(QWidget *parent, const Grid &grid, const QString &proposedName, const QString &sheetName,
         StepProgress *progress = nullptr);

} // namespace GridExport
