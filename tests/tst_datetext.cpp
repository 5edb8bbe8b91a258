/*
 * Checks how dates are written as text and read back, row by row. Qt Test runs each slot ending in
 * _data first, then calls its partner once for every row, which fetches the columns by name.
 * Formatting and parsing are tested against each other, so text that is shown must parse to the
 * date it came from. One piece of state outlives a test: the system format, which overrides the
 * locale's rule. The test that sets it must clear it again, because the other tests expect the
 * locale's rule.
 */
#include "DateText.h"

#include <QScopeGuard>
#include <QTest>

namespace {
const QLocale kThai(QLocale::Thai, QLocale::Thailand);
const QLocale kC(QLocale::C);
const QLocale kUs(QLocale::English, QLocale::UnitedStates);
} // namespace

Q_DECLARE_METATYPE(QLocale)

class TestDateText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Buddhist Era (BE) years are the Christian (CE) year plus 543, so 2026 shows as 2569. The
    // first and last rows of the range, 1 March 1900 and 31 December 2399, are the limits that
    // parsing also keeps.
    void format_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Thai: BE year, no leading zeros") << kThai << QDate(2026, 12, 20) << "20/12/2569";
        QTest::newRow("Thai: single-digit day and month") << kThai << QDate(2023, 6, 3) << "3/6/2566";
        QTest::newRow("Thai: leap day") << kThai << QDate(2024, 2, 29) << "29/2/2567";
        QTest::newRow("Thai: first date") << kThai << QDate(1900, 3, 1) << "1/3/2443";
        QTest::newRow("C: CE year, two-digit day and month") << kC << QDate(2023, 6, 3) << "03/06/2023";
        QTest::newRow("US: still day first") << kUs << QDate(2026, 12, 20) << "20/12/2026";
        QTest::newRow("C: last date") << kC << QDate(2399, 12, 31) << "31/12/2399";
        QTest::newRow("null date") << kThai << QDate() << "";
    }
    void format()
    {
        QFETCH(QLocale, locale);
        QFETCH(QDate, date);
        QFETCH(QString, shown);
        QCOMPARE(DateText::format(date, locale), shown);
        // What is shown reads back as the same date.
        if (date.isValid()) QCOMPARE(DateText::parse(shown, locale), date);
    }

    // Text that must be refused has QDate() as its expected value, since parse reports failure by
    // returning an invalid date.
    void parse_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("Thai: BE year") << kThai << "20/12/2569" << QDate(2026, 12, 20);
        // Under Thai rules four digits are not guessed to be CE: 2026 - 543 = 1483, which lies
        // before the first date.
        QTest::newRow("Thai: a four-digit year below 2400 is BE too") << kThai << "20/12/2026" << QDate();
        // 69 becomes 2569 BE, and 2569 - 543 = 2026.
        QTest::newRow("Thai: two-digit year is 25yy BE") << kThai << "20/12/69" << QDate(2026, 12, 20);
        QTest::newRow("Thai: leap day of a BE leap year") << kThai << "29/2/2567" << QDate(2024, 2, 29);
        // Leap years are judged after conversion: 2566 - 543 = 2023, which has no 29 February.
        QTest::newRow("Thai: no 29 February in 2566") << kThai << "29/2/2566" << QDate();
        QTest::newRow("Thai: dashes and spaces") << kThai << " 1-6-2566 " << QDate(2023, 6, 1);
        QTest::newRow("C: CE year") << kC << "20/12/2026" << QDate(2026, 12, 20);
        QTest::newRow("C: a year of 2400 or more is BE") << kC << "20/12/2569" << QDate(2026, 12, 20);
        QTest::newRow("C: two-digit year is 20yy") << kC << "3/6/23" << QDate(2023, 6, 3);
        QTest::newRow("C: leap day of a CE leap year") << kC << "29.02.2024" << QDate(2024, 2, 29);
        QTest::newRow("C: BE leap day") << kC << "29/02/2567" << QDate(2024, 2, 29);
        QTest::newRow("C: not a leap year") << kC << "29/02/2023" << QDate();
        QTest::newRow("C: first date") << kC << "01/03/1900" << QDate(1900, 3, 1);
        // 1900 was not a leap year, so 28 February is the day directly before the first date.
        QTest::newRow("C: day before the first date") << kC << "28/02/1900" << QDate();
        QTest::newRow("C: last date, in CE") << kC << "31/12/2399" << QDate(2399, 12, 31);
        // 2400 - 543 = 1857. The CE range ends at 2399, just below this threshold, so no
        // four-digit year has two valid readings.
        QTest::newRow("C: 2400 is BE, so before the first date") << kC << "1/1/2400" << QDate();
        QTest::newRow("Thai: first date in BE") << kThai << "1/3/2443" << QDate(1900, 3, 1);
        QTest::newRow("Thai: day before the first date") << kThai << "28/2/2443" << QDate();
        // 2942 - 543 = 2399, the same last day as in the CE row above.
        QTest::newRow("Thai: last date in BE") << kThai << "31/12/2942" << QDate(2399, 12, 31);
        QTest::newRow("Thai: after the last date") << kThai << "1/1/2943" << QDate();
        QTest::newRow("three-digit year") << kC << "1/1/202" << QDate();
        QTest::newRow("five-digit year") << kC << "1/1/20260" << QDate();
        QTest::newRow("month 13") << kC << "1/13/2026" << QDate();
        QTest::newRow("day 32") << kThai << "32/1/2569" << QDate();
        QTest::newRow("two parts") << kC << "20/12" << QDate();
        QTest::newRow("four parts") << kC << "20/12/2026/1" << QDate();
        QTest::newRow("month name") << kC << "20 Dec 2026" << QDate();
        QTest::newRow("trailing letter") << kC << "20/12/2026x" << QDate();
        QTest::newRow("empty") << kThai << "" << QDate();
        QTest::newRow("no separators") << kC << "20122026" << QDate();
    }
    void parse()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QCOMPARE(DateText::parse(text, locale), date);
    }

    // Windows' short date patterns and calendars, read into a format and written with it.
    void windowsFormat_data()
    {
        QTest::addColumn<QString>("pattern");
        // Calendar 7 gives BE years; 1 and 2 both give CE years.
        QTest::addColumn<int>("calendar");
        QTest::addColumn<QString>("shown"); // 2026-06-04, or "-" for no format
        QTest::newRow("Thai Windows: d/M/yyyy, Buddhist") << "d/M/yyyy" << 7 << "4/6/2569";
        QTest::newRow("dd/MM/yyyy, Gregorian") << "dd/MM/yyyy" << 1 << "04/06/2026";
        QTest::newRow("dd/MM/yyyy, Buddhist") << "dd/MM/yyyy" << 7 << "04/06/2569";
        QTest::newRow("US: M/d/yyyy") << "M/d/yyyy" << 1 << "6/4/2026";
        QTest::newRow("ISO: yyyy-MM-dd") << "yyyy-MM-dd" << 1 << "2026-06-04";
        // The year is widened to four digits, while the padding of day and month still follows the
        // pattern.
        QTest::newRow("two-digit year shows four") << "dd.MM.yy" << 1 << "04.06.2026";
        QTest::newRow("US English calendar type") << "M/d/yyyy" << 2 << "6/4/2026";
        QTest::newRow("month name counts as its number") << "dd-MMM-yyyy" << 1 << "04-06-2026";
        // The spaces beside the dropped day name and era go with them, so the result has no blank
        // at either end.
        QTest::newRow("day name and era left out") << "ddd d/M/yyyy gg" << 7 << "4/6/2569";
        QTest::newRow("separators with spaces kept") << "d. M. yyyy" << 1 << "4. 6. 2026";
        // The text within quotes is literal. The test also reads the result back, so parse has to
        // accept these letters under this format, although it refuses "20 Dec 2026" under the C
        // locale.
        QTest::newRow("quoted text kept") << "d' de 'M' de 'yyyy" << 1 << "4 de 6 de 2026";
        QTest::newRow("no year") << "dd/MM" << 1 << "-";
        QTest::newRow("empty") << "" << 1 << "-";
    }
    void windowsFormat()
    {
        QFETCH(QString, pattern);
        QFETCH(int, calendar);
        QFETCH(QString, shown);
        const auto f = DateText::windowsFormat(pattern, calendar);
        // A pattern that yields no format has nothing to write with, so the row ends here.
        if (shown == QLatin1String("-")) {
            QVERIFY(!f);
            return;
        }
        // QVERIFY leaves the function on failure, so f is never dereferenced while empty below.
        QVERIFY(f);
        // Day and month are both single digits and differ, so wrong padding or a swapped order
        // changes the text.
        const QDate date(2026, 6, 4);
        QCOMPARE(DateText::format(date, *f), shown);
        QCOMPARE(DateText::parse(shown, *f), date);
    }

    // With a system format every date follows it, whatever the locale, and typed dates are read
    // in its order; without one the locale's rule is back.
    void systemFormatWins_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("calendar");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("read");
        QTest::newRow("dd/MM/yyyy Gregorian reads CE")
            << "dd/MM/yyyy" << 1 << "4/6/2026" << QDate(2026, 6, 4);
        QTest::newRow("Gregorian still takes a BE year of 2400 or more")
            << "dd/MM/yyyy" << 1 << "4/6/2569" << QDate(2026, 6, 4);
        QTest::newRow("Buddhist: a four-digit year is BE") << "d/M/yyyy" << 7 << "4/6/2026" << QDate();
        QTest::newRow("Buddhist: two digits are 25yy") << "d/M/yyyy" << 7 << "4/6/69" << QDate(2026, 6, 4);
        QTest::newRow("month first") << "M/d/yyyy" << 1 << "6/4/2026" << QDate(2026, 6, 4);
        // The groups are not swapped to rescue the input, even though 13 April would be a real
        // date.
        QTest::newRow("month first: 13 is no month") << "M/d/yyyy" << 1 << "13/4/2026" << QDate();
        QTest::newRow("year first") << "yyyy-MM-dd" << 1 << "2026-6-4" << QDate(2026, 6, 4);
        QTest::newRow("year first: no year last") << "yyyy-MM-dd" << 1 << "4-6-2026" << QDate();
    }
    void systemFormatWins()
    {
        QFETCH(QString, pattern);
        QFETCH(int, calendar);
        QFETCH(QString, typed);
        QFETCH(QDate, read);
        DateText::setSystemFormat(DateText::windowsFormat(pattern, calendar));
        // A failing QCOMPARE returns at once, so only a scope guard ensures the format is cleared
        // for the tests that follow.
        const auto restore = qScopeGuard([] { DateText::setSystemFormat(std::nullopt); });
        // Two locales with opposite rules must give the same results while the system format is
        // set.
        for (const QLocale &l : {kThai, kC}) {
            QCOMPARE(DateText::parse(typed, l), read);
            QCOMPARE(DateText::buddhistEra(l), calendar == 7);
            QCOMPARE(DateText::format(QDate(2026, 6, 4), l),
                     DateText::format(QDate(2026, 6, 4), *DateText::systemFormat()));
        }
        // Cleared here as well, ahead of the guard, so that the return to each locale's own rule
        // can be checked.
        DateText::setSystemFormat(std::nullopt);
        QCOMPARE(DateText::format(QDate(2026, 6, 4), kThai), QStringLiteral("4/6/2569"));
        QCOMPARE(DateText::format(QDate(2026, 6, 4), kC), QStringLiteral("04/06/2026"));
    }

    // A four-digit year that can only be Christian gets its own warning under a Buddhist-Era
    // format; anything else keeps the format warning.
    void invalidMessage_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("eraHint");
        QTest::newRow("th 1/1/2026") << kThai << "1/1/2026" << true;
        QTest::newRow("th 31-12-1999") << kThai << "31-12-1999" << true;
        // 2442 - 543 = 1899, so a year just short of the range gets the era hint too.
        QTest::newRow("th 2442, before the first date") << kThai << "1/1/2442" << true;
        // The year is a good BE year and the day is at fault, so a hint about the era would
        // mislead.
        QTest::newRow("th 32/1/2569") << kThai << "32/1/2569" << false;
        QTest::newRow("th letters") << kThai << "abc" << false;
        QTest::newRow("th two groups") << kThai << "1/2026" << false;
        QTest::newRow("C 1/1/1800") << kC << "1/1/1800" << false;
    }
    void invalidMessage()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, typed);
        QFETCH(bool, eraHint);
        // The example year in the hint follows the clock, so the expected text is built at run
        // time.
        const QString hint = QStringLiteral("ปีต้องเป็นพุทธศักราช เช่น %1").arg(QDate::currentDate().year() + 543);
        // The one-argument form gives the plain warning for a field label; the longer form must
        // return the same text whenever the hint does not apply.
        const QString plain = DateText::invalidMessage(QStringLiteral("วันที่รับเงิน"));
        QCOMPARE(DateText::invalidMessage(QStringLiteral("วันที่รับเงิน"), typed, locale), eraHint ? hint : plain);
        // Confirms that each row really is unreadable text, the case the message is for.
        QVERIFY(!DateText::parse(typed, locale).isValid());
    }

    void monthNames()
    {
        QCOMPARE(DateText::monthName(1), QStringLiteral("มกราคม"));
        QCOMPARE(DateText::monthName(12), QStringLiteral("ธันวาคม"));
        QCOMPARE(DateText::shortMonthName(2), QStringLiteral("ก.พ."));
        // Months outside 1 to 12 give an empty string.
        QVERIFY(DateText::monthName(0).isEmpty());
        QVERIFY(DateText::monthName(13).isEmpty());
        // The month name is Thai under both locales; only the year changes, 2569 against 2026.
        QCOMPARE(DateText::longFormat(QDate(2026, 12, 20), kThai), QStringLiteral("20 ธันวาคม 2569"));
        QCOMPARE(DateText::longFormat(QDate(2026, 12, 20), kC), QStringLiteral("20 ธันวาคม 2026"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// after the class because Q_OBJECT is used in a source file.
QTEST_GUILESS_MAIN(TestDateText)
#include "tst_datetext.moc"
