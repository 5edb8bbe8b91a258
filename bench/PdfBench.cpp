/*
 * Builds the ledger's report and writes it as a PDF in two ways that the bench times against each
 * other: through ReportPrint, and with a bare drawing loop. Both take a finished Report, so
 * turning amounts and dates into text is in neither time. The bare loop draws the body rows only,
 * without title, headings, captions or footer.
 */
#include "PdfBench.h"

#include "DateText.h"
#include "Errors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>

#include <numeric>

Report ledgerReport(const QVector<LedgerRow> &rows)
{
    Report report;
    report.title = QStringLiteral("รายละเอียดการับเงิน");
    report.headings = {QStringLiteral("เลขที่โครงการ B-0001"), QStringLiteral("โครงการทดสอบ")};
    const QStringList &c = ledgerCaptions();
    // As the ledger window gives them: the id a key, the date and the amount figures.
    using Kind = ReportColumn::Kind;
    report.columns = {{c[0], -1, 100, Qt::AlignLeft, Kind::Key},
                      {c[1], -1, 108, Qt::AlignLeft, Kind::Figure},
                      {c[2], -1, 426, Qt::AlignLeft},
                      {c[3], -1, 142, Qt::AlignRight, Kind::Figure},
                      {c[4], -1, 128, Qt::AlignLeft}};
    Money total;
    report.rows.reserve(rows.size());
    for (const LedgerRow &r : rows) {
        report.rows.append({QString::number(r.id), DateText::format(r.date), r.project,
                            r.amount.roundedToSatang().toDisplayString(), r.user});
        // Adds the exact amounts and rounds once at the end, so the total can differ from the sum
        // of the rounded amounts shown.
        total += r.amount;
    }
    report.footer = {QString(), QString(), QString(), total.roundedToSatang().toDisplayString(), QString()};
    return report;
}

void writeLedgerPdf(const Report &report, const QString &path)
{
    ReportPrint::savePdf(report, path);
}

void writeLedgerPdfFloor(const Report &report, const QString &path)
{
    QPdfWriter writer(path);
    // The page as the report takes it, without measuring its texts as the report's layout does.
    const qreal pixels = std::accumulate(report.columns.cbegin(), report.columns.cend(), 0.0,
                                         [](qreal sum, const ReportColumn &c) { return sum + c.width; });
    const QMarginsF margins(12, 12, 12, 12);
    const QPageLayout portrait(QPageSize(QPageSize::A4), QPageLayout::Portrait, margins,
                               QPageLayout::Millimeter);
    // A width unit counts as 0.75 point. The ledger's widths add up to 904, so 678 points, against
    // about 527 between the margins of an upright A4 page: it goes landscape.
    const bool wide = pixels * 0.75 > portrait.paintRect(QPageLayout::Point).width();
    // Set before begin(), so that it holds for the first page too.
    writer.setPageLayout(
        wide ? QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, margins, QPageLayout::Millimeter)
             : portrait);
    QPainter p;
    if (!p.begin(&writer)) throw AppError(QStringLiteral("cannot write %1").arg(path));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(ReportPrint::BodyPoints);
    p.setFont(font);
    const QFontMetricsF m(font, &writer);
    const qreal rowHeight = m.height() * 1.2;
    QVector<qreal> x;
    int total = 0;
    for (const ReportColumn &c : report.columns)
        total += c.width;
    qreal at = 0;
    for (const ReportColumn &c : report.columns) {
        x.append(at);
        // Spreads the columns over the page in proportion: with 904 in all, the second starts at
        // 100/904 of the width.
        at += writer.width() * qreal(c.width) / total;
    }
    qreal y = m.ascent();
    for (const QStringList &row : report.rows) {
        // y is a baseline, so a new page starts one ascent down.
        if (y + rowHeight > writer.height()) {
            writer.newPage();
            y = m.ascent();
        }
        for (int c = 0; c < row.size() && c < x.size(); ++c)
            p.drawText(QPointF(x[c], y), row[c]);
        y += rowHeight;
    }
    if (!p.end()) throw AppError(QStringLiteral("cannot write %1").arg(path));
}
