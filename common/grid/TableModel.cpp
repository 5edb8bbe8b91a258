#include "TableModel.h"

#include "DateText.h"

#include "Money.h"
#include "MoneyText.h"
#include "MoneyTotal.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QDate>
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <numeric>
#include <vector>

TableModel::TableModel(QObject *parent) : QAbstractTableModel(parent)
{
    remap();
}

void TableModel::setDataset(Dataset *dataset)
{
    beginResetModel();
    if (m_dataset) disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = dataset;
    if (m_dataset) {
        connect(m_dataset, &Dataset::aboutToReset, this, [this] {
            m_resetting = true;
            beginResetModel();
        });
        connect(m_dataset, &Dataset::wasReset, this, [this] {
            remap();
            // A load keeps the order the user chose.
            m_order.clear();
            m_position.clear();
            if (!m_sortKeys.isEmpty()) setOrder(sortedOrder(m_sortKeys));
            m_resetting = false;
            endResetModel();
        });
        connect(m_dataset, &Dataset::rowAboutToBeRemoved, this, [this](int row) {
            m_removing = rowOf(row);
            beginRemoveRows({}, m_removing, m_removing);
        });
        connect(m_dataset, &Dataset::rowRemoved, this, [this](int row) {
            if (!m_order.isEmpty()) {
                m_order.removeAt(m_removing);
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
            if (!m_order.isEmpty()) {
                for (int &d : m_order)
                    if (d >= row) ++d;
                m_order.append(row);
                setOrder(std::move(m_order));
            }
            endInsertRows();
        });
        // The rows of a read's later steps come at the end; a sorted list sorts them in once the
        // read has ended.
        connect(m_dataset, &Dataset::rowsAboutToBeAppended, this, [this](int first, int last) {
            const int at = m_order.isEmpty() ? first : int(m_order.size());
            beginInsertRows({}, at, at + last - first);
        });
        connect(m_dataset, &Dataset::rowsAppended, this, [this](int first, int last) {
            if (!m_order.isEmpty()) {
                for (int d = first; d <= last; ++d)
                    m_order.append(d);
                setOrder(std::move(m_order));
            }
            endInsertRows();
        });
        connect(m_dataset, &Dataset::readFinished, this, [this] {
            if (!m_sortKeys.isEmpty()) applyOrder(sortedOrder(m_sortKeys));
        });
        connect(m_dataset, &Dataset::rowUpdated, this, [this](int row) {
            const int at = rowOf(row);
            if (columnCount() > 0 && at >= 0) Q_EMIT dataChanged(index(at, 0), index(at, columnCount() - 1));
        });
        connect(m_dataset, &QObject::destroyed, this, [this] {
            beginResetModel();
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

void TableModel::remap()
{
    m_locale = QLocale();
    const QString dp = m_locale.decimalPoint();
    m_decimalPoint = dp.isEmpty() ? QLatin1Char('.') : dp[0];
    m_groupSeparator = m_locale.groupSeparator();
    m_dateTexts.clear();
    m_map.clear();
    if (!m_dataset) return;
    if (m_columns.isEmpty()) {
        for (int c = 0; c < m_dataset->columnCount(); ++c)
            m_map.append(c);
        return;
    }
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
    if (raw.isNull()) return QString();
    switch (type) {
    case FieldType::Money:
        if (raw.metaType() == QMetaType::fromType<MoneyTotal>())
            return raw.value<MoneyTotal>().toDisplayString(m_decimalPoint, m_groupSeparator);
        return raw.value<Money>().toDisplayString(m_decimalPoint, m_groupSeparator);
    case FieldType::Date:
        return dateText(raw.toDate());
    case FieldType::Integer:
    case FieldType::BigInt:
        return QString::number(raw.toLongLong());
    case FieldType::Text:
        break;
    }
    return raw.toString();
}

const QString &TableModel::dateText(const QDate &date) const
{
    auto it = m_dateTexts.constFind(date.toJulianDay());
    if (it == m_dateTexts.constEnd())
        it = m_dateTexts.insert(date.toJulianDay(), DateText::format(date, m_locale));
    return *it;
}

QString TableModel::widestText(int column) const
{
    const int d = datasetColumn(column);
    if (d < 0 || !m_dataset) return QString();
    const FieldType type = fieldType(column);
    const int rows = m_dataset->rowCount();
    // Values are read in their stored type; a list of 100,000 rows is scanned in a few
    // milliseconds this way.
    const QMetaType moneyType = QMetaType::fromType<Money>();
    const QMetaType totalType = QMetaType::fromType<MoneyTotal>();
    const QMetaType dateType = QMetaType::fromType<QDate>();
    switch (type) {
    case FieldType::Money:
    case FieldType::Integer:
    case FieldType::BigInt: {
        // The longest text belongs to the largest or the smallest value.
        qint64 high = std::numeric_limits<qint64>::min();
        qint64 low = std::numeric_limits<qint64>::max();
        // Sums past one amount's range are few; each is measured by its own text.
        QString widestTotal;
        for (int r = 0; r < rows; ++r) {
            const QVariant &v = m_dataset->value(r, d);
            const QMetaType t = v.metaType();
            qint64 x;
            if (t == moneyType)
                x = static_cast<const Money *>(v.constData())->units();
            else if (t == totalType) {
                const QString text = format(v, type);
                if (text.size() > widestTotal.size()) widestTotal = text;
                continue;
            } else if (t.id() == QMetaType::Int)
                x = *static_cast<const int *>(v.constData());
            else if (t.id() == QMetaType::LongLong)
                x = *static_cast<const qlonglong *>(v.constData());
            else if (v.isNull())
                continue;
            else
                x = v.toLongLong();
            if (x > high) high = x;
            if (x < low) low = x;
        }
        if (high < low) return widestTotal;
        const bool money = type == FieldType::Money;
        const QString a =
            money ? format(QVariant::fromValue(Money::fromUnits(high)), type) : QString::number(high);
        const QString b =
            money ? format(QVariant::fromValue(Money::fromUnits(low)), type) : QString::number(low);
        const QString &widest = b.size() > a.size() ? b : a;
        return widestTotal.size() > widest.size() ? widestTotal : widest;
    }
    case FieldType::Date: {
        // Day and month of two digits make the longest text; the year's digits are as many for
        // every date kept.
        qint64 latest = std::numeric_limits<qint64>::min();
        for (int r = 0; r < rows; ++r) {
            const QVariant &v = m_dataset->value(r, d);
            if (v.metaType() == dateType)
                latest = qMax(latest, static_cast<const QDate *>(v.constData())->toJulianDay());
            else if (!v.isNull())
                latest = qMax(latest, v.toDate().toJulianDay());
        }
        if (latest == std::numeric_limits<qint64>::min()) return QString();
        return DateText::format(QDate(QDate::fromJulianDay(latest).year(), 12, 28), m_locale);
    }
    case FieldType::Text:
        break;
    }
    return QString();
}

namespace {

// Writes the digits of value backwards, ending just before end; returns where they start.
char16_t *digitsBefore(char16_t *end, std::uint64_t value)
{
    do {
        *--end = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    return end;
}

} // namespace

bool TableModel::shownTextContains(int row, int column, QStringView text, Qt::CaseSensitivity cs) const
{
    const int d = datasetColumn(column);
    if (d < 0 || !m_dataset || row < 0 || row >= m_dataset->rowCount()) return false;
    const QVariant &raw = m_dataset->value(datasetRow(row), d);
    if (raw.isNull()) return text.isEmpty();
    const FieldType type = fieldType(column);
    const QMetaType t = raw.metaType();
    // Large enough for any 64-bit amount or number with its separators and sign.
    char16_t buffer[64];
    char16_t *const end = buffer + std::size(buffer);
    switch (type) {
    case FieldType::Money: {
        if (t != QMetaType::fromType<Money>() || m_groupSeparator.size() > 1) break;
        // As the money format writes it, into the buffer.
        const std::int64_t units = static_cast<const Money *>(raw.constData())->units();
        const char16_t *p = MoneyText::writeBackwards(end, MoneyText::magnitudeOf(units), units < 0,
                                                      m_decimalPoint, m_groupSeparator);
        return QStringView(p, end).contains(text, cs);
    }
    case FieldType::Integer:
    case FieldType::BigInt: {
        const qint64 v = t.id() == QMetaType::Int        ? *static_cast<const int *>(raw.constData())
                         : t.id() == QMetaType::LongLong ? *static_cast<const qlonglong *>(raw.constData())
                                                         : raw.toLongLong();
        char16_t *p = digitsBefore(end, v < 0 ? std::uint64_t(-(v + 1)) + 1 : std::uint64_t(v));
        if (v < 0) *--p = u'-';
        return QStringView(p, end).contains(text, cs);
    }
    case FieldType::Date: {
        const QDate date =
            t == QMetaType::fromType<QDate>() ? *static_cast<const QDate *>(raw.constData()) : raw.toDate();
        return dateText(date).contains(text, cs);
    }
    case FieldType::Text:
        if (t.id() == QMetaType::QString)
            return static_cast<const QString *>(raw.constData())->contains(text, cs);
        break;
    }
    return format(raw, type).contains(text, cs);
}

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

void TableModel::sort(int column, Qt::SortOrder order)
{
    setSortKeys(column < 0 ? QList<SortKey>() : QList<SortKey>{{column, order}});
}

void TableModel::setSortKeys(const QList<SortKey> &keys)
{
    QList<SortKey> valid;
    for (const SortKey &k : keys)
        if (k.column >= 0 && k.column < columnCount()) valid.append(k);
    m_sortKeys = valid;
    applyOrder(valid.isEmpty() ? QVector<int>() : sortedOrder(valid));
}

const QVariant &TableModel::cell(int datasetRow, int column) const
{
    return m_dataset->value(datasetRow, datasetColumn(column));
}

QVector<int> TableModel::sortedOrder(const QList<SortKey> &keys) const
{
    const int rows = m_dataset ? m_dataset->rowCount() : 0;
    QVector<int> order(rows);
    std::iota(order.begin(), order.end(), 0);
    // Stable sorts from the last key to the first order by the first key, then the next.
    for (auto k = keys.crbegin(); k != keys.crend(); ++k)
        if (datasetColumn(k->column) >= 0) sortBy(order, *k);
    return order;
}

void TableModel::sortBy(QVector<int> &order, const SortKey &key) const
{
    // Each value becomes a 64-bit key in the column's order (a text its rank among the
    // column's texts), so the sort itself compares integers.
    struct Item
    {
        qint64 key;
        int row;
        int place = 0; // among the values, in the order's sequence: ties go by it
    };
    std::vector<Item> items;
    items.reserve(order.size());
    std::vector<int> empty;
    const FieldType type = fieldType(key.column);
    const QMetaType moneyType = QMetaType::fromType<Money>();
    const QMetaType totalType = QMetaType::fromType<MoneyTotal>();
    const QMetaType dateType = QMetaType::fromType<QDate>();
    if (type == FieldType::Text) {
        // Few texts of a list are distinct (a ledger repeats its payees); each is collated once.
        QHash<QString, int> ids;
        QVector<QString> texts;
        std::vector<int> idOf;
        idOf.reserve(order.size());
        for (const int row : std::as_const(order)) {
            const QVariant &v = cell(row, key.column);
            const QString text = v.metaType().id() == QMetaType::QString
                                     ? *static_cast<const QString *>(v.constData())
                                     : v.toString();
            if (text.isEmpty()) {
                idOf.push_back(-1);
                continue;
            }
            auto it = ids.constFind(text);
            if (it == ids.constEnd()) {
                it = ids.insert(text, int(texts.size()));
                texts.append(text);
            }
            idOf.push_back(*it);
        }
        QCollator collator{QLocale(QLocale::Thai, QLocale::Thailand)};
        std::vector<QCollatorSortKey> sortKeys;
        sortKeys.reserve(texts.size());
        for (const QString &t : std::as_const(texts))
            sortKeys.push_back(collator.sortKey(t));
        std::vector<int> byText(texts.size());
        std::iota(byText.begin(), byText.end(), 0);
        std::sort(byText.begin(), byText.end(),
                  [&](int a, int b) { return sortKeys[a].compare(sortKeys[b]) < 0; });
        // Texts the collator holds equal share a rank, so their rows keep the dataset's order.
        std::vector<qint64> rank(texts.size());
        qint64 r = 0;
        for (size_t i = 0; i < byText.size(); ++i) {
            if (i > 0 && sortKeys[byText[i - 1]].compare(sortKeys[byText[i]]) != 0) ++r;
            rank[byText[i]] = r;
        }
        for (qsizetype i = 0; i < order.size(); ++i) {
            if (idOf[i] < 0)
                empty.push_back(order[i]);
            else
                items.push_back({rank[idOf[i]], order[i], 0});
        }
    } else {
        // Sums past one amount's range compare in 128 bits; a list holds few, so they are ranked.
        std::vector<std::pair<MoneyTotal::Units, size_t>> totals;
        const int column = datasetColumn(key.column);
        const qsizetype count = order.size();
        for (qsizetype i = 0; i < count; ++i) {
            const int row = order[i];
            const QVariant &v = m_dataset->value(row, column);
            const QMetaType t = v.metaType();
            if (v.isNull()) {
                empty.push_back(row);
                continue;
            }
            qint64 x = 0;
            if (t == moneyType)
                x = static_cast<const Money *>(v.constData())->units();
            else if (t == dateType)
                x = static_cast<const QDate *>(v.constData())->toJulianDay();
            else if (t == totalType) {
                const MoneyTotal total = *static_cast<const MoneyTotal *>(v.constData());
                // A total too large to show is larger than any shown.
                totals.push_back(
                    {total.isInRange() ? total.units() : std::numeric_limits<MoneyTotal::Units>::max(),
                     items.size()});
            } else if (t.id() == QMetaType::Int)
                x = *static_cast<const int *>(v.constData());
            else if (t.id() == QMetaType::LongLong)
                x = *static_cast<const qlonglong *>(v.constData());
            else if (type == FieldType::Date)
                x = v.toDate().toJulianDay();
            else
                x = v.toLongLong();
            items.push_back({x, row, 0});
        }
        if (!totals.empty()) {
            // Every value of the column by its 128-bit value, then ranks in that order.
            std::vector<std::pair<MoneyTotal::Units, size_t>> all;
            all.reserve(items.size());
            size_t next = 0;
            for (size_t i = 0; i < items.size(); ++i) {
                if (next < totals.size() && totals[next].second == i)
                    all.push_back({totals[next++].first, i});
                else
                    all.push_back({MoneyTotal::Units(items[i].key), i});
            }
            std::sort(all.begin(), all.end());
            qint64 r = 0;
            for (size_t i = 0; i < all.size(); ++i) {
                if (i > 0 && all[i - 1].first != all[i].first) ++r;
                items[all[i].second].key = r;
            }
        }
    }
    // Ties broken by place make a stable sort, and an unstable sort needs no buffer.
    for (size_t i = 0; i < items.size(); ++i)
        items[i].place = int(i);
    if (key.order == Qt::AscendingOrder)
        std::sort(items.begin(), items.end(), [](const Item &a, const Item &b) {
            return a.key < b.key || (a.key == b.key && a.place < b.place);
        });
    else
        std::sort(items.begin(), items.end(), [](const Item &a, const Item &b) {
            return b.key < a.key || (a.key == b.key && a.place < b.place);
        });
    qsizetype i = 0;
    for (const Item &item : items)
        order[i++] = item.row;
    for (const int row : empty)
        order[i++] = row;
}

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
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    QVector<int> rows;
    rows.reserve(from.size());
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
    const QVariant &raw = m_dataset->value(datasetRow(row), d);
    if (raw.metaType() != QMetaType::fromType<Money>()) return false;
    const std::int64_t units = static_cast<const Money *>(raw.constData())->units();
    if (value && value->units() == units) return true;
    char16_t buffer[64];
    char16_t *const end = buffer + std::size(buffer);
    const char16_t *p = MoneyText::writeBackwards(end, MoneyText::magnitudeOf(units), units < 0,
                                                  m_decimalPoint, QStringView());
    return QStringView(p, end).contains(number);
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
    return m_columns.isEmpty() ? int(m_map.size()) : int(m_columns.size());
}

QVariant TableModel::data(const QModelIndex &index, int role) const
{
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

Qt::ItemFlags TableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    // Read-only: records are never edited inside the grid.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
