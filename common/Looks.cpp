/*
 * Appends a look's style sheet to the widget's own; an empty sheet leaves the widget untouched.
 */
#include "Looks.h"

#include <QWidget>

namespace Looks {

QString styleSheet(const QString &)
{
    return QString();
}

void apply(QWidget *widget, const QString &lookName)
{
    const QString sheet = styleSheet(lookName);
    if (!sheet.isEmpty())
        widget->setStyleSheet(widget->styleSheet() + QLatin1Char('\n') + sheet);
}

} // namespace Looks
