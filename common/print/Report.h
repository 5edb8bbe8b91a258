#pragma once

#include "Printout.h"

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
    // A text column wraps at word boundaries. A figure (a number, a date, an id, a code) is
    // printed whole on one line. A key is a figure that names the row (an id, a code): it is
    // repeated on every page when the columns take more than one page across.
    enum class Kind { Text, Figure, Key };

    QString caption; // empty: the band's caption stands for the column
    int band = -1;   // index into the report's bands, or -1
    int width = 0;   // the column's share of the table, in the grid's pixels
    Qt::Alignment alignment = Qt::AlignLeft;
    Kind kind = Kind::Text;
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

// The body of a report is printed in one size: BodyPoints, or smaller, never below
// SmallestPoints, when its columns need it to fit the page; its column header in one size of
// its own, no larger than the body's.
constexpr qreal BodyPoints = 9;
constexpr qreal SmallestPoints = 7;

// A4 with 12 mm margins: portrait when the columns fit its width at their size on screen and
// their figures and words fit it at the smallest size; landscape otherwise.
QPageLayout pageLayout(const Report &report);

// How a report falls on a device whose page layout is set. Columns that do not fit the page's
// width at the smallest size go over several pages across, each with the key columns; every
// range of rows then takes one page of each, in order.
struct Plan
{
    qreal bodyPoints = BodyPoints;
    qreal headerPoints = BodyPoints;
    QList<QList<int>> columnPages; // the columns on each page across
    QVector<int> rowStarts;        // the first row of each range of rows
    int pages() const { return int(columnPages.size() * rowStarts.size()); }
    // With lines asked for: every cell's text as its lines are drawn, row by row (the row's
    // columns in the report's order), and the footer's after the last row.
    QVector<QStringList> lines;
    // The captions of the column header (a band's over its columns) as their lines are drawn.
    QList<QStringList> headerLines;
};
Plan plan(const Report &report, QPagedPaintDevice &device, bool withLines = false);

// The first row of every page. The totals follow the last row; when they do not fit under it,
// the last row goes to the next page with them.
QVector<int> pageStarts(const Report &report, QPagedPaintDevice &device);

// Draws every page on the device (a printer, the print preview's printer, a PDF writer) with
// its page layout already set: the title block on the first page (on each page across), the
// column header on every page, whole rows only, the totals after the last row and
// "หน้า N / M" at the foot of each page. Returns the number of pages, or 0 when the device
// could not be painted on. The texts drawn are noted in text, when given, for the PDF's text
// layer.
//
// progress, when given, is called before each page with the pages drawn and the pages in all;
// answering false stops the drawing there, and paint then returns 0.
using PageProgress = ::PageProgress;
int paint(const Report &report, QPagedPaintDevice &device, PdfTextLayer *text = nullptr,
          const PageProgress &progress = {});

// Writes the report as a PDF, with its fonts embedded, through a QSaveFile. Throws AppError
// with the reason and the path when it fails; no file is left behind then and an existing
// file stays as it was. Stopped by progress, it leaves no file and returns false. Needs no
// widget: it may run on a thread of its own.
bool savePdf(const Report &report, const QString &path, const PageProgress &progress = {});

// The report for the print preview: its layout, pages and PDF as above, on a copy of it.
Printout printout(const Report &report);

} // namespace ReportPrint
