#include "DateSearchU.h"

#include "Icons.h"
#include "Inputs.h"
#include "Looks.h"
#include "core/DBModule.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TDateSearchForm::TDateSearchForm(TDataModule1 &dataModule, QWidget *parent)
    : ChooserDialog(QStringLiteral("ค้นหา"), QSize(457, 267), &Icons::dateSearchBanner, 125, parent),
      m_dataModule(dataModule)
{
    setObjectName(QStringLiteral("DateSearchForm"));
    const QFont inputFont = Looks::tahoma(16);
    auto makeInput = [&](const QString &name) {
        auto *d = new DbDateEdit(this);
        d->setObjectName(name);
        d->setFont(inputFont);
        d->setMinimumWidth(130);
        return d;
    };
    DtpFrom = makeInput(QStringLiteral("DtpFrom"));
    DtpTo = makeInput(QStringLiteral("DtpTo"));

    body()->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(iconCaption(QStringLiteral("จากวันที่"), Icons::icon(Icon::Calendar), DtpFrom, this));
    row->addWidget(DtpFrom);
    row->addSpacing(10);
    row->addWidget(iconCaption(QStringLiteral("ถึงวันที่"), Icons::icon(Icon::Calendar), DtpTo, this));
    row->addWidget(DtpTo);
    row->addStretch(1);
    body()->addLayout(row);
    body()->addStretch(1);

    setTabOrder(DtpFrom, DtpTo);
    setTabOrder(DtpTo, BtnOk);
    setTabOrder(BtnOk, BtnCancel);
    // Enter goes from the first date to the second, and there chooses the range.
    Inputs::onEnter(DtpFrom, [this] { DtpTo->setFocus(Qt::TabFocusReason); });
    Inputs::onEnter(DtpTo, [this] { BtnOk->click(); });
}

// Only the inputs start at today: the shared range changes when the user chooses one, so a
// cancelled dialog leaves the ledger's range as it was.
void TDateSearchForm::FormShow()
{
    const QDate today = QDate::currentDate();
    DtpFrom->setDate(m_ownRange ? m_from : today);
    DtpTo->setDate(m_ownRange ? m_to : today);
    DtpFrom->setFocus();
}

void TDateSearchForm::useOwnRange(const QDate &from, const QDate &to)
{
    m_ownRange = true;
    m_from = from;
    m_to = to;
}

void TDateSearchForm::BtnOkClick()
{
    // Both ends of the range are needed: an empty input is as unreadable as a wrong one.
    for (DbDateEdit *d : {DtpFrom, DtpTo}) {
        if (!d->date().isValid()) {
            d->warnInvalid();
            return;
        }
    }
    if (m_ownRange) {
        m_from = DtpFrom->date();
        m_to = DtpTo->date();
    } else {
        m_dataModule.DateForm = DtpFrom->date().startOfDay();
        m_dataModule.DateTo = DtpTo->date().startOfDay();
    }
    accept();
}
