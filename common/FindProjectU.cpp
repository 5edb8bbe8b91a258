#include "FindProjectU.h"

#include "BandedHeader.h"
#include "Dataset.h"
#include "ErrorReport.h"
#include "FooterRow.h"
#include "Grid.h"
#include "Icons.h"
#include "Inputs.h"
#include "Looks.h"
#include "SearchPanel.h"
#include "StepProgress.h"
#include "TableFacts.h"
#include "core/DBModule.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

const QString TFindProjectForm::ProjectSql =
    QStringLiteral("select projects.*,if(closed_project=0,'กำลังดำเนินการ','ปิดโครงการ') as project_status "
                   "from projects \n"
                   "&condition\n"
                   "order by project_code");

TFindProjectForm::TFindProjectForm(TDataModule1 &dataModule, QWidget *parent)
    : ChooserDialog(QStringLiteral("ค้นหาโครงการ"), QSize(903, 713), &Icons::findProjectBanner, 151, parent),
      m_dataModule(dataModule)
{
    setObjectName(QStringLiteral("FindProjectForm"));
    QryProject = new Dataset(dataModule.UniConnection1.get(), this);
    QryProject->setSql(ProjectSql);
    QryProject->setFields(
        TableFacts::listDefs(TableFacts::projects,
                             {"project_id", "project_code", "project_name", "client_name", "project_value"}) +
        TableFacts::computedDefs({"project_status"}));

    cxGrid1 = new Grid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->view()->setAccessibleName(QStringLiteral("โครงการ"));
    Looks::apply(cxGrid1, QStringLiteral("VisualStudio2013Light"));
    cxGrid1->setDataset(QryProject);
    cxGrid1->setColumns({
        {QStringLiteral("project_id"), QStringLiteral("รหัส")},
        {QStringLiteral("project_code"), QStringLiteral("เลขที่สัญญา"), 97},
        {QStringLiteral("project_name"), QStringLiteral("โครงการ"), 389},
        {QStringLiteral("project_value"), QStringLiteral("มูลค่าโครงการ"), 96},
        {QStringLiteral("client_name"), QStringLiteral("ผู้ว่าจ้าง"), 129},
        {QStringLiteral("project_status"), QStringLiteral("สถานะโครงการ"), 101},
    });
    // The same search as the ledgers'; typing in the rows finds a project by its code.
    cxGrid1->setSearchPanelVisible(true);
    cxGrid1->setTypeToFindColumn(cxGrid1->model()->columnOf(QStringLiteral("project_code")));
    // "กำลังดำเนินการ" in full; the project's name gives up the width the columns need to fit the
    // dialog, its full text in the tooltip.
    {
        const int status = cxGrid1->model()->columnOf(QStringLiteral("project_status"));
        cxGrid1->ensurePolished();
        const int need =
            cxGrid1->view()->fontMetrics().horizontalAdvance(QStringLiteral("กำลังดำเนินการ")) + 16;
        cxGrid1->header()->resizeSection(status, qMax(cxGrid1->header()->sectionSize(status), need));
        cxGrid1->setShrinkableColumns({QStringLiteral("project_name")}, 120);
    }
    // Nothing is totalled here.
    cxGrid1->footer()->hide();
    body()->addWidget(cxGrid1, 1);
    // The projects come in steps under the progress line, the first screenful at once; the
    // search filters them as they come.
    progressLine()->paceReads(QryProject);
    connect(QryProject, &Dataset::aboutToReset, partialBanner(), &QWidget::hide);
    connect(QryProject, &Dataset::readFinished, this, [this] {
        const QString partial = cxGrid1->partialText();
        partialBanner()->setText(partial);
        partialBanner()->setVisible(!partial.isEmpty());
    });
    // Choosing during the read ends it and then chooses the project focused.
    connect(cxGrid1, &Grid::cellDoubleClicked, this,
            [this] { whenStepOver([this] { cxGrid1DBTableView1CellDblClick(); }); });
    // Enter in the rows, or in the search box, chooses the focused project, as a double-click does.
    Inputs::onEnter(cxGrid1->view(), [this] {
        if (cxGrid1->focusedRow() >= 0) whenStepOver([this] { cxGrid1DBTableView1CellDblClick(); });
    });
    connect(cxGrid1->searchPanel()->edit(), &QLineEdit::returnPressed, this, [this] {
        if (cxGrid1->focusedRow() >= 0) whenStepOver([this] { cxGrid1DBTableView1CellDblClick(); });
    });

    ChkShowAll = new QCheckBox(QStringLiteral("แสดงทั้งหมด"), this);
    ChkShowAll->setObjectName(QStringLiteral("ChkShowAll"));
    body()->addSpacing(6);
    body()->addWidget(ChkShowAll);
    // Toggled during a read, the read ends and the list is read again as the box now says.
    connect(ChkShowAll, &QCheckBox::toggled, this,
            [this] { whenStepOver([this] { ChkShowAllPropertiesEditValueChanged(); }); });

    setTabOrder(cxGrid1->searchPanel()->edit(), cxGrid1->view());
    setTabOrder(cxGrid1->view(), ChkShowAll);
    setTabOrder(ChkShowAll, BtnOk);
    setTabOrder(BtnOk, BtnCancel);
}

void TFindProjectForm::load()
{
    QryProject->setMacro(QStringLiteral("condition"),
                         ChkShowAll->isChecked() ? Condition() : Condition::runningProjects());
    QryProject->open();
}

void TFindProjectForm::FormShow()
{
    cxGrid1->view()->setFocus();
    load();
}

void TFindProjectForm::ChkShowAllPropertiesEditValueChanged()
{
    load();
}

std::optional<qint32> TFindProjectForm::focusedProject() const
{
    const int row = QryProject->isActive() ? cxGrid1->focusedRow() : -1;
    const QVariant id =
        row < 0 ? QVariant() : QryProject->value(row, QryProject->indexOf(QStringLiteral("project_id")));
    if (id.isNull()) return std::nullopt;
    return id.toInt();
}

// With no project focused (an empty list) there is nothing to choose: the dialog stays open
// rather than hand on an id no project has.
void TFindProjectForm::BtnOkClick()
{
    const auto id = focusedProject();
    if (!id) return;
    m_dataModule.Project_selected = *id;
    accept();
}

void TFindProjectForm::cxGrid1DBTableView1CellDblClick()
{
    BtnOkClick();
}
