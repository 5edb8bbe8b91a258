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
    // The running projects, or the closed ones (from which a project is reopened).
    enum class Listing { Running, Closed };
    explicit TProjectForm(TDataModule1 &dataModule, QWidget *parent = nullptr,
                          Listing listing = Listing::Running);

    Dataset *QryProject = nullptr;
    // The focused project's statement, "รายงานโครงการ" (StatementView).
    QAction *ActStatement = nullptr;
    // Opens "กราฟโครงการ" for the focused project.
    QAction *ActChart = nullptr;
    // Opens the list of closed projects (running list only).
    QAction *ActClosedProjects = nullptr;

    // The list statement, one line of it per line; the closed projects' differs in its filter.
    static const QString ProjectSql;
    static const QString ClosedProjectSql;

public Q_SLOTS:
    void ActExportExcelExecute();
    void ActChartExecute();
    void ActClosedProjectsExecute();

protected:
    void FormShow() override;
    // Open the project edit dialog (TProjectEditForm), then refresh the list, keeping the
    // focused row.
    void Insert_Data() override;
    void Edit_Data() override;
    // F5: the list read again, keeping the focused row.
    void Load_Data() override;
    // The project's code and name, and its receipts and payments, which stay.
    QString deleteDetail(int row) const override;

private:
    TDataModule1 &m_dataModule;
    Listing m_listing;
};
