/*
 * Describes the receipt ledger to the general ledger window: its statement, columns, edit dialog
 * and voucher. TReceiveForm adds no behaviour in its constructor; it hands the finished setup to
 * TLedgerForm, which works from it. The voucher is read from the database by receipt id, apart
 * from the rows in the list.
 */
#include "ReceiveU.h"

#include "Money.h"
#include "ReceiveEditU.h"
#include "TableFacts.h"

namespace {
// Both ends of the date range are included, and receive_id keeps receipts of the same day in a
// steady order. project_id is in both tables, so it must stay qualified.
const QString ReceiveSql = QStringLiteral("select * from receive r\n"
                                          "left join projects p on r.project_id = p.project_id\n"
                                          "where receive_date between :d1 and :d2 and r.project_id = :pidx\n"
                                          "order by r.receive_date, r.receive_id\n");

// One receipt for its voucher, with its project and the project's employer.
const QString ReceiptVoucherSql =
    QStringLiteral("select r.receive_id, r.receive_date, r.receive_text, r.receive_value, r.receive_user,\n"
                   "p.project_code, p.project_name, p.client_name from receive r\n"
                   "left join projects p on r.project_id = p.project_id\n"
                   "where r.receive_id = :id");

// Fields are read by their position in ReceiptVoucherSql, 0 for receive_id to 7 for client_name,
// so a column added or moved there changes the numbers here.
Voucher receiptVoucher(Connection &connection, qint32 id)
{
    // One type for each of the eight selected columns: text, except the date at 1 and the amount
    // at 3.
    QVector<FieldType> types(8, FieldType::Text);
    types[1] = FieldType::Date;
    types[3] = FieldType::Money;
    const Row r = voucherRow(connection, ReceiptVoucherSql, id, types,
                             QStringLiteral("ไม่พบรายการรับเลขที่ %1 ในฐานข้อมูลแล้ว").arg(id));
    const auto text = [&r](int i) { return voucherText(r, i); };
    Voucher v;
    v.title = QStringLiteral("ใบรับเงิน");
    v.number = QString::number(id);
    v.date = r.value(1).toDate();
    // Passing both texts to one arg call fills the places in a single pass, so a project code
    // containing %2 is not taken for a place to fill.
    v.lines = {{QStringLiteral("โครงการ"), QStringLiteral("%1 %2").arg(text(5), text(6))},
               {QStringLiteral("รับเงินจาก"), text(7)},
               {QStringLiteral("รับเงินค่า"), text(2)}};
    v.amount = r.value(3).value<Money>();
    // The receiver's line carries the name stored in receive_user; the payer's is left blank.
    v.signatures = {{QStringLiteral("ผู้รับเงิน"), r.value(4).toString()},
                    {QStringLiteral("ผู้จ่ายเงิน"), QString()}};
    return v;
}

// Columns are named here as plain strings that the compiler cannot check against ReceiveSql, so a
// renamed column has to be followed through the whole setup.
LedgerSetup receiptLedger()
{
    LedgerSetup s;
    s.objectName = QStringLiteral("ReceiveForm");
    s.caption = QStringLiteral("รายละเอียดการับเงิน");
    s.clientSize = QSize(1082, 704);
    s.listName = QStringLiteral("QryReceive");
    s.listSql = ReceiveSql;
    s.listFields =
        TableFacts::listDefs(TableFacts::receive, {"receive_id", "project_id", "receive_date",
                                                   "receive_value", "receive_user", "receive_text"});
    GridColumn project{QStringLiteral("project_name"), QStringLiteral("โครงการ"), 426};
    // The header above the grid already names the project; every row would repeat it.
    project.hidden = true;
    s.columns = {
        {QStringLiteral("receive_id"), QStringLiteral("รหัส")},
        {QStringLiteral("receive_date"), QStringLiteral("วันที่รับ"), 108},
        project,
        {QStringLiteral("receive_value"), QStringLiteral("ยอดเงินรับ"), 142},
        {QStringLiteral("receive_text"), QStringLiteral("รับเงินค่า"), 300},
        {QStringLiteral("receive_user"), QStringLiteral("ผู้บันทึก"), 128},
    };
    s.gridFontPixels = 13;
    s.sumField = QStringLiteral("receive_value");
    s.searchEntry = QStringLiteral("MnFInd");
    s.searchCaption = QStringLiteral("ค้นหาโครงการ");
    s.exportCaption = QStringLiteral("ส่งออก Excel");
    s.exportFileName = QStringLiteral("รายรับ.xls");
    s.deleteNaming = {QStringLiteral("receive_date"), QStringLiteral("receive_value")};
    // Each call builds a new dialog, which belongs to the caller through the unique_ptr.
    s.makeDialog = [](TDataModule1 &dataModule, QWidget *parent) {
        return std::make_unique<TReceiveEditForm>(dataModule, parent);
    };
    s.projectField = QStringLiteral("project_id");
    s.dateField = QStringLiteral("receive_date");
    // The amount is preset to a Money zero, not left null.
    s.presets = {
        {QStringLiteral("receive_text"), QStringLiteral("ค่าจ้างก่อสร้าง")},
        {QStringLiteral("receive_value"), QVariant::fromValue(Money())},
    };
    s.userField = QStringLiteral("receive_user");
    s.voucherEntry = QStringLiteral("MnVoucher");
    s.voucherCaption = QStringLiteral("พิมพ์ใบรับเงิน");
    s.voucherFileName = QStringLiteral("ใบรับเงิน");
    s.readVoucher = receiptVoucher;
    return s;
}
} // namespace

// receive_project_id is still 0 at this point, and a virtual call from the base constructor would
// not reach this class's projectId(), so the list can be read only after construction.
TReceiveForm::TReceiveForm(TDataModule1 &dataModule, QWidget *parent)
    : TLedgerForm(dataModule, receiptLedger(), parent)
{
}
