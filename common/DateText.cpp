/*
 * Converts between QDate, which holds the Christian year, and the text users see and type, whose
 * year may be Buddhist Era. buddhistEra decides which year the locale shows, and both the
 * formatting functions and parse follow it. parse splits the text into digit groups with
 * readDigits, turns the year into a Christian one and accepts only dates from firstDate to
 * lastDate. Nothing here keeps state; unreadable text gives a null date, and an invalid date
 * formats as an empty string.
 */
#include "DateText.h"

#include <QStringList>

namespace DateText {

namespace {

const char16_t *const kMonthNames[12] = {u"มกราคม",  u"กุมภาพันธ์", u"มีนาคม",    u"เมษายน",
                                         u"พฤษภาคม", u"มิถุนายน",  u"กรกฎาคม",  u"สิงหาคม",
                                         u"กันยายน",  u"ตุลาคม",   u"พฤศจิกายน", u"ธันวาคม"};
const char16_t *const kShortMonthNames[12] = {u"ม.ค.", u"ก.พ.", u"มี.ค.", u"เม.ย.", u"พ.ค.", u"มิ.ย.",
                                              u"ก.ค.", u"ส.ค.", u"ก.ย.", u"ต.ค.",  u"พ.ย.", u"ธ.ค."};

// The first four-digit year that is Buddhist Era in every locale.
constexpr int kFirstEraYear = 2400;

// Reads up to four ASCII digits from t at i; returns the value and the count read.
int readDigits(const QString &t, qsizetype &i, int &count)
{
    int value = 0;
    count = 0;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
        // A fifth digit ends the read with -1, so run-together text such as "20122569" is refused
        // and value never exceeds 9999.
        if (++count > 4) return -1;
        value = value * 10 + (t[i].unicode() - u'0');
        ++i;
    }
    return value;
}

} // namespace

QDate firstDate()
{
    return QDate(1900, 3, 1);
}

QDate lastDate()
{
    // This is the day before kFirstEraYear begins: a date in 2400 shown with its Christian year
    // would be read back by parse as Buddhist Era.
    return QDate(2399, 12, 31);
}

bool buddhistEra(const QLocale &locale)
{
    // The language decides, not the country: an English locale for Thailand gets Christian years.
    return locale.language() == QLocale::Thai;
}

int shownYear(int year, const QLocale &locale)
{
    return buddhistEra(locale) ? year + BuddhistEraOffset : year;
}

QString format(const QDate &date, const QLocale &locale)
{
    if (!date.isValid()) return QString();
    if (buddhistEra(locale))
        return QStringLiteral("%1/%2/%3")
            .arg(date.day())
            .arg(date.month())
            .arg(date.year() + BuddhistEraOffset);
    return QStringLiteral("%1/%2/%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

QDate parse(const QString &text, const QLocale &locale)
{
    const QString t = text.trimmed();
    // Three groups of digits, day, month and year, each pair apart by one or more separators
    // (anything but a digit; "/", "-", "." and spaces as people type them).
    int parts[3] = {0, 0, 0};
    int yearDigits = 0;
    qsizetype i = 0;
    for (int p = 0; p < 3; ++p) {
        if (p > 0) {
            const qsizetype from = i;
            while (i < t.size() && !(t[i] >= u'0' && t[i] <= u'9'))
                ++i;
            // Only text that ends too early gets here, such as "20/12".
            if (i == from) return QDate();
        }
        int count = 0;
        parts[p] = readDigits(t, i, count);
        if (parts[p] < 0 || count == 0) return QDate();
        if (p < 2 && count > 2) return QDate();
        if (p == 2) yearDigits = count;
    }
    if (i != t.size()) return QDate();

    const bool era = buddhistEra(locale);
    int year = parts[2];
    // Under a Thai locale "69" becomes 2500 + 69 - 543 = 2026, elsewhere 2069. The four digits
    // 2569 give 2026 under either, but 2026 typed under a Thai locale gives 1483, which the range
    // check below refuses.
    if (yearDigits == 2)
        year = era ? 2500 + year - BuddhistEraOffset : 2000 + year;
    else if (yearDigits == 4)
        year = (era || year >= kFirstEraYear) ? year - BuddhistEraOffset : year;
    else
        return QDate();

    const QDate d(year, parts[1], parts[0]);
    if (!d.isValid() || d < firstDate() || d > lastDate()) return QDate();
    return d;
}

QString monthName(int month)
{
    return month >= 1 && month <= 12 ? QString::fromUtf16(kMonthNames[month - 1]) : QString();
}

QString shortMonthName(int month)
{
    return month >= 1 && month <= 12 ? QString::fromUtf16(kShortMonthNames[month - 1]) : QString();
}

QString longFormat(const QDate &date, const QLocale &locale)
{
    if (!date.isValid()) return QString();
    return QStringLiteral("%1 %2 %3")
        .arg(date.day())
        .arg(monthName(date.month()))
        .arg(shownYear(date.year(), locale));
}

QString invalidMessage(const QString &caption)
{
    return QStringLiteral("รูปแบบวันที่ไม่ถูกต้อง: ") + caption;
}

} // namespace DateText
