#pragma once

#include <QDate>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// Writes Excel 97-2003 workbooks (BIFF8 in an OLE2 compound file). Knows nothing of widgets or
// databases: the caller hands it a header row and cells of plain types.
namespace xls {

struct Cell
{
    enum class Type { Blank, Text, Number, Money, Date };
    Type type = Type::Blank;
    QString text;      // Text (Thai as UTF-16; at most 32,767 characters are kept)
    double number = 0; // Number and Money (Money is shown with the "#,##0.00" format)
    // Money known exactly, in ten-thousandths: totals of such cells are added without loss.
    qint64 units = 0;
    bool exact = false;
    QDate date; // Date (shown as dd/mm/yyyy; dates before 1900-03-01 are written as text)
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
    static Cell fromMoneyUnits(qint64 tenThousandths)
    {
        Cell c = fromMoney(double(tenThousandths) / 10000.0);
        c.units = tenThousandths;
        c.exact = true;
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

// A caption over neighbouring columns first..last, in a row above the header (merged cells).
struct Band
{
    QString caption;
    int first = 0;
    int last = 0;
};

// A workbook of one table: a row of band captions when there are bands, a header row (bold
// text), then the rows and, when columns are totalled, a row of their totals: SUM formulas over
// the rows above them, with the sum as the formula's value, so a reader that does not calculate
// reads it too. The rows above the first data row stay in view (frozen). Past a sheet's rows the
// table continues on further sheets ("Name (2)", "Name (3)", ...), each with the band and header
// rows repeated and the totals of its own rows. Without a header the rows start at the top and a
// sheet holds 65,536 of them.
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
    void setBands(const QList<Band> &bands);
    // The columns whose numbers and amounts get a total under each sheet's rows.
    void setTotals(const QVector<int> &columns);
    // At most 256 cells a row are kept. When the temporary file cannot take the records, the
    // next write() or save() fails with the reason.
    void addRow(const QVector<Cell> &cells);
    int rowCount() const;
    // Rows about to come: room for their texts is made at once, so the table of texts does not
    // grow by doubling on the way (each time a pause as long as the table is large).
    void expectRows(int rows);

    // Writes the whole file to the device; a file device is flushed, so that bytes it still
    // buffered count too. Returns false with errorString() on failure (a full disk is named as
    // such, with the system's reason). A workbook can be written more than once.
    bool write(QIODevice *device);
    QString errorString() const;

    // Called while the rows are written (by write() and save()) with the bytes of them written
    // and in all; answering false stops the writing, which then fails (wasStopped()). It may be
    // called on whichever thread writes.
    using Progress = std::function<bool(qint64 written, qint64 total)>;
    void setProgress(Progress progress);
    bool wasStopped() const;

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
    // Data rows a sheet holds with the given rows above them and a totals row or none.
    static int rowsPerSheet(int rowsAbove, bool totals) { return 65536 - rowsAbove - (totals ? 1 : 0); }

private:
    struct Impl;
    Impl *d;
};

} // namespace xls
