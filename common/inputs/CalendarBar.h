#pragma once

#include <QWidget>

class QCalendarWidget;

// The calendar's own bar shows the month in Thai and the year as dates are shown (BE under a Thai
// locale), which QCalendarWidget's year box cannot do: previous month, month, year, next month.
class CalendarBar : public QWidget
{
    Q_OBJECT
public:
    CalendarBar(QCalendarWidget *calendar, QWidget *parent);
};
