/*
 * Fills plain one-colour squares for the icons and solid rectangles for the banners, loading no
 * image. The action and tile icons ignore the number passed in, so within each kind they look
 * alike; banners take the size the caller asks for.
 */
#include "Icons.h"

#include <QPainter>

namespace Icons {

namespace {
QPixmap blank(int size, QColor color)
{
    QPixmap p(size, size);
    p.fill(color);
    return p;
}
} // namespace

QIcon action(int) { return QIcon(blank(16, Qt::gray)); }
QIcon tile(int) { return QIcon(blank(64, Qt::gray)); }
QIcon okButton() { return QIcon(blank(16, Qt::darkGreen)); }
QIcon cancelButton() { return QIcon(blank(16, Qt::darkRed)); }
QIcon calendar() { return QIcon(blank(16, Qt::darkBlue)); }
QIcon category() { return QIcon(blank(16, Qt::darkYellow)); }
QPixmap findProjectBanner(const QSize &size)
{
    QPixmap p(size);
    p.fill(Qt::darkCyan);
    return p;
}
QPixmap dateSearchBanner(const QSize &size)
{
    QPixmap p(size);
    p.fill(Qt::darkCyan);
    return p;
}

} // namespace Icons
