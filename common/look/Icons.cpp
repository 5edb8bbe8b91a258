#include "Icons.h"

#include <QGuiApplication>

// The pictures live in the library's resources; a static library has to ask for them.
static void initPictures()
{
    Q_INIT_RESOURCE(pictures);
}

namespace Icons {

namespace {

struct Picture
{
    const char *file; // under :/pictures, without the size
    int side;         // drawn for this side at a pixel ratio of 1
    QList<int> sizes; // the sides there are files for
};

const Picture &picture(Icon which)
{
    static const QList<int> small = {16, 32};
    static const QList<int> tile = {64, 128, 256};
    static const QList<int> application = {16, 22, 24, 32, 48, 64, 128, 256};
    static const Picture pictures[] = {
        {"actions/add", 16, small},      {"actions/edit", 16, small},    {"actions/delete", 16, small},
        {"actions/close", 16, small},    {"actions/search", 16, small},  {"actions/export", 16, small},
        {"actions/print", 16, small},    {"actions/pdf", 16, small},     {"actions/chart", 16, small},
        {"actions/ok", 16, small},       {"actions/cancel", 16, small},  {"actions/calendar", 16, small},
        {"actions/category", 16, small}, {"tiles/projects", 64, tile},   {"tiles/receipts", 64, tile},
        {"tiles/payments", 64, tile},    {"tiles/categories", 64, tile}, {"app/tamsaron", 64, application},
    };
    static_assert(std::size(pictures) == std::size(all));
    return pictures[int(which)];
}

QString path(const char *file, int size)
{
    static const bool loaded = (initPictures(), true);
    Q_UNUSED(loaded);
    return QStringLiteral(":/pictures/%1-%2.png").arg(QLatin1String(file)).arg(size);
}

QPixmap banner(const char *file, const QSize &size)
{
    static const bool loaded = (initPictures(), true);
    Q_UNUSED(loaded);
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    const QString name = QStringLiteral(":/pictures/banners/%1%2.png")
                             .arg(QLatin1String(file), dpr > 1 ? QStringLiteral("@2x") : QString());
    QPixmap pm(name);
    const QSize pixels = (QSizeF(size) * dpr).toSize();
    if (!pm.isNull() && size.isValid() && !size.isEmpty() && pm.size() != pixels)
        pm = pm.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    pm.setDevicePixelRatio(dpr);
    return pm;
}

} // namespace

QIcon icon(Icon which)
{
    const Picture &p = picture(which);
    QIcon result;
    for (int size : p.sizes)
        result.addFile(path(p.file, size), QSize(size, size));
    return result;
}

int side(Icon which)
{
    return picture(which).side;
}

QImage applicationImage(int side)
{
    if (!picture(Icon::Application).sizes.contains(side)) return QImage();
    return QImage(path(picture(Icon::Application).file, side))
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QPixmap findProjectBanner(const QSize &size)
{
    return banner("find-project", size);
}

QPixmap dateSearchBanner(const QSize &size)
{
    return banner("date-search", size);
}

} // namespace Icons
