#include "ProjectU.h"

#include "Dataset.h"
#include "ErrorReport.h"
#include "Icons.h"
#include "Money.h"
#include "ProjectChartU.h"
#include "ProjectEditU.h"
#include "StatementView.h"
#include "TableFacts.h"
#include "core/DBModule.h"

#include <QAction>

namespace {
// The list statement over the projects the filter line keeps.
QString projectListSql(const QString &from)
{
    return QStringList{
        QStringLiteral("select p.*,((p.project_value*15)/100) as 15percent"),
        QStringLiteral(",IFNULL((select sum(receive.receive_value) from receive where receive.project_id = "
                       "p.project_id),0) as sum_received_value "),
        QStringLiteral(",IFNULL((select sum(payments.pay_value) from payments where payments.project_id = "
                       "p.project_id),0) as sum_paymented_value"),
        from,
        QStringLiteral("group by p.project_id"),
    }
        .join(QLatin1Char('\n'));
}
} // namespace

const QString TProjectForm::ProjectSql =
    projectListSql(QStringLiteral("from projects p where closed_project = 0"));
const QString TProjectForm::ClosedProjectSql =
    projectListSql(QStringLiteral("from projects p where closed_project <> 0"));

TProjectForm::TProjectForm(TDataModule1 &dataModule, QWidget *parent, Listing listing)
    : TListForm(parent), m_dataModule(dataModule), m_listing(listing)
{
    const bool closed = listing == Listing::Closed;
    setObjectName(closed ? QStringLiteral("ClosedProjectForm") : QStringLiteral("ProjectForm"));
    setWindowTitle(closed ? QStringLiteral("โครงการที่ปิดแล้ว") : QStringLiteral("รายละเอียดโครงการ"));
    setClientSize(1225, 754);

    QryProject = new Dataset(dataModule.UniConnection1.get(), this);
    QryProject->setObjectName(QStringLiteral("QryProject"));
    QryProject->setSql(closed ? ClosedProjectSql : ProjectSql);
    // The table's own columns take the server's types; the computed figures are declared.
    QryProject->setFields(
        TableFacts::computedDefs({"15percent", "sum_received_value", "sum_paymented_value"}));
    setDataset(QryProject);

    setGridKind(Grid::Kind::Banded);
    const QList<GridBand> bands = {
        {QStringLiteral("รหัส"), 25},        {QStringLiteral("รหัสโครงการ"), 0},
        {QStringLiteral("ชื่อโครงการ"), 334}, {QStringLiteral("ผู้ว่าจ้าง"), 0},
        {QStringLiteral("เริ่มสัญญา"), 0},     {QStringLiteral("สิ้นสุดสัญญา"), 64},
        {QStringLiteral("ค่าก่อสร้าง"), 82},   {QStringLiteral("ค่างานที่รับแล้ว"), 137},
        {QStringLiteral("ค่าใช้จ่าย"), 60},    {QStringLiteral("รอรับเงิน"), 76},
        {QStringLiteral("คงเหลือ"), 78},
    };
    const Qt::Alignment centred = Qt::AlignCenter;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const QList<GridColumn> columns = {
        {QStringLiteral("project_id"), QString(), 20, 0, left},
        {QStringLiteral("project_code"), QString(), 80, 1, left},
        {QStringLiteral("project_name"), QString(), 200, 2, left},
        {QStringLiteral("client_name"), QString(), 124, 3, left},
        {QStringLiteral("start_date"), QString(), 56, 4, left},
        {QStringLiteral("end_date"), QString(), 62, 5, left},
        {QStringLiteral("project_value"), QString(), 96, 6, left},
        {QStringLiteral("management_value"), QStringLiteral("15%"), 75, 7, centred},
        {QStringLiteral("sum_received_value"), QStringLiteral("งวดงาน"), 61, 7, centred},
        {QStringLiteral("sum_paymented_value"), QString(), 0, 8, left},
        {QStringLiteral("waiting_receive_value"), QString(), 0, 9, left},
        {QStringLiteral("project_balance"), QString(), 0, 10, left},
    };
    setColumns(columns, bands);
    setFooterSums({QStringLiteral("project_value"), QStringLiteral("management_value"),
                   QStringLiteral("sum_received_value"), QStringLiteral("sum_paymented_value"),
                   QStringLiteral("waiting_receive_value"), QStringLiteral("project_balance")});
    setSearchPanelVisible(false);
    // On a small screen the name and the employer give up width before any amount is cut.
    grid()->setShrinkableColumns({QStringLiteral("project_name"), QStringLiteral("client_name")}, 90);
    grid()->setCodeColumns({QStringLiteral("project_code")});
    // Narrower than its columns, the list keeps which project a row is on the left.
    grid()->setFrozenColumns(
        {QStringLiteral("project_id"), QStringLiteral("project_code"), QStringLiteral("project_name")});
    setGridCaption(QStringLiteral("โครงการ"));

    setHandler(ActionKind::Export, [this] { ActExportExcelExecute(); });
    // A project added from the closed ones would be running, so not listed there.
    if (!closed)
        addEntry(QStringLiteral("MnAddProject"), action(ActionKind::Add), QStringLiteral("เพิ่มโครงการ"));
    // The edit action's own name is an identifier; the clerk reads what it does.
    addEntry(QStringLiteral("MnEditProject"), action(ActionKind::Edit), QStringLiteral("แก้ไขโครงการ"));
    addEntry(QStringLiteral("MnDeleteProject"), action(ActionKind::Delete), QStringLiteral("ลบโครงการ"));
    addEntry(QStringLiteral("MnExport"), action(ActionKind::Export), QStringLiteral("ส่งออกExcel"));
    addEntry(QStringLiteral("MnPrint"), action(ActionKind::Print), QStringLiteral("พิมพ์"));
    addEntry(QStringLiteral("MnPdf"), action(ActionKind::Pdf), QStringLiteral("บันทึกเป็น PDF"));
    ActStatement = StatementView::addEntry(*this, dataModule, [this] {
        if (!hasFocusedRow()) return qint32(0);
        return QryProject->value(grid()->focusedRow(), QryProject->indexOf(QStringLiteral("project_id")))
            .toInt();
    });
    ActChart = new QAction(Icons::icon(Icon::Chart), QStringLiteral("ActChart"), this);
    ActChart->setObjectName(QStringLiteral("ActChart"));
    connect(ActChart, &QAction::triggered, this, &TProjectForm::ActChartExecute);
    addEntry(QStringLiteral("MnChart"), ActChart, QStringLiteral("กราฟ"));
    if (!closed) {
        ActClosedProjects = new QAction(Icons::icon(Icon::Search), QStringLiteral("ActClosedProjects"), this);
        ActClosedProjects->setObjectName(QStringLiteral("ActClosedProjects"));
        connect(ActClosedProjects, &QAction::triggered, this, &TProjectForm::ActClosedProjectsExecute);
        addEntry(QStringLiteral("MnClosedProjects"), ActClosedProjects, QStringLiteral("โครงการที่ปิดแล้ว"));
    }
    addEntry(QStringLiteral("MnClose"), action(ActionKind::Close), QStringLiteral("ปิด"));
    setPdfFileName(QStringLiteral("โครงการ.pdf"));
    setDeleteNaming({QStringLiteral("project_code"), QStringLiteral("project_name")});
}

QString TProjectForm::deleteDetail(int row) const
{
    QString detail = TListForm::deleteDetail(row);
    // The project's receipts and payments stay in their tables; the clerk is told so first.
    Dataset counts(m_dataModule.UniConnection1.get());
    counts.setSql(QStringLiteral("select (select count(*) from receive where project_id = :r) as receipts, "
                                 "(select count(*) from payments where project_id = :p) as payments"));
    counts.setFields({{.name = QStringLiteral("receipts"), .type = FieldType::BigInt, .readOnly = true},
                      {.name = QStringLiteral("payments"), .type = FieldType::BigInt, .readOnly = true}});
    const QVariant id = QryProject->value(row, QryProject->indexOf(QStringLiteral("project_id")));
    counts.setParam(QStringLiteral("r"), id);
    counts.setParam(QStringLiteral("p"), id);
    counts.open();
    const qlonglong receipts = counts.value(0, counts.indexOf(QStringLiteral("receipts"))).toLongLong();
    const qlonglong payments = counts.value(0, counts.indexOf(QStringLiteral("payments"))).toLongLong();
    if (receipts > 0 || payments > 0)
        detail += QStringLiteral("\nโครงการนี้มีรายการรับเงิน %1 รายการ และรายการจ่ายเงิน %2 รายการ "
                                 "ซึ่งจะยังคงอยู่ในฐานข้อมูล")
                      .arg(receipts)
                      .arg(payments);
    return detail;
}

void TProjectForm::FormShow()
{
    QryProject->open();
}

void TProjectForm::Load_Data()
{
    QryProject->refresh();
}

void TProjectForm::ActExportExcelExecute()
{
    if (isBusy()) return;
    guarded(this, [this] { exportShown(); });
}

void TProjectForm::ActClosedProjectsExecute()
{
    guarded(this, [this] {
        TProjectForm closed(m_dataModule, this, Listing::Closed);
        closed.exec();
        // A project reopened there is running again.
        QryProject->refresh();
    });
}

void TProjectForm::ActChartExecute()
{
    if (isBusy()) return;
    guarded(this, [this] {
        if (!hasFocusedRow()) return;
        const int row = grid()->focusedRow();
        auto field = [&](const char *name) {
            return QryProject->value(row, QryProject->indexOf(QLatin1String(name)));
        };
        ProjectChartHeader project;
        project.id = field("project_id").toInt();
        project.code = field("project_code").toString();
        project.name = field("project_name").toString();
        project.price = field("project_value").value<Money>();
        project.start = field("start_date").toDate();
        project.end = field("end_date").toDate();
        // The chart reads its months once it shows.
        TProjectChartForm chart(m_dataModule, project, this);
        chart.exec();
    });
}

void TProjectForm::Insert_Data()
{
    // Whatever the dialog answers (it closes with the cancel result after saving), the list is
    // refreshed.
    TProjectEditForm dlg(m_dataModule, this);
    // A dialog that could not open has said why; the list, which would only fail the same way
    // again, stays as it is.
    if (!dlg.openNew()) return;
    dlg.query()->setFieldValue(QStringLiteral("closed_project"), 0);
    dlg.exec();
    QryProject->refresh();
    // The new project takes the focus, so the clerk sees what was added.
    focusSavedRow(dlg.savedKey());
}

void TProjectForm::Edit_Data()
{
    if (!hasFocusedRow()) return;
    const QVariant id =
        QryProject->value(grid()->focusedRow(), QryProject->indexOf(QStringLiteral("project_id")));
    TProjectEditForm dlg(m_dataModule, this);
    if (!dlg.openExisting(id.toInt())) {
        // The row someone else deleted leaves the list; any other failure has said why.
        if (dlg.rowMissing()) QryProject->refresh();
        return;
    }
    dlg.exec();
    // Afterwards the list is refreshed (a row deleted meanwhile goes), keeping the focused row.
    QryProject->refresh();
    focusSavedRow(dlg.savedKey());
}
