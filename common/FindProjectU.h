#pragma once

#include "ChooserDialog.h"

#include <optional>

class Dataset;
class Grid;
class QCheckBox;
class TDataModule1;

// The dialog in which the user picks the project whose receipts or payments are shown; the
// chosen project_id goes to the data module's Project_selected.
class TFindProjectForm : public ChooserDialog
{
    Q_OBJECT
public:
    explicit TFindProjectForm(TDataModule1 &dataModule, QWidget *parent = nullptr);

    static const QString ProjectSql;

    Dataset *QryProject = nullptr;
    Grid *cxGrid1 = nullptr;
    QCheckBox *ChkShowAll = nullptr;

    void ChkShowAllPropertiesEditValueChanged();
    void cxGrid1DBTableView1CellDblClick();

protected:
    void FormShow() override;
    void BtnOkClick() override;

private:
    TDataModule1 &m_dataModule;

    void load();
    // The project of the focused row; nothing while no row is focused.
    std::optional<qint32> focusedProject() const;
};
