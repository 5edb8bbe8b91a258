#pragma once

#include <functional>

#include <QPageLayout>
#include <QString>
#include <QStringList>
#include <QVector>

class PdfTextLayer;
class QPagedPaintDevice;

// A printable list: the texts a list window shows, laid out on A4 pages. It knows no database
// and no widget; the list windows fill it from their grids (GridReport).
struct ReportColumn
{
    QString caption; // empty: the band's caption stands for the column
    int band = -1;   // index into the report's bands, or -1
    int width = 0;   // the column's share of the table, in the grid's pixels
    Qt::Alignment alignment = Qt::AlignLeft;
};

struct Report
{
    QString title;
    QStringList headings; // lines under the title: project, date range, print date
    QList<ReportColumn> columns;
    QStringList bands;         // band captions; without bands the header is one row of captions
    QVector<QStringList> rows; // the shown texts, one entry a column
    QStringList footer;        // the totals under the columns; empty: no totals row
};

namespace ReportPrint {

// Cell texts are drawn in this size; a column whose widest text does not fit shrinks its font,
// never below the smallest size, and wraps what still does not fit within its row.
constexpr qreal BodyPoints = 9;
constexpr qreal SmallestPoints = 7;

// A4 with 12 mm margins: portrait when the columns fit its width at their size on screen,
// landscape otherwise.
QPageLayout pageLayout(const Report &report);

// Where the rows fall on a device whose page layout is set: the first row of every page. The
// totals follow the last row; when they do not fit under it, the last row goes to the next page
// with them.
QVector<int> pageStarts(const Report &report, QPagedPaintDevice &device);

// Draws every page on the device (a printer, the print preview's printer, a PDF writer) with
// its page layout already set: the title block on the first page, the column header on every
// page, whole rows only, the totals after the last row and "หน้า N / M" at the foot of each
// page. Returns the number of pages, or 0 when the device could not be painted on. The texts
// drawn are noted in text, when given, for the PDF's text layer.
//
// progress, when given, is called before each page with the pages drawn and the pages in all;
// answering false stops the drawing there, and paint then returns 0.
using PageProgress = std::function<bool(int pagesDrawn, int pages)>;
int paint(const Report &report, QPagedPaintDevice &device, PdfTextLayer *text = nullptr,
          const PageProgress &progress = {});

// Writes the report as a PDF, with its fonts embedded, through a QSaveFile. Throws AppError
// with the reason and the path when it fails; no file is left behind then and an existing
// file stays as it was. Stopped by progress, it leaves no file and returns false. Needs no
// widget: it may run on a thread of its own.
bool savePdf(const Report &report, const QString &path, const PageProgress &progress = {});

} // namespace ReportPrint
