/*
 * Edits the company's single row through four fields bound to one dataset. The constructor gives
 * the dataset its statement and fields, binds the editors and lays them out. openCompany must be
 * used to show the form, as it finds out whether the table and its row exist and so picks between
 * editing and adding. validate then checks the name and the tax id and decides whether the input
 * is acceptable.
 */
#include "CompanyEditU.h"

#include "Company.h"
#include "DbMemo.h"
#include "DbTextEdit.h"
#include "ErrorReport.h"
#include "Looks.h"
#include "Messages.h"
#include "TableFacts.h"
#include "core/DBModule.h"

#include <QGridLayout>
#include <QLabel>
#include <QRegularExpression>

const QString TCompanyEditForm::SqlCompanyEdit = QStringLiteral("select * from company\n&condition");

TCompanyEditForm::TCompanyEditForm(TDataModule1 &dataModule, QWidget *parent)
    : TEditForm(dataModule, KeyTable::Company, QStringLiteral("ข้อมูลบริษัท"), QSize(560, 300),
                QStringLiteral("VisualStudio2013Light"), parent),
      m_module(dataModule)
{
    setObjectName(QStringLiteral("CompanyEditForm"));
    // The dataset comes from the base form; the four editors below bind to this same one, so they
    // show and change the same row.
    QryCompanyEdit = query();
    QryCompanyEdit->setObjectName(QStringLiteral("QryCompanyEdit"));
    QryCompanyEdit->setSql(SqlCompanyEdit);
    QryCompanyEdit->setFields(TableFacts::fieldDefs(TableFacts::company));

    TxtCompanyName = new DbTextEdit(container());
    TxtCompanyName->setObjectName(QStringLiteral("TxtCompanyName"));
    TxtCompanyName->bind(QryCompanyEdit, QStringLiteral("company_name"));
    MemCompanyAddress = new DbMemo(container());
    MemCompanyAddress->setObjectName(QStringLiteral("MemCompanyAddress"));
    MemCompanyAddress->setFixedHeight(72);
    // Tab moves on to the tax id instead of putting a tab character into the address.
    MemCompanyAddress->setTabChangesFocus(true);
    MemCompanyAddress->bind(QryCompanyEdit, QStringLiteral("company_address"));
    TxtTaxId = new DbTextEdit(container());
    TxtTaxId->setObjectName(QStringLiteral("TxtTaxId"));
    TxtTaxId->bind(QryCompanyEdit, QStringLiteral("tax_id"));
    TxtPhone = new DbTextEdit(container());
    TxtPhone->setObjectName(QStringLiteral("TxtPhone"));
    TxtPhone->bind(QryCompanyEdit, QStringLiteral("phone"));
    // The casts give the braced list one element type; without them its type could not be deduced
    // from two different widget classes.
    for (QWidget *w : {static_cast<QWidget *>(TxtCompanyName), static_cast<QWidget *>(MemCompanyAddress),
                       static_cast<QWidget *>(TxtTaxId), static_cast<QWidget *>(TxtPhone)})
        w->setFont(Looks::tahoma(16));

    auto *grid = new QGridLayout(container());
    grid->setContentsMargins(8, 8, 8, 8);
    grid->addWidget(caption(QStringLiteral("ชื่อบริษัท"), TxtCompanyName), 0, 0);
    grid->addWidget(TxtCompanyName, 0, 1);
    grid->addWidget(caption(QStringLiteral("ที่อยู่"), MemCompanyAddress), 1, 0, Qt::AlignTop);
    grid->addWidget(MemCompanyAddress, 1, 1);
    grid->addWidget(caption(QStringLiteral("เลขประจำตัวผู้เสียภาษี"), TxtTaxId), 2, 0);
    grid->addWidget(TxtTaxId, 2, 1);
    grid->addWidget(caption(QStringLiteral("โทรศัพท์"), TxtPhone), 3, 0);
    grid->addWidget(TxtPhone, 3, 1);
    grid->setColumnStretch(1, 1);
    setSeparatorVisible(true);
    setTabOrder(TxtCompanyName, MemCompanyAddress);
    setTabOrder(MemCompanyAddress, TxtTaxId);
    setTabOrder(TxtTaxId, TxtPhone);
    setFocusOnShow(TxtCompanyName);
}

// The two flags carry the outcome out of the guarded block. A missing table leaves the block early
// without an error, so the block's own result cannot tell that case from success; present can.
bool TCompanyEditForm::openCompany()
{
    bool present = false;
    bool hasRow = false;
    const bool checked = guarded(parentWidget(), [&] {
        Connection &c = *m_module.UniConnection1;
        // One note is enough to stop here, before the table is read.
        const QStringList notes = optionalTableNotes(c);
        if (!notes.isEmpty()) {
            Msg::show(parentWidget(), notes.join(QLatin1Char('\n')), Msg::Icon::Warning);
            return;
        }
        present = true;
        // Only the existence of the row matters here; the values read are dropped.
        hasRow = Company::read(c).has_value();
    });
    if (!checked || !present) return false;
    // One row, id 1: opened when it is there, added otherwise (the column's default is 1).
    return hasRow ? openExisting(1) : openNew();
}

// Stops at the first field that fails and puts the focus there, so the user sees one message at a
// time.
bool TCompanyEditForm::validate()
{
    // A name made only of spaces counts as empty.
    if (TxtCompanyName->text().trimmed().isEmpty()) {
        Msg::show(this, QStringLiteral("ชื่อบริษัทต้องไม่เป็นค่าว่าง"), Msg::Icon::Warning);
        TxtCompanyName->setFocus();
        return false;
    }
    static const QRegularExpression taxId(QStringLiteral("^[0-9]{13}$"));
    // Dashes and spaces are ignored for the check, which works on a copy and leaves the field as
    // typed: "1-2345-67890-12-3" becomes "1234567890123" and passes. An empty number passes too,
    // but twelve digits do not.
    const QString typed = TxtTaxId->text().remove(QLatin1Char('-')).remove(QLatin1Char(' '));
    if (!typed.isEmpty() && !taxId.match(typed).hasMatch()) {
        Msg::show(this, QStringLiteral("เลขประจำตัวผู้เสียภาษีต้องเป็นตัวเลข 13 หลัก"), Msg::Icon::Warning);
        TxtTaxId->setFocus();
        return false;
    }
    return true;
}
