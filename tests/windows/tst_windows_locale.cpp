// Under Windows (or Wine) with the desktop's own locale settings: numbers in the digits 0 to 9
// whatever the digit setting, and dates in the user's short date and calendar. The smoke test
// sets the control panel's values and says what a date must look like:
//   TAMSARON_EXPECT_DATE  4 June 2026 as shown, e.g. "04/06/2026"
//   TAMSARON_EXPECT_YEAR  its year as a printout's heading writes it, e.g. "2026" or "2569"
#include "DateText.h"
#include "DrawnTexts.h"
#include "Inputs.h"
#include "MoneyChart.h"
#include "NumberLocale.h"

#include <QCalendarWidget>
#include <QPainter>
#include <QSpinBox>
#include <QTest>

class TestWindowsLocale : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        qInfo("system locale %s, zero digit U+%04X", qPrintable(QLocale::system().name()),
              unsigned(QLocale::system().zeroDigit().at(0).unicode()));
        NumberLocale::install();
        DateText::useSystemFormat();
    }

    void numbers()
    {
        QVERIFY(NumberLocale::writesAsciiDigits(QLocale()));
        QSpinBox port;
        port.setRange(1, 65535);
        port.setGroupSeparatorShown(false);
        port.setValue(3306);
        QCOMPARE(port.text(), QStringLiteral("3306"));

        DbDateEdit date;
        date.show();
        date.showCalendar();
        QStringList shown;
        for (const QSpinBox *s : date.calendar()->parentWidget()->findChildren<QSpinBox *>())
            shown << s->text();
        MoneyChart chart;
        chart.setMonths(
            monthSeries(QDate(2026, 1, 1), QDate(2026, 6, 1),
                        {{QDate(2026, 2, 1), {Money::fromUnits(150000000000), Money::fromUnits(0)}}}));
        DrawnTexts::TextDevice picture(QSize(900, 520));
        {
            QPainter p(&picture);
            chart.paintChart(p, QRectF(0, 0, 900, 520));
        }
        shown << picture.texts();
        QVERIFY(DrawnTexts::hasAsciiDigit(shown));
        QCOMPARE(DrawnTexts::foreignDigits(shown), QStringList());
    }

    void shortDate()
    {
        const QString expected = qEnvironmentVariable("TAMSARON_EXPECT_DATE");
        if (expected.isEmpty()) QSKIP("TAMSARON_EXPECT_DATE not set");
        QVERIFY(DateText::systemFormat());
        const QDate day(2026, 6, 4);
        QCOMPARE(DateText::format(day), expected);
        DbDateEdit input;
        input.setDate(day);
        QCOMPARE(input.text(), expected);
        QCOMPARE(DateText::parse(expected), day);
        QVERIFY2(DateText::longFormat(day).endsWith(qEnvironmentVariable("TAMSARON_EXPECT_YEAR")),
                 qPrintable(DateText::longFormat(day)));
    }
};

QTEST_MAIN(TestWindowsLocale)
#include "tst_windows_locale.moc"
