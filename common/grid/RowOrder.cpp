#include "RowOrder.h"

#include "Money.h"
#include "MoneyTotal.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QDate>
#include <QHash>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <bit>
#include <limits>
#include <numeric>
#include <utility>

namespace {

// How many rows a step reads before it asks whether to go on.
constexpr int RowsBetweenAsks = 1 << 16;
constexpr qsizetype PrefetchAhead = 16;

inline void prefetch(const void *p)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    Q_UNUSED(p);
#endif
}

bool buildText(ColumnKeys &k, const QVector<Row> &rows, int column, const std::function<bool()> &goOn)
{
    // Few texts of a list are distinct (a ledger repeats its payees); each is collated once.
    QHash<QString, int> ids;
    QVector<QString> texts;
    std::vector<int> idOf(rows.size(), -1);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if ((r + 1) % RowsBetweenAsks == 0 && !goOn()) return false;
        if (r + PrefetchAhead < rows.size()) prefetch(rows[r + PrefetchAhead].constData() + column);
        const QVariant &v = rows[r][column];
        const QString text = v.metaType().id() == QMetaType::QString
                                 ? *static_cast<const QString *>(v.constData())
                                 : v.toString();
        if (text.isEmpty()) continue;
        auto it = ids.constFind(text);
        if (it == ids.constEnd()) {
            it = ids.insert(text, int(texts.size()));
            texts.append(text);
        }
        idOf[r] = *it;
    }
    QCollator collator{QLocale(QLocale::Thai, QLocale::Thailand)};
    std::vector<QCollatorSortKey> sortKeys;
    sortKeys.reserve(texts.size());
    for (const QString &t : std::as_const(texts))
        sortKeys.push_back(collator.sortKey(t));
    if (!goOn()) return false;
    std::vector<int> byText(texts.size());
    std::iota(byText.begin(), byText.end(), 0);
    std::sort(byText.begin(), byText.end(),
              [&](int a, int b) { return sortKeys[a].compare(sortKeys[b]) < 0; });
    // Texts the collator holds equal share a rank, so their rows keep the list's order.
    std::vector<qint64> rank(texts.size());
    qint64 n = 0;
    for (size_t i = 0; i < byText.size(); ++i) {
        if (i > 0 && sortKeys[byText[i - 1]].compare(sortKeys[byText[i]]) != 0) ++n;
        rank[byText[i]] = n;
    }
    for (size_t r = 0; r < idOf.size(); ++r) {
        if (idOf[r] < 0)
            k.empty[r] = 1;
        else
            k.key[r] = rank[idOf[r]];
    }
    return true;
}

bool buildValues(ColumnKeys &k, const QVector<Row> &rows, int column, FieldType type,
                 const std::function<bool()> &goOn)
{
    const QMetaType moneyType = QMetaType::fromType<Money>();
    const QMetaType totalType = QMetaType::fromType<MoneyTotal>();
    const QMetaType dateType = QMetaType::fromType<QDate>();
    // Sums past one amount's range compare in 128 bits; a list holds few, so they are ranked.
    std::vector<std::pair<MoneyTotal::Units, size_t>> totals;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if ((r + 1) % RowsBetweenAsks == 0 && !goOn()) return false;
        // Each row is an allocation of its own: reading the column is mostly waiting for memory,
        // so the rows ahead are asked for early.
        if (r + PrefetchAhead < rows.size()) prefetch(rows[r + PrefetchAhead].constData() + column);
        const QVariant &v = rows[r][column];
        const QMetaType t = v.metaType();
        if (v.isNull()) {
            k.empty[r] = 1;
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
                 size_t(r)});
        } else if (t.id() == QMetaType::Int)
            x = *static_cast<const int *>(v.constData());
        else if (t.id() == QMetaType::LongLong)
            x = *static_cast<const qlonglong *>(v.constData());
        else if (type == FieldType::Date)
            x = v.toDate().toJulianDay();
        else
            x = v.toLongLong();
        k.key[r] = x;
    }
    if (totals.empty()) return true;
    // Every value of the column by its 128-bit value, then ranks in that order.
    std::vector<std::pair<MoneyTotal::Units, size_t>> all;
    all.reserve(rows.size());
    size_t next = 0;
    for (size_t r = 0; r < size_t(rows.size()); ++r) {
        if (k.empty[r]) continue;
        if (next < totals.size() && totals[next].second == r)
            all.push_back({totals[next++].first, r});
        else
            all.push_back({MoneyTotal::Units(k.key[r]), r});
    }
    std::sort(all.begin(), all.end());
    qint64 n = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        if (i > 0 && all[i - 1].first != all[i].first) ++n;
        k.key[all[i].second] = n;
    }
    return true;
}

// Stable sort of the rows in order by one column's keys; the column's empty values go last.
void sortBy(QVector<int> &order, const ColumnKeys &k, Qt::SortOrder direction)
{
    const bool up = direction == Qt::AscendingOrder;
    std::vector<int> empty;
    qint64 low = std::numeric_limits<qint64>::max();
    qint64 high = std::numeric_limits<qint64>::min();
    for (const int row : std::as_const(order)) {
        if (k.empty[row]) continue;
        low = std::min(low, k.key[row]);
        high = std::max(high, k.key[row]);
    }
    const QVector<int> before = order;
    const int placeBits = int(std::bit_width(std::uint64_t(before.size())));
    const std::uint64_t span = high < low ? 0 : std::uint64_t(high) - std::uint64_t(low);
    qsizetype i = 0;
    if (placeBits < 64 && int(std::bit_width(span)) <= 64 - placeBits) {
        // The key's distance from the first in the direction, above the row's place: one integer
        // an item, and ties go by place, so a plain sort is a stable one.
        std::vector<std::uint64_t> items;
        items.reserve(before.size());
        for (qsizetype place = 0; place < before.size(); ++place) {
            const int row = before[place];
            if (k.empty[row]) {
                empty.push_back(row);
                continue;
            }
            const std::uint64_t d = up ? std::uint64_t(k.key[row]) - std::uint64_t(low)
                                       : std::uint64_t(high) - std::uint64_t(k.key[row]);
            items.push_back((d << placeBits) | std::uint64_t(place));
        }
        std::sort(items.begin(), items.end());
        const std::uint64_t mask = (std::uint64_t(1) << placeBits) - 1;
        for (const std::uint64_t item : items)
            order[i++] = before[qsizetype(item & mask)];
    } else {
        std::vector<std::pair<qint64, int>> items;
        items.reserve(before.size());
        for (const int row : before) {
            if (k.empty[row])
                empty.push_back(row);
            else
                items.push_back({k.key[row], row});
        }
        if (up)
            std::stable_sort(items.begin(), items.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
        else
            std::stable_sort(items.begin(), items.end(),
                             [](const auto &a, const auto &b) { return b.first < a.first; });
        for (const auto &item : items)
            order[i++] = item.second;
    }
    for (const int row : empty)
        order[i++] = row;
}

} // namespace

bool ColumnKeys::build(const QVector<Row> &rows, int column, FieldType type,
                       const std::function<bool()> &goOn)
{
    key.assign(rows.size(), 0);
    empty.assign(rows.size(), 0);
    const bool built = type == FieldType::Text ? buildText(*this, rows, column, goOn)
                                               : buildValues(*this, rows, column, type, goOn);
    if (!built) {
        key.clear();
        empty.clear();
    }
    return built;
}

bool RowOrder::run(const std::function<bool()> &goOn)
{
    order.clear();
    for (Key &k : keys) {
        if (k.keys) continue;
        auto built = std::make_shared<ColumnKeys>();
        if (!built->build(rows, k.column, k.type, goOn)) return false;
        k.keys = std::move(built);
    }
    if (!goOn()) return false;
    QVector<int> sorted(rows.size());
    std::iota(sorted.begin(), sorted.end(), 0);
    // Stable sorts from the last key to the first order by the first key, then the next.
    for (auto k = keys.crbegin(); k != keys.crend(); ++k) {
        sortBy(sorted, *k->keys, k->order);
        if (!goOn()) return false;
    }
    order = std::move(sorted);
    return true;
}
