#include "FindProjectU.h"

#include "DBModule.h"
#include "Dataset.h"
#include "ErrorReport.h"
#include "Icons.h"

#include <QCheckBox>
#include <QVBoxLayout>

const QString TFindProjectForm::ProjectSql =
    QStringLiteral("select projects.*,if(closed_project=0,'กำลังดำเนินการ','ปิดโครงการ') as project_status "
                   "from projects \n"
                   "&condition\n"
                   "order by project_code");

TFindProjectForm::TFindProjectForm(QWidget *parent)
    : ChooserDialog(QStringLiteral("ค้นหาโครงการ"), QSize(903, 713), &Icons::findProjectBanner, 151, parent)
{
    setObjectName(QStringLiteral("FindProjectForm"));
    QryProject = new Dataset(DataModule1->UniConnection1.get(), this);
    QryProject->setSql(ProjectSql);
    QryProject->setFields({
        {QStringLiteral("project_id"), FieldType::Integer},
        {QStringLiteral("project_code"), FieldType::Text, 50},
        {QStringLiteral("project_name"), FieldType::Text, 200},
        {QStringLiteral("client_name"), FieldType::Text, 100},
        {QStringLiteral("project_value"), FieldType::Money},
        {QStringLiteral("project_status"), FieldType::Text, 14, false, true},
    });

    auto *gridArea = new QWidget(this);
    body()->addWidget(gridArea, 1);

    ChkShowAll = new QCheckBox(QStringLiteral("แสดงทั้งหมด"), this);
    ChkShowAll->setObjectName(QStringLiteral("ChkShowAll"));
    body()->addSpacing(6);
    body()->addWidget(ChkShowAll);
    connect(ChkShowAll, &QCheckBox::toggled, this,
            [this] { guarded(this, [this] { ChkShowAllPropertiesEditValueChanged(); }); });
}

void TFindProjectForm::load()
{
    QryProject->setMacro(QStringLiteral("condition"),
                         ChkShowAll->isChecked() ? Condition::none() : Condition::runningProjects());
    QryProject->open();
}

void TFindProjectForm::FormShow()
{
    load();
}

void TFindProjectForm::ChkShowAllPropertiesEditValueChanged()
{
    load();
}

std::optional<qint32> TFindProjectForm::focusedProject() const
{
    const QVariant id = QryProject->isActive() ? QryProject->fieldValue(QStringLiteral("project_id")) : QVariant();
    if (id.isNull())
        return std::nullopt;
    return id.toInt();
}

// With no project focused (an empty list) there is nothing to choose: the dialog stays open
// rather than hand on an id no project has.
void TFindProjectForm::BtnOkClick()
{
    const auto id = focusedProject();
    if (!id)
        return;
    DataModule1->Project_selected = *id;
    accept();
}

void TFindProjectForm::cxGrid1DBTableView1CellDblClick()
{
    BtnOkClick();
}
