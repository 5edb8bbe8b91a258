/*
 * Turns sums per month into a running series and paints it as a chart. The setters store their
 * data and ask for a repaint; paintEvent() and picture() both go through paintChart(), so the
 * window and a saved picture follow the same layout. Heading and legend are laid out from the top
 * down, the scale is worked out from the amounts, and the plot takes the room that is left. The
 * helpers that draw amounts share one Plot, which turns an amount into a height.
 */
#include "MoneyChart.h"

#include "DateText.h"
#include "Looks.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

const QColor ReceivedColour(0x2e, 0x9d, 0x4a);
const QColor PaidColour(0xd4, 0x3a, 0x3a);
const QColor BalanceColour(0x2c, 0x6c, 0xb0);
const QColor ReferenceColour(0xe0, 0x8a, 0x00);
const QColor GridColour(0xdd, 0xe1, 0xe6);
const QColor InkColour(0x1e, 0x22, 0x28);

QDate firstOfMonth(const QDate &d)
{
    return QDate(d.year(), d.month(), 1);
}

// A step of 1, 2 or 5 times a power of ten that cuts the span into about `parts` pieces.
double niceStep(double span, int parts)
{
    // The logarithm below needs a span above 0.
    if (span <= 0) return 1;
    // A span of 1050 in 5 parts gives raw 210 and power 100; 100 and 200 are too small, so the
    // step is 500.
    const double raw = span / parts;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * power) return m * power;
    // Reached only if rounding in the logarithm leaves raw just above ten times the power.
    return 10 * power;
}

QFont fontOf(qreal pixels, bool bold = false)
{
    return Looks::tahoma(int(std::lround(pixels)), bold);
}

} // namespace

QVector<ChartMonth> monthSeries(const QDate &first, const QDate &last, const QMap<QDate, MonthSums> &sums)
{
    QVector<ChartMonth> out;
    if (!first.isValid() || !last.isValid() || last < first) return out;
    MoneyTotal balance;
    // Starting on the 1st keeps addMonths() from shortening a day such as the 31st, and gives the
    // dates that key the sums. From 15 January to 3 March the loop yields January, February and
    // March.
    for (QDate m = firstOfMonth(first); m <= last; m = m.addMonths(1)) {
        // A month missing from the map gives a default MonthSums.
        const MonthSums s = sums.value(m);
        // The balance carries over: 100 received and 30 paid, then 50 paid in the next month, give
        // 70 and 20.
        balance += s.received;
        balance += -s.paid;
        out.append({m, s.received, s.paid, balance});
    }
    return out;
}

QString monthLabel(const QDate &month, const QLocale &locale)
{
    return QStringLiteral("%1 %2")
        .arg(DateText::shortMonthName(month.month()))
        .arg(DateText::shownYear(month.year(), locale));
}

MoneyChart::MoneyChart(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Chart"));
    setAccessibleName(QStringLiteral("กราฟโครงการ"));
    // Qt then leaves the background unerased, so paintEvent() has to fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void MoneyChart::setHeading(const QStringList &lines)
{
    m_heading = lines;
    // The heading is only painted, so a screen reader gets its text from here.
    setAccessibleDescription(lines.join(QLatin1Char('\n')));
    update();
}

void MoneyChart::setMonths(const QVector<ChartMonth> &months)
{
    m_months = months;
    update();
}

void MoneyChart::setReference(const Money &amount, const QString &caption)
{
    m_reference = amount;
    m_referenceCaption = caption;
    update();
}

QImage MoneyChart::picture(const QSize &size) const
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::white);
    QPainter p(&image);
    paintChart(p, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

void MoneyChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    paintChart(p, QRectF(rect()));
}

namespace {

// The sizes of one picture of the chart, all from its height.
struct ChartFonts
{
    // A height of 520 gives a unit of 13 pixels, a heading font of 16 and a small font of 11.
    // Below 400 and above 640 the unit stays at 10 and 16.
    explicit ChartFonts(const QRectF &area)
        : unit(std::clamp(area.height() / 40.0, 10.0, 16.0)), head(fontOf(unit * 1.25, true)),
          text(fontOf(unit)), smallFont(fontOf(unit * 0.85)), smallMetrics(smallFont), pad(unit)
    {
    }
    // Members are initialised in the order declared here: unit must come before the fonts, and
    // smallFont before smallMetrics.
    qreal unit;
    QFont head, text, smallFont;
    QFontMetricsF smallMetrics;
    qreal pad;
};

// The heading's lines above the plot, the first in bold; returns where the next line goes.
qreal paintHeading(QPainter &p, const QRectF &area, const ChartFonts &f, const QStringList &heading)
{
    qreal y = area.top() + f.pad / 2;
    for (int i = 0; i < heading.size(); ++i) {
        p.setFont(i == 0 ? f.head : f.text);
        p.setPen(InkColour);
        const QFontMetricsF m(p.font());
        p.drawText(QRectF(area.left() + f.pad, y, area.width() - 2 * f.pad, m.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, heading[i]);
        y += m.height();
    }
    return y;
}

// The legend: a swatch and a caption for each series; returns where the plot may start.
qreal paintLegend(QPainter &p, const QRectF &area, const ChartFonts &f, qreal y,
                  const QString &referenceCaption)
{
    p.setFont(f.smallFont);
    const QFontMetricsF &sm = f.smallMetrics;
    struct Key
    {
        QColor colour;
        QString caption;
        int kind; // 0 bar, 1 line, 2 dashed line
    };
    const QList<Key> keys = {{ReceivedColour, QStringLiteral("รับเงิน"), 0},
                             {PaidColour, QStringLiteral("จ่ายเงิน"), 0},
                             {BalanceColour, QStringLiteral("คงเหลือสะสม"), 1},
                             {ReferenceColour, referenceCaption, 2}};
    y += f.pad / 3;
    qreal x = area.left() + f.pad;
    for (const Key &k : keys) {
        const QRectF swatch(x, y + sm.height() / 2 - 5, 18, 10);
        if (k.kind == 0) {
            p.fillRect(swatch, k.colour);
        } else {
            QPen pen(k.colour, 2, k.kind == 2 ? Qt::DashLine : Qt::SolidLine);
            p.setPen(pen);
            p.drawLine(QPointF(swatch.left(), swatch.center().y()),
                       QPointF(swatch.right(), swatch.center().y()));
        }
        p.setPen(InkColour);
        const qreal w = sm.horizontalAdvance(k.caption);
        // Drawn at a point, text stands on its baseline, hence the ascent added to the row's top.
        p.drawText(QPointF(swatch.right() + 5, y + sm.ascent()), k.caption);
        x = swatch.right() + 5 + w + f.pad * 1.5;
    }
    return y + sm.height() + f.pad / 2;
}

// The scale: from the lowest to the highest amount shown, 0 and the reference included, in round
// steps, with the amount of each step as the axis writes it.
struct Scale
{
    double low = 0;
    double high = 1;
    double step = 1;
    QStringList tickTexts;
    qreal widest = 0;
};

Scale scaleOf(const QVector<ChartMonth> &months, const Money &reference, const QFontMetricsF &sm,
              const QLocale &locale)
{
    Scale s;
    s.low = 0;
    // Both ends start from 0, so the line the bars stand on is always within the scale.
    s.high = std::max(0.0, reference.toDouble());
    for (const ChartMonth &m : months) {
        for (double v : {m.received.toDouble(), m.paid.toDouble(), m.balance.toDouble()}) {
            s.low = std::min(s.low, v);
            s.high = std::max(s.high, v);
        }
    }
    // Without any amount the scale still spans something, and yOf() does not divide by 0.
    if (s.high <= s.low) s.high = s.low + 1;
    // A little room over the highest amount, so the reference line stands clear of the frame.
    s.high += (s.high - s.low) * 0.05;
    // With 1,000,000 as the highest amount and 0 as the lowest, the room makes 1,050,000, the step
    // is 500,000 and the top is rounded up to 1,500,000: four ticks.
    s.step = niceStep(s.high - s.low, 5);
    // Both ends become whole multiples of the step, so 0 falls on a tick even when a balance is
    // negative: -300 to 700 becomes -500 to 1000 in steps of 500.
    s.low = std::floor(s.low / s.step) * s.step;
    s.high = std::ceil(s.high / s.step) * s.step;
    // The half step keeps the last tick when the repeated additions drift slightly past the top.
    for (double v = s.low; v <= s.high + s.step / 2; v += s.step) {
        s.tickTexts << locale.toString(v, 'f', 0);
        s.widest = std::max(s.widest, sm.horizontalAdvance(s.tickTexts.constLast()));
    }
    return s;
}

// The plot's frame and where an amount lies in it.
struct Plot
{
    QRectF box;
    double low;
    double high;
    // Device y grows downwards, so amounts are measured up from the bottom. In a box from 100 to
    // 400 with a scale of 0 to 1500, 500 lies at 300. high must differ from low.
    qreal yOf(double v) const { return box.bottom() - (v - low) / (high - low) * box.height(); }
};

// Horizontal grid lines with their amounts at the left.
void paintAxes(QPainter &p, const QRectF &area, const ChartFonts &f, const Scale &s, const Plot &plot)
{
    const QFontMetricsF &sm = f.smallMetrics;
    for (int i = 0; i < s.tickTexts.size(); ++i) {
        // Follows the order in which scaleOf() wrote the texts. The comparison with 0 below is
        // exact, because low is a negative multiple of the step and i * step cancels it.
        const double v = s.low + i * s.step;
        const qreal ty = plot.yOf(v);
        p.setPen(QPen(v == 0 ? InkColour : GridColour, v == 0 ? 1.2 : 1));
        p.drawLine(QPointF(plot.box.left(), ty), QPointF(plot.box.right(), ty));
        p.setPen(InkColour);
        p.drawText(QRectF(area.left() + f.pad, ty - sm.height() / 2, s.widest, sm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, s.tickTexts[i]);
    }
}

// Each month's received and paid amounts as two bars side by side.
void paintBars(QPainter &p, const QVector<ChartMonth> &months, const Plot &plot)
{
    // Divides by the number of months, so paintChart() calls this only when there are some.
    const qreal slot = plot.box.width() / months.size();
    // A slot of 40 holds two bars of 14 and leaves 12 free between months. With very many months a
    // bar still gets one pixel.
    const qreal bar = std::max<qreal>(1, slot * 0.35);
    const qreal zero = plot.yOf(0);
    for (int i = 0; i < months.size(); ++i) {
        const qreal centre = plot.box.left() + slot * (i + 0.5);
        const double r = months[i].received.toDouble();
        const double pd = months[i].paid.toDouble();
        // A positive amount runs up from the zero line and a negative one down; normalized() puts
        // the corners in order for both.
        p.fillRect(QRectF(QPointF(centre - bar, plot.yOf(r)), QPointF(centre, zero)).normalized(),
                   ReceivedColour);
        p.fillRect(QRectF(QPointF(centre, plot.yOf(pd)), QPointF(centre + bar, zero)).normalized(),
                   PaidColour);
    }
}

// The running balance through the middle of each month, a dot at each.
void paintBalance(QPainter &p, const QVector<ChartMonth> &months, const Plot &plot)
{
    const qreal slot = plot.box.width() / months.size();
    QPainterPath line;
    for (int i = 0; i < months.size(); ++i) {
        const QPointF pt(plot.box.left() + slot * (i + 0.5), plot.yOf(months[i].balance.toDouble()));
        if (i == 0)
            line.moveTo(pt);
        else
            line.lineTo(pt);
    }
    p.setPen(QPen(BalanceColour, 2));
    // drawPath() also fills with the current brush, which would colour the area between the line
    // and its ends.
    p.setBrush(Qt::NoBrush);
    p.drawPath(line);
    // The dots also make a single month visible, as its path has no segment to stroke.
    p.setBrush(BalanceColour);
    for (int i = 0; i < months.size(); ++i)
        p.drawEllipse(QPointF(plot.box.left() + slot * (i + 0.5), plot.yOf(months[i].balance.toDouble())),
                      2.5, 2.5);
}

// Month names under the plot, as many as fit side by side.
void paintMonthLabels(QPainter &p, const QVector<ChartMonth> &months, const Plot &plot,
                      const QFontMetricsF &sm, const QLocale &locale)
{
    const qreal slot = plot.box.width() / months.size();
    p.setPen(InkColour);
    qreal labelWidth = 0;
    for (const ChartMonth &m : months)
        labelWidth = std::max(labelWidth, sm.horizontalAdvance(monthLabel(m.month, locale)));
    // With labels 50 wide and slots of 20, 58 / 20 rounds up to 3, so every third month is named,
    // beginning with the first.
    const int every = std::max(1, int(std::ceil((labelWidth + 8) / slot)));
    for (int i = 0; i < months.size(); i += every) {
        const qreal centre = plot.box.left() + slot * (i + 0.5);
        // Twice the widest label's width, so no name is cut while it is centred on its month.
        p.drawText(QRectF(centre - labelWidth, plot.box.bottom() + 4, 2 * labelWidth, sm.height()),
                   Qt::AlignHCenter | Qt::AlignTop, monthLabel(months[i].month, locale));
    }
}

// The reference amount across the whole plot, its caption above the line at the right.
void paintReference(QPainter &p, const Money &reference, const QString &caption, const Plot &plot,
                    const QFontMetricsF &sm)
{
    const qreal ry = plot.yOf(reference.toDouble());
    p.setPen(QPen(ReferenceColour, 1.5, Qt::DashLine));
    p.drawLine(QPointF(plot.box.left(), ry), QPointF(plot.box.right(), ry));
    p.setPen(ReferenceColour);
    p.drawText(QRectF(plot.box.left() + 4, ry - sm.height() - 1, plot.box.width() - 8, sm.height()),
               Qt::AlignRight | Qt::AlignBottom, caption);
}

} // namespace

void MoneyChart::paintChart(QPainter &p, const QRectF &area) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The program's default locale, which NumberLocale::install() sets at start-up.
    const QLocale locale;
    const ChartFonts f(area);
    const QFontMetricsF &sm = f.smallMetrics;

    qreal y = paintHeading(p, area, f, m_heading);
    y = paintLegend(p, area, f, y, m_referenceCaption);

    // Comes before the frame, because the widest amount decides where the plot's left edge lies.
    const Scale s = scaleOf(m_months, m_reference, sm, locale);
    const qreal left = area.left() + f.pad + s.widest + 6;
    const qreal top = y + f.pad / 2;
    const qreal plotRight = area.right() - f.pad;
    const qreal plotBottom = area.bottom() - f.pad - sm.height() - 4;
    // In a very small area the frame keeps at least one pixel each way, so month slots never have
    // zero width.
    const Plot plot{
        QRectF(left, top, std::max<qreal>(1, plotRight - left), std::max<qreal>(1, plotBottom - top)), s.low,
        s.high};

    // Later drawing covers earlier: the grid lies under the bars, these under the balance, and the
    // frame goes on top.
    paintAxes(p, area, f, s, plot);
    if (!m_months.isEmpty()) {
        paintBars(p, m_months, plot);
        paintBalance(p, m_months, plot);
        paintMonthLabels(p, m_months, plot, sm, locale);
    }
    // A reference of zero means there is none to draw.
    if (!m_reference.isZero()) paintReference(p, m_reference, m_referenceCaption, plot, sm);
    p.setPen(QPen(InkColour, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot.box);
    p.restore();
}
