#pragma once

#include "Company.h"
#include "MoneyTotal.h"
#include "Printout.h"

#include <QDate>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <optional>

class PdfTextLayer;
class QPagedPaintDevice;

// A voucher that leaves the office with a payment or a receipt, one A4 page: the company's
// heading, the title, its number and date, the lines of what was paid or received, the amount in
// figures and in Thai words, and the blocks the people concerned sign. It knows no database and
// no widget; the ledgers fill it from their rows.
struct Voucher
{
    struct Line
    {
        QString caption;
        QString text;
    };
    struct Signature
    {
        QString caption; // "ผู้จัดทำ"
        QString name;    // printed under the line when known
    };

    std::optional<CompanyDetails> company; // none: no heading
    QString title;                         // "ใบสำคัญจ่าย"
    QString number;                        // the row's id
    QDate date;
    QList<Line> lines;
    MoneyTotal amount;
    QList<Signature> signatures;
};

namespace VoucherPrint {

// A4 portrait with 15 mm margins.
QPageLayout pageLayout();

// The date as Thai documents write it, whatever the desktop's language: "21 ธันวาคม 2569".
QString thaiLongDate(const QDate &date);

// The amount line: "12,345.67 บาท"; and the words under it: "(หนึ่งหมื่น…บาทถ้วน)".
QString amountFigures(const MoneyTotal &amount);
QString amountWords(const MoneyTotal &amount);

// Draws the vouchers one a page on a device whose page layout is set (a printer, the print
// preview's printer, a PDF writer), noting the texts in text when given. Returns the pages drawn,
// or 0 when the device could not be painted on. progress, when given, is called before each page;
// answering false stops the drawing there, and paint then returns 0.
int paint(const QList<Voucher> &vouchers, QPagedPaintDevice &device, PdfTextLayer *text = nullptr,
          const PageProgress &progress = {});

// Writes them as a PDF with its fonts embedded and its text as typed. Throws AppError with the
// reason and the path; an existing file then stays as it was. Stopped by progress, it leaves no
// file and returns false. Needs no widget: it may run on a thread of its own.
bool savePdf(const QList<Voucher> &vouchers, const QString &path, const PageProgress &progress = {});

// The vouchers for the print preview: their layout, pages and PDF as above, on a copy of them.
Printout printout(const QList<Voucher> &vouchers);

} // namespace VoucherPrint
