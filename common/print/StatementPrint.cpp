/*
 * Turns one project statement into two outputs that share one column layout: a Report for the
 * printing code to lay out, and a spreadsheet file. Both start with a row for the balance brought
 * forward, then take the statement's entries in their given order, one row each. The running
 * balances are taken from the statement, not computed here. The printed form carries display
 * strings and ready totals, while the workbook gets typed cells.
 */
#include "StatementPrint.h"

#include "DateText.h"
#include "Errors.h"
#include "XlsWriter.h"

#include <QDir>
#include <QRegularExpression>

namespace StatementPrint {

namespace {

// Indexes into a row, in the same order as the list in columns(); a column added or moved in one
// must change in the other. Columns stays last, so that its value, 8, is the size of a row.
enum Column { Date, Kind, Description, Payee, Category, Received, Paid, Balance, Columns };

QString kindText(ProjectStatement::Kind kind)
{
    return kind == ProjectStatement::Kind::Receipt ? QStringLiteral("รับ") : QStringLiteral("จ่าย");
}

QString baht(const MoneyTotal &amount)
{
    return QStringLiteral("%1 บาท").arg(amount.toDisplayString());
}

QString uncategorised()
{
    return QStringLiteral("ไม่ระบุหมวดหมู่");
}

// Tries the exact form first: whole units when the total converts to Money, then a floating-point
// number while it is in range, and finally its decimal digits as text.
xls::Cell moneyCell(const MoneyTotal &amount)
{
    if (const auto m = amount.toMoney()) return xls::Cell::fromMoneyUnits(m->units());
    return amount.isInRange() ? xls::Cell::fromMoney(amount.toDouble())
                              : xls::Cell::fromText(amount.toDecimalString());
}

QStringList summary(const ProjectStatement &s, const std::optional<CompanyDetails> &company)
{
    QStringList lines;
    if (company) {
        lines << company->name;
        QStringList contact;
        if (!company->address.isEmpty()) contact << company->address;
        // Each contact detail is added only when filled in, so the joined line has no stray gaps,
        // and it is left out when all three are empty.
        if (!company->taxId.isEmpty()) contact << QStringLiteral("เลขประจำตัวผู้เสียภาษี %1").arg(company->taxId);
        if (!company->phone.isEmpty()) contact << QStringLiteral("โทร %1").arg(company->phone);
        if (!contact.isEmpty()) lines << contact.join(QStringLiteral("  "));
    }
    const ProjectStatement::Project &p = s.project;
    lines << QStringLiteral("โครงการ %1 %2").arg(p.code, p.name);
    lines << QStringLiteral("ผู้ว่าจ้าง %1").arg(p.client);
    lines << QStringLiteral("สัญญา %1 ถึง %2  ค่าก่อสร้าง %3")
                 .arg(DateText::longFormat(p.start), DateText::longFormat(p.end),
                      p.price ? baht(*p.price) : QStringLiteral("-"));
    lines
        << QStringLiteral("รายการวันที่ %1 ถึง %2").arg(DateText::longFormat(s.from), DateText::longFormat(s.to));
    lines << QStringLiteral("ยอดยกมา %1  รับ %2  จ่าย %3  คงเหลือ %4")
                 .arg(baht(s.broughtForward), baht(s.received), baht(s.paid), baht(s.balance()));
    lines << QStringLiteral("ร้อยละของค่าก่อสร้าง: รับ %1  จ่าย %2  คงเหลือ %3")
                 .arg(ProjectStatements::percentOf(s.received, p.price),
                      ProjectStatements::percentOf(s.paid, p.price),
                      ProjectStatements::percentOf(s.balance(), p.price));
    if (!s.byCategory.isEmpty()) {
        lines << QStringLiteral("จ่ายตามหมวดหมู่:");
        for (const ProjectStatement::CategoryTotal &c : s.byCategory)
            lines << QStringLiteral("    %1 %2 (%3 รายการ)")
                         .arg(c.category.isEmpty() ? uncategorised() : c.category, baht(c.paid))
                         .arg(c.payments);
    }
    return lines;
}

// Captions, widths and alignments for the print; fill() takes only the captions. Entries that name
// no kind are Text and may wrap. No column is a Key and none has a band.
QList<ReportColumn> columns()
{
    const Qt::Alignment left = Qt::AlignLeft;
    const Qt::Alignment right = Qt::AlignRight;
    using Kind = ReportColumn::Kind;
    // In the grid's pixels (700 in all): the table fits a portrait page. Dates and amounts are
    // printed whole; the texts wrap between words.
    return {{QStringLiteral("วันที่"), -1, 70, left, Kind::Figure},
            {QStringLiteral("รับ/จ่าย"), -1, 40, left},
            {QStringLiteral("รายการ"), -1, 158, left},
            {QStringLiteral("จ่ายให้"), -1, 104, left},
            {QStringLiteral("หมวดหมู่"), -1, 80, left},
            {QStringLiteral("รับ"), -1, 82, right, Kind::Figure},
            {QStringLiteral("จ่าย"), -1, 82, right, Kind::Figure},
            {QStringLiteral("คงเหลือ"), -1, 84, right, Kind::Figure}};
}

} // namespace

QString title()
{
    return QStringLiteral("รายงานโครงการ");
}

QString fileBaseName(const ProjectStatement &statement)
{
    // Characters that Windows refuses in file names, control characters included. Each one becomes
    // a hyphen, so a code "A/12" ends the name with "-A-12". A code that is blank after trimming
    // leaves the title alone.
    static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    QString code = statement.project.code.trimmed();
    code.replace(forbidden, QStringLiteral("-"));
    return code.isEmpty() ? title() : QStringLiteral("%1-%2").arg(title(), code);
}

Report report(const ProjectStatement &s, const std::optional<CompanyDetails> &company)
{
    Report r;
    r.title = title();
    r.headings = summary(s, company);
    // The print date is fixed when the report is built, not when its pages are drawn.
    r.headings << QStringLiteral("พิมพ์วันที่ %1").arg(DateText::longFormat(QDate::currentDate()));
    r.columns = columns();
    r.rows.reserve(s.entries.size() + 1);
    // Creates eight empty strings, so cells can be set by index and those not set print blank.
    QStringList forward(Columns);
    forward[Description] = QStringLiteral("ยอดยกมา");
    forward[Balance] = s.broughtForward.toDisplayString();
    r.rows.append(forward);
    for (const ProjectStatement::Entry &e : s.entries) {
        QStringList row(Columns);
        row[Date] = DateText::format(e.date);
        row[Kind] = kindText(e.kind);
        row[Description] = e.description;
        row[Payee] = e.payee;
        // A receipt's category stays blank; a payment without one shows a hyphen.
        if (e.kind == ProjectStatement::Kind::Payment)
            row[Category] = e.category.isEmpty() ? QStringLiteral("-") : e.category;
        // The amount goes into one of the two columns and the other stays empty.
        row[e.kind == ProjectStatement::Kind::Receipt ? Received : Paid] = e.amount.toDisplayString();
        row[Balance] = e.balance.toDisplayString();
        r.rows.append(row);
    }
    r.footer = QStringList(Columns);
    r.footer[Description] = QStringLiteral("รวม");
    r.footer[Received] = s.received.toDisplayString();
    r.footer[Paid] = s.paid.toDisplayString();
    r.footer[Balance] = s.balance().toDisplayString();
    return r;
}

void fill(const ProjectStatement &s, xls::Workbook &workbook)
{
    QStringList header;
    for (const ReportColumn &c : columns())
        header << c.caption;
    workbook.setHeader(header);
    // Balance is left out because adding running balances means nothing: 100 brought forward, 50
    // received and 30 paid give 100, 150 and 120, whose sum of 370 is no balance.
    workbook.setTotals({Received, Paid});
    QVector<xls::Cell> cells(Columns);
    cells[Description] = xls::Cell::fromText(QStringLiteral("ยอดยกมา"));
    cells[Balance] = moneyCell(s.broughtForward);
    workbook.addRow(cells);
    for (const ProjectStatement::Entry &e : s.entries) {
        // The same vector serves every row. Without this reset, a receipt after a payment would
        // keep that payment's category and paid amount, and the paid total would count it twice.
        cells.fill(xls::Cell());
        cells[Date] = xls::Cell::fromDate(e.date);
        cells[Kind] = xls::Cell::fromText(kindText(e.kind));
        cells[Description] = xls::Cell::fromText(e.description);
        cells[Payee] = xls::Cell::fromText(e.payee);
        if (e.kind == ProjectStatement::Kind::Payment)
            cells[Category] = xls::Cell::fromText(e.category.isEmpty() ? QStringLiteral("-") : e.category);
        // Units keep the amount exact, so the summed columns hold no rounded values.
        cells[e.kind == ProjectStatement::Kind::Receipt ? Received : Paid] =
            xls::Cell::fromMoneyUnits(e.amount.units());
        cells[Balance] = moneyCell(e.balance);
        workbook.addRow(cells);
    }
}

void saveWorkbook(const ProjectStatement &statement, const QString &path)
{
    xls::Workbook workbook(fileBaseName(statement));
    fill(statement, workbook);
    // A failed save becomes an exception whose message has the workbook's reason first and the
    // path on a second line.
    if (!workbook.save(path))
        throw AppError(
            QStringLiteral("%1\n(%2)").arg(workbook.errorString(), QDir::toNativeSeparators(path)));
}

} // namespace StatementPrint
