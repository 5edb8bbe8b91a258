#pragma once

#include "MoneyTotal.h"
#include "TableModel.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <optional>

class BandedHeader;
class Dataset;
class FooterRow;
class GridFilter;
class QAction;
class QHeaderView;
class QLabel;
class QMenu;
class QMimeData;
class QScrollBar;
class QTableView;
class SearchPanel;

// The read-only data grid of the list windows: a table over a Dataset with a row indicator, a
// plain or banded header, an optional search panel above the rows and a footer row of sums.
//
// Focus: the focused row is the dataset's current row, kept in step both ways. After a load
// the dataset's choice stands (the first row; after a refresh the same row when it still
// exists). When the search hides the focused row the first shown row takes the focus, or none
// when nothing is shown; focusedRow() then is -1, so edit and delete never reach a hidden row.
class Grid : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { Plain, Banded };
    static constexpr int DefaultColumnWidth = 100;

    explicit Grid(QWidget *parent = nullptr);

    void setDataset(Dataset *dataset);
    Dataset *dataset() const;

    void setKind(Kind kind);
    Kind kind() const;
    // Bands only count for a banded grid. Column widths follow the columns and bands: a band
    // with a width scales its columns to fill it; without one it is as wide as its columns.
    // After each load an id, date or money column grows (never shrinks) to show its caption,
    // its widest value and its footer total in full; text columns keep their width and show
    // their full text in a tooltip.
    void setColumns(const QList<GridColumn> &columns, const QList<GridBand> &bands = {});
    // The fields whose Money values the footer sums.
    void setFooterSums(const QStringList &fields);
    void setSearchPanelVisible(bool visible);
    bool isSearchPanelVisible() const;

    // The dataset row of the focused shown row, or -1.
    int focusedRow() const;
    // Focuses a dataset row; false (and nothing changes) when the row is not shown.
    bool setFocusedRow(int datasetRow);

    // The model's columns that are shown (not hidden), in the order shown.
    QList<int> shownColumns() const;

    // The rows as shown: after the search, in the grid's order.
    int shownRowCount() const;
    int datasetRow(int shownRow) const;

    // The order of the rows. A click on a column's caption sorts by it, a second click reverses,
    // a third returns to the list's own order; Shift+click adds the column as a further key (and
    // then reverses and removes it). The focused row stays focused and in view.
    void setSortKeys(const QList<SortKey> &keys);
    QList<SortKey> sortKeys() const;
    void sortClick(int column, bool addKey);

    // Several rows can be selected (click, Shift and Ctrl with the mouse and the arrows, Ctrl+A);
    // the focused row is the one edit and delete act on. The selected rows as dataset rows, in the
    // order shown.
    QVector<int> selectedRows() const;
    // The exact sum of a column's amounts over the selected rows.
    MoneyTotal selectionSum(int column) const;

    // The line under the rows: with more than one row selected "เลือก N รายการ" and the sum of
    // each shown money column over them; otherwise the number of rows listed.
    void setStatusLineVisible(bool visible);
    QLabel *statusLine() const { return m_status; }
    void updateStatusLine();

    // The selected rows as the clipboard takes them: the shown columns in the shown order under a
    // line of their captions, as tab-separated text (amounts as plain numbers with a dot, so a
    // spreadsheet in any locale reads them) and as an HTML table (amounts as shown, marked as
    // numbers).
    QMimeData *selectionMimeData() const;
    // Puts them on the clipboard (Ctrl+C, the rows' context menu "คัดลอก").
    void copySelection();
    QAction *copyAction() const { return m_copy; }

    // The columns as the user arranged them: order (plain grids; a banded grid keeps its bands
    // together), widths and hidden columns. A load keeps them. The state is what the settings keep.
    QByteArray layoutState() const;
    // False (and nothing changes) for a state of other columns.
    bool restoreLayoutState(const QByteArray &state);
    // Every column shown, in its own order and width.
    void restoreDefaultLayout();
    // The menu of the columns (on the header, and under the rows' menu): each column with a check
    // mark to show or hide it, then "คืนค่าเริ่มต้น". The last column shown cannot be hidden.
    QMenu *columnsMenu(QWidget *parent) const;

    // Columns that give up width, down to a minimum, while the columns are wider than the rows'
    // area (their full text is in the tooltip); they take it back, up to the width they were
    // given or the user set, as the area grows. Other columns keep theirs.
    void setShrinkableColumns(const QStringList &fields, int minimumWidth);

    // Leading columns that stay on the left while the others scroll sideways (a spreadsheet's
    // frozen panes): a second view over the same rows and selection, laid over the rows' left
    // edge while they are scrolled, its header and the footer's cells with it. They freeze only
    // while they take at most half of the rows' width.
    void setFrozenColumns(const QStringList &fields);
    QTableView *frozenView() const { return m_frozen; }
    BandedHeader *frozenHeader() const { return m_frozenHeader; }

    // Text columns that hold codes and references (a project's code, a requisition number): a
    // printout writes each whole on one line, as it does numbers and dates. The leading ids and
    // codes of the shown columns name the row: a printout too wide for its page repeats them on
    // each page across.
    void setCodeColumns(const QStringList &fields);
    bool isCodeColumn(int column) const { return m_codes.contains(column); }

    // A letter or digit typed in the rows goes to the first shown row whose text in this column
    // starts with what was typed (-1: the current column, as Qt does).
    void setTypeToFindColumn(int column);

    // "แสดงเพียง N รายการ เนื่องจากยกเลิกการอ่านข้อมูล" when the last read was cancelled, else empty.
    QString partialText() const;
    // The line a print or export of such a list carries in its heading.
    static QString incompleteHeading(const QString &partialText);
    // A count as the list's texts write it, with thousands separators.
    static QString groupedCount(int n);

    // Filters at once, as the search panel does after its pause, searching the shown columns.
    void applySearch(const QString &text);

    // A sort or a search of a long list is a long step: given to a runner that runs it off the
    // window's thread while the window goes on answering, with a progress line and a cancel (the
    // list window's). The work reports its progress with a text and hears whether to go on; the
    // runner answers the work's answer (false: stopped). Without a runner, or for a list shorter
    // than StepRowsAtOnce, the grid runs the step at once.
    //
    // What the user asks while a step runs is kept, the latest of each kind: a click on a caption
    // or a new search stops a step of its own kind and the grid goes on to what was asked last,
    // then to the other. A cancel (Escape, "ยกเลิก") leaves the order and the search as they were
    // and drops what was asked meanwhile. While steps are held (another long step of the window
    // is under way) what is asked waits until runPendingSteps().
    using StepProgress = std::function<bool(const QString &)>;
    using StepWork = std::function<bool(const StepProgress &)>;
    using StepRunner = std::function<bool(const StepWork &)>;
    static constexpr int StepRowsAtOnce = 20000;
    void setStepRunner(StepRunner runner, std::function<bool()> held);
    StepRunner stepRunner() const { return m_runner; }
    std::function<bool()> stepsHeld() const { return m_stepsHeld; }
    bool isStepping() const { return m_step != Step::None; }
    void runPendingSteps();

    TableModel *model() const { return m_model; }
    GridFilter *filter() const { return m_filter; }
    QTableView *view() const { return m_view; }
    BandedHeader *header() const { return m_header; }
    FooterRow *footer() const { return m_footer; }
    SearchPanel *searchPanel() const { return m_search; }

Q_SIGNALS:
    void focusedRowChanged(int datasetRow);
    // A double-click on a data cell (after it took the focus).
    void cellDoubleClicked(int datasetRow);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Step { None, Sort, Search };
    bool runStep(Step step, int rows, const StepWork &work);
    // False when the user cancelled.
    bool sortNow(const QList<SortKey> &keys);
    bool searchNow(const QString &text);
    void sorted();
    // The shown columns changed: a search in force looks in them.
    void noteShownColumns();
    QVector<int> shownColumnsVector() const;
    void updateRowHeight();
    void applyWidths();
    void fitWidths();
    void fitToView();
    void rememberWidths();
    void syncFocus(bool keepViewCurrent);
    void focusShown(const QModelIndex &proxyIndex);
    void onViewCurrentChanged(const QModelIndex &current);
    void announce(int row);
    void onDoubleClicked(const QModelIndex &index);
    void showRowsMenu(QWidget *viewport, const QPoint &at);
    void showColumnsMenu(QHeaderView *header, const QPoint &at);
    void placeFrozen();

    TableModel *m_model;
    GridFilter *m_filter;
    QTableView *m_view;
    BandedHeader *m_header;
    FooterRow *m_footer;
    SearchPanel *m_search;
    QTableView *m_frozen = nullptr;
    BandedHeader *m_frozenHeader = nullptr;
    bool m_placingFrozen = false;
    QScrollBar *m_hbar;
    QLabel *m_status;
    QAction *m_copy;
    QPointer<Dataset> m_dataset;
    QByteArray m_layout; // the header's state, carried across loads
    QVector<int> m_shrinkable;
    QVector<int> m_codes;
    QHash<int, int> m_natural; // a shrinkable column's width before it gave some up
    int m_shrinkMinimum = 0;
    bool m_fitting = false;
    int m_busy = 0; // model updates in progress: the view's current follows them, not the user
    bool m_syncing = false;
    bool m_columnsChanged = false; // new columns take their own widths, not the old ones
    int m_announced = -2;
    StepRunner m_runner;
    std::function<bool()> m_stepsHeld;
    Step m_step = Step::None;
    std::atomic<bool> m_superseded = false; // a newer wish of the running step's kind came
    std::optional<QList<SortKey>> m_wantedKeys;
    std::optional<QString> m_wantedSearch;
    QList<SortKey> m_sortingKeys; // of the sort under way
    bool m_resorting = false;     // the wanted keys sort in a read's later rows
};
