#pragma once

#include "Company.h"
#include "ProjectStatement.h"

#include <functional>

#include <optional>

class QAction;
class QWidget;
class TDataModule1;
class TListForm;

// A project's statement ("รายงานโครงการ") from a list window: the project list's focused project
// or a ledger's own. The range is asked in the date range dialog, starting at the contract's
// start through today; the statement then shows in a print preview, from which it prints, is
// saved as a PDF ("บันทึกเป็น PDF") or as a workbook ("ส่งออก Excel").
namespace StatementView {

// The tool panel entry's action ("รายงานโครงการ"), a child of the list, so it is held
// with the list's other actions while the list reads; it runs the statement of the project
// projectOf answers (0: none, nothing happens).
QAction *addEntry(TListForm &list, TDataModule1 &dataModule, std::function<qint32()> projectOf);

// The whole step: the range dialog, the read, the preview. Nothing happens while the list is
// busy or when the dialog is cancelled; a project gone meanwhile is said so. Throws.
void run(TListForm &list, TDataModule1 &dataModule, qint32 projectId);

// The statement read as a long step of the list, under its progress line ("กำลังอ่านข้อมูล N
// รายการ…" once it takes a while; "ยกเลิก" or Escape stops it: nothing).
std::optional<ProjectStatement> read(TListForm &list, TDataModule1 &dataModule,
                                     const ProjectStatement::Project &project, const QDate &from,
                                     const QDate &to);

// The statement in the list's print preview (its report made and its pages drawn off the window's
// thread), with its "บันทึกเป็น PDF" (proposing "รายงานโครงการ-<code>.pdf", saved off the thread
// with the progress line in the preview) and "ส่งออก Excel".
void preview(TListForm &list, const ProjectStatement &statement,
             const std::optional<CompanyDetails> &company);

// Asks where to save the workbook (proposing "รายงานโครงการ-<code>.xls") and saves it; false when
// the user cancelled. Throws AppError.
bool saveWorkbook(QWidget *parent, const ProjectStatement &statement);

} // namespace StatementView
