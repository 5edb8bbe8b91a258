/*
 * Passes the caller's progress through a PDF save, so that a stop returns false while a real
 * failure still throws AppError.
 */
#include "Printout.h"

#include "Errors.h"
#include "PdfTextLayer.h"

namespace PrintoutPdf {

bool save(const QString &path, const QString &title, const QPageLayout &layout,
          const std::function<int(QPagedPaintDevice &, PdfTextLayer *, const PageProgress &)> &paint,
          const PageProgress &progress)
{
    // A stopped paint and a failed one both arrive below as AppError; this flag tells them apart.
    bool stopped = false;
    const PageProgress watched = [&](int drawn, int pages) {
        // An empty progress leaves this false, so drawing goes on.
        stopped = progress && !progress(drawn, pages);
        return !stopped;
    };
    try {
        PdfTextLayer::savePdf(path, title, layout, [&](QPagedPaintDevice &device, PdfTextLayer &text) {
            return paint(device, &text, watched);
        });
    } catch (const AppError &) {
        // Stopped by the user: the atomic save has left no file.
        if (stopped) return false;
        throw;
    }
    return true;
}

} // namespace PrintoutPdf
