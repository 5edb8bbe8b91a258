#pragma once

#include "MoneyTotal.h"

#include <QVector>
#include <QWidget>

class QTableView;
class GridFilter;
class TableModel;

// The row of column totals under the grid's rows, aligned with the columns (it follows column
// widths and horizontal scrolling). Each summed column shows the exact sum of its amounts (and
// totals) over the rows the grid currently shows, in the money format (rounded half away from
// zero to two decimals), at any size; a sum too large to show says so in its own cell. Sums are worked out
// again only when the shown rows changed and someone looks.
class FooterRow : public QWidget
{
    Q_OBJECT
public:
    FooterRow(QTableView *view, GridFilter *filter, TableModel *model, QWidget *parent = nullptr);

    // Grid columns to sum; other columns stay empty.
    void setSumColumns(const QVector<int> &columns);
    // The grid's frozen columns: while their view shows, their cells stay on the left with it.
    void setFrozenView(QTableView *frozen);
    const QVector<int> &sumColumns() const { return m_columns; }

    // While the rows are still coming in, each summed column shows "…" and nothing is summed.
    void setPending(bool pending);
    bool isPending() const { return m_pending; }
    // A line the footer's tooltip and description give before the totals (empty: none).
    void setNote(const QString &note);
    const QString &note() const { return m_note; }

    bool hasSum(int column) const;
    MoneyTotal sum(int column) const;
    // The shown text under a column (empty where nothing is summed).
    QString text(int column) const;
    // The grid column under a point of the footer, or -1.
    int columnAt(const QPoint &pos) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    // A total shows in full in its tooltip, as a data cell does.
    bool event(QEvent *event) override;

private:
    void invalidate();
    void compute() const;
    int viewportOrigin() const;

    QTableView *m_view;
    QTableView *m_frozen = nullptr;
    GridFilter *m_filter;
    TableModel *m_model;
    QVector<int> m_columns;
    mutable QVector<MoneyTotal> m_sums;    // of the rows shown
    mutable QVector<MoneyTotal> m_allSums; // of every row, as m_summed and m_changesSeen say
    mutable bool m_dirty = true;
    // m_allSums hold every row of the first m_summed, as the model's rows stood after that many of
    // its changes (a read's later steps only add rows at the end).
    mutable bool m_summedAll = false;
    mutable int m_summed = 0;
    mutable quint64 m_changesSeen = 0;
    bool m_pending = false;
    QString m_note;
};
