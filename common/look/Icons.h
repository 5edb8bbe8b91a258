#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>

// Pictures the program draws itself, so it ships no image files of others.
namespace Icons {

// The 16 x 16 action set of the list windows: 0 add, 1 edit, 2 delete, 3 close, 4 search,
// 5 export, 6 print, 7 PDF, 8 chart.
QIcon action(int index);
// The 64 x 64 tile pictures of the launcher: 0 projects, 1 receipts, 2 payments, 3 categories.
QIcon tile(int index);
// The program's own picture (window, desktop menu, installer): the project tile's picture on
// that tile's colour, in a rounded square.
QIcon application();
// The same picture as an image of side x side pixels; needs no application object, so build
// tools can write it out.
QImage applicationImage(int side);
// Small pictures for the select and cancel buttons of the chooser dialogs and for captions.
QIcon okButton();
QIcon cancelButton();
QIcon calendar();
QIcon category();
// The banners across the top of the project chooser and the date range dialog.
QPixmap findProjectBanner(const QSize &size);
QPixmap dateSearchBanner(const QSize &size);

} // namespace Icons
