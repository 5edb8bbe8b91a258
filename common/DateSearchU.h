#pragma once

#include "ChooserDialog.h"
#include "Inputs.h"

class TDataModule1;

// Asks for the from-date and the to-date the receipt and payment ledgers list.
class TDateSearchForm : public ChooserDialog
{
    Q_OBJECT
public:
    explicit TDateSearchForm(TDataModule1 &dataModule, QWidget *parent = nullptr);

    DbDateEdit *DtpFrom = nullptr;
    DbDateEdit *DtpTo = nullptr;

protected:
    void FormShow() override;
    void BtnOkClick() override;

private:
    TDataModule1 &m_dataModule;
};
