#pragma once

#include "Money.h"
#include "MoneyTotal.h"

#include <QDate>
#include <QMap>
#include <QVector>
#include <QWidget>

// One month of a project's money: what came in, what went out, and the balance (received
// minus paid) from the first month up to and including this one.
struct ChartMonth
{
    QDate month; // the first day of the month
    Money received;
    Money paid;
    MoneyTotal balance; // exact however many months of large sums it adds up
};

// What a month's sums are, keyed by the month's first day.
struct MonthSums
{
    Money received;
    Money paid;
};

// Every month from first to last (any days within them), those without money at 0, with the
// running balance. Sums outside the range are left out.
QVector<ChartMonth> monthSeries(const QDate &first, const QDate &last, const QMap<QDate, MonthSums> &sums);

// A month as the chart's axis shows it: the Thai short month name and the year as dates show it
// ("ม.ค. 2567" under a Thai locale, "ม.ค. 2024" elsewhere).
QString monthLabel(const QDate &month, const QLocale &locale);

// A small chart of money month by month, drawn on QPainter: received and paid as bars, the
// running balance as a line, a reference amount as a dashed line, a few lines of text above
// the plot and a legend. It knows no database.
class MoneyChart : public QWidget
{
    Q_OBJECT
public:
    explicit MoneyChart(QWidget *parent = nullptr);

    void setHeading(const QStringList &lines);
    const QStringList &heading() const { return m_heading; }
    void setMonths(const QVector<ChartMonth> &months);
    const QVector<ChartMonth> &months() const { return m_months; }
    void setReference(const Money &amount, const QString &caption);

    // Draws the whole chart into a rectangle of any device (the widget, a picture to save).
    void paintChart(QPainter &painter, const QRectF &area) const;
    // The chart as a picture of the given size on white.
    QImage picture(const QSize &size) const;

    QSize sizeHint() const override { return QSize(900, 520); }
    QSize minimumSizeHint() const override { return QSize(400, 260); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_heading;
    QVector<ChartMonth> m_months;
    Money m_reference;
    QString m_referenceCaption;
};
