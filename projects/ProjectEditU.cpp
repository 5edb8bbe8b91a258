/*
 * Shows one row of projects in a dialog, checks what was typed and works out the amounts stored
 * beside it. The constructor only declares the datasets and ties the inputs to them; the caller
 * then opens a new or an existing row and runs the dialog. When the window shows, a second dataset
 * reads the sum of the project's receipts, for display only. On saving, validate turns down empty
 * inputs and dates in the wrong order, and applyComputedFields writes the derived amounts into the
 * same dataset the inputs are bound to.
 */
#include "ProjectEditU.h"

#include "DbCheckBox.h"
#include "ErrorReport.h"
#include "Errors.h"
#include "Inputs.h"
#include "Looks.h"
#include "Messages.h"
#include "Money.h"
#include "TableFacts.h"
#include "core/DBModule.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

// The line &condition is a placeholder, not SQL: the clause that picks the row has to replace it
// before the statement can run.
const QString TProjectEditForm::SqlProjectEdit = QStringLiteral("select * from projects\n&condition");
// Without a group by, the sum gives exactly one row even for a project with no receipts, and
// IFNULL turns its null into 0, so the bound input has a value to show.
const QString TProjectEditForm::SqlReceived = QStringLiteral(
    "select IFNULL(sum(receive_value),0) as sum_received_value from receive where project_id = :pidx");

namespace {

// Reads an amount out of a field. A value of some other type that cannot become Money also counts
// as zero, so the callers can calculate without checking first.
Money moneyOf(const QVariant &v)
{
    // An empty amount counts as nothing.
    return v.isNull() || !v.canConvert<Money>() ? Money() : v.value<Money>();
}

} // namespace

TProjectEditForm::TProjectEditForm(TDataModule1 &dataModule, QWidget *parent)
    : TEditForm(dataModule, KeyTable::Projects, QStringLiteral("แก้ไขโครงการ"), QSize(545, 328),
                QStringLiteral("Office2013LightGray"), parent)
{
    setObjectName(QStringLiteral("ProjectEditForm"));
    setNewRecordCaption(QStringLiteral("เพิ่มโครงการ"));
    QryProjectEdit = query();
    QryProjectEdit->setObjectName(QStringLiteral("QryProjectEdit"));
    QryProjectEdit->setSql(SqlProjectEdit);
    // Besides the columns with an input, this names management_value and project_balance, which
    // applyComputedFields writes.
    QryProjectEdit->setFields(TableFacts::fieldDefs(
        TableFacts::projects, {"project_id", "project_code", "project_name", "client_name", "project_value",
                               "start_date", "end_date", "management_value", "received_value",
                               "waiting_receive_value", "project_balance", "closed_project"}));
    // The sum has a dataset of its own, so it never becomes part of the row being edited. It is
    // opened in showEvent, because the project is not known yet while the form is being built.
    QryReceived = new Dataset(dataModule.UniConnection1.get(), this);
    QryReceived->setObjectName(QStringLiteral("QryReceived"));
    QryReceived->setSql(SqlReceived);
    QryReceived->setFields(TableFacts::computedDefs({"sum_received_value"}));

    QFrame *box = container();
    TxtProjectCode = new DbTextEdit(box);
    TxtProjectCode->setObjectName(QStringLiteral("TxtProjectCode"));
    MemProjectName = new DbMemo(box);
    MemProjectName->setObjectName(QStringLiteral("MemProjectName"));
    MemProjectName->setFixedSize(388, 89);
    DtpStart = new DbDateEdit(box);
    DtpStart->setObjectName(QStringLiteral("DtpStart"));
    DtpEnd = new DbDateEdit(box);
    DtpEnd->setObjectName(QStringLiteral("DtpEnd"));
    TxtProjectValue = new DbMoneyEdit(box);
    TxtProjectValue->setObjectName(QStringLiteral("TxtProjectValue"));
    TxtClient = new DbTextEdit(box);
    TxtClient->setObjectName(QStringLiteral("TxtClient"));
    TxtReceiveValue = new DbMoneyEdit(box);
    TxtReceiveValue->setObjectName(QStringLiteral("TxtReceiveValue"));
    // Filled in by the receipts, never typed: drawn as the disabled input it is.
    TxtReceiveValue->setEnabled(false);
    TxtWaitReceive = new DbMoneyEdit(box);
    TxtWaitReceive->setObjectName(QStringLiteral("TxtWaitReceive"));
    // What the project's receipts add up to; the stored received value is kept for others that
    // read it.
    TxtReceivedSum = new DbMoneyEdit(box);
    TxtReceivedSum->setObjectName(QStringLiteral("TxtReceivedSum"));
    // Read-only and focused by a click alone: the clerk can select and copy the sum, but Tab
    // passes it by.
    TxtReceivedSum->setReadOnly(true);
    TxtReceivedSum->setFocusPolicy(Qt::ClickFocus);
    ChkClosed = new DbCheckBox(QStringLiteral("ปิดโครงการ"), box);
    ChkClosed->setObjectName(QStringLiteral("ChkClosed"));

    // The inputs find their columns by name, so a renamed column has to change here and in the
    // field list above. TxtReceivedSum alone is bound to QryReceived.
    TxtProjectCode->bind(QryProjectEdit, QStringLiteral("project_code"));
    MemProjectName->bind(QryProjectEdit, QStringLiteral("project_name"));
    DtpStart->bind(QryProjectEdit, QStringLiteral("start_date"));
    DtpEnd->bind(QryProjectEdit, QStringLiteral("end_date"));
    TxtProjectValue->bind(QryProjectEdit, QStringLiteral("project_value"));
    TxtClient->bind(QryProjectEdit, QStringLiteral("client_name"));
    TxtReceiveValue->bind(QryProjectEdit, QStringLiteral("received_value"));
    TxtWaitReceive->bind(QryProjectEdit, QStringLiteral("waiting_receive_value"));
    TxtReceivedSum->bind(QryReceived, QStringLiteral("sum_received_value"));
    ChkClosed->bind(QryProjectEdit, QStringLiteral("closed_project"));

    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(10, 6, 10, 2);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    // Only the last widget of a grid line advances row. After the seven lines, 0 to 6, it stands
    // at 7, the empty line that takes up the spare height at the end.
    int row = 0;
    grid->addWidget(caption(QStringLiteral("รหัสโครงการ"), TxtProjectCode), row, 0);
    grid->addWidget(TxtProjectCode, row++, 1, 1, 3);
    QLabel *nameCaption = caption(QStringLiteral("ชื่อโครงการ"), MemProjectName);
    grid->addWidget(nameCaption, row, 0, Qt::AlignTop);
    grid->addWidget(MemProjectName, row++, 1, 1, 3, Qt::AlignLeft);
    grid->addWidget(caption(QStringLiteral("วันที่เริ่มต้น"), DtpStart), row, 0);
    grid->addWidget(DtpStart, row, 1);
    grid->addWidget(caption(QStringLiteral("วันที่สิ้นสุด"), DtpEnd), row, 2);
    grid->addWidget(DtpEnd, row++, 3);
    grid->addWidget(caption(QStringLiteral("ค่าก่อสร้าง"), TxtProjectValue), row, 0);
    grid->addWidget(TxtProjectValue, row++, 1);
    grid->addWidget(caption(QStringLiteral("ผู้ว่าจ้าง"), TxtClient), row, 0);
    grid->addWidget(TxtClient, row++, 1, 1, 3);
    grid->addWidget(caption(QStringLiteral("ยอดเงินที่รับมาแล้ว"), TxtReceiveValue), row, 0);
    grid->addWidget(TxtReceiveValue, row, 1);
    grid->addWidget(caption(QStringLiteral("รับจริง"), TxtReceivedSum), row, 2);
    grid->addWidget(TxtReceivedSum, row++, 3);
    grid->addWidget(caption(QStringLiteral("ยอดเงินรอรับ"), TxtWaitReceive), row, 0);
    grid->addWidget(TxtWaitReceive, row, 1);
    grid->addWidget(ChkClosed, row++, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(row, 1);

    for (QWidget *w : std::initializer_list<QWidget *>{
             TxtProjectCode, MemProjectName, DtpStart, DtpEnd, TxtProjectValue, TxtClient, TxtReceiveValue,
             TxtReceivedSum, TxtWaitReceive, ChkClosed, BtnSave, BtnCancel})
        Looks::apply(w, QStringLiteral("Metropolis"));

    // The disabled received value and the read-only sum are left out, so the keyboard stops only
    // where something can be entered.
    setKeyboardOrder({TxtProjectCode, MemProjectName, DtpStart, DtpEnd, TxtProjectValue, TxtClient,
                      TxtWaitReceive, ChkClosed});
    setFocusOnShow(TxtProjectCode);
}

void TProjectEditForm::showEvent(QShowEvent *event)
{
    TEditForm::showEvent(event);
    // The read goes through guarded because an exception must not escape from an event handler
    // into Qt.
    guarded(this, [this] {
        // A new project has received nothing yet.
        const QVariant id = QryProjectEdit->fieldValue(QStringLiteral("project_id"));
        // The parameter has to be set before the open. The id is null until a new project is
        // saved, and 0 stands in for it.
        QryReceived->setParam(QStringLiteral("pidx"), id.isNull() ? QVariant(0) : id);
        QryReceived->open();
    });
}

// Reports the first problem found and returns false, so the clerk meets one message at a time.
bool TProjectEditForm::validate()
{
    // The order of the entries decides which message comes first when several inputs are empty.
    const struct
    {
        bool empty;
        const char16_t *message;
    } checks[] = {
        {TxtProjectCode->text().isEmpty(), u"รหัสโครงการต้องไม่เป็นค่าว่าง"},
        {MemProjectName->text().isEmpty(), u"ชื่อโครงการต้องไม่เป็นค่าว่าง"},
        {DtpStart->text().isEmpty(), u"วันที่เริ่มต้นต้องไม่เป็นค่าว่าง"},
        {DtpEnd->text().isEmpty(), u"วันที่สิ้นสุดโครงการต้นต้องไม่เป็นค่าว่าง"},
        {TxtProjectValue->text().isEmpty(), u"มูลค่าโครงการต้องไม่เป็นค่าว่าง"},
        {TxtClient->text().isEmpty(), u"ผู้จ้างต้องไม่เป็นค่าว่าง"},
    };
    for (const auto &c : checks) {
        if (c.empty) {
            Msg::show(this, QString::fromUtf16(c.message), Msg::Icon::Warning);
            return false;
        }
    }
    // Dates are compared only when both are valid. The same day for start and end passes; a start
    // on the 10th with an end on the 9th does not.
    const QDate start = DtpStart->date();
    const QDate end = DtpEnd->date();
    if (start.isValid() && end.isValid() && end < start) {
        Msg::show(this, QStringLiteral("วันสิ้นสุดสัญญาต้องไม่ก่อนวันเริ่มสัญญา"), Msg::Icon::Warning);
        // The end date gets the focus with its text selected, so typing replaces it.
        DtpEnd->setFocus(Qt::OtherFocusReason);
        DtpEnd->selectAll();
        return false;
    }
    return true;
}

// Works from the dataset's fields, not from the inputs' texts. The range check comes before the
// first write, so a balance that is too large throws with the row's fields still unchanged.
void TProjectEditForm::applyComputedFields()
{
    Dataset *q = QryProjectEdit;
    const Money price = moneyOf(q->fieldValue(QStringLiteral("project_value")));
    const Money awaiting = moneyOf(q->fieldValue(QStringLiteral("waiting_receive_value")));
    // May be negative when more is awaited than the price: 100 less 150 gives -50, which is
    // accepted within the same limit as a positive balance.
    const Money balance = price - awaiting;
    // Each typed amount fits the column, but their difference may not.
    if (balance.units() > Money::MaxUnits || balance.units() < -Money::MaxUnits)
        throw AppError(QStringLiteral("ยอดคงเหลือ (ค่าก่อสร้างหักยอดเงินรอรับ) เกินกว่าที่บันทึกได้"));
    // A price of 1,000,000 gives 150,000. The project list's statement calculates 15 percent
    // separately, so a new rate has to be changed there too.
    q->setFieldValue(QStringLiteral("management_value"), QVariant::fromValue(price.mulDiv(15, 100)));
    q->setFieldValue(QStringLiteral("received_value"), QVariant::fromValue(Money()));
    q->setFieldValue(QStringLiteral("project_balance"), QVariant::fromValue(balance));
}
