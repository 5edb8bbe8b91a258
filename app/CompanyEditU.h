#pragma once

#include "EditFormBase.h"

class DbMemo;
class DbTextEdit;

// The company's details that head the printed documents: the one row of the table company,
// added when there is none yet. Name required; a tax id, when given, is the 13 digits of a Thai
// taxpayer number.
class TCompanyEditForm : public TEditForm
{
    Q_OBJECT
public:
    explicit TCompanyEditForm(TDataModule1 &dataModule, QWidget *parent = nullptr);

    // Opens the row (a new one when the table is empty). False after saying why it cannot: the
    // database has no company table (and how to add it), or the row could not be read.
    bool openCompany();

    Dataset *QryCompanyEdit = nullptr;
    DbTextEdit *TxtCompanyName = nullptr;
    DbMemo *MemCompanyAddress = nullptr;
    DbTextEdit *TxtTaxId = nullptr;
    DbTextEdit *TxtPhone = nullptr;

    static const QString SqlCompanyEdit;

protected:
    bool validate() override;

private:
    TDataModule1 &m_module;
};
