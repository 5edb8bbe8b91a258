#include "Report.h"

#include "Errors.h"
#include "PdfTextLayer.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>

namespace ReportPrint {

namespace {

constexpr qreal MarginMm = 12;
// The grid's widths are pixels at 96 dots an inch.
constexpr qreal PointsPerPixel = 0.75;
constexpr int DefaultColumnPixels = 100;
constexpr qreal TitlePoints = 14;
constexpr qreal HeadingPoints = 10;
constexpr qreal PageNumberPoints = 8;
const QColor HeaderFill(0xe4, 0xe7, 0xeb);
const QColor Rule(0xa0, 0xa6, 0xad);

QFont fontOf(qreal points, bool bold = false)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

int columnPixels(const ReportColumn &c)
{
    return c.width > 0 ? c.width : DefaultColumnPixels;
}

int tablePixels(const Report &report)
{
    int total = 0;
    for (const ReportColumn &c : report.columns)
        total += columnPixels(c);
    return total;
}

// Lays a text out in lines of the given width, breaking between words and, for a word longer
// than the width, inside it. Returns the height of the lines.
qreal wrap(QTextLayout &layout, qreal width, Qt::Alignment alignment)
{
    QTextOption option(alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

qreal wrappedHeight(const QString &text, const QFont &font, QPaintDevice *device, qreal width,
                    Qt::Alignment alignment)
{
    QTextLayout layout(text, font, device);
    return wrap(layout, width, alignment);
}

// The largest size from BodyPoints down to SmallestPoints at which a text of the given width
// (measured at BodyPoints) fits.
qreal fittingPoints(qreal widest, qreal room)
{
    if (widest <= room || widest <= 0) return BodyPoints;
    // Tenths of a point, rounded down, so the text fits at the size chosen.
    const qreal points = std::floor(BodyPoints * room / widest * 10) / 10;
    return std::max(SmallestPoints, points);
}

// A caption of the column header over columns first..last, in the top row, the bottom row or
// both.
struct HeaderCell
{
    int first;
    int last;
    int row;
    int rows;
    QString text;
    Qt::Alignment alignment;
    QFont font;
    bool wraps = false;
};

// Sizes and positions of everything on the pages, in the device's pixels.
class Layout
{
public:
    Layout(const Report &report, QPagedPaintDevice &device);

    const Report &report;
    QPaintDevice *device;
    qreal pageWidth;
    qreal pageHeight;
    qreal hpad;
    qreal vpad;
    QVector<qreal> left;
    QVector<qreal> width;
    QVector<QFont> cellFont;
    QVector<QFont> footerFont;
    QVector<qreal> ascent;
    QVector<qreal> lineHeight;
    QVector<qreal> advance; // row * columns + column: the text's width in its column's font
    QVector<qreal> rowHeight;
    QVector<bool> wraps; // the cell's text takes more than one line
    QVector<qreal> footerAdvance;
    qreal footerHeight = 0;
    QList<HeaderCell> header;
    qreal headerRow[2] = {0, 0};
    qreal headerHeight = 0;
    QFont titleFont;
    QFont headingFont;
    QFont pageFont;
    qreal titleHeight = 0;
    qreal pageNumberHeight = 0;

    qreal tableWidth() const { return left.isEmpty() ? 0 : left.constLast() + width.constLast(); }
    qreal room(int column) const { return std::max<qreal>(1, width[column] - 2 * hpad); }
    QVector<int> pageStarts() const;

private:
    void placeColumns();
    void fitWidths(const QVector<qreal> &widest);
    void sizeCells();
    void sizeHeader();
};

Layout::Layout(const Report &r, QPagedPaintDevice &d) : report(r), device(&d)
{
    pageWidth = d.width();
    pageHeight = d.height();
    const qreal pt = d.logicalDpiY() / 72.0;
    hpad = 2 * pt;
    vpad = 1.5 * pt;
    titleFont = fontOf(TitlePoints, true);
    headingFont = fontOf(HeadingPoints);
    pageFont = fontOf(PageNumberPoints);
    placeColumns();
    sizeCells();
    sizeHeader();

    titleHeight = wrappedHeight(report.title, titleFont, device, pageWidth, Qt::AlignLeft);
    for (const QString &line : report.headings)
        titleHeight += wrappedHeight(line, headingFont, device, pageWidth, Qt::AlignLeft);
    titleHeight += 6 * pt;
    pageNumberHeight = QFontMetricsF(pageFont, device).height() + 4 * pt;
}

void Layout::placeColumns()
{
    const int n = int(report.columns.size());
    const qreal pt = device->logicalDpiX() / 72.0;
    const qreal natural = tablePixels(report) * PointsPerPixel * pt;
    const qreal scale = natural > pageWidth ? pageWidth / natural : 1.0;
    qreal x = 0;
    for (int c = 0; c < n; ++c) {
        const qreal w = columnPixels(report.columns[c]) * PointsPerPixel * pt * scale;
        left.append(x);
        width.append(w);
        x += w;
    }
}

void Layout::sizeCells()
{
    const int n = int(report.columns.size());
    const int rows = int(report.rows.size());
    const QFont body = fontOf(BodyPoints);
    const QFont bold = fontOf(BodyPoints, true);
    const QFontMetricsF bodyMetrics(body, device);
    const QFontMetricsF boldMetrics(bold, device);

    advance.resize(qsizetype(rows) * n);
    footerAdvance.fill(0, n);
    QVector<qreal> widest(n, 0);
    for (int r = 0; r < rows; ++r) {
        const QStringList &texts = report.rows[r];
        for (int c = 0; c < n && c < texts.size(); ++c) {
            const qreal a = texts[c].isEmpty() ? 0 : bodyMetrics.horizontalAdvance(texts[c]);
            advance[qsizetype(r) * n + c] = a;
            widest[c] = std::max(widest[c], a);
        }
    }
    for (int c = 0; c < n && c < report.footer.size(); ++c) {
        footerAdvance[c] = boldMetrics.horizontalAdvance(report.footer[c]);
        widest[c] = std::max(widest[c], footerAdvance[c]);
    }

    // A column's own caption is as wide as a text of it when the columns share the page.
    QVector<qreal> fitting = widest;
    for (int c = 0; c < n; ++c) {
        const ReportColumn &column = report.columns[c];
        const bool spansColumns = !report.bands.isEmpty() && column.band >= 0 &&
                                  ((c > 0 && report.columns[c - 1].band == column.band) ||
                                   (c + 1 < n && report.columns[c + 1].band == column.band));
        QString caption = column.caption;
        if (caption.isEmpty() && !spansColumns && column.band >= 0) caption = report.bands.value(column.band);
        fitting[c] = std::max(fitting[c], boldMetrics.horizontalAdvance(caption));
    }
    fitWidths(fitting);

    qreal single = 0;
    for (int c = 0; c < n; ++c) {
        const qreal points = fittingPoints(widest[c], room(c));
        cellFont.append(fontOf(points));
        footerFont.append(fontOf(points, true));
        const QFontMetricsF m(cellFont[c], device);
        ascent.append(m.ascent());
        lineHeight.append(m.height());
        single = std::max(single, m.height());
        if (points == BodyPoints) continue;
        // Texts of a smaller font are measured again in it.
        for (int r = 0; r < rows; ++r) {
            const QStringList &texts = report.rows[r];
            if (c < texts.size() && !texts[c].isEmpty())
                advance[qsizetype(r) * n + c] = m.horizontalAdvance(texts[c]);
        }
        if (c < report.footer.size())
            footerAdvance[c] = QFontMetricsF(footerFont[c], device).horizontalAdvance(report.footer[c]);
    }
    const qreal minimum = single + 2 * vpad;

    rowHeight.fill(minimum, rows);
    wraps.fill(false, qsizetype(rows) * n);
    for (int r = 0; r < rows; ++r) {
        const QStringList &texts = report.rows[r];
        for (int c = 0; c < n && c < texts.size(); ++c) {
            if (advance[qsizetype(r) * n + c] <= room(c)) continue;
            wraps[qsizetype(r) * n + c] = true;
            const qreal h =
                wrappedHeight(texts[c], cellFont[c], device, room(c), report.columns[c].alignment);
            rowHeight[r] = std::max(rowHeight[r], h + 2 * vpad);
        }
    }
    footerHeight = 0;
    if (!report.footer.isEmpty()) {
        footerHeight = minimum;
        for (int c = 0; c < n && c < report.footer.size(); ++c) {
            if (footerAdvance[c] <= room(c)) continue;
            const qreal h = wrappedHeight(report.footer[c], footerFont[c], device, room(c), Qt::AlignRight);
            footerHeight = std::max(footerHeight, h + 2 * vpad);
        }
    }
}

void Layout::fitWidths(const QVector<qreal> &widest)
{
    // Columns whose texts do not fit take room from columns with room to spare: first so that
    // every text fits at the body size, else at the smallest size, else as far as the spare
    // room goes.
    const int n = int(width.size());
    auto need = [&](int c, qreal points) { return widest[c] * points / BodyPoints * 1.02 + 2 * hpad; };
    auto spread = [&](qreal points, bool partly) {
        qreal deficit = 0, slack = 0;
        for (int c = 0; c < n; ++c) {
            const qreal d = need(c, points) - width[c];
            (d > 0 ? deficit : slack) += std::abs(d);
        }
        if (deficit <= 0) return true;
        if (slack <= 0 || (!partly && slack < deficit)) return false;
        const qreal moved = std::min(deficit, slack);
        QVector<qreal> next = width;
        for (int c = 0; c < n; ++c) {
            const qreal d = need(c, points) - width[c];
            next[c] += d > 0 ? d / deficit * moved : d / slack * moved;
        }
        width = next;
        return true;
    };
    if (!spread(BodyPoints, false) && !spread(SmallestPoints, false)) spread(SmallestPoints, true);
    qreal x = 0;
    for (int c = 0; c < n; ++c) {
        left[c] = x;
        x += width[c];
    }
}

void Layout::sizeHeader()
{
    const int n = int(report.columns.size());
    const bool banded = !report.bands.isEmpty();
    auto add = [&](int first, int last, int row, int rows, const QString &text, Qt::Alignment alignment) {
        header.append({first, last, row, rows, text, alignment, QFont(), false});
    };
    if (!banded) {
        for (int c = 0; c < n; ++c)
            add(c, c, 0, 1, report.columns[c].caption, Qt::AlignLeft);
    } else {
        for (int c = 0; c < n;) {
            const int band = report.columns[c].band;
            int last = c;
            while (band >= 0 && last + 1 < n && report.columns[last + 1].band == band)
                ++last;
            bool captioned = false;
            for (int k = c; k <= last; ++k)
                captioned = captioned || !report.columns[k].caption.isEmpty();
            const QString bandCaption = band >= 0 ? report.bands.value(band) : report.columns[c].caption;
            if (band < 0 || !captioned) {
                add(c, last, 0, 2, bandCaption, Qt::AlignLeft);
            } else {
                add(c, last, 0, 1, bandCaption, Qt::AlignCenter);
                for (int k = c; k <= last; ++k)
                    add(k, k, 1, 1, report.columns[k].caption, Qt::AlignCenter);
            }
            c = last + 1;
        }
    }
    const QFont bold = fontOf(BodyPoints, true);
    const QFontMetricsF boldMetrics(bold, device);
    const qreal line = boldMetrics.height() + 2 * vpad;
    headerRow[0] = line;
    headerRow[1] = banded ? line : 0;
    QVector<qreal> needed;
    for (HeaderCell &cell : header) {
        const qreal cellRoom =
            std::max<qreal>(1, left[cell.last] + width[cell.last] - left[cell.first] - 2 * hpad);
        const qreal points = fittingPoints(boldMetrics.horizontalAdvance(cell.text), cellRoom);
        cell.font = fontOf(points, true);
        const QFontMetricsF m(cell.font, device);
        cell.wraps = m.horizontalAdvance(cell.text) > cellRoom;
        const qreal h = (cell.wraps ? wrappedHeight(cell.text, cell.font, device, cellRoom, cell.alignment)
                                    : m.height()) +
                        2 * vpad;
        needed.append(h);
        if (cell.rows == 1) headerRow[cell.row] = std::max(headerRow[cell.row], h);
    }
    for (int i = 0; i < header.size(); ++i) {
        if (header[i].rows != 2) continue;
        const qreal missing = needed[i] - headerRow[0] - headerRow[1];
        if (missing > 0) headerRow[1] += missing;
    }
    headerHeight = headerRow[0] + headerRow[1];
}

QVector<int> Layout::pageStarts() const
{
    const int rows = int(rowHeight.size());
    const qreal bottom = pageHeight - pageNumberHeight;
    QVector<int> starts{0};
    qreal y = titleHeight + headerHeight;
    for (int r = 0; r < rows; ++r) {
        // A row too tall for any page still goes on one of its own.
        if (y + rowHeight[r] > bottom && r != starts.constLast()) {
            starts.append(r);
            y = headerHeight;
        }
        y += rowHeight[r];
    }
    if (footerHeight > 0 && y + footerHeight > bottom) {
        // The totals never stand alone: the last row goes over with them.
        if (rows - starts.constLast() > 1)
            starts.append(rows - 1);
        else if (rows > starts.constLast())
            starts.append(rows);
    }
    return starts;
}

class Painter
{
public:
    Painter(const Layout &layout, QPainter &painter, PdfTextLayer &text) : l(layout), p(painter), t(text) {}

    void page(int index, int first, int end, int pages);

private:
    qreal drawTitle();
    void drawHeader(qreal top);
    void drawRow(qreal top, int row);
    void drawFooter(qreal top);
    void drawText(const QString &text, const QFont &font, const QRectF &cell, Qt::Alignment alignment,
                  bool wraps, qreal advance, qreal ascent);
    void rules(qreal top, qreal bottom);
    // One line of text with its baseline at y, starting at x.
    void drawLine(const QString &text, const QFont &font, qreal x, qreal baseline);

    const Layout &l;
    QPainter &p;
    PdfTextLayer &t;
    struct LineKey
    {
        QString text;
        qreal points;
        bool bold;
        friend bool operator==(const LineKey &, const LineKey &) = default;
        friend size_t qHash(const LineKey &k, size_t seed = 0)
        {
            return qHashMulti(seed, k.text, k.points, k.bold);
        }
    };
    QHash<LineKey, PdfTextLayer::Line> m_lines;
};

void Painter::drawLine(const QString &text, const QFont &font, qreal x, qreal baseline)
{
    // Long lists repeat their texts (a project's name, a date, a user): each is laid out once.
    const LineKey key{text, font.pointSizeF(), font.bold()};
    auto it = m_lines.constFind(key);
    if (it == m_lines.constEnd()) {
        if (m_lines.size() >= 4096) m_lines.clear();
        QTextLayout layout(text, font, l.device);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        if (!line.isValid()) return;
        PdfTextLayer::Line prepared = PdfTextLayer::prepare(layout, line);
        prepared.ascent = line.ascent();
        it = m_lines.insert(key, prepared);
    }
    t.draw(p, *it, QPointF(x, baseline - it->ascent));
}

void Painter::drawText(const QString &text, const QFont &font, const QRectF &cell, Qt::Alignment alignment,
                       bool wraps, qreal advance, qreal ascent)
{
    if (text.isEmpty()) return;
    p.setFont(font);
    const QRectF inner = cell.adjusted(l.hpad, l.vpad, -l.hpad, -l.vpad);
    if (wraps) {
        QTextLayout layout(text, font, l.device);
        const qreal h = wrap(layout, inner.width(), alignment);
        const qreal y = (alignment & Qt::AlignVCenter) ? inner.top() + (inner.height() - h) / 2 : inner.top();
        p.save();
        p.setClipRect(cell);
        t.drawLayout(p, layout, QPointF(inner.left(), y));
        p.restore();
        return;
    }
    qreal x = inner.left();
    if (alignment & Qt::AlignRight)
        x = inner.right() - advance;
    else if (alignment & Qt::AlignHCenter)
        x = inner.left() + (inner.width() - advance) / 2;
    const qreal lineHeight = QFontMetricsF(font, l.device).height();
    drawLine(text, font, x, inner.top() + (inner.height() - lineHeight) / 2 + ascent);
}

qreal Painter::drawTitle()
{
    qreal y = 0;
    auto line = [&](const QString &text, const QFont &font) {
        QTextLayout layout(text, font, l.device);
        const qreal h = wrap(layout, l.pageWidth, Qt::AlignLeft);
        t.drawLayout(p, layout, QPointF(0, y));
        y += h;
    };
    line(l.report.title, l.titleFont);
    for (const QString &heading : l.report.headings)
        line(heading, l.headingFont);
    return l.titleHeight;
}

void Painter::drawHeader(qreal top)
{
    for (const HeaderCell &cell : l.header) {
        qreal y = top;
        for (int r = 0; r < cell.row; ++r)
            y += l.headerRow[r];
        qreal h = 0;
        for (int r = cell.row; r < cell.row + cell.rows; ++r)
            h += l.headerRow[r];
        const QRectF rect(l.left[cell.first], y, l.left[cell.last] + l.width[cell.last] - l.left[cell.first],
                          h);
        p.fillRect(rect, HeaderFill);
        p.setPen(QPen(Rule, 0));
        p.drawRect(rect);
        p.setPen(Qt::black);
        const QFontMetricsF m(cell.font, l.device);
        drawText(cell.text, cell.font, rect, cell.alignment | Qt::AlignVCenter, cell.wraps,
                 m.horizontalAdvance(cell.text), m.ascent());
    }
}

void Painter::drawRow(qreal top, int row)
{
    const int n = int(l.width.size());
    const QStringList &texts = l.report.rows[row];
    const qreal h = l.rowHeight[row];
    for (int c = 0; c < n && c < texts.size(); ++c) {
        const qsizetype i = qsizetype(row) * n + c;
        const Qt::Alignment a = l.report.columns[c].alignment;
        drawText(texts[c], l.cellFont[c], QRectF(l.left[c], top, l.width[c], h),
                 l.wraps[i] ? a : a | Qt::AlignVCenter, l.wraps[i], l.advance[i], l.ascent[c]);
    }
    p.setPen(QPen(Rule, 0));
    p.drawLine(QPointF(0, top + h), QPointF(l.tableWidth(), top + h));
    p.setPen(Qt::black);
}

void Painter::drawFooter(qreal top)
{
    const int n = int(l.width.size());
    const QRectF band(0, top, l.tableWidth(), l.footerHeight);
    p.fillRect(band, HeaderFill);
    for (int c = 0; c < n && c < l.report.footer.size(); ++c) {
        const QString &text = l.report.footer[c];
        const QRectF cell(l.left[c], top, l.width[c], l.footerHeight);
        const bool wraps = l.footerAdvance[c] > l.room(c);
        drawText(text, l.footerFont[c], cell, Qt::AlignRight | Qt::AlignVCenter, wraps, l.footerAdvance[c],
                 QFontMetricsF(l.footerFont[c], l.device).ascent());
    }
    p.setPen(QPen(Rule, 0));
    p.drawRect(band);
    p.setPen(Qt::black);
}

void Painter::rules(qreal top, qreal bottom)
{
    p.setPen(QPen(Rule, 0));
    for (int c = 0; c < l.left.size(); ++c)
        p.drawLine(QPointF(l.left[c], top), QPointF(l.left[c], bottom));
    p.drawLine(QPointF(l.tableWidth(), top), QPointF(l.tableWidth(), bottom));
    p.setPen(Qt::black);
}

void Painter::page(int index, int first, int end, int pages)
{
    p.setPen(Qt::black);
    qreal y = index == 0 ? drawTitle() : 0;
    drawHeader(y);
    y += l.headerHeight;
    const qreal rowsTop = y;
    for (int r = first; r < end; ++r) {
        drawRow(y, r);
        y += l.rowHeight[r];
    }
    rules(rowsTop, y);
    if (index == pages - 1 && l.footerHeight > 0) {
        drawFooter(y);
        rules(y, y + l.footerHeight);
    }
    const QString number = QStringLiteral("หน้า %1 / %2").arg(index + 1).arg(pages);
    const QFontMetricsF m(l.pageFont, l.device);
    drawLine(number, l.pageFont, l.pageWidth - m.horizontalAdvance(number), l.pageHeight - m.descent());
}

} // namespace

QPageLayout pageLayout(const Report &report)
{
    const QPageSize a4(QPageSize::A4);
    const QMarginsF margins(MarginMm, MarginMm, MarginMm, MarginMm);
    const QPageLayout portrait(a4, QPageLayout::Portrait, margins, QPageLayout::Millimeter);
    const qreal room = portrait.paintRect(QPageLayout::Point).width();
    const bool fits = tablePixels(report) * PointsPerPixel <= room;
    return QPageLayout(a4, fits ? QPageLayout::Portrait : QPageLayout::Landscape, margins,
                       QPageLayout::Millimeter);
}

QVector<int> pageStarts(const Report &report, QPagedPaintDevice &device)
{
    return Layout(report, device).pageStarts();
}

int paint(const Report &report, QPagedPaintDevice &device, PdfTextLayer *text, const PageProgress &progress)
{
    PdfTextLayer unused;
    QPainter painter;
    if (!painter.begin(&device)) return 0;
    const Layout layout(report, device);
    const QVector<int> starts = layout.pageStarts();
    const int pages = int(starts.size());
    const int rows = int(report.rows.size());
    Painter draw(layout, painter, text ? *text : unused);
    for (int i = 0; i < pages; ++i) {
        if (progress && !progress(i, pages)) return 0;
        if (i > 0 && !device.newPage()) return 0;
        draw.page(i, starts[i], i + 1 < pages ? starts[i + 1] : rows, pages);
    }
    return painter.end() ? pages : 0;
}

bool savePdf(const Report &report, const QString &path, const PageProgress &progress)
{
    bool stopped = false;
    const PageProgress watched = [&](int drawn, int pages) {
        stopped = progress && !progress(drawn, pages);
        return !stopped;
    };
    try {
        PdfTextLayer::savePdf(path, report.title, pageLayout(report),
                              [&](QPagedPaintDevice &device, PdfTextLayer &text) {
                                  return paint(report, device, &text, watched);
                              });
    } catch (const AppError &) {
        // Stopped by the user: the atomic save has left no file.
        if (stopped) return false;
        throw;
    }
    return true;
}

} // namespace ReportPrint
