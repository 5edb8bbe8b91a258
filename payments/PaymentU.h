#pragma once

#include "LedgerForm.h"

// The ledger of money paid out for one project within the shared date range.
class TPaymentForm : public TLedgerForm
{
    Q_OBJECT
public:
    explicit TPaymentForm(TDataModule1 &dataModule, QWidget *parent = nullptr);

    // Set by the launcher before the window is shown.
    qint32 payment_project_id = 0;
    qint32 projectId() const override { return payment_project_id; }

    void Action1Execute() { chooseRange(); }
};
