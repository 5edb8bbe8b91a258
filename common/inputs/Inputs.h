#pragma once

#include "Dataset.h"
#include "Money.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QAbstractButton;
class QCalendarWidget;
class QFrame;

// The link between one input and one field of a dataset.
//
// The input shows the field of the dataset's current row (or of its pending row while inserting
// or editing) whenever the dataset opens, moves, or the field is set by code; what the user types
// goes into the pending row through Dataset::setFieldValue at once. Empty text means no value.
// Nothing is written while the dataset is neither inserting nor editing.
class FieldLink : public QObject
{
    Q_OBJECT
public:
    using Loader = std::function<void(const QVariant &)>;

    FieldLink(QWidget *input, Loader load);

    void bind(Dataset *dataset, const QString &field);
    Dataset *dataset() const { return m_dataset; }
    const QString &field() const { return m_field; }
    // The field's size in characters as the dataset declares it, 0 when it has none.
    int fieldSize() const;
    // Writes into the pending row. Errors go to the default error report.
    void store(const QVariant &value);
    // Shows the field's value again.
    void reload();

private:
    QWidget *m_input;
    Loader m_load;
    QPointer<Dataset> m_dataset;
    QString m_field;
    bool m_storing = false;
};

// What every bound input can do.
class BoundInput
{
public:
    virtual ~BoundInput() = default;
    virtual void bind(Dataset *dataset, const QString &field) = 0;
    // The field the input is bound to, empty before bind.
    virtual QString fieldName() const = 0;
    // Finishes a half-typed entry the way leaving the input does (formats an amount or a date,
    // empties an unreadable amount). The edit dialog calls it before its checks.
    virtual void finishEditing() {}
    // Whether the text can be kept as it is; when not, warns with the input's caption, puts the
    // focus back into it and returns false. The edit dialog calls it before its own checks.
    virtual bool checkText() { return true; }
};

namespace Inputs {
// Draws a disabled input in the normal window colours, so that it reads as plain text.
void drawDisabledAsNormal(QWidget *input);
// Calls finishEditing on every bound input under the widget.
void finishEditingAll(QWidget *root);
// Calls checkText on the bound inputs under the widget until one fails; false when one did.
bool checkAll(QWidget *root);
// A button that leaves an input without its check on leaving: one that checks the inputs itself
// (a save) or discards what they hold (a cancel).
void skipChecksOnLeaving(QWidget *button);
// Enter (or the keypad's Enter) on the widget, while it has the focus, runs the action once per
// press (not again while the key repeats) and goes no further.
void onEnter(QWidget *widget, std::function<void()> action);
// Enter on the button, while it has the focus, presses it; no button is a dialog's default.
void clickOnEnter(QAbstractButton *button);
// The caption of an input: its accessible name, else the text of the label it is the buddy of
// (without the mnemonic mark and a trailing colon).
QString captionOf(const QWidget *input);

// Text limits count characters as the database does: code points of utf8mb4, a Thai mark or an
// emoji being one each. Text is cut only between two characters as shown (never inside a
// surrogate pair or a letter with its marks).
int codePoints(QStringView text);
// `edited` is `before` with something typed or pasted. When it holds more than `limit` code
// points, the added part is cut to fit and the rest stays as it was; *cursor is set to the end
// of what was kept. Returns `edited` itself when it fits.
QString fitEdit(const QString &before, const QString &edited, int limit, int *cursor);
// Said when typed or pasted text was cut to fit its field.
QString textCutMessage(int limit);
} // namespace Inputs

// Single-line text; at most the field's size in characters, counted as the database counts
// them; text cut to fit says so.
class DbTextEdit : public QLineEdit, public BoundInput
{
    Q_OBJECT
public:
    explicit DbTextEdit(QWidget *parent = nullptr);
    void bind(Dataset *dataset, const QString &field) override;
    QString fieldName() const override { return m_link.field(); }

    // The field's size in characters (code points); 0 when it has none.
    int maxLength() const { return m_link.fieldSize(); }

private:
    void load(const QVariant &value);
    void onEdited(const QString &text);
    FieldLink m_link;
    QString m_shown; // the text before the edit being handled
};

// Multi-line text; at most the field's size in characters as the database counts them, also
// while typing and pasting; text cut to fit says so.
class DbMemo : public QPlainTextEdit, public BoundInput
{
    Q_OBJECT
public:
    explicit DbMemo(QWidget *parent = nullptr);
    void bind(Dataset *dataset, const QString &field) override;
    QString fieldName() const override { return m_link.field(); }

    QString text() const { return toPlainText(); }
    void setText(const QString &text);
    // 0: no limit. Set from the field's size when bound.
    void setMaxLength(int length) { m_maxLength = length; }
    int maxLength() const { return m_maxLength; }

private:
    void load(const QVariant &value);
    void onTextChanged();

    FieldLink m_link;
    int m_maxLength = 0;
    QString m_shown; // the text before the change being handled
    bool m_loading = false;
};

// A date that may be empty, shown and typed as DateText gives (a Buddhist-Era year under a Thai
// locale) or picked from a calendar (the button at the right, or Alt+Down / F4).
class DbDateEdit : public QLineEdit, public BoundInput
{
    Q_OBJECT
public:
    explicit DbDateEdit(QWidget *parent = nullptr);
    void bind(Dataset *dataset, const QString &field) override;
    QString fieldName() const override { return m_link.field(); }
    void finishEditing() override;
    // An empty text or a readable date in range passes; anything else warns
    // "รูปแบบวันที่ไม่ถูกต้อง: " with the caption and takes the focus back.
    bool checkText() override;
    // Shows that warning and takes the focus back.
    void warnInvalid();

    // The date shown, or a null date when the text is empty or not a date.
    QDate date() const;
    // Shows the date (a null date empties the input) and writes it into the field.
    void setDate(const QDate &date);
    void showCalendar();
    QCalendarWidget *calendar() const { return m_calendar; }

    // Reads a typed date as DateText::parse does.
    QDate parse(const QString &text) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void load(const QVariant &value);
    void onEdited(const QString &text);
    void checkAfterLeaving();

    FieldLink m_link;
    bool m_warning = false;
    QFrame *m_popup = nullptr;
    QCalendarWidget *m_calendar = nullptr;
};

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

// A pick list: shows one column of a list dataset and stores another in the field. The first
// entry is empty and stores no value. A stored key that is not in the list shows the empty
// entry and stays as it is unless the user picks another entry.
class DbLookupCombo : public QComboBox, public BoundInput
{
    Q_OBJECT
public:
    explicit DbLookupCombo(QWidget *parent = nullptr);
    void bind(Dataset *dataset, const QString &field) override;
    QString fieldName() const override { return m_link.field(); }
    // Fills the entries from the list's rows (call after opening it; again after reopening).
    void setList(Dataset *list, const QString &keyField, const QString &displayField);
    // The key of the entry shown, or a null value for the empty entry.
    QVariant currentKey() const;

private:
    void load(const QVariant &value);
    void onActivated(int index);

    FieldLink m_link;
};
