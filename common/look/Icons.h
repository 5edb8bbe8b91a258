#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>

// The program's pictures. Each is a set of PNG files under assets/ (one a size, drawn for it),
// compiled in through assets/pictures.qrc.
enum class Icon {
    // the list windows' actions, 16 x 16
    Add,
    Edit,
    Delete,
    Close,
    Search,
    Export,
    Print,
    Pdf,
    Chart,
    // the chooser dialogs' buttons and the captions, 16 x 16
    Ok,
    Cancel,
    Calendar,
    Category,
    // the launcher's tiles, 64 x 64
    Projects,
    Receipts,
    Payments,
    Categories,
    // the program's own picture (window, desktop menu, installer): the project tile's picture on
    // that tile's colour, in a rounded square, 64 x 64
    Application,
};

namespace Icons {

// Every picture, in the order of the enum.
constexpr Icon all[] = {Icon::Add,      Icon::Edit,       Icon::Delete,     Icon::Close,    Icon::Search,
                        Icon::Export,   Icon::Print,      Icon::Pdf,        Icon::Chart,    Icon::Ok,
                        Icon::Cancel,   Icon::Calendar,   Icon::Category,   Icon::Projects, Icon::Receipts,
                        Icon::Payments, Icon::Categories, Icon::Application};

QIcon icon(Icon which);
// The side the picture is drawn for at a pixel ratio of 1 (16 or 64).
int side(Icon which);
// The program's picture as an image of side x side pixels, for the sizes the desktop and the
// installers ask for (16, 22, 24, 32, 48, 64, 128, 256); needs no application object, so build
// tools can write it out. A null image for any other size.
QImage applicationImage(int side);
// The banners across the top of the project chooser and the date range dialog, at the size asked
// for and the screen's pixel ratio.
QPixmap findProjectBanner(const QSize &size);
QPixmap dateSearchBanner(const QSize &size);

} // namespace Icons
