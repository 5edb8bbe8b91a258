#pragma once

#include <QLocale>

// The one place that decides how the program writes numbers. Every number it shows or prints
// (amounts, spin boxes, the calendar, the chart's scale, page numbers, dates) is written with
// the digits 0 to 9, as a Thai office writes amounts, whatever the system's digit setting: Qt
// takes a Windows user's native digits (Thai ones under a Thai desktop) into the system locale.
namespace NumberLocale {

// The locale numbers follow for a system locale: that locale itself when it writes 0 to 9;
// otherwise Qt's own data for its language and country, or another country of its language,
// that does; otherwise the C locale with thousands separators.
QLocale choose(const QLocale &system);

// Makes choose(QLocale::system()) the program's default locale (QLocale()), which every widget
// created afterwards and every text the program writes follows. Called once at start-up.
void install();

// Whether the locale writes the digits 0 to 9.
bool writesAsciiDigits(const QLocale &locale);

} // namespace NumberLocale
