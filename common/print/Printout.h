#pragma once

#include <QPageLayout>
#include <QString>

#include <functional>

class PdfTextLayer;
class QPagedPaintDevice;

// Called before each page a printout draws, with the pages drawn and the pages in all; answering
// false stops the drawing there.
using PageProgress = std::function<bool(int pagesDrawn, int pages)>;

// A document the print preview shows, prints and saves as a PDF: a list's report, a project's
// statement, vouchers. Every part may run on a thread of its own, so none may touch a widget or
// the session; each holds its own (shared) copy of what it prints.
struct Printout
{
    QString title;
    // Its pages' layout; a report measures its rows for it, which takes a while.
    std::function<QPageLayout()> pageLayout;
    // Draws every page on a device whose page layout is set (a printer, the preview's printer, a
    // PDF writer), noting its texts in text when given. Returns the pages drawn, or 0 when the
    // device could not be painted on or progress stopped it.
    std::function<int(QPagedPaintDevice &device, PdfTextLayer *text, const PageProgress &progress)> paint;
    // Saves it as a PDF in its own page layout, whole or not at all. False when progress stopped
    // it (no file is left); throws AppError with the reason and the path.
    std::function<bool(const QString &path, const PageProgress &progress)> savePdf;
};

namespace PrintoutPdf {

// PdfTextLayer::savePdf of what paint draws in the layout, stopped by progress: then it leaves no
// file (an existing one as it was) and answers false. Throws AppError.
bool save(const QString &path, const QString &title, const QPageLayout &layout,
          const std::function<int(QPagedPaintDevice &, PdfTextLayer *, const PageProgress &)> &paint,
          const PageProgress &progress);

} // namespace PrintoutPdf
