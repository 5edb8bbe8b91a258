#pragma once

#include "CellText.h"
#include "Fields.h"
#include "Money.h"
#include "MoneyTotal.h"

#include <QSortFilterProxyModel>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;

// A search's pass over a list's rows, ready to run on another thread: the rows (shared with the
// dataset, not copied), the columns searched with their types, the search and a copy of the way
// cells are shown. Gives whether each dataset row matches, and the sums of the footer's amounts
// over the rows that do (read while the row is at hand, so the window's thread need not).
struct SearchPass
{
    QVector<Row> rows;
    QVector<std::pair<int, FieldType>> columns; // dataset column, type
    CellSearch search;
    CellText cells;
    quint64 generation = 0; // of the model's rows when the pass was prepared
    QVector<int> gridColumns;
    QVector<int> sumGridColumns;     // the grid columns summed
    QVector<int> sumFields;          // their dataset columns (-1: none)
    std::vector<std::uint8_t> found; // the result: 1 for a dataset row that matches
    QVector<MoneyTotal> sums;        // and the sums over those rows, one a summed column

    // Whether any of the columns of a row, as shown, matches the search.
    static bool rowMatches(const Row &row, const QVector<std::pair<int, FieldType>> &columns,
                           const CellSearch &search, const CellText &cells);
    // Adds a row's amounts (Money or MoneyTotal values) of the fields to the sums, one a field.
    static void addAmounts(QVector<MoneyTotal> &sums, const Row &row, const QVector<int> &fields);
    // False (and no result) when progress() said to stop; it hears how many rows are done.
    bool run(const std::function<bool(int done)> &progress);
};

// The grid's search filter, over the grid's TableModel: keeps the rows where any searched column's
// shown text contains the search text (ignoring case; Thai has none); the grid searches its shown
// columns. It never sorts. A search that is a number finds an amount as typed, without its
// separators. A pass over the rows gives each dataset row's answer at once (it may run on another
// thread); the filter then only looks them up, so a sort or a new pass shows in one layout change,
// fast at 1,000,000 rows. Rows added, changed or removed afterwards are answered one by one.
class GridFilter : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit GridFilter(QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *model) override;
    // Searches at once.
    void setSearchText(const QString &text);
    bool isFiltering() const { return !m_search.isEmpty(); }
    QString searchText() const { return m_search.text; }
    // The grid columns searched; all of them until set.
    void setSearchColumns(const QVector<int> &columns);
    QVector<int> searchColumns() const;
    // A pass for a search over the given grid columns, and its end: the rows kept are those that
    // match. False (and nothing changes) when the rows changed since the pass was prepared.
    SearchPass preparePass(const CellSearch &search, const QVector<int> &columns) const;
    bool finishPass(SearchPass &&pass);
    // The grid columns whose amounts a pass sums over the rows it keeps (the footer's).
    void setSumColumns(const QVector<int> &columns);
    // Those sums over the rows kept now, when the last pass gave them for these columns and the
    // rows have not changed since; nothing otherwise.
    std::optional<QVector<MoneyTotal>> keptSums(const QVector<int> &columns) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    // Re-filters in place, as one layout change: re-filtering row range by row range sends a
    // removal signal for every run of hidden rows, and the row header does work on the whole list
    // for each.
    void apply(CellSearch search, QVector<int> columns, std::vector<std::uint8_t> found);
    bool matches(int datasetRow) const;

    CellSearch m_search;
    QVector<int> m_columns;                        // grid columns searched; empty: all
    QVector<std::pair<int, FieldType>> m_searched; // their dataset columns and types
    // By dataset row, from the last pass, and kept up as rows come and go.
    std::vector<std::uint8_t> m_found;
    QVector<int> m_sumColumns;
    // The last pass's sums, for these grid columns, as the rows stood at that generation.
    std::optional<QVector<MoneyTotal>> m_keptSums;
    QVector<int> m_keptSumColumns;
    quint64 m_keptGeneration = 0;
    std::vector<int> m_removing; // dataset rows about to be removed
};

// The search box above the rows. It reports the text about a second after the user stops
// typing (at once on Enter), so a long list is not filtered on every key. Escape clears a
// search at once; only Escape in an empty box goes on to close the window.
class SearchPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int DelayMs = 1000;

    explicit SearchPanel(QWidget *parent = nullptr);

    QLineEdit *edit() const { return m_edit; }
    QString text() const;
    // Puts a text in the box without searching for it (the search in force, after a cancel).
    void setTextQuietly(const QString &text);
    // While this answers true, Escape is not the box's own: it goes on to the window.
    void setEscapePassesWhen(std::function<bool()> when) { m_escapePasses = std::move(when); }

Q_SIGNALS:
    void searchRequested(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_label;
    QLineEdit *m_edit;
    QTimer m_timer;
    std::function<bool()> m_escapePasses;
};
