#pragma once

#include "LedgerEditForm.h"

class DbDateEdit;
class DbMoneyEdit;
class DbTextEdit;

// Records or changes one receipt of money for the project chosen in the receipt ledger.
class TReceiveEditForm : public TLedgerEditForm
{
    Q_OBJECT
public:
    explicit TReceiveEditForm(TDataModule1 &dataModule, QWidget *parent = nullptr);

    Dataset *QryReceiveEdit = nullptr;
    DbDateEdit *DateReceipt = nullptr;
    DbTextEdit *TxtReceiveName = nullptr;
    DbMoneyEdit *SPReceiveMoney = nullptr;

protected:
    bool validateTexts() override;
};
