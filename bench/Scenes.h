#pragma once

#include "Connection.h"
#include "Report.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

class QSize;
class QWidget;
class TDataModule1;

// The windows the run measures, built from the program's own classes. Each is created and
// shown once; a measured step is only the work the user waits for.

// Saves a picture of a window to path (PNG); false when it could not be written.
bool saveScreenshot(QWidget *window, const QString &path);

// What a user waits for when a window opens: from building it to its first complete picture with
// its rows.
struct WindowOpen
{
    double ms = 0;
    int rows = 0;
};
// A new project list, as the project tile opens it.
WindowOpen openOverview(TDataModule1 &dataModule);
// A new receipt ledger, as after the project chooser's OK: built, its project header read, shown
// (it lists today's receipts), then the range listed as the date range dialog's OK does.
WindowOpen openLedger(TDataModule1 &dataModule, int projectId, const QDate &from, const QDate &to);

// Rows as the fetch floor's loop takes them from the client library: the server's bytes of
// every field, row by row, and the columns' names.
struct FetchedRows
{
    QStringList names;
    QVector<QByteArray> cells; // names.size() a row
};
// The floor of a list window: a bare QTableView window of the given size over a model of the
// rows `fetch` reads, from building it to its first complete picture with its rows.
WindowOpen openBareTable(const std::function<void(FetchedRows &)> &fetch, const QSize &size);

// The project list window: its statement, fetched into its grid with the footer sums.
class OverviewScene
{
public:
    explicit OverviewScene(TDataModule1 &dataModule);
    ~OverviewScene();
    // The statement as the window runs it (no parameters).
    QString statement() const;
    // Runs the statement again and shows the rows and footer; returns the rows shown.
    int load();
    QString footerText() const;
    QWidget *window() const;
    // Of the last load, the time spent after the rows were read: updates and painting.
    double lastPaintMs() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The receipt ledger window of one project, with its footer and search panel.
class LedgerScene
{
public:
    LedgerScene(TDataModule1 &dataModule, int projectId);
    ~LedgerScene();
    QString statement() const;
    // The statement's parameters for a range, by name, as the window binds them.
    Bindings parameters(const QDate &from, const QDate &to) const;
    // Load_Data for the range, then the rows and footer are shown; returns the rows shown.
    int load(const QDate &from, const QDate &to);
    QString footerText() const;
    // Puts a text into the search box as the user types it (its pause's timer starts; nothing is
    // searched yet).
    void typeSearch(const QString &text);
    // Enter in the search box, until the search has finished and the picture is complete; returns
    // the rows left.
    int searchOnEnter();
    // The box empty and every row shown again (not timed: what comes before a search).
    void clearSearch();
    // The texts the filter matches against, row by row (every shown column of a row).
    QList<QStringList> shownTexts() const;
    // How the filter compares.
    Qt::CaseSensitivity filterCase() const;
    // A click on a column's caption, where the user clicks it (the column scrolled into view
    // first), until the sort has finished and the picture is complete; returns the rows shown.
    int clickCaption(const QString &field);
    // The list's own order again (not timed: what comes before a click).
    void resetOrder();
    // The sort's own work for a column, without showing it: the order of the rows.
    int sortedOrder(const QString &field) const;
    // The same with the column's sort keys built afresh, as the first sort by a column builds them.
    int sortedOrderFromScratch(const QString &field) const;
    // The dataset row shown first.
    int firstShownRow() const;
    // A column's values, row by row, for the peers of the sort.
    QVector<QVariant> values(const QString &field) const;
    // Every row selected, as Ctrl+A does, until the status line shows their sums and the picture
    // is complete; returns the status line. clearSelection() leaves the focused row alone selected.
    QString selectAll();
    void clearSelection();
    // A click on the window's export entry ("ส่งออก Excel", Ctrl+E), the save dialog answered with path:
    // the rows go into the workbook in batches and the file is written off the window's thread,
    // until the step has finished and the picture is complete. Throws AppError.
    void exportThroughWindow(const QString &path);
    // The same rows and columns as UTF-8 CSV, `perFile` rows to a file (the header in each), as
    // many files as `paths` names. Throws AppError.
    void exportCsv(const QStringList &paths, int perFile);
    QWidget *window() const;
    double lastPaintMs() const;
    // The window's report of its rows, as its print and PDF take it.
    Report report() const;
    // A click on the window's entry "บันทึกเป็น PDF", the save dialog answered with path: the report
    // taken from the grid in batches, laid out and drawn off the window's thread, until the step
    // has finished and the picture is complete. Throws AppError.
    void pdfThroughWindow(const QString &path);

private:
    // A click on a tool panel entry whose step saves a file, the save dialog answered with path,
    // until the step has finished and the picture is complete.
    void throughEntry(const QString &entry, const QString &path);

    struct Impl;
    std::unique_ptr<Impl> d;
};
