/*
 * Turns text into fixed-point amounts held as a whole number of units, and turns them back into
 * text or scaled amounts, so no arithmetic here passes through floating point except the final
 * conversion to double. The parse overloads and check share one template reader and differ only in
 * separators, the limit on decimals and whether they return the amount or the fault. Output goes
 * two ways: plain decimal text with a point, and display text with a locale's separators. Scaling
 * and rounding go through the two division helpers, which round half away from zero.
 */
#include "Money.h"

#include "MoneyText.h"

#include <QLocale>
#include <QVarLengthArray>

#include <charconv>

namespace {

// Divides rounding half away from zero; den > 0.
std::int64_t divRound(std::int64_t num, std::int64_t den)
{
    // Integer division truncates toward zero, so the remainder's size decides whether to step one
    // further out: -250 / 100 gives q -2 and r 50, and becomes -3.
    std::int64_t q = num / den;
    std::int64_t r = num % den;
    if (r < 0) r = -r;
    // Comparing with den - r asks whether 2 * r >= den without a doubling that could overflow.
    if (r >= den - r) q += (num < 0) ? -1 : 1;
    return q;
}

// a * b / den rounded half away from zero, den > 0, through the exact 128-bit product.
std::int64_t mulDivRound(std::int64_t a, std::int64_t b, std::int64_t den)
{
    const __int128 product = __int128(a) * b;
    __int128 q = product / den;
    __int128 r = product % den;
    if (r < 0) r = -r;
    if (r >= den - r) q += (product < 0) ? -1 : 1;
    return std::int64_t(q);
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

// Reads an optional sign, digits, group separators before the decimal point and decimals, rounding
// beyond the kept ones. With '.' and ',' the text "1,234.56785" gives 12345678 units and a fifth
// decimal of 5, hence 12345679.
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
        // isDigit() also accepts digits of other scripts, such as Thai, for which subtracting '0'
        // would give a wrong value; those end as NotANumber.
        if (c.isDigit() && c.unicode() < 128) {
            const int d = c.unicode() - '0';
            anyDigit = true;
            if (!inFraction) {
                units = units * 10 + d;
                // Leading zeros leave units at 0 and are not counted, so "007" uses one digit of
                // the limit.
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
            // Tested before the group separator, so the decimal point wins if a locale uses one
            // character for both.
            inFraction = true;
        } else if (c == group && !inFraction && c != decimalPoint) {
            continue;
        } else {
            return fail(Money::Fault::NotANumber);
        }
    }
    // Reached by text such as "-" or "." that holds no digit at all.
    if (!anyDigit) return fail(Money::Fault::NoDigits);
    // Missing decimals are filled with zeros: "1.5" arrives as 15 and leaves as 15000.
    for (; fracDigits < Money::Decimals; ++fracDigits)
        units *= 10;
    // Rounds the magnitude before the sign is applied, hence away from zero; the range test
    // follows because this step can pass the maximum.
    if (roundDigit >= 5) units += 1;
    if (units > Money::MaxUnits) return fail(Money::Fault::OutOfRange);
    if (why) *why = Money::Fault::None;
    const auto v = static_cast<std::int64_t>(units);
    return Money::fromUnits(negative ? -v : v);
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
    // The amount is discarded; the reader sets why on success as well as on failure.
    Fault why = Fault::None;
    parseWith(QStringView(text), decimalPointOf(locale), groupSeparatorOf(locale), &why, maxDecimals);
    return why;
}

QByteArray Money::toDecimalBytes() const
{
    const bool negative = m_units < 0;
    // Adding 1 before negating keeps the most negative 64-bit value from overflowing.
    const std::uint64_t mag = negative ? std::uint64_t(-(m_units + 1)) + 1 : std::uint64_t(m_units);
    char text[32];
    char *end = text;
    if (negative) *end++ = '-';
    end = std::to_chars(end, text + sizeof text, mag / Scale).ptr;
    *end++ = '.';
    std::uint64_t fraction = mag % Scale;
    // Written right to left so leading zeros stay: 10500 units give a fraction of 500, written
    // "0500".
    for (int i = Decimals - 1; i >= 0; --i) {
        end[i] = char('0' + fraction % 10);
        fraction /= 10;
    }
    end += Decimals;
    return QByteArray(text, qsizetype(end - text));
}

QString Money::toDecimalString() const
{
    return QString::fromLatin1(toDecimalBytes());
}

QString Money::toDisplayString() const
{
    return toDisplayString(QLocale());
}

QString Money::toDisplayString(const QLocale &locale) const
{
    // The separator is passed as the locale has it, without the comma that parsing falls back on
    // when it is empty.
    return toDisplayString(decimalPointOf(locale), locale.groupSeparator());
}

QString Money::toDisplayString(QChar decimalPoint, const QString &groupSeparator) const
{
    QVarLengthArray<char16_t, 64> buffer(MoneyText::bufferSize(20, groupSeparator.size()));
    char16_t *const end = buffer.data() + buffer.size();
    const char16_t *start = MoneyText::writeBackwards(end, MoneyText::magnitudeOf(m_units), m_units < 0,
                                                      decimalPoint, groupSeparator);
    // The text fills the buffer from its end, so it begins at start; QString copies it before the
    // buffer goes.
    return QString(reinterpret_cast<const QChar *>(start), end - start);
}

double Money::toDouble() const
{
    // Both operands are exact in a double below 2^53, so the quotient is the nearest double.
    return double(m_units) / double(Scale);
}

Money Money::mulDiv(std::int64_t num, std::int64_t den) const
{
    // mulDivRound needs a positive divisor, so the sign moves to the numerator; den must not be
    // zero.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    return Money(mulDivRound(m_units, num, den));
}

Money Money::roundedToSatang() const
{
    // Drops the last two of four decimals: 12350 units (1.2350) become 124 * 100, or 1.24.
    return Money(divRound(m_units, 100) * 100);
}
