#include "Money.h"

#include <QLocale>

namespace {

// Divides rounding half away from zero; den > 0.
std::int64_t divRound(std::int64_t num, std::int64_t den)
{
    std::int64_t q = num / den;
    std::int64_t r = num % den;
    if (r < 0) r = -r;
    if (r >= den - r) q += (num < 0) ? -1 : 1;
    return q;
}

std::uint64_t magnitude(std::int64_t v)
{
    return v < 0 ? std::uint64_t(-(v + 1)) + 1 : std::uint64_t(v);
}

// a * b / den rounded half away from zero, den > 0, through a 128-bit product in two 64-bit
// halves: the compilers the program is built with do not all have a 128-bit integer.
std::int64_t mulDivRound(std::int64_t a, std::int64_t b, std::int64_t den)
{
    const bool negative = (a < 0) != (b < 0);
    const std::uint64_t x = magnitude(a);
    const std::uint64_t y = magnitude(b);
    const std::uint64_t d = std::uint64_t(den);
    const std::uint64_t xl = x & 0xffffffffu, xh = x >> 32, yl = y & 0xffffffffu, yh = y >> 32;
    const std::uint64_t ll = xl * yl, lh = xl * yh, hl = xh * yl, hh = xh * yh;
    const std::uint64_t mid = (ll >> 32) + (lh & 0xffffffffu) + (hl & 0xffffffffu);
    const std::uint64_t lo = (mid << 32) | (ll & 0xffffffffu);
    const std::uint64_t hi = hh + (lh >> 32) + (hl >> 32) + (mid >> 32);
    // Long division, one bit at a time; the remainder stays below d.
    std::uint64_t q = 0;
    std::uint64_t r = 0;
    for (int bit = 127; bit >= 0; --bit) {
        const bool carry = (r >> 63) != 0;
        r = (r << 1) | (((bit >= 64 ? hi >> (bit - 64) : lo >> bit)) & 1u);
        q <<= 1;
        if (carry || r >= d) {
            r -= d;
            q |= 1;
        }
    }
    if (r >= d - r) ++q;
    return std::int64_t(negative ? ~q + 1 : q);
}

// For QStringView and QLatin1StringView alike: typed text and the server's own.
// The same blanks go at both ends whichever view holds the text (QLatin1StringView::trimmed keeps a
// no-break space that QStringView::trimmed takes away).
template <typename View> View trimmedBlanks(View text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && QChar(text[begin]).isSpace())
        ++begin;
    while (end > begin && QChar(text[end - 1]).isSpace())
        --end;
    return text.sliced(begin, end - begin);
}

template <typename View>
std::optional<Money> parseWith(View input, QChar decimalPoint, QChar group, Money::Fault *why = nullptr,
                               int maxDecimals = std::numeric_limits<int>::max())
{
    const auto fail = [why](Money::Fault fault) -> std::optional<Money> {
        if (why) *why = fault;
        return std::nullopt;
    };
    const View text = trimmedBlanks(input);
    if (text.isEmpty()) return fail(Money::Fault::Empty);
    int i = 0;
    bool negative = false;
    if (QChar(text[0]) == QLatin1Char('-') || QChar(text[0]) == QLatin1Char('+')) {
        negative = QChar(text[0]) == QLatin1Char('-');
        ++i;
    }
    std::int64_t units = 0; // at most MaxBahtDigits + Decimals digits: fits
    int intDigits = 0;
    int fracDigits = 0;
    int fracSeen = 0;
    bool inFraction = false;
    int roundDigit = -1; // the fifth decimal, for rounding
    bool anyDigit = false;
    for (; i < text.size(); ++i) {
        const QChar c(text[i]);
        if (c.isDigit() && c.unicode() < 128) {
            const int d = c.unicode() - '0';
            anyDigit = true;
            if (!inFraction) {
                units = units * 10 + d;
                if (units != 0 || d != 0) ++intDigits;
                if (intDigits > Money::MaxBahtDigits) return fail(Money::Fault::TooManyBahtDigits);
            } else if (++fracSeen > maxDecimals) {
                return fail(Money::Fault::TooManyDecimals);
            } else if (fracDigits < Money::Decimals) {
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
            return fail(Money::Fault::NotANumber);
        }
    }
    if (!anyDigit) return fail(Money::Fault::NoDigits);
    for (; fracDigits < Money::Decimals; ++fracDigits)
        units *= 10;
    if (roundDigit >= 5) units += 1;
    if (units > Money::MaxUnits) return fail(Money::Fault::OutOfRange);
    if (why) *why = Money::Fault::None;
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
    if (negative) out += QLatin1Char('-');
    const int n = int(whole.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += group;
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
    return parseWith(QStringView(text), QLatin1Char('.'), QLatin1Char(','));
}

std::optional<Money> Money::parse(QLatin1StringView text)
{
    return parseWith(text, QLatin1Char('.'), QLatin1Char(','));
}

namespace {

QChar decimalPointOf(const QLocale &locale)
{
    const QString dp = locale.decimalPoint();
    return dp.isEmpty() ? QLatin1Char('.') : dp[0];
}

QChar groupSeparatorOf(const QLocale &locale)
{
    const QString gs = locale.groupSeparator();
    return gs.isEmpty() ? QLatin1Char(',') : gs[0];
}

} // namespace

std::optional<Money> Money::parse(const QString &text, const QLocale &locale)
{
    return parseWith(QStringView(text), decimalPointOf(locale), groupSeparatorOf(locale));
}

Money::Fault Money::check(const QString &text, const QLocale &locale, int maxDecimals)
{
    Fault why = Fault::None;
    parseWith(QStringView(text), decimalPointOf(locale), groupSeparatorOf(locale), &why, maxDecimals);
    return why;
}

QString Money::toDecimalString() const
{
    const bool negative = m_units < 0;
    const std::uint64_t mag = negative ? std::uint64_t(-(m_units + 1)) + 1 : std::uint64_t(m_units);
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(mag / Scale)
        .arg(mag % Scale, Decimals, 10, QLatin1Char('0'));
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

QString Money::toDisplayString(QChar decimalPoint, const QString &groupSeparator) const
{
    return format(m_units, decimalPoint, groupSeparator);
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
    return Money(mulDivRound(m_units, num, den));
}

Money Money::roundedToSatang() const
{
    return Money(divRound(m_units, 100) * 100);
}
