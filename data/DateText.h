#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

#include <optional>

// Dates as the user sees and types them.
//
// Under a Thai locale a date shows as d/M/yyyy with the Buddhist-Era year (the Christian year plus
// 543), as a Thai desktop shows it; under any other locale as dd/MM/yyyy with the Christian year.
// No month name and no two-digit year appear in a shown date. Stored dates are always Christian
// (QDate): only the text carries a Buddhist-Era year.
//
// Typed text is read as day, month and year (digits with any separators): a four-digit year is
// Buddhist Era under a Thai locale, and in every locale a four-digit year of 2400 or more is Buddhist
// Era (no date kept here lies in Christian 2400 or later); a two-digit year is 25yy BE under a Thai
// locale and 20yy otherwise. A date outside firstDate()..lastDate() once read is no date.
//
// On Windows the system's own short date decides instead (useSystemFormat()): the user's pattern
// with its order and separators, day and month with or without a leading zero as it has them,
// always a four-digit year, Buddhist Era under the Thai Buddhist calendar and Christian Era under
// the Gregorian one; typed dates are read in the same order and era.
//
// The functions take the locale to follow; by default the program's (the system's) locale.
namespace DateText {

// How dates are written and read.
struct Format
{
    enum class Order { DayMonthYear, MonthDayYear, YearMonthDay };
    Order order = Order::DayMonthYear;
    QString firstSeparator = QStringLiteral("/");
    QString secondSeparator = QStringLiteral("/");
    bool dayWithZero = true;   // "03" rather than "3"
    bool monthWithZero = true; // "06" rather than "6"
    bool buddhistEra = false;

    bool operator==(const Format &) const = default;
};

// The rule of a locale: d/M/yyyy in Buddhist Era under Thai, dd/MM/yyyy elsewhere.
Format localeFormat(const QLocale &locale);
// A Windows short date pattern ("dd/MM/yyyy", "d/M/yyyy", "yyyy-MM-dd", "M/d/yy") and calendar
// type (LOCALE_ICALENDARTYPE: 7 the Thai Buddhist calendar, any other Christian years); no
// format when the pattern lacks the day, the month or the year. Month names count as the
// month's number and day names are left out: a shown date holds digits and separators only.
std::optional<Format> windowsFormat(const QString &pattern, int calendarType);
// The format every date follows instead of the locale's rule; none to follow the locale again.
void setSystemFormat(const std::optional<Format> &format);
std::optional<Format> systemFormat();
// On Windows: the user's short date and calendar, as the control panel sets them, become the
// system format. Elsewhere nothing changes. Called once at start-up.
void useSystemFormat();
// What dates under this locale follow: the system format when there is one, else the locale's.
Format formatFor(const QLocale &locale = QLocale());

QString format(const QDate &date, const Format &format);
QDate parse(const QString &text, const Format &format);
// The one place a Christian year becomes the year a format shows (plus 543 in Buddhist Era).
int shownYear(int year, const Format &format);

// The Buddhist-Era year minus the Christian one.
constexpr int BuddhistEraOffset = 543;

// The earliest and the latest date that can be typed, kept and exported as a date.
QDate firstDate();
QDate lastDate();

// Whether dates under this locale carry the Buddhist-Era year (the system format's era on Windows).
bool buddhistEra(const QLocale &locale = QLocale());

// The year as shown for a Christian year: BE under a Thai locale, the same year elsewhere.
int shownYear(int year, const QLocale &locale = QLocale());

// The date as shown ("20/12/2569" under a Thai locale, "20/12/2026" elsewhere); empty for a null
// or invalid date.
QString format(const QDate &date, const QLocale &locale = QLocale());

// The typed text read as a date; a null date when it is empty, unreadable or out of range.
QDate parse(const QString &text, const QLocale &locale = QLocale());

// Thai month names, month 1 to 12: "มกราคม" and its abbreviation "ม.ค.". Empty outside 1..12.
QString monthName(int month);
QString shortMonthName(int month);

// The date with its Thai month name and the year as shown, as printed headings write it:
// "20 ธันวาคม 2569" under a Thai locale, "20 ธันวาคม 2026" elsewhere; empty for a null date.
QString longFormat(const QDate &date, const QLocale &locale = QLocale());

// The warning for a date input whose text is no date: "รูปแบบวันที่ไม่ถูกต้อง: " and the input's
// caption.
QString invalidMessage(const QString &caption);
// The same for the text typed; under a Buddhist-Era format a four-digit year that can only be a
// Christian one (before 2443, the first date's year) is said so: "ปีต้องเป็นพุทธศักราช เช่น 2569"
// with this year.
QString invalidMessage(const QString &caption, const QString &typed, const QLocale &locale = QLocale());

} // namespace DateText
