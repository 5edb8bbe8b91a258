#include "Icons.h"

#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>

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
    QList<int> sizes; // the sides there are files for, smallest first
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

// A picture whose files are read when a size is first drawn, and then only the file for that
// size. Qt's own engine reads and decodes every file it is given as it is given it, which for
// the launcher's tiles and the window's picture was most of a start's drawing before its first
// paint. Each size is drawn by Qt's engine over that one file, so the pick of the file, the
// scaling and the disabled look are Qt's own: the file chosen is the smallest whose area covers
// the size asked for, else the largest, as Qt chooses among files of one picture.
class PictureEngine : public QIconEngine
{
public:
    explicit PictureEngine(const Picture &picture) : m_picture(picture) {}

    QIconEngine *clone() const override { return new PictureEngine(*this); }
    QString key() const override { return QStringLiteral("TamsaronPicture"); }
    bool isNull() override { return m_picture.sizes.isEmpty(); }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        QList<QSize> sizes;
        if (mode != QIcon::Normal || state != QIcon::Off) return sizes; // the files are of these
        for (int side : m_picture.sizes)
            sizes << QSize(side, side);
        return sizes;
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return fileFor(size).actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return fileFor(size).pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal) override
    {
        return pixmap(size, mode, state); // size is in device pixels already
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPaintDevice *device = painter->device();
        const qreal dpr = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        fileFor(rect.size() * dpr).paint(painter, rect, Qt::AlignCenter, mode, state);
    }

private:
    QIcon &fileFor(const QSize &size)
    {
        const qint64 wanted = qint64(size.width()) * size.height();
        int side = m_picture.sizes.last();
        for (int s : m_picture.sizes) {
            if (qint64(s) * s >= wanted) {
                side = s;
                break;
            }
        }
        auto it = m_files.find(side);
        if (it == m_files.end()) {
            QIcon one;
            one.addFile(path(m_picture.file, side), QSize(side, side));
            it = m_files.insert(side, one);
        }
        return *it;
    }

    const Picture &m_picture;
    QHash<int, QIcon> m_files; // by side, each read when first drawn
};

} // namespace

QIcon icon(Icon which)
{
    return QIcon(new PictureEngine(picture(which)));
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
