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
    DbTextEdit *TxtCategoryName = nullptr;

    static const QString SqlCategoryEdit;

protected:
    bool validate() override;
};
