#pragma once

#include "BoundInput.h"
#include "FieldLink.h"
#include "Money.h"

#include <QLineEdit>
#include <optional>

// An exact amount of baht with up to two decimals of satang, an optional leading minus and the
// locale's thousands separators. What cannot be typed is refused as it is typed, with a short
// Thai reason beside the input: a third decimal, or more baht digits than the amount column holds.
// The text is formatted when the input is left.
class DbMoneyEdit : public QLineEdit, public BoundInput
{
    Q_OBJECT
public:
    explicit DbMoneyEdit(QWidget *parent = nullptr);
    void bind(Dataset *dataset, const QString &field) override;
    QString fieldName() const override { return m_link.field(); }
    void finishEditing() override;

    // The amount being typed; nothing when the text is empty or not yet an amount ("-").
    std::optional<Money> value() const;
    // Shows the amount formatted (nothing empties the input) and writes it into the field.
    void setValue(std::optional<Money> amount);
    // Why the last keystroke or paste was refused; empty when none was.
    QString lastRefusal() const { return m_refusal; }

    static constexpr int MaxBahtDigits = Money::MaxBahtDigits;
    static constexpr int MaxSatangDigits = 2;
    static QString tooManyDigitsMessage();
    static QString tooManyDecimalsMessage();
    static QString notAnAmountMessage();

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void load(const QVariant &value);
    void onEdited(const QString &text);
    void onRejected();

    FieldLink m_link;
    QString m_refusal;
};
