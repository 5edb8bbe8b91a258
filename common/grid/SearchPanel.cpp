#include "SearchPanel.h"

#include "TableModel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

#include <algorithm>
#include <functional>

namespace {

// How many rows a pass reads before it tells how far it is and asks whether to go on.
constexpr int RowsBetweenReports = 1 << 14;

const TableModel *tableOf(const QAbstractItemModel *model)
{
    // The filter only ever stands over its grid's table model.
    Q_ASSERT(!model || qobject_cast<const TableModel *>(model));
    return static_cast<const TableModel *>(model);
}

QVector<std::pair<int, FieldType>> searchedColumns(const TableModel *table, const QVector<int> &columns)
{
    QVector<std::pair<int, FieldType>> out;
    if (!table) return out;
    const auto add = [&](int c) {
        const int d = table->datasetColumn(c);
        if (d >= 0) out.append({d, table->fieldType(c)});
    };
    if (columns.isEmpty()) {
        for (int c = 0; c < table->columnCount(); ++c)
            add(c);
    } else {
        for (const int c : columns)
            add(c);
    }
    return out;
}

} // namespace

bool SearchPass::rowMatches(const Row &row, const QVector<std::pair<int, FieldType>> &columns,
                            const CellSearch &search, const CellText &cells)
{
    for (const auto &[column, type] : columns)
        if (column < row.size() && search.matches(cells, row[column], type)) return true;
    return false;
}

void SearchPass::addAmounts(QVector<MoneyTotal> &sums, const Row &row, const QVector<int> &fields)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const int f = fields[i];
        if (f < 0 || f >= row.size()) continue;
        const QVariant &v = row[f];
        if (v.metaType() == QMetaType::fromType<Money>())
            sums[i] += *static_cast<const Money *>(v.constData());
        else if (v.metaType() == QMetaType::fromType<MoneyTotal>())
            sums[i] += *static_cast<const MoneyTotal *>(v.constData());
    }
}

bool SearchPass::run(const std::function<bool(int done)> &progress)
{
    // Read through a const view: the rows stay shared with the dataset. A detached copy would be
    // a million rows' references taken here and given back on the window's thread at the end.
    const QVector<Row> &all = rows;
    found.assign(all.size(), 0);
    sums = QVector<MoneyTotal>(sumFields.size());
    for (qsizetype r = 0; r < all.size(); ++r) {
        if (r % RowsBetweenReports == 0 && !progress(int(r))) {
            found.clear();
            sums.clear();
            return false;
        }
        if (!rowMatches(all[r], columns, search, cells)) continue;
        found[r] = 1;
        addAmounts(sums, all[r], sumFields);
    }
    return true;
}

GridFilter::GridFilter(QObject *parent) : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
}

void GridFilter::setSourceModel(QAbstractItemModel *model)
{
    if (sourceModel()) disconnect(sourceModel(), nullptr, this, nullptr);
    // The answers of the last pass follow the rows before the proxy asks for them, hence these
    // connections ahead of the proxy's own.
    if (model) {
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex &, int first, int last) {
                    if (m_found.empty()) return;
                    for (int r = first; r <= last; ++r)
                        m_removing.push_back(tableOf(sourceModel())->datasetRow(r));
                });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] {
            std::sort(m_removing.begin(), m_removing.end(), std::greater<int>());
            for (const int d : m_removing)
                if (d >= 0 && size_t(d) < m_found.size()) m_found.erase(m_found.begin() + d);
            m_removing.clear();
        });
        // Under a search, rows that come (a read's later steps) are answered as they come: a sort
        // once the read has ended then only looks the answers up.
        connect(model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int first, int last) {
                    if (!isFiltering()) return;
                    std::vector<int> added;
                    for (int r = first; r <= last; ++r)
                        added.push_back(tableOf(sourceModel())->datasetRow(r));
                    std::sort(added.begin(), added.end());
                    for (const int d : added)
                        if (d >= 0 && size_t(d) <= m_found.size())
                            m_found.insert(m_found.begin() + d, matches(d) ? 1 : 0);
                });
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &from, const QModelIndex &to) {
                    for (int r = from.row(); r <= to.row() && !m_found.empty(); ++r) {
                        const int d = tableOf(sourceModel())->datasetRow(r);
                        if (d >= 0 && size_t(d) < m_found.size()) m_found[d] = matches(d) ? 1 : 0;
                    }
                });
        connect(model, &QAbstractItemModel::modelReset, this, [this] {
            m_found.clear();
            m_searched = searchedColumns(tableOf(sourceModel()), m_columns);
            if (!isFiltering()) return;
            // The rows there are now, answered once (the proxy would ask for each anyway).
            const TableModel *table = tableOf(sourceModel());
            const int rows = table && table->dataset() ? table->dataset()->rowCount() : 0;
            m_found.resize(size_t(rows));
            for (int d = 0; d < rows; ++d)
                m_found[size_t(d)] = matches(d) ? 1 : 0;
        });
    }
    QSortFilterProxyModel::setSourceModel(model);
    m_found.clear();
    m_searched = searchedColumns(tableOf(model), m_columns);
}

void GridFilter::setSearchText(const QString &text)
{
    const CellSearch search = CellSearch::of(text);
    if (search.text == m_search.text) return;
    SearchPass pass = preparePass(search, m_columns);
    pass.run([](int) { return true; });
    finishPass(std::move(pass));
}

void GridFilter::setSearchColumns(const QVector<int> &columns)
{
    if (columns == m_columns) return;
    if (!isFiltering()) {
        m_columns = columns;
        m_searched = searchedColumns(tableOf(sourceModel()), m_columns);
        return;
    }
    SearchPass pass = preparePass(m_search, columns);
    pass.run([](int) { return true; });
    finishPass(std::move(pass));
}

QVector<int> GridFilter::searchColumns() const
{
    return m_columns;
}

SearchPass GridFilter::preparePass(const CellSearch &search, const QVector<int> &columns) const
{
    SearchPass pass;
    const TableModel *table = tableOf(sourceModel());
    pass.search = search;
    pass.gridColumns = columns;
    pass.columns = searchedColumns(table, columns);
    if (!table) return pass;
    pass.generation = table->generation();
    pass.cells = table->cellText();
    pass.sumGridColumns = m_sumColumns;
    for (const int c : m_sumColumns)
        pass.sumFields.append(table->datasetColumn(c));
    // An empty search keeps every row and needs no pass.
    if (!search.isEmpty() && table->dataset()) pass.rows = table->dataset()->rows();
    return pass;
}

bool GridFilter::finishPass(SearchPass &&pass)
{
    const TableModel *table = tableOf(sourceModel());
    if (table && pass.generation != table->generation()) return false;
    // An empty search reads no rows and sums nothing: the footer has every row's sums already.
    const bool summed = !pass.rows.isEmpty() || (table && table->rowCount() == 0);
    m_keptSums = summed ? std::optional(std::move(pass.sums)) : std::nullopt;
    m_keptSumColumns = std::move(pass.sumGridColumns);
    m_keptGeneration = pass.generation;
    apply(std::move(pass.search), std::move(pass.gridColumns), std::move(pass.found));
    return true;
}

void GridFilter::setSumColumns(const QVector<int> &columns)
{
    m_sumColumns = columns;
}

std::optional<QVector<MoneyTotal>> GridFilter::keptSums(const QVector<int> &columns) const
{
    const TableModel *table = tableOf(sourceModel());
    if (!m_keptSums || !isFiltering() || !table || columns != m_keptSumColumns ||
        table->generation() != m_keptGeneration)
        return std::nullopt;
    return m_keptSums;
}

void GridFilter::apply(CellSearch search, QVector<int> columns, std::vector<std::uint8_t> found)
{
    m_search = std::move(search);
    m_columns = std::move(columns);
    m_searched = searchedColumns(tableOf(sourceModel()), m_columns);
    m_found = std::move(found);
    invalidate();
}

bool GridFilter::matches(int datasetRow) const
{
    const TableModel *table = tableOf(sourceModel());
    const Dataset *ds = table ? table->dataset() : nullptr;
    if (!ds || datasetRow < 0 || datasetRow >= ds->rowCount()) return false;
    return SearchPass::rowMatches(ds->row(datasetRow), m_searched, m_search, table->cellText());
}

bool GridFilter::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    if (m_search.isEmpty()) return true;
    const int d = tableOf(sourceModel())->datasetRow(sourceRow);
    if (d >= 0 && size_t(d) < m_found.size()) return m_found[size_t(d)] != 0;
    return matches(d);
}

SearchPanel::SearchPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SearchPanel"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_label = new QLabel(QStringLiteral("ค้นหา"), this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("SearchText"));
    m_edit->setPlaceholderText(QStringLiteral("พิมพ์ข้อความที่ต้องการค้นหา"));
    // The clear button shows only while there is text. It is made with the first text: asking
    // the style for its picture looks the name up in the icon theme, thousands of file checks on
    // Linux, which every list window paid before its first paint.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!text.isEmpty() && !m_edit->isClearButtonEnabled()) m_edit->setClearButtonEnabled(true);
    });
    m_label->setBuddy(m_edit);
    layout->addWidget(m_label);
    layout->addWidget(m_edit, 1);

    m_timer.setSingleShot(true);
    m_timer.setInterval(DelayMs);
    connect(m_edit, &QLineEdit::textChanged, this, [this] { m_timer.start(); });
    connect(&m_timer, &QTimer::timeout, this, [this] { Q_EMIT searchRequested(text()); });
    connect(m_edit, &QLineEdit::returnPressed, this, [this] {
        m_timer.stop();
        Q_EMIT searchRequested(text());
    });
    m_edit->installEventFilter(this);
}

bool SearchPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && !m_edit->text().isEmpty() &&
            !(m_escapePasses && m_escapePasses())) {
            if (event->type() == QEvent::KeyPress) {
                m_edit->clear();
                m_timer.stop();
                Q_EMIT searchRequested(QString());
            }
            // Taken here, so the window does not close on it.
            event->accept();
            return event->type() == QEvent::KeyPress;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString SearchPanel::text() const
{
    return m_edit->text();
}

void SearchPanel::setTextQuietly(const QString &text)
{
    m_edit->setText(text);
    m_timer.stop();
}
