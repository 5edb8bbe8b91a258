#include "BahtText.h"

#include <array>

namespace {

using Unsigned = unsigned __int128;

constexpr std::array<const char16_t *, 10> Digits = {u"ศูนย์", u"หนึ่ง", u"สอง", u"สาม", u"สี่",
                                                     u"ห้า",  u"หก",  u"เจ็ด", u"แปด", u"เก้า"};
// Place names inside a group of six digits, from the units up; a million starts a new group.
constexpr std::array<const char16_t *, 6> Places = {u"", u"สิบ", u"ร้อย", u"พัน", u"หมื่น", u"แสน"};
constexpr unsigned Million = 1000000;

// 1 to 999,999: "ยี่สิบ" for a two in the tens, "สิบ" alone for a one there, and "เอ็ด" for a
// one in the units after a tens digit of the same group.
void appendGroup(QString &out, unsigned group)
{
    std::array<int, 6> d{};
    for (int &digit : d) {
        digit = int(group % 10);
        group /= 10;
    }
    for (int place = 5; place >= 0; --place) {
        const int digit = d[std::size_t(place)];
        if (digit == 0) continue;
        if (place == 1 && digit == 2)
            out += u"ยี่";
        else if (place == 0 && digit == 1 && d[1] != 0)
            out += u"เอ็ด";
        else if (place != 1 || digit != 1)
            out += Digits[std::size_t(digit)];
        out += Places[std::size_t(place)];
    }
}

// Any positive number: each step of a million up says "ล้าน" once more.
void appendNumber(QString &out, Unsigned n)
{
    if (n >= Million) {
        appendNumber(out, n / Million);
        out += u"ล้าน";
    }
    if (const unsigned group = unsigned(n % Million); group != 0) appendGroup(out, group);
}

} // namespace

QString bahtText(MoneyTotal amount)
{
    if (!amount.isInRange()) return MoneyTotal::outOfRangeText();
    const MoneyTotal::Units units = amount.units();
    const Unsigned magnitude = units < 0 ? Unsigned(-(units + 1)) + 1 : Unsigned(units);
    Unsigned satang = magnitude / 100;
    if (magnitude % 100 >= 50) ++satang;
    const Unsigned baht = satang / 100;
    const unsigned cents = unsigned(satang % 100);

    QString out;
    if (satang == 0) return QStringLiteral(u"ศูนย์บาทถ้วน");
    if (units < 0) out += u"ลบ";
    if (baht != 0) {
        appendNumber(out, baht);
        out += u"บาท";
    }
    if (cents == 0) {
        out += u"ถ้วน";
    } else {
        appendGroup(out, cents);
        out += u"สตางค์";
    }
    return out;
}
