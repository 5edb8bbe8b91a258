#pragma once

#include "Money.h"

#include <QLatin1StringView>
#include <QMetaType>
#include <QString>
#include <optional>

#if !defined(__SIZEOF_INT128__)
#error "sums of amounts need a compiler with a 128-bit integer"
#endif

// A sum of amounts, exact at any size a list can reach: ten-thousandths in 128 bits, so even
// 10^19 amounts of the largest DECIMAL(18,4) value add up without loss. The server's own sums
// (DECIMAL(40,4)) are read whole into it. A sum larger still, which no screen cell could show
// truthfully, is held as out of range and shown as such, never as a wrong number.
class MoneyTotal
{
public:
    using Units = __int128;

    constexpr MoneyTotal() = default;
    // An amount is a total of one: for adding and comparing.
    constexpr MoneyTotal(Money amount) : m_units(amount.units()) {}
    static constexpr MoneyTotal outOfRange()
    {
        MoneyTotal t;
        t.m_inRange = false;
        return t;
    }

    // The server's decimal text ("-123.4500", digits beyond the fourth decimal rounded half away
    // from zero); nothing for text that is no number, an out-of-range total for one too large.
    static std::optional<MoneyTotal> parse(QLatin1StringView text);

    constexpr bool isInRange() const { return m_inRange; }
    constexpr Units units() const { return m_units; }
    // The total as an amount, when it is one a DECIMAL(18,4) column could hold.
    std::optional<Money> toMoney() const;

    MoneyTotal &operator+=(MoneyTotal other);
    friend MoneyTotal operator+(MoneyTotal a, MoneyTotal b) { return a += b; }
    MoneyTotal &operator-=(MoneyTotal other);
    friend MoneyTotal operator-(MoneyTotal a, MoneyTotal b) { return a -= b; }
    MoneyTotal operator-() const { return MoneyTotal() -= *this; }
    friend constexpr bool operator==(MoneyTotal a, MoneyTotal b)
    {
        return a.m_inRange == b.m_inRange && (!a.m_inRange || a.m_units == b.m_units);
    }

    // "1234.5600", or the out-of-range text.
    QString toDecimalString() const;
    // Rounded to satang, with the given separators, leading minus; or the out-of-range text.
    QString toDisplayString(QChar decimalPoint, const QString &groupSeparator) const;
    QString toDisplayString() const;
    // The nearest double, for formats that store binary numbers; only when in range.
    double toDouble() const;

    // What a cell shows for a total too large to be shown.
    static QString outOfRangeText();

private:
    Units m_units = 0;
    bool m_inRange = true;
};

Q_DECLARE_METATYPE(MoneyTotal)
