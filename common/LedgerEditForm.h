#pragma once

#include "EditFormBase.h"

class DbDateEdit;
class DbMoneyEdit;
class QLineEdit;
class QPlainTextEdit;

// What the receipt and payment dialogs share: the read-only project header the ledger fills,
// a date and a large amount input, and checks that begin with the date and end with the amount.
// The amount has the focus with its text selected when the dialog opens, and Enter in it saves.
class TLedgerEditForm : public TEditForm
{
    Q_OBJECT
public:
    TLedgerEditForm(TDataModule1 &dataModule, KeyTable table, const QString &caption, QSize clientSize,
                    QWidget *parent = nullptr);

    // The ledger copies its header's project code and name in before showing the dialog.
    void setProjectHeader(const QString &code, const QString &name);

    QLineEdit *TxtProjectCodeEdit = nullptr;
    QPlainTextEdit *MemProjectNameEdit = nullptr;

protected:
    // Names the edit query and gives it its statement and fields.
    Dataset *setupQuery(const QString &name, const QString &sql, const QList<FieldDef> &fields);
    // Creates the date and amount inputs bound to the edit query's fields, in their looks.
    DbDateEdit *makeDateInput(const QString &objectName, const QString &field);
    DbMoneyEdit *makeAmountInput(const QString &objectName, const QString &field);
    void setProjectNameHeight(int pixels);

    bool validate() override;
    // The dialog's own checks between the date and the amount.
    virtual bool validateTexts() { return true; }
    // Shows the warning, moves the focus there and fails the check.
    bool fail(const QString &message, QWidget *focus);
    // Fails with the message when the input's text is empty.
    bool requireText(QLineEdit *input, const QString &message);

private:
    DbDateEdit *m_date = nullptr;
    DbMoneyEdit *m_amount = nullptr;
};

// The 16-pixel "Tahoma" font of the dialogs' inputs.
QFont ledgerInputFont(int pixels = 16);
