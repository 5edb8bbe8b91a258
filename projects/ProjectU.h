#pragma once

#include "ListFormBase.h"

class Dataset;
class QAction;
class TDataModule1;

// The overview of running projects: contract data and money figures per project, with the
// totals received and paid so far and column totals in the footer.
class TProjectForm : public TListForm
{
    Q_OBJECT
public:
    explicit TProjectForm(TDataModule1 &dataModule, QWidget *parent = nullptr);

    Dataset *QryProject = nullptr;
    // Opens "กราฟโครงการ" for the focused project.
    QAction *ActChart = nullptr;

    // The list statement, one line of it per line.
    static const QString ProjectSql;

public Q_SLOTS:
    void ActExportExcelExecute();
    void ActChartExecute();

protected:
    void FormShow() override;
    // Open the project edit dialog (TProjectEditForm), then refresh the list, keeping the
    // focused row.
    void Insert_Data() override;
    void Edit_Data() override;
    // F5: the list read again, keeping the focused row.
    void Load_Data() override;

private:
    TDataModule1 &m_dataModule;
};
