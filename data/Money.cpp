#include "Money.h"

#include <QLocale>

namespace {

// Divides rounding half away from zero; den > 0.
std::int64_t divRound(__int128 num, std::int64_t den)
{
    __int128 q = num / den;
    __int128 r = num % den;
    if (r < 0)
        r = -r;
    if (2 * r >= den)
        q += (num < 0) ? -1 : 1;
    return static_cast<std::int64_t>(q);
}

std::optional<Money> parseWith(const QString &input, QChar decimalPoint, QChar group)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    int i = 0;
    bool negative = false;
    if (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+')) {
        negative = text[0] == QLatin1Char('-');
        ++i;
    }
    __int128 units = 0;
    int intDigits = 0;
    int fracDigits = 0;
    bool inFraction = false;
    int roundDigit = -1; // the fifth decimal, for rounding
    bool anyDigit = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isDigit() && c.unicode() < 128) {
            const int d = c.unicode() - '0';
            anyDigit = true;
            if (!inFraction) {
                units = units * 10 + d;
                if (units != 0 || d != 0)
                    ++intDigits;
                if (intDigits > 14)
                    return std::nullopt;
            } else if (fracDigits < 4) {
                units = units * 10 + d;
                ++fracDigits;
            } else if (roundDigit < 0) {
                roundDigit = d;
            }
        } else if (c == decimalPoint && !inFraction) {
            inFraction = true;
        } else if (c == group && !inFraction && c != decimalPoint) {
            continue;
        } else {
            return std::nullopt;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    for (; fracDigits < 4; ++fracDigits)
        units *= 10;
    if (roundDigit >= 5)
        units += 1;
    if (units > Money::MaxUnits)
        return std::nullopt;
    const auto v = static_cast<std::int64_t>(units);
    return Money::fromUnits(negative ? -v : v);
}

QString format(std::int64_t units, QChar decimalPoint, QString group)
{
    const std::int64_t cents = divRound(units, 100);
    const bool negative = cents < 0;
    const std::uint64_t mag = negative ? std::uint64_t(-(cents + 1)) + 1 : std::uint64_t(cents);
    const QString whole = QString::number(mag / 100);
    QString out;
    out.reserve(whole.size() + whole.size() / 3 + 4);
    if (negative)
        out += QLatin1Char('-');
    const int n = int(whole.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += group;
        out += whole[i];
    }
    out += decimalPoint;
    const int frac = int(mag % 100);
    out += QLatin1Char(char('0' + frac / 10));
    out += QLatin1Char(char('0' + frac % 10));
    return out;
}

} // namespace

std::optional<Money> Money::parse(const QString &text)
{
    return parseWith(text, QLatin1Char('.'), QLatin1Char(','));
}

std::optional<Money> Money::parse(const QString &text, const QLocale &locale)
{
    const QString dp = locale.decimalPoint();
    const QString gs = locale.groupSeparator();
    return parseWith(text, dp.isEmpty() ? QLatin1Char('.') : dp[0], gs.isEmpty() ? QLatin1Char(',') : gs[0]);
}

QString Money::toDecimalString() const
{
    const bool negative = m_units < 0;
    const std::uint64_t mag = negative ? std::uint64_t(-(m_units + 1)) + 1 : std::uint64_t(m_units);
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(mag / Scale)
        .arg(mag % Scale, 4, 10, QLatin1Char('0'));
}

QString Money::toDisplayString() const
{
    return toDisplayString(QLocale());
}

QString Money::toDisplayString(const QLocale &locale) const
{
    const QString dp = locale.decimalPoint();
    return format(m_units, dp.isEmpty() ? QLatin1Char('.') : dp[0], locale.groupSeparator());
}

double Money::toDouble() const
{
    // Both operands are exact in a double below 2^53, so the quotient is the nearest double.
    return double(m_units) / double(Scale);
}

Money Money::mulDiv(std::int64_t num, std::int64_t den) const
{
    if (den < 0) {
        num = -num;
        den = -den;
    }
    return Money(divRound(__int128(m_units) * num, den));
}

Money Money::roundedToSatang() const
{
    return Money(divRound(m_units, 100) * 100);
}
