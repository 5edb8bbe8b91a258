/*
 * Checks bahtText() in three ways: against a table of amounts with their words, against itself for
 * Money and MoneyTotal, and against LibreOffice's BAHTTEXT. Amounts travel as decimal text, which
 * total() parses. For LibreOffice, comparedSatang() supplies whole satang and satangText() writes
 * each as a decimal, once into a spreadsheet and once for our own call. soffice converts that
 * sheet to CSV, and line i of the result is compared with amount i. Where soffice is not found,
 * only that comparison is skipped.
 */
#include "BahtText.h"
#include "Money.h"
#include "MoneyTotal.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <random>

namespace {

// Text that does not parse is a mistake in the test data, so it aborts the whole run instead of
// dereferencing an empty result.
MoneyTotal total(const char *decimal)
{
    const auto t = MoneyTotal::parse(QLatin1StringView(decimal));
    if (!t) qFatal("not a decimal: %s", decimal);
    return *t;
}

// Amounts a double holds to the satang: below 10^12 baht, whole satang. Edge cases first, then
// a seeded random set over every length of the baht.
QList<qint64> comparedSatang()
{
    // All values are satang: 11 is 0.11 baht, 1100 is 11 baht and 2100000000 is 21 million baht.
    // The ones, tens and zeros in between are where the Thai wording changes.
    QList<qint64> out = {0,
                         1,
                         10,
                         11,
                         21,
                         50,
                         99,
                         100,
                         101,
                         1000,
                         1100,
                         2100,
                         10100,
                         11100,
                         20100,
                         100100,
                         110100,
                         10000,
                         100000,
                         1000000,
                         2000100,
                         10000100,
                         100000000,
                         100000100,
                         101000000,
                         111111111,
                         2100000000,
                         2100000100,
                         10000000000,
                         11000000100,
                         99999999999999,
                         100000000000000 - 1};
    // The fixed seed gives the same amounts on every run, so a mismatch can be repeated.
    std::mt19937_64 random(20261221);
    for (int i = 0; i < 300; ++i) {
        // The length is drawn first, so short amounts come up as often as long ones; a plain draw
        // below 10^14 would give almost only 13 and 14 digits. With digits = 3 the limit is 1000
        // and the amount at most 9.99 baht.
        const int digits = 1 + int(random() % 14); // of satang, up to 10^12 baht
        qint64 limit = 1;
        for (int d = 0; d < digits; ++d)
            limit *= 10;
        qint64 v = qint64(random() % quint64(limit));
        // About a quarter become negative; zero stays zero.
        if (random() % 4 == 0) v = -v;
        out.append(v);
    }
    return out;
}

// The sign is taken off first, because division and remainder would misplace it: -50 / 100 is 0,
// which loses the minus, and -50 % 100 is -50. Done this way -50 gives "-0.50", and the padding
// turns 5 into "0.05".
QString satangText(qint64 satang)
{
    const qint64 m = satang < 0 ? -satang : satang;
    return QStringLiteral("%1%2.%3")
        .arg(satang < 0 ? QStringLiteral("-") : QString())
        .arg(m / 100)
        .arg(m % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

// The tests share no state, so each can run alone.
class TestBahtText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void words_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("words");
        // The amount is also the row's name, so a failure shows which number went wrong.
        const auto row = [](const char *amount, const char16_t *words) {
            QTest::newRow(amount) << QString::fromLatin1(amount) << QString::fromUtf16(words);
        };
        row("12500", u"หนึ่งหมื่นสองพันห้าร้อยบาทถ้วน");
        row("21.50", u"ยี่สิบเอ็ดบาทห้าสิบสตางค์");
        // A final one reads เอ็ด only after a ten: 111 ends in สิบเอ็ด, while 101 and 1001 end in
        // หนึ่ง.
        row("101", u"หนึ่งร้อยหนึ่งบาทถ้วน");
        row("111", u"หนึ่งร้อยสิบเอ็ดบาทถ้วน");
        row("1", u"หนึ่งบาทถ้วน");
        row("10", u"สิบบาทถ้วน");
        row("11", u"สิบเอ็ดบาทถ้วน");
        row("20", u"ยี่สิบบาทถ้วน");
        row("1001", u"หนึ่งพันหนึ่งบาทถ้วน");
        row("100001", u"หนึ่งแสนหนึ่งบาทถ้วน");
        row("1000000", u"หนึ่งล้านบาทถ้วน");
        row("1000001", u"หนึ่งล้านหนึ่งบาทถ้วน");
        row("1000011", u"หนึ่งล้านสิบเอ็ดบาทถ้วน");
        row("11000000", u"สิบเอ็ดล้านบาทถ้วน");
        row("21000000", u"ยี่สิบเอ็ดล้านบาทถ้วน");
        // Digits are read in groups of six, with ล้าน repeated for each group above: 10^12 is one
        // ล้านล้าน.
        row("1000000000000", u"หนึ่งล้านล้านบาทถ้วน");
        row("100000000000001", u"หนึ่งร้อยล้านล้านหนึ่งบาทถ้วน");
        // Below one baht the baht part is left out, and ถ้วน appears only when there are no
        // satang. Zero itself still reads as baht.
        row("0.50", u"ห้าสิบสตางค์");
        row("0.01", u"หนึ่งสตางค์");
        row("0.11", u"สิบเอ็ดสตางค์");
        row("0.21", u"ยี่สิบเอ็ดสตางค์");
        row("0", u"ศูนย์บาทถ้วน");
        row("-11", u"ลบสิบเอ็ดบาทถ้วน");
        row("-0.50", u"ลบห้าสิบสตางค์");
        // Satang as the figures show them: rounded half away from zero.
        row("1.005", u"หนึ่งบาทหนึ่งสตางค์");
        // Rounding can carry into the baht: 0.9950 becomes 1.00, and 99999999999999.9999 below
        // gains a whole new digit.
        row("0.9950", u"หนึ่งบาทถ้วน");
        row("2.6749", u"สองบาทหกสิบเจ็ดสตางค์");
        // An amount that rounds to zero also loses its ลบ.
        row("-0.0049", u"ศูนย์บาทถ้วน");
        row("99999999999999.9999", u"หนึ่งร้อยล้านล้านบาทถ้วน");
        row("99999999999999.99", u"เก้าสิบเก้าล้านเก้าแสนเก้าหมื่นเก้าพันเก้าร้อยเก้าสิบเก้าล้าน"
                                 u"เก้าแสนเก้าหมื่นเก้าพันเก้าร้อยเก้าสิบเก้าบาทเก้าสิบเก้าสตางค์");
        // Sums past one amount's range, up to the largest 128-bit total.
        row("123456789012345678901.25", u"หนึ่งร้อยยี่สิบสามล้านสี่แสนห้าหมื่นหกพันเจ็ดร้อยแปดสิบเก้าล้าน"
                                        u"หนึ่งหมื่นสองพันสามร้อยสี่สิบห้าล้านหกแสนเจ็ดหมื่นแปดพันเก้าร้อยหนึ่งบาทยี่สิบห้าสตางค์");
        // The largest signed 128-bit number is 2^127 - 1, which ends in 84105727. With four
        // decimals that is ...8410.5727, here negative, and .5727 rounds to 57 satang.
        row("-17014118346046923173168730371588410.5727",
            u"ลบหนึ่งหมื่นเจ็ดพันสิบสี่ล้านหนึ่งแสนหนึ่งหมื่นแปดพันสามร้อยสี่สิบหกล้าน"
            u"สี่หมื่นหกพันเก้าร้อยยี่สิบสามล้านหนึ่งแสนเจ็ดหมื่นสามพันหนึ่งร้อยหกสิบแปดล้าน"
            u"เจ็ดแสนสามหมื่นสามร้อยเจ็ดสิบเอ็ดล้านห้าแสนแปดหมื่นแปดพันสี่ร้อยสิบบาทห้าสิบเจ็ดสตางค์");
    }
    void words()
    {
        QFETCH(QString, amount);
        QFETCH(QString, words);
        // The temporary byte array lives until the whole expression ends, so the pointer stays
        // valid during the call.
        QCOMPARE(bahtText(total(amount.toLatin1().constData())), words);
    }

    void amountsAndTotalsAgree()
    {
        const Money m = *Money::parse(QStringLiteral("-1234.56"));
        QCOMPARE(bahtText(m), bahtText(MoneyTotal(m)));
        // A total out of range has no words; the text that MoneyTotal itself uses for it must come
        // back unchanged.
        QCOMPARE(bahtText(MoneyTotal::outOfRange()), MoneyTotal::outOfRangeText());
    }

    // LibreOffice Calc's own BAHTTEXT is a reader nobody here wrote: it computes the words for
    // a few hundred amounts and every one must match.
    void libreOfficeAgrees()
    {
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty()) QSKIP("LibreOffice (soffice) is not installed: BAHTTEXT not compared");
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QList<qint64> amounts = comparedSatang();
        QByteArray rows;
        // Column A holds the amount and column B the formula on it. Sheet rows count from 1, so
        // amount i sits in row i + 1.
        for (int i = 0; i < amounts.size(); ++i)
            rows += QStringLiteral("<table:table-row><table:table-cell office:value-type=\"float\" "
                                   "office:value=\"%1\"/><table:table-cell "
                                   "table:formula=\"of:=COM.MICROSOFT.BAHTTEXT([.A%2])\"/>"
                                   "</table:table-row>\n")
                        .arg(satangText(amounts[i]))
                        .arg(i + 1)
                        .toUtf8();
        QFile sheet(work.filePath(QStringLiteral("amounts.fods")));
        QVERIFY(sheet.open(QIODevice::WriteOnly));
        sheet.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                    "xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\" office:version=\"1.2\" "
                    "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">"
                    "<office:body><office:spreadsheet><table:table table:name=\"amounts\">\n");
        sheet.write(rows);
        sheet.write("</table:table></office:spreadsheet></office:body></office:document>\n");
        // Closing flushes the file, which must be complete before soffice reads it.
        sheet.close();

        QProcess p;
        // Both output channels go into one log, which the checks below print on failure.
        p.setProcessChannelMode(QProcess::MergedChannels);
        // A profile of its own keeps the run apart from the user's settings and from a LibreOffice
        // already open. The export options have to fit the reading below, which splits at commas
        // and decodes UTF-8.
        p.start(soffice,
                {QStringLiteral("-env:UserInstallation=file://") + work.filePath(QStringLiteral("profile")),
                 QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                 QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"),
                 work.filePath(QStringLiteral("out")), sheet.fileName()});
        // Waits up to five minutes; a program that fails to start also ends up here as false.
        QVERIFY(p.waitForFinished(300000));
        const QString log = QString::fromUtf8(p.readAll());
        QVERIFY2(p.exitCode() == 0, qPrintable(log));
        // The converted file takes the sheet's base name, so amounts.fods becomes amounts.csv.
        QFile csv(work.filePath(QStringLiteral("out/amounts.csv")));
        QVERIFY2(csv.open(QIODevice::ReadOnly), qPrintable(log));
        // Dropping empty parts removes the piece after the last line break, so the line count must
        // equal the number of amounts.
        const QStringList lines =
            QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), amounts.size());
        for (int i = 0; i < amounts.size(); ++i) {
            // Everything after the first comma is the words; trimming removes a carriage return at
            // the line's end.
            const QString theirs = lines[i].section(QLatin1Char(','), 1).trimmed();
            const QString ours = bahtText(total(satangText(amounts[i]).toLatin1().constData()));
            QVERIFY2(
                ours == theirs,
                qPrintable(
                    QStringLiteral("%1: ours %2, LibreOffice %3").arg(satangText(amounts[i]), ours, theirs)));
        }
    }
};

// No widget is used, so the test needs no display.
QTEST_GUILESS_MAIN(TestBahtText)
#include "tst_bahttext.moc"
