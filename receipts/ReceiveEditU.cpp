/*
 * Lays out the dialog for one receipt on top of the ledger dialog it derives from, which supplies
 * the project code and name inputs, the dataset setup and the makers for date and amount inputs.
 * The inputs added here edit the receive row through QryReceiveEdit.
 */
#include "ReceiveEditU.h"

#include "Inputs.h"
#include "TableFacts.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>

TReceiveEditForm::TReceiveEditForm(TDataModule1 &dataModule, QWidget *parent)
    : TLedgerEditForm(dataModule, KeyTable::Receive, QStringLiteral("แก้ไขรายละเอียดการรับเงิน"), QSize(541, 329),
                      parent)
{
    setObjectName(QStringLiteral("ReceiveEditForm"));
    setNewRecordCaption(QStringLiteral("เพิ่มรายการรับเงิน"));
    // receive_user is declared although it has no input here; the receipt ledger's setup names it
    // as its user field.
    QryReceiveEdit =
        setupQuery(QStringLiteral("QryReceiveEdit"), QStringLiteral("select * from receive\n&condition"),
                   TableFacts::fieldDefs(TableFacts::receive, {"project_id", "receive_date", "receive_value",
                                                               "receive_user", "receive_text"}));

    setProjectNameHeight(89);
    DateReceipt = makeDateInput(QStringLiteral("DateReceipt"), QStringLiteral("receive_date"));
    DateReceipt->setFixedWidth(150);
    TxtReceiveName = new DbTextEdit(container());
    TxtReceiveName->setObjectName(QStringLiteral("TxtReceiveName"));
    TxtReceiveName->setFont(ledgerInputFont());
    TxtReceiveName->bind(QryReceiveEdit, QStringLiteral("receive_text"));
    SPReceiveMoney = makeAmountInput(QStringLiteral("SPReceiveMoney"), QStringLiteral("receive_value"));

    auto *grid = new QGridLayout(container());
    grid->addWidget(caption(QStringLiteral("รหัสโครงการ"), TxtProjectCodeEdit), 0, 0);
    grid->addWidget(TxtProjectCodeEdit, 0, 1);
    // The project name sits under the code without a caption of its own.
    grid->addWidget(MemProjectNameEdit, 1, 1);
    grid->addWidget(caption(QStringLiteral("วันที่รับเงิน"), DateReceipt), 2, 0);
    grid->addWidget(DateReceipt, 2, 1, Qt::AlignLeft);
    grid->addWidget(caption(QStringLiteral("รับเงินค่า"), TxtReceiveName), 3, 0);
    grid->addWidget(TxtReceiveName, 3, 1);
    grid->addWidget(caption(QStringLiteral("ยอดเงิน"), SPReceiveMoney), 4, 0);
    grid->addWidget(SPReceiveMoney, 4, 1);
    grid->setColumnStretch(1, 1);

    // The project name is left out of the keyboard order.
    setKeyboardOrder({TxtProjectCodeEdit, DateReceipt, TxtReceiveName, SPReceiveMoney});
}

// Covers the description only; the date and the amount are not checked here.
bool TReceiveEditForm::validateTexts()
{
    return requireText(TxtReceiveName, QStringLiteral("คำอธิยายต้องไม่เป็นค่าว่าง"));
}
