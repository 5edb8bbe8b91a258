#pragma once

#include "Fields.h"

#include <QVector>
#include <Qt>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The keys of one dataset column in the grid's order, one for each dataset row: built once from
// the rows and kept until they change, so that a sort reads integers in sequence instead of a
// value out of each row's own allocation.
struct ColumnKeys
{
    // The value's place in the column's order: amounts, numbers and dates by value (sums past
    // one amount's range by their rank), a text by its rank among the column's texts in Thai
    // dictionary order.
    std::vector<qint64> key;
    std::vector<std::uint8_t> empty; // 1: no value, which sorts last in either direction

    // False when goOn() said to stop before the keys were built.
    bool build(const QVector<Row> &rows, int column, FieldType type, const std::function<bool()> &goOn);
};

// A sort of a list's rows as the grid runs it, ready to run on another thread: the rows (shared
// with the dataset, not copied: a change to the dataset meanwhile leaves these as they were) and
// for each key its dataset column, type, direction and the column's keys when they were built
// before. Ties keep the rows' order.
struct RowOrder
{
    struct Key
    {
        int column = -1;
        FieldType type = FieldType::Text;
        Qt::SortOrder order = Qt::AscendingOrder;
        std::shared_ptr<const ColumnKeys> keys; // built by run() when missing
    };
    QVector<Row> rows;
    QVector<Key> keys;
    quint64 generation = 0; // of the model's rows when the sort was prepared
    QVector<int> order;     // the result: dataset rows in the keys' order

    // Builds the keys still missing and sorts; false (and no order) when goOn() said to stop.
    bool run(const std::function<bool()> &goOn);
};
