/*
 * Joins a table model, a filter over it, the view and its header, a search box, a footer of sums
 * and a status line, and keeps one focused row in step between the view and the dataset. A row has
 * three numbers, its place in the dataset, in the model and among the shown rows, and code crosses
 * between them with rowOf, datasetRow and the filter's mapping. Sort and search requests are
 * stored first, then runPendingSteps carries them out one after another. Flags such as m_busy,
 * m_syncing, m_fitting and m_placingFrozen keep the grid's own changes from coming back as the
 * user's. Set the columns before calling anything that takes field names.
 */
#include "Grid.h"

#include "BandedHeader.h"
#include "FooterRow.h"
#include "SearchPanel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScopeGuard>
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
        // Fixed sections take the default section size, so updateRowHeight sets the height of
        // every row in one call.
        setSectionResizeMode(QHeaderView::Fixed);
    }

    QSize sizeHint() const override { return QSize(14, length()); }

protected:
    // The focused row is read from the selection model while painting and nothing is kept here.
    // The Grid constructor therefore has to repaint this column whenever the current row changes,
    // or the marker would stay on the old row.
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        const QModelIndex current = selectionModel() ? selectionModel()->currentIndex() : QModelIndex();
        // The marker is a caption, so it takes the header's colours from the grid's look.
        const bool focused = current.isValid() && current.row() == logicalIndex;
        paintHeaderCell(painter, this, rect, rect, focused ? QStringLiteral("\u25B8") : QString(),
                        Qt::AlignCenter, logicalIndex);
    }
};

// The rows. Typing in them can jump to the first row whose text in one column starts with what
// was typed, whichever cell is current.
class GridView : public QTableView
{
public:
    using QTableView::QTableView;
    // The grid column that typing searches; below 0, typing goes to Qt's own search.
    int findColumn = -1;
    QVector<int> frozen; // the leading columns the frozen view shows

    // The width of the frozen columns, or 0 while they do not freeze.
    int frozenWidth() const
    {
        int w = 0;
        for (const int c : frozen)
            if (!isColumnHidden(c)) w += columnWidth(c);
        // The columns freeze while they take at most half of the width. Frozen columns of 150 and
        // 100 pixels need a viewport of 500; at 499 the result is 0 and everything scrolls
        // together.
        return w * 2 <= viewport()->width() ? w : 0;
    }

    // A frozen column needs no sideways scroll; any other cell comes out from under them.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override
    {
        QScrollBar *bar = horizontalScrollBar();
        // Kept to undo the sideways move the base call may make for a frozen column; its vertical
        // move stays.
        const int before = bar->value();
        QTableView::scrollTo(index, hint);
        const int edge = frozenWidth();
        if (edge <= 0 || !index.isValid()) return;
        if (frozen.contains(index.column())) {
            bar->setValue(before);
            return;
        }
        // Qt counts a cell as visible even where the frozen view covers it, so the view scrolls
        // back until the cell starts at the edge. By pixels, one step does it: a cell at 180 with
        // the edge at 250 moves by 70. By items, the bar counts columns, so it goes one column at
        // a time. The loop ends at the bar's minimum whatever the widths are.
        while (bar->value() > bar->minimum() && columnViewportPosition(index.column()) < edge) {
            const int step =
                horizontalScrollMode() == ScrollPerPixel ? edge - columnViewportPosition(index.column()) : 1;
            bar->setValue(bar->value() - step);
        }
    }

    // Looks from the first shown row each time, not from the current one, so further letters
    // narrow the same search. With no match the current row stays where it is.
    void keyboardSearch(const QString &search) override
    {
        if (findColumn < 0 || !model()) {
            QTableView::keyboardSearch(search);
            return;
        }
        // Keys typed in quick succession make one text, as in Qt's own search.
        if (m_typing.isValid() && m_typing.elapsed() < QApplication::keyboardInputInterval())
            m_typed += search;
        else
            m_typed = search;
        m_typing.start();
        for (int r = 0; r < model()->rowCount(); ++r) {
            const QModelIndex cell = model()->index(r, findColumn);
            if (!cell.data().toString().startsWith(m_typed, Qt::CaseInsensitive)) continue;
            // The current column is kept, so finding a row moves the focus up or down but not
            // sideways. The scroll that follows goes to the matched cell, which may be in another
            // column.
            const int column = currentIndex().isValid() ? currentIndex().column() : 0;
            selectionModel()->setCurrentIndex(model()->index(r, column), QItemSelectionModel::ClearAndSelect |
                                                                             QItemSelectionModel::Rows);
            scrollTo(cell);
            return;
        }
    }

private:
    // Not valid until the first key, which therefore starts a new text.
    QElapsedTimer m_typing;
    QString m_typed;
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
    // The order matters. m_busy goes down first, because syncFocus does nothing while it is up.
    // Remembered widths come back before they are widened for the new values and shrunk to the
    // view, and the frozen view copies the result. The focus comes last, when the rows and columns
    // are in place.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        --m_busy;
        applyWidths();
        fitWidths();
        fitToView();
        placeFrozen();
        noteShownColumns();
        syncFocus(false);
    });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] { --m_busy; });
    // The widths have to be saved before the reset, since applyWidths brings them back after it.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &Grid::rememberWidths);

    m_view = new GridView(this);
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
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Clicks on the header go to sortClick, which keeps several sort keys and can run a long sort
    // as a step.
    m_view->setSortingEnabled(false);
    m_view->setWordWrap(false);
    m_view->setTabKeyNavigation(false);
    m_view->setCornerButtonEnabled(false);
    m_view->setFrameShape(QFrame::NoFrame);
    // The horizontal scroll bar goes under the footer, as the footer belongs to the rows.
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // setModel makes the selection model, so these connections have to come after it. Setting a
    // model on the view again would make a new selection model and leave them on the old one.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { onViewCurrentChanged(current); });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, indicator,
            [indicator] { indicator->viewport()->update(); });
    connect(m_view, &QAbstractItemView::doubleClicked, this, &Grid::onDoubleClicked);

    // A width the user sets on a shrinkable column is the one it returns to.
    connect(m_header, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        // While m_fitting is up the sizes come from applyWidths or fitToView and must not replace
        // the natural width. A resize by fitWidths does pass, so a shrinkable column it widens
        // keeps the wider size as its natural one.
        if (!m_fitting && m_natural.contains(column)) {
            m_natural.insert(column, size);
            fitToView();
        }
    });
    m_view->viewport()->installEventFilter(this);
    connect(m_header, &QHeaderView::sectionClicked, this, [this](int column) {
        // With Shift the column joins the sort keys; without it the column replaces them.
        sortClick(column, QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
    });

    m_search = new SearchPanel(this);
    m_search->setVisible(false);
    // Escape during a step goes to the window, which stops it.
    m_search->setEscapePassesWhen([this] { return isStepping(); });
    connect(m_search, &SearchPanel::searchRequested, this, &Grid::applySearch);

    m_footer = new FooterRow(m_view, m_filter, m_model, this);

    m_hbar = new QScrollBar(Qt::Horizontal, this);
    m_hbar->setObjectName(QStringLiteral("GridHorizontalScrollBar"));
    m_hbar->setVisible(false);
    QScrollBar *inner = m_view->horizontalScrollBar();
    // m_hbar stands in for the view's own bar, which is switched off but still holds the range and
    // the value. The steps are copied along with the range, and the bar shows only when there is
    // something to scroll.
    connect(inner, &QScrollBar::rangeChanged, this, [this, inner](int min, int max) {
        m_hbar->setRange(min, max);
        m_hbar->setPageStep(inner->pageStep());
        m_hbar->setSingleStep(inner->singleStep());
        m_hbar->setVisible(max > min);
    });
    // Each bar drives the other. This does not go round for ever, because setValue sends no signal
    // when the value is already the same.
    connect(inner, &QScrollBar::valueChanged, m_hbar, &QScrollBar::setValue);
    connect(m_hbar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("GridStatus"));
    m_status->setAccessibleName(QStringLiteral("สถานะ"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->setContentsMargins(4, 2, 4, 2);
    m_status->setVisible(false);
    // Runs at once on each signal, whatever its name says. It costs little while the line is
    // hidden, as updateStatusLine then returns straight away.
    auto statusLater = [this] { updateStatusLine(); };
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, statusLater);
    connect(m_filter, &QAbstractItemModel::modelReset, this, statusLater);
    connect(m_filter, &QAbstractItemModel::layoutChanged, this, statusLater);
    connect(m_filter, &QAbstractItemModel::rowsInserted, this, statusLater);
    connect(m_filter, &QAbstractItemModel::rowsRemoved, this, statusLater);

    m_copy = new QAction(QStringLiteral("คัดลอก"), this);
    m_copy->setObjectName(QStringLiteral("ActCopy"));
    m_copy->setShortcut(QKeySequence::Copy);
    // The shortcut works only while the view itself has the focus, so the search box keeps its own
    // copy key. For that the action also has to be added to the view, as below.
    m_copy->setShortcutContext(Qt::WidgetShortcut);
    connect(m_copy, &QAction::triggered, this, &Grid::copySelection);
    m_view->addAction(m_copy);
    // The rows' menu: copy, and the columns; the header's menu: the columns.
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { showRowsMenu(m_view->viewport(), at); });
    m_header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_header, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { showColumnsMenu(m_header, at); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_search);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);
    layout->addWidget(m_hbar);
    layout->addWidget(m_status);
    setFocusProxy(m_view);
    // The search box comes before the rows it filters.
    setTabOrder(m_search->edit(), m_view);
    updateRowHeight();
}

// Both views show the same filter, so an index from either maps the same way. The signal goes out
// only when the clicked row is the focused one, and it carries the dataset row, not the shown one.
void Grid::onDoubleClicked(const QModelIndex &index)
{
    if (!index.isValid()) return;
    const int row = m_model->datasetRow(m_filter->mapToSource(index).row());
    if (row >= 0 && row == focusedRow()) Q_EMIT cellDoubleClicked(row);
}

void Grid::showRowsMenu(QWidget *viewport, const QPoint &at)
{
    QMenu menu(this);
    menu.addAction(m_copy);
    // The submenu is a child of the menu on the stack and goes with it; the copy action belongs to
    // the grid and stays.
    menu.addMenu(columnsMenu(&menu));
    menu.exec(viewport->mapToGlobal(at));
}

void Grid::showColumnsMenu(QHeaderView *header, const QPoint &at)
{
    QMenu *menu = columnsMenu(this);
    menu->exec(header->viewport()->mapToGlobal(at));
    // As a child of the grid the menu would otherwise live as long as the grid, one more for each
    // right click.
    delete menu;
}

void Grid::updateRowHeight()
{
    // Both views need the same height, or the frozen cells would not line up with their rows. A
    // font 17 pixels high gives rows of 23.
    const int height = m_view->fontMetrics().height() + 6;
    m_view->verticalHeader()->setDefaultSectionSize(height);
    if (m_frozen) m_frozen->verticalHeader()->setDefaultSectionSize(height);
}

bool Grid::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport already has its new size when the event comes. Widths are fitted first because
    // placeFrozen copies them. The event is passed on, so the view still handles its own resize.
    if (watched == m_view->viewport() && event->type() == QEvent::Resize) {
        fitToView();
        placeFrozen();
    }
    return QWidget::eventFilter(watched, event);
}

// Field names are turned into column numbers at once and unknown names are dropped. Call this
// after setColumns, and again when the columns change; the same goes for setFrozenColumns,
// setFooterSums and setShrinkableColumns.
void Grid::setCodeColumns(const QStringList &fields)
{
    m_codes.clear();
    for (const QString &f : fields) {
        const int c = m_model->columnOf(f);
        if (c >= 0) m_codes.append(c);
    }
}

void Grid::setFrozenColumns(const QStringList &fields)
{
    // The cast holds because the constructor makes m_view a GridView. The list lives in the view,
    // as its scrollTo needs it too.
    auto *view = static_cast<GridView *>(m_view);
    view->frozen.clear();
    for (const QString &f : fields) {
        const int c = m_model->columnOf(f);
        if (c >= 0) view->frozen.append(c);
    }
    // The second view is made on the first call and kept; later calls change only which columns it
    // shows.
    if (!m_frozen) {
        m_frozen = new QTableView(m_view);
        m_frozen->setObjectName(QStringLiteral("GridFrozenView"));
        m_frozenHeader = new BandedHeader(m_frozen);
        m_frozenHeader->setObjectName(QStringLiteral("GridFrozenHeader"));
        m_frozenHeader->setTableModel(m_model);
        m_frozenHeader->setMinimumSectionSize(8);
        m_frozen->setHorizontalHeader(m_frozenHeader);
        // The model goes first: setModel gives the view a selection model of its own, which the
        // next call replaces, and Qt accepts only a selection model over the same model.
        m_frozen->setModel(m_filter);
        // One selection and one focused row for both parts; the keyboard stays with the rows.
        m_frozen->setSelectionModel(m_view->selectionModel());
        m_frozen->setFocusPolicy(Qt::NoFocus);
        m_frozen->verticalHeader()->hide();
        m_frozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_frozen->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_frozen->setSelectionMode(QAbstractItemView::ExtendedSelection);
        m_frozen->setWordWrap(false);
        m_frozen->setFrameShape(QFrame::NoFrame);
        m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The two vertical bars hand their raw values to each other, so both have to count in the
        // same unit, rows or pixels.
        m_frozen->setVerticalScrollMode(m_view->verticalScrollMode());
        m_frozen->setVisible(false);
        connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, m_frozen->verticalScrollBar(),
                &QScrollBar::setValue);
        connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged, m_view->verticalScrollBar(),
                &QScrollBar::setValue);
        // The frozen view takes no focus, so a press in it has to hand the keyboard to the rows.
        connect(m_frozen, &QAbstractItemView::pressed, m_view,
                [this] { m_view->setFocus(Qt::MouseFocusReason); });
        connect(m_frozen, &QAbstractItemView::doubleClicked, this, &Grid::onDoubleClicked);
        m_frozen->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(m_frozen, &QWidget::customContextMenuRequested, this,
                [this](const QPoint &at) { showRowsMenu(m_frozen->viewport(), at); });
        m_frozenHeader->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(m_frozenHeader, &QWidget::customContextMenuRequested, this,
                [this](const QPoint &at) { showColumnsMenu(m_frozenHeader, at); });
        connect(m_frozenHeader, &QHeaderView::sectionClicked, this, [this](int column) {
            sortClick(column, QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
        });
        // A frozen column resized on its own header is resized in the grid.
        connect(m_frozenHeader, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
            // placeFrozen also resizes this header, to copy widths the other way; m_placingFrozen
            // tells those resizes from the user's.
            if (!m_placingFrozen && !m_header->isSectionHidden(column)) m_header->resizeSection(column, size);
        });
        connect(m_header, &QHeaderView::sectionResized, this, &Grid::placeFrozen);
        connect(m_header, &QHeaderView::geometriesChanged, this, &Grid::placeFrozen);
        connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &Grid::placeFrozen);
        // Connected after setModel, so the frozen view has taken in the reset by the time this
        // runs.
        connect(m_filter, &QAbstractItemModel::modelReset, this, &Grid::placeFrozen);
        m_footer->setFrozenView(m_frozen);
        updateRowHeight();
    }
    m_frozenHeader->setBanded(m_header->isBanded());
    placeFrozen();
}

void Grid::placeFrozen()
{
    // Resizing the sections below sends signals that lead back here and to the main header; the
    // flag stops both.
    if (!m_frozen || m_placingFrozen) return;
    const QScopedValueRollback<bool> guard(m_placingFrozen, true);
    const auto *view = static_cast<GridView *>(m_view);
    // The frozen view shows the frozen columns as the grid has them, and nothing else.
    for (int c = 0; c < m_frozenHeader->count() && c < m_header->count(); ++c) {
        const bool show = view->frozen.contains(c) && !m_header->isSectionHidden(c);
        // Sections are touched only where they differ, which spares needless layout, as this runs
        // on every sideways scroll.
        if (m_frozenHeader->isSectionHidden(c) == show) m_frozenHeader->setSectionHidden(c, !show);
        if (show && m_frozenHeader->sectionSize(c) != m_header->sectionSize(c))
            m_frozenHeader->resizeSection(c, m_header->sectionSize(c));
    }
    const int edge = view->frozenWidth();
    // Unscrolled, the rows show the frozen columns in their own places.
    const bool on =
        edge > 0 && m_view->horizontalScrollBar()->value() > m_view->horizontalScrollBar()->minimum();
    if (on) {
        m_frozenHeader->setFixedHeight(m_header->height());
        // The view starts right of the row indicator and covers the header and the rows, just as
        // wide as its columns.
        m_frozen->setGeometry(m_view->frameWidth() + m_view->verticalHeader()->width(), m_view->frameWidth(),
                              edge, m_header->height() + m_view->viewport()->height());
    }
    if (m_frozen->isVisible() != on) {
        m_frozen->setVisible(on);
        // While hidden, the frozen view may not have laid out its rows yet, and its bar would cut
        // a value down to its old range. So the position is set again once it shows.
        m_frozen->verticalScrollBar()->setValue(m_view->verticalScrollBar()->value());
    }
    // The footer holds the frozen columns' totals on the left while this view shows, so it has to
    // be drawn again as well.
    m_footer->update();
}

void Grid::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) updateRowHeight();
}

void Grid::setDataset(Dataset *dataset)
{
    // Without this the former dataset would go on moving the focus and switching the footer.
    if (m_dataset) disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = dataset;
    m_model->setDataset(dataset);
    if (m_dataset) {
        connect(m_dataset, &Dataset::currentRowChanged, this, [this] {
            // m_syncing is up when the grid itself set the dataset's row; answering that signal
            // would start the move again.
            if (!m_syncing) syncFocus(true);
        });
        // Sums of a half read list would mislead, so the footer shows none until the read has
        // finished.
        connect(m_dataset, &Dataset::readStarted, this, [this] { m_footer->setPending(true); });
        connect(m_dataset, &Dataset::readFinished, this, [this] {
            // The rows of the read's later steps came at the end; they are sorted in, as one step.
            if (!m_model->sortKeys().isEmpty() && !m_wantedKeys) {
                // Set only when no other order is waiting. m_resorting marks the sort as the
                // read's own: if it is cancelled, runPendingSteps drops the sort keys.
                m_wantedKeys = m_model->sortKeys();
                m_resorting = true;
            }
            runPendingSteps();
            // The footer leaves its pending state before fitWidths measures it, as the widths have
            // to hold the real totals and not the "…".
            m_footer->setPending(false);
            fitWidths();
        });
    }
}

Dataset *Grid::dataset() const
{
    return m_dataset;
}

// Gives the columns in the order on screen, which copying follows. shownColumnsVector gives them
// in model order, so moving a column does not look like a change of the searched columns.
QList<int> Grid::shownColumns() const
{
    QList<int> out;
    for (int v = 0; v < m_header->count(); ++v) {
        const int c = m_header->logicalIndex(v);
        if (!m_header->isSectionHidden(c)) out.append(c);
    }
    return out;
}

QString Grid::groupedCount(int n)
{
    QLocale locale;
    // A locale may be set to leave group separators out; here they are put back, so 12500 reads
    // 12,500 where the locale groups with commas.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(n);
}

QString Grid::partialText() const
{
    // Empty for a complete read. The count is of the rows read, not of those the search shows.
    if (!m_dataset || !m_dataset->isPartial()) return QString();
    return QStringLiteral("แสดงเพียง %1 รายการ เนื่องจากยกเลิกการอ่านข้อมูล")
        .arg(groupedCount(m_dataset->rowCount()));
}

QString Grid::incompleteHeading(const QString &partialText)
{
    return QStringLiteral("รายการไม่ครบ: %1").arg(partialText);
}

void Grid::setKind(Kind kind)
{
    m_header->setBanded(kind == Kind::Banded);
    if (m_frozenHeader) m_frozenHeader->setBanded(kind == Kind::Banded);
    // A column dragged out of its band would split the band's caption.
    m_header->setSectionsMovable(kind == Kind::Plain);
    m_header->setFirstSectionMovable(kind == Kind::Plain);
    // With the old state kept, applyWidths would restore the widths of the other kind and never
    // share out the bands' widths.
    m_layout.clear();
    applyWidths();
}

Grid::Kind Grid::kind() const
{
    return m_header->isBanded() ? Kind::Banded : Kind::Plain;
}

void Grid::setColumns(const QList<GridColumn> &columns, const QList<GridBand> &bands)
{
    m_layout.clear();
    // While the flag is up, a model reset does not save the old columns' layout. The bands are set
    // before the columns, so that applyWidths finds both when it runs on a reset.
    m_columnsChanged = true;
    m_model->setBands(bands);
    m_model->setColumns(columns);
    m_columnsChanged = false;
}

void Grid::rememberWidths()
{
    // A header whose sections do not match the columns would save a state that belongs to neither.
    if (m_columnsChanged || m_header->count() != m_model->columns().size() || m_model->columns().isEmpty())
        return;
    m_layout = m_header->saveState();
}

void Grid::applyWidths()
{
    const QList<GridColumn> &cols = m_model->columns();
    if (cols.isEmpty() || m_header->count() != cols.size()) return;
    // A reload keeps the columns as the user had them, and shrinkable ones their own widths.
    const QScopedValueRollback<bool> fitting(m_fitting, true);
    // m_fitting is up, so restored sizes do not overwrite the natural widths. A state the header
    // refuses falls through to the widths the columns were defined with.
    if (!m_layout.isEmpty() && m_header->restoreState(m_layout)) return;
    for (int c = 0; c < cols.size(); ++c)
        m_header->setSectionHidden(c, cols[c].hidden);
    m_natural.clear();
    QVector<int> w(cols.size());
    for (int c = 0; c < cols.size(); ++c)
        w[c] = cols[c].width > 0 ? cols[c].width : DefaultColumnWidth;
    const QList<GridBand> &bands = m_model->bands();
    if (kind() == Kind::Banded) {
        for (int b = 0; b < bands.size(); ++b) {
            // A band without a width leaves its columns at their own widths.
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
            // A band of 100 over three columns of 30 gives (100 * 30 + 45) / 90 = 33 to the first
            // two and the remaining 34 to the last, so the columns add up to the band exactly. The
            // product is taken in 64 bits so that it cannot overflow.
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

// Widens columns so that the caption, the widest value and the footer's total show in full. It
// does not narrow any, so a larger width set by the user stays. Text columns keep their width, and
// hidden ones are passed over until they are shown.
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
        if (m_footer->hasSum(c))
            need = qMax(need, footerFont.horizontalAdvance(m_footer->text(c)) + cellMargin);
        if (need > m_header->sectionSize(c)) m_header->resizeSection(c, need);
    }
}

void Grid::setFooterSums(const QStringList &fields)
{
    QVector<int> cols;
    for (const QString &f : fields) {
        const int c = m_model->columnOf(f);
        if (c >= 0) cols.append(c);
    }
    m_footer->setSumColumns(cols);
}

void Grid::setSearchPanelVisible(bool visible)
{
    m_search->setVisible(visible);
    // Without the box nothing would tell that rows are filtered out, so hiding it ends the search
    // too.
    if (!visible) applySearch(QString());
}

bool Grid::isSearchPanelVisible() const
{
    // isVisible would be false as long as the window itself is not shown; isHidden tells what was
    // asked for the panel.
    return !m_search->isHidden();
}

// Goes from the shown row through the filter to the model's row and on to the dataset's; -1 when
// no row is current.
int Grid::focusedRow() const
{
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid()) return -1;
    return m_model->datasetRow(m_filter->mapToSource(current).row());
}

bool Grid::setFocusedRow(int datasetRow)
{
    // The range is checked before rowOf is asked. A row the search has filtered out gives false as
    // well, and the focus stays where it was.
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

QByteArray Grid::layoutState() const
{
    return m_header->saveState();
}

bool Grid::restoreLayoutState(const QByteArray &state)
{
    const QByteArray before = m_header->saveState();
    // The column count can be checked only after restoring, when the header may already have
    // changed; hence the copy taken before, which is put back on failure.
    if (state.isEmpty() || !m_header->restoreState(state) || m_header->count() != m_model->columnCount()) {
        m_header->restoreState(before);
        return false;
    }
    m_layout = state;
    // Emptied so that the next fitToView takes the restored widths as those the shrinkable columns
    // return to.
    m_natural.clear();
    // Values wider than the widths kept still show in full.
    fitWidths();
    placeFrozen();
    updateStatusLine();
    noteShownColumns();
    return true;
}

void Grid::restoreDefaultLayout()
{
    m_layout.clear();
    // Going up from column 0, each move leaves the places before it right: from the order 1, 0, 2,
    // moving column 0 to the front already gives 0, 1, 2. Every column is shown here first;
    // applyWidths then hides those hidden by definition, as m_layout is empty.
    for (int c = 0; c < m_header->count(); ++c) {
        m_header->setSectionHidden(c, false);
        m_header->moveSection(m_header->visualIndex(c), c);
    }
    applyWidths();
    fitWidths();
    fitToView();
    placeFrozen();
    updateStatusLine();
    noteShownColumns();
}

QMenu *Grid::columnsMenu(QWidget *parent) const
{
    auto *menu = new QMenu(QStringLiteral("คอลัมน์"), parent);
    int shown = 0;
    for (int c = 0; c < m_header->count(); ++c)
        if (!m_header->isSectionHidden(c)) ++shown;
    for (int v = 0; v < m_header->count(); ++v) {
        const int c = m_header->logicalIndex(v);
        QAction *a = menu->addAction(m_model->caption(c));
        a->setCheckable(true);
        a->setChecked(!m_header->isSectionHidden(c));
        // The last column shown cannot be switched off, as an empty header would leave nowhere to
        // right click.
        a->setEnabled(m_header->isSectionHidden(c) || shown > 1);
        Grid *self = const_cast<Grid *>(this);
        // Connected after setChecked, so building the menu does not count as a choice.
        connect(a, &QAction::toggled, self, [self, c](bool on) {
            self->m_header->setSectionHidden(c, !on);
            // fitWidths passes over hidden columns, so one that comes back may be too narrow for
            // its values.
            if (on) self->fitWidths();
            self->updateStatusLine();
            self->noteShownColumns();
        });
    }
    menu->addSeparator();
    QAction *defaults = menu->addAction(QStringLiteral("คืนค่าเริ่มต้น"));
    defaults->setObjectName(QStringLiteral("ActRestoreColumns"));
    connect(defaults, &QAction::triggered, const_cast<Grid *>(this), &Grid::restoreDefaultLayout);
    return menu;
}

void Grid::setShrinkableColumns(const QStringList &fields, int minimumWidth)
{
    m_shrinkable.clear();
    m_natural.clear();
    for (const QString &f : fields) {
        const int c = m_model->columnOf(f);
        if (c >= 0) m_shrinkable.append(c);
    }
    m_shrinkMinimum = minimumWidth;
    fitToView();
}

// Shrinks the shrinkable columns so that the columns fit the viewport, and lets them grow back up
// to their natural widths when there is room. The work starts from the natural widths each time,
// not from the present ones, so repeated resizing does not wear the columns down.
void Grid::fitToView()
{
    if (m_shrinkable.isEmpty() || m_fitting || m_header->count() != m_model->columnCount()) return;
    const QScopedValueRollback<bool> guard(m_fitting, true);
    int fixed = 0;
    int natural = 0;
    int room = 0; // what the shrinkable columns can give up
    for (int c = 0; c < m_header->count(); ++c) {
        if (m_header->isSectionHidden(c)) continue;
        if (!m_shrinkable.contains(c)) {
            fixed += m_header->sectionSize(c);
            continue;
        }
        // A column seen for the first time takes its present width as its natural one.
        const int w = m_natural.value(c, m_header->sectionSize(c));
        m_natural.insert(c, w);
        natural += w;
        room += qMax(0, w - m_shrinkMinimum);
    }
    const int over = fixed + natural - m_view->viewport()->width();
    // Fixed columns of 300 and shrinkable ones of 200 and 100, with a minimum of 50, in a viewport
    // of 500 are 100 over. They can spare 150 and 50, so they give 75 and 25 and end at 125 and
    // 75. With space to spare this is 0 and natural widths return; with too little room each goes
    // to its minimum and the view scrolls.
    const int giveUp = qBound(0, over, room);
    int left = giveUp;
    for (int i = 0; i < m_shrinkable.size(); ++i) {
        const int c = m_shrinkable[i];
        if (m_header->isSectionHidden(c)) continue;
        const int w = m_natural.value(c);
        // A column naturally narrower than the minimum spares nothing and keeps its width.
        const int spare = qMax(0, w - m_shrinkMinimum);
        // In proportion to what each can spare; the last takes what rounding left.
        int share = room > 0 ? int(qint64(giveUp) * spare / room) : 0;
        if (i + 1 == m_shrinkable.size()) share = qMin(spare, left);
        left -= share;
        if (m_header->sectionSize(c) != w - share) m_header->resizeSection(c, w - share);
    }
}

void Grid::setTypeToFindColumn(int column)
{
    static_cast<GridView *>(m_view)->findColumn = column;
}

QList<SortKey> Grid::sortKeys() const
{
    return m_model->sortKeys();
}

// The newest request replaces one still waiting. If a sort is running, m_superseded makes it stop
// at its next progress call, and the loop in runPendingSteps then takes the new keys. An order
// asked for here is no longer the read's own, so cancelling it leaves the former order.
void Grid::setSortKeys(const QList<SortKey> &keys)
{
    m_wantedKeys = keys;
    m_resorting = false;
    if (m_step == Step::Sort) m_superseded = true;
    runPendingSteps();
}

// While held returns true, requests are only stored; whoever ends the hold has to call
// runPendingSteps to have them done. Without a runner, steps run directly.
void Grid::setStepRunner(StepRunner runner, std::function<bool()> held)
{
    m_runner = std::move(runner);
    m_stepsHeld = std::move(held);
}

void Grid::runPendingSteps()
{
    // The step under way goes on to what was asked meanwhile when it ends.
    if (m_step != Step::None || (m_stepsHeld && m_stepsHeld())) return;
    while (m_wantedKeys || m_wantedSearch) {
        bool went = true;
        if (m_wantedKeys) {
            // Taken out before the step starts, so a request made while it runs is a new entry and
            // the loop finds it afterwards.
            const QList<SortKey> keys = *std::exchange(m_wantedKeys, std::nullopt);
            const bool resorting = std::exchange(m_resorting, false);
            went = sortNow(keys);
            // A read's rows half sorted would not be in the order the captions show.
            if (!went && resorting) {
                m_model->setSortKeys({});
                sorted();
            }
        } else {
            went = searchNow(*std::exchange(m_wantedSearch, std::nullopt));
        }
        if (went) continue;
        // Cancelled: the rows stay as they were, and the search box says what they are searched for.
        m_wantedKeys.reset();
        m_wantedSearch.reset();
        m_resorting = false;
        // The texts are compared as searches, so a box whose text comes down to the same search is
        // left as typed.
        if (CellSearch::of(m_search->text()).text != m_filter->searchText())
            m_search->setTextQuietly(m_filter->searchText());
        break;
    }
}

// Runs the work through the runner, or directly when there is none or the rows are few; then
// progress always says go on. False means the work stopped early, by a cancel or by a newer
// request, so callers look at m_superseded first. The guard clears m_step on every way out;
// otherwise no later step would start.
bool Grid::runStep(Step step, int rows, const StepWork &work)
{
    m_step = step;
    m_superseded = false;
    const auto done = qScopeGuard([this] { m_step = Step::None; });
    if (!m_runner || rows < StepRowsAtOnce) return work([](const QString &) { return true; });
    return m_runner(work);
}

// False means cancelled, and then runPendingSteps drops what is waiting. Every other end gives
// true, even when the sort has to be done again.
bool Grid::sortNow(const QList<SortKey> &keys)
{
    QList<SortKey> valid;
    for (const SortKey &k : keys)
        if (k.column >= 0 && k.column < m_model->columnCount()) valid.append(k);
    // No usable key means the unsorted order, which needs no step.
    if (valid.isEmpty()) {
        m_model->setSortKeys({});
        sorted();
        return true;
    }
    RowOrder order = m_model->prepareOrder(valid);
    const int rows = int(order.rows.size());
    const QString what = QStringLiteral("กำลังเรียงลำดับ %1 รายการ\u2026").arg(groupedCount(rows));
    // Remembered for sortClick, which builds on this order while the sort still runs.
    m_sortingKeys = valid;
    // The order is worked out apart from the model, and the rows change only in finishOrder. The
    // run stops when its callback gives false, whether cancelled or superseded. That is why
    // m_superseded is checked before done: taken for a cancel, it would throw away the newer
    // request.
    const bool done = runStep(Step::Sort, rows, [&](const StepProgress &progress) {
        return progress(what) && order.run([&] { return !m_superseded && progress(what); });
    });
    // Asked again meanwhile: the newer order is the one to make.
    if (m_superseded) return true;
    if (!done) return false;
    // The rows changed meanwhile: sorted again, unless another order was asked.
    if (!m_model->finishOrder(std::move(order), valid)) {
        if (!m_wantedKeys) m_wantedKeys = valid;
        return true;
    }
    sorted();
    return true;
}

void Grid::sorted()
{
    m_header->viewport()->update();
    if (m_frozenHeader) m_frozenHeader->viewport()->update();
    // The current row may have landed far from where it was, so it is brought back into sight.
    const QModelIndex current = m_view->currentIndex();
    if (current.isValid()) m_view->scrollTo(current);
}

// A plain click on the first key turns ascending to descending and descending to no sort; on
// another column it sorts by that one alone, ascending. With Shift a new column is added last, an
// ascending one turns descending and a descending one is taken out. From A, B ascending, a click
// on A gives A descending alone, while Shift and a click on B keeps A and turns B.
void Grid::sortClick(int column, bool addKey)
{
    // Clicks while a sort runs go on from the order last asked for, as they would on a short list.
    QList<SortKey> keys = m_wantedKeys           ? *m_wantedKeys
                          : m_step == Step::Sort ? m_sortingKeys
                                                 : m_model->sortKeys();
    const auto it =
        std::find_if(keys.begin(), keys.end(), [column](const SortKey &k) { return k.column == column; });
    if (!addKey) {
        // With no keys begin and end are the same, so the second test keeps an empty list from
        // being read.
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

// Stored like an order in setSortKeys. A running search gives way to the new text; a running sort
// goes on, and the search follows it.
void Grid::applySearch(const QString &text)
{
    m_wantedSearch = text;
    if (m_step == Step::Search) m_superseded = true;
    runPendingSteps();
}

QVector<int> Grid::shownColumnsVector() const
{
    QVector<int> out;
    for (int c = 0; c < m_header->count(); ++c)
        if (!m_header->isSectionHidden(c)) out.append(c);
    return out;
}

bool Grid::searchNow(const QString &text)
{
    const CellSearch search = CellSearch::of(text);
    const QVector<int> columns = shownColumnsVector();
    // Nothing to do for the same text in the same columns. For an empty search the columns make no
    // difference.
    if (search.text == m_filter->searchText() && (columns == m_filter->searchColumns() || search.isEmpty()))
        return true;
    SearchPass pass = m_filter->preparePass(search, columns);
    const int rows = int(pass.rows.size());
    const bool done = runStep(Step::Search, rows, [&](const StepProgress &progress) {
        return pass.run([&](int searched) {
            return !m_superseded && progress(QStringLiteral("กำลังค้นหา %1 จาก %2 รายการ\u2026")
                                                 .arg(groupedCount(searched), groupedCount(rows)));
        });
    });
    if (m_superseded) return true;
    if (!done) return false;
    bool finished;
    {
        // The current index moves by itself while rows go and come. With m_busy up those moves do
        // not reach the dataset; syncFocus below then settles the focus once.
        QScopedValueRollback<int> busy(m_busy, m_busy + 1);
        finished = m_filter->finishPass(std::move(pass));
    }
    if (!finished) {
        // The rows changed during the pass, so the text is asked for again, unless a newer one
        // waits. Returning true keeps the loop going; false would drop the request.
        if (!m_wantedSearch) m_wantedSearch = text;
        return true;
    }
    syncFocus(false);
    return true;
}

// The search looks in shown columns only, so showing or hiding one can change which rows match.
// With no search on, the columns are just noted for later.
void Grid::noteShownColumns()
{
    const QVector<int> columns = shownColumnsVector();
    if (columns == m_filter->searchColumns()) return;
    if (!m_filter->isFiltering()) {
        m_filter->setSearchColumns(columns);
        return;
    }
    // A search already waiting reads the shown columns when it runs, so it is left as it is.
    if (!m_wantedSearch) m_wantedSearch = m_filter->searchText();
    runPendingSteps();
}

// Brings the view to the dataset's current row. If the search hides that row, the view's own row
// stays when keepViewCurrent is set, else the first shown row is taken; with no rows the selection
// is cleared. focusShown then writes the outcome back, so the dataset's current row can change
// here.
void Grid::syncFocus(bool keepViewCurrent)
{
    if (m_busy > 0) return;
    int row = m_dataset ? m_dataset->currentRow() : -1;
    // The dataset may name a row the model does not hold; it is treated as no row.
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

// Moves the view first, then the dataset, then tells listeners, with m_syncing up around both
// moves so that neither answers the other. An invalid index clears the focus and gives row -1.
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
            // When the row is already current and selected nothing is set, because ClearAndSelect
            // would reduce a selection of several rows to one.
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

// Handles moves made in the view by the user. The grid's own moves, and those the view makes while
// rows go or the model resets, are left to syncFocus and focusShown.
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

void Grid::announce(int row)
{
    // Several paths can arrive at the same row; listeners hear of it once.
    if (row == m_announced) return;
    m_announced = row;
    Q_EMIT focusedRowChanged(row);
}

QVector<int> Grid::selectedRows() const
{
    // Ranges may overlap after Ctrl+clicks; each shown row counts once, in the order shown.
    const int shown = m_filter->rowCount();
    // One mark for each shown row removes duplicates and keeps the order without sorting: ranges 2
    // to 5 and 4 to 7 give rows 2 to 7 once each. The numbers returned are dataset rows.
    std::vector<bool> picked(shown);
    for (const QItemSelectionRange &range : m_view->selectionModel()->selection()) {
        for (int r = qMax(0, range.top()); r <= range.bottom() && r < shown; ++r)
            picked[r] = true;
    }
    QVector<int> rows;
    for (int r = 0; r < shown; ++r)
        if (picked[r]) rows.append(datasetRow(r));
    return rows;
}

MoneyTotal Grid::selectionSum(int column) const
{
    const int d = m_model->datasetColumn(column);
    MoneyTotal sum;
    // A column with no field in the dataset, or no dataset, gives the empty total.
    if (d < 0 || !m_dataset) return sum;
    for (const int row : selectedRows()) {
        // The exact type is checked before the value is read in place. A value of any other type,
        // an empty one included, adds nothing.
        const QVariant &v = m_dataset->value(row, d);
        if (v.metaType() == QMetaType::fromType<Money>())
            sum += *static_cast<const Money *>(v.constData());
        else if (v.metaType() == QMetaType::fromType<MoneyTotal>())
            sum += *static_cast<const MoneyTotal *>(v.constData());
    }
    return sum;
}

void Grid::setStatusLineVisible(bool visible)
{
    // Shown first, since updateStatusLine does nothing while the label is hidden.
    m_status->setVisible(visible);
    updateStatusLine();
}

void Grid::updateStatusLine()
{
    if (m_status->isHidden()) return;
    const QVector<int> rows = m_dataset ? selectedRows() : QVector<int>();
    const QLocale locale;
    // One selected row is just the focus, so the line gives the number of rows shown; sums appear
    // from two rows on.
    if (rows.size() <= 1) {
        m_status->setText(QStringLiteral("แสดง %1 รายการ").arg(locale.toString(shownRowCount())));
        return;
    }
    // One pass over the selected rows for every money column shown.
    QVector<int> columns;
    QVector<int> fields;
    for (int v = 0; v < m_header->count(); ++v) {
        const int c = m_header->logicalIndex(v);
        if (m_header->isSectionHidden(c) || m_model->fieldType(c) != FieldType::Money) continue;
        columns.append(c);
        fields.append(m_model->datasetColumn(c));
    }
    QVector<MoneyTotal> sums(columns.size());
    const QMetaType moneyType = QMetaType::fromType<Money>();
    const QMetaType totalType = QMetaType::fromType<MoneyTotal>();
    for (const int row : rows) {
        for (qsizetype i = 0; i < fields.size(); ++i) {
            // Keeps the places in fields, columns and sums the same; such a column stays at the
            // empty total.
            if (fields[i] < 0) continue;
            const QVariant &v = m_dataset->value(row, fields[i]);
            if (v.metaType() == moneyType)
                sums[i] += *static_cast<const Money *>(v.constData());
            else if (v.metaType() == totalType)
                sums[i] += *static_cast<const MoneyTotal *>(v.constData());
        }
    }
    QStringList parts{QStringLiteral("เลือก %1 รายการ").arg(locale.toString(rows.size()))};
    for (qsizetype i = 0; i < columns.size(); ++i)
        parts << QStringLiteral("ผลรวมที่เลือก %1: %2")
                     .arg(m_model->caption(columns[i]), sums[i].toDisplayString());
    m_status->setText(parts.join(QStringLiteral("    ")));
}

namespace {

// An amount as a number any spreadsheet reads: a dot, no separators, at least two decimals and
// no more than it has.
QString plainNumber(const QString &decimal)
{
    QString t = decimal;
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    // "12" becomes "12.00", "12.5000" becomes "12.50" and "12.3450" becomes "12.345": zeros go
    // only beyond the second decimal.
    if (dot < 0) return t + QStringLiteral(".00");
    while (t.size() > dot + 3 && t.endsWith(QLatin1Char('0')))
        t.chop(1);
    return t;
}

QString plainCell(QString text)
{
    // A tab or a line break inside a cell would start another.
    for (QChar &c : text)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) c = QLatin1Char(' ');
    return text;
}

} // namespace

// Builds the selected rows twice, as lines with tabs and as an HTML table, both with a line of
// captions and the columns in screen order. The caller owns the result until it hands it on.
QMimeData *Grid::selectionMimeData() const
{
    const QList<int> columns = shownColumns();
    QStringList lines;
    QString html =
        QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><table border=\"1\">\n<tr>");
    QStringList captions;
    for (const int c : columns) {
        captions << plainCell(m_model->caption(c));
        html += QStringLiteral("<th>%1</th>").arg(m_model->caption(c).toHtmlEscaped());
    }
    lines << captions.join(QLatin1Char('\t'));
    html += QStringLiteral("</tr>\n");
    const QVector<int> rows = selectedRows();
    for (const int row : rows) {
        // selectedRows gives dataset rows, while the model's text and values go by model row,
        // which differs once sorted.
        const int at = m_model->rowOf(row);
        QStringList cells;
        html += QStringLiteral("<tr>");
        for (const int c : columns) {
            const QVariant raw = m_model->rawValue(at, c);
            const QString shown = m_model->displayText(at, c);
            // An empty amount goes as its shown text, not as a zero.
            if (m_model->fieldType(c) == FieldType::Money && !raw.isNull()) {
                const bool total = raw.metaType() == QMetaType::fromType<MoneyTotal>();
                const MoneyTotal value = total ? raw.value<MoneyTotal>() : MoneyTotal(raw.value<Money>());
                // A total out of range has no number to give, so both forms carry the text the
                // cell shows.
                if (!value.isInRange()) {
                    cells << plainCell(shown);
                    html += QStringLiteral("<td>%1</td>").arg(shown.toHtmlEscaped());
                    continue;
                }
                // The text form carries the number with all its decimals, while the HTML cell
                // shows the rounded text and keeps the number in its attributes. Both go into one
                // arg call, so a percent mark in the shown text is not taken for a place to fill.
                const QString number = plainNumber(value.toDecimalString());
                cells << number;
                // The value and its number format as office programs read them from HTML.
                html += QStringLiteral("<td align=\"right\" sdval=\"%1\" sdnum=\"1033;0;#,##0.00\""
                                       " style=\"mso-number-format:'#,##0.00'\">%2</td>")
                            .arg(number, shown.toHtmlEscaped());
            } else {
                cells << plainCell(shown);
                html += QStringLiteral("<td>%1</td>").arg(shown.toHtmlEscaped());
            }
        }
        lines << cells.join(QLatin1Char('\t'));
        html += QStringLiteral("</tr>\n");
    }
    html += QStringLiteral("</table></body></html>");
    auto *mime = new QMimeData;
    mime->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    mime->setHtml(html);
    return mime;
}

void Grid::copySelection()
{
    // With nothing selected the clipboard keeps what it had.
    if (selectedRows().isEmpty()) return;
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(selectionMimeData());
}
