/*
 * Declares the payment dialog, which adds to the shared ledger dialog its own queries, its inputs
 * and a check of the texts.
 */
#pragma once

#include "LedgerEditForm.h"

class DbDateEdit;
class DbLookupCombo;
class DbMoneyEdit;
class DbTextEdit;

// Records or changes one payment for the project chosen in the payment ledger.
class TPaymentEditForm : public TLedgerEditForm
{
    Q_OBJECT
public:
    explicit TPaymentEditForm(TDataModule1 &dataModule, QWidget *parent = nullptr);

    Dataset *QryPaymentEdit = nullptr;
    // Sources of the two combos' choices, each opened once per dialog.
    Dataset *QryCategory = nullptr;
    Dataset *QryPaymentType = nullptr;

    DbDateEdit *DatePayment = nullptr;
    DbLookupCombo *LCCategory = nullptr;
    DbTextEdit *TxtPaymentName = nullptr;
    DbTextEdit *TxtRefNo = nullptr;
    DbTextEdit *TxtPaymentDetail = nullptr;
    DbLookupCombo *CboPaymentType = nullptr;
    DbMoneyEdit *SPPaymentMoney = nullptr;

protected:
    void FormCreate();
    bool validateTexts() override;
};
