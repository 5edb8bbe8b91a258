#pragma once

#include "Money.h"

#include <QDate>
#include <QDialog>

class Dataset;
class TDataModule1;
class MoneyChart;
class QPushButton;
class StepProgress;

// The project the chart is of, as the project list holds it.
struct ProjectChartHeader
{
    qint32 id = 0;
    QString code;
    QString name;
    Money price;
    QDate start;
    QDate end;
};

// "กราฟโครงการ": one project's money month by month, from its start to the later of its end and
// its last receipt or payment, received and paid as bars and the running balance as a line,
// with the construction price for reference. The months' sums come from one statement summed
// on the server, read when the window first shows: the server may take a while over a project of
// many rows, and meanwhile the window answers, under a progress line with "ยกเลิก".
class TProjectChartForm : public QDialog
{
    Q_OBJECT
public:
    // Parameters :p1 and :p2, both the project.
    static const QString ChartSql;

    TProjectChartForm(TDataModule1 &dataModule, const ProjectChartHeader &project, QWidget *parent = nullptr);

    Dataset *QryChart = nullptr;
    MoneyChart *Chart = nullptr;
    QPushButton *BtnSavePng = nullptr;
    QPushButton *BtnClose = nullptr;

    // Runs the statement and fills the chart. Throws.
    void Load_Data();
    StepProgress *progressLine() const { return m_step; }
    // Escape or the close box during the read ends it and then closes the window.
    void reject() override;

public Q_SLOTS:
    void BtnSavePngClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    ProjectChartHeader m_project;
    StepProgress *m_step = nullptr;
    bool m_shown = false;
};
