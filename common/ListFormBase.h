#pragma once

#include "Grid.h"
#include "Report.h"
#include "StepProgress.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QStringList>
#include <functional>
#include <optional>

class Dataset;
class QAction;
class QDockWidget;
class QLabel;
class QMainWindow;
class QPrintPreviewDialog;
class QPrinter;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class TEditForm;

// The frame every record list is built on: a modal, sizeable dialog with the grid in a layout
// container on the left and the tool panel ("เครื่องมือ") docked on the right.
//
// A list window, in its constructor:
//   setWindowTitle(...); setClientSize(w, h);
//   setDataset(query)                       the list query (the window owns it)
//   setGridKind(Grid::Kind::Banded)         plain by default
//   setColumns(columns, bands)              the grid's columns (and bands)
//   setFooterSums({"field", ...})          Money fields summed in the footer
//   setSearchPanelVisible(true)             the search box above the rows
//   setHeaderWidget(widget)                 e.g. a project header, above the grid
//   setGridCaption("...")                   the caption right above the grid
//   addEntry("MnAdd", action(Add), "เพิ่มรายการ")   tool panel entries, in order
//   setExportFileName("...xls")             proposed name in the save dialog
//   setPdfFileName("...pdf")                the same for the PDF (default: the export's, .pdf)
//   setHandler(Export, [this] { ... })      another handler for an action (e.g. Search)
//   grid()->setFont(...)                    a grid font of its own (rows follow its height)
// and overrides Insert_Data, Edit_Data, Load_Data and FormShow as it needs. FormShow runs on
// the first show, inside guarded(); every action handler runs its body through guarded().
// Edit and delete act on the grid's focused shown row; with none they do nothing.
// Print and PDF draw the report of what the grid shows (GridReport): the window's caption as
// its title, the lines of reportHeadings() under it.
//
// The list's rows are read in steps (Dataset's pacer): between steps the window handles its
// events, so it paints the rows read so far and answers the user. A read that lasts longer than
// ShowProgressMs shows a line under the grid, "กำลังอ่านข้อมูล N รายการ…", with "ยกเลิก" (or
// Escape), and disables every action but closing, saying why in its tooltip; the footer shows
// "…" until the last row is in. The actions refuse to run while the read goes on, whether they
// show it yet or not. A cancelled read keeps its rows under a banner, and a print or export of
// them says it is incomplete; closing the window cancels the read and then closes it.
class TListForm : public QDialog
{
    Q_OBJECT
public:
    enum class ActionKind { Add, Edit, Delete, Close, Search, Export, Print, Pdf };

    explicit TListForm(QWidget *parent = nullptr);
    ~TListForm() override;

    void setClientSize(int width, int height);
    void setDataset(Dataset *dataset);
    Dataset *dataset() const { return m_dataset; }

    Grid *grid() const { return m_grid; }
    void setGridKind(Grid::Kind kind);
    void setColumns(const QList<GridColumn> &columns, const QList<GridBand> &bands = {});
    void setFooterSums(const QStringList &fields);
    void setSearchPanelVisible(bool visible);

    // A widget above the grid inside the layout container (replacing an earlier one).
    void setHeaderWidget(QWidget *widget);
    void setGridCaption(const QString &caption);
    QLabel *gridCaption() const { return m_gridCaption; }
    // Gives a label the look of the layout container's item captions: bold, white, "Tahoma"
    // 20 pixels, drawn in the disabled colour when the label is disabled.
    static void styleCaption(QLabel *label);

    // The standard actions: captions "ActAdd", "ActEdit", ... and icons 0 to 7. Their keys:
    // Insert adds, Enter (in the rows) and F2 edit, Delete deletes, Ctrl+D searches (a ledger's
    // date range), Ctrl+E exports, Ctrl+P prints; besides them F5 reloads the list, Ctrl+F goes to
    // the search box and Ctrl+C copies the selected rows. An entry's tooltip names its keys.
    QAction *action(ActionKind kind) const;
    QAction *reloadAction() const { return m_reload; }
    // Replaces what an action runs. The handler is run through guarded().
    void setHandler(ActionKind kind, std::function<void()> handler);
    // Adds a tool panel entry showing its own caption (or the action's) and the action's icon.
    QToolButton *addEntry(const QString &name, QAction *action, const QString &caption = QString());
    QList<QToolButton *> entries() const { return m_entries; }
    QDockWidget *toolPanel() const { return m_dock; }

    // The fields whose shown texts name a row under the delete question, in this order.
    void setDeleteNaming(const QStringList &fields) { m_deleteNaming = fields; }
    // The delete question for a dataset row: "ยืนยันการลบ" and the lines naming the row.
    QString deleteQuestion(int row) const;

    void setExportFileName(const QString &name) { m_exportName = name; }
    QString exportFileName() const { return m_exportName; }
    void setPdfFileName(const QString &name) { m_pdfName = name; }
    QString pdfFileName() const;
    // The exported sheet's name: the export's (or the PDF's) file name without its extension.
    QString sheetName() const;

    // Where every list window remembers its size, position, maximised state and columns: the
    // settings file, one group per window named after it. Empty (the default, as in the tests and
    // the bench): nothing is remembered.
    static void setLayoutSettingsFile(const QString &path);
    static QString layoutSettingsFile();

    // The report of what the grid shows now.
    Report report() const;

    // A printout's print preview (a list's report, a statement, vouchers), its pages laid out and
    // drawn off the window's thread with the progress line; decorate adds to it (a document's own
    // actions in its tool bar). pdfName is proposed when the preview's print button saves a PDF
    // (no printer installed). Its print button prints off the window's thread too: a cancel then
    // drops the print job where the printer allows it, and a printer that writes a PDF saves it
    // whole or not at all.
    void previewPrintout(const Printout &shown, const QString &pdfName,
                         const std::function<void(QPrintPreviewDialog &)> &decorate = {});
    // Saves a printout as a PDF off the window's thread, the progress line under the list or in
    // over (the preview it was asked from). False when the user cancelled; throws AppError.
    bool savePrintoutPdf(const Printout &shown, const QString &path, QDialog *over = nullptr);

    static constexpr int ShowProgressMs = StepProgress::ShowAfterMs;
    // How often a read lets the window handle its events (paint, input) at least.
    static constexpr int EventsEveryMs = StepProgress::EventsEveryMs;
    // The list's rows are still coming in.
    bool isReading() const;
    // A read or another long step (saving a PDF) is under way: the actions are held.
    bool isBusy() const;
    // Ends the read under way, keeping the rows read so far, or stops the long step.
    void cancelRead();
    StepProgress *progressLine() const { return m_step; }
    QLabel *progressLabel() const { return m_step->label(); }
    QPushButton *cancelButton() const { return m_step->cancelButton(); }
    QLabel *partialBanner() const { return m_banner; }
    // "แสดงเพียง N รายการ เนื่องจากยกเลิกการอ่านข้อมูล" after a cancelled read, else empty.
    QString partialText() const;

    // The focused row is shown and can be edited or deleted.
    bool hasFocusedRow() const;
    // After a save: focuses the saved row and scrolls to it when it is listed; otherwise the
    // focus stays where the reload put it.
    bool focusSavedRow(const QVariant &key);

public Q_SLOTS:
    void ActAddExecute();
    void ActEditExecute();
    void ActDeleteExecute();
    void ActCloseExecute();
    void ActExportExecute();
    void ActPrintExecute();
    void ActPdfExecute();

protected:
    virtual void Insert_Data() {}
    virtual void Edit_Data() {}
    virtual void Load_Data() {}
    virtual void FormShow() {}

    // The steps behind the handlers, without guarded(): subclasses call them from their own.
    void deleteFocused();
    void exportShown();
    // The print preview of the report, from which it goes to a printer.
    void printShown();
    // The report into a PDF file the user picks. False when the user cancelled.
    bool savePdfShown();
    // The lines under "ยืนยันการลบ" that say which record goes: by default the shown texts of the
    // naming fields on one line.
    virtual QString deleteDetail(int row) const;
    // Lines under the report's title before the print date (a ledger's project and range).
    virtual QStringList reportHeadings() const { return {}; }
    // Runs an edit dialog opened on a row or a new one; after a save the list is read again and
    // the saved row takes the focus.
    void runEditDialog(TEditForm &dialog);
    // Opens the row of the key in the dialog and runs it. A row someone else deleted leaves the
    // list with it; any other failure has said why.
    void editRow(TEditForm &dialog, qint32 key);

    void showEvent(QShowEvent *event) override;
    // The list's window active again and the rows with the keyboard.
    void takeBackKeyboard();
    void done(int result) override;
    void closeEvent(QCloseEvent *event) override;
    // A print preview whose pages are being drawn: its close box and Escape cancel the drawing.
    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    // Escape during a read cancels it; otherwise the window closes as a dialog does.
    void reject() override;

private:
    // The window's layout from the settings; true when its geometry was restored.
    bool restoreLayout();
    void saveLayout();
    void run(ActionKind kind);
    void onReadFinished();
    void setActionsHeld(bool held);
    // Runs work on a thread of its own under the progress line (StepProgress::runOffThread).
    bool runOffThread(const std::function<bool(const StepProgress::Report &)> &work);
    // runOffThread with the progress line in the dialog while it shows (a print preview over the
    // list), what the dialog offers held; its close box and Escape cancel.
    bool runOffThreadIn(QDialog &dialog, const std::function<bool(const StepProgress::Report &)> &work);
    // Draws a printout on the print preview's printer off the window's thread, with the progress
    // line (in the preview once it shows); false when the user cancelled.
    bool paintOffThread(QDialog &preview, const Printout &shown, QPrinter &target);
    // Prints it from the preview's print button on the printer the user chose, off the window's
    // thread; false when the user cancelled.
    bool printOffThread(QDialog &preview, const Printout &shown, QPrinter &target);
    void closeIfAsked();
    // The report's headings: the window's own, the incompleteness, the print date.
    QStringList allHeadings() const;
    // report() in batches under the progress line; nothing when the user cancelled.
    std::optional<Report> reportInSteps();

    QMainWindow *m_main;
    QWidget *m_container;
    QVBoxLayout *m_containerLayout;
    QWidget *m_headerWidget = nullptr;
    QLabel *m_gridCaption;
    Grid *m_grid;
    QDockWidget *m_dock;
    QWidget *m_navBar;
    QVBoxLayout *m_navLayout;
    QHash<int, QAction *> m_actions;
    QAction *m_reload = nullptr;
    QHash<int, std::function<void()>> m_handlers;
    QList<QToolButton *> m_entries;
    Dataset *m_dataset = nullptr;
    QString m_exportName;
    QString m_pdfName;
    QStringList m_deleteNaming;
    bool m_shown = false;
    StepProgress *m_step = nullptr;
    QDialog *m_previewPainting = nullptr;
    QLabel *m_banner = nullptr;
    bool m_closeRequested = false;
    bool m_actionsHeld = false;
    QHash<QAction *, bool> m_heldEnabled;
    QHash<QToolButton *, QString> m_heldTips;
};
