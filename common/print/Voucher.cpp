/*
 * Draws vouchers page by page and offers that drawing to printing, preview and PDF saving. The PDF
 * path and the Printout's paint callback both end in paint, which opens one QPainter on the device
 * and passes each voucher to a single Page. Page::draw keeps a cursor y that moves down by the
 * height each piece returns. The device needs its page layout before paint starts, because Page
 * reads its width and scale only once.
 */
#include "Voucher.h"

#include "BahtText.h"
#include "DateText.h"
#include "PdfTextLayer.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>

namespace VoucherPrint {

namespace {

constexpr qreal MarginMm = 15;

QFont fontOf(qreal points, bool bold = false)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// One voucher on one page, top to bottom, in the device's pixels.
class Page
{
public:
    // pt is the device pixels in one typographic point, so spacing keeps its size on paper at any
    // resolution: at 600 dpi it is 600 / 72, about 8.33.
    Page(QPainter &painter, QPagedPaintDevice &device, PdfTextLayer &text)
        : p(painter), d(device), t(text), pt(device.logicalDpiY() / 72.0), width(device.width())
    {
    }

    void draw(const Voucher &v);

private:
    // Lays a text out at x, y in lines of the width (breaking between words) and draws it;
    // returns its height.
    qreal block(const QString &text, const QFont &font, qreal x, qreal y, qreal w,
                Qt::Alignment alignment = Qt::AlignLeft);
    qreal advance(const QString &text, const QFont &font) const
    {
        // Measured against the device, as block lays out, so that both work in the same pixels.
        return QFontMetricsF(font, &d).horizontalAdvance(text);
    }
    void dots(qreal x1, qreal x2, qreal baseline);
    qreal signature(const Voucher::Signature &s, qreal x, qreal y, qreal w);

    QPainter &p;
    QPagedPaintDevice &d;
    PdfTextLayer &t;
    const qreal pt;
    const qreal width;
};

qreal Page::block(const QString &text, const QFont &font, qreal x, qreal y, qreal w, Qt::Alignment alignment)
{
    // Empty text takes no room, so draw can pass missing details without testing them.
    if (text.isEmpty()) return 0;
    QTextLayout layout(text, font, &d);
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    qreal h = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Setting the width is what breaks the text, so it must come before the line's height is
        // read.
        line.setLineWidth(w);
        line.setPosition(QPointF(0, h));
        h += line.height();
    }
    layout.endLayout();
    t.drawLayout(p, layout, QPointF(x, y));
    return h;
}

void Page::dots(qreal x1, qreal x2, qreal baseline)
{
    // A long caption can leave no room; the line would then run backwards over the text.
    if (x2 <= x1) return;
    QPen pen(Qt::black, 0.6 * pt, Qt::DotLine);
    p.setPen(pen);
    p.drawLine(QPointF(x1, baseline), QPointF(x2, baseline));
    p.setPen(Qt::black);
}

// "ลงชื่อ ……… ผู้จัดทำ", "(name)" under the line, "วันที่ ……/……/……".
qreal Page::signature(const Voucher::Signature &s, qreal x, qreal y, qreal w)
{
    const QFont font = fontOf(11);
    const QFontMetricsF m(font, &d);
    const qreal line = m.height() * 1.6;
    const QString sign = QStringLiteral("ลงชื่อ");
    const qreal signWidth = advance(sign, font) + 4 * pt;
    const qreal captionWidth = advance(s.caption, font);
    const qreal lineLeft = x + signWidth;
    // The dots fill what the two texts leave: with w 243 pt, a 30 pt sign and a 40 pt caption,
    // they run from x + 34 pt to x + 199 pt.
    const qreal lineRight = x + w - captionWidth - 4 * pt;
    block(sign, font, x, y, signWidth);
    // block takes the top of a line and dots its baseline, hence the ascent.
    dots(lineLeft, lineRight, y + m.ascent());
    block(s.caption, font, lineRight + 4 * pt, y, captionWidth + pt);
    y += line;
    if (s.name.isEmpty()) {
        // "(" and ")" at the ends of the line, dots between for the name written by hand.
        const qreal close = advance(QStringLiteral(")"), font);
        block(QStringLiteral("("), font, lineLeft, y, close * 2);
        dots(lineLeft + close * 1.5, lineRight - close * 1.5, y + m.ascent());
        block(QStringLiteral(")"), font, lineRight - close, y, close * 2);
    } else {
        block(QStringLiteral("(%1)").arg(s.name), font, lineLeft, y, lineRight - lineLeft, Qt::AlignHCenter);
    }
    y += line;
    const QString dated = QStringLiteral("วันที่");
    block(dated, font, x, y, signWidth);
    dots(lineLeft, lineRight, y + m.ascent());
    return 3 * line;
}

void Page::draw(const Voucher &v)
{
    qreal y = 0;
    if (v.company) {
        y += block(v.company->name, fontOf(16, true), 0, y, width, Qt::AlignHCenter);
        y += block(v.company->address, fontOf(10), 0, y, width, Qt::AlignHCenter);
        QStringList contact;
        if (!v.company->taxId.isEmpty())
            contact << QStringLiteral("เลขประจำตัวผู้เสียภาษี %1").arg(v.company->taxId);
        if (!v.company->phone.isEmpty()) contact << QStringLiteral("โทร %1").arg(v.company->phone);
        y += block(contact.join(QStringLiteral("  ")), fontOf(10), 0, y, width, Qt::AlignHCenter);
        y += 4 * pt;
        p.setPen(QPen(Qt::black, 0.8 * pt));
        p.drawLine(QPointF(0, y), QPointF(width, y));
        p.setPen(Qt::black);
        y += 8 * pt;
    }
    y += block(v.title, fontOf(20, true), 0, y, width, Qt::AlignHCenter) + 6 * pt;

    const QFont body = fontOf(12);
    const QFont bold = fontOf(12, true);
    y += block(QStringLiteral("เลขที่ %1").arg(v.number), body, 0, y, width, Qt::AlignRight);
    y += block(QStringLiteral("วันที่ %1").arg(thaiLongDate(v.date)), body, 0, y, width, Qt::AlignRight);
    y += 10 * pt;

    // Captions in a column of their own, the texts beside them wrapping at words.
    qreal captions = 0;
    for (const Voucher::Line &l : v.lines)
        captions = std::max(captions, advance(l.caption, bold));
    // Measured in bold, as the captions are drawn; the 12 points part the widest one from the
    // texts.
    captions = std::max(captions, advance(QStringLiteral("จำนวนเงิน"), bold)) + 12 * pt;
    const qreal gap = 4 * pt;
    for (const Voucher::Line &l : v.lines) {
        block(l.caption, bold, 0, y, captions);
        // An empty text has height 0; without the minimum of one body line the next caption would
        // land on this one.
        y += std::max(block(l.text, body, captions, y, width - captions), QFontMetricsF(body, &d).height()) +
             gap;
    }
    y += 6 * pt;
    block(QStringLiteral("จำนวนเงิน"), bold, 0, y, captions);
    y += block(amountFigures(v.amount), fontOf(14, true), captions, y, width - captions) + gap;
    y += block(amountWords(v.amount), body, captions, y, width - captions);
    y += 30 * pt;

    // Two signature blocks a row.
    const qreal column = width / 2;
    for (qsizetype i = 0; i < v.signatures.size(); i += 2) {
        // Each block stops 12 points short of the middle. On the roughly 510 pt between A4's
        // margins, the left one spans 0 to 243 and the right one 267 to 510.
        qreal h = signature(v.signatures[i], 0, y, column - 12 * pt);
        // With an odd count the last block stands alone on the left.
        if (i + 1 < v.signatures.size())
            h = std::max(h, signature(v.signatures[i + 1], column + 12 * pt, y, column - 12 * pt));
        y += h + 24 * pt;
    }
}

} // namespace

QPageLayout pageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm), QPageLayout::Millimeter);
}

QString thaiLongDate(const QDate &date)
{
    return DateText::longFormat(date, QLocale(QLocale::Thai, QLocale::Thailand));
}

QString amountFigures(const MoneyTotal &amount)
{
    return QStringLiteral("%1 บาท").arg(amount.toDisplayString(QLatin1Char('.'), QStringLiteral(",")));
}

QString amountWords(const MoneyTotal &amount)
{
    return QStringLiteral("(%1)").arg(bahtText(amount));
}

int paint(const QList<Voucher> &vouchers, QPagedPaintDevice &device, PdfTextLayer *text,
          const PageProgress &progress)
{
    // Takes the texts when the caller gave no layer, so Page needs no null test; declared first,
    // it outlives the page.
    PdfTextLayer unused;
    QPainter painter;
    if (!painter.begin(&device)) return 0;
    Page page(painter, device, text ? *text : unused);
    const int pages = int(vouchers.size());
    for (int i = 0; i < pages; ++i) {
        // Asked before newPage, so a stop adds no blank page; the painter's destructor then ends
        // the painting.
        if (progress && !progress(i, pages)) return 0;
        // The device already stands on its first page: three vouchers need two calls.
        if (i > 0 && !device.newPage()) return 0;
        page.draw(vouchers[i]);
    }
    return painter.end() ? pages : 0;
}

bool savePdf(const QList<Voucher> &vouchers, const QString &path, const PageProgress &progress)
{
    const QString title = vouchers.isEmpty() ? QString() : vouchers.first().title;
    // The callback borrows the list by reference, so it must run before this function returns.
    return PrintoutPdf::save(
        path, title, pageLayout(),
        [&vouchers](QPagedPaintDevice &device, PdfTextLayer *text, const PageProgress &watched) {
            return paint(vouchers, device, text, watched);
        },
        progress);
}

Printout printout(const QList<Voucher> &vouchers)
{
    Printout out;
    out.title = vouchers.isEmpty() ? QString() : vouchers.first().title;
    out.pageLayout = [] { return pageLayout(); };
    // Captured by value, since the callbacks are kept in out and may run after the caller's list
    // is gone.
    out.paint = [vouchers](QPagedPaintDevice &device, PdfTextLayer *text, const PageProgress &progress) {
        return paint(vouchers, device, text, progress);
    };
    out.savePdf = [vouchers](const QString &path, const PageProgress &progress) {
        return savePdf(vouchers, path, progress);
    };
    return out;
}

} // namespace VoucherPrint
