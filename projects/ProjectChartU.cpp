/*
 * Shows one project's monthly receipts, payments and balance as a chart in a modal dialog and
 * saves the chart as a PNG. The constructor reads nothing: the first showEvent() starts
 * Load_Data(), which runs the query, adds up the totals, settles the range of months and hands the
 * result to the chart. The save button is enabled at the very end of that. A failed or cancelled
 * read closes the dialog through a queued reject(), and both reject() and closeEvent() ask m_step
 * first, which can hold the dialog open.
 */
#include "ProjectChartU.h"

#include "AtomicSave.h"
#include "Dataset.h"
#include "ErrorReport.h"
#include "Errors.h"
#include "GridExport.h"
#include "Looks.h"
#include "MoneyChart.h"
#include "MoneyTotal.h"
#include "StepProgress.h"
#include "core/DBModule.h"

#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QPushButton>
#include <QVBoxLayout>

// Each date is moved back to the first of its month: the 17th less 16 days is the 1st. Receipts
// and payments are summed apart, with 0 in the other's column, and only then brought together,
// since joining the two tables row by row would count amounts several times. A month with 500
// received and 200 paid comes out as one row of 500, 200 and 300. Rows without a date form a group
// whose month is null.
const QString TProjectChartForm::ChartSql =
    QStringLiteral("select month_start, sum(received) as received, sum(paid) as paid,\n"
                   " sum(received) - sum(paid) as balance from (\n"
                   "select receive_date - interval (dayofmonth(receive_date) - 1) day as month_start,\n"
                   " sum(receive_value) as received, 0 as paid\n"
                   " from receive where project_id = :p1 group by 1\n"
                   "union all\n"
                   "select pay_date - interval (dayofmonth(pay_date) - 1) day, 0, sum(pay_value)\n"
                   " from payments where project_id = :p2 group by 1\n"
                   ") money\n"
                   "group by month_start\n"
                   "order by month_start");

namespace {

// A month's sum as the server sends it: an amount, or a total when it is past one amount's range.
MoneyTotal totalOf(const QVariant &v)
{
    // A null sum falls through to value<Money>(), which gives a default Money that then converts
    // to a total.
    if (v.metaType() == QMetaType::fromType<MoneyTotal>()) return v.value<MoneyTotal>();
    return v.value<Money>();
}

} // namespace

TProjectChartForm::TProjectChartForm(TDataModule1 &dataModule, const ProjectChartHeader &project,
                                     QWidget *parent)
    : QDialog(parent), m_project(project)
{
    setObjectName(QStringLiteral("ProjectChartForm"));
    setWindowTitle(QStringLiteral("กราฟโครงการ"));
    setModal(true);
    setSizeGripEnabled(true);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setFont(Looks::tahoma(11));

    QryChart = new Dataset(dataModule.UniConnection1.get(), this);
    QryChart->setObjectName(QStringLiteral("QryChart"));
    QryChart->setSql(ChartSql);

    Chart = new MoneyChart(this);
    BtnSavePng = new QPushButton(QStringLiteral("บันทึกเป็น PNG"), this);
    BtnSavePng->setObjectName(QStringLiteral("BtnSavePng"));
    BtnClose = new QPushButton(QStringLiteral("ปิด"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    BtnClose->setDefault(true);
    connect(BtnSavePng, &QPushButton::clicked, this, &TProjectChartForm::BtnSavePngClick);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::close);
    // Nothing to save until the months are in.
    BtnSavePng->setEnabled(false);
    m_step = new StepProgress(this);
    m_step->paceReads(QryChart);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnSavePng);
    buttons->addWidget(BtnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Chart, 1);
    layout->addWidget(m_step);
    layout->addLayout(buttons);
    setTabOrder(BtnSavePng, BtnClose);
    resize(960, 600);
}

void TProjectChartForm::Load_Data()
{
    QryChart->setParam(QStringLiteral("p1"), m_project.id);
    QryChart->setParam(QStringLiteral("p2"), m_project.id);
    QryChart->open();
    // Months left out would draw a wrong balance: a cancelled read shows no chart.
    if (QryChart->isPartial()) {
        // Queued, so the dialog closes after this call has unwound. The plain return counts as
        // success for guarded(), so the callback in showEvent() does not queue a second reject().
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    const int month = QryChart->indexOf(QStringLiteral("month_start"));
    const int received = QryChart->indexOf(QStringLiteral("received"));
    const int paid = QryChart->indexOf(QStringLiteral("paid"));
    const int balance = QryChart->indexOf(QStringLiteral("balance"));
    QMap<QDate, MonthSums> sums;
    // Totals of every receipt and payment of the project, dated or not, exact at any size.
    MoneyTotal totalReceived, totalPaid, totalBalance;
    for (int r = 0; r < QryChart->rowCount(); ++r) {
        const QVariant &in = QryChart->value(r, received);
        const QVariant &out = QryChart->value(r, paid);
        totalReceived += totalOf(in);
        totalPaid += totalOf(out);
        totalBalance += totalOf(QryChart->value(r, balance));
        // Receipts without a date count in the totals but belong to no month.
        const QDate m = QryChart->value(r, month).toDate();
        // The query gives one row per month, so insert() replaces no earlier entry.
        if (m.isValid()) sums.insert(m, {in.value<Money>(), out.value<Money>()});
    }
    QDate first = m_project.start;
    QDate last = m_project.end;
    // The map is sorted by date, so its first and last keys are the earliest and latest months
    // with money. A project from March to June with a payment in January and a receipt in August
    // gets a range from January to August.
    if (!sums.isEmpty()) {
        // Money dated before the start still belongs in the running balance.
        if (!first.isValid() || sums.firstKey() < first) first = sums.firstKey();
        if (!last.isValid() || sums.lastKey() > last) last = sums.lastKey();
    }
    if (!last.isValid()) last = first;
    Chart->setMonths(monthSeries(first, last, sums));
    Chart->setReference(m_project.price,
                        QStringLiteral("ค่าก่อสร้าง %1").arg(m_project.price.toDisplayString()));
    // These totals include money without a date, so they can differ from what the drawn months add
    // up to.
    Chart->setHeading({
        QStringLiteral("%1  %2").arg(m_project.code, m_project.name),
        QStringLiteral("ค่าก่อสร้าง %1   รับแล้ว %2   จ่ายแล้ว %3   คงเหลือ %4")
            .arg(m_project.price.toDisplayString(), totalReceived.toDisplayString(),
                 totalPaid.toDisplayString(), totalBalance.toDisplayString()),
    });
    BtnSavePng->setEnabled(true);
}

void TProjectChartForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, as when a minimised window is restored;
    // neither they nor a later show may start another read.
    if (m_shown || event->spontaneous()) return;
    m_shown = true;
    StepProgress::startWhenShown(this, [this] {
        // A chart that could not be read has said why; there is nothing to show.
        if (!guarded(this, [this] { Load_Data(); }))
            QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    });
}

void TProjectChartForm::reject()
{
    if (!m_step->holdClose(this)) QDialog::reject();
}

void TProjectChartForm::closeEvent(QCloseEvent *event)
{
    // QDialog::closeEvent() calls reject() on a visible dialog, so a close let through here asks
    // holdClose() a second time.
    if (!m_step->holdClose(this, event)) QDialog::closeEvent(event);
}

void TProjectChartForm::BtnSavePngClick()
{
    guarded(this, [this] {
        GridExport::SaveRequest request = GridExport::saveRequest(QStringLiteral("กราฟโครงการ.png"));
        request.filter = QStringLiteral("ไฟล์ PNG (*.png)");
        request.defaultSuffix = QStringLiteral("png");
        const QString path = GridExport::askSavePath(this, request);
        if (path.isEmpty()) return;
        // The picture takes the larger value in each direction: a chart of 960 by 400 is drawn at
        // 960 by 520.
        const QImage picture = Chart->picture(Chart->size().expandedTo(QSize(900, 520)));
        QString error;
        const bool saved = xls::saveAtomically(
            path,
            [&picture](QIODevice *file, QString *failure) {
                // The format is given outright, so the content is PNG whatever suffix the chosen
                // path has.
                QImageWriter writer(file, "png");
                if (writer.write(picture)) return true;
                *failure = xls::saveFailed(writer.errorString());
                return false;
            },
            &error);
        if (!saved) throw AppError(QStringLiteral("%1\n(%2)").arg(error, QDir::toNativeSeparators(path)));
    });
}
