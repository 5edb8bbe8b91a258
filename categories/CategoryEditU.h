#pragma once

#include "EditFormBase.h"

class DbTextEdit;

// Adds or renames one payment category: one name, which must not be empty. Enter in the name
// saves.
class TCategoryEditForm : public TEditForm
{
    Q_OBJECT
public:
    explicit TCategoryEditForm(TDataModule1 &dataModule, QWidget *parent = nullptr);

    Dataset *QryCategoryEdit = nullptr;
    // Another category of the name typed, if any.
    Dataset *QrySameName = nullptr;
    DbTextEdit *TxtCategoryName = nullptr;

    static const QString SqlCategoryEdit;
    static const QString SqlSameName;

protected:
    bool validate() override;
};
