/*
 * Shows a dataset's rows in a table with search, sorting, column widths and footer sums. Rows pass
 * from the dataset through TableModel, which orders them, and GridFilter, which hides what the
 * search rejects, so one record can have three row numbers: dataset, model and shown. Focus runs
 * both ways: a dataset move enters through syncFocus, a user's move through onViewCurrentChanged,
 * and both end in announce. While m_busy is above zero the view's moves are ignored; m_syncing
 * marks moves the grid makes itself, so neither side echoes the other.
 */
#include "Grid.h"

#include "BandedHeader.h"
#include "FooterRow.h"
#include "SearchPanel.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The narrow column left of the rows; it marks the focused row. Every row has the same fixed
// height, so a long list costs nothing to lay out.
class RowIndicator : public QHeaderView
{
public:
    explicit RowIndicator(QWidget *parent) : QHeaderView(Qt::Vertical, parent)
    {
        setSectionsClickable(false);
        setHighlightSections(false);
        setSectionResizeMode(QHeaderView::Fixed);
    }

    QSize sizeHint() const override { return QSize(14, length()); }

protected:
    // Both row numbers compared here belong to the filter, the model the view shows, so no mapping
    // is needed. The selection model is tested because a header can be painted before it has one.
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        const QModelIndex current = selectionModel() ? selectionModel()->currentIndex() : QModelIndex();
        // The marker is a caption, so it takes the header's colours from the grid's look.
        const bool focused = current.isValid() && current.row() == logicalIndex;
        paintHeaderCell(painter, this, rect, rect, focused ? QStringLiteral("\u25B8") : QString(),
                        Qt::AlignCenter, logicalIndex);
    }
};

} // namespace

Grid::Grid(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Grid"));
    m_model = new TableModel(this);
    m_filter = new GridFilter(this);

    // The view's current index moves by itself while rows go or the model resets; those moves
    // must not become the dataset's. The flag is raised before the filter hears of the change
    // and lowered after it has passed it on, hence connections on both sides of setSourceModel.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { ++m_busy; });
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { ++m_busy; });
    m_filter->setSourceModel(m_model);
    // By now the filter has passed the reset on and the header has its new sections. The count
    // drops first, since syncFocus does nothing while it is above zero; widths are restored before
    // fitWidths, which measures against them.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        --m_busy;
        applyWidths();
        fitWidths();
        syncFocus(false);
    });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] { --m_busy; });
    // Taken before the reset, while the header still holds the old sections and the widths the
    // user dragged.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &Grid::rememberWidths);

    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("GridView"));
    m_header = new BandedHeader(m_view);
    m_header->setTableModel(m_model);
    m_header->setDefaultSectionSize(DefaultColumnWidth);
    // Narrow bands ("รหัส" is 25 pixels) are narrower than the style's minimum.
    m_header->setMinimumSectionSize(8);
    m_view->setHorizontalHeader(m_header);
    auto *indicator = new RowIndicator(m_view);
    m_view->setVerticalHeader(indicator);
    m_view->setModel(m_filter);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    // Sorting goes through sortClick and the model's list of keys, so the view's own one-column
    // sorting stays off.
    m_view->setSortingEnabled(false);
    m_view->setWordWrap(false);
    m_view->setTabKeyNavigation(false);
    m_view->setCornerButtonEnabled(false);
    m_view->setFrameShape(QFrame::NoFrame);
    // The horizontal scroll bar goes under the footer, as the footer belongs to the rows.
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // setModel above created this selection model, so these connections cannot be made any
    // earlier.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { onViewCurrentChanged(current); });
    // The whole strip is redrawn because two rows change: the one losing the marker and the one
    // gaining it.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, indicator,
            [indicator] { indicator->viewport()->update(); });
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!index.isValid()) return;
        // The index counts shown rows; mapToSource turns it into a model row and datasetRow into a
        // dataset row, the number focusedRow also gives. Only a double-click on the focused row is
        // passed on.
        const int row = m_model->datasetRow(m_filter->mapToSource(index).row());
        if (row >= 0 && row == focusedRow()) Q_EMIT cellDoubleClicked(row);
    });

    connect(m_header, &QHeaderView::sectionClicked, this, [this](int column) {
        sortClick(column, QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
    });

    m_search = new SearchPanel(this);
    m_search->setVisible(false);
    connect(m_search, &SearchPanel::searchRequested, this, &Grid::applySearch);

    m_footer = new FooterRow(m_view, m_filter, m_model, this);

    m_hbar = new QScrollBar(Qt::Horizontal, this);
    m_hbar->setObjectName(QStringLiteral("GridHorizontalScrollBar"));
    m_hbar->setVisible(false);
    // The view's own bar stays hidden but still does the scrolling; m_hbar mirrors its range and
    // steps. The two setValue connections form a loop that ends by itself, as a scroll bar signals
    // only a changed value.
    QScrollBar *inner = m_view->horizontalScrollBar();
    connect(inner, &QScrollBar::rangeChanged, this, [this, inner](int min, int max) {
        m_hbar->setRange(min, max);
        m_hbar->setPageStep(inner->pageStep());
        m_hbar->setSingleStep(inner->singleStep());
        m_hbar->setVisible(max > min);
    });
    connect(inner, &QScrollBar::valueChanged, m_hbar, &QScrollBar::setValue);
    connect(m_hbar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_search);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);
    layout->addWidget(m_hbar);
    setFocusProxy(m_view);
    // The search box comes before the rows it filters.
    setTabOrder(m_search->edit(), m_view);
    updateRowHeight();
}

// The rows are of fixed size, so the default section size is the height of each: a font 16 pixels
// high gives rows of 22. It has to be worked out again whenever the font changes.
void Grid::updateRowHeight()
{
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
}

void Grid::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) updateRowHeight();
}

// The old dataset is disconnected first, or its moves would go on shifting the focus in rows that
// are no longer shown. Passing null leaves the grid without a dataset.
void Grid::setDataset(Dataset *dataset)
{
    if (m_dataset) disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = dataset;
    m_model->setDataset(dataset);
    if (m_dataset) {
        connect(m_dataset, &Dataset::currentRowChanged, this, [this] {
            if (!m_syncing) syncFocus(true);
        });
    }
}

Dataset *Grid::dataset() const
{
    return m_dataset;
}

// Remembered widths are dropped because they belong to the other kind; applyWidths then starts
// again from the declared ones, which only the banded kind shares out by band.
void Grid::setKind(Kind kind)
{
    m_header->setBanded(kind == Kind::Banded);
    m_widths.clear();
    applyWidths();
}

Grid::Kind Grid::kind() const
{
    return m_header->isBanded() ? Kind::Banded : Kind::Plain;
}

// The flag keeps rememberWidths from storing the old columns' widths during a reset in here.
// applyWidths compares only the number of columns, so it would otherwise hand them to new columns
// of the same count.
void Grid::setColumns(const QList<GridColumn> &columns, const QList<GridBand> &bands)
{
    m_widths.clear();
    m_columnsChanged = true;
    m_model->setBands(bands);
    m_model->setColumns(columns);
    m_columnsChanged = false;
}

void Grid::rememberWidths()
{
    if (m_columnsChanged || m_header->count() != m_model->columns().size() || m_model->columns().isEmpty())
        return;
    m_widths.clear();
    for (int c = 0; c < m_header->count(); ++c)
        m_widths.append(m_header->sectionSize(c));
}

// Remembered widths win; without a full set, each column takes its declared width or the default,
// and in a banded grid the bands then share out theirs. Nothing happens while header and model
// disagree on the number of columns, as during a change.
void Grid::applyWidths()
{
    const QList<GridColumn> &cols = m_model->columns();
    if (cols.isEmpty() || m_header->count() != cols.size()) return;
    if (m_widths.size() == cols.size()) {
        // A reload keeps the widths the user had.
        for (int c = 0; c < cols.size(); ++c)
            m_header->resizeSection(c, m_widths[c]);
        return;
    }
    QVector<int> w(cols.size());
    for (int c = 0; c < cols.size(); ++c)
        w[c] = cols[c].width > 0 ? cols[c].width : DefaultColumnWidth;
    const QList<GridBand> &bands = m_model->bands();
    if (kind() == Kind::Banded) {
        for (int b = 0; b < bands.size(); ++b) {
            // A band without a width of its own leaves its columns as declared.
            if (bands[b].width <= 0) continue;
            QVector<int> members;
            int total = 0;
            for (int c = 0; c < cols.size(); ++c) {
                if (cols[c].band == b) {
                    members.append(c);
                    total += w[c];
                }
            }
            if (members.isEmpty() || total <= 0) continue;
            // Share the band's width in proportion; the last column takes what rounding left.
            int left = bands[b].width;
            // Adding half the total rounds to the nearest pixel, and 64 bits keep the product from
            // overflowing. A band of 100 over three columns of 80 gives (8000 + 120) / 240 = 33
            // twice, and the last takes the remaining 34.
            for (int i = 0; i < members.size(); ++i) {
                const int c = members[i];
                const int share =
                    i + 1 == members.size() ? left : int((qint64(bands[b].width) * w[c] + total / 2) / total);
                w[c] = qMax(1, share);
                left -= share;
            }
        }
    }
    for (int c = 0; c < cols.size(); ++c)
        m_header->resizeSection(c, w[c]);
}

// Widens columns, never narrows them, so that numbers, dates and the like are not cut off; text
// columns are left alone. The need is the largest of caption, widest cell and footer sum: with
// needs of 70, 95 and 90, a section of 80 grows to 95 while one of 120 stays.
void Grid::fitWidths()
{
    const QList<GridColumn> &cols = m_model->columns();
    if (cols.isEmpty() || m_header->count() != cols.size()) return;
    // The look's fonts come with polishing.
    m_view->ensurePolished();
    m_header->ensurePolished();
    m_footer->ensurePolished();
    const QFontMetrics cellFont(m_view->font());
    const QFontMetrics headerFont(m_header->font());
    const QFontMetrics footerFont(m_footer->font());
    // The item delegate's text margin on each side, and a little air.
    const int cellMargin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 1) + 4;
    const int headerMargin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, m_header) + 4;
    for (int c = 0; c < cols.size(); ++c) {
        if (m_model->fieldType(c) == FieldType::Text || m_header->isSectionHidden(c)) continue;
        int need = headerFont.horizontalAdvance(m_model->caption(c)) + headerMargin;
        const QString widest = m_model->widestText(c);
        if (!widest.isEmpty()) need = qMax(need, cellFont.horizontalAdvance(widest) + cellMargin);
        // A total can be longer than any amount in it, and it is drawn in the footer's own font.
        if (m_footer->hasSum(c))
            need = qMax(need, footerFont.horizontalAdvance(m_footer->text(c)) + cellMargin);
        if (need > m_header->sectionSize(c)) m_header->resizeSection(c, need);
    }
}

// Names become column numbers here, so the columns must be set first; a name that matches no
// column is skipped.
void Grid::setFooterSums(const QStringList &fields)
{
    QVector<int> cols;
    for (const QString &f : fields) {
        const int c = m_model->columnOf(f);
        if (c >= 0) cols.append(c);
    }
    m_footer->setSumColumns(cols);
}

// Hiding the panel also ends the search, or rows would stay filtered with nothing on screen to
// show why.
void Grid::setSearchPanelVisible(bool visible)
{
    m_search->setVisible(visible);
    if (!visible) applySearch(QString());
}

bool Grid::isSearchPanelVisible() const
{
    // Asks whether the panel was hidden on purpose; isVisible would also be false while the window
    // itself is not yet shown.
    return !m_search->isHidden();
}

int Grid::focusedRow() const
{
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid()) return -1;
    return m_model->datasetRow(m_filter->mapToSource(current).row());
}

// Returns false, leaving the focus alone, when the row is out of range or the search hides it.
bool Grid::setFocusedRow(int datasetRow)
{
    if (datasetRow < 0 || datasetRow >= m_model->rowCount()) return false;
    const QModelIndex p = m_filter->mapFromSource(m_model->index(m_model->rowOf(datasetRow), 0));
    if (!p.isValid()) return false;
    focusShown(p);
    return true;
}

int Grid::shownRowCount() const
{
    return m_filter->rowCount();
}

int Grid::datasetRow(int shownRow) const
{
    if (shownRow < 0 || shownRow >= m_filter->rowCount()) return -1;
    return m_model->datasetRow(m_filter->mapToSource(m_filter->index(shownRow, 0)).row());
}

QList<SortKey> Grid::sortKeys() const
{
    return m_model->sortKeys();
}

// Sorting can move the focused row out of sight, so it is scrolled back into view.
void Grid::setSortKeys(const QList<SortKey> &keys)
{
    m_model->setSortKeys(keys);
    m_header->viewport()->update();
    const QModelIndex current = m_view->currentIndex();
    if (current.isValid()) m_view->scrollTo(current);
}

// A plain click sorts by that column alone, and on the first key steps from ascending to
// descending to unsorted. Shift keeps the other keys: from column 2 ascending, Shift-clicks on
// column 5 append it ascending, turn it descending, then remove it.
void Grid::sortClick(int column, bool addKey)
{
    QList<SortKey> keys = m_model->sortKeys();
    const auto it =
        std::find_if(keys.begin(), keys.end(), [column](const SortKey &k) { return k.column == column; });
    if (!addKey) {
        // In an empty list begin and end are equal, so the second test is what prevents reading a
        // key that does not exist.
        if (it == keys.begin() && it != keys.end())
            keys = it->order == Qt::AscendingOrder ? QList<SortKey>{{column, Qt::DescendingOrder}}
                                                   : QList<SortKey>();
        else
            keys = {{column, Qt::AscendingOrder}};
    } else if (it == keys.end()) {
        keys.append({column, Qt::AscendingOrder});
    } else if (it->order == Qt::AscendingOrder) {
        it->order = Qt::DescendingOrder;
    } else {
        keys.erase(it);
    }
    setSortKeys(keys);
}

// While rows vanish the view moves its current index by itself, and the raised count keeps that
// from the dataset. The inner block must close before syncFocus, which returns at once while the
// count is up.
void Grid::applySearch(const QString &text)
{
    {
        QScopedValueRollback<int> busy(m_busy, m_busy + 1);
        m_filter->setSearchText(text);
    }
    syncFocus(false);
}

// Picks the row to focus: the dataset's current one if shown, else the view's own if
// keepViewCurrent, else the first shown, else none. If a search leaves only dataset rows 2 and 9
// while 7 is current, the upper of the two gets the focus and focusShown makes it the dataset's
// current row.
void Grid::syncFocus(bool keepViewCurrent)
{
    if (m_busy > 0) return;
    int row = m_dataset ? m_dataset->currentRow() : -1;
    if (row >= m_model->rowCount()) row = -1;
    QModelIndex p =
        row >= 0 ? m_filter->mapFromSource(m_model->index(m_model->rowOf(row), 0)) : QModelIndex();
    if (!p.isValid()) {
        const QModelIndex current = m_view->currentIndex();
        if (keepViewCurrent && current.isValid())
            p = current;
        else if (m_filter->rowCount() > 0)
            p = m_filter->index(0, 0);
    }
    focusShown(p);
}

// Moves the view first and the dataset second, each under m_syncing so that neither move comes
// back as a new one, and announces the result once. The focused column is kept, and an invalid
// index clears the selection.
void Grid::focusShown(const QModelIndex &proxyIndex)
{
    QItemSelectionModel *sel = m_view->selectionModel();
    {
        QScopedValueRollback<bool> guard(m_syncing, true);
        if (!proxyIndex.isValid()) {
            sel->clear();
        } else {
            const QModelIndex current = m_view->currentIndex();
            const int column = current.isValid() ? current.column() : 0;
            const QModelIndex target = m_filter->index(proxyIndex.row(), column);
            // The current row can have lost its selection, so being current is not enough to skip
            // this.
            if (target != current || !sel->isRowSelected(target.row(), QModelIndex()))
                sel->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            m_view->scrollTo(target);
        }
    }
    const int row = focusedRow();
    if (m_dataset && m_dataset->currentRow() != row) {
        QScopedValueRollback<bool> guard(m_syncing, true);
        m_dataset->setCurrentRow(row);
    }
    announce(row);
}

// Handles moves made in the view, by mouse or keys. A step to another column of the same row
// changes nothing in the dataset, and announce drops it.
void Grid::onViewCurrentChanged(const QModelIndex &current)
{
    if (m_syncing || m_busy > 0) return;
    const int row = current.isValid() ? m_model->datasetRow(m_filter->mapToSource(current).row()) : -1;
    if (m_dataset && m_dataset->currentRow() != row) {
        QScopedValueRollback<bool> guard(m_syncing, true);
        m_dataset->setCurrentRow(row);
    }
    announce(row);
}

// Emits only when the dataset row number differs from the last one sent, so a reload that ends on
// the same number stays silent.
void Grid::announce(int row)
{
    if (row == m_announced) return;
    m_announced = row;
    Q_EMIT focusedRowChanged(row);
}
