#pragma once

#include <QChar>
#include <QString>
#include <QValidator>

// Digits, the locale's separators and a leading minus; at most two decimals and as many baht
// digits as the amount column holds. Anything else is refused as it is typed, and *reason says
// why (empty while the text can still become an amount).
class MoneyValidator : public QValidator
{
public:
    MoneyValidator(QObject *parent, QString *reason);

    State validate(QString &input, int &) const override;
    void fixup(QString &) const override {}

private:
    State refuse(const QString &why) const;

    QString *m_reason;
    QChar m_group;
};
