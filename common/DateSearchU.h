#pragma once

#include "ChooserDialog.h"

class QDateEdit;

// Asks for the from-date and the to-date the receipt and payment ledgers list.
class TDateSearchForm : public ChooserDialog
{
    Q_OBJECT
public:
    explicit TDateSearchForm(QWidget *parent = nullptr);

    QDateEdit *DtpFrom = nullptr;
    QDateEdit *DtpTo = nullptr;

protected:
    void FormShow() override;
    void BtnOkClick() override;
};
