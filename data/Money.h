#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QMetaType>
#include <QString>
#include <cstdint>
#include <limits>
#include <optional>

class QLocale;

// An exact amount of baht with four decimal places, held as ten-thousandths in 64 bits.
// Amounts come from DECIMAL(18,4) columns as text and go back as text; they never pass
// through floating point.
class Money
{
public:
    // The amount columns are DECIMAL(18,4): fourteen digits before the point, four after.
    static constexpr int MaxBahtDigits = 14;
    static constexpr int Decimals = 4;
    static constexpr std::int64_t Scale = [] {
        std::int64_t n = 1;
        for (int i = 0; i < Decimals; ++i)
            n *= 10;
        return n;
    }();

    constexpr Money() = default;
    static constexpr Money fromUnits(std::int64_t tenThousandths) { return Money(tenThousandths); }
    static constexpr Money fromBaht(std::int64_t baht) { return Money(baht * Scale); }

    // Parses "-1234.5", "1,234.56", "  12 " and similar. Digits beyond the fourth decimal are
    // rounded half away from zero. Returns nothing for anything else or for an amount that does
    // not fit a DECIMAL(18,4) column.
    static std::optional<Money> parse(const QString &text);
    // The same for text as the server sends it (ASCII digits), without making a QString first.
    static std::optional<Money> parse(QLatin1StringView text);
    // Like parse, but for text typed with the locale's separators.
    static std::optional<Money> parse(const QString &text, const QLocale &locale);

    // Why a text is no amount: the first fault met reading it from the left.
    enum class Fault {
        None,
        Empty,             // nothing but blanks
        NoDigits,          // a sign or separators and not one digit yet
        NotANumber,        // a character no amount has, or one in the wrong place
        TooManyBahtDigits, // more than MaxBahtDigits before the point
        TooManyDecimals,   // more decimals than asked for
        OutOfRange,        // rounding took it past the largest amount
    };
    // Reads text as parse(text, locale) does and says what is wrong with it; more than
    // maxDecimals decimals is a fault here instead of being rounded.
    static Fault check(const QString &text, const QLocale &locale,
                       int maxDecimals = std::numeric_limits<int>::max());

    constexpr std::int64_t units() const { return m_units; }
    constexpr bool isZero() const { return m_units == 0; }

    // "1234.5600": the text the database takes without loss.
    QString toDecimalString() const;
    QByteArray toDecimalBytes() const;
    // Thousands separators, exactly two decimals, leading minus (",0.00;-,0.00").
    QString toDisplayString() const;
    QString toDisplayString(const QLocale &locale) const;
    // With separators already taken from a locale: for showing many amounts in a row.
    QString toDisplayString(QChar decimalPoint, const QString &groupSeparator) const;
    // The nearest double: only for writers of formats that store binary numbers (the spreadsheet).
    double toDouble() const;

    // this * num / den, rounded to the nearest ten-thousandth, halves away from zero.
    Money mulDiv(std::int64_t num, std::int64_t den) const;
    // Rounded to whole satang (two decimals), halves away from zero.
    Money roundedToSatang() const;

    friend constexpr Money operator+(Money a, Money b) { return Money(a.m_units + b.m_units); }
    friend constexpr Money operator-(Money a, Money b) { return Money(a.m_units - b.m_units); }
    constexpr Money operator-() const { return Money(-m_units); }
    Money &operator+=(Money o)
    {
        m_units += o.m_units;
        return *this;
    }
    Money &operator-=(Money o)
    {
        m_units -= o.m_units;
        return *this;
    }
    friend constexpr auto operator<=>(Money a, Money b) = default;

    // Largest magnitude a DECIMAL(18,4) column holds: 99,999,999,999,999.9999.
    static constexpr std::int64_t MaxUnits = [] {
        std::int64_t n = Scale;
        for (int i = 0; i < MaxBahtDigits; ++i)
            n *= 10;
        return n - 1;
    }();

private:
    constexpr explicit Money(std::int64_t units) : m_units(units) {}
    std::int64_t m_units = 0;
};

Q_DECLARE_METATYPE(Money)
