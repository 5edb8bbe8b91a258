#pragma once

#include "Fields.h"
#include "Money.h"

#include <QChar>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <optional>

class QDate;

// A cell's value as the grid shows it (money in the money format, dates in the locale's short
// date format), and whether that text holds a search. A plain value: a search on another thread
// works on a copy of its own (each copy keeps its own cache of date texts).
class CellText
{
public:
    // In the locale of the moment.
    CellText();

    QString format(const QVariant &raw, FieldType type) const;
    // The date as the list shows it, from the cache (good until the next date is added).
    const QString &dateText(const QDate &date) const;
    // Whether the shown text contains the text. Amounts and numbers are written into a buffer on
    // the stack and dates come from the cache, so a search over every row makes no new string
    // per cell.
    bool contains(const QVariant &raw, FieldType type, QStringView text, Qt::CaseSensitivity cs) const;
    // Whether an amount matches a number as a clerk types it: its text without group separators
    // contains the number ("10001" finds 10,001.00, "10001.5" finds 10,001.50), or its value is
    // the number's value.
    bool amountMatches(const QVariant &raw, QStringView number, std::optional<Money> value) const;

    const QLocale &locale() const { return m_locale; }
    QChar decimalPoint() const { return m_decimalPoint; }
    const QString &groupSeparator() const { return m_groupSeparator; }

private:
    QLocale m_locale;
    QChar m_decimalPoint;
    QString m_groupSeparator;
    // A list holds few distinct dates, and the search formats every shown date on each pass.
    mutable QHash<qint64, QString> m_dateTexts;
};

// A search as the grid's filter runs it: the text, and which kinds of column it can match at all.
struct CellSearch
{
    QString text;
    bool numeric = false;  // the text could be part of a shown amount or number
    bool dateLike = false; // the text could be part of a shown date
    // A number as typed, without group separators ("10001.5"): amounts match it by their text
    // without separators and by value.
    bool number = false;
    std::optional<Money> value;

    // The search for a text as typed (trimmed, in composed form).
    static CellSearch of(const QString &typed);
    bool isEmpty() const { return text.isEmpty(); }
    // Whether a value of this type, as shown, matches.
    bool matches(const CellText &cells, const QVariant &raw, FieldType type) const;
};
