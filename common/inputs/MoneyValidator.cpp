#include "MoneyValidator.h"

#include "DbMoneyEdit.h"
#include "Money.h"

#include <QLocale>

MoneyValidator::MoneyValidator(QObject *parent, QString *reason) : QValidator(parent), m_reason(reason)
{
    const QLocale loc;
    m_group = loc.groupSeparator().isEmpty() ? QLatin1Char(',') : loc.groupSeparator()[0];
}

MoneyValidator::State MoneyValidator::validate(QString &input, int &) const
{
    // A space is no part of an amount: taken at the end, it would make every digit after it
    // refused, and the amount saved would be the one before it.
    for (const QChar c : input) {
        if (c.isSpace() && c != m_group) return refuse(DbMoneyEdit::notAnAmountMessage());
    }
    // A typed amount takes a leading minus only.
    if (input.startsWith(QLatin1Char('+'))) return refuse(DbMoneyEdit::notAnAmountMessage());
    switch (Money::check(input, QLocale(), DbMoneyEdit::MaxSatangDigits)) {
    case Money::Fault::None:
        m_reason->clear();
        return Acceptable;
    case Money::Fault::Empty:
    case Money::Fault::NoDigits:
        m_reason->clear();
        return Intermediate;
    case Money::Fault::NotANumber:
        return refuse(DbMoneyEdit::notAnAmountMessage());
    case Money::Fault::TooManyBahtDigits:
    case Money::Fault::OutOfRange:
        return refuse(DbMoneyEdit::tooManyDigitsMessage());
    case Money::Fault::TooManyDecimals:
        return refuse(DbMoneyEdit::tooManyDecimalsMessage());
    }
    return refuse(DbMoneyEdit::notAnAmountMessage());
}

MoneyValidator::State MoneyValidator::refuse(const QString &why) const
{
    *m_reason = why;
    return Invalid;
}
