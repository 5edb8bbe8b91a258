#pragma once

#include "ChooserDialog.h"

class QDateEdit;
class TDataModule1;

// Asks for the from-date and the to-date the receipt and payment ledgers list.
class TDateSearchForm : public ChooserDialog
{
    Q_OBJECT
public:
    explicit TDateSearchForm(TDataModule1 &dataModule, QWidget *parent = nullptr);

    QDateEdit *DtpFrom = nullptr;
    QDateEdit *DtpTo = nullptr;

protected:
    void FormShow() override;
    void BtnOkClick() override;

private:
    TDataModule1 &m_dataModule;
};
