/*
 * Adapts a Dataset to Qt's item views as a read-only table and turns stored values into the text a
 * cell shows. A table column is translated to a dataset column through one map, which remap()
 * rebuilds when the dataset or the columns change; row numbers are passed on as they are. The
 * dataset's signals become the model's begin and end calls, so each pair must arrive in order
 * around the change. Reading goes from the map to the stored value and then to format(), while
 * searching and width measuring take shortcuts that avoid formatting each cell.
 */
#include "TableModel.h"

#include "DateText.h"

#include "Money.h"
#include "MoneyText.h"
#include "MoneyTotal.h"

#include <QDate>
#include <cstdint>
#include <iterator>
#include <limits>

TableModel::TableModel(QObject *parent) : QAbstractTableModel(parent)
{
    // remap() reads the locale's separators before it looks for a dataset, so format() has them
    // even while no dataset is set.
    remap();
}

void TableModel::setDataset(Dataset *dataset)
{
    beginResetModel();
    // Without this the old dataset's row signals would still drive the model after the switch, and
    // setting the same dataset again would connect every handler twice.
    if (m_dataset) disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = dataset;
    if (m_dataset) {
        connect(m_dataset, &Dataset::aboutToReset, this, [this] {
            // From here until wasReset, rowCount() answers 0, so no view is offered rows that are
            // being replaced.
            m_resetting = true;
            beginResetModel();
        });
        connect(m_dataset, &Dataset::wasReset, this, [this] {
            // The map must fit the new fields and the flag must be down before endResetModel(),
            // because views read the column and row counts again as soon as it signals.
            remap();
            m_resetting = false;
            endResetModel();
        });
        connect(m_dataset, &Dataset::rowAboutToBeRemoved, this,
                [this](int row) { beginRemoveRows({}, row, row); });
        connect(m_dataset, &Dataset::rowRemoved, this, [this](int) { endRemoveRows(); });
        connect(m_dataset, &Dataset::rowAboutToBeInserted, this,
                [this](int row) { beginInsertRows({}, row, row); });
        connect(m_dataset, &Dataset::rowInserted, this, [this](int) { endInsertRows(); });
        connect(m_dataset, &Dataset::rowUpdated, this, [this](int row) {
            // Without columns the last index would be at column -1, which is no valid cell.
            if (columnCount() > 0) Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
        });
        connect(m_dataset, &QObject::destroyed, this, [this] {
            beginResetModel();
            // With an empty map datasetColumn() gives -1 for every column, and rawValue() returns
            // on that before it reaches for the dataset.
            m_map.clear();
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
    remap();
    endResetModel();
}

void TableModel::setBands(const QList<GridBand> &bands)
{
    // Bands change only header text: caption() falls back to the band for a column without a
    // caption of its own. The rows therefore need no reset.
    m_bands = bands;
    if (columnCount() > 0) Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// Rebuilds what depends on the locale, the dataset and the columns. Entry i of m_map is the
// dataset column behind table column i, and a negative entry makes the readers treat that column
// as having no data. Except in the constructor, it runs between the begin and end of a model
// reset, since it can change the column count.
void TableModel::remap()
{
    m_locale = QLocale();
    const QString dp = m_locale.decimalPoint();
    m_decimalPoint = dp.isEmpty() ? QLatin1Char('.') : dp[0];
    m_groupSeparator = m_locale.groupSeparator();
    // Cached date texts were written in the previous locale.
    m_dateTexts.clear();
    m_map.clear();
    if (!m_dataset) return;
    // Without configured columns the dataset's columns are shown one to one, so columnCount() can
    // take the map's size.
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
    return m_dataset->value(row, d);
}

QString TableModel::format(const QVariant &raw, FieldType type) const
{
    // A null value shows as nothing, not as a zero or an invalid date.
    if (raw.isNull()) return QString();
    switch (type) {
    case FieldType::Money:
        // A Money column can also hold MoneyTotal values, which are a type of their own and must
        // be unpacked as such.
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

// Keyed by Julian day, so equal dates share one text. The reference points into the hash and may
// dangle once another date is inserted or remap() clears it; use or copy it at once.
const QString &TableModel::dateText(const QDate &date) const
{
    auto it = m_dateTexts.constFind(date.toJulianDay());
    if (it == m_dateTexts.constEnd())
        it = m_dateTexts.insert(date.toJulianDay(), DateText::format(date, m_locale));
    return *it;
}

// Finds a text to size the column by without formatting every cell: numbers need only their
// extremes, dates only the latest year. Length is counted in characters, not pixels. A Text column
// gives an empty string, as does a column without values.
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
        // The start values are crossed: if no plain number is read, high stays below low and only
        // the totals count.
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
            // For 900, 15 and -250 this ends with high 900 and low -250; the minus makes the
            // second text four characters against three, so it wins.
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
        // No date was found. An invalid date leaves latest alone too, as its Julian day is this
        // same minimum.
        if (latest == std::numeric_limits<qint64>::min()) return QString();
        // Only the year is taken from the data: a latest date of 3 February 2024 is measured as 28
        // December 2024.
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
    // The body runs before the test so that 0 still yields one digit. For 305 it stores 5, 0 and
    // 3, and the function returns the place of the 3.
    do {
        *--end = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    return end;
}

} // namespace

// Searches the text format() would give, but without building a string for the usual stored types.
// Values the shortcuts do not cover leave the switch and are formatted at the end.
bool TableModel::shownTextContains(int row, int column, QStringView text, Qt::CaseSensitivity cs) const
{
    const int d = datasetColumn(column);
    if (d < 0 || !m_dataset || row < 0 || row >= m_dataset->rowCount()) return false;
    const QVariant &raw = m_dataset->value(row, d);
    // A null cell shows empty text, and only an empty search is found in that.
    if (raw.isNull()) return text.isEmpty();
    const FieldType type = fieldType(column);
    const QMetaType t = raw.metaType();
    // Large enough for any 64-bit amount or number with its separators and sign.
    char16_t buffer[64];
    char16_t *const end = buffer + std::size(buffer);
    switch (type) {
    case FieldType::Money: {
        // The cast below is valid only for a stored Money. A MoneyTotal, or a group separator of
        // several characters, goes through format() instead.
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
        // Negating the smallest 64-bit value would overflow, so one is added first and given back
        // after the change to unsigned: -5 becomes 4, then 5.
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

QString TableModel::displayText(int row, int column) const
{
    return format(rawValue(row, column), fieldType(column));
}

int TableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent has no children because the table is flat. During a dataset reset the count
    // is 0, whatever the dataset holds at that moment.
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
    // Refuses an index of another model or one outside the current rows and columns.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // The tooltip repeats the cell text, so a value cut off by a narrow column can still be
        // read.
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
        // Without configured columns there is no alignment entry to read for the section.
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
