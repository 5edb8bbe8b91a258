/*
 * Converts dates to text and back, following one Format: the order of day, month and year, the two
 * separators, the zero padding and the era. Calls that take a locale resolve it through formatFor,
 * which prefers the stored system format and otherwise derives one from the locale. That stored
 * format is shared by the whole process, so replacing it changes every later locale-based call.
 * Parsing is looser than formatting about separators and zeros but uses the same order and era,
 * and it answers a null date for text it cannot accept.
 */
#include "DateText.h"

#include <QRegularExpression>
#include <QStringList>

#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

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
        // A fifth digit gives -1, which no accepted group can produce. A missing group gives 0
        // with a count of 0, so the caller has to check both.
        if (++count > 4) return -1;
        value = value * 10 + (t[i].unicode() - u'0');
        ++i;
    }
    return value;
}

// Empty until a format is set. It returns a reference so that setSystemFormat can write through
// it.
std::optional<Format> &systemFormatSlot()
{
    static std::optional<Format> f;
    return f;
}

QString numberText(int value, bool withZero)
{
    return withZero ? QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')) : QString::number(value);
}

} // namespace

Format localeFormat(const QLocale &locale)
{
    Format f;
    if (locale.language() == QLocale::Thai) {
        f.dayWithZero = false;
        f.monthWithZero = false;
        f.buddhistEra = true;
    }
    return f;
}

// Splits the pattern into fields and the text around them: "dd/MM/yyyy" gives the fields "dMy" and
// the texts "", "/", "/", "". A repeated or missing field, or an order other than the three below,
// gives no format.
std::optional<Format> windowsFormat(const QString &pattern, int calendarType)
{
    // The pattern's fields in order and the literal text between them; quoted text is literal.
    QString fields;             // 'd', 'M', 'y' in the order met
    QStringList between{{}};    // literal text before, between and after the fields
    QList<bool> leftOut{false}; // whether a day name or an era stood in that text
    int dayLength = 0, monthLength = 0;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        // An unclosed quote takes the rest of the pattern as literal text.
        if (c == u'\'') {
            const qsizetype end = pattern.indexOf(u'\'', i + 1);
            between.last() += pattern.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? pattern.size() : end + 1;
            continue;
        }
        // The run length tells a day number ("d", "dd") from a day name ("ddd" and longer).
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        if ((c == u'd' && run <= 2) || c == u'M' || c == u'y') {
            if (fields.contains(c)) return std::nullopt;
            fields += c;
            if (c == u'd') dayLength = int(run);
            if (c == u'M') monthLength = int(run);
            // Each field opens a new slot, so between[k] is always the text just before field k,
            // and the last slot is what follows the year, month or day at the end.
            between << QString();
            leftOut << false;
        } else if (c == u'd' || c == u'g') {
            // A day name or an era: left out, with the spaces and commas about it.
            leftOut.last() = true;
        } else {
            between.last() += pattern.mid(i, run);
        }
        i += run;
    }
    if (fields.size() != 3) return std::nullopt;
    Format f;
    if (fields == QLatin1String("dMy"))
        f.order = Format::Order::DayMonthYear;
    else if (fields == QLatin1String("Mdy"))
        f.order = Format::Order::MonthDayYear;
    else if (fields == QLatin1String("yMd"))
        f.order = Format::Order::YearMonthDay;
    else
        return std::nullopt;
    // Only text that held a day name or era is trimmed: "M ddd, d/y" leaves " , " in slot 1, which
    // shrinks to nothing and becomes "/". In "d MMMM yyyy" the spaces stay. The fallback matters
    // because parse needs a non-digit between groups.
    auto separator = [&](int k) {
        QString text = between[k];
        if (leftOut[k]) {
            text = text.trimmed();
            if (text.startsWith(u',')) text = text.mid(1).trimmed();
        }
        return text.isEmpty() ? QStringLiteral("/") : text;
    };
    f.firstSeparator = separator(1);
    f.secondSeparator = separator(2);
    f.dayWithZero = dayLength == 2;
    // Month names count as two digits too, since format writes months only as numbers.
    f.monthWithZero = monthLength != 1;
    constexpr int ThaiBuddhistCalendar = 7; // CAL_THAI
    f.buddhistEra = calendarType == ThaiBuddhistCalendar;
    return f;
}

void setSystemFormat(const std::optional<Format> &format)
{
    systemFormatSlot() = format;
}

std::optional<Format> systemFormat()
{
    return systemFormatSlot();
}

void useSystemFormat()
{
#ifdef Q_OS_WIN
    wchar_t pattern[128] = {};
    wchar_t calendar[16] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SSHORTDATE, pattern, 128) <= 0) return;
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_ICALENDARTYPE, calendar, 16) <= 0) return;
    // A failed query above keeps the format stored before, but a pattern that windowsFormat cannot
    // use clears it, and formatFor then goes by the locale.
    setSystemFormat(
        windowsFormat(QString::fromWCharArray(pattern), QString::fromWCharArray(calendar).toInt()));
#endif
}

Format formatFor(const QLocale &locale)
{
    // A stored system format wins whatever locale is passed.
    if (const auto &f = systemFormatSlot()) return *f;
    return localeFormat(locale);
}

QString format(const QDate &date, const Format &f)
{
    if (!date.isValid()) return QString();
    const QString day = numberText(date.day(), f.dayWithZero);
    const QString month = numberText(date.month(), f.monthWithZero);
    const QString year = QStringLiteral("%1").arg(shownYear(date.year(), f), 4, 10, QLatin1Char('0'));
    switch (f.order) {
    case Format::Order::MonthDayYear:
        return month + f.firstSeparator + day + f.secondSeparator + year;
    case Format::Order::YearMonthDay:
        return year + f.firstSeparator + month + f.secondSeparator + day;
    case Format::Order::DayMonthYear:
        break;
    }
    return day + f.firstSeparator + month + f.secondSeparator + year;
}

QDate firstDate()
{
    return QDate(1900, 3, 1);
}

// Lies just below kFirstEraYear, so a typed year from 2400 up cannot be a Christian year within
// the range.
QDate lastDate()
{
    return QDate(2399, 12, 31);
}

bool buddhistEra(const QLocale &locale)
{
    return formatFor(locale).buddhistEra;
}

int shownYear(int year, const Format &f)
{
    return f.buddhistEra ? year + BuddhistEraOffset : year;
}

int shownYear(int year, const QLocale &locale)
{
    return shownYear(year, formatFor(locale));
}

QString format(const QDate &date, const QLocale &locale)
{
    return format(date, formatFor(locale));
}

QDate parse(const QString &text, const QLocale &locale)
{
    return parse(text, formatFor(locale));
}

QDate parse(const QString &text, const Format &f)
{
    const QString t = text.trimmed();
    // Three groups of digits in the format's order, each pair apart by one or more separators
    // (anything but a digit; "/", "-", "." and spaces as people type them).
    const int yearAt = f.order == Format::Order::YearMonthDay ? 0 : 2;
    int parts[3] = {0, 0, 0};
    int yearDigits = 0;
    qsizetype i = 0;
    for (int p = 0; p < 3; ++p) {
        if (p > 0) {
            const qsizetype from = i;
            while (i < t.size() && !(t[i] >= u'0' && t[i] <= u'9'))
                ++i;
            // A group read successfully stops at a non-digit or at the end of the text, so no
            // progress here means a group is missing, as in "12/5".
            if (i == from) return QDate();
        }
        int count = 0;
        parts[p] = readDigits(t, i, count);
        if (parts[p] < 0 || count == 0) return QDate();
        if (p != yearAt && count > 2) return QDate();
        if (p == yearAt) yearDigits = count;
    }
    // Anything after the third group, even a lone separator, refuses the text.
    if (i != t.size()) return QDate();

    int day = parts[0], month = parts[1];
    if (f.order == Format::Order::MonthDayYear) std::swap(day, month);
    if (f.order == Format::Order::YearMonthDay) {
        month = parts[1];
        day = parts[2];
    }
    int year = parts[yearAt];
    // With the Buddhist Era "67" is 2567, stored as 2024; without it, 2067. Four digits in a
    // Buddhist format always lose the offset, so "2024" becomes 1481 and fails the range check
    // below. In a Christian format "2567" is still taken as 2024. Years of one or three digits are
    // refused.
    if (yearDigits == 2)
        year = f.buddhistEra ? 2500 + year - BuddhistEraOffset : 2000 + year;
    else if (yearDigits == 4)
        year = (f.buddhistEra || year >= kFirstEraYear) ? year - BuddhistEraOffset : year;
    else
        return QDate();

    const QDate d(year, month, day);
    // QDate rejects impossible days such as 31 February; both range ends are accepted.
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

// The order is fixed as day, month name, year, and the month name is Thai for every locale; only
// the era follows the format in use.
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

QString invalidMessage(const QString &caption, const QString &typed, const QLocale &locale)
{
    const Format f = formatFor(locale);
    // Splits on non-digits much as parse does, but without checking the day or month, so the era
    // hint can appear even when those are wrong too.
    const QStringList groups = typed.split(QRegularExpression(QStringLiteral("[^0-9]+")), Qt::SkipEmptyParts);
    if (f.buddhistEra && groups.size() == 3) {
        const QString year = groups[f.order == Format::Order::YearMonthDay ? 0 : 2];
        // A four-digit year before the first date's Buddhist year is a Christian one typed by habit.
        const int firstEraYear = firstDate().year() + BuddhistEraOffset;
        // The limit is 1900 plus the offset, 2443: a typed "2024" gets the hint with the current
        // Buddhist year as its example, while "2567" gets the general message.
        if (year.size() == 4 && year.toInt() < firstEraYear)
            return QStringLiteral("ปีต้องเป็นพุทธศักราช เช่น %1")
                .arg(QDate::currentDate().year() + BuddhistEraOffset);
    }
    return invalidMessage(caption);
}

} // namespace DateText
