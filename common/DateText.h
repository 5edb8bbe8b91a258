#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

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
// The functions take the locale to follow; by default the program's (the system's) locale.
namespace DateText {

// The Buddhist-Era year minus the Christian one.
constexpr int BuddhistEraOffset = 543;

// The earliest and the latest date that can be typed, kept and exported as a date.
QDate firstDate();
QDate lastDate();

// Whether dates under this locale carry the Buddhist-Era year.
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

} // namespace DateText
