#pragma once

#include "EditFormBase.h"

class DbCheckBox;
class DbDateEdit;
class DbMemo;
class DbMoneyEdit;
class DbTextEdit;

// Adds a project or changes one. On saving it derives the management value (15 percent of the
// construction price), resets the received value to 0 and writes the balance (price less the
// amount awaited). It closes with the cancel result; the project list refreshes whatever the
// result.
class TProjectEditForm : public TEditForm
{
    Q_OBJECT
public:
    explicit TProjectEditForm(TDataModule1 &dataModule, QWidget *parent = nullptr);

    bool validate() override;

    Dataset *QryProjectEdit = nullptr;
    DbTextEdit *TxtProjectCode = nullptr;
    DbMemo *MemProjectName = nullptr;
    DbDateEdit *DtpStart = nullptr;
    DbDateEdit *DtpEnd = nullptr;
    DbMoneyEdit *TxtProjectValue = nullptr;
    DbTextEdit *TxtClient = nullptr;
    DbMoneyEdit *TxtReceiveValue = nullptr;
    DbMoneyEdit *TxtWaitReceive = nullptr;
    // The project's receipts as the server sums them, beside the stored received value.
    Dataset *QryReceived = nullptr;
    DbMoneyEdit *TxtReceivedSum = nullptr;
    DbCheckBox *ChkClosed = nullptr;

    static const QString SqlProjectEdit;
    static const QString SqlReceived;

protected:
    void showEvent(QShowEvent *event) override;
    void applyComputedFields() override;
    int resultAfterSave() const override { return QDialog::Rejected; }
};
