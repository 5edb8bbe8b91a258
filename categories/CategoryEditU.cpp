/*
 * Edits the name of one category in a dialog built on TEditForm, which supplies the dataset for
 * the record. The name box is bound to that dataset, and a second dataset looks for another
 * category with the same name. validate() refuses an empty or taken name with a warning and
 * returns false.
 */
#include "CategoryEditU.h"

#include "Icons.h"
#include "Inputs.h"
#include "Looks.h"
#include "Messages.h"
#include "TableFacts.h"
#include "core/DBModule.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

const QString TCategoryEditForm::SqlCategoryEdit = QStringLiteral("select * from category\n&condition");
// The null-safe <=> lets one statement serve new and existing records. With id 7, row 7 is left
// out, so a category does not clash with itself. With a null id, <=> yields 0 for every stored row
// and none is left out, where a plain = would yield null and the query would find nothing.
const QString TCategoryEditForm::SqlSameName =
    QStringLiteral("select cate_id from category where category = :name and not (cate_id <=> :id) limit 1");

TCategoryEditForm::TCategoryEditForm(TDataModule1 &dataModule, QWidget *parent)
    : TEditForm(dataModule, KeyTable::Category, QStringLiteral("แก้ไขหมวดหมู่"), QSize(396, 129),
                QStringLiteral("VisualStudio2013Light"), parent)
{
    setObjectName(QStringLiteral("CategoryEditForm"));
    setNewRecordCaption(QStringLiteral("เพิ่มหมวดหมู่"));
    QryCategoryEdit = query();
    QryCategoryEdit->setObjectName(QStringLiteral("QryCategoryEdit"));
    QryCategoryEdit->setSql(SqlCategoryEdit);
    QryCategoryEdit->setFields(TableFacts::fieldDefs(TableFacts::category));
    // Separate from QryCategoryEdit, so looking up a name leaves the record being edited alone.
    QrySameName = new Dataset(dataModule.UniConnection1.get(), this);
    QrySameName->setObjectName(QStringLiteral("QrySameName"));
    QrySameName->setSql(SqlSameName);
    // Declares just cate_id, the one column SqlSameName selects.
    QrySameName->setFields(TableFacts::listDefs(TableFacts::category, {"cate_id"}));

    TxtCategoryName = new DbTextEdit(container());
    TxtCategoryName->setObjectName(QStringLiteral("TxtCategoryName"));
    TxtCategoryName->setFixedWidth(297);
    TxtCategoryName->setFont(Looks::tahoma(16));
    TxtCategoryName->bind(QryCategoryEdit, QStringLiteral("category"));

    auto *row = new QHBoxLayout(container());
    // 297 pixels of name beside the caption fill the 396 pixels across.
    row->setContentsMargins(3, 6, 2, 6);
    row->setSpacing(4);
    row->addWidget(caption(QStringLiteral("หมวดหมู่"), TxtCategoryName, Icons::icon(Icon::Category)), 0,
                   Qt::AlignVCenter);
    row->addWidget(TxtCategoryName, 0, Qt::AlignVCenter);
    // Takes up any spare width, which keeps the caption and the box together at the left.
    row->addStretch(1);
    setSeparatorVisible(true);

    // TxtCategoryNameKeyDown: Enter in the name runs BtnSaveClick; other keys type as usual.
    saveOnEnter(TxtCategoryName);
    setKeyboardOrder({TxtCategoryName});
    setFocusOnShow(TxtCategoryName);
}

bool TCategoryEditForm::validate()
{
    // Tested first, so an empty name gets its own message and costs no query.
    if (TxtCategoryName->text().isEmpty()) {
        Msg::show(this, QStringLiteral("ชื่อต้องไม่เป็นค่าว่าง"), Msg::Icon::Warning);
        return false;
    }
    // Another category of this name, compared as the server compares names (case and trailing
    // blanks aside), would make the payment dialog's pick list ambiguous.
    QrySameName->setParam(QStringLiteral("name"), TxtCategoryName->text());
    // Both parameters are set afresh on each call, before the open, since the name may have
    // changed after a refusal.
    QrySameName->setParam(QStringLiteral("id"), QryCategoryEdit->fieldValue(QStringLiteral("cate_id")));
    QrySameName->open();
    if (!QrySameName->isEmpty()) {
        Msg::show(this, QStringLiteral("มีหมวดหมู่ชื่อนี้อยู่แล้ว"), Msg::Icon::Warning);
        // Selecting the whole refused name lets the next key typed replace it.
        TxtCategoryName->setFocus(Qt::OtherFocusReason);
        TxtCategoryName->selectAll();
        return false;
    }
    return true;
}
