/*
 * Describes the payment ledger to the shared ledger window: which rows to list, how to show them,
 * which dialog edits one, and how a payment becomes a voucher. paymentLedger() gathers all this in
 * a LedgerSetup that TPaymentForm passes to its base, and paymentVoucher() travels in it as a
 * function taking a connection and a payment's id. Column names link the SQL, the field
 * declarations and the grid, so a renamed column has to change in all of them. The list's date
 * range includes both end days.
 */
#include "PaymentU.h"

#include "Grid.h"
#include "Money.h"
#include "PaymentEditU.h"
#include "TableFacts.h"

namespace {
// The category's and the payment type's names come with the rows; a payment whose category or
// type is gone still lists, with the name empty.
const QString PaymentSql =
    QStringLiteral("select py.*, p.*, c.category as category_name, pt.payment_type_name from payments py\n"
                   "left join projects p on py.project_id = p.project_id\n"
                   "left join category c on c.cate_id = py.category\n"
                   "left join payment_type pt on pt.payment_type_id = py.pay_type\n"
                   "where pay_date between :d1 and :d2 and py.project_id = :pidx\n"
                   "order by py.pay_date, py.pay_id\n");

// One payment for its voucher, with its project, category and type by name.
const QString PaymentVoucherSql = QStringLiteral(
    "select py.pay_id, py.pay_date, py.pay_to, py.pay_detail, py.pay_value, py.pay_user, py.draw_ref_no,\n"
    "c.category, pt.payment_type_name, p.project_code, p.project_name from payments py\n"
    "left join projects p on py.project_id = p.project_id\n"
    "left join category c on c.cate_id = py.category\n"
    "left join payment_type pt on pt.payment_type_id = py.pay_type\n"
    "where py.pay_id = :id");

Voucher paymentVoucher(Connection &connection, qint32 id)
{
    // One type for each column of PaymentVoucherSql, in its order: the eleven run from pay_id at 0
    // to project_name at 10, with the date at 1 and the amount at 4. The indexes below count the
    // same way, so a column put into the middle of the query shifts those after it.
    QVector<FieldType> types(11, FieldType::Text);
    types[1] = FieldType::Date;
    types[4] = FieldType::Money;
    const Row r = voucherRow(connection, PaymentVoucherSql, id, types,
                             QStringLiteral("ไม่พบรายการจ่ายเลขที่ %1 ในฐานข้อมูลแล้ว").arg(id));
    const auto text = [&r](int i) { return voucherText(r, i); };
    Voucher v;
    v.title = QStringLiteral("ใบสำคัญจ่าย");
    v.number = QString::number(id);
    v.date = r.value(1).toDate();
    // One arg() call fills in both project parts, so a percent sign in the code is not taken for a
    // placeholder.
    v.lines = {{QStringLiteral("โครงการ"), QStringLiteral("%1 %2").arg(text(9), text(10))},
               {QStringLiteral("จ่ายให้"), text(2)},
               {QStringLiteral("รายการ"), text(3)},
               {QStringLiteral("หมวดหมู่"), text(7)},
               {QStringLiteral("ประเภทการจ่าย"), text(8)},
               {QStringLiteral("เลขที่ใบเบิก"), text(6)}};
    v.amount = r.value(4).value<Money>();
    v.signatures = {{QStringLiteral("ผู้จัดทำ"), r.value(5).toString()},
                    {QStringLiteral("ผู้ตรวจสอบ"), QString()},
                    {QStringLiteral("ผู้อนุมัติ"), QString()},
                    {QStringLiteral("ผู้รับเงิน"), QString()}};
    return v;
}

LedgerSetup paymentLedger()
{
    LedgerSetup s;
    s.objectName = QStringLiteral("PaymentForm");
    s.caption = QStringLiteral("รายละเอียดการจ่ายเงิน");
    s.clientSize = QSize(1107, 708);
    s.listName = QStringLiteral("QryPayment");
    s.listSql = PaymentSql;
    // project_id is declared although no grid column shows it; projectField below names it.
    s.listFields = TableFacts::listDefs(TableFacts::payments, {"pay_id", "project_id", "pay_to", "pay_date",
                                                               "pay_detail", "pay_value", "draw_ref_no"});
    // The category's name, renamed apart from the payment's own `category` (its id).
    FieldDef categoryName = TableFacts::listDefs(TableFacts::category, {"category"}).constFirst();
    // Under its own name this text field would clash with the payment's integer category, which
    // py.* brings in; the new name matches the alias in PaymentSql.
    categoryName.name = QStringLiteral("category_name");
    s.listFields << categoryName << TableFacts::listDefs(TableFacts::paymentType, {"payment_type_name"});
    s.columns = {
        {QStringLiteral("pay_id"), QStringLiteral("รหัส")},
        {QStringLiteral("pay_date"), QStringLiteral("วันที่จ่าย"), 101},
        {QStringLiteral("pay_to"), QStringLiteral("จ่ายให้"), 253},
        {QStringLiteral("pay_value"), QStringLiteral("มูลค่า"), 150},
        {QStringLiteral("pay_detail"), QStringLiteral("คำอธิบาย"), 311},
        {QStringLiteral("category_name"), QStringLiteral("หมวดหมู่"), 160},
        {QStringLiteral("payment_type_name"), QStringLiteral("ประเภทการจ่าย"), 120},
        {QStringLiteral("draw_ref_no"), QStringLiteral("เลขที่ใบเบิก"), 110},
    };
    s.sumField = QStringLiteral("pay_value");
    s.searchEntry = QStringLiteral("MnFind");
    s.searchCaption = QStringLiteral("ค้นหา");
    s.exportCaption = QStringLiteral("ส่งออก");
    s.exportFileName = QStringLiteral("รายการจ่าย.xls");
    s.deleteNaming = {QStringLiteral("pay_date"), QStringLiteral("pay_to"), QStringLiteral("pay_value")};
    s.makeDialog = [](TDataModule1 &dataModule, QWidget *parent) {
        return std::make_unique<TPaymentEditForm>(dataModule, parent);
    };
    s.projectField = QStringLiteral("project_id");
    s.dateField = QStringLiteral("pay_date");
    // Three of the payment's required fields are preset here; pay_date, required as well, is not.
    s.presets = {
        {QStringLiteral("pay_to"), QStringLiteral("ผู้รับเหมา")},
        {QStringLiteral("pay_detail"), QStringLiteral("ค่าใช้จ่าย")},
        {QStringLiteral("pay_value"), QVariant::fromValue(Money())},
    };
    // The same column that the voucher prints with its first signature.
    s.userField = QStringLiteral("pay_user");
    s.voucherEntry = QStringLiteral("MnVoucher");
    s.voucherCaption = QStringLiteral("พิมพ์ใบสำคัญจ่าย");
    s.voucherFileName = QStringLiteral("ใบสำคัญจ่าย");
    s.readVoucher = paymentVoucher;
    return s;
}
} // namespace

// paymentLedger() runs before the base is built, which works because it is a free function that
// touches no member. grid() belongs to the base, so it is used in the body, once the base is
// there.
TPaymentForm::TPaymentForm(TDataModule1 &dataModule, QWidget *parent)
    : TLedgerForm(dataModule, paymentLedger(), parent)
{
    grid()->setCodeColumns({QStringLiteral("draw_ref_no")});
}
