/*
 * Lists the categories in a grid and leads to the dialog that adds or edits one. The constructor
 * sets up query, columns and menu entries without reading data; FormShow() opens the query and
 * Load_Data() reads it again. Insert_Data() and Edit_Data() each make a TCategoryEditForm of their
 * own and pass it to the helpers that run it.
 */
#include "CategoryU.h"

#include "CategoryEditU.h"
#include "Dataset.h"
#include "ErrorReport.h"
#include "Messages.h"
#include "TableFacts.h"
#include "core/DBModule.h"

// Ordering by cate_id as well gives categories of equal name a fixed order from one refresh to the
// next.
const QString TCategoryForm::SqlCategory =
    QStringLiteral("select * from category\norder by category, cate_id");

TCategoryForm::TCategoryForm(TDataModule1 &dataModule, QWidget *parent)
    : TListForm(parent), m_dataModule(dataModule)
{
    setObjectName(QStringLiteral("CategoryForm"));
    setWindowTitle(QStringLiteral("หมวดหมู่"));
    setClientSize(1086, 693);

    // Has this form as its parent, which deletes it.
    QryCategory = new Dataset(dataModule.UniConnection1.get(), this);
    QryCategory->setObjectName(QStringLiteral("QryCategory"));
    QryCategory->setSql(SqlCategory);
    QryCategory->setFields(TableFacts::fieldDefs(TableFacts::category));
    setDataset(QryCategory);

    setColumns({
        {QStringLiteral("cate_id"), QStringLiteral("รหัส"), 0},
        {QStringLiteral("category"), QStringLiteral("ประเภท"), 310},
    });
    // The footer row is shown, with nothing to sum.
    setFooterSums({});
    setSearchPanelVisible(true);

    addEntry(QStringLiteral("MnAdd"), action(ActionKind::Add), QStringLiteral("เพิ่มรายการ"));
    addEntry(QStringLiteral("MnEdit"), action(ActionKind::Edit), QStringLiteral("แก้ไขรายการ"));
    addEntry(QStringLiteral("MnDelete"), action(ActionKind::Delete), QStringLiteral("ลบรายการ"));
    addEntry(QStringLiteral("MnExport"), action(ActionKind::Export), QStringLiteral("ส่งออก"));
    addEntry(QStringLiteral("MnPrint"), action(ActionKind::Print), QStringLiteral("พิมพ์"));
    addEntry(QStringLiteral("MnPdf"), action(ActionKind::Pdf), QStringLiteral("บันทึกเป็น PDF"));
    addEntry(QStringLiteral("MnClose"), action(ActionKind::Close), QStringLiteral("ปิด"));
    setExportFileName(QStringLiteral("หมวดหมู่.xls"));
    setDeleteNaming({QStringLiteral("category")});
}

void TCategoryForm::FormShow()
{
    // Nothing is caught here, so an error from opening goes on to the caller, unlike in
    // Load_Data().
    QryCategory->open();
}

void TCategoryForm::Load_Data()
{
    try {
        QryCategory->refresh();
    } catch (...) {
        // current_exception() has an exception to return only while the handler runs, so the
        // message is made here.
        Msg::show(this, currentErrorMessage(std::current_exception()), Msg::Icon::Error);
    }
}

void TCategoryForm::Insert_Data()
{
    TCategoryEditForm dlg(m_dataModule, this);
    // The dialog runs only if openNew() succeeds; being a local object, it is gone when the method
    // returns.
    if (dlg.openNew()) runEditDialog(dlg);
}

void TCategoryForm::Edit_Data()
{
    // Without a focused row there is no id to read below.
    if (!hasFocusedRow()) return;
    // The column is found by name, so the order in which select * delivers the columns does not
    // matter.
    const QVariant id =
        QryCategory->value(grid()->focusedRow(), QryCategory->indexOf(QStringLiteral("cate_id")));
    TCategoryEditForm dlg(m_dataModule, this);
    editRow(dlg, id.toInt());
}
