/*
 * Shows a dataset to Qt's views as a flat, read-only table with its own columns and row order,
 * leaving the dataset's rows where they are. m_map leads from a grid column to a dataset column,
 * m_order from a shown row to a dataset row, and m_position back again; empty order maps mean
 * dataset order. The dataset's signals come in pairs that drive the model's begin and end calls,
 * with the maps updated in between. Row changes raise m_generation, by which finishOrder() refuses
 * a sort prepared on older rows.
 */
#include "TableModel.h"

#include "DateText.h"

#include "Money.h"
#include "MoneyTotal.h"

#include <QDate>
#include <cstdint>
#include <limits>

TableModel::TableModel(QObject *parent) : QAbstractTableModel(parent)
{
    remap();
}

void TableModel::setDataset(Dataset *dataset)
{
    beginResetModel();
    // Raises the generation too, so a sort prepared on the former dataset cannot be finished on
    // the new one.
    rowsChanged();
    if (m_dataset) disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = dataset;
    if (m_dataset) {
        connect(m_dataset, &Dataset::aboutToReset, this, [this] {
            // Until the load is over rowCount() answers 0, so views do not ask for rows that are
            // being replaced.
            m_resetting = true;
            beginResetModel();
        });
        connect(m_dataset, &Dataset::wasReset, this, [this] {
            rowsChanged();
            remap();
            // A load keeps the order the user chose.
            m_order.clear();
            m_position.clear();
            // The order is set directly because finishOrder() compares its length with rowCount(),
            // which is 0 while m_resetting is true. The reset under way already tells the views,
            // so no layout signals are needed.
            if (!m_sortKeys.isEmpty()) setOrder(sortedOrder(m_sortKeys));
            m_resetting = false;
            endResetModel();
        });
        connect(m_dataset, &Dataset::rowAboutToBeRemoved, this, [this](int row) {
            // Looked up while the maps still hold the row; the handler of rowRemoved takes this
            // same place out of m_order.
            m_removing = rowOf(row);
            beginRemoveRows({}, m_removing, m_removing);
        });
        connect(m_dataset, &Dataset::rowRemoved, this, [this](int row) {
            rowsChanged();
            if (!m_order.isEmpty()) {
                m_order.removeAt(m_removing);
                // Dataset rows behind the removed one move up by one. Removing dataset row 0 from
                // the order 2, 0, 1 leaves 2, 1, which becomes 1, 0.
                for (int &d : m_order)
                    if (d > row) --d;
                setOrder(std::move(m_order));
            }
            m_removing = -1;
            endRemoveRows();
        });
        // A sorted list takes a new row at its end, where the clerk sees it.
        connect(m_dataset, &Dataset::rowAboutToBeInserted, this, [this](int row) {
            const int at = m_order.isEmpty() ? row : int(m_order.size());
            beginInsertRows({}, at, at);
        });
        connect(m_dataset, &Dataset::rowInserted, this, [this](int row) {
            rowsChanged();
            if (!m_order.isEmpty()) {
                // Dataset rows from the new one on move down by one before it joins at the end.
                // Inserting dataset row 1 into the order 2, 0, 1 gives 3, 0, 2 and then 3, 0, 2,
                // 1. The new row thus lands at the place announced to beginInsertRows().
                for (int &d : m_order)
                    if (d >= row) ++d;
                m_order.append(row);
                setOrder(std::move(m_order));
            }
            endInsertRows();
        });
        // The rows of a read's later steps come at the end; a sorted list sorts them in once the
        // read has ended (the grid does, as a long step of its own).
        connect(m_dataset, &Dataset::rowsAboutToBeAppended, this, [this](int first, int last) {
            const int at = m_order.isEmpty() ? first : int(m_order.size());
            beginInsertRows({}, at, at + last - first);
        });
        connect(m_dataset, &Dataset::rowsAppended, this, [this](int first, int last) {
            rowsChanged(true);
            // At the end of the order, each in its own place: the map of the rows before stays.
            if (!m_order.isEmpty()) {
                for (int d = first; d <= last; ++d) {
                    m_position.append(int(m_order.size()));
                    m_order.append(d);
                }
            }
            // The columns' extremes take in each step's rows as they come, so that none is read
            // again at the end.
            for (auto it = m_extremes.begin(); it != m_extremes.end(); ++it)
                extendExtremes(it.key(), it.value());
            endInsertRows();
        });
        connect(m_dataset, &Dataset::rowUpdated, this, [this](int row) {
            // Cached sort keys and extremes may hold the old value, so both are dropped. The row
            // itself stays at its place in the order, even if its new value would sort elsewhere.
            rowsChanged();
            const int at = rowOf(row);
            if (columnCount() > 0 && at >= 0) Q_EMIT dataChanged(index(at, 0), index(at, columnCount() - 1));
        });
        connect(m_dataset, &QObject::destroyed, this, [this] {
            beginResetModel();
            rowsChanged();
            m_map.clear();
            m_order.clear();
            m_position.clear();
            endResetModel();
        });
    }
    remap();
    endResetModel();
}

void TableModel::setColumns(const QList<GridColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    // Sort keys name grid columns by number, which would point at other fields under the new
    // columns.
    m_sortKeys.clear();
    m_order.clear();
    m_position.clear();
    remap();
    endResetModel();
}

void TableModel::setBands(const QList<GridBand> &bands)
{
    m_bands = bands;
    if (columnCount() > 0) Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// Sort keys are cached for whole columns, so they go stale with any change. Appended rows leave
// the earlier ones untouched: the extremes then stay, to be extended, and m_changes does not move.
void TableModel::rowsChanged(bool appended)
{
    ++m_generation;
    m_columnKeys.clear();
    if (appended) return;
    ++m_changes;
    m_extremes.clear();
}

void TableModel::remap()
{
    m_cells = CellText();
    m_map.clear();
    if (!m_dataset) return;
    if (m_columns.isEmpty()) {
        for (int c = 0; c < m_dataset->columnCount(); ++c)
            m_map.append(c);
        return;
    }
    // m_map gets one entry for each grid column, in the same order. The readers below take a
    // negative entry as a column without data.
    for (const GridColumn &col : std::as_const(m_columns))
        m_map.append(m_dataset->indexOf(col.field));
}

int TableModel::datasetColumn(int column) const
{
    return column >= 0 && column < m_map.size() ? m_map[column] : -1;
}

int TableModel::columnOf(const QString &field) const
{
    if (m_columns.isEmpty()) return m_dataset ? m_dataset->indexOf(field) : -1;
    for (int c = 0; c < m_columns.size(); ++c) {
        if (m_columns[c].field == field) return c;
    }
    return -1;
}

QString TableModel::caption(int column) const
{
    if (m_columns.isEmpty()) {
        const int d = datasetColumn(column);
        return d >= 0 ? m_dataset->column(d).name : QString();
    }
    if (column < 0 || column >= m_columns.size()) return QString();
    const GridColumn &c = m_columns[column];
    // A column without a caption of its own takes that of its band, if it has a valid one.
    if (!c.caption.isEmpty() || c.band < 0 || c.band >= m_bands.size()) return c.caption;
    return m_bands[c.band].caption;
}

FieldType TableModel::fieldType(int column) const
{
    const int d = datasetColumn(column);
    return d >= 0 && m_dataset ? m_dataset->column(d).type : FieldType::Text;
}

QVariant TableModel::rawValue(int row, int column) const
{
    const int d = datasetColumn(column);
    if (d < 0 || !m_dataset || row < 0 || row >= m_dataset->rowCount()) return QVariant();
    return m_dataset->value(datasetRow(row), d);
}

QString TableModel::format(const QVariant &raw, FieldType type) const
{
    return m_cells.format(raw, type);
}

// Reads only the rows from e.rows on, so e must already cover the rows before that. Null cells are
// skipped and leave the extremes as they are.
void TableModel::extendExtremes(int d, Extremes &e) const
{
    const int rows = m_dataset ? m_dataset->rowCount() : 0;
    // Fewer rows than were read means the extremes may come from rows now gone, so the count
    // starts again from the first row; only the type is kept.
    if (e.rows > rows) {
        const FieldType kept = e.type;
        e = Extremes();
        e.type = kept;
    }
    const FieldType type = e.type;
    const QMetaType moneyType = QMetaType::fromType<Money>();
    const QMetaType totalType = QMetaType::fromType<MoneyTotal>();
    const QMetaType dateType = QMetaType::fromType<QDate>();
    for (int r = e.rows; r < rows; ++r) {
        const QVariant &v = m_dataset->value(r, d);
        const QMetaType t = v.metaType();
        if (v.isNull()) continue;
        if (type == FieldType::Date) {
            e.high = qMax(e.high, t == dateType ? static_cast<const QDate *>(v.constData())->toJulianDay()
                                                : v.toDate().toJulianDay());
            continue;
        }
        // Values of the expected types are read in place, which spares a conversion for each cell.
        // The casts hold only because the exact type was compared first.
        qint64 x;
        if (t == moneyType)
            x = static_cast<const Money *>(v.constData())->units();
        else if (t == totalType) {
            // Sums past one amount's range are few; each is measured by its own text.
            const QString text = format(v, type);
            if (text.size() > e.widestTotal.size()) e.widestTotal = text;
            continue;
        } else if (t.id() == QMetaType::Int)
            x = *static_cast<const int *>(v.constData());
        else if (t.id() == QMetaType::LongLong)
            x = *static_cast<const qlonglong *>(v.constData());
        else
            x = v.toLongLong();
        e.high = qMax(e.high, x);
        e.low = qMin(e.low, x);
    }
    e.rows = rows;
}

// Gives the longest text of a column without formatting every cell, judged by the number of
// characters. Text columns have no such shortcut and get an empty string.
QString TableModel::widestText(int column) const
{
    const int d = datasetColumn(column);
    if (d < 0 || !m_dataset) return QString();
    const FieldType type = fieldType(column);
    if (type == FieldType::Text) return QString();
    // The extremes of the rows seen before still hold; only rows added since are read.
    Extremes &e = m_extremes[d];
    e.type = type;
    extendExtremes(d, e);
    if (type == FieldType::Date) {
        // Day and month of two digits make the longest text; the year's digits are as many for
        // every date kept.
        if (e.high == std::numeric_limits<qint64>::min()) return QString();
        // A latest date of 3 May 2024 is therefore measured as 28 December 2024.
        return DateText::format(QDate(QDate::fromJulianDay(e.high).year(), 12, 28), m_cells.locale());
    }
    // The longest text belongs to the largest or the smallest value.
    if (e.high < e.low) return e.widestTotal;
    const bool money = type == FieldType::Money;
    const QString a =
        money ? format(QVariant::fromValue(Money::fromUnits(e.high)), type) : QString::number(e.high);
    const QString b =
        money ? format(QVariant::fromValue(Money::fromUnits(e.low)), type) : QString::number(e.low);
    // Both ends are needed because of the minus sign and its digits: with 950 as the highest
    // number and -12000 as the lowest, the lowest is longer, 6 characters against 3.
    const QString &widest = b.size() > a.size() ? b : a;
    return e.widestTotal.size() > widest.size() ? e.widestTotal : widest;
}

bool TableModel::shownTextContains(int row, int column, QStringView text, Qt::CaseSensitivity cs) const
{
    const int d = datasetColumn(column);
    if (d < 0 || !m_dataset || row < 0 || row >= m_dataset->rowCount()) return false;
    return m_cells.contains(m_dataset->value(datasetRow(row), d), fieldType(column), text, cs);
}

// Without a map the row comes back unchecked, even if out of range; with one, a row out of range
// gives -1.
int TableModel::datasetRow(int row) const
{
    if (m_order.isEmpty()) return row;
    return row >= 0 && row < m_order.size() ? m_order[row] : -1;
}

int TableModel::rowOf(int datasetRow) const
{
    if (m_position.isEmpty()) return datasetRow;
    return datasetRow >= 0 && datasetRow < m_position.size() ? m_position[datasetRow] : -1;
}

// A negative column clears the sort and brings back the dataset's order.
void TableModel::sort(int column, Qt::SortOrder order)
{
    setSortKeys(column < 0 ? QList<SortKey>() : QList<SortKey>{{column, order}});
}

void TableModel::setSortKeys(const QList<SortKey> &keys)
{
    QList<SortKey> valid;
    for (const SortKey &k : keys)
        if (k.column >= 0 && k.column < columnCount()) valid.append(k);
    if (valid.isEmpty()) {
        m_sortKeys.clear();
        applyOrder({});
        return;
    }
    RowOrder sorted = prepareOrder(valid);
    // This progress callback never asks to stop, so the sort runs through before the call returns.
    sorted.run([] { return true; });
    finishOrder(std::move(sorted), valid);
}

// Collects what a sort needs, stamped with the present generation. Keys kept from an earlier sort
// of a column go along, so they can be used again.
RowOrder TableModel::prepareOrder(const QList<SortKey> &keys) const
{
    RowOrder sorted;
    sorted.generation = m_generation;
    if (!m_dataset) return sorted;
    sorted.rows = m_dataset->rows();
    for (const SortKey &k : keys) {
        const int d = datasetColumn(k.column);
        if (d < 0) continue;
        sorted.keys.append({d, fieldType(k.column), k.order, m_columnKeys.value(d)});
    }
    return sorted;
}

// Keys made from older rows would no longer fit the values, so only those of the present
// generation enter the cache.
void TableModel::keepKeys(const RowOrder &sorted) const
{
    if (sorted.generation != m_generation) return;
    for (const RowOrder::Key &k : sorted.keys)
        if (k.keys) m_columnKeys.insert(k.column, k.keys);
}

bool TableModel::finishOrder(RowOrder &&sorted, const QList<SortKey> &keys)
{
    // An order of another length than the rows would leave some without a place, so it is refused
    // like an outdated one, and the sort in force stays.
    if (sorted.generation != m_generation || sorted.order.size() != rowCount()) return false;
    keepKeys(sorted);
    QList<SortKey> valid;
    for (const SortKey &k : keys)
        if (k.column >= 0 && k.column < columnCount()) valid.append(k);
    // Must be set before applyOrder(), since setOrder() looks at m_sortKeys to decide whether an
    // unchanged order keeps its map.
    m_sortKeys = valid;
    applyOrder(valid.isEmpty() ? QVector<int>() : std::move(sorted.order));
    return true;
}

QVector<int> TableModel::sortedOrder(const QList<SortKey> &keys) const
{
    RowOrder sorted = prepareOrder(keys);
    sorted.run([] { return true; });
    keepKeys(sorted);
    return sorted.order;
}

// The order must hold each dataset row from 0 to its size less one exactly once, as its values
// index m_position. The order 2, 0, 1 gives the positions 1, 2, 0. While sort keys are set, even
// an order that moves nothing keeps its map, so that inserted rows still go to the end.
void TableModel::setOrder(QVector<int> order)
{
    m_order = std::move(order);
    m_position.clear();
    bool identity = true;
    for (qsizetype i = 0; i < m_order.size() && identity; ++i)
        identity = m_order[i] == i;
    // Sorted as the dataset stands (one row, or a sort that moved nothing): no map is kept.
    if (identity && m_sortKeys.isEmpty()) {
        m_order.clear();
        return;
    }
    m_position.resize(m_order.size());
    for (qsizetype i = 0; i < m_order.size(); ++i)
        m_position[m_order[i]] = int(i);
}

void TableModel::applyOrder(QVector<int> order)
{
    if (order.isEmpty() && m_order.isEmpty()) return;
    // Emitted before the persistent indexes are listed, because listeners such as a proxy model
    // may create theirs in answer to it.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    QVector<int> rows;
    rows.reserve(from.size());
    // Persistent indexes, such as those of a selection, know shown rows. They are turned into
    // dataset rows under the old order and back into shown rows under the new one, so setOrder()
    // must come in between. Going from dataset order to 2, 0, 1, an index on row 2 moves to row 0.
    for (const QModelIndex &i : from)
        rows.append(datasetRow(i.row()));
    setOrder(std::move(order));
    QModelIndexList to;
    to.reserve(from.size());
    for (qsizetype i = 0; i < from.size(); ++i)
        to.append(rows[i] >= 0 ? index(rowOf(rows[i]), from[i].column()) : QModelIndex());
    changePersistentIndexList(from, to);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

bool TableModel::amountMatches(int row, int column, QStringView number, std::optional<Money> value) const
{
    const int d = datasetColumn(column);
    if (d < 0 || !m_dataset || row < 0 || row >= m_dataset->rowCount()) return false;
    return m_cells.amountMatches(m_dataset->value(datasetRow(row), d), number, value);
}

QString TableModel::displayText(int row, int column) const
{
    return format(rawValue(row, column), fieldType(column));
}

int TableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_dataset || m_resetting) return 0;
    return m_dataset->rowCount();
}

int TableModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid()) return 0;
    // Columns that were set count even without a dataset; otherwise the dataset's own columns do.
    return m_columns.isEmpty() ? int(m_map.size()) : int(m_columns.size());
}

QVariant TableModel::data(const QModelIndex &index, int role) const
{
    // Also turns away indexes of another model and rows out of range, which during a reset means
    // all rows.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return displayText(index.row(), index.column());
    case RawRole:
        return rawValue(index.row(), index.column());
    case Qt::TextAlignmentRole:
        if (fieldType(index.column()) == FieldType::Money) return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) return QVariant();
    if (section < 0 || section >= columnCount()) return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return caption(section);
    case Qt::TextAlignmentRole:
        if (!m_columns.isEmpty()) return int(m_columns[section].captionAlignment);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

// Promising that no item has children agrees with rowCount(), which gives 0 under a valid parent.
Qt::ItemFlags TableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    // Read-only: records are never edited inside the grid.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
