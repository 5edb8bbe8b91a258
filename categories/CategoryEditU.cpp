#include "CategoryEditU.h"

#include "Icons.h"
#include "Inputs.h"
#include "Looks.h"
#include "Messages.h"
#include "TableFacts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

const QString TCategoryEditForm::SqlCategoryEdit = QStringLiteral("select * from category\n&condition");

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

    TxtCategoryName = new DbTextEdit(container());
    TxtCategoryName->setObjectName(QStringLiteral("TxtCategoryName"));
    TxtCategoryName->setFixedWidth(297);
    TxtCategoryName->setFont(Looks::tahoma(16));
    TxtCategoryName->bind(QryCategoryEdit, QStringLiteral("category"));

    auto *row = new QHBoxLayout(container());
    // 297 pixels of name beside the caption fill the 396 pixels across.
    row->setContentsMargins(3, 6, 2, 6);
    row->setSpacing(4);
    row->addWidget(caption(QStringLiteral("หมวดหมู่"), TxtCategoryName, Icons::category()), 0,
                   Qt::AlignVCenter);
    row->addWidget(TxtCategoryName, 0, Qt::AlignVCenter);
    row->addStretch(1);
    setSeparatorVisible(true);

    // TxtCategoryNameKeyDown: Enter in the name runs BtnSaveClick; other keys type as usual.
    saveOnEnter(TxtCategoryName);
    setFocusOnShow(TxtCategoryName);
}

bool TCategoryEditForm::validate()
{
    if (TxtCategoryName->text().isEmpty()) {
        Msg::show(this, QStringLiteral("ชื่อต้องไม่เป็นค่าว่าง"), Msg::Icon::Warning);
        return false;
    }
    return true;
}
