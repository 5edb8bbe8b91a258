/*
 * Draws a grid header of one or two rows, with band captions stretched over the columns that
 * belong to them. Qt paints a header section by section, so a band is drawn again for each of its
 * sections, at full size but clipped to that section, and the slices join into one cell. bandOf()
 * decides whether a section has a band, and the geometry and painting follow from its answer.
 * Columns, bands and sort keys are read from the TableModel at the time of each call, and
 * paintHeaderCell() serves the footer as well.
 */
#include "BandedHeader.h"

#include "TableModel.h"

#include <QPainter>
#include <QStyleOptionHeader>

BandedHeader::BandedHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    // A click on a caption sorts by its column (the grid decides how).
    setSectionsClickable(true);
    // bandRect() joins a band's sections from the leftmost to the rightmost, so they have to stay
    // in column order.
    setSectionsMovable(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A band caption stretches over several sections: resizing one moves it.
    connect(this, &QHeaderView::sectionResized, this, [this] { viewport()->update(); });
}

void BandedHeader::setBanded(bool banded)
{
    if (m_banded == banded) return;
    m_banded = banded;
    // sizeHint() depends on m_banded, so the layout has to ask for it again.
    updateGeometry();
    // The height changed: the view lays out its header and rows again.
    Q_EMIT geometriesChanged();
    viewport()->update();
}

int BandedHeader::bandOf(int logicalIndex) const
{
    // A result of 0 or more promises that the table is set and that both the column and the band
    // exist; the callers index with it without checking again.
    if (!m_banded || !m_table || logicalIndex < 0 || logicalIndex >= m_table->columns().size()) return -1;
    const int b = m_table->columns()[logicalIndex].band;
    return b >= 0 && b < m_table->bands().size() ? b : -1;
}

bool BandedHeader::bandHasColumnCaptions(int band) const
{
    for (const GridColumn &c : m_table->columns()) {
        if (c.band == band && !c.caption.isEmpty()) return true;
    }
    return false;
}

QString BandedHeader::bandCaption(int logicalIndex) const
{
    const int b = bandOf(logicalIndex);
    return b >= 0 ? m_table->bands()[b].caption : QString();
}

QRect BandedHeader::bandRect(int logicalIndex) const
{
    const int b = bandOf(logicalIndex);
    const int h = viewport()->height();
    // A column without a band is its own cell over the whole height.
    if (b < 0) return QRect(sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex), h);
    int left = INT_MAX;
    int right = INT_MIN;
    const auto &cols = m_table->columns();
    // Both counts bound the loop, as a column needs a model entry and a header section to be
    // measured.
    for (int c = 0; c < cols.size() && c < count(); ++c) {
        if (cols[c].band != b || isSectionHidden(c)) continue;
        const int x = sectionViewportPosition(c);
        left = qMin(left, x);
        right = qMax(right, x + sectionSize(c));
    }
    // The start values were never replaced: every column of the band is hidden or has no section.
    if (left > right) return QRect();
    // For a height of 41 the band gets 20, and paintSection() gives the remaining 21 to the
    // captions below.
    const int height = bandHasColumnCaptions(b) ? h / 2 : h;
    return QRect(left, 0, right - left, height);
}

QString BandedHeader::sortMark(int logicalIndex) const
{
    if (!m_table) return QString();
    const QList<SortKey> &keys = m_table->sortKeys();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (keys[i].column != logicalIndex) continue;
        QString mark =
            keys[i].order == Qt::AscendingOrder ? QStringLiteral("\u25B2") : QStringLiteral("\u25BC");
        // With keys on column 3 and then column 1, column 1 gets its arrow followed by 2; a single
        // key needs no number.
        if (keys.size() > 1) mark += QString::number(i + 1);
        return mark;
    }
    return QString();
}

namespace {
// The mark goes first, so a narrow caption gives up its text before its direction.
QString withMark(const QString &mark, const QString &caption)
{
    return mark.isEmpty() ? caption : mark + QLatin1Char(' ') + caption;
}
} // namespace

QSize BandedHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    // Doubling the plain height gives each of the two rows the room of a normal header.
    if (m_banded) s.setHeight(s.height() * 2);
    return s;
}

// The cell sets where background and caption are laid out, the clip which part of that is painted.
// For one section's slice of a band the two differ.
void paintHeaderCell(QPainter *painter, const QHeaderView *header, const QRect &cell, const QRect &clip,
                     const QString &text, Qt::Alignment alignment, int section)
{
    painter->save();
    // Intersecting keeps a clip the caller has already set, as the footer does, and restore()
    // brings that one back at the end.
    painter->setClipRect(clip, Qt::IntersectClip);
    QStyle *st = header->style();
    QStyleOptionHeader opt;
    opt.initFrom(header);
    opt.rect = cell;
    opt.section = section;
    opt.orientation = header->orientation();
    opt.position = QStyleOptionHeader::Middle;
    opt.textAlignment = alignment;
    opt.state |= QStyle::State_Raised;
    if (header->isEnabled()) opt.state |= QStyle::State_Enabled;
    st->drawControl(QStyle::CE_HeaderSection, &opt, painter, header);

    // Narrow cells (a 25-pixel band) give up the look's padding before the caption is cut;
    // what still does not fit ends in an ellipsis.
    const QRect label = st->subElementRect(QStyle::SE_HeaderLabel, &opt, header);
    if (opt.fontMetrics.horizontalAdvance(text) > label.width()) {
        // A cell 25 pixels wide leaves 21 for the caption here.
        opt.rect = cell.adjusted(2, 0, -2, 0);
        opt.text = opt.fontMetrics.elidedText(text, Qt::ElideRight, qMax(0, opt.rect.width()));
    } else {
        opt.rect = label;
        opt.text = text;
    }
    painter->setClipRect(cell.adjusted(1, 0, -1, 0), Qt::IntersectClip);
    st->drawControl(QStyle::CE_HeaderLabel, &opt, painter, header);
    painter->restore();
}

void BandedHeader::drawCell(QPainter *painter, const QRect &cell, const QRect &clip, const QString &text,
                            Qt::Alignment alignment, int logicalIndex) const
{
    paintHeaderCell(painter, this, cell, clip, text, alignment, logicalIndex);
}

void BandedHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid()) return;
    const Qt::Alignment own = Qt::Alignment(
        model() ? model()->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole).toInt()
                : int(defaultAlignment()));
    const int b = bandOf(logicalIndex);
    if (b < 0) {
        drawCell(painter, rect, rect,
                 withMark(sortMark(logicalIndex),
                          model() ? model()->headerData(logicalIndex, orientation()).toString() : QString()),
                 own, logicalIndex);
        return;
    }
    const QRect band = bandRect(logicalIndex);
    const Qt::Alignment bandAlign = Qt::AlignCenter;
    if (band.height() >= rect.height()) {
        // No column captions under this band: one cell over both rows, marked for its columns.
        QString marks;
        for (int c = 0; c < m_table->columns().size(); ++c)
            if (m_table->columns()[c].band == b) marks += sortMark(c);
        // Centring needs the whole band's rectangle; with only this section's, the caption would
        // start afresh over every column.
        drawCell(painter, band, rect, withMark(marks, m_table->bands()[b].caption), bandAlign, logicalIndex);
        return;
    }
    drawCell(painter, band, rect.intersected(band), m_table->bands()[b].caption, bandAlign, logicalIndex);
    // Starts right under the band and takes the rest of the height, so an odd height leaves no
    // gap.
    const QRect lower(rect.left(), band.bottom() + 1, rect.width(), rect.height() - band.height());
    drawCell(painter, lower, lower,
             withMark(sortMark(logicalIndex), m_table->columns()[logicalIndex].caption), own, logicalIndex);
}
