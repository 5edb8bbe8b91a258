/*
 * Reads, sums and prints ten-thousandths kept in a signed 128-bit integer, with an out-of-range
 * state beside the number. A parsed text, an addition or a subtraction that does not fit enters
 * that state, and every sum it then joins stays in it. Text is built from the unsigned magnitude
 * and the sign is put on separately.
 */
#include "MoneyTotal.h"

#include "MoneyText.h"

#include <QVarLengthArray>

#include <QLocale>
#include <limits>

namespace {

using Unsigned = unsigned __int128;

constexpr Unsigned MaxMagnitude = Unsigned(std::numeric_limits<__int128>::max());

Unsigned magnitude(__int128 v)
{
    // The 128-bit minimum has no positive counterpart, so one is added before negating and again
    // after: -5 becomes 4, then 5.
    return v < 0 ? Unsigned(-(v + 1)) + 1 : Unsigned(v);
}

QString digitsOf(Unsigned v)
{
    // A 128-bit value has at most 39 decimal digits; they are filled in from the back.
    char buffer[48];
    int at = sizeof buffer;
    do {
        buffer[--at] = char('0' + int(v % 10));
        v /= 10;
    } while (v != 0);
    return QString::fromLatin1(buffer + at, int(sizeof buffer) - at);
}

} // namespace

std::optional<MoneyTotal> MoneyTotal::parse(QLatin1StringView input)
{
    const QLatin1StringView text = input.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+'))) {
        negative = text[0] == QLatin1Char('-');
        ++i;
    }
    Unsigned units = 0;
    bool overflow = false;
    bool anyDigit = false;
    bool inFraction = false;
    int fracDigits = 0;
    int roundDigit = -1;
    auto push = [&](int d) {
        // After an overflow the scan still goes on, so a bad character further along gives nothing
        // rather than an out-of-range total.
        if (overflow) return;
        // Tested before multiplying, because the product itself could wrap around.
        if (units > (MaxMagnitude - Unsigned(d)) / 10)
            overflow = true;
        else
            units = units * 10 + Unsigned(d);
    };
    for (; i < text.size(); ++i) {
        const char c = text[i].toLatin1();
        if (c >= '0' && c <= '9') {
            anyDigit = true;
            if (!inFraction || fracDigits < 4) {
                push(c - '0');
                if (inFraction) ++fracDigits;
            } else if (roundDigit < 0) {
                // Only the fifth decimal decides the rounding; later digits are dropped.
                // "12.34567" leaves 123456 units and a 7 here, which makes 123457.
                roundDigit = c - '0';
            }
        } else if (c == '.' && !inFraction) {
            inFraction = true;
        } else {
            return std::nullopt;
        }
    }
    if (!anyDigit) return std::nullopt;
    // Brings a short fraction up to ten-thousandths: "12.5" has pushed 125 and becomes 125000.
    for (; fracDigits < 4; ++fracDigits)
        push(0);
    if (roundDigit >= 5 && !overflow) {
        if (units == MaxMagnitude)
            overflow = true;
        else
            units += 1;
    }
    if (overflow) return outOfRange();
    MoneyTotal t;
    t.m_units = negative ? -__int128(units) : __int128(units);
    return t;
}

std::optional<Money> MoneyTotal::toMoney() const
{
    if (!m_inRange || m_units > Money::MaxUnits || m_units < -Money::MaxUnits) return std::nullopt;
    return Money::fromUnits(std::int64_t(m_units));
}

MoneyTotal &MoneyTotal::operator+=(MoneyTotal other)
{
    // The builtin leaves a wrapped sum in m_units on overflow, so the whole object is replaced,
    // not just its flag.
    if (!m_inRange || !other.m_inRange || __builtin_add_overflow(m_units, other.m_units, &m_units))
        *this = outOfRange();
    return *this;
}

MoneyTotal &MoneyTotal::operator-=(MoneyTotal other)
{
    if (!m_inRange || !other.m_inRange || __builtin_sub_overflow(m_units, other.m_units, &m_units))
        *this = outOfRange();
    return *this;
}

QString MoneyTotal::toDecimalString() const
{
    if (!m_inRange) return outOfRangeText();
    const Unsigned mag = magnitude(m_units);
    QString out = m_units < 0 ? QStringLiteral("-") : QString();
    out += digitsOf(mag / 10000);
    out += QLatin1Char('.');
    const QString frac = digitsOf(mag % 10000);
    // Restores the leading zeros lost in digitsOf: 10050 units give "1" and "50", written as
    // "1.0050".
    out += QString(4 - frac.size(), QLatin1Char('0')) + frac;
    return out;
}

QString MoneyTotal::toDisplayString(QChar decimalPoint, const QString &groupSeparator) const
{
    if (!m_inRange) return outOfRangeText();
    QVarLengthArray<char16_t, 96> buffer(MoneyText::bufferSize(39, groupSeparator.size()));
    char16_t *const end = buffer.data() + buffer.size();
    const char16_t *start =
        MoneyText::writeBackwards(end, magnitude(m_units), m_units < 0, decimalPoint, groupSeparator);
    return QString(reinterpret_cast<const QChar *>(start), end - start);
}

QString MoneyTotal::toDisplayString() const
{
    const QLocale locale;
    const QString dp = locale.decimalPoint();
    return toDisplayString(dp.isEmpty() ? QLatin1Char('.') : dp[0], locale.groupSeparator());
}

double MoneyTotal::toDouble() const
{
    // Zero here also stands for out of range, so callers tell the two apart with isInRange().
    if (!m_inRange) return 0;
    // Whole baht and the fraction apart, so the fraction keeps its digits for every total a
    // double can carry.
    const __int128 whole = m_units / 10000;
    // Division truncates toward zero, so both parts carry the sign: -12345 splits into -1 and
    // -2345, giving -1.2345.
    const __int128 frac = m_units % 10000;
    return double(whole) + double(frac) / 10000.0;
}

QString MoneyTotal::outOfRangeText()
{
    return QStringLiteral("เกินกว่าที่แสดงได้");
}
