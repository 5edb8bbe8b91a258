#include "Report.h"

#include "PdfTextLayer.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <cmath>

namespace ReportPrint {

namespace {

constexpr qreal MarginMm = 12;
// The grid's widths are pixels at 96 dots an inch.
constexpr qreal PointsPerPixel = 0.75;
constexpr int DefaultColumnPixels = 100;
constexpr qreal TitlePoints = 14;
constexpr qreal HeadingPoints = 10;
constexpr qreal PageNumberPoints = 8;
// A text no wider than this share of its column's width on screen is kept whole.
constexpr qreal ShortTextShare = 0.4;
// The body's sizes tried, from BodyPoints down.
constexpr qreal PointsStep = 0.5;
// Room kept beside a measured text: a text shaped in its line may be a little wider than the
// same text measured alone.
constexpr qreal Slack = 1.02;
constexpr qreal PadPoints = 2;
constexpr qreal VPadPoints = 1.5;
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

bool isFigure(const ReportColumn &c)
{
    return c.kind != ReportColumn::Kind::Text;
}

QPageLayout a4(QPageLayout::Orientation orientation)
{
    const QMarginsF margins(MarginMm, MarginMm, MarginMm, MarginMm);
    return QPageLayout(QPageSize(QPageSize::A4), orientation, margins, QPageLayout::Millimeter);
}

// Text widths for the layout's choices. Measuring every cell with the toolkit costs as much as
// drawing it, so a width is first estimated from its characters' own advances (a mark above or
// below takes none), which is within a few hundredths of the shaped width for the lists' Thai and
// Latin texts, and measured only where the estimate is near enough to decide something.
class Widths
{
public:
    Widths(const QFont &font, QPaintDevice &device) : m_metrics(font, &device), m_chars(0x1000, -1) {}

    qreal estimate(const QString &text)
    {
        qreal w = 0;
        for (const QChar ch : text) {
            const char16_t u = ch.unicode();
            if (u >= m_chars.size()) return exact(text);
            qreal &advance = m_chars[u];
            if (advance < 0) advance = m_metrics.horizontalAdvance(ch);
            w += advance;
        }
        return w;
    }
    qreal exact(const QString &text)
    {
        if (auto it = m_measured.constFind(text); it != m_measured.constEnd()) return *it;
        const qreal w = m_metrics.horizontalAdvance(text);
        if (m_measured.size() < 65536) m_measured.insert(text, w);
        return w;
    }
    // The widest of the texts given one by one, each measured only when its estimate comes
    // near the widest so far.
    void widest(const QString &text, qreal &widestSoFar)
    {
        if (estimate(text) * EstimateMargin >= widestSoFar) widestSoFar = std::max(widestSoFar, exact(text));
    }
    static constexpr qreal EstimateMargin = 1.1;
    // Whether the text is seen for the first time (long lists repeat theirs).
    bool firstTime(const QString &text)
    {
        if (m_seen.contains(text)) return false;
        if (m_seen.size() < 65536) m_seen.insert(text);
        return true;
    }

private:
    QSet<QString> m_seen;
    QFontMetricsF m_metrics;
    QVector<qreal> m_chars;
    QHash<QString, qreal> m_measured;
};

// The widest piece of a text that may not be broken: its words, as the toolkit's line breaking
// finds them (Thai words included), each without the spaces after it.
void widestWord(const QString &text, Widths &widths, qreal &widestSoFar)
{
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype from = 0;
    for (qsizetype at = breaks.toNextBoundary(); at > 0; at = breaks.toNextBoundary()) {
        qsizetype end = at;
        while (end > from && text[end - 1].isSpace())
            --end;
        if (end > from) widths.widest(text.mid(from, end - from), widestSoFar);
        from = at;
    }
}

qreal widestWord(const QString &text, const QFont &font, QPaintDevice &device)
{
    Widths widths(font, device);
    qreal widest = 0;
    widestWord(text, widths, widest);
    return widest;
}

// Lays a text out in lines of the given width, breaking only between words (a word wider than
// the width stands out of it). Returns the height of the lines.
qreal wrap(QTextLayout &layout, qreal width, Qt::Alignment alignment)
{
    QTextOption option(alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WordWrap);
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

QStringList linesOf(const QTextLayout &layout)
{
    QStringList out;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        out << layout.text().mid(line.textStart(), line.textLength());
    }
    return out;
}

qreal wrappedHeight(const QString &text, const QFont &font, QPaintDevice *device, qreal width,
                    Qt::Alignment alignment)
{
    QTextLayout layout(text, font, device);
    return wrap(layout, width, alignment);
}

// What the layout needs to know of the texts, measured once, in points at BodyPoints: the
// sizes of the page follow from it.
struct Measures
{
    explicit Measures(const Report &report, QPaintDevice &device);

    // Per column: the widest text that must stay on one line (a figure whole, a text's widest
    // word, the footer's total), and the widest word of the column's own caption (bold).
    QVector<qreal> unbroken;
    QVector<qreal> captionWord;
    // Per column: the widest text whole (estimated), which a text column takes when there is room.
    QVector<qreal> whole;
    // row * columns + column: a text cell's whole width, estimated (figures are not kept).
    QVector<float> advance;
    qreal toPoints; // points a device pixel
};

Measures::Measures(const Report &report, QPaintDevice &device)
{
    const int n = int(report.columns.size());
    const int rows = int(report.rows.size());
    toPoints = 72.0 / device.logicalDpiX();
    Widths body(fontOf(BodyPoints), device);
    const QFont bold = fontOf(BodyPoints, true);
    const QFontMetricsF boldMetrics(bold, &device);
    unbroken.fill(0, n);
    captionWord.fill(0, n);
    whole.fill(0, n);
    advance.fill(0, qsizetype(rows) * n);
    for (int c = 0; c < n; ++c) {
        const bool figure = isFigure(report.columns[c]);
        // A text well within its column's share on screen counts whole: its column is never
        // made narrower than it, so it never wraps and its words need not be looked for
        // (finding Thai words costs more than measuring them).
        const qreal shortText = columnPixels(report.columns[c]) * PointsPerPixel / toPoints * ShortTextShare;
        qreal widest = 0, widestWhole = 0, widestShort = 0;
        for (int r = 0; r < rows; ++r) {
            const QStringList &texts = report.rows[r];
            if (c >= texts.size() || texts[c].isEmpty()) continue;
            if (figure) {
                body.widest(texts[c], widest);
                continue;
            }
            const qreal w = body.estimate(texts[c]);
            widestWhole = std::max(widestWhole, w);
            advance[qsizetype(r) * n + c] = float(w * toPoints);
            if (w <= shortText)
                widestShort = std::max(widestShort, w);
            else if (w * Widths::EstimateMargin >= widest && body.firstTime(texts[c]))
                widestWord(texts[c], body, widest); // a narrower text cannot hold a wider word
        }
        widest = std::max(widest, widestShort * Widths::EstimateMargin);
        if (c < report.footer.size() && !report.footer[c].isEmpty())
            widest = std::max(widest, boldMetrics.horizontalAdvance(report.footer[c]));
        unbroken[c] = widest * toPoints;
        whole[c] = std::max(widest, widestWhole) * toPoints;
        // A caption over its column alone must fit it; a band's caption over several columns
        // has their room together.
        const ReportColumn &column = report.columns[c];
        const bool spansColumns = !report.bands.isEmpty() && column.band >= 0 &&
                                  ((c > 0 && report.columns[c - 1].band == column.band) ||
                                   (c + 1 < n && report.columns[c + 1].band == column.band));
        QString caption = column.caption;
        if (caption.isEmpty() && !spansColumns && column.band >= 0) caption = report.bands.value(column.band);
        captionWord[c] = widestWord(caption, bold, device) * toPoints;
    }
}

// The columns' least widths, in points, at a body size: every figure and word whole at it, the
// caption's words at least at the smallest size.
qreal needPoints(const Measures &m, int c, qreal points)
{
    return std::max(m.unbroken[c] * points / BodyPoints, m.captionWord[c] * SmallestPoints / BodyPoints) *
               Slack +
           2 * PadPoints;
}

qreal needPoints(const Measures &m, const QList<int> &columns, qreal points)
{
    qreal total = 0;
    for (int c : columns)
        total += needPoints(m, c, points);
    return total;
}

qreal roomPoints(QPageLayout::Orientation orientation)
{
    return a4(orientation).paintRect(QPageLayout::Point).width();
}

// A caption of the column header over columns first..last of a page, in the top row, the
// bottom row or both.
struct HeaderCell
{
    int first; // positions in the page's columns
    int last;
    int row;
    int rows;
    QString text;
    Qt::Alignment alignment;
    bool wraps = false;
};

// One page across: its columns, where they stand and their header.
struct ColumnPage
{
    QList<int> columns;
    QVector<qreal> left;
    QVector<qreal> width;
    QList<HeaderCell> header;
    qreal right() const { return left.isEmpty() ? 0 : left.constLast() + width.constLast(); }
};

// Sizes and positions of everything on the pages, in the device's pixels.
class Layout
{
public:
    Layout(const Report &report, const Measures &measures, QPagedPaintDevice &device);

    const Report &report;
    QPaintDevice *device;
    qreal pt; // device pixels a point
    qreal pageWidth;
    qreal pageHeight;
    qreal hpad;
    qreal vpad;
    qreal bodyPoints = BodyPoints;
    qreal headerPoints = BodyPoints;
    QFont cellFont;
    QFont footerFont;
    QFont headerFont;
    qreal ascent = 0;
    qreal lineHeight = 0;
    qreal footerAscent = 0;
    qreal footerLineHeight = 0;
    qreal headerAscent = 0;
    qreal headerLineHeight = 0;
    QList<ColumnPage> pages;
    QVector<int> pageOf;     // per column: the page across a text column is on
    QVector<int> positionOf; // per column: its position on that page
    QVector<qreal> rowHeight;
    QVector<bool> wraps; // row * columns + column: the cell's text takes more than one line
    qreal footerHeight = 0;
    qreal headerRow[2] = {0, 0};
    qreal headerHeight = 0;
    QFont titleFont;
    QFont headingFont;
    QFont pageFont;
    qreal titleHeight = 0;
    qreal pageNumberHeight = 0;

    qreal room(const ColumnPage &page, int position) const
    {
        return std::max<qreal>(1, page.width[position] - 2 * hpad);
    }
    qreal cellRoom(int column) const { return room(pages[pageOf[column]], positionOf[column]); }
    qreal headerRoom(const ColumnPage &page, const HeaderCell &cell) const
    {
        return std::max<qreal>(1, page.left[cell.last] + page.width[cell.last] - page.left[cell.first] -
                                      2 * hpad);
    }
    // A wrapping cell's lines as they are drawn.
    void layOut(QTextLayout &layout, int column) const
    {
        wrap(layout, cellRoom(column), report.columns[column].alignment);
    }
    QVector<int> rowStarts() const;

private:
    void placeColumns(const Measures &measures);
    void sizeRows(const Measures &measures);
    void sizeHeader();
};

Layout::Layout(const Report &r, const Measures &measures, QPagedPaintDevice &d) : report(r), device(&d)
{
    pageWidth = d.width();
    pageHeight = d.height();
    pt = d.logicalDpiY() / 72.0;
    hpad = PadPoints * pt;
    vpad = VPadPoints * pt;
    titleFont = fontOf(TitlePoints, true);
    headingFont = fontOf(HeadingPoints);
    pageFont = fontOf(PageNumberPoints);
    placeColumns(measures);
    cellFont = fontOf(bodyPoints);
    footerFont = fontOf(bodyPoints, true);
    const QFontMetricsF m(cellFont, device);
    ascent = m.ascent();
    lineHeight = m.height();
    const QFontMetricsF footerMetrics(footerFont, device);
    footerAscent = footerMetrics.ascent();
    footerLineHeight = footerMetrics.height();
    sizeHeader();
    sizeRows(measures);

    titleHeight = wrappedHeight(report.title, titleFont, device, pageWidth, Qt::AlignLeft);
    for (const QString &line : report.headings)
        titleHeight += wrappedHeight(line, headingFont, device, pageWidth, Qt::AlignLeft);
    titleHeight += 6 * pt;
    pageNumberHeight = QFontMetricsF(pageFont, device).height() + 4 * pt;
}

void Layout::placeColumns(const Measures &measures)
{
    const int n = int(report.columns.size());
    const qreal widthPoints = pageWidth / pt;
    QList<int> all;
    for (int c = 0; c < n; ++c)
        all << c;
    // The largest body size at which every column gets its least width.
    bodyPoints = SmallestPoints;
    for (qreal points = BodyPoints; points >= SmallestPoints; points -= PointsStep) {
        if (needPoints(measures, all, points) <= widthPoints) {
            bodyPoints = points;
            break;
        }
    }
    // Too wide even so: the columns go over pages across, the keys on each.
    QList<QList<int>> across;
    if (needPoints(measures, all, bodyPoints) <= widthPoints) {
        across << all;
    } else {
        QList<int> keys;
        for (int c = 0; c < n; ++c)
            if (report.columns[c].kind == ReportColumn::Kind::Key) keys << c;
        QList<int> current = keys;
        bool hasOwn = false;
        for (int c = 0; c < n; ++c) {
            if (report.columns[c].kind == ReportColumn::Kind::Key) continue;
            if (hasOwn && needPoints(measures, current, bodyPoints) + needPoints(measures, c, bodyPoints) >
                              widthPoints) {
                across << current;
                current = keys;
            }
            current << c;
            std::sort(current.begin(), current.end());
            hasOwn = true;
        }
        across << current;
    }

    pageOf.fill(0, n);
    positionOf.fill(0, n);
    for (const QList<int> &columns : std::as_const(across)) {
        ColumnPage page;
        page.columns = columns;
        // The columns keep their shares of the table on screen, made narrower to fit the page,
        // then those short of their least width take it from those with room to spare.
        qreal natural = 0;
        for (int c : columns)
            natural += columnPixels(report.columns[c]) * PointsPerPixel * pt;
        const qreal scale = natural > pageWidth ? pageWidth / natural : 1.0;
        QVector<qreal> need;
        for (int c : columns) {
            need << needPoints(measures, c, bodyPoints) * pt;
            page.width << columnPixels(report.columns[c]) * PointsPerPixel * pt * scale;
        }
        const auto share = [&](const QVector<qreal> &wanted) {
            // Columns short of what they want take it from the room the table leaves on the
            // page, and from those with more.
            qreal used = 0;
            for (const qreal w : std::as_const(page.width))
                used += w;
            qreal deficit = 0, slack = std::max<qreal>(0, pageWidth - used);
            for (int i = 0; i < page.width.size(); ++i) {
                const qreal d = wanted[i] - page.width[i];
                (d > 0 ? deficit : slack) += std::abs(d);
            }
            if (deficit <= 0 || slack <= 0) return;
            const qreal moved = std::min(deficit, slack);
            for (int i = 0; i < page.width.size(); ++i) {
                const qreal d = wanted[i] - page.width[i];
                page.width[i] += d > 0 ? d / deficit * moved : d / slack * moved;
            }
        };
        share(need);
        // Then a text column takes the room for its widest text whole, when there is some.
        QVector<qreal> wanted = need;
        for (int i = 0; i < columns.size(); ++i) {
            if (!isFigure(report.columns[columns[i]]))
                wanted[i] = std::max(
                    need[i],
                    (measures.whole[columns[i]] * bodyPoints / BodyPoints * Slack + 2 * PadPoints) * pt);
        }
        share(wanted);
        qreal x = 0;
        for (int i = 0; i < page.width.size(); ++i) {
            page.left << x;
            x += page.width[i];
            if (report.columns[columns[i]].kind != ReportColumn::Kind::Key || pages.isEmpty()) {
                pageOf[columns[i]] = int(pages.size());
                positionOf[columns[i]] = i;
            }
        }
        pages << page;
    }
}

void Layout::sizeRows(const Measures &measures)
{
    const int n = int(report.columns.size());
    const int rows = int(report.rows.size());
    const qreal minimum = lineHeight + 2 * vpad;
    const qreal scale = bodyPoints / BodyPoints * pt;
    rowHeight.fill(minimum, rows);
    wraps.fill(false, qsizetype(rows) * n);
    for (int c = 0; c < n; ++c) {
        if (isFigure(report.columns[c])) continue;
        const qreal room = cellRoom(c);
        for (int r = 0; r < rows; ++r) {
            const qsizetype i = qsizetype(r) * n + c;
            // A text estimated well within its room stays on one line; near or past it, the
            // toolkit's own line breaking decides.
            if (measures.advance[i] * scale * Widths::EstimateMargin <= room) continue;
            QTextLayout layout(report.rows[r][c], cellFont, device);
            const qreal h = wrap(layout, room, report.columns[c].alignment);
            if (layout.lineCount() < 2) continue;
            wraps[i] = true;
            rowHeight[r] = std::max(rowHeight[r], h + 2 * vpad);
        }
    }
    footerHeight = report.footer.isEmpty() ? 0 : footerLineHeight + 2 * vpad;
}

void Layout::sizeHeader()
{
    const bool banded = !report.bands.isEmpty();
    for (ColumnPage &page : pages) {
        const int n = int(page.columns.size());
        auto add = [&](int first, int last, int row, int rowSpan, const QString &text,
                       Qt::Alignment alignment) {
            page.header.append({first, last, row, rowSpan, text, alignment, false});
        };
        const auto column = [&](int i) -> const ReportColumn & { return report.columns[page.columns[i]]; };
        if (!banded) {
            for (int i = 0; i < n; ++i)
                add(i, i, 0, 1, column(i).caption, Qt::AlignLeft);
            continue;
        }
        for (int i = 0; i < n;) {
            const int band = column(i).band;
            int last = i;
            while (band >= 0 && last + 1 < n && column(last + 1).band == band)
                ++last;
            bool captioned = false;
            for (int k = i; k <= last; ++k)
                captioned = captioned || !column(k).caption.isEmpty();
            const QString bandCaption = band >= 0 ? report.bands.value(band) : column(i).caption;
            if (band < 0 || !captioned) {
                add(i, last, 0, 2, bandCaption, Qt::AlignLeft);
            } else {
                add(i, last, 0, 1, bandCaption, Qt::AlignCenter);
                for (int k = i; k <= last; ++k)
                    add(k, k, 1, 1, column(k).caption, Qt::AlignCenter);
            }
            i = last + 1;
        }
    }
    // One size for the whole header: the largest, up to the body's, at which every caption's
    // words fit their cells.
    const QFont bold = fontOf(BodyPoints, true);
    qreal widestRatio = 0; // a caption's widest word at BodyPoints against its room
    for (const ColumnPage &page : std::as_const(pages))
        for (const HeaderCell &cell : page.header)
            widestRatio =
                std::max(widestRatio, widestWord(cell.text, bold, *device) * Slack / headerRoom(page, cell));
    headerPoints = bodyPoints;
    while (headerPoints > SmallestPoints && widestRatio * headerPoints / BodyPoints > 1)
        headerPoints -= PointsStep;
    headerPoints = std::max(headerPoints, SmallestPoints);
    headerFont = fontOf(headerPoints, true);

    const QFontMetricsF m(headerFont, device);
    headerAscent = m.ascent();
    headerLineHeight = m.height();
    const qreal line = m.height() + 2 * vpad;
    headerRow[0] = line;
    headerRow[1] = banded ? line : 0;
    for (ColumnPage &page : pages) {
        QVector<qreal> needed;
        for (HeaderCell &cell : page.header) {
            const qreal room = headerRoom(page, cell);
            qreal h = m.height();
            if (m.horizontalAdvance(cell.text) * Slack > room) {
                QTextLayout layout(cell.text, headerFont, device);
                h = wrap(layout, room, cell.alignment);
                cell.wraps = layout.lineCount() > 1;
            }
            needed.append(h + 2 * vpad);
            if (cell.rows == 1) headerRow[cell.row] = std::max(headerRow[cell.row], needed.constLast());
        }
        for (int i = 0; i < page.header.size(); ++i) {
            if (page.header[i].rows != 2) continue;
            const qreal missing = needed[i] - headerRow[0] - headerRow[1];
            if (missing > 0) headerRow[1] += missing;
        }
    }
    headerHeight = headerRow[0] + headerRow[1];
}

QVector<int> Layout::rowStarts() const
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

    // Page number of pages: the rows first..end of the page across.
    void page(int number, int pages, int across, int first, int end);

private:
    qreal drawTitle();
    void drawHeader(const ColumnPage &page, qreal top);
    void drawRow(const ColumnPage &page, qreal top, int row);
    void drawFooter(const ColumnPage &page, qreal top);
    // A cell's text: the lines of wrapped, or one line of font whose ascent and height are given.
    void drawCell(const QString &text, const QFont &font, qreal ascent, qreal height, const QRectF &cell,
                  Qt::Alignment alignment, QTextLayout *wrapped);
    // The columns' rules from top to bottom, and a rule under each row at the heights given.
    void rules(const ColumnPage &page, qreal top, qreal bottom, const QVector<qreal> &rows = {});
    // One line of text with its baseline at y; its left edge at x, its right edge or its centre
    // there with the alignment given.
    void drawLine(const QString &text, const QFont &font, qreal x, qreal baseline,
                  Qt::Alignment alignment = Qt::AlignLeft);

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
    struct PreparedLine
    {
        PdfTextLayer::Line line;
        qreal width;
    };
    QHash<LineKey, PreparedLine> m_lines;
};

void Painter::drawLine(const QString &text, const QFont &font, qreal x, qreal baseline,
                       Qt::Alignment alignment)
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
        it = m_lines.insert(key, {prepared, line.naturalTextWidth()});
    }
    if (alignment & Qt::AlignRight)
        x -= it->width;
    else if (alignment & Qt::AlignHCenter)
        x -= it->width / 2;
    t.draw(p, it->line, QPointF(x, baseline - it->line.ascent));
}

void Painter::drawCell(const QString &text, const QFont &font, qreal ascent, qreal height, const QRectF &cell,
                       Qt::Alignment alignment, QTextLayout *wrapped)
{
    if (text.isEmpty()) return;
    // The glyph runs drawn carry their own font: the painter's is not set.
    const QRectF inner = cell.adjusted(l.hpad, l.vpad, -l.hpad, -l.vpad);
    if (wrapped) {
        qreal h = 0;
        for (int i = 0; i < wrapped->lineCount(); ++i)
            h += wrapped->lineAt(i).height();
        const qreal y = (alignment & Qt::AlignVCenter) ? inner.top() + (inner.height() - h) / 2 : inner.top();
        p.save();
        p.setClipRect(cell);
        t.drawLayout(p, *wrapped, QPointF(inner.left(), y));
        p.restore();
        return;
    }
    qreal x = inner.left();
    if (alignment & Qt::AlignRight)
        x = inner.right();
    else if (alignment & Qt::AlignHCenter)
        x = inner.center().x();
    drawLine(text, font, x, inner.top() + (inner.height() - height) / 2 + ascent,
             alignment & Qt::AlignHorizontal_Mask);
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

void Painter::drawHeader(const ColumnPage &page, qreal top)
{
    for (const HeaderCell &cell : page.header) {
        qreal y = top;
        for (int r = 0; r < cell.row; ++r)
            y += l.headerRow[r];
        qreal h = 0;
        for (int r = cell.row; r < cell.row + cell.rows; ++r)
            h += l.headerRow[r];
        const QRectF rect(page.left[cell.first], y,
                          page.left[cell.last] + page.width[cell.last] - page.left[cell.first], h);
        p.fillRect(rect, HeaderFill);
        p.setPen(QPen(Rule, 0));
        p.drawRect(rect);
        p.setPen(Qt::black);
        if (cell.wraps) {
            QTextLayout layout(cell.text, l.headerFont, l.device);
            wrap(layout, l.headerRoom(page, cell), cell.alignment);
            drawCell(cell.text, l.headerFont, l.headerAscent, l.headerLineHeight, rect,
                     cell.alignment | Qt::AlignVCenter, &layout);
        } else {
            drawCell(cell.text, l.headerFont, l.headerAscent, l.headerLineHeight, rect,
                     cell.alignment | Qt::AlignVCenter, nullptr);
        }
    }
}

void Painter::drawRow(const ColumnPage &page, qreal top, int row)
{
    const int n = int(l.report.columns.size());
    const QStringList &texts = l.report.rows[row];
    const qreal h = l.rowHeight[row];
    for (int i = 0; i < page.columns.size(); ++i) {
        const int c = page.columns[i];
        if (c >= texts.size()) continue;
        const Qt::Alignment a = l.report.columns[c].alignment;
        const QRectF cell(page.left[i], top, page.width[i], h);
        if (l.wraps[qsizetype(row) * n + c]) {
            QTextLayout layout(texts[c], l.cellFont, l.device);
            l.layOut(layout, c);
            drawCell(texts[c], l.cellFont, l.ascent, l.lineHeight, cell, a, &layout);
        } else {
            drawCell(texts[c], l.cellFont, l.ascent, l.lineHeight, cell, a | Qt::AlignVCenter, nullptr);
        }
    }
}

void Painter::drawFooter(const ColumnPage &page, qreal top)
{
    const QRectF band(0, top, page.right(), l.footerHeight);
    p.fillRect(band, HeaderFill);
    for (int i = 0; i < page.columns.size(); ++i) {
        const int c = page.columns[i];
        if (c >= l.report.footer.size()) continue;
        drawCell(l.report.footer[c], l.footerFont, l.footerAscent, l.footerLineHeight,
                 QRectF(page.left[i], top, page.width[i], l.footerHeight), Qt::AlignRight | Qt::AlignVCenter,
                 nullptr);
    }
    p.setPen(QPen(Rule, 0));
    p.drawRect(band);
    p.setPen(Qt::black);
}

void Painter::rules(const ColumnPage &page, qreal top, qreal bottom, const QVector<qreal> &rows)
{
    // All in one go: a pen changed for each line would be written into the page for each.
    QVector<QLineF> lines;
    lines.reserve(page.left.size() + 1 + rows.size());
    for (const qreal x : page.left)
        lines << QLineF(x, top, x, bottom);
    lines << QLineF(page.right(), top, page.right(), bottom);
    for (const qreal y : rows)
        lines << QLineF(0, y, page.right(), y);
    p.setPen(QPen(Rule, 0));
    p.drawLines(lines);
    p.setPen(Qt::black);
}

void Painter::page(int number, int pages, int across, int first, int end)
{
    const ColumnPage &columns = l.pages[across];
    p.setPen(Qt::black);
    qreal y = first == 0 ? drawTitle() : 0;
    drawHeader(columns, y);
    y += l.headerHeight;
    const qreal rowsTop = y;
    QVector<qreal> under;
    under.reserve(end - first);
    for (int r = first; r < end; ++r) {
        drawRow(columns, y, r);
        y += l.rowHeight[r];
        under << y;
    }
    rules(columns, rowsTop, y, under);
    if (number >= pages - l.pages.size() && l.footerHeight > 0) {
        drawFooter(columns, y);
        rules(columns, y, y + l.footerHeight);
    }
    const QString text = QStringLiteral("หน้า %1 / %2").arg(number + 1).arg(pages);
    const QFontMetricsF m(l.pageFont, l.device);
    drawLine(text, l.pageFont, l.pageWidth, l.pageHeight - m.descent(), Qt::AlignRight);
}

QPageLayout::Orientation orientationFor(const Report &report, const Measures &measures)
{
    // Portrait while the table on screen fits its width and every figure and word would fit it
    // at the smallest size.
    const qreal room = roomPoints(QPageLayout::Portrait);
    QList<int> all;
    for (int c = 0; c < report.columns.size(); ++c)
        all << c;
    const bool fits =
        tablePixels(report) * PointsPerPixel <= room && needPoints(measures, all, SmallestPoints) <= room;
    return fits ? QPageLayout::Portrait : QPageLayout::Landscape;
}

// Measures taken on a PDF of the pages' resolution stand for any device's: text widths scale
// with the resolution.
Measures measuresOf(const Report &report)
{
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QPdfWriter reference(&sink);
    return Measures(report, reference);
}

int paintPages(const Report &report, const Measures &measures, QPagedPaintDevice &device, PdfTextLayer *text,
               const PageProgress &progress)
{
    PdfTextLayer unused;
    QPainter painter;
    if (!painter.begin(&device)) return 0;
    const Layout layout(report, measures, device);
    const QVector<int> starts = layout.rowStarts();
    const int across = int(layout.pages.size());
    const int pages = int(starts.size()) * across;
    const int rows = int(report.rows.size());
    Painter draw(layout, painter, text ? *text : unused);
    for (int i = 0; i < pages; ++i) {
        if (progress && !progress(i, pages)) return 0;
        if (i > 0 && !device.newPage()) return 0;
        const int range = i / across;
        draw.page(i, pages, i % across, starts[range], range + 1 < starts.size() ? starts[range + 1] : rows);
    }
    return painter.end() ? pages : 0;
}

} // namespace

QPageLayout pageLayout(const Report &report)
{
    return a4(orientationFor(report, measuresOf(report)));
}

Plan plan(const Report &report, QPagedPaintDevice &device, bool withLines)
{
    const Measures measures(report, device);
    const Layout layout(report, measures, device);
    Plan out;
    out.bodyPoints = layout.bodyPoints;
    out.headerPoints = layout.headerPoints;
    for (const ColumnPage &page : layout.pages)
        out.columnPages << page.columns;
    out.rowStarts = layout.rowStarts();
    if (!withLines) return out;
    const int n = int(report.columns.size());
    for (int r = 0; r < report.rows.size(); ++r) {
        for (int c = 0; c < n; ++c) {
            const QString text = report.rows[r].value(c);
            if (!layout.wraps[qsizetype(r) * n + c]) {
                out.lines << QStringList{text};
                continue;
            }
            QTextLayout cell(text, layout.cellFont, layout.device);
            layout.layOut(cell, c);
            out.lines << linesOf(cell);
        }
    }
    for (int c = 0; c < report.footer.size(); ++c)
        out.lines << QStringList{report.footer[c]};
    for (const ColumnPage &page : layout.pages) {
        for (const HeaderCell &cell : page.header) {
            if (!cell.wraps) {
                out.headerLines << QStringList{cell.text};
                continue;
            }
            QTextLayout caption(cell.text, layout.headerFont, layout.device);
            wrap(caption, layout.headerRoom(page, cell), cell.alignment);
            out.headerLines << linesOf(caption);
        }
    }
    return out;
}

QVector<int> pageStarts(const Report &report, QPagedPaintDevice &device)
{
    const Measures measures(report, device);
    const Layout layout(report, measures, device);
    QVector<int> out;
    for (const int start : layout.rowStarts())
        for (int i = 0; i < layout.pages.size(); ++i)
            out << start;
    return out;
}

int paint(const Report &report, QPagedPaintDevice &device, PdfTextLayer *text, const PageProgress &progress)
{
    return paintPages(report, Measures(report, device), device, text, progress);
}

bool savePdf(const Report &report, const QString &path, const PageProgress &progress)
{
    // Measured once, for the orientation and the pages alike.
    const Measures measures = measuresOf(report);
    return PrintoutPdf::save(
        path, report.title, a4(orientationFor(report, measures)),
        [&](QPagedPaintDevice &device, PdfTextLayer *text, const PageProgress &watched) {
            return paintPages(report, measures, device, text, watched);
        },
        progress);
}

Printout printout(const Report &report)
{
    Printout out;
    out.title = report.title;
    out.pageLayout = [report] { return pageLayout(report); };
    out.paint = [report](QPagedPaintDevice &device, PdfTextLayer *text, const PageProgress &progress) {
        return paint(report, device, text, progress);
    };
    out.savePdf = [report](const QString &path, const PageProgress &progress) {
        return savePdf(report, path, progress);
    };
    return out;
}

} // namespace ReportPrint
