/*
 * Pins down fixed-point money arithmetic: an amount is a whole number of ten-thousandths in a
 * 64-bit integer, and a total is a wider sum of such amounts. Qt Test runs a slot whose name ends
 * in _data first and then calls the slot of the same name once for each row, which QFETCH reads by
 * column name. The path tested runs from text through parse or check to units, through arithmetic,
 * and back to display text or decimal text. Rounding is expected to go half away from zero
 * throughout, both to four decimals and to two.
 */
#include "Money.h"
#include "MoneyTotal.h"

#include <QLocale>
#include <QTest>

#include <limits>

class TestMoney : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Units are the amount times 10000, so "1234" is expected as 12340000. In the rows with ok
    // false the units are a filler, because parse() compares them only when a value came back.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("units");
        QTest::newRow("integer") << "1234" << true << qint64(12340000);
        QTest::newRow("decimal text from the server") << "1234.5600" << true << qint64(12345600);
        QTest::newRow("thousands") << "1,000,000.00" << true << qint64(10000000000);
        QTest::newRow("negative") << "-250.5" << true << qint64(-2505000);
        QTest::newRow("plus") << "+7" << true << qint64(70000);
        QTest::newRow("spaces") << "  12.3 " << true << qint64(123000);
        QTest::newRow("no-break spaces") << QStringLiteral("\u00A000\u00A0") << true << qint64(0);
        QTest::newRow("tab and new line") << "\t5\n" << true << qint64(50000);
        QTest::newRow("leading point") << ".5" << true << qint64(5000);
        QTest::newRow("zero") << "0" << true << qint64(0);
        // 0.00005 is half a unit and goes up to 1; the next rows show 0.4999 of a unit dropping to
        // 0 and minus half a unit going to -1.
        QTest::newRow("fifth decimal rounds up") << "0.00005" << true << qint64(1);
        QTest::newRow("fifth decimal rounds down") << "0.00004999" << true << qint64(0);
        QTest::newRow("negative half away from zero") << "-0.00005" << true << qint64(-1);
        QTest::newRow("sum of decimals from the server") << "12.345678900" << true << qint64(123457);
        QTest::newRow("largest column value") << "99999999999999.9999" << true << qint64(999999999999999999);
        // Fifteen digits would make 10^18 units, which a qint64 still holds, so it is the column's
        // limit and not the integer type's that refuses this text.
        QTest::newRow("too large for the column") << "100000000000000" << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("letters") << "abc" << false << qint64(0);
        QTest::newRow("exponent") << "1e20" << false << qint64(0);
        QTest::newRow("two points") << "1.2.3" << false << qint64(0);
        QTest::newRow("minus alone") << "-" << false << qint64(0);
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, units);
        const auto m = Money::parse(text);
        // A failed QCOMPARE leaves the function, so the dereference below it is reached with a
        // value present whenever ok is true.
        QCOMPARE(m.has_value(), ok);
        if (ok) QCOMPARE(m->units(), units);
        // The server's bytes are read by the Latin-1 entry point: it must read alike.
        const QByteArray latin1 = text.toLatin1();
        // The view does not own its bytes; the named QByteArray above keeps them alive during the
        // call.
        const auto server = Money::parse(QLatin1StringView(latin1));
        QCOMPARE(server.has_value(), ok);
        if (ok) QCOMPARE(server->units(), units);
    }

    void faults_data()
    {
        using F = Money::Fault;
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxDecimals");
        QTest::addColumn<F>("fault");
        // The largest int stands for no limit on decimals: extra ones are then rounded instead of
        // being reported as TooManyDecimals.
        const int any = std::numeric_limits<int>::max();
        QTest::newRow("amount") << "-1,234.56" << 2 << F::None;
        QTest::newRow("largest column value") << "99999999999999.9999" << any << F::None;
        // Leading zeros do not count towards the fourteen digits: this text has sixteen
        // characters, two of them zeros in front.
        QTest::newRow("fourteen digits after leading zeros") << "0099999999999999" << any << F::None;
        QTest::newRow("empty") << "" << any << F::Empty;
        QTest::newRow("blanks only") << "  \t" << any << F::Empty;
        QTest::newRow("minus alone") << "-" << any << F::NoDigits;
        QTest::newRow("point alone") << "." << any << F::NoDigits;
        QTest::newRow("separators alone") << "-,." << any << F::NoDigits;
        QTest::newRow("letters") << "12a" << any << F::NotANumber;
        QTest::newRow("exponent") << "1e20" << any << F::NotANumber;
        QTest::newRow("two points") << "1.2.3" << any << F::NotANumber;
        QTest::newRow("separator after the point") << "1.2,3" << any << F::NotANumber;
        QTest::newRow("minus after digits") << "12-" << any << F::NotANumber;
        QTest::newRow("fifteen baht digits") << "100000000000000" << any << F::TooManyBahtDigits;
        // The first problem from the left decides the fault. Here the fifteenth digit comes before
        // the letter; in the next row the letter comes first, so the answer changes to NotANumber.
        QTest::newRow("fifteenth digit before a letter") << "100000000000000x" << any << F::TooManyBahtDigits;
        QTest::newRow("letter before a fifteenth digit") << "x100000000000000" << any << F::NotANumber;
        QTest::newRow("third decimal of two") << "1.234" << 2 << F::TooManyDecimals;
        QTest::newRow("second decimal of two") << "1.23" << 2 << F::None;
        // The fourteen digits pass the digit count, but rounding the fifth decimal gives 10^18
        // units, one more than MaxUnits, so the range has to be tested after rounding.
        QTest::newRow("fifth decimal rounds past the largest")
            << "99999999999999.99995" << any << F::OutOfRange;
    }
    // The comparison with parse is left out for rows with a decimals limit, because parse is given
    // none: "1.234" is a fault at two decimals and still an amount to parse.
    void faults()
    {
        QFETCH(QString, text);
        QFETCH(int, maxDecimals);
        QFETCH(Money::Fault, fault);
        QCOMPARE(Money::check(text, QLocale::c(), maxDecimals), fault);
        // check and parse agree on what is an amount.
        if (maxDecimals == std::numeric_limits<int>::max())
            QCOMPARE(Money::parse(text, QLocale::c()).has_value(), fault == Money::Fault::None);
    }
    void limitsMatchTheColumn()
    {
        // DECIMAL(18,4): 99,999,999,999,999.9999 at most.
        QCOMPARE(Money::MaxBahtDigits, 14);
        // The three constants depend on one another: 10^14 times the scale of 10^4, less one, is
        // MaxUnits. Changing one of them means changing the others.
        QCOMPARE(Money::Scale, qint64(10000));
        QCOMPARE(Money::MaxUnits, qint64(999999999999999999));
    }

    // Display text has grouping and two decimals; decimal text has no grouping and four decimals,
    // so it loses nothing.
    void format_data()
    {
        QTest::addColumn<qint64>("units");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("decimal");
        QTest::newRow("zero") << qint64(0) << "0.00"
                              << "0.0000";
        QTest::newRow("million") << qint64(10000000000) << "1,000,000.00"
                                 << "1000000.0000";
        QTest::newRow("negative") << qint64(-12345678) << "-1,234.57"
                                  << "-1234.5678";
        // One satang is 100 units, so 50 units is exactly half of one and 49 falls just below.
        QTest::newRow("half satang rounds away") << qint64(50) << "0.01"
                                                 << "0.0050";
        QTest::newRow("negative half satang") << qint64(-50) << "-0.01"
                                              << "-0.0050";
        QTest::newRow("just under half") << qint64(49) << "0.00"
                                         << "0.0049";
        QTest::newRow("hundreds") << qint64(9999900) << "999.99"
                                  << "999.9900";
        // 999.9950 becomes 1,000.00, so the separator must be placed after rounding; grouping the
        // unrounded digits would miss it.
        QTest::newRow("thousand boundary") << qint64(9999950) << "1,000.00"
                                           << "999.9950";
        // The display text rounds up to fifteen digits, which parse refuses as an amount. That is
        // why format() makes its round trip through the decimal text.
        QTest::newRow("largest") << qint64(999999999999999999) << "100,000,000,000,000.00"
                                 << "99999999999999.9999";
    }
    void format()
    {
        QFETCH(qint64, units);
        QFETCH(QString, display);
        QFETCH(QString, decimal);
        const Money m = Money::fromUnits(units);
        QCOMPARE(m.toDisplayString(QLocale::c()), display);
        QCOMPARE(m.toDecimalString(), decimal);
        QCOMPARE(Money::parse(m.toDecimalString())->units(), units);
    }

    // mulDiv multiplies before it divides and rounds once, at the end, to whole units. Its result
    // may exceed MaxUnits, as the row "product past 64 bits" expects.
    void arithmetic_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<qint64>("num");
        QTest::addColumn<qint64>("den");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fifteen percent") << "1000000" << qint64(15) << qint64(100) << "150000.0000";
        QTest::newRow("rounds to ten-thousandths") << "0.0001" << qint64(15) << qint64(100) << "0.0000";
        // 10 units times 15 over 100 is 1.5, which rounds to 2 units; the row above has 0.15,
        // which rounds to 0.
        QTest::newRow("half away from zero") << "0.0010" << qint64(15) << qint64(100) << "0.0002";
        QTest::newRow("negative half away") << "-0.0010" << qint64(15) << qint64(100) << "-0.0002";
        QTest::newRow("satang") << "2350000.50" << qint64(15) << qint64(100) << "352500.0750";
        // The product is about 1.5 × 10^19, past the qint64 limit of about 9.22 × 10^18, although
        // the quotient fits easily.
        QTest::newRow("largest no overflow")
            << "99999999999999.9999" << qint64(15) << qint64(100) << "15000000000000.0000";
        // Products past 64 bits, exact and at an exact half.
        QTest::newRow("product past 64 bits")
            << "99999999999999.9999" << qint64(1000001) << qint64(1000000) << "100000099999999.9999";
        // The divisor is twice the multiplier, so the exact quotient is 499999999999999999.5 units
        // and has to round up to 5 × 10^17.
        QTest::newRow("half past 64 bits")
            << "99999999999999.9999" << qint64(1048576) << qint64(2097152) << "50000000000000.0000";
        QTest::newRow("negative half past 64 bits")
            << "-99999999999999.9999" << qint64(1048576) << qint64(2097152) << "-50000000000000.0000";
        // The sign of the divisor carries over to the result: 100000 units over -4 is -25000.
        QTest::newRow("negative divisor") << "10" << qint64(1) << qint64(-4) << "-2.5000";
    }
    void arithmetic()
    {
        QFETCH(QString, amount);
        QFETCH(qint64, num);
        QFETCH(qint64, den);
        QFETCH(QString, expected);
        QCOMPARE(Money::parse(amount)->mulDiv(num, den).toDecimalString(), expected);
    }

    void sumsAreExact()
    {
        // 0.1 added ten thousand times is exactly 1000 here; in binary floating point it is not.
        Money total;
        // A tenth is 1000 units, so ten thousand of them make 10,000,000 units, exactly 1000.0000.
        const Money tenth = *Money::parse("0.1");
        for (int i = 0; i < 10000; ++i)
            total += tenth;
        QCOMPARE(total.toDecimalString(), QStringLiteral("1000.0000"));
        QCOMPARE((*Money::parse("1000000") - *Money::parse("250000")).toDisplayString(QLocale::c()),
                 QStringLiteral("750,000.00"));
    }

    // Totals: exact past the 64-bit range, the server's DECIMAL(40,4) text read whole, and a
    // total too large for any cell held as such rather than as a wrong number.
    void totals_data()
    {
        // The amount in text is added times over to an empty total; decimal and shown are the two
        // texts of the sum.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("times");
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ten of the largest amount") << "99999999999999.9999" << 10 << "999999999999999.9990"
                                                   << "1,000,000,000,000,000.00";
        // In units this is 2^63 - 1, the largest qint64, so the first doubling already needs the
        // wider type.
        QTest::newRow("past 64 bits") << "922337203685477.5807" << 2 << "1844674407370955.1614"
                                      << "1,844,674,407,370,955.16";
        QTest::newRow("negative past 64 bits") << "-922337203685477.5808" << 3 << "-2767011611056432.7424"
                                               << "-2,767,011,611,056,432.74";
        QTest::newRow("a server sum, 34 digits before the point")
            << "1234567890123456789012345678901234.5678" << 1 << "1234567890123456789012345678901234.5678"
            << "1,234,567,890,123,456,789,012,345,678,901,234.57";
        // Parsing still yields a value here: being out of range is a state of the total, shown by
        // its text, and not a failure to parse.
        QTest::newRow("a server sum too large for any total")
            << "123456789012345678901234567890123456.0000" << 1 << MoneyTotal::outOfRangeText()
            << MoneyTotal::outOfRangeText();
        // In units this is 2^127 - 1, so the second addition is the one that passes the limit.
        QTest::newRow("adding past the largest total")
            << "17014118346046923173168730371588410.5727" << 2 << MoneyTotal::outOfRangeText()
            << MoneyTotal::outOfRangeText();
        QTest::newRow("fifth decimal rounds") << "0.00005" << 1 << "0.0001"
                                              << "0.00";
        QTest::newRow("a half satang shows as one") << "-0.005" << 1 << "-0.0050"
                                                    << "-0.01";
        QTest::newRow("zero") << "0" << 3 << "0.0000"
                              << "0.00";
    }
    void totals()
    {
        QFETCH(QString, text);
        QFETCH(int, times);
        QFETCH(QString, decimal);
        QFETCH(QString, shown);
        const QByteArray latin1 = text.toLatin1();
        const auto one = MoneyTotal::parse(QLatin1StringView(latin1));
        QVERIFY(one.has_value());
        MoneyTotal total;
        for (int i = 0; i < times; ++i)
            total += *one;
        QCOMPARE(total.toDecimalString(), decimal);
        // Totals take the decimal point and the group separator directly, where Money takes a
        // QLocale.
        QCOMPARE(total.toDisplayString(QLatin1Char('.'), QStringLiteral(",")), shown);
        QCOMPARE(total.isInRange(), decimal != MoneyTotal::outOfRangeText());
    }

    void totalsRefuseWhatIsNoNumber_data()
    {
        QTest::addColumn<QString>("text");
        // "12,5" is refused because totals take no group separators, unlike Money::parse. Thai
        // digits have no Latin-1 form, so parse sees whatever toLatin1 puts in their place.
        for (const char *t : {"", "-", ".", "1e5", "12,5", "1.2.3", "NaN", "๑๒"})
            QTest::addRow("\"%s\"", t) << QString::fromUtf8(t);
    }
    void totalsRefuseWhatIsNoNumber()
    {
        QFETCH(QString, text);
        const QByteArray latin1 = text.toLatin1();
        QVERIFY(!MoneyTotal::parse(QLatin1StringView(latin1)).has_value());
    }

    // A total back as an amount only when one column could hold it.
    void totalAsAmount()
    {
        // One unit above MaxUnits gives an empty optional, while the largest amount plus its
        // negative gives zero.
        const Money largest = Money::fromUnits(Money::MaxUnits);
        QCOMPARE(MoneyTotal(largest).toMoney(), std::optional<Money>(largest));
        QVERIFY(!(MoneyTotal(largest) + MoneyTotal(Money::fromUnits(1))).toMoney());
        QCOMPARE((MoneyTotal(largest) + MoneyTotal(-largest)).toMoney(), std::optional<Money>(Money()));
    }

    void localeSeparators()
    {
        // German swaps the two separators. In the C locale a comma after the point is a fault, as
        // faults_data() shows, so the locale must reach both parsing and display.
        const QLocale de(QLocale::German);
        QCOMPARE(Money::fromUnits(12345678900).toDisplayString(de), QStringLiteral("1.234.567,89"));
        QCOMPARE(Money::parse(QStringLiteral("1.234,5"), de)->toDecimalString(), QStringLiteral("1234.5000"));
    }
};

// The guiless main creates a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
