/*
 * Keeps a month box, a year box and two arrow buttons in step with a calendar, which alone holds
 * the page shown. The controls only ask the calendar for another page; its currentPageChanged
 * signal then sets both boxes through showPage. Years pass through one offset between the
 * calendar's year and the shown one.
 */
#include "CalendarBar.h"

#include "DateText.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>

CalendarBar::CalendarBar(QCalendarWidget *calendar, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    auto *previous = new QToolButton(this);
    previous->setArrowType(Qt::LeftArrow);
    previous->setAccessibleName(QStringLiteral("เดือนก่อนหน้า"));
    previous->setToolTip(previous->accessibleName());
    auto *month = new QComboBox(this);
    month->setObjectName(QStringLiteral("calendarMonth"));
    month->setAccessibleName(QStringLiteral("เดือน"));
    // Months go in from 1 to 12, so an entry's index is its month less one; showPage and the
    // activated handler rely on that.
    for (int m = 1; m <= 12; ++m)
        month->addItem(DateText::monthName(m), m);
    auto *year = new QSpinBox(this);
    year->setObjectName(QStringLiteral("calendarYear"));
    year->setAccessibleName(QStringLiteral("ปี"));
    year->setRange(DateText::shownYear(DateText::firstDate().year()),
                   DateText::shownYear(DateText::lastDate().year()));
    auto *next = new QToolButton(this);
    next->setArrowType(Qt::RightArrow);
    next->setAccessibleName(QStringLiteral("เดือนถัดไป"));
    next->setToolTip(next->accessibleName());
    row->addWidget(previous);
    row->addWidget(month, 1);
    row->addWidget(year);
    row->addWidget(next);

    // Shown year minus calendar year: with Buddhist-Era years it is 543, so 2567 in the box asks
    // for page 2024.
    const int offset = DateText::shownYear(0);
    auto showPage = [=](int y, int m) {
        // Without the blockers, setting the year would emit valueChanged and send a page request
        // back to the calendar.
        const QSignalBlocker b1(month), b2(year);
        month->setCurrentIndex(m - 1);
        year->setValue(y + offset);
    };
    QObject::connect(calendar, &QCalendarWidget::currentPageChanged, this, showPage);
    QObject::connect(month, &QComboBox::activated, calendar,
                     [=](int index) { calendar->setCurrentPage(calendar->yearShown(), index + 1); });
    QObject::connect(year, &QSpinBox::valueChanged, calendar,
                     [=](int y) { calendar->setCurrentPage(y - offset, calendar->monthShown()); });
    QObject::connect(previous, &QToolButton::clicked, calendar, &QCalendarWidget::showPreviousMonth);
    QObject::connect(next, &QToolButton::clicked, calendar, &QCalendarWidget::showNextMonth);
    // The signal comes only when the page changes, so the first page is filled in here.
    showPage(calendar->yearShown(), calendar->monthShown());
}
