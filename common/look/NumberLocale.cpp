/*
 * Picks a locale that writes 0 to 9, trying the nearest match to the system's first, and makes it
 * the default.
 */
#include "NumberLocale.h"

namespace NumberLocale {

bool writesAsciiDigits(const QLocale &locale)
{
    return locale.zeroDigit() == QLatin1String("0");
}

QLocale choose(const QLocale &system)
{
    if (writesAsciiDigits(system)) return system;
    // Qt's data, not the system's settings: the country's usual digits and separators.
    const QLocale data(system.language(), system.script(), system.territory());
    if (writesAsciiDigits(data)) return data;
    for (const QLocale &l :
         QLocale::matchingLocales(system.language(), QLocale::AnyScript, QLocale::AnyTerritory)) {
        if (writesAsciiDigits(l)) return l;
    }
    QLocale c = QLocale::c();
    // The C locale leaves out group separators by itself; with the options reset, 1234567 is
    // written 1,234,567.
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    return c;
}

void install()
{
    QLocale::setDefault(choose(QLocale::system()));
}

} // namespace NumberLocale
