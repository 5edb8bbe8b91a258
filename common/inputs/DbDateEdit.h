#pragma once

#include "BoundInput.h"
#include "FieldLink.h"

#include <QDate>
#include <QLineEdit>

class QCalendarWidget;
class QFrame;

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
