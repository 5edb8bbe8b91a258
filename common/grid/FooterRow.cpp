/*
 * Shows a row of column sums for a table view, drawn in its header's look and aligned to its
 * sections. Changes in the filter mark the sums as stale, and compute() brings them up to date
 * when they are painted or asked for. It does so in one of three ways: continuing running totals
 * for an unfiltered list, taking sums the filter's pass has already made, or walking the shown
 * rows. While a read is pending the sum cells show an ellipsis, though the running totals may
 * already be growing underneath.
 */
#include "FooterRow.h"

#include "BandedHeader.h"
#include "SearchPanel.h"
#include "TableModel.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QToolTip>

FooterRow::FooterRow(QTableView *view, GridFilter *filter, TableModel *model, QWidget *parent)
    : QWidget(parent), m_view(view), m_filter(filter), m_model(model)
{
    setObjectName(QStringLiteral("Footer"));
    setAccessibleName(QStringLiteral("ผลรวม"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_StyledBackground, true);

    connect(m_filter, &QAbstractItemModel::modelReset, this, &FooterRow::invalidate);
    connect(m_filter, &QAbstractItemModel::layoutChanged, this, &FooterRow::invalidate);
    connect(m_filter, &QAbstractItemModel::rowsInserted, this, [this] {
        invalidate();
        // A long read's steps are added up as they come, so that none is added at its end.
        if (m_pending) compute();
    });
    connect(m_filter, &QAbstractItemModel::rowsRemoved, this, &FooterRow::invalidate);
    connect(m_filter, &QAbstractItemModel::dataChanged, this, &FooterRow::invalidate);

    QHeaderView *header = m_view->horizontalHeader();
    // Section widths and scrolling only move the cells, so a repaint is enough and the sums stay
    // valid.
    connect(header, &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::geometriesChanged, this, qOverload<>(&QWidget::update));
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
}

void FooterRow::setSumColumns(const QVector<int> &columns)
{
    m_columns = columns;
    // The filter has to know the same columns, so that its pass can add them up for keptSums().
    m_filter->setSumColumns(columns);
    // The running totals belong to the old columns; the size check in compute() alone would miss
    // one column swapped for another.
    m_summedAll = false;
    invalidate();
}

void FooterRow::setFrozenView(QTableView *frozen)
{
    m_frozen = frozen;
    update();
}

void FooterRow::invalidate()
{
    m_dirty = true;
    update();
}

// Returns at once while the sums are fresh, so painting and sum() can both call it freely. m_sums
// has one entry per column in m_columns, in the same order, and sum() relies on that.
void FooterRow::compute() const
{
    if (!m_dirty) return;
    const Dataset *ds = m_model->dataset();
    // An idle filter is not enough: its row count must also match the dataset's before the dataset
    // can be summed directly.
    const bool all = ds && !m_filter->isFiltering() && m_filter->rowCount() == ds->rowCount();
    // While a long read goes on, a searched list is summed once at its end; an unsearched one
    // takes only the rows added since it was last summed.
    if (m_pending && !all) return;
    m_dirty = false;
    if (!ds || m_columns.isEmpty()) {
        m_sums = QVector<MoneyTotal>(m_columns.size());
        return;
    }
    QVector<int> fields;
    for (int c : m_columns)
        fields.append(m_model->datasetColumn(c));
    if (all) {
        // Every row counts, in whatever order the grid shows them. These sums are kept apart from
        // a search's, so that ending a search finds them still standing.
        int from = 0;
        // Running totals are continued only if the count of changes other than appends has not
        // moved, the dataset has not shrunk below what was summed, and the number of columns fits.
        // With 1000 rows summed and 1200 present, the loop adds rows 1000 to 1199; otherwise
        // everything is added again from zero.
        if (m_summedAll && m_changesSeen == m_model->changesButAppends() && m_summed <= ds->rowCount() &&
            m_allSums.size() == m_columns.size())
            from = m_summed;
        else
            m_allSums = QVector<MoneyTotal>(m_columns.size());
        for (int row = from; row < ds->rowCount(); ++row)
            SearchPass::addAmounts(m_allSums, ds->row(row), fields);
        m_summed = ds->rowCount();
        m_summedAll = true;
        m_changesSeen = m_model->changesButAppends();
        m_sums = m_allSums;
        return;
    }
    // The search's pass summed the rows it kept as it read them.
    if (std::optional<QVector<MoneyTotal>> kept = m_filter->keptSums(m_columns)) {
        m_sums = std::move(*kept);
        return;
    }
    m_sums = QVector<MoneyTotal>(m_columns.size());
    const int shown = m_filter->rowCount();
    for (int r = 0; r < shown; ++r) {
        // The filter turns a shown row into a model row, and the model turns that into a dataset
        // row; a result out of range is left out.
        const int row = m_model->datasetRow(m_filter->mapToSource(m_filter->index(r, 0)).row());
        if (row >= 0 && row < ds->rowCount()) SearchPass::addAmounts(m_sums, ds->row(row), fields);
    }
}

bool FooterRow::hasSum(int column) const
{
    return m_columns.contains(column);
}

MoneyTotal FooterRow::sum(int column) const
{
    const int i = int(m_columns.indexOf(column));
    if (i < 0) return MoneyTotal();
    // Must come before the read, as m_sums may be stale until then.
    compute();
    return m_sums[i];
}

void FooterRow::setPending(bool pending)
{
    if (pending == m_pending) return;
    m_pending = pending;
    // Both directions need this: one brings up the ellipsis, the other replaces it with sums
    // computed afresh.
    invalidate();
}

void FooterRow::setNote(const QString &note)
{
    if (note == m_note) return;
    m_note = note;
    update();
}

QString FooterRow::text(int column) const
{
    if (!hasSum(column)) return QString();
    if (m_pending) return QStringLiteral("\u2026");
    return sum(column).toDisplayString();
}

// Both positions are taken in window coordinates, since neither widget need be the parent of the
// other. A viewport at x 60 and a footer at x 20 give 40.
int FooterRow::viewportOrigin() const
{
    // Column x positions are relative to the view's viewport; where it starts in ours.
    return m_view->viewport()->mapTo(window(), QPoint(0, 0)).x() - mapTo(window(), QPoint(0, 0)).x();
}

int FooterRow::columnAt(const QPoint &pos) const
{
    const int x = pos.x() - viewportOrigin();
    if (x < 0 || !rect().contains(pos)) return -1;
    // The frozen columns are drawn over the scrolled ones from the same left edge, so within that
    // width the frozen header decides.
    if (m_frozen && m_frozen->isVisible() && x < m_frozen->width())
        return m_frozen->horizontalHeader()->logicalIndexAt(x);
    return m_view->horizontalHeader()->logicalIndexAt(x);
}

bool FooterRow::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        QString t = text(columnAt(help->pos()));
        if (!t.isEmpty() && !m_note.isEmpty()) t = m_note + QLatin1Char('\n') + t;
        // Pointing at a column without a sum takes away a tip still shown for another.
        if (t.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), t, this);
        return true;
    }
    return QWidget::event(event);
}

QSize FooterRow::sizeHint() const
{
    // The height follows the font and is binding through the Fixed policy; the width is only a
    // hint.
    return QSize(100, fontMetrics().height() + 8);
}

void FooterRow::paintEvent(QPaintEvent *)
{
    // Needed even while text() shows ellipses: for an unfiltered list it keeps the running totals
    // up with a long read.
    compute();
    QPainter p(this);
    // Drawn as header sections of the grid, so the footer wears the grid's look.
    QHeaderView *header = m_view->horizontalHeader();
    auto drawCell = [&](const QRect &cell, const QString &text) {
        paintHeaderCell(&p, header, cell, cell, text, Qt::AlignRight | Qt::AlignVCenter, 0);
    };
    // An empty cell over the full width gives the background where no column reaches.
    drawCell(rect(), QString());

    const int originX = viewportOrigin();
    // Sections scrolled off to the left would otherwise paint over the strip before the viewport.
    p.setClipRect(QRect(originX, 0, qMax(0, width() - originX), height()));
    QStringList described;
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c)) continue;
        const QRect cell(originX + header->sectionViewportPosition(c), 0, header->sectionSize(c), height());
        // Columns out of sight are skipped, and so their sums are missing from the accessible
        // description too.
        if (cell.right() < originX || cell.left() > width()) continue;
        const QString t = text(c);
        drawCell(cell, t);
        if (hasSum(c)) described << m_model->caption(c) + QStringLiteral(": ") + t;
    }
    // The frozen columns' cells over the scrolled ones, where the frozen view has them.
    if (m_frozen && m_frozen->isVisible()) {
        QHeaderView *frozen = m_frozen->horizontalHeader();
        for (int c = 0; c < frozen->count(); ++c) {
            if (frozen->isSectionHidden(c)) continue;
            drawCell(QRect(originX + frozen->sectionViewportPosition(c), 0, frozen->sectionSize(c), height()),
                     text(c));
        }
    }
    QString description = described.join(QStringLiteral(", "));
    if (!m_note.isEmpty()) description = m_note + QStringLiteral(": ") + description;
    // Setting it notifies accessibility clients, so an unchanged text is not set again at every
    // repaint.
    if (accessibleDescription() != description) setAccessibleDescription(description);
}
