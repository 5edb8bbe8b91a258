#pragma once

#include <QDate>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QVector>

// Writes Excel 97-2003 workbooks (BIFF8 in an OLE2 compound file). Knows nothing of widgets or
// databases: the caller hands it a header row and cells of plain types.
namespace xls {

struct Cell
{
    enum class Type { Blank, Text, Number, Money, Date };
    Type type = Type::Blank;
    QString text;      // Text (Thai as UTF-16; at most 32,767 characters are kept)
    double number = 0; // Number and Money (Money is shown with the "#,##0.00" format)
    QDate date;        // Date (shown as dd/mm/yyyy; dates before 1900-03-01 are written as text)
    // Left empty in the sheet: Blank, empty text, NaN or infinite numbers, invalid dates.

    static Cell blank() { return Cell(); }
    static Cell fromText(const QString &t)
    {
        Cell c;
        c.type = Type::Text;
        c.text = t;
        return c;
    }
    static Cell fromNumber(double v)
    {
        Cell c;
        c.type = Type::Number;
        c.number = v;
        return c;
    }
    static Cell fromMoney(double v)
    {
        Cell c;
        c.type = Type::Money;
        c.number = v;
        return c;
    }
    static Cell fromDate(const QDate &d)
    {
        Cell c;
        c.type = Type::Date;
        c.date = d;
        return c;
    }
};

// A workbook of one table: a header row (bold text), then the rows. Past 65,535 data rows the
// table continues on further sheets ("Name (2)", "Name (3)", ...), each with the header repeated.
// Without a header the rows start at the top and a sheet holds 65,536 of them.
// Rows are turned into cell records as they come; past a few hundred KiB the records go on to a
// temporary file (in QDir::tempPath(), removed again with the workbook or when it fails), so the
// workbook keeps in memory only its shared strings and where each sheet's records lie.
class Workbook
{
    Q_DISABLE_COPY(Workbook)

public:
    explicit Workbook(const QString &sheetName = QStringLiteral("Sheet1"));
    ~Workbook();

    // Before the first row.
    void setHeader(const QStringList &captions);
    // At most 256 cells a row are kept. When the temporary file cannot take the records, the
    // next write() or save() fails with the reason.
    void addRow(const QVector<Cell> &cells);
    int rowCount() const;

    // Writes the whole file to the device; a file device is flushed, so that bytes it still
    // buffered count too. Returns false with errorString() on failure (a full disk is named as
    // such, with the system's reason). A workbook can be written more than once.
    bool write(QIODevice *device);
    QString errorString() const;

    // Writes through QSaveFile: every write, the flush and the sync to the disk are checked
    // before the file appears; an existing file is left untouched when anything fails, and no
    // temporary file stays behind.
    bool save(const QString &path);

    // The names of the first `count` sheets of a table called `base`: valid Excel sheet names
    // (1-31 characters, none of : \ * ? / [ ], no ' at either end), unique ignoring case; the
    // second and later get " (2)", " (3)", ...
    static QStringList sheetNames(const QString &base, int count);

    // Data rows a sheet holds below its header row.
    static int rowsPerSheet(bool withHeader) { return withHeader ? 65535 : 65536; }

private:
    struct Impl;
    Impl *d;
};

} // namespace xls
