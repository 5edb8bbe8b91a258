/*
 * Builds the dialog for one payment on top of the shared ledger dialog. The constructor prepares
 * the payment query and the two list queries, creates the inputs, lays them out and finishes with
 * FormCreate(), which opens the lists and hands them to the combos. That order matters: the inputs
 * bind to a query that must already be there, and the combos must exist before they get their
 * lists. validateTexts() adds the check on the payee and the detail.
 */
#include "PaymentEditU.h"

#include "Inputs.h"
#include "TableFacts.h"
#include "core/DBModule.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>

TPaymentEditForm::TPaymentEditForm(TDataModule1 &dataModule, QWidget *parent)
    : TLedgerEditForm(dataModule, KeyTable::Payments, QStringLiteral("รายละเอียดการจ่ายเงิน"), QSize(688, 376),
                      parent)
{
    setObjectName(QStringLiteral("PaymentEditForm"));
    setNewRecordCaption(QStringLiteral("เพิ่มรายการจ่ายเงิน"));
    // The text has no WHERE of its own, so what replaces &condition has to bring the whole clause.
    // Without a list of names, fieldDefs() declares all the payment columns in table order and
    // keeps their required marks.
    QryPaymentEdit = setupQuery(QStringLiteral("QryPaymentEdit"),
                                QStringLiteral("select * from payments \n&condition\n\n"),
                                TableFacts::fieldDefs(TableFacts::payments));
    // The two lists have datasets of their own, apart from the payment's row, with the dialog as
    // parent.
    QryCategory = new Dataset(dataModule.UniConnection1.get(), this);
    QryCategory->setObjectName(QStringLiteral("QryCategory"));
    QryCategory->setSql(QStringLiteral("select * from category"));
    QryPaymentType = new Dataset(dataModule.UniConnection1.get(), this);
    QryPaymentType->setObjectName(QStringLiteral("QryPaymentType"));
    QryPaymentType->setSql(QStringLiteral("select * from payment_type"));

    setProjectNameHeight(62);
    DatePayment = makeDateInput(QStringLiteral("DatePayment"), QStringLiteral("pay_date"));
    DatePayment->setFixedWidth(200);
    // Both helpers make their input a child of container(), the widget the grid is set on below,
    // and bind it by column name.
    auto text = [this](const QString &name, const QString &field) {
        auto *t = new DbTextEdit(container());
        t->setObjectName(name);
        t->setFont(ledgerInputFont());
        t->bind(QryPaymentEdit, field);
        return t;
    };
    auto pickList = [this](const QString &name, const QString &field) {
        auto *c = new DbLookupCombo(container());
        c->setObjectName(name);
        c->setFont(ledgerInputFont());
        c->bind(QryPaymentEdit, field);
        return c;
    };
    LCCategory = pickList(QStringLiteral("LCCategory"), QStringLiteral("category"));
    TxtPaymentName = text(QStringLiteral("TxtPaymentName"), QStringLiteral("pay_to"));
    TxtRefNo = text(QStringLiteral("TxtRefNo"), QStringLiteral("draw_ref_no"));
    TxtPaymentDetail = text(QStringLiteral("TxtPaymentDetail"), QStringLiteral("pay_detail"));
    CboPaymentType = pickList(QStringLiteral("CboPaymentType"), QStringLiteral("pay_type"));
    SPPaymentMoney = makeAmountInput(QStringLiteral("SPPaymentMoney"), QStringLiteral("pay_value"));

    // Captions stand in columns 0 and 2, inputs in 1 and 3, and a wide input spans 1 to 3. The
    // stretch set below gives spare width to the input columns, not to the captions.
    auto *grid = new QGridLayout(container());
    grid->addWidget(caption(QStringLiteral("รหัสโครงการ"), TxtProjectCodeEdit), 0, 0);
    grid->addWidget(TxtProjectCodeEdit, 0, 1, 1, 3);
    grid->addWidget(MemProjectNameEdit, 1, 1, 1, 3);
    grid->addWidget(caption(QStringLiteral("วันที่จ่าย"), DatePayment), 2, 0);
    grid->addWidget(DatePayment, 2, 1, Qt::AlignLeft);
    grid->addWidget(caption(QStringLiteral("หมวดหมู่"), LCCategory), 2, 2);
    grid->addWidget(LCCategory, 2, 3);
    grid->addWidget(caption(QStringLiteral("จ่ายเงินให้"), TxtPaymentName), 3, 0);
    grid->addWidget(TxtPaymentName, 3, 1);
    grid->addWidget(caption(QStringLiteral("เลขที่ใบเบิก"), TxtRefNo), 3, 2);
    grid->addWidget(TxtRefNo, 3, 3);
    grid->addWidget(caption(QStringLiteral("รายละเอียด"), TxtPaymentDetail), 4, 0);
    grid->addWidget(TxtPaymentDetail, 4, 1, 1, 3);
    grid->addWidget(caption(QStringLiteral("ประเภทการจ่าย"), CboPaymentType), 5, 0);
    grid->addWidget(CboPaymentType, 5, 1);
    grid->addWidget(caption(QStringLiteral("ยอดเงิน"), SPPaymentMoney), 6, 0);
    grid->addWidget(SPPaymentMoney, 6, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    // As a payment is read: when and for what, to whom, the requisition, what, how, how much.
    setKeyboardOrder({TxtProjectCodeEdit, DatePayment, LCCategory, TxtPaymentName, TxtRefNo, TxtPaymentDetail,
                      CboPaymentType, SPPaymentMoney});

    FormCreate();
}

// Both pick lists are filled before the dialog shows; a category added meanwhile in the
// category window is offered because every dialog reads the lists afresh.
void TPaymentEditForm::FormCreate()
{
    QryPaymentType->open();
    QryCategory->open();
    // The payment stores ids, not names: its category column holds a cate_id and its pay_type a
    // payment_type_id, which is how the ledger's joins read them.
    LCCategory->setList(QryCategory, QStringLiteral("cate_id"), QStringLiteral("category"));
    CboPaymentType->setList(QryPaymentType, QStringLiteral("payment_type_id"),
                            QStringLiteral("payment_type_name"));
}

bool TPaymentEditForm::validateTexts()
{
    // The payee is checked first; && stops there when that fails, so the detail is looked at only
    // once the payee is filled in.
    return requireText(TxtPaymentName, QStringLiteral("ผู้รับเงินต้องไม่เป็นค่าว่าง")) &&
           requireText(TxtPaymentDetail, QStringLiteral("คำอธิยายต้องไม่เป็นค่าว่าง"));
}
