// Numbers are written with the digits 0 to 9 whatever the system's digit setting: a system
// locale with native digits (as Qt reads a Thai or Arabic Windows desktop) is stood in for by a
// QSystemLocale of the test's own, then every kind of widget and the chart's picture are read.
#include "ConnectionDialog.h"
#include "DateText.h"
#include "DrawnTexts.h"
#include "FakeCredentialStore.h"
#include "Inputs.h"
#include "MoneyChart.h"
#include "NumberLocale.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QPaintEngine>
#include <QPainter>
#include <QSpinBox>
#include <QTest>
#include <QTextItem>
#include <memory>

#include <private/qlocale_p.h>

namespace {

// A desktop whose locale writes its own digits.
class NativeDigitsLocale : public QSystemLocale
{
public:
    // The QSystemLocale constructor installs the new object as Qt's system locale, so declaring
    // one is enough to switch the desktop, and its destruction ends that.
    NativeDigitsLocale(QLocale::Language language, QLocale::Territory territory, QString zero)
        : m_fallback(language, territory), m_zero(std::move(zero))
    {
    }
    // Language, territory and script come from the row's real locale; the zero digit is the one
    // value replaced. Other questions go to the base class.
    QVariant query(QueryType type, QVariant in) const override
    {
        switch (type) {
        case LanguageId:
            return uint(m_fallback.language());
        case TerritoryId:
            return uint(m_fallback.territory());
        case ScriptId:
            return uint(m_fallback.script());
        case ZeroDigit:
            return m_zero;
        default:
            return QSystemLocale::query(type, std::move(in));
        }
    }
    // Qt takes from here what query does not supply.
    QLocale fallbackLocale() const override { return m_fallback; }

private:
    QLocale m_fallback;
    // Qt counts the other digits up from this one, so with the Thai zero 3306 is written ๓๓๐๖.
    QString m_zero;
};

} // namespace

using DrawnTexts::foreignDigits;
using DrawnTexts::hasAsciiDigit;
using DrawnTexts::TextDevice;

class TestDigits : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The default locale is process-wide and would otherwise stay the test's desktop for the next
    // row; this also runs when a check ended the row early.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void everyNumberInAsciiDigits_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("territory");
        QTest::addColumn<QString>("zero");
        QTest::newRow("Thai with Thai digits")
            << int(QLocale::Thai) << int(QLocale::Thailand) << QStringLiteral("๐");
        QTest::newRow("Arabic with Arabic-Indic digits")
            << int(QLocale::Arabic) << int(QLocale::Egypt) << QStringLiteral("٠");
        // The control row: the same language without native digits, where installing the program's
        // locale must do no harm.
        QTest::newRow("Thai with 0 to 9")
            << int(QLocale::Thai) << int(QLocale::Thailand) << QStringLiteral("0");
    }
    void everyNumberInAsciiDigits()
    {
        QFETCH(int, language);
        QFETCH(int, territory);
        QFETCH(QString, zero);
        NativeDigitsLocale desktop{QLocale::Language(language), QLocale::Territory(territory), zero};
        QCOMPARE(QLocale::system().zeroDigit(), zero);
        QLocale::setDefault(QLocale::system());
        {
            // What Qt shows before the program decides: the desktop's digits.
            QSpinBox plain;
            // The range comes first, as a spin box's default maximum of 99 would cut 3306 down to
            // 99.
            plain.setRange(0, 65535);
            plain.setValue(3306);
            // Shows that foreign digits really appear before the install, so their absence later
            // means something. The control row passes by its first condition.
            QVERIFY(zero == QLatin1String("0") || !foreignDigits({plain.text()}).isEmpty());
        }

        NumberLocale::install();
        QVERIFY(NumberLocale::writesAsciiDigits(QLocale()));
        QCOMPARE(QLocale().language(), QLocale::Language(language));
        // Thai dates keep their Buddhist-Era year.
        QCOMPARE(DateText::buddhistEra(), language == QLocale::Thai);

        // Collects the texts of the widgets and pictures below for one check at the end.
        QStringList shown;
        FakeCredentialStore store;
        ConnectionConfig config;
        config.port = 3306;
        ConnectionDialog dialog(config, store);
        const auto *port = dialog.findChild<QSpinBox *>(QStringLiteral("EdPort"));
        QVERIFY(port);
        // The exact text also rules out a thousands separator, as in 3,306.
        QCOMPARE(port->text(), QStringLiteral("3306"));

        DbDateEdit date;
        date.setDate(QDate(2026, 6, 4));
        shown << date.text();
        date.show();
        date.showCalendar();
        QCalendarWidget *calendar = date.calendar();
        QVERIFY(calendar);
        // The search starts at the calendar's parent, so boxes placed beside the calendar are
        // found too.
        for (const QSpinBox *s : calendar->parentWidget()->findChildren<QSpinBox *>())
            shown << s->text();
        // A list without any digits would pass the final check while proving nothing.
        QVERIFY(hasAsciiDigit(shown));
        // The calendar's day cells as its picture draws them.
        TextDevice cells(calendar->size());
        // Day cells are painted, not widgets with a text to read, so the calendar is rendered into
        // a device that keeps the drawn texts. Each month has a 15, which makes it proof that the
        // cells were drawn.
        calendar->render(&cells);
        shown << cells.texts();
        QVERIFY2(cells.texts().contains(QStringLiteral("15")), qPrintable(cells.texts().join(u'|')));

        DbMoneyEdit money;
        // Money counts 10,000 units to one, so 150000001200 units are 15,000,000.12.
        money.setValue(Money::fromUnits(150000001200));
        shown << money.text();
        if (language == QLocale::Thai) QCOMPARE(money.text(), QStringLiteral("15,000,000.12"));

        MoneyChart chart;
        chart.setMonths(
            monthSeries(QDate(2026, 1, 1), QDate(2026, 6, 1),
                        {{QDate(2026, 2, 1), {Money::fromUnits(150000000000), Money::fromUnits(0)}}}));
        // By the same scale the reference is 20,000,000, above the 15,000,000 in February, the one
        // month given values.
        chart.setReference(Money::fromUnits(200000000000), QStringLiteral("ค่าก่อสร้าง"));
        TextDevice picture(QSize(900, 520));
        {
            // The block destroys the painter, which ends the painting before the texts are read.
            QPainter p(&picture);
            chart.paintChart(p, QRectF(0, 0, 900, 520));
        }
        // The expected label is built with the installed default locale, so its separators follow
        // the row's language.
        QVERIFY2(picture.texts().contains(QLocale().toString(15000000.0, 'f', 0)),
                 qPrintable(picture.texts().join(u'|')));
        shown << picture.texts();

        // Comparing with an empty list makes a failure print an offending text.
        QCOMPARE(foreignDigits(shown), QStringList());
    }
};

QTEST_MAIN(TestDigits)
#include "tst_digits.moc"
