// The workbook writer, checked by readers that are not ours: xlrd (through tests/xls_check.py,
// which also checks the records and the compound file strictly), LibreOffice and Gnumeric.
#include "CompoundFile.h"
#include "XlsWriter.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#ifdef Q_OS_UNIX
#include <unistd.h> // geteuid: root writes into read-only folders
#endif

#include <array>
#include <cmath>
#include <limits>
#include <memory>

using xls::Cell;
using xls::Workbook;

// Lets a Cell be a column of a QTest data table, from which QFETCH takes it by its metatype.
Q_DECLARE_METATYPE(xls::Cell)

namespace {

// Takes the system's interpreter where there is one, so that another python3 earlier on PATH does
// not replace it; elsewhere PATH decides.
QString python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

// The script is found through the environment. With the variable unset the path becomes
// "/tests/xls_check.py", and initTestCase() reports it if no such file exists.
QString checker()
{
    return qEnvironmentVariable("TAMSARON_SOURCE_DIR") + QStringLiteral("/tests/xls_check.py");
}

// What one run of the checker reported. Missing keys and indexes read as empty JSON values instead
// of failing, so a test should pass VERIFY_READ before it trusts a sheet or a row. A cell is an
// array of its kind, its value and its format, in that order.
struct ReadBack
{
    QJsonObject book;
    QString failure; // empty when the checker read the file
    QJsonObject sheet(int i) const { return book.value("sheets").toArray().at(i).toObject(); }
    int sheetCount() const { return int(book.value("sheets").toArray().size()); }
    // Looks the row up by its number from 0, written as text, and not by position: a dump limited
    // by head and tail leaves out the rows between them.
    QJsonArray row(int sheetNo, int r) const
    {
        return sheet(sheetNo).value("rows").toObject().value(QString::number(r)).toArray();
    }
    // Faults found in a file that could still be read. They are kept apart from failure, which
    // means that there is no usable book at all.
    QStringList problems() const
    {
        QStringList out;
        for (const QJsonValue &v : book.value("problems").toArray())
            out << v.toString();
        return out;
    }
};

// Runs the script and sorts the result into a book or a failure. Errors are returned and not
// raised as test failures, because some tests expect the checker to complain.
ReadBack runChecker(const QStringList &args)
{
    ReadBack rb;
    QProcess p;
    p.start(python(), QStringList{checker()} + args);
    // Waits up to ten minutes. A process that could not be started also ends up here, and its
    // error string then gives the reason.
    if (!p.waitForFinished(600000)) {
        rb.failure = QStringLiteral("checker did not finish: ") + p.errorString();
        return rb;
    }
    const QByteArray out = p.readAllStandardOutput();
    // On a crash or a non-zero exit code the error output becomes the failure text; initTestCase()
    // relies on this to see the usage text.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        rb.failure = QString::fromUtf8(p.readAllStandardError());
        // An empty failure counts as success, so a checker that fails silently still needs some
        // text here.
        if (rb.failure.isEmpty()) rb.failure = QStringLiteral("checker failed");
        return rb;
    }
    QJsonParseError err;
    // Output that is not JSON gives an empty book, which would look like a workbook without sheets
    // if the parse error were not recorded below.
    rb.book = QJsonDocument::fromJson(out, &err).object();
    if (err.error != QJsonParseError::NoError)
        rb.failure = QStringLiteral("checker output: ") + err.errorString();
    return rb;
}

// Dumps a workbook, whole when head is negative. Otherwise the first head and last tail rows of a
// sheet are asked for, which keeps the output small for sheets of 65,536 rows. With head given and
// tail left at -1, the script is passed a tail of 0.
ReadBack readBack(const QString &path, int head = -1, int tail = -1)
{
    QStringList args{QStringLiteral("dump"), path};
    if (head >= 0)
        args << QStringLiteral("--head") << QString::number(head) << QStringLiteral("--tail")
             << QString::number(std::max(tail, 0));
    return runChecker(args);
}

// A macro and not a function because QVERIFY2 returns from the function it stands in: inside a
// helper it would leave just the helper, and the test would go on with an unread book. The loop
// makes it one statement that takes a semicolon.
#define VERIFY_READ(rb)                                                                                      \
    do {                                                                                                     \
        QVERIFY2((rb).failure.isEmpty(), qPrintable((rb).failure));                                          \
        QVERIFY2((rb).problems().isEmpty(), qPrintable((rb).problems().join(QLatin1Char('\n'))));            \
    } while (false)

// A file that cannot be opened gives empty bytes, the same as an empty file, so callers compare
// the result with contents they know not to be empty.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Replaces the whole file. It is closed on return, so another process may read it straight away.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The Workbook stream lies contiguously from byte 512 (our writer puts its sectors first), so the
// records can be walked in the file itself. Returns the file offsets of records of `type`.
QList<qsizetype> recordsOfType(const QByteArray &file, quint16 type)
{
    QList<qsizetype> out;
    qsizetype pos = 512;
    // A record is a two-byte type and a two-byte length, both little-endian, and then the body.
    // The loop stops when fewer than four bytes are left for such a header.
    while (pos + 4 <= file.size()) {
        const quint16 t = qFromLittleEndian<quint16>(file.constData() + pos);
        const quint16 len = qFromLittleEndian<quint16>(file.constData() + pos + 2);
        if (t == 0 && len == 0) break; // padding
        if (t == type) out << pos;
        // The length leaves out the four header bytes: a record at 512 with a body of 8 bytes is
        // followed by one at 524.
        pos += 4 + len;
    }
    return out;
}

// Makes a text of exactly `length` UTF-16 units that depends on nothing but its arguments, so a
// test can build the expected text again instead of storing it. For i = 1 it opens with "1:", two
// units long, and the next piece is number (1 + 2) % 5 = 3. The final cut may fall between a
// consonant and its marks.
QString thaiText(int i, int length)
{
    // Consonants with vowel and tone marks: every mark is a code unit of its own.
    static const QString pieces[] = {QStringLiteral("ผู้รับเหมา"), QStringLiteral("ค่าวัสดุก่อสร้าง"),
                                     QStringLiteral("ปูนซีเมนต์"), QStringLiteral("เหล็กเส้น"),
                                     QStringLiteral("ค่าแรงงาน")};
    QString s = QStringLiteral("%1:").arg(i);
    while (s.size() < length)
        s += pieces[(i + s.size()) % 5];
    return s.left(length);
}

// Made on first use and removed when the program ends. The tests share it, so a file name used
// twice is overwritten; tests that compare folder listings make a folder of their own.
QTemporaryDir *tempDir()
{
    static QTemporaryDir dir;
    return &dir;
}

QString tempPath(const QString &name)
{
    return tempDir()->filePath(name);
}

// Fails after `limit` bytes, as a full disk does.
class FailingDevice : public QIODevice
{
public:
    // Opens itself, so a test can hand it to Workbook::write() directly.
    explicit FailingDevice(qint64 limit) : m_limit(limit) { open(QIODevice::WriteOnly); }

protected:
    // QIODevice requires this function, but the device is opened for writing only.
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 len) override
    {
        // A block that would cross the limit is refused whole, and the count stays as it was: with
        // a limit of 600 and 550 bytes taken, a block of 100 fails and 550 remain counted.
        if (m_written + len > m_limit) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        m_written += len;
        return len;
    }

private:
    qint64 m_limit;
    qint64 m_written = 0;
};

} // namespace

// Most tests build a workbook, save it and compare what an independent reader reports with the
// values put in; the others damage files or make devices and folders fail. QTest calls
// initTestCase() first and pairs a function with the _data function of the same name, running it
// once per row.
class TestXls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cellTypes_data();
    void cellTypes();
    void layout();
    void emptyTables_data();
    void emptyTables();
    void sheetNames_data();
    void sheetNames();
    void rowLimit_data();
    void rowLimit();
    void sharedStringsContinue();
    void largeFileNeedsDifat();
    void compoundFileBoundaries_data();
    void compoundFileBoundaries();
    void checkerNoticesCorruption_data();
    void checkerNoticesCorruption();
    void saveFailures_data();
    void saveFailures();
    void saveReplacesWritableFile();
    void writeFailures();
    void bufferedDeviceFails_data();
    void bufferedDeviceFails();
    void cellStreamFails_data();
    void cellStreamFails();
    void spilledCellsWriteAlike();
    void aStoppedSaveLeavesNoFile_data();
    void aStoppedSaveLeavesNoFile();
    void libreOfficeReadsIt();
    void totalsBandsAndFrozenHeader();
    void gnumericReadsIt();
};

// A failure here makes QTest leave out the remaining tests, so a missing folder, script or Python
// module is reported once and not by one test after another.
void TestXls::initTestCase()
{
    QVERIFY(tempDir()->isValid());
    QVERIFY2(QFile::exists(checker()), qPrintable(checker()));
    // Called without arguments the script exits with an error, and runChecker() then returns its
    // usage text as the failure.
    const ReadBack probe = runChecker({});
    // Its usage text, which it prints only once xlrd has loaded.
    QVERIFY2(probe.failure.startsWith(QStringLiteral("Reads an exported workbook back")),
             qPrintable(probe.failure));
}

// For each cell the table gives the kind, value and number format that the checker must report.
// Values that cannot be stored as asked have their own rows: they become text or an empty cell.
void TestXls::cellTypes_data()
{
    QTest::addColumn<Cell>("cell");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");

    const QString general = QStringLiteral("General");
    const QString money = QStringLiteral("#,##0.00");
    const QString date = QStringLiteral("dd/mm/yyyy");
    QTest::newRow("latin text") << Cell::fromText("Cement 50 kg, Ünïcode") << "text"
                                << QVariant("Cement 50 kg, Ünïcode") << general;
    QTest::newRow("thai text") << Cell::fromText(QStringLiteral("ค่าวัสดุก่อสร้าง ผู้รับเหมา")) << "text"
                               << QVariant(QStringLiteral("ค่าวัสดุก่อสร้าง ผู้รับเหมา")) << general;
    // The emoji takes two UTF-16 code units, so lengths have to be counted in units and not in
    // characters.
    QTest::newRow("outside the BMP") << Cell::fromText(QStringLiteral("งาน 😀 ๑๒๓")) << "text"
                                     << QVariant(QStringLiteral("งาน 😀 ๑๒๓")) << general;
    QTest::newRow("number") << Cell::fromNumber(42) << "number" << QVariant(42.0) << general;
    QTest::newRow("negative fraction") << Cell::fromNumber(-3.25) << "number" << QVariant(-3.25) << general;
    QTest::newRow("money") << Cell::fromMoney(1234567.89) << "number" << QVariant(1234567.89) << money;
    QTest::newRow("negative money") << Cell::fromMoney(-0.5) << "number" << QVariant(-0.5) << money;
    // The serial counts days, with 61 for 1 March 1900, so 20 December 2026 is 46376.
    QTest::newRow("date") << Cell::fromDate(QDate(2026, 12, 20)) << "xldate" << QVariant(46376.0) << date;
    // The 1900 date system counts a 29 February 1900 that did not exist, so serials agree with the
    // calendar only from 61 on. The day before, 28 February, is therefore expected as text further
    // down.
    QTest::newRow("first serial date")
        << Cell::fromDate(QDate(1900, 3, 1)) << "xldate" << QVariant(61.0) << date;
    QTest::newRow("last date") << Cell::fromDate(QDate(9999, 12, 31)) << "xldate" << QVariant(2958465.0)
                               << date;
    QTest::newRow("date before serials")
        << Cell::fromDate(QDate(1900, 2, 28)) << "text" << QVariant("28/02/1900") << general;
    QTest::newRow("blank") << Cell::blank() << "empty" << QVariant("") << general;
    QTest::newRow("empty text") << Cell::fromText(QString()) << "empty" << QVariant("") << general;
    // A NaN or an infinity must not reach the file as a number, so the cell is left empty.
    QTest::newRow("not a number") << Cell::fromNumber(std::numeric_limits<double>::quiet_NaN()) << "empty"
                                  << QVariant("") << general;
    QTest::newRow("infinite money") << Cell::fromMoney(std::numeric_limits<double>::infinity()) << "empty"
                                    << QVariant("") << general;
    QTest::newRow("invalid date") << Cell::fromDate(QDate()) << "empty" << QVariant("") << general;
}

void TestXls::cellTypes()
{
    QFETCH(Cell, cell);
    QFETCH(QString, kind);
    QFETCH(QVariant, value);
    QFETCH(QString, format);

    Workbook wb;
    wb.setHeader({QStringLiteral("ค่า"), QStringLiteral("ท้าย")});
    // A text cell after it, so an empty cell is still inside the row.
    wb.addRow({cell, Cell::fromText("end")});
    const QString path = tempPath(QStringLiteral("cell.xls"));
    QVERIFY2(wb.save(path), qPrintable(wb.errorString()));

    const ReadBack rb = readBack(path);
    VERIFY_READ(rb);
    // Row 0 is the header, so the tested cell is in row 1; cell.xls is replaced for each row of
    // the table.
    const QJsonArray got = rb.row(0, 1).at(0).toArray();
    QCOMPARE(got.at(0).toString(), kind);
    QCOMPARE(got.at(1).toVariant(), value);
    if (kind != QLatin1String("empty")) QCOMPARE(got.at(2).toString(), format);
    // The neighbour must stay in column 1 even when the tested cell is empty.
    QCOMPARE(rb.row(0, 1).at(1).toArray().at(1).toString(), QStringLiteral("end"));
}

void TestXls::layout()
{
    Workbook wb(QStringLiteral("รายรับ"));
    wb.setHeader({QStringLiteral("วันที่"), QStringLiteral("รายการ"), QStringLiteral("จำนวนเงิน"), QString(),
                  QStringLiteral("หมายเหตุ")});
    wb.addRow({Cell::fromDate(QDate(2026, 1, 31)), Cell::fromText(QStringLiteral("ค่าปูน")),
               Cell::fromMoney(1500.25), Cell::blank(), Cell::fromText(QStringLiteral("งวดที่ ๑"))});
    wb.addRow(
        {Cell::fromDate(QDate(2026, 2, 1)), Cell::fromText(QStringLiteral("ค่าปูน")), Cell::fromMoney(-20)});
    // A row without cells still takes up a row, so the wide row after it is number 4 in the sheet.
    wb.addRow({});
    QVector<Cell> wide(300, Cell::fromNumber(1));
    wb.addRow(wide); // cut at 256 columns
    // Counts data rows without the header: 4 here, while the sheet has 5.
    QCOMPARE(wb.rowCount(), 4);
    const QString path = tempPath(QStringLiteral("layout.xls"));
    QVERIFY2(wb.save(path), qPrintable(wb.errorString()));

    const ReadBack rb = readBack(path);
    VERIFY_READ(rb);
    // 0 stands for the date system that starts in 1900; in the other one the same serials would
    // mean later dates.
    QCOMPARE(rb.book.value("datemode").toInt(), 0);
    QCOMPARE(rb.sheetCount(), 1);
    const QJsonObject sheet = rb.sheet(0);
    QCOMPARE(sheet.value("name").toString(), QStringLiteral("รายรับ"));
    QCOMPARE(sheet.value("nrows").toInt(), 5);
    QCOMPARE(sheet.value("ncols").toInt(), 256);
    QVERIFY(sheet.value("selected").toBool());
    const QJsonArray header = rb.row(0, 0);
    QCOMPARE(header.at(0).toArray().at(1).toString(), QStringLiteral("วันที่"));
    // The null caption leaves an empty cell and does not move the captions after it.
    QCOMPARE(header.at(3).toArray().at(0).toString(), QStringLiteral("empty"));
    QCOMPARE(header.at(4).toArray().at(1).toString(), QStringLiteral("หมายเหตุ"));
    QCOMPARE(rb.row(0, 1).at(4).toArray().at(1).toString(), QStringLiteral("งวดที่ ๑"));
    QCOMPARE(rb.row(0, 2).at(2).toArray().at(1).toDouble(), -20.0);
    // 255 is the last of the 256 columns, so the cut keeps the first cells of the row.
    QCOMPARE(rb.row(0, 4).at(255).toArray().at(1).toDouble(), 1.0);
    // Two text cells share one string; the header's and the data's all count.
    QCOMPARE(sheet.value("counts").toObject().value("text").toInt(), 4 + 3);
    // Every cell in a Thai-capable font with the Thai character set; the header in bold.
    const QJsonArray tahoma{QStringLiteral("Tahoma"), 0xDE, false};
    const QJsonArray tahomaBold{QStringLiteral("Tahoma"), 0xDE, true};
    // A list of one font each: braces around a lone QJsonArray would copy it instead.
    QCOMPARE(sheet.value("fonts").toArray(), QJsonArray{QJsonValue(tahoma)});
    QCOMPARE(sheet.value("headerFonts").toArray(), QJsonArray{QJsonValue(tahomaBold)});
}

// nrows is the header, when there is one, plus the data rows. An empty header takes no row, so the
// first data row is then row 0.
void TestXls::emptyTables_data()
{
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("nrows");
    QTest::addColumn<QString>("firstCell");

    QTest::newRow("header only") << QStringList{"A", "B"} << 0 << 1 << "A";
    QTest::newRow("nothing at all") << QStringList{} << 0 << 0 << "";
    QTest::newRow("rows without a header") << QStringList{} << 2 << 2 << "row 0";
}

void TestXls::emptyTables()
{
    QFETCH(QStringList, header);
    QFETCH(int, rows);
    QFETCH(int, nrows);
    QFETCH(QString, firstCell);

    Workbook wb(QStringLiteral("ว่าง"));
    wb.setHeader(header);
    for (int i = 0; i < rows; ++i)
        wb.addRow({Cell::fromText(QStringLiteral("row %1").arg(i))});
    const QString path = tempPath(QStringLiteral("empty.xls"));
    QVERIFY2(wb.save(path), qPrintable(wb.errorString()));
    // The least a compound file can hold is its header, a directory sector and a FAT sector of 512
    // bytes each.
    QVERIFY(QFileInfo(path).size() >= 512 * 3);

    const ReadBack rb = readBack(path);
    VERIFY_READ(rb);
    QCOMPARE(rb.sheetCount(), 1);
    QCOMPARE(rb.sheet(0).value("nrows").toInt(), nrows);
    // The workbook with nothing in it has no first cell to compare.
    if (nrows) QCOMPARE(rb.row(0, 0).at(0).toArray().at(1).toString(), firstCell);
}

// Names may have 31 UTF-16 units. The rows cover what happens to a base name: forbidden characters
// are replaced, quotes at the ends dropped, long names cut, and later sheets numbered from 2.
void TestXls::sheetNames_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("plain") << "Data" << 3 << QStringList{"Data", "Data (2)", "Data (3)"};
    QTest::newRow("thai") << QStringLiteral("รายรับ") << 2
                          << QStringList{QStringLiteral("รายรับ"), QStringLiteral("รายรับ (2)")};
    // The seven characters between the letters each become an underscore, so the length does not
    // change.
    QTest::newRow("forbidden characters") << "a:b\\c*d?e/f[g]h" << 1 << QStringList{"a_b_c_d_e_f_g_h"};
    QTest::newRow("quotes at the ends") << "'quoted'" << 1 << QStringList{"quoted"};
    // The first sheet falls back to "Sheet1", but the numbered ones are built on "Sheet", giving
    // "Sheet (2)" and not "Sheet1 (2)".
    QTest::newRow("empty") << "" << 2 << QStringList{"Sheet1", "Sheet (2)"};
    QTest::newRow("only quotes") << "''" << 1 << QStringList{"Sheet1"};
    const QString longName = QString(40, QLatin1Char('x'));
    // The suffix must fit into the limit as well: 27 letters and the four characters of " (2)"
    // make 31.
    QTest::newRow("too long") << longName << 2 << QStringList{QString(31, 'x'), QString(27, 'x') + " (2)"};
    // The first name, cut to 31, already reads like the second sheet's.
    const QString tricky = QString(27, QLatin1Char('y')) + " (2)zz";
    // The base has 27 + 6 = 33 units and its cut form already ends in " (2)". The second sheet
    // would get that same name, so its number moves on to 3.
    QTest::newRow("collision after cutting")
        << tricky << 2 << QStringList{QString(27, 'y') + " (2)", QString(27, 'y') + " (3)"};
    QTest::newRow("case-insensitive collision")
        << QString(27, QLatin1Char('Q')) + " (2)" << 2
        << QStringList{QString(27, 'Q') + " (2)", QString(27, 'Q') + " (3)"};
    // 30 letters and an emoji of two units make 32. A cut at 31 would keep half of the emoji, so
    // the name ends at 30.
    QTest::newRow("no half surrogate pair")
        << QString(30, QLatin1Char('e')) + QStringLiteral("😀") << 1 << QStringList{QString(30, 'e')};
}

void TestXls::sheetNames()
{
    QFETCH(QString, base);
    QFETCH(int, count);
    QFETCH(QStringList, names);
    QCOMPARE(Workbook::sheetNames(base, count), names);
}

// A sheet holds 65,536 rows. A header takes one of them on each sheet, leaving 65,535 for data: 2
// * 65535 + 3 rows give two full sheets and a third with the header and 3 rows.
void TestXls::rowLimit_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("withHeader");
    QTest::addColumn<QList<int>>("sheetRows");

    QTest::newRow("one full sheet") << 65535 << true << QList<int>{65536};
    QTest::newRow("one row over") << 65536 << true << QList<int>{65536, 2};
    QTest::newRow("three sheets") << 2 * 65535 + 3 << true << QList<int>{65536, 65536, 4};
    QTest::newRow("full sheet without header") << 65536 << false << QList<int>{65536};
    QTest::newRow("over without header") << 65537 << false << QList<int>{65536, 1};
}

void TestXls::rowLimit()
{
    QFETCH(int, rows);
    QFETCH(bool, withHeader);
    QFETCH(QList<int>, sheetRows);

    // 29 letters and 4 Thai units make 33, two over the limit, so the first name is cut too.
    const QString base = QString(29, QLatin1Char('n')) + QStringLiteral("ชื่อ"); // cut to fit " (2)"
    Workbook wb(base);
    if (withHeader) wb.setHeader({QStringLiteral("ลำดับ"), QStringLiteral("รายการ")});
    for (int i = 1; i <= rows; ++i)
        wb.addRow({Cell::fromNumber(i), Cell::fromText(QStringLiteral("รายการ %1").arg(i))});
    const QString path = tempPath(QStringLiteral("limit.xls"));
    QVERIFY2(wb.save(path), qPrintable(wb.errorString()));

    // Two rows from the top cover the header and the first data row, and one from the end covers
    // the last; the full sheets would make a very large dump.
    const ReadBack rb = readBack(path, 2, 1);
    VERIFY_READ(rb);
    QCOMPARE(rb.sheetCount(), sheetRows.size());
    const QStringList names = Workbook::sheetNames(base, int(sheetRows.size()));
    // The sheet row where data starts: 1 below a header, otherwise 0.
    const int top = withHeader ? 1 : 0;
    double next = 1; // every row, once, in order
    // Follows the numbers across the sheets: with one row over, sheet 0 has 1 to 65535, sheet 1
    // has just 65536, and next ends at 65537, which is rows + 1.
    for (int s = 0; s < sheetRows.size(); ++s) {
        const QJsonObject sheet = rb.sheet(s);
        QCOMPARE(sheet.value("name").toString(), names.at(s));
        QCOMPARE(sheet.value("nrows").toInt(), sheetRows.at(s));
        // The first sheet alone is selected; with several selected, a spreadsheet program would
        // edit them as a group.
        QCOMPARE(sheet.value("selected").toBool(), s == 0);
        if (withHeader) QCOMPARE(rb.row(s, 0).at(1).toArray().at(1).toString(), QStringLiteral("รายการ"));
        const int dataRows = sheetRows.at(s) - top;
        QCOMPARE(rb.row(s, top).at(0).toArray().at(1).toDouble(), next);
        const double last = next + dataRows - 1;
        QCOMPARE(rb.row(s, sheetRows.at(s) - 1).at(1).toArray().at(1).toString(),
                 QStringLiteral("รายการ %1").arg(qint64(last)));
        // The sum of consecutive numbers also covers the rows the dump leaves out. For a full
        // first sheet with a header it is (1 + 65535) * 65535 / 2 = 2147450880, which a double
        // holds exactly.
        QCOMPARE(sheet.value("numberSum").toDouble(), (next + last) * dataRows / 2);
        next = last + 1;
    }
    QCOMPARE(next, double(rows + 1));
}

void TestXls::sharedStringsContinue()
{
    // Long strings of every length class, Thai (UTF-16) and Latin-1 (8-bit), so record ends fall
    // inside strings at even and odd offsets, and one string longer than a cell may hold.
    Workbook wb(QStringLiteral("ข้อความ"));
    wb.setHeader({QStringLiteral("ไทย"), QStringLiteral("latin")});
    QStringList thai;
    QStringList latin;
    for (int i = 0; i < 700; ++i) {
        // The steps 397 and 211 spread the lengths over their ranges without chance: the Thai
        // texts run from 1 to 3001 units, for example 1 for i = 0, 398 for i = 1 and 176 for i =
        // 8.
        thai << thaiText(i, 1 + (i * 397) % 3001);
        latin << QStringLiteral("%1-").arg(i) + QString((i * 211) % 5003, QLatin1Char('a' + i % 26));
        wb.addRow({Cell::fromText(thai.last()), Cell::fromText(latin.last())});
    }
    const QString huge = thaiText(9999, 40000);
    wb.addRow({Cell::fromText(huge), Cell::fromText(thai.first())}); // a repeat shares its string
    const QString path = tempPath(QStringLiteral("sst.xls"));
    QVERIFY2(wb.save(path), qPrintable(wb.errorString()));

    const ReadBack rb = readBack(path);
    VERIFY_READ(rb);
    // Counts of strings split across records, by 16-bit and 8-bit characters. They make sure that
    // the data really produced the case this test is for; shorter texts could pass without one
    // split.
    const QJsonObject splits = rb.book.value("sstSplits").toObject();
    QVERIFY(splits.value("wide").toInt() > 10);
    QVERIFY(splits.value("narrow").toInt() > 10);
    // A record body is limited to 8224 bytes, so these millions of bytes of text have to spread
    // over many records.
    QVERIFY(rb.book.value("sstRecords").toInt() > 100);
    for (int i = 0; i < thai.size(); ++i) {
        const QJsonArray r = rb.row(0, i + 1);
        QCOMPARE(r.at(0).toArray().at(1).toString(), thai.at(i));
        QCOMPARE(r.at(1).toArray().at(1).toString(), latin.at(i));
    }
    const QJsonArray last = rb.row(0, thai.size() + 1);
    // Text beyond the 32,767 characters a cell can hold is cut off, and the save still succeeds.
    QCOMPARE(last.at(0).toArray().at(1).toString(), huge.left(32767));
    QCOMPARE(last.at(1).toArray().at(1).toString(), thai.first());
}

void TestXls::largeFileNeedsDifat()
{
    // Past 109 FAT sectors (about 7.1 MB) the FAT sectors are listed in DIFAT sectors as well.
    Workbook wb(QStringLiteral("ใหญ่"));
    wb.setHeader({"n", "money", "date", "category", "note", "n2"});
    const QString categories[] = {QStringLiteral("ค่าวัสดุ"), QStringLiteral("ค่าแรง"), QStringLiteral("ค่าขนส่ง")};
    // More than one sheet can hold: 65,535 rows go to the first and 29,465 to the second.
    const int rows = 95000;
    for (int i = 0; i < rows; ++i)
        wb.addRow({Cell::fromNumber(i), Cell::fromMoney(i * 0.25),
                   Cell::fromDate(QDate(2020, 1, 1).addDays(i % 3000)), Cell::fromText(categories[i % 3]),
                   Cell::fromText(QStringLiteral("บันทึก %1").arg(i)), Cell::fromNumber(-i)});
    const QString path = tempPath(QStringLiteral("large.xls"));
    QVERIFY2(wb.save(path), qPrintable(wb.errorString()));
    const QByteArray file = fileBytes(path);
    // 109 FAT sectors of 128 entries describe 13,952 sectors, or 7,143,424 bytes. A smaller file
    // would not need a DIFAT, and the check after this one would test nothing.
    QVERIFY2(file.size() > 7'300'000, qPrintable(QString::number(file.size())));
    QVERIFY(qFromLittleEndian<quint32>(file.constData() + 0x48) >= 1); // DIFAT sectors

    const ReadBack rb = readBack(path, 2, 2);
    VERIFY_READ(rb);
    QCOMPARE(rb.sheetCount(), 2);
    // Both sheets repeat the header, hence the two extra rows: 65,536 + 29,466 = 95,002.
    QCOMPARE(rb.sheet(0).value("nrows").toInt() + rb.sheet(1).value("nrows").toInt(), rows + 2);
    const QJsonArray last = rb.row(1, rb.sheet(1).value("nrows").toInt() - 1);
    QCOMPARE(last.at(0).toArray().at(1).toDouble(), double(rows - 1));
    QCOMPARE(last.at(4).toArray().at(1).toString(), QStringLiteral("บันทึก %1").arg(rows - 1));
}

// Sizes on both sides of the points where the container changes: the 4096 bytes up to which a
// short stream is padded, a whole number of sectors, and the numbers of FAT sectors that call for
// another DIFAT sector.
void TestXls::compoundFileBoundaries_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("difat"); // DIFAT sectors the file needs

    const qint64 s = 512;
    QTest::newRow("one byte") << qint64(1) << 0;
    QTest::newRow("just under 4096") << qint64(4095) << 0;
    QTest::newRow("4096") << qint64(4096) << 0;
    QTest::newRow("not whole sectors") << 9 * s + 7 << 0;
    // 13,842 stream sectors + 1 directory + 109 FAT sectors fill 109 FAT sectors exactly.
    QTest::newRow("last without DIFAT") << 13842 * s << 0;
    // One byte more takes another stream sector. 13,843 + 1 + 109 is one more than 109 FAT sectors
    // can describe, so a 110th is needed, and the header has room for 109.
    QTest::newRow("first with DIFAT") << 13842 * s + 1 << 1;
    QTest::newRow("DIFAT, 13844 sectors") << 13844 * s << 1;
    // 29,970 + 1 + 236 FAT + 1 DIFAT fill 236 FAT sectors; one more needs 237 and a 2nd DIFAT.
    QTest::newRow("last with one DIFAT sector") << 29970 * s << 1;
    QTest::newRow("first with two DIFAT sectors") << 29971 * s << 2;
}

void TestXls::compoundFileBoundaries()
{
    QFETCH(qint64, size);
    QFETCH(int, difat);

    // Filled by a shift generator with a fixed start value. The bytes are the same on every run
    // but show no simple pattern, so a lost or swapped sector changes the contents, which it might
    // not do with constant data.
    QByteArray data(size, Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (qint64 i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data[i] = char(x);
    }
    const QString path = tempPath(QStringLiteral("container.xls"));
    {
        // The enclosing block ends the file's life, so that it is flushed and closed before it is
        // read back.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Of a stream of one byte the first part is empty, as 1 / 3 is 0, so the writer meets an
        // empty part too.
        QString error;
        // In two parts, as the writer hands them over.
        QVERIFY2(
            xls::writeCompoundFile(
                &f, {QByteArrayView(data).first(size / 3), QByteArrayView(data).sliced(size / 3)}, &error),
            qPrintable(error));
    }
    // The stream is rounded up to whole sectors and to at least 4096 bytes: 1 becomes 4096, and 9
    // * 512 + 7 = 4615 becomes 5120.
    const qint64 padded = std::max<qint64>(4096, (size + 511) / 512 * 512);
    const QByteArray file = fileBytes(path);
    QCOMPARE(file.mid(512, size), data);
    // The header field at 0x48 holds the number of DIFAT sectors.
    QCOMPARE(qFromLittleEndian<quint32>(file.constData() + 0x48), quint32(difat));

    const ReadBack rb = runChecker({QStringLiteral("ole"), path});
    VERIFY_READ(rb);
    QCOMPARE(qint64(rb.book.value("size").toDouble()), padded);
    // The padding must be zeros: the checker's hash covers the padded stream, so stray bytes after
    // the data would change it.
    const QByteArray stream = data + QByteArray(padded - size, '\0');
    QCOMPARE(rb.book.value("sha256").toString().toLatin1(),
             QCryptographicHash::hash(stream, QCryptographicHash::Sha256).toHex());
}

void TestXls::checkerNoticesCorruption_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("CONTINUE loses its flags byte") << "flags";
    QTest::newRow("BOUNDSHEET offset shifted") << "offset";
    QTest::newRow("SST unique count too high") << "unique";
    QTest::newRow("FAT sector count off by one") << "fat";
}

void TestXls::checkerNoticesCorruption()
{
    // The tests above are only as good as the checker; it must notice these known faults.
    QFETCH(QString, damage);

    Workbook wb;
    wb.setHeader({"a"});
    // 9,000 characters of 16 bits take 18,000 bytes. The first record and one CONTINUE hold at
    // most 2 * 8224 = 16,448, so a second CONTINUE is needed.
    const QString text = thaiText(1, 9000);
    wb.addRow({Cell::fromText(text)});
    const QString path = tempPath(QStringLiteral("sound.xls"));
    QVERIFY(wb.save(path));
    const ReadBack sound = readBack(path);
    // The undamaged file must pass first, or a complaint below might not come from the damage.
    VERIFY_READ(sound);
    QCOMPARE(sound.row(0, 1).at(0).toArray().at(1).toString(), text);

    QByteArray file = fileBytes(path);
    if (damage == QLatin1String("flags")) {
        // The 9,000-character string must run into a CONTINUE, which opens with its flags byte.
        const QList<qsizetype> cont = recordsOfType(file, 0x003C);
        QCOMPARE(cont.size(), 2);
        const qsizetype at = cont.first() + 4;
        // 1 marks the characters that follow as 16-bit ones, as Thai text needs.
        QCOMPARE(file.at(at), char(1));
        // Dropped: the record is a byte shorter and the rest of the stream moves up a byte.
        file.remove(at, 1);
        // The length field lies before the removed byte, so its offset still holds.
        const quint16 len = qFromLittleEndian<quint16>(file.constData() + cont.first() + 2);
        qToLittleEndian<quint16>(quint16(len - 1), file.data() + cont.first() + 2);
        // The sheet moved too: keep its offset right so that only the flags byte is missing.
        const qsizetype bs = recordsOfType(file, 0x0085).first() + 4;
        // These four bytes open the body of the BOUNDSHEET record and give the sheet's place in
        // the stream, which is now one byte earlier.
        qToLittleEndian<quint32>(qFromLittleEndian<quint32>(file.constData() + bs) - 1, file.data() + bs);
        // One more byte of padding after the last record keeps the sectors where they were.
        file.insert(recordsOfType(file, 0x000A).last() + 4, '\0');
    } else if (damage == QLatin1String("offset")) {
        const qsizetype bs = recordsOfType(file, 0x0085).first() + 4;
        // Four bytes further on, the offset points past the header of the sheet's first record and
        // into its body.
        qToLittleEndian<quint32>(qFromLittleEndian<quint32>(file.constData() + bs) + 4, file.data() + bs);
    } else if (damage == QLatin1String("fat")) {
        // The header field at 0x2C holds the number of FAT sectors.
        qToLittleEndian<quint32>(qFromLittleEndian<quint32>(file.constData() + 0x2C) + 1, file.data() + 0x2C);
    } else {
        // The body of this record opens with two counts of four bytes, all strings and then the
        // unique ones, so the second is at sst + 4.
        const qsizetype sst = recordsOfType(file, 0x00FC).first() + 4;
        qToLittleEndian<quint32>(qFromLittleEndian<quint32>(file.constData() + sst + 4) + 1,
                                 file.data() + sst + 4);
    }
    const QString broken = tempPath(QStringLiteral("broken.xls"));
    QVERIFY(writeBytes(broken, file));

    const ReadBack rb = readBack(broken);
    // A refusal, a listed problem or a wrong text all count as noticing, so VERIFY_READ, which
    // would fail the test on the first two, is not used here.
    const bool noticed = !rb.failure.isEmpty() || !rb.problems().isEmpty() ||
                         rb.row(0, 1).at(0).toArray().at(1).toString() != text;
    qInfo() << "noticed:" << rb.failure.trimmed().left(200) << rb.problems();
    QVERIFY2(noticed, "the checker passed a damaged file");
}

void TestXls::saveFailures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing folder") << "missing";
    QTest::newRow("folder is a file") << "file";
    QTest::newRow("read-only file") << "readonly";
    QTest::newRow("path is a folder") << "folder";
    QTest::newRow("folder without write permission") << "rofolder";
}

void TestXls::saveFailures()
{
    QFETCH(QString, kind);

    // A folder for this row alone, because its listing is compared before and after the save.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path;
    const QByteArray old("old contents");
    if (kind == QLatin1String("missing")) {
        // The folder in this path is not created, and the save is not expected to create it.
        path = dir.filePath(QStringLiteral("ไม่มี/รายรับ.xls"));
    } else if (kind == QLatin1String("file")) {
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("plain")), old));
        path = dir.filePath(QStringLiteral("plain/รายรับ.xls"));
    } else if (kind == QLatin1String("folder")) {
        path = dir.filePath(QStringLiteral("รายรับ.xls"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("รายรับ.xls")));
    } else if (kind == QLatin1String("rofolder")) {
#ifdef Q_OS_WIN
        QSKIP("Windows ignores a folder's read-only mark");
#else
        if (::geteuid() == 0) QSKIP("root writes into any folder");
#endif
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("locked")));
        // Read and search permission without write permission: the folder can be entered and
        // listed, but no file can be made in it.
        QVERIFY(QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner));
        path = dir.filePath(QStringLiteral("locked/รายรับ.xls"));
    } else {
        path = dir.filePath(QStringLiteral("รายรับ.xls"));
        QVERIFY(writeBytes(path, old));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    // Taken after the setup and including hidden entries, so that a temporary file with a dot name
    // would show as a difference.
    const QStringList before =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    Workbook wb;
    wb.setHeader({"a"});
    wb.addRow({Cell::fromNumber(1)});
    QVERIFY(!wb.save(path));
    QVERIFY2(wb.errorString().startsWith(QStringLiteral("บันทึกไฟล์ไม่สำเร็จ: ")), qPrintable(wb.errorString()));
    // A reason has to follow the fixed opening; the opening alone would tell the user nothing.
    QVERIFY(wb.errorString().size() > QStringLiteral("บันทึกไฟล์ไม่สำเร็จ: ").size());

    // Nothing left behind, and an existing file as it was.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    if (kind == QLatin1String("file") || kind == QLatin1String("readonly"))
        QCOMPARE(fileBytes(kind == QLatin1String("file") ? dir.filePath("plain") : path), old);
    // The listing above covers the outer folder only, so the locked one is looked into separately.
    if (kind == QLatin1String("rofolder"))
        QVERIFY(QDir(dir.filePath("locked")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    // Write permission is given back so that the temporary folder can be removed with its
    // contents. Where a row did not make the path, the call just returns false.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestXls::saveReplacesWritableFile()
{
    const QString path = tempPath(QStringLiteral("replace.xls"));
    QVERIFY(writeBytes(path, "old contents"));
    Workbook wb;
    wb.setHeader({"a"});
    wb.addRow({Cell::fromNumber(7)});
    QVERIFY2(wb.save(path), qPrintable(wb.errorString()));
    // After a success the error text is empty, so a caller does not show an old message.
    QVERIFY(wb.errorString().isEmpty());
    const ReadBack rb = readBack(path);
    VERIFY_READ(rb);
    QCOMPARE(rb.row(0, 1).at(0).toArray().at(1).toDouble(), 7.0);
}

void TestXls::writeFailures()
{
    Workbook wb;
    wb.setHeader({"a"});
    wb.addRow({Cell::fromText(QStringLiteral("ข้อมูล"))});

    // This buffer is not opened, so writing to it must fail with an error text and not be taken
    // for a success.
    QBuffer closed;
    QVERIFY(!wb.write(&closed));
    QVERIFY(wb.errorString().startsWith(QStringLiteral("บันทึกไฟล์ไม่สำเร็จ: ")));

    // A limit of 0 refuses the first byte, 600 lies just after the first 512-byte sector, and 5000
    // lets more of the file through before the device fails.
    for (qint64 limit : {qint64(0), qint64(600), qint64(5000)}) {
        FailingDevice full(limit);
        QVERIFY(!wb.write(&full));
        // The device's own error text is passed on unchanged after the fixed opening.
        QCOMPARE(wb.errorString(), QStringLiteral("บันทึกไฟล์ไม่สำเร็จ: No space left on device"));
    }

    // The same workbook still writes whole afterwards, twice alike.
    QBuffer a;
    QBuffer b;
    a.open(QIODevice::WriteOnly);
    b.open(QIODevice::WriteOnly);
    QVERIFY(wb.write(&a));
    // The successful write also clears the error left by the failed ones above.
    QVERIFY(wb.errorString().isEmpty());
    QVERIFY(wb.write(&b));
    QCOMPARE(a.data(), b.data());
    // A compound file consists of whole sectors, so its size must be a multiple of 512.
    QCOMPARE(a.data().size() % 512, 0);
}

void TestXls::bufferedDeviceFails_data()
{
    QTest::addColumn<int>("rows");
    // A small file fits in the device's buffer whole: only its flush meets the full disk.
    QTest::newRow("inside the buffer") << 3;
    QTest::newRow("past the buffer") << 20000;
}

void TestXls::bufferedDeviceFails()
{
    // /dev/full takes writes into the file's buffer and refuses them when they reach the device,
    // as a file on a full disk does.
    QFETCH(int, rows);
    // A device file of Linux; where it cannot be opened the test is skipped.
    QFile full(QStringLiteral("/dev/full"));
    if (!full.open(QIODevice::WriteOnly)) QSKIP("no /dev/full here");
    Workbook wb;
    wb.setHeader({QStringLiteral("รายการ"), QStringLiteral("จำนวนเงิน")});
    for (int i = 0; i < rows; ++i)
        wb.addRow({Cell::fromText(QStringLiteral("ค่าปูน %1").arg(i)), Cell::fromMoney(i)});
    QVERIFY(!wb.write(&full));
    // Here the system reports the full disk, and the message gives a Thai reason with the system's
    // words in brackets.
    QCOMPARE(wb.errorString(), QStringLiteral("บันทึกไฟล์ไม่สำเร็จ: ดิสก์เต็ม (No space left on device)"));
}

// The messages are compared as openings. The second stops before the folder's name, which differs
// from run to run.
void TestXls::cellStreamFails_data()
{
    QTest::addColumn<QString>("temp");
    QTest::addColumn<QString>("message");
    QTest::newRow("temporary folder missing")
        << "missing" << QStringLiteral("สร้างไฟล์ชั่วคราวไม่ได้: ไม่พบโฟลเดอร์");
    QTest::newRow("temporary folder is a file") << "file" << QStringLiteral("สร้างไฟล์ชั่วคราวใน");
}

void TestXls::cellStreamFails()
{
    // Rows past what the workbook keeps in memory go to a temporary file; when it cannot be made,
    // the save fails with the reason and the file already there stays as it was.
    QFETCH(QString, temp);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("รายรับ.xls"));
    const QByteArray old("a good workbook from yesterday");
    QVERIFY(writeBytes(target, old));
    // For the "missing" row nothing is created here; for the other a plain file takes the place of
    // the folder.
    const QString tempDirPath = dir.filePath(QStringLiteral("tmp"));
    if (temp == QLatin1String("file")) QVERIFY(writeBytes(tempDirPath, "x"));
    const QByteArray savedTmp = qgetenv("TMPDIR");
    // Qt looks up TMPDIR for its temporary folder on Unix, so this has to be set before the
    // workbook needs its temporary file.
    qputenv("TMPDIR", tempDirPath.toLocal8Bit());
    bool saved = true;
    QString error;
    {
        Workbook wb;
        wb.setHeader({QStringLiteral("ลำดับ")});
        for (int i = 0; i < 40000; ++i)
            wb.addRow({Cell::fromNumber(i)});
        // Adding rows goes on after the temporary file has failed, and they are still counted; the
        // error comes out at the save.
        QCOMPARE(wb.rowCount(), 40000);
        saved = wb.save(target);
        error = wb.errorString();
    }
    // Set back before the checks below, since a failed check leaves the function at once and later
    // tests would inherit the unusable folder.
    qputenv("TMPDIR", savedTmp);
    QVERIFY(!saved);
    QVERIFY2(error.startsWith(QStringLiteral("บันทึกไฟล์ไม่สำเร็จ: ") + message), qPrintable(error));
    QCOMPARE(fileBytes(target), old);
    QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // The test itself made this entry in one of the two rows, so it is not a leftover of the save.
    left.removeAll(QStringLiteral("tmp"));
    QCOMPARE(left, QStringList{QStringLiteral("รายรับ.xls")});
}

void TestXls::spilledCellsWriteAlike()
{
    // Two sheets whose records lie partly in the temporary file and partly in memory: every write
    // gives the same bytes, the strict reader passes them, and the temporary file goes with the
    // workbook.
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QByteArray savedTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", tmp.path().toLocal8Bit());
    const QString path = tempPath(QStringLiteral("spilled.xls"));
    QByteArray first;
    QByteArray second;
    {
        // The workbook lives in this block so that it is gone, with its temporary file, before the
        // folder is listed below.
        Workbook wb(QStringLiteral("รายจ่าย"));
        wb.setHeader({QStringLiteral("ลำดับ"), QStringLiteral("รายการ"), QStringLiteral("วันที่")});
        // 65,535 rows fill the first sheet and 4,465 go to the second. The texts repeat after 500
        // rows, so many cells share their strings.
        for (int i = 1; i <= 70000; ++i)
            wb.addRow({Cell::fromNumber(i), Cell::fromText(thaiText(i % 500, 20)),
                       Cell::fromDate(QDate(2026, 1, 1).addDays(i % 365))});
        QBuffer a;
        QBuffer b;
        a.open(QIODevice::WriteOnly);
        b.open(QIODevice::WriteOnly);
        QVERIFY2(wb.write(&a), qPrintable(wb.errorString()));
        QVERIFY2(wb.write(&b), qPrintable(wb.errorString()));
        first = a.data();
        second = b.data();
        // The third time the same workbook is written, now through a file; reading back the
        // spilled rows must not use them up.
        QVERIFY2(wb.save(path), qPrintable(wb.errorString()));
    }
    qputenv("TMPDIR", savedTmp);
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files), QStringList());
    QCOMPARE(first, second);
    QCOMPARE(fileBytes(path), first);

    const ReadBack rb = readBack(path, 2, 2);
    VERIFY_READ(rb);
    QCOMPARE(rb.sheetCount(), 2);
    QCOMPARE(rb.sheet(0).value("nrows").toInt(), 65536);
    // 4,465 rows and the repeated header make 4,466, so the last row has the number 4465.
    QCOMPARE(rb.sheet(1).value("nrows").toInt(), 70000 - 65535 + 1);
    const QJsonArray last = rb.row(1, 70000 - 65535);
    QCOMPARE(last.at(0).toArray().at(1).toDouble(), 70000.0);
    // 70000 % 500 is 0, so the last row has the text made for 0.
    QCOMPARE(last.at(1).toArray().at(1).toString(), thaiText(70000 % 500, 20));
}

namespace {

// Returns a workbook that the caller owns; both users put it into a unique_ptr. Its 65,537 rows
// are two more than one sheet takes below a header, so the second sheet holds the header and the
// last two rows.
Workbook *spreadsheetSample(const QString &name)
{
    auto *wb = new Workbook(name);
    wb->setHeader({QStringLiteral("รายการ"), QStringLiteral("จำนวนเงิน"), QStringLiteral("วันที่"),
                   QStringLiteral("จำนวน")});
    wb->addRow({Cell::fromText(QStringLiteral("ค่าปูน")), Cell::fromMoney(1234.5),
                Cell::fromDate(QDate(2026, 12, 20)), Cell::fromNumber(7)});
    wb->addRow({Cell::fromText(QStringLiteral("ผู้รับเหมา \"ช่างเอ\"")), Cell::fromMoney(-0.25),
                Cell::fromDate(QDate(1999, 1, 2)), Cell::blank()});
    for (int i = 0; i < 65535; ++i)
        wb->addRow({Cell::fromText(QStringLiteral("แถว %1").arg(i)), Cell::fromMoney(i), Cell::blank(),
                    Cell::fromNumber(i)});
    return wb;
}

// Lines may end in either way, and empty ones are dropped. A line break inside a quoted cell would
// also split it, so the samples have no such text.
QStringList csvLines(const QString &path)
{
    QString text = QString::fromUtf8(fileBytes(path));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Converts a workbook to CSV files in work's "out" folder through LibreOffice, with a profile of
// its own; `shown` ends the filter's options (whether cells are written as shown, and so on).
// Returns LibreOffice's output, or a null text when it failed.
QString libreOfficeCsv(const QString &soffice, const QTemporaryDir &work, const QString &path,
                       const QString &shown)
{
    QProcess p;
    // Joins error output to normal output, so that the warning or the returned log contains both.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(soffice,
            {QStringLiteral("-env:UserInstallation=file://") + work.filePath(QStringLiteral("profile")),
             QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
             QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,") + shown,
             QStringLiteral("--outdir"), work.filePath(QStringLiteral("out")), path});
    // Five minutes at most; a program that cannot be started fails this wait as well.
    if (!p.waitForFinished(300000) || p.exitCode() != 0) {
        qWarning("%s", p.readAll().constData());
        return QString();
    }
    const QString log = QString::fromUtf8(p.readAll());
    // A run that succeeds without printing would give a null text, which means failure to the
    // callers, so it is turned into an empty one.
    return log.isNull() ? QStringLiteral("") : log;
}

} // namespace

void TestXls::aStoppedSaveLeavesNoFile_data()
{
    QTest::addColumn<int>("stopAfterCalls"); // 0: never stopped
    QTest::newRow("never stopped") << 0;
    QTest::newRow("stopped at the first call") << 1;
    QTest::newRow("stopped on the way") << 5;
}

// A save its progress stops (the user's cancel) fails with wasStopped(), leaves an old file as
// it was and no temporary file beside it; one not stopped hears of every byte of the rows and
// writes what a save without progress writes. Room made beforehand for the texts changes nothing.
void TestXls::aStoppedSaveLeavesNoFile()
{
    QFETCH(int, stopAfterCalls);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("stopped.xls"));
    const QString plain = folder.filePath(QStringLiteral("plain.xls"));
    QVERIFY(writeBytes(path, "old contents"));
    // Fills both workbooks alike; the room reserved in advance is the one difference, so equal
    // files show that it has no effect on the bytes.
    const auto fill = [](Workbook &wb, bool expect) {
        wb.setHeader({QStringLiteral("ลำดับ"), QStringLiteral("รายการ")});
        if (expect) wb.expectRows(80000);
        for (int i = 1; i <= 80000; ++i)
            wb.addRow({Cell::fromNumber(i), Cell::fromText(thaiText(i, 20))});
    };
    {
        Workbook wb;
        fill(wb, false);
        QVERIFY2(wb.save(plain), qPrintable(wb.errorString()));
    }
    Workbook wb;
    fill(wb, true);
    int calls = 0;
    qint64 lastWritten = 0;
    qint64 lastTotal = 0;
    bool inOrder = true;
    // Returning false asks the save to stop. With 5, calls 1 to 4 return true and the fifth false.
    // The bytes reported may not go back and may not exceed the total.
    wb.setProgress([&](qint64 written, qint64 total) {
        ++calls;
        inOrder = inOrder && written >= lastWritten && written <= total;
        lastWritten = written;
        lastTotal = total;
        return stopAfterCalls == 0 || calls < stopAfterCalls;
    });
    const bool saved = wb.save(path);
    QVERIFY(inOrder);
    // The run that is not stopped must report more than 5 times, or "stopped on the way" would not
    // stop in the middle. A stopped run needs at least as many calls as it was given.
    QVERIFY(calls > (stopAfterCalls == 0 ? 5 : stopAfterCalls - 1));
    if (stopAfterCalls == 0) {
        QVERIFY2(saved, qPrintable(wb.errorString()));
        QVERIFY(!wb.wasStopped());
        // The last report must reach the total, so that a progress bar ends full.
        QCOMPARE(lastWritten, lastTotal);
        QCOMPARE(fileBytes(path), fileBytes(plain));
    } else {
        QVERIFY(!saved);
        QVERIFY(wb.wasStopped());
        // Once told to stop, the save must not call the progress again.
        QCOMPARE(calls, stopAfterCalls);
        QCOMPARE(fileBytes(path), QByteArray("old contents"));
    }
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("plain.xls"), QStringLiteral("stopped.xls")}));
}

void TestXls::libreOfficeReadsIt()
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) QSKIP("LibreOffice (soffice) is not installed");
    QTemporaryDir work;
    QVERIFY(work.isValid());
    std::unique_ptr<Workbook> wb(spreadsheetSample(QStringLiteral("รายรับ")));
    const QString path = work.filePath(QStringLiteral("export.xls"));
    QVERIFY(wb->save(path));

    // The first option asks for cells as shown, which checks the formats too. The closing -1 asks
    // for all sheets, written to files named after the workbook and the sheet.
    const QString log = libreOfficeCsv(soffice, work, path, QStringLiteral("true,false,false,-1"));
    QVERIFY2(!log.isNull(), "LibreOffice failed");

    const QStringList first = csvLines(work.filePath(QStringLiteral("out/export-รายรับ.csv")));
    const QStringList second = csvLines(work.filePath(QStringLiteral("out/export-รายรับ (2).csv")));
    QVERIFY2(!first.isEmpty() && !second.isEmpty(),
             qPrintable(log + QDir(work.filePath("out")).entryList().join(' ')));
    QCOMPARE(first.size(), 65536);
    QCOMPARE(first.at(0), QStringLiteral("รายการ,จำนวนเงิน,วันที่,จำนวน"));
    // The grouping comma of the amount makes LibreOffice quote the cell, while the plain number 7
    // stays bare.
    QCOMPARE(first.at(1), QStringLiteral("ค่าปูน,\"1,234.50\",20/12/2026,7"));
    // Quotes inside a text are doubled in CSV, and the blank last cell leaves a closing comma.
    QCOMPARE(first.at(2), QStringLiteral("\"ผู้รับเหมา \"\"ช่างเอ\"\"\",-0.25,02/01/1999,"));
    QCOMPARE(second.size(), 3);
    QCOMPARE(second.at(0), first.at(0));
    // The header and rows 65533 and 65534 make up this sheet; the blank date leaves two commas in
    // a row.
    QCOMPARE(second.at(2), QStringLiteral("แถว 65534,\"65,534.00\",,65534"));
}

void TestXls::gnumericReadsIt()
{
    const QString ssconvert = QStandardPaths::findExecutable(QStringLiteral("ssconvert"));
    if (ssconvert.isEmpty()) QSKIP("Gnumeric (ssconvert) is not installed");
    QTemporaryDir work;
    QVERIFY(work.isValid());
    std::unique_ptr<Workbook> wb(spreadsheetSample(QStringLiteral("รายจ่าย")));
    const QString path = work.filePath(QStringLiteral("export.xls"));
    QVERIFY(wb->save(path));

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), work.path()); // its settings go here, not into the user's
    p.setProcessEnvironment(env);
    // Values as shown, so that the formats are checked too.
    p.start(ssconvert, {QStringLiteral("-S"), QStringLiteral("--export-type=Gnumeric_stf:stf_assistant"),
                        QStringLiteral("-O"), QStringLiteral("format=preserve separator=, quoting-mode=auto"),
                        path, work.filePath(QStringLiteral("g_%n.csv"))});
    QVERIFY(p.waitForFinished(300000));
    const QString errors = QString::fromUtf8(p.readAllStandardError()).trimmed();
    QVERIFY2(p.exitCode() == 0, qPrintable(errors));
    // Warnings count as failures: a file that opens with complaints is not good enough.
    QVERIFY2(errors.isEmpty(), qPrintable(errors));

    // The %n in the output name is the sheet's number, starting from 0.
    QStringList first = csvLines(work.filePath(QStringLiteral("g_0.csv")));
    QStringList second = csvLines(work.filePath(QStringLiteral("g_1.csv")));
    first.replaceInStrings(QString(QChar(0x2212)), QStringLiteral("-")); // Gnumeric shows a minus sign
    second.replaceInStrings(QString(QChar(0x2212)), QStringLiteral("-"));
    QCOMPARE(first.size(), 65536);
    QCOMPARE(first.at(0), QStringLiteral("รายการ,จำนวนเงิน,วันที่,จำนวน"));
    QCOMPARE(first.at(1), QStringLiteral("ค่าปูน,\"1,234.50\",20/12/2026,7"));
    QCOMPARE(first.at(2), QStringLiteral("\"ผู้รับเหมา \"\"ช่างเอ\"\"\",-0.25,02/01/1999,"));
    QCOMPARE(second.size(), 3);
    QCOMPARE(second.at(0), first.at(0));
    // Gnumeric quotes a text with a space in it, which LibreOffice does not, so this line differs
    // from the one expected there.
    QCOMPARE(second.at(2), QStringLiteral("\"แถว 65534\",\"65,534.00\",,65534"));
}

// Band captions over their columns, the header frozen above the rows, and under each sheet's
// rows their totals as SUM formulas whose values are the sums: xlrd and Gnumeric read the values
// written, LibreOffice calculates the formulas again; all three agree with the exact sums.
void TestXls::totalsBandsAndFrozenHeader()
{
    // The amounts are whole ten-thousandths: 1234567 is 123.4567, more decimals than the format
    // shows. The negative and repeating columns give totals of different sizes and signs.
    const auto fill = [](Workbook &wb, int rows) {
        wb.setHeader({QStringLiteral("รหัส"), QStringLiteral("15%"), QStringLiteral("งวดงาน"),
                      QStringLiteral("จำนวน")});
        // The first band covers one column and repeats its caption; the second spans columns 1 to
        // 2 and so needs a merged range.
        wb.setBands({{QStringLiteral("รหัส"), 0, 0}, {QStringLiteral("ค่างานที่รับแล้ว"), 1, 2}});
        wb.setTotals({1, 2, 3});
        for (int i = 0; i < rows; ++i)
            wb.addRow({Cell::fromNumber(i), Cell::fromMoneyUnits(1234567 + 10001 * qint64(i)),
                       Cell::fromMoneyUnits(-(i % 7) * 3333), Cell::fromNumber(i % 3)});
    };
    // The exact sums of rows [from, to), in ten-thousandths and units.
    const auto sums = [](int from, int to) {
        // Adds whole numbers and divides once at the end, so rounding does not build up. For rows
        // 0 to 4 this gives 627.2845, -3.333 and 4.
        qint64 a = 0, b = 0, n = 0;
        for (int i = from; i < to; ++i) {
            a += 1234567 + 10001 * qint64(i);
            b += -(i % 7) * 3333;
            n += i % 3;
        }
        return std::array<double, 3>{double(a) / 10000, double(b) / 10000, double(n)};
    };

    Workbook small(QStringLiteral("รายงาน"));
    fill(small, 5);
    const QString path = tempPath(QStringLiteral("totals.xls"));
    QVERIFY(small.save(path));
    const ReadBack rb = readBack(path);
    VERIFY_READ(rb);
    // Bands, header, five rows and the totals make 8 rows, so the totals are in row 7; the two at
    // the top are frozen.
    QCOMPARE(rb.sheet(0).value("nrows").toInt(), 2 + 5 + 1);
    QCOMPARE(rb.sheet(0).value("frozenRows").toInt(), 2);
    // One merged range: row 0, columns 1 to 2 (xlrd gives last row and column + 1).
    QJsonArray merged;
    merged.append(QJsonArray{0, 1, 1, 3});
    QCOMPARE(rb.sheet(0).value("merged").toArray(), merged);
    QCOMPARE(rb.row(0, 0).at(1).toArray().at(1).toString(), QStringLiteral("ค่างานที่รับแล้ว"));
    QCOMPARE(rb.row(0, 1).at(2).toArray().at(1).toString(), QStringLiteral("งวดงาน"));
    const QJsonArray totals = rb.row(0, 7);
    const auto expected = sums(0, 5);
    // Column 0 is not in the list of totals, so its cell stays empty.
    QCOMPARE(totals.at(0).toArray().at(0).toString(), QStringLiteral("empty"));
    for (int c = 0; c < 3; ++c)
        QCOMPARE(totals.at(c + 1).toArray().at(1).toDouble(), expected[c]);
    // The total takes the money format of its column, although its value keeps four decimals.
    QCOMPARE(totals.at(1).toArray().at(2).toString(), QStringLiteral("#,##0.00"));

    // Past a sheet's rows each sheet totals its own.
    Workbook big(QStringLiteral("รายงาน"));
    // The two rows at the top and the one of totals come off the limit: 65536 - 2 - 1 = 65533.
    const int perSheet = Workbook::rowsPerSheet(2, true);
    QCOMPARE(perSheet, 65533);
    fill(big, perSheet + 10);
    const QString bigPath = tempPath(QStringLiteral("totals-big.xls"));
    QVERIFY(big.save(bigPath));
    // The tail has to reach the last row of each sheet, where the totals are.
    const ReadBack rb2 = readBack(bigPath, 3, 2);
    VERIFY_READ(rb2);
    QCOMPARE(rb2.sheetCount(), 2);
    QCOMPARE(rb2.sheet(0).value("nrows").toInt(), 65536);
    QCOMPARE(rb2.sheet(1).value("nrows").toInt(), 2 + 10 + 1);
    QCOMPARE(rb2.sheet(1).value("frozenRows").toInt(), 2);
    // The second sheet's totals cover its own ten rows, not the sums of the whole workbook.
    const std::array<double, 3> parts[] = {sums(0, perSheet), sums(perSheet, perSheet + 10)};
    for (int s = 0; s < 2; ++s) {
        const QJsonArray row = rb2.row(s, rb2.sheet(s).value("nrows").toInt() - 1);
        for (int c = 0; c < 3; ++c)
            QCOMPARE(row.at(c + 1).toArray().at(1).toDouble(), parts[s][c]);
    }

    // LibreOffice calculates the formulas on loading; Gnumeric keeps the values written.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (!soffice.isEmpty()) {
        QTemporaryDir work;
        // Asks for the plain values: as shown, 627.2845 would be rounded to 627.28 and the totals
        // could not be compared. Without a sheet option the output is named after the workbook
        // alone.
        QVERIFY(!libreOfficeCsv(soffice, work, path, QStringLiteral("false,false,false")).isNull());
        const QStringList lines = csvLines(work.filePath(QStringLiteral("out/totals.csv")));
        QVERIFY2(lines.size() == 8, qPrintable(lines.join('|')));
        // The text of a merged range is in its first cell, so the second column of the band comes
        // out empty.
        QCOMPARE(lines.at(0), QStringLiteral("รหัส,ค่างานที่รับแล้ว,,"));
        const QStringList cells = lines.at(7).split(QLatin1Char(','));
        QCOMPARE(cells.size(), 4);
        for (int c = 0; c < 3; ++c)
            QCOMPARE(cells.at(c + 1).toDouble(), expected[c]);
    } else {
        // A warning and not a skip, because the checks before have already run and the Gnumeric
        // part can still follow.
        qWarning("LibreOffice (soffice) is not installed: the formulas are not calculated again");
    }
    const QString ssconvert = QStandardPaths::findExecutable(QStringLiteral("ssconvert"));
    if (!ssconvert.isEmpty()) {
        QTemporaryDir work;
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // The ending of the output name tells ssconvert to write CSV.
        p.start(ssconvert, {path, work.filePath(QStringLiteral("g.csv"))});
        QVERIFY(p.waitForFinished(300000));
        const QStringList lines = csvLines(work.filePath(QStringLiteral("g.csv")));
        QVERIFY2(lines.size() == 8, qPrintable(lines.join('|') + QString::fromUtf8(p.readAll())));
        // Splitting at commas works since the totals are written without grouping.
        const QStringList cells = lines.at(7).split(QLatin1Char(','));
        QCOMPARE(cells.size(), 4);
        for (int c = 0; c < 3; ++c)
            QCOMPARE(cells.at(c + 1).toDouble(), expected[c]);
    } else {
        qWarning("Gnumeric (ssconvert) is not installed: its reading of the totals is not checked");
    }
}

// The writer and its tests need no windows, so a core application is enough and no display is
// required.
QTEST_GUILESS_MAIN(TestXls)
#include "tst_xls.moc"
