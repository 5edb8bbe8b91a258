/*
 * Fills a list with the dataset row behind each row the grid shows, and starts over when the
 * view's model reports changed rows or order while pace() let events in.
 */
#include "ShownRows.h"

#include "Grid.h"

#include <QAbstractItemModel>
#include <QScopeGuard>
#include <QTableView>

bool shownDatasetRows(const Grid &grid, QVector<int> *rows, const StepPace &pace)
{
    const QAbstractItemModel *shown = grid.view()->model();
    bool changed = false;
    const auto change = [&changed] { changed = true; };
    QList<QMetaObject::Connection> watch;
    if (pace) {
        watch << QObject::connect(shown, &QAbstractItemModel::layoutChanged, change)
              << QObject::connect(shown, &QAbstractItemModel::modelReset, change)
              << QObject::connect(shown, &QAbstractItemModel::rowsInserted, change)
              << QObject::connect(shown, &QAbstractItemModel::rowsRemoved, change)
              << QObject::connect(shown, &QAbstractItemModel::rowsMoved, change);
    }
    // The connections write to a local variable, so they must be gone on every way out, the early
    // return included.
    const auto unwatch = qScopeGuard([&watch] {
        for (const QMetaObject::Connection &c : std::as_const(watch))
            QObject::disconnect(c);
    });
    for (;;) {
        changed = false;
        const int count = grid.shownRowCount();
        rows->resize(count);
        StepBatch batch;
        int r = 0;
        for (; r < count && !changed; ++r) {
            (*rows)[r] = grid.datasetRow(r);
            // Stopping here leaves rows at its full size but filled only up to this row.
            if (pace && batch.over(r + 1) && !pace(r + 1, count)) return false;
        }
        if (!changed) return true;
    }
}
