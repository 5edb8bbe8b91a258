#pragma once

#include "Dataset.h"
#include "ListFormBase.h"
#include "Voucher.h"
#include "core/DBModule.h"

#include <QDate>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class DbMemo;
class DbTextEdit;
class TLedgerEditForm;

// How one ledger (receipts, payments) differs from the other.
struct LedgerSetup
{
    QString objectName;
    QString caption;
    QSize clientSize;
    QString listName; // the list query's name
    QString listSql;  // parameters :d1, :d2 (dates) and :pidx (the project)
    QList<FieldDef> listFields;
    QList<GridColumn> columns;
    int gridFontPixels = 0; // 0: the window's default font
    QString sumField;       // the amount the footer totals
    QString searchEntry;    // the tool panel entry of the date range search
    QString searchCaption;
    QString exportCaption;
    QString exportFileName;
    QStringList deleteNaming; // the fields that name a row in the delete question
    // The edit dialog, created fresh for every add and edit.
    std::function<std::unique_ptr<TLedgerEditForm>(TDataModule1 &dataModule, QWidget *parent)> makeDialog;
    // A new record: the project and today are set in these fields, then the fixed values.
    QString projectField;
    QString dateField;
    QList<QPair<QString, QVariant>> presets;
    // Where a new record keeps who recorded it (the session's database user); edits keep it.
    QString userField;
    // The voucher of a row: its tool panel entry and caption, the PDF's name before "-<id>.pdf",
    // and its statement by the row's id (the company's heading is added by the frame).
    QString voucherEntry;
    QString voucherCaption;
    QString voucherFileName;
    std::function<Voucher(Connection &connection, qint32 id)> readVoucher;
};

// The ledger of one project's receipts or payments within the shared date range: the project's
// code and name above the grid, the rows dated in the range with their total in the footer.
class TLedgerForm : public TListForm
{
    Q_OBJECT
public:
    static const QString ProjectSql;

    Dataset *QryProject = nullptr;
    DbTextEdit *TxtProjectCode = nullptr;
    DbMemo *MemProjectName = nullptr;

    // Binds the project to the header query's pidx and runs it. Throws.
    void openProjectHeader();

    // The list query again over the shared range and the project. Errors are shown here, with
    // the error icon, and the window stays open.
    void Load_Data() override;
    void Insert_Data() override;
    void Edit_Data() override;

    // The project whose rows are listed.
    virtual qint32 projectId() const = 0;

    // The vouchers of the selected rows, or of the focused one, in the grid's order, each with
    // the company's heading when the database has one. Throws.
    QList<Voucher> vouchers() const;
    // The vouchers in a print preview, from which they print or, through its "บันทึกเป็น PDF",
    // are saved as a PDF. They are read under the progress line ("ยกเลิก" stops it), and laid
    // out and drawn off the window's thread as a list's report is. Nothing happens without a row.
    void printVouchers();
    // Asks where to save them ("<name>-<id>.pdf") and saves them off the window's thread, the
    // progress line under the list or in over (the preview); false when cancelled or without a
    // row.
    bool saveVoucherPdf(const QList<Voucher> &vouchers, QDialog *over = nullptr);

protected:
    TLedgerForm(TDataModule1 &dataModule, const LedgerSetup &setup, QWidget *parent);

    void FormShow() override;
    // Asks for a date range; lists it when the dialog closes with OK.
    void chooseRange();
    // The project's code and name and the range listed.
    QStringList reportHeadings() const override;

private:
    // vouchers(), paced between two rows; nothing when pace stopped it.
    std::optional<QList<Voucher>> readVouchers(const StepPace &pace) const;

    TDataModule1 &m_dataModule;
    LedgerSetup m_setup;
    Dataset *m_list = nullptr;
    QDate m_listedFrom;
    QDate m_listedTo;
};

// The one row a voucher's statement (parameter :id) reads, its columns of the given types; throws
// AppError with `missing` when the row is gone.
Row voucherRow(Connection &connection, const QString &sql, qint32 id, const QVector<FieldType> &types,
               const QString &missing);
// A text of such a row for a voucher's line: "-" where there is none.
QString voucherText(const Row &row, int column);

// Runs the project chooser modally; true when a project was chosen, which is then the data
// module's Project_selected.
bool chooseProject(TDataModule1 &dataModule, QWidget *parent);

// The way from a launcher tile to a ledger: the project chooser first; when it closes with OK
// a fresh ledger of the chosen project is shown modally, with its header loaded. Errors
// loading the header are thrown before the ledger is shown.
template <class Ledger>
void showLedgerOfChosenProject(TDataModule1 &dataModule, QWidget *parent, qint32 Ledger::*projectId)
{
    if (!chooseProject(dataModule, parent)) return;
    Ledger ledger(dataModule, parent);
    ledger.*projectId = dataModule.Project_selected;
    ledger.openProjectHeader();
    ledger.exec();
}
