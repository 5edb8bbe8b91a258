#include "Icons.h"

#include "Looks.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace Icons {

namespace {

using Draw = void (*)(QPainter &);

// Draws a picture given in a square grid of `unit` points at whatever size and pixel ratio is
// asked for, so icons stay sharp on high-density screens.
class DrawnIcon : public QIconEngine
{
public:
    DrawnIcon(int unit, Draw draw) : m_unit(unit), m_draw(draw) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        if (mode == QIcon::Disabled) {
            // Disabled pictures are grey and faint; that needs the pixels, not the vectors.
            const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
            painter->drawPixmap(rect, render(rect.size(), dpr, mode));
            return;
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        painter->scale(qreal(rect.width()) / m_unit, qreal(rect.height()) / m_unit);
        m_draw(*painter);
        painter->restore();
    }

    // Sizes here are in device pixels; QIcon asks through scaledPixmap's default, which comes
    // here, and sets the pixel ratio on the result itself.
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        return render(size, 1.0, mode);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {QSize(m_unit, m_unit), QSize(2 * m_unit, 2 * m_unit)};
    }

    QIconEngine *clone() const override { return new DrawnIcon(m_unit, m_draw); }
    QString key() const override { return QStringLiteral("TamsaronDrawnIcon"); }

private:
    QPixmap render(const QSize &size, qreal scale, QIcon::Mode mode) const
    {
        QImage img((QSizeF(size) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(qreal(img.width()) / m_unit, qreal(img.height()) / m_unit);
            m_draw(p);
        }
        if (mode == QIcon::Disabled) {
            for (int y = 0; y < img.height(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
                for (int x = 0; x < img.width(); ++x) {
                    const QRgb c = line[x];
                    const int a = qAlpha(c) * 2 / 5;
                    const int g = qGray(c) * a / std::max(1, qAlpha(c));
                    line[x] = qRgba(g, g, g, a);
                }
            }
        }
        QPixmap pm = QPixmap::fromImage(img);
        pm.setDevicePixelRatio(scale);
        return pm;
    }

    int m_unit;
    Draw m_draw;
};

QIcon drawn(int unit, Draw draw)
{
    return QIcon(new DrawnIcon(unit, draw));
}

QPen pen(const QColor &c, qreal w)
{
    QPen p(c, w);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

const QColor kInk(0x1e, 0x22, 0x28);
const QColor kGreen(0x2e, 0x9d, 0x4a);
const QColor kRed(0xd4, 0x3a, 0x3a);
const QColor kBlue(0x2c, 0x6c, 0xb0);

// --- 16 x 16 ------------------------------------------------------------------------------

void disc(QPainter &p, const QColor &c)
{
    p.setPen(pen(c.darker(125), 1));
    p.setBrush(c);
    p.drawEllipse(QRectF(1, 1, 14, 14));
}

void drawAdd(QPainter &p)
{
    disc(p, kGreen);
    p.setPen(pen(Qt::white, 2.2));
    p.drawLine(QPointF(8, 4.5), QPointF(8, 11.5));
    p.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
}

void drawEdit(QPainter &p)
{
    p.save();
    p.translate(8, 8);
    p.rotate(-45);
    // body, ferrule, tip
    p.setPen(pen(QColor(0x7a, 0x5a, 0x00), 0.9));
    p.setBrush(QColor(0xf2, 0xb7, 0x05));
    p.drawRect(QRectF(-4, -2, 8.5, 4));
    p.setBrush(QColor(0xe5, 0x7a, 0x8a));
    p.drawRect(QRectF(4.5, -2, 2.3, 4));
    QPainterPath tip;
    tip.moveTo(-4, -2);
    tip.lineTo(-7.2, 0);
    tip.lineTo(-4, 2);
    tip.closeSubpath();
    p.setBrush(QColor(0xf1, 0xd9, 0xb5));
    p.drawPath(tip);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawEllipse(QPointF(-6.6, 0), 0.7, 0.7);
    p.restore();
    p.setPen(pen(kInk, 1));
    p.drawLine(QPointF(2, 14.5), QPointF(8, 14.5));
}

void drawDelete(QPainter &p)
{
    // a waste bin
    p.setPen(pen(kRed.darker(140), 1));
    p.setBrush(kRed);
    QPainterPath bin;
    bin.moveTo(3.5, 5);
    bin.lineTo(12.5, 5);
    bin.lineTo(11.5, 15);
    bin.lineTo(4.5, 15);
    bin.closeSubpath();
    p.drawPath(bin);
    p.drawRoundedRect(QRectF(2, 2.8, 12, 2.2), 0.8, 0.8);
    p.drawRect(QRectF(6.3, 1, 3.4, 1.8));
    p.setPen(pen(QColor(255, 255, 255, 220), 1));
    for (qreal x : {6.2, 8.0, 9.8})
        p.drawLine(QPointF(x, 7), QPointF(x, 13));
}

void drawClose(QPainter &p)
{
    // an open door with an arrow leaving through it
    p.setPen(pen(QColor(0x5b, 0x45, 0x2e), 1));
    p.setBrush(QColor(0xd9, 0xc4, 0xa5));
    p.drawRect(QRectF(1.5, 1.5, 8, 13));
    QPainterPath door;
    door.moveTo(1.5, 1.5);
    door.lineTo(6.5, 3);
    door.lineTo(6.5, 16);
    door.lineTo(1.5, 14.5);
    door.closeSubpath();
    p.setBrush(QColor(0x9c, 0x6b, 0x3c));
    p.drawPath(door);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf5, 0xd0, 0x60));
    p.drawEllipse(QPointF(5.3, 9), 0.7, 0.7);
    p.setPen(pen(kRed, 1.8));
    p.drawLine(QPointF(8.5, 8), QPointF(14, 8));
    p.drawLine(QPointF(11.8, 5.5), QPointF(14.3, 8));
    p.drawLine(QPointF(11.8, 10.5), QPointF(14.3, 8));
}

void drawSearch(QPainter &p)
{
    p.setPen(pen(QColor(0x4a, 0x3a, 0x2a), 3));
    p.drawLine(QPointF(10, 10), QPointF(14, 14));
    p.setPen(pen(kBlue.darker(130), 1.6));
    p.setBrush(QColor(0xd5, 0xe8, 0xfa));
    p.drawEllipse(QPointF(6.5, 6.5), 4.8, 4.8);
    p.setPen(pen(Qt::white, 1.1));
    p.drawArc(QRectF(3.8, 3.8, 5.4, 5.4), 100 * 16, 70 * 16);
}

void drawExport(QPainter &p)
{
    // a sheet with a green header and a grid, and an arrow leaving it
    p.setPen(pen(QColor(0x3a, 0x6b, 0x3a), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 1.5, 10, 12.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x21, 0x7a, 0x3c));
    p.drawRect(QRectF(2, 2, 9, 3));
    p.setPen(pen(QColor(0x8a, 0xb8, 0x8a), 0.8));
    for (qreal y : {7.5, 10.0, 12.5})
        p.drawLine(QPointF(2.5, y), QPointF(10.5, y));
    p.drawLine(QPointF(6.5, 5.5), QPointF(6.5, 13.5));
    p.setPen(pen(Qt::white, 3.2));
    p.drawLine(QPointF(8, 11), QPointF(14, 11));
    p.setPen(pen(kBlue, 1.8));
    p.drawLine(QPointF(8, 11), QPointF(14, 11));
    p.drawLine(QPointF(12, 8.8), QPointF(14.4, 11));
    p.drawLine(QPointF(12, 13.2), QPointF(14.4, 11));
}

void drawPrint(QPainter &p)
{
    // a printer with a sheet coming out of it
    p.setPen(pen(QColor(0x55, 0x5b, 0x66), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4, 1.5, 8, 5));
    p.setBrush(QColor(0x8a, 0x93, 0xa0));
    p.drawRoundedRect(QRectF(1.5, 5.5, 13, 6), 1.2, 1.2);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4, 9.5, 8, 5));
    p.setPen(pen(QColor(0x9a, 0xa3, 0xb0), 0.8));
    for (qreal y : {11.5, 13.0})
        p.drawLine(QPointF(5.3, y), QPointF(10.7, y));
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawEllipse(QPointF(12.3, 7.5), 0.8, 0.8);
}

void drawPdf(QPainter &p)
{
    // a page with a folded corner and a red band
    QPainterPath page;
    page.moveTo(2.5, 1.5);
    page.lineTo(10, 1.5);
    page.lineTo(13.5, 5);
    page.lineTo(13.5, 14.5);
    page.lineTo(2.5, 14.5);
    page.closeSubpath();
    p.setPen(pen(QColor(0x55, 0x5b, 0x66), 1));
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.setBrush(QColor(0xe6, 0xe9, 0xee));
    QPainterPath fold;
    fold.moveTo(10, 1.5);
    fold.lineTo(10, 5);
    fold.lineTo(13.5, 5);
    fold.closeSubpath();
    p.drawPath(fold);
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    p.drawRect(QRectF(1, 8, 11, 4.5));
    p.setPen(pen(Qt::white, 0.9));
    // three white bars stand for the letters on the band
    for (qreal x : {2.8, 6.0, 9.2}) {
        p.drawLine(QPointF(x, 9.4), QPointF(x + 1.4, 9.4));
        p.drawLine(QPointF(x, 9.4), QPointF(x, 11.2));
    }
}

void drawChart(QPainter &p)
{
    // bars with a line over them
    p.setPen(pen(kInk, 1));
    p.drawLine(QPointF(1.5, 1.5), QPointF(1.5, 14.5));
    p.drawLine(QPointF(1.5, 14.5), QPointF(14.5, 14.5));
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawRect(QRectF(3, 8, 2.5, 6));
    p.drawRect(QRectF(9, 6, 2.5, 8));
    p.setBrush(kRed);
    p.drawRect(QRectF(6, 10, 2.5, 4));
    p.drawRect(QRectF(12, 9, 2.2, 5));
    p.setPen(pen(kBlue, 1.5));
    p.setBrush(Qt::NoBrush);
    QPainterPath line;
    line.moveTo(3, 6);
    line.lineTo(7, 7);
    line.lineTo(10.5, 3.5);
    line.lineTo(14, 4.5);
    p.drawPath(line);
}

void drawOk(QPainter &p)
{
    disc(p, kGreen);
    p.setPen(pen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    QPainterPath tick;
    tick.moveTo(4.5, 8.3);
    tick.lineTo(7, 10.8);
    tick.lineTo(11.5, 5.5);
    p.drawPath(tick);
}

void drawCancel(QPainter &p)
{
    disc(p, kRed);
    p.setPen(pen(Qt::white, 2));
    p.drawLine(QPointF(5.3, 5.3), QPointF(10.7, 10.7));
    p.drawLine(QPointF(10.7, 5.3), QPointF(5.3, 10.7));
}

void drawCalendar(QPainter &p)
{
    p.setPen(pen(QColor(0x55, 0x5b, 0x66), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(1.5, 2.5, 13, 12), 1.2, 1.2);
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    p.drawRect(QRectF(2, 3, 12, 3));
    p.setBrush(QColor(0x55, 0x5b, 0x66));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            p.drawRect(QRectF(3.3 + c * 2.6, 7.4 + r * 2.2, 1.5, 1.3));
    p.setPen(pen(QColor(0x55, 0x5b, 0x66), 1.4));
    p.drawLine(QPointF(5, 1), QPointF(5, 4));
    p.drawLine(QPointF(11, 1), QPointF(11, 4));
}

void tagPath(QPainterPath &tag, qreal x, qreal y, qreal w, qreal h)
{
    const qreal point = h / 2;
    tag.moveTo(x, y);
    tag.lineTo(x + w - point, y);
    tag.lineTo(x + w, y + h / 2);
    tag.lineTo(x + w - point, y + h);
    tag.lineTo(x, y + h);
    tag.closeSubpath();
}

void drawCategory(QPainter &p)
{
    p.save();
    p.translate(8, 8);
    p.rotate(-35);
    QPainterPath tag;
    tagPath(tag, -7, -4, 14, 8);
    p.setPen(pen(QColor(0x9a, 0x55, 0x00), 1));
    p.setBrush(QColor(0xf5, 0x9e, 0x2a));
    p.drawPath(tag);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(3, 0), 1.3, 1.3);
    p.restore();
}

// --- 64 x 64 tiles: dark glyphs with white details, to stand on the bright tiles ---------

void drawProjects(QPainter &p)
{
    // ground
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawRoundedRect(QRectF(2, 57, 60, 4), 1.5, 1.5);
    // building with windows
    p.drawRect(QRectF(6, 24, 24, 33));
    p.drawRect(QRectF(10, 19, 16, 5));
    p.setBrush(Qt::white);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            p.drawRect(QRectF(9.5 + c * 7, 28 + r * 6.5, 3.6, 3.6));
    // crane: lattice mast, jib and counter-jib, cable and hook
    p.setPen(pen(kInk, 2.2));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(44, 57), QPointF(44, 10));
    p.drawLine(QPointF(50, 57), QPointF(50, 10));
    p.setPen(pen(kInk, 1.4));
    for (int i = 0; i < 6; ++i) {
        const qreal y = 57 - i * 7.8;
        p.drawLine(QPointF(44, y), QPointF(50, y - 7.8));
    }
    p.setPen(pen(kInk, 2.4));
    p.drawLine(QPointF(20, 10), QPointF(62, 10));
    p.drawLine(QPointF(47, 3), QPointF(22, 10));
    p.drawLine(QPointF(47, 3), QPointF(60, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawRect(QRectF(55, 10, 7, 5));
    p.drawRect(QRectF(42.5, 8, 9, 6));
    p.setPen(pen(kInk, 1.3));
    p.drawLine(QPointF(26, 10), QPointF(26, 15));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(23.5, 14, 5, 5), 0, -270 * 16);
}

void banknote(QPainter &p, const QRectF &r)
{
    p.setPen(pen(kInk, 2.2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(r, 2.5, 2.5);
    p.setBrush(kInk);
    p.setPen(Qt::NoPen);
    p.drawEllipse(r.center(), r.height() * 0.22, r.height() * 0.22);
    p.drawEllipse(QPointF(r.left() + 5, r.center().y()), 1.6, 1.6);
    p.drawEllipse(QPointF(r.right() - 5, r.center().y()), 1.6, 1.6);
}

void tray(QPainter &p)
{
    p.setPen(pen(kInk, 4));
    p.setBrush(Qt::NoBrush);
    QPainterPath t;
    t.moveTo(6, 40);
    t.lineTo(6, 58);
    t.lineTo(58, 58);
    t.lineTo(58, 40);
    p.drawPath(t);
}

void arrow(QPainter &p, qreal x, qreal fromY, qreal toY)
{
    const qreal dir = toY > fromY ? 1 : -1;
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    QPainterPath a;
    a.moveTo(x - 5, fromY);
    a.lineTo(x + 5, fromY);
    a.lineTo(x + 5, toY - dir * 10);
    a.lineTo(x + 12, toY - dir * 10);
    a.lineTo(x, toY);
    a.lineTo(x - 12, toY - dir * 10);
    a.lineTo(x - 5, toY - dir * 10);
    a.closeSubpath();
    p.drawPath(a);
}

void drawReceipts(QPainter &p)
{
    tray(p);
    banknote(p, QRectF(12, 40, 40, 14));
    arrow(p, 32, 2, 36);
}

void drawPayments(QPainter &p)
{
    tray(p);
    banknote(p, QRectF(12, 40, 40, 14));
    arrow(p, 32, 36, 2);
}

void drawCategories(QPainter &p)
{
    // three tags, white on the launcher's own tile colour, with dark outlines
    const QColor fill(Qt::white);
    for (int i = 0; i < 3; ++i) {
        QPainterPath tag;
        tagPath(tag, 6 + i * 3, 8 + i * 17, 44 - i * 6, 13);
        p.setPen(pen(kInk, 2));
        p.setBrush(fill);
        p.drawPath(tag);
        p.setBrush(kInk);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(6 + i * 3 + 44 - i * 6 - 11, 8 + i * 17 + 6.5), 2, 2);
        p.setPen(pen(kInk, 2));
        p.drawLine(QPointF(12 + i * 3, 8 + i * 17 + 6.5), QPointF(30 - i * 3, 8 + i * 17 + 6.5));
    }
}

// --- the program's picture: the project tile in small ------------------------------------

void drawApplication(QPainter &p)
{
    // A rounded square of the project tile's colour with a dark rim, so it stands out on light
    // and dark panels alike, and the tile's building and crane inside.
    p.setPen(pen(QColor(0x8a, 0x70, 0x00), 1.5));
    p.setBrush(QColor(0xFF, 0xD7, 0x00));
    p.drawRoundedRect(QRectF(1.5, 1.5, 61, 61), 11, 11);
    p.save();
    p.translate(8, 7);
    p.scale(48.0 / 64, 48.0 / 64);
    drawProjects(p);
    p.restore();
}

// --- banners -------------------------------------------------------------------------------

qreal bannerRatio()
{
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

QPixmap banner(const QSize &size, const QColor &from, const QColor &to, const QString &text,
               const std::function<void(QPainter &, const QRectF &)> &motif)
{
    const QSize logical = size.isValid() && !size.isEmpty() ? size : QSize(600, 150);
    const qreal dpr = bannerRatio();
    QPixmap pm((QSizeF(logical) * dpr).toSize());
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF r(QPointF(0, 0), QSizeF(logical));

    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(r, g);

    // the picture stands at the right, inside a square as high as the banner
    const qreal h = r.height();
    const QRectF area(r.right() - h * 1.9, 0, h * 1.8, h);
    motif(p, area);

    p.setFont(Looks::tahoma(std::max(12, int(h * 0.3)), true));
    const QRectF textRect(h * 0.25, 0, std::max(0.0, area.left() - h * 0.3), h);
    p.setPen(QColor(0, 0, 0, 90));
    p.drawText(textRect.translated(2, 2), Qt::AlignLeft | Qt::AlignVCenter, text);
    p.setPen(Qt::white);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
    return pm;
}

void skyline(QPainter &p, const QRectF &a)
{
    const qreal u = a.height() / 20;
    const qreal base = a.bottom() - 2 * u;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawRect(QRectF(a.left(), base, a.width(), 2 * u));
    struct B
    {
        qreal x, w, h;
    };
    const B blocks[] = {{0, 4, 7},    {4.5, 5, 12}, {10, 3.5, 9}, {14, 5.5, 14},
                        {20.5, 4, 8}, {25, 5, 11},  {30.5, 4, 6}};
    const qreal step = a.width() / 36;
    p.setBrush(QColor(255, 255, 255, 150));
    for (const B &b : blocks) {
        const QRectF body(a.left() + b.x * step, base - b.h * u, b.w * step, b.h * u);
        p.drawRect(body);
    }
    // windows in the tallest block
    p.setBrush(QColor(255, 255, 255, 60));
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
            p.drawRect(QRectF(a.left() + (14.8 + c * 1.7) * step, base - 12.8 * u + r * 2.3 * u, step, u));
    // a crane above the skyline
    p.setPen(pen(QColor(255, 255, 255, 190), std::max(1.5, u * 0.45)));
    const qreal mast = a.left() + 27 * step;
    p.drawLine(QPointF(mast, base - 11 * u), QPointF(mast, a.top() + 2.5 * u));
    p.drawLine(QPointF(a.left() + 18 * step, a.top() + 3 * u),
               QPointF(a.left() + 34 * step, a.top() + 3 * u));
    p.drawLine(QPointF(a.left() + 21 * step, a.top() + 3 * u),
               QPointF(a.left() + 21 * step, a.top() + 6.5 * u));
}

void calendarMotif(QPainter &p, const QRectF &a)
{
    const qreal s = a.height() * 0.72;
    const QRectF page(a.center().x() - s / 2, a.center().y() - s / 2 + s * 0.04, s, s * 0.9);
    p.save();
    p.translate(page.center());
    p.rotate(-6);
    p.translate(-page.center());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 50));
    p.drawRoundedRect(page.translated(4, 4), s * 0.06, s * 0.06);
    p.setBrush(Qt::white);
    p.drawRoundedRect(page, s * 0.06, s * 0.06);
    QPainterPath head;
    head.addRoundedRect(QRectF(page.left(), page.top(), page.width(), s * 0.22), s * 0.06, s * 0.06);
    head.addRect(QRectF(page.left(), page.top() + s * 0.12, page.width(), s * 0.1));
    p.setBrush(kRed);
    p.drawPath(head.simplified());
    const qreal cell = page.width() / 7.6;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 6; ++c) {
            const QRectF day(page.left() + cell * (0.6 + c * 1.15), page.top() + s * 0.3 + r * cell * 1.05,
                             cell * 0.75, cell * 0.7);
            p.setBrush(r == 1 && c >= 2 && c <= 4 ? kBlue : QColor(0xb8, 0xbe, 0xc8));
            p.drawRect(day);
        }
    }
    p.setPen(pen(QColor(0x3a, 0x3f, 0x48), s * 0.045));
    p.drawLine(QPointF(page.left() + s * 0.25, page.top() - s * 0.06),
               QPointF(page.left() + s * 0.25, page.top() + s * 0.08));
    p.drawLine(QPointF(page.right() - s * 0.25, page.top() - s * 0.06),
               QPointF(page.right() - s * 0.25, page.top() + s * 0.08));
    p.restore();
}

} // namespace

QIcon action(int index)
{
    static const Draw set[] = {drawAdd,    drawEdit,  drawDelete, drawClose, drawSearch,
                               drawExport, drawPrint, drawPdf,    drawChart};
    if (index < 0 || index >= int(std::size(set))) return QIcon();
    return drawn(16, set[index]);
}

QIcon tile(int index)
{
    static const Draw set[] = {drawProjects, drawReceipts, drawPayments, drawCategories};
    if (index < 0 || index >= int(std::size(set))) return QIcon();
    return drawn(64, set[index]);
}

QIcon application()
{
    return drawn(64, drawApplication);
}

QImage applicationImage(int side)
{
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / 64.0, side / 64.0);
    drawApplication(p);
    p.end();
    return img;
}

QIcon okButton()
{
    return drawn(16, drawOk);
}
QIcon cancelButton()
{
    return drawn(16, drawCancel);
}
QIcon calendar()
{
    return drawn(16, drawCalendar);
}
QIcon category()
{
    return drawn(16, drawCategory);
}

QPixmap findProjectBanner(const QSize &size)
{
    return banner(size, QColor(0x17, 0x32, 0x52), QColor(0x2f, 0x6f, 0xa3), QStringLiteral("ค้นหาโครงการ"),
                  skyline);
}

QPixmap dateSearchBanner(const QSize &size)
{
    return banner(size, QColor(0x1b, 0x4d, 0x47), QColor(0x2f, 0x8f, 0x7c), QStringLiteral("ค้นหา"),
                  calendarMotif);
}

} // namespace Icons
