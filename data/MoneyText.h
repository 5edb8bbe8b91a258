#pragma once

#include <QChar>
#include <QStringView>

#include <cstdint>

// An amount as the program shows it, written without allocating: to whole satang (halves away
// from zero), the baht in groups of three, the decimal point and two digits, and a minus before
// an amount that is not zero once rounded. One writer serves single amounts, sums and the search
// that matches what a cell shows.
namespace MoneyText {

// The characters the text of an amount with magnitude of the given number of digits (in units
// of 1/10000) can take, with group separators of groupSize characters.
constexpr qsizetype bufferSize(int digits, qsizetype groupSize)
{
    return digits + (digits / 3 + 1) * groupSize + 4;
}

// Writes the text of an amount whose magnitude in units of 1/10000 is magnitude, backwards,
// ending just before end; returns where it starts. The buffer before end must hold
// bufferSize(digits of Unsigned, group.size()) characters.
template <class Unsigned>
char16_t *writeBackwards(char16_t *end, Unsigned magnitude, bool negative, QChar decimalPoint,
                         QStringView group)
{
    Unsigned satang = magnitude / 100;
    if (magnitude % 100 >= 50) ++satang;
    char16_t *p = end;
    const int frac = int(satang % 100);
    *--p = char16_t(u'0' + frac % 10);
    *--p = char16_t(u'0' + frac / 10);
    *--p = decimalPoint.unicode();
    Unsigned whole = satang / 100;
    int n = 0;
    do {
        if (n > 0 && n % 3 == 0) {
            for (qsizetype i = group.size(); i-- > 0;)
                *--p = group[i].unicode();
        }
        *--p = char16_t(u'0' + int(whole % 10));
        whole /= 10;
        ++n;
    } while (whole != 0);
    if (negative && satang != 0) *--p = u'-';
    return p;
}

// The magnitude of a signed amount in units, without overflow at the type's minimum.
inline std::uint64_t magnitudeOf(std::int64_t units)
{
    return units < 0 ? std::uint64_t(-(units + 1)) + 1 : std::uint64_t(units);
}

} // namespace MoneyText
