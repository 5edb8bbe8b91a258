/*
 * Takes a project from a list window's tool panel entry to a statement that can be printed or
 * saved. Control runs one way: the entry's action calls run, which reads the project, asks for the
 * range, reads the statement and passes it to preview. The list lends its progress line to both
 * long steps, and its busy state keeps a second one from starting meanwhile. The statement lives
 * in run and is only referred to further on, so it has to outlast the preview.
 */
#include "StatementView.h"

#include "DateSearchU.h"
#include "ErrorReport.h"
#include "Errors.h"
#include "Grid.h"
#include "GridExport.h"
#include "Icons.h"
#include "ListFormBase.h"
#include "StatementPrint.h"
#include "StepProgress.h"
#include "core/DBModule.h"

#include <QAction>
#include <QPrintPreviewDialog>
#include <QScopeGuard>
#include <QToolBar>

namespace StatementView {

namespace {

QString proposed(const ProjectStatement &statement, const char *suffix)
{
    return StatementPrint::fileBaseName(statement) + QLatin1String(suffix);
}

} // namespace

QAction *addEntry(TListForm &list, TDataModule1 &dataModule, std::function<qint32()> projectOf)
{
    auto *action = new QAction(Icons::icon(Icon::Print), QStringLiteral("ActStatement"), &list);
    action->setObjectName(QStringLiteral("ActStatement"));
    // The list and the data module are held by reference, so the data module must outlive the
    // list; projectOf is copied and asked anew at each click.
    QObject::connect(action, &QAction::triggered, &list, [&list, &dataModule, projectOf] {
        if (list.isBusy()) return;
        guarded(&list, [&] {
            if (const qint32 id = projectOf(); id != 0) run(list, dataModule, id);
        });
    });
    list.addEntry(QStringLiteral("MnStatement"), action, QStringLiteral("รายงานโครงการ"));
    return action;
}

void run(TListForm &list, TDataModule1 &dataModule, qint32 projectId)
{
    // Checked here as well, since run can be called without going through the entry.
    if (list.isBusy()) return;
    Connection &connection = *dataModule.UniConnection1;
    // Read afresh by id, so a project deleted since the list was loaded ends here, before the
    // range is asked.
    const auto project = ProjectStatements::readProject(connection, projectId);
    if (!project) throw AppError(QStringLiteral("ไม่พบโครงการรหัส %1 ในฐานข้อมูลแล้ว").arg(projectId));
    const QDate today = QDate::currentDate();
    // Without a valid contract start both ends become today, giving a one-day range.
    const QDate start = project->start.isValid() ? project->start : today;
    TDateSearchForm dialog(dataModule, &list);
    // A contract that starts after today is shown from its start to its start.
    dialog.useOwnRange(start, std::max(start, today));
    if (dialog.exec() != QDialog::Accepted) return;
    auto statement = read(list, dataModule, *project, dialog.chosenFrom(), dialog.chosenTo());
    if (!statement) return;
    // Set up before the preview so that the statement is released off the thread even when the
    // preview throws.
    const auto freed = qScopeGuard([&statement] { StepProgress::freeOffThread(std::move(statement)); });
    preview(list, *statement, Company::read(connection));
}

std::optional<ProjectStatement> read(TListForm &list, TDataModule1 &dataModule,
                                     const ProjectStatement::Project &project, const QDate &from,
                                     const QDate &to)
{
    StepProgress *line = list.progressLine();
    line->begin();
    // Ends the step on every way out, a throwing read included.
    const auto over = qScopeGuard([line] { line->end(); });
    // What pace returns goes back to the reader, which is how a cancel reaches it between rows.
    return ProjectStatements::read(*dataModule.UniConnection1, project, from, to, [line](int rows) {
        return line->pace(
            [rows] { return QStringLiteral("กำลังอ่านข้อมูล %1 รายการ\u2026").arg(Grid::groupedCount(rows)); });
    });
}

void preview(TListForm &list, const ProjectStatement &statement, const std::optional<CompanyDetails> &company)
{
    // Tens of thousands of entries take a while to turn into texts: off the window's thread, on
    // the statement, which no widget shares.
    Report shown;
    const auto freed = qScopeGuard([&shown] { StepProgress::freeOffThread(std::move(shown)); });
    // Making the report doesn't poll for a cancel, so one pressed meanwhile takes effect at the
    // second progress call.
    const bool made = list.progressLine()->runOffThread([&](const StepProgress::Report &progress) {
        if (!progress(QStringLiteral("กำลังเตรียมรายงาน\u2026"))) return false;
        shown = StatementPrint::report(statement, company);
        return progress(QStringLiteral("กำลังเตรียมรายงาน\u2026"));
    });
    if (!made) return;
    Printout printout = ReportPrint::printout(shown);
    // Guards run in reverse order: the printout is handed over before the report it was made from.
    const auto printoutFreed = qScopeGuard([&printout] { StepProgress::freeOffThread(std::move(printout)); });
    list.previewPrintout(printout, proposed(statement, ".pdf"), [&](QPrintPreviewDialog &dialog) {
        dialog.setObjectName(QStringLiteral("StatementPreview"));
        dialog.setWindowTitle(QStringLiteral("%1 - %2").arg(shown.title, statement.project.code));
        // Beside the preview's print button: the PDF of our own, with its text as typed, and the
        // workbook.
        auto *bar = dialog.findChild<QToolBar *>();
        // Without a tool bar the preview still opens, just without these two actions.
        if (!bar) return;
        QAction *pdf = bar->addAction(Icons::icon(Icon::Pdf), QStringLiteral("บันทึกเป็น PDF"));
        pdf->setObjectName(QStringLiteral("ActStatementPdf"));
        QObject::connect(pdf, &QAction::triggered, &dialog, [&] {
            // Not while the pages are still being drawn.
            if (list.isBusy()) return;
            guarded(&dialog, [&] {
                const QString path =
                    GridExport::askSavePath(&dialog, GridExport::pdfSaveRequest(proposed(statement, ".pdf")));
                if (!path.isEmpty()) list.savePrintoutPdf(printout, path, &dialog);
            });
        });
        QAction *xls = bar->addAction(Icons::icon(Icon::Export), QStringLiteral("ส่งออก Excel"));
        xls->setObjectName(QStringLiteral("ActStatementExcel"));
        // Built from the statement's data, not from the printout's pages.
        QObject::connect(xls, &QAction::triggered, &dialog, [&] {
            if (!list.isBusy()) guarded(&dialog, [&] { saveWorkbook(&dialog, statement); });
        });
    });
}

// False means only a cancelled dialog; a failed save throws.
bool saveWorkbook(QWidget *parent, const ProjectStatement &statement)
{
    const QString path = GridExport::askSavePath(parent, proposed(statement, ".xls"));
    if (path.isEmpty()) return false;
    StatementPrint::saveWorkbook(statement, path);
    return true;
}

} // namespace StatementView
