#pragma once

#include "ListFormBase.h"

class Dataset;
class TDataModule1;

// The list of payment categories the payment dialog offers: add, rename, delete and export.
class TCategoryForm : public TListForm
{
    Q_OBJECT
public:
    explicit TCategoryForm(TDataModule1 &dataModule, QWidget *parent = nullptr);

    Dataset *QryCategory = nullptr;

    static const QString SqlCategory;

protected:
    void FormShow() override;
    // Runs the list again; shows its own errors.
    void Load_Data() override;
    // Open the category dialog; the list is loaded again only after OK.
    void Insert_Data() override;
    void Edit_Data() override;

private:
    TDataModule1 &m_dataModule;
};
