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

    // For a range of its own (a project's statement) instead of the ledgers' shared one: the
    // inputs start at from and to, and OK keeps the choice here, leaving the shared range as it
    // was.
    void useOwnRange(const QDate &from, const QDate &to);
    QDate chosenFrom() const { return m_from; }
    QDate chosenTo() const { return m_to; }

protected:
    void FormShow() override;
    void BtnOkClick() override;

private:
    TDataModule1 &m_dataModule;
    bool m_ownRange = false;
    QDate m_from;
    QDate m_to;
};
