#pragma once

#include "LedgerForm.h"

// The ledger of money received for one project within the shared date range.
class TReceiveForm : public TLedgerForm
{
    Q_OBJECT
public:
    explicit TReceiveForm(TDataModule1 &dataModule, QWidget *parent = nullptr);

    // Set by the launcher before the window is shown.
    qint32 receive_project_id = 0;
    qint32 projectId() const override { return receive_project_id; }

    void MnSearchExecute() { chooseRange(); }
};
