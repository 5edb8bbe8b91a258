/*
 * Runs a ledger window for one project: it lists the entries of a date range, opens dialogs to add
 * or edit them, and prints vouchers. LedgerSetup supplies what differs between ledgers, such as
 * statements, fields, captions and dialogs. The date range lives in the data module; Load_Data
 * reads it with projectId and fills m_list, which feeds the grid. The project header has its own
 * query, opened by openProjectHeader, and its text is reused in report headings and edit dialogs.
 */
#include "LedgerForm.h"

#include "Company.h"
#include "DateSearchU.h"
#include "DateText.h"
#include "ErrorReport.h"
#include "Errors.h"
#include "FindProjectU.h"
#include "Grid.h"
#include "GridExport.h"
#include "Inputs.h"
#include "LedgerEditForm.h"
#include "Looks.h"
#include "Messages.h"
#include "StatementView.h"
#include "TableFacts.h"
#include "core/DBModule.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QScopeGuard>
#include <QToolBar>

const QString TLedgerForm::ProjectSql = QStringLiteral("select * from projects where project_id = :pidx");

TLedgerForm::TLedgerForm(TDataModule1 &dataModule, const LedgerSetup &setup, QWidget *parent)
    : TListForm(parent), m_dataModule(dataModule), m_setup(setup)
{
    setObjectName(setup.objectName);
    setWindowTitle(setup.caption);
    setClientSize(setup.clientSize.width(), setup.clientSize.height());

    Connection *connection = dataModule.UniConnection1.get();
    QryProject = new Dataset(connection, this);
    QryProject->setObjectName(QStringLiteral("QryProject"));
    QryProject->setSql(ProjectSql);
    QryProject->setFields(
        TableFacts::listDefs(TableFacts::projects, {"project_id", "project_code", "project_name"}));

    // The setup's statement is expected to take the parameters d1, d2 and pidx, which Load_Data
    // sets before each read.
    m_list = new Dataset(connection, this);
    m_list->setObjectName(setup.listName);
    m_list->setSql(setup.listSql);
    m_list->setFields(setup.listFields);
    setDataset(m_list);
    setColumns(setup.columns);
    setFooterSums({setup.sumField});
    setSearchPanelVisible(true);
    // Zero or less keeps the grid's usual font. A new font also reaches Grid::changeEvent, which
    // adjusts the row height.
    if (setup.gridFontPixels > 0) {
        grid()->setFont(Looks::tahoma(setup.gridFontPixels));
    }

    // The project header reads as plain text: the inputs are disabled but drawn in the normal
    // colours, while the caption takes the disabled colour of a disabled layout item.
    auto *header = new QWidget;
    auto *rows = new QGridLayout(header);
    rows->setContentsMargins(0, 0, 0, 0);
    auto *caption = new QLabel(QStringLiteral("เลขที่โครงการ"), header);
    styleCaption(caption);
    TxtProjectCode = new DbTextEdit(header);
    TxtProjectCode->setObjectName(QStringLiteral("TxtProjectCode"));
    TxtProjectCode->setFixedWidth(200);
    TxtProjectCode->bind(QryProject, QStringLiteral("project_code"));
    MemProjectName = new DbMemo(header);
    MemProjectName->setObjectName(QStringLiteral("MemProjectName"));
    MemProjectName->setFixedHeight(59);
    MemProjectName->bind(QryProject, QStringLiteral("project_name"));
    MemProjectName->setAccessibleName(QStringLiteral("โครงการ"));
    caption->setBuddy(TxtProjectCode);
    rows->addWidget(caption, 0, 0);
    rows->addWidget(TxtProjectCode, 0, 1, Qt::AlignLeft);
    rows->addWidget(MemProjectName, 1, 0, 1, 2);
    rows->setColumnStretch(1, 1);
    setHeaderWidget(header);
    // Polished inside the container first, so the normal colours copied are the look's.
    for (QWidget *w : {static_cast<QWidget *>(TxtProjectCode), static_cast<QWidget *>(MemProjectName)}) {
        w->ensurePolished();
        Inputs::drawDisabledAsNormal(w);
        w->setEnabled(false);
    }
    caption->setEnabled(false);

    addEntry(setup.searchEntry, action(ActionKind::Search), setup.searchCaption);
    addEntry(QStringLiteral("MnAdd"), action(ActionKind::Add), QStringLiteral("เพิ่มรายการ"));
    addEntry(QStringLiteral("MnEdit"), action(ActionKind::Edit), QStringLiteral("แก้ไขรายการ"));
    addEntry(QStringLiteral("MnDelete"), action(ActionKind::Delete), QStringLiteral("ลบรายการ"));
    addEntry(QStringLiteral("MnExport"), action(ActionKind::Export), setup.exportCaption);
    // The voucher entry exists only in a ledger whose setup can read vouchers.
    if (setup.readVoucher) {
        auto *voucher = new QAction(action(ActionKind::Print)->icon(), setup.voucherCaption, this);
        voucher->setObjectName(QStringLiteral("ActVoucher"));
        connect(voucher, &QAction::triggered, this, [this] { guarded(this, [this] { printVouchers(); }); });
        addEntry(setup.voucherEntry, voucher, setup.voucherCaption);
    }
    addEntry(QStringLiteral("MnPrint"), action(ActionKind::Print), QStringLiteral("พิมพ์"));
    addEntry(QStringLiteral("MnPdf"), action(ActionKind::Pdf), QStringLiteral("บันทึกเป็น PDF"));
    // Passed as a function, so the project is looked up when it is needed and not fixed while the
    // window is being built.
    StatementView::addEntry(*this, dataModule, [this] { return projectId(); });
    addEntry(QStringLiteral("MnClose"), action(ActionKind::Close), QStringLiteral("ปิด"));
    setHandler(ActionKind::Search, [this] { chooseRange(); });
    setExportFileName(setup.exportFileName);
    setDeleteNaming(setup.deleteNaming);
}

// With no pace given the reading cannot be stopped midway, so the fallback to an empty list only
// unwraps the result.
QList<Voucher> TLedgerForm::vouchers() const
{
    return readVouchers({}).value_or(QList<Voucher>());
}

// Takes the selected rows, or the focused one if none is selected. An empty list means there was
// nothing to read, while nullopt means the pace ended the reading, and the vouchers read so far
// are dropped.
std::optional<QList<Voucher>> TLedgerForm::readVouchers(const StepPace &pace) const
{
    QVector<int> rows = grid()->selectedRows();
    if (rows.isEmpty() && grid()->focusedRow() >= 0) rows = {grid()->focusedRow()};
    QList<Voucher> out;
    if (rows.isEmpty() || !m_setup.readVoucher) return out;
    Connection &connection = *m_dataModule.UniConnection1;
    // Read once, then copied into each voucher, so all pages of one print carry the same details.
    const std::optional<CompanyDetails> company = Company::read(connection);
    // The list's first column has to hold the id that readVoucher expects.
    const int key = m_list->indexOf(m_list->columns().isEmpty() ? QString() : m_list->columns().first().name);
    out.reserve(rows.size());
    // The pace is asked before each read with the number already done: for three rows it gets 0 of
    // 3, 1 of 3 and 2 of 3.
    for (const int row : std::as_const(rows)) {
        // Each voucher is a statement of its own: between two of them the window answers.
        if (pace && !pace(int(out.size()), int(rows.size()))) return std::nullopt;
        Voucher v = m_setup.readVoucher(connection, m_list->value(row, key).toInt());
        v.company = company;
        out.append(v);
    }
    return out;
}

// Reads one record by its id, bound as :id. The types are handed back without looking at the
// result's columns, so they must follow the order of the statement's select list. No match throws
// AppError with the caller's message; of several, the first is taken.
Row voucherRow(Connection &connection, const QString &sql, qint32 id, const QVector<FieldType> &types,
               const QString &missing)
{
    const QVector<Row> rows = connection.select(sql, {{QStringLiteral("id"), id}},
                                                [&types](const QVector<ResultColumn> &) { return types; });
    if (rows.isEmpty()) throw AppError(missing);
    return rows.first();
}

// Blank text prints as a dash, so a field of spaces gives "-" and " 12 " gives "12".
QString voucherText(const Row &row, int column)
{
    const QString t = row.value(column).toString().trimmed();
    return t.isEmpty() ? QStringLiteral("-") : t;
}

void TLedgerForm::printVouchers()
{
    if (isBusy()) return;
    std::optional<QList<Voucher>> shown;
    {
        // The rows are read as a step of their own, before the pages are laid out.
        StepProgress *line = progressLine();
        line->begin();
        // Ends the progress line on each way out of this block, also when a read throws, and
        // before the preview opens.
        const auto read = qScopeGuard([line] { line->end(); });
        shown = readVouchers(line->pacer([](int done, int all) {
            return QStringLiteral("กำลังอ่านข้อมูล %1 / %2 รายการ\u2026")
                .arg(Grid::groupedCount(done), Grid::groupedCount(all));
        }));
    }
    // Covers both outcomes without pages: the reading was stopped, or no row was there to read.
    if (!shown || shown->isEmpty()) return;
    const QString name = QStringLiteral("%1-%2.pdf").arg(m_setup.voucherFileName, shown->first().number);
    const Printout printout = VoucherPrint::printout(*shown);
    // The inner functions hold the vouchers by reference, so previewPrintout must be finished with
    // the preview before this method returns.
    previewPrintout(printout, name, [&](QPrintPreviewDialog &preview) {
        preview.setWindowTitle(QStringLiteral("%1 - %2").arg(m_setup.voucherCaption, shown->first().number));
        // Saved as a PDF of our own, with its text as typed, beside the preview's print button.
        auto *bar = preview.findChild<QToolBar *>();
        // The toolbar is looked up by type inside Qt's dialog; if none is found the preview still
        // opens, just without the extra button.
        if (!bar) return;
        QAction *pdf = bar->addAction(action(ActionKind::Pdf)->icon(), QStringLiteral("บันทึกเป็น PDF"));
        pdf->setObjectName(QStringLiteral("ActVoucherPdf"));
        connect(pdf, &QAction::triggered, &preview, [&] {
            // Not while the pages are still being drawn.
            if (!isBusy()) guarded(&preview, [&] { saveVoucherPdf(*shown, &preview); });
        });
    });
}

// Lays the vouchers out afresh and names the file after the first one, however many there are.
// False means an empty list, a cancelled file choice or a failed save. Without a dialog in over,
// the ledger itself is the parent of the file choice.
bool TLedgerForm::saveVoucherPdf(const QList<Voucher> &vouchers, QDialog *over)
{
    if (vouchers.isEmpty()) return false;
    const QString name = QStringLiteral("%1-%2.pdf").arg(m_setup.voucherFileName, vouchers.first().number);
    const QString path =
        GridExport::askSavePath(over ? static_cast<QWidget *>(over) : this, GridExport::pdfSaveRequest(name));
    if (path.isEmpty()) return false;
    return savePrintoutPdf(VoucherPrint::printout(vouchers), path, over);
}

// Fills the header inputs bound to QryProject. Load_Data reads only the entries, so a change of
// project needs this call as well.
void TLedgerForm::openProjectHeader()
{
    QryProject->setParam(QStringLiteral("pidx"), projectId());
    QryProject->open();
}

// Each showing starts with today's range. The clock is read once and copied, so the two ends
// cannot fall on different days around midnight.
void TLedgerForm::FormShow()
{
    m_dataModule.DateForm = QDateTime::currentDateTime();
    m_dataModule.DateTo = m_dataModule.DateForm;
    Load_Data();
}

// Only the dates count, not the time of day. The listed range is noted after open has returned, so
// if the read throws, the headings keep the range of the last one that worked. Errors end here in
// a message and do not reach the caller.
void TLedgerForm::Load_Data()
{
    try {
        const QDate from = m_dataModule.DateForm.date();
        const QDate to = m_dataModule.DateTo.date();
        m_list->setParam(QStringLiteral("d1"), from);
        m_list->setParam(QStringLiteral("d2"), to);
        m_list->setParam(QStringLiteral("pidx"), projectId());
        m_list->open();
        m_listedFrom = from;
        m_listedTo = to;
    } catch (...) {
        Msg::show(this, currentErrorMessage(std::current_exception()), Msg::Icon::Error);
    }
}

// Uses the range last listed, not the data module's, which may have changed since. Before the
// first successful read that range is invalid and the date line is left out.
QStringList TLedgerForm::reportHeadings() const
{
    QStringList lines{QStringLiteral("เลขที่โครงการ %1").arg(TxtProjectCode->text()), MemProjectName->text()};
    if (m_listedFrom.isValid())
        lines << QStringLiteral("วันที่ %1 ถึง %2")
                     .arg(DateText::longFormat(m_listedFrom), DateText::longFormat(m_listedTo));
    return lines;
}

void TLedgerForm::chooseRange()
{
    if (isBusy()) return;
    TDateSearchForm dialog(m_dataModule, this);
    if (dialog.exec() == QDialog::Accepted) Load_Data();
}

// Defaults are written after openNew has started the record and before the dialog runs, so the
// user sees them filled in. The presets follow project and date, so a preset for one of those
// fields replaces its value.
void TLedgerForm::Insert_Data()
{
    const auto dialog = m_setup.makeDialog(m_dataModule, this);
    dialog->setProjectHeader(TxtProjectCode->text(), MemProjectName->text());
    if (!dialog->openNew()) return;
    Dataset *row = dialog->query();
    row->setFieldValue(m_setup.projectField, projectId());
    row->setFieldValue(m_setup.dateField, QDateTime::currentDateTime());
    for (const auto &[field, value] : m_setup.presets)
        row->setFieldValue(field, value);
    // The size comes from the dialog's own query, as the user column may differ from one ledger to
    // another.
    const int userSize = row->column(row->indexOf(m_setup.userField)).size;
    row->setFieldValue(m_setup.userField, m_dataModule.recordingUser(userSize));
    runEditDialog(*dialog);
}

// Only the key is taken from the list; editRow gets that number, not the listed values. The focus
// test comes first because the row number is -1 when nothing is focused.
void TLedgerForm::Edit_Data()
{
    if (!hasFocusedRow()) return;
    const QVariant key = m_list->value(grid()->focusedRow(), m_list->indexOf(m_list->keyName()));
    const auto dialog = m_setup.makeDialog(m_dataModule, this);
    dialog->setProjectHeader(TxtProjectCode->text(), MemProjectName->text());
    editRow(*dialog, key.toInt());
}

// On true the chosen id is in the data module's Project_selected; a cancelled dialog leaves the
// earlier choice there.
bool chooseProject(TDataModule1 &dataModule, QWidget *parent)
{
    TFindProjectForm chooser(dataModule, parent);
    return chooser.exec() == QDialog::Accepted;
}
