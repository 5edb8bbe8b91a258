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
    if (span <= 0) return 1;
    const double raw = span / parts;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * power) return m * power;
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
    for (QDate m = firstOfMonth(first); m <= last; m = m.addMonths(1)) {
        const MonthSums s = sums.value(m);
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
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void MoneyChart::setHeading(const QStringList &lines)
{
    m_heading = lines;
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

void MoneyChart::paintChart(QPainter &p, const QRectF &area) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QLocale locale;
    const qreal unit = std::clamp(area.height() / 40.0, 10.0, 16.0);
    const QFont headFont = fontOf(unit * 1.25, true);
    const QFont textFont = fontOf(unit);
    const QFont smallFont = fontOf(unit * 0.85);
    const qreal pad = unit;

    // The lines above the plot, the first in bold.
    qreal y = area.top() + pad / 2;
    for (int i = 0; i < m_heading.size(); ++i) {
        p.setFont(i == 0 ? headFont : textFont);
        p.setPen(InkColour);
        const QFontMetricsF m(p.font());
        p.drawText(QRectF(area.left() + pad, y, area.width() - 2 * pad, m.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, m_heading[i]);
        y += m.height();
    }

    // The legend: a swatch and a caption for each series.
    p.setFont(smallFont);
    const QFontMetricsF sm(smallFont);
    struct Key
    {
        QColor colour;
        QString caption;
        int kind; // 0 bar, 1 line, 2 dashed line
    };
    const QList<Key> keys = {{ReceivedColour, QStringLiteral("รับเงิน"), 0},
                             {PaidColour, QStringLiteral("จ่ายเงิน"), 0},
                             {BalanceColour, QStringLiteral("คงเหลือสะสม"), 1},
                             {ReferenceColour, m_referenceCaption, 2}};
    y += pad / 3;
    qreal x = area.left() + pad;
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
        p.drawText(QPointF(swatch.right() + 5, y + sm.ascent()), k.caption);
        x = swatch.right() + 5 + w + pad * 1.5;
    }
    y += sm.height() + pad / 2;

    // The scale: from the lowest to the highest amount shown, 0 and the reference included.
    double low = 0;
    double high = std::max(0.0, m_reference.toDouble());
    for (const ChartMonth &m : m_months) {
        for (double v : {m.received.toDouble(), m.paid.toDouble(), m.balance.toDouble()}) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    if (high <= low) high = low + 1;
    // A little room over the highest amount, so the reference line stands clear of the frame.
    high += (high - low) * 0.05;
    const double step = niceStep(high - low, 5);
    low = std::floor(low / step) * step;
    high = std::ceil(high / step) * step;

    double widest = 0;
    QStringList tickTexts;
    for (double v = low; v <= high + step / 2; v += step) {
        tickTexts << locale.toString(v, 'f', 0);
        widest = std::max(widest, sm.horizontalAdvance(tickTexts.constLast()));
    }
    const QRectF plot(area.left() + pad + widest + 6, y + pad / 2, 0, 0);
    const qreal plotRight = area.right() - pad;
    const qreal plotBottom = area.bottom() - pad - sm.height() - 4;
    const QRectF box(plot.left(), plot.top(), std::max<qreal>(1, plotRight - plot.left()),
                     std::max<qreal>(1, plotBottom - plot.top()));
    auto yOf = [&](double v) { return box.bottom() - (v - low) / (high - low) * box.height(); };

    // Horizontal grid lines with their amounts.
    for (int i = 0; i < tickTexts.size(); ++i) {
        const double v = low + i * step;
        const qreal ty = yOf(v);
        p.setPen(QPen(v == 0 ? InkColour : GridColour, v == 0 ? 1.2 : 1));
        p.drawLine(QPointF(box.left(), ty), QPointF(box.right(), ty));
        p.setPen(InkColour);
        p.drawText(QRectF(area.left() + pad, ty - sm.height() / 2, widest, sm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, tickTexts[i]);
    }

    const int n = int(m_months.size());
    if (n > 0) {
        const qreal slot = box.width() / n;
        const qreal bar = std::max<qreal>(1, slot * 0.35);
        const qreal zero = yOf(0);
        for (int i = 0; i < n; ++i) {
            const qreal centre = box.left() + slot * (i + 0.5);
            const double r = m_months[i].received.toDouble();
            const double pd = m_months[i].paid.toDouble();
            p.fillRect(QRectF(QPointF(centre - bar, yOf(r)), QPointF(centre, zero)).normalized(),
                       ReceivedColour);
            p.fillRect(QRectF(QPointF(centre, yOf(pd)), QPointF(centre + bar, zero)).normalized(),
                       PaidColour);
        }
        // The running balance through the middle of each month.
        QPainterPath line;
        for (int i = 0; i < n; ++i) {
            const QPointF pt(box.left() + slot * (i + 0.5), yOf(m_months[i].balance.toDouble()));
            if (i == 0)
                line.moveTo(pt);
            else
                line.lineTo(pt);
        }
        p.setPen(QPen(BalanceColour, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(line);
        p.setBrush(BalanceColour);
        for (int i = 0; i < n; ++i)
            p.drawEllipse(QPointF(box.left() + slot * (i + 0.5), yOf(m_months[i].balance.toDouble())), 2.5,
                          2.5);

        // Month names under the plot, as many as fit side by side.
        p.setPen(InkColour);
        qreal labelWidth = 0;
        for (const ChartMonth &m : m_months)
            labelWidth = std::max(labelWidth, sm.horizontalAdvance(monthLabel(m.month, locale)));
        const int every = std::max(1, int(std::ceil((labelWidth + 8) / slot)));
        for (int i = 0; i < n; i += every) {
            const qreal centre = box.left() + slot * (i + 0.5);
            p.drawText(QRectF(centre - labelWidth, box.bottom() + 4, 2 * labelWidth, sm.height()),
                       Qt::AlignHCenter | Qt::AlignTop, monthLabel(m_months[i].month, locale));
        }
    }

    // The reference amount across the whole plot.
    if (!m_reference.isZero()) {
        const qreal ry = yOf(m_reference.toDouble());
        p.setPen(QPen(ReferenceColour, 1.5, Qt::DashLine));
        p.drawLine(QPointF(box.left(), ry), QPointF(box.right(), ry));
        p.setPen(ReferenceColour);
        p.drawText(QRectF(box.left() + 4, ry - sm.height() - 1, box.width() - 8, sm.height()),
                   Qt::AlignRight | Qt::AlignBottom, m_referenceCaption);
    }
    p.setPen(QPen(InkColour, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(box);
    p.restore();
}
