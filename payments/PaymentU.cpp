#include "PaymentU.h"

#include "Money.h"
#include "PaymentEditU.h"
#include "TableFacts.h"

namespace {
const QString PaymentSql = QStringLiteral("select * from payments py\n"
                                          "left join projects p on py.project_id = p.project_id\n"
                                          "where pay_date between :d1 and :d2 and py.project_id = :pidx\n");

LedgerSetup paymentLedger()
{
    LedgerSetup s;
    s.objectName = QStringLiteral("PaymentForm");
    s.caption = QStringLiteral("รายละเอียดการจ่ายเงิน");
    s.clientSize = QSize(1107, 708);
    s.listName = QStringLiteral("QryPayment");
    s.listSql = PaymentSql;
    s.listFields = TableFacts::listDefs(
        TableFacts::payments, {"pay_id", "project_id", "pay_to", "pay_date", "pay_detail", "pay_value"});
    s.columns = {
        {QStringLiteral("pay_id"), QStringLiteral("รหัส")},
        {QStringLiteral("pay_date"), QStringLiteral("วันที่จ่าย"), 101},
        {QStringLiteral("pay_to"), QStringLiteral("จ่ายให้"), 253},
        {QStringLiteral("pay_value"), QStringLiteral("มูลค่า"), 150},
        {QStringLiteral("pay_detail"), QStringLiteral("คำอธิบาย"), 311},
    };
    s.sumField = QStringLiteral("pay_value");
    s.searchEntry = QStringLiteral("MnFind");
    s.searchCaption = QStringLiteral("ค้นหา");
    s.exportCaption = QStringLiteral("ส่งออก");
    s.exportFileName = QStringLiteral("รายการจ่าย.xls");
    s.makeDialog = [](TDataModule1 &dataModule, QWidget *parent) {
        return std::make_unique<TPaymentEditForm>(dataModule, parent);
    };
    s.projectField = QStringLiteral("project_id");
    s.dateField = QStringLiteral("pay_date");
    s.presets = {
        {QStringLiteral("pay_to"), QStringLiteral("ผู้รับเหมา")},
        {QStringLiteral("pay_detail"), QStringLiteral("ค่าใช้จ่าย")},
        {QStringLiteral("pay_value"), QVariant::fromValue(Money())},
        {QStringLiteral("pay_user"), QStringLiteral("admin")},
    };
    return s;
}
} // namespace

TPaymentForm::TPaymentForm(TDataModule1 &dataModule, QWidget *parent)
    : TLedgerForm(dataModule, paymentLedger(), parent)
{
}
