#include "CellText.h"

#include "DateText.h"
#include "MoneyText.h"
#include "MoneyTotal.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

// Writes the digits of value backwards, ending just before end; returns where they start.
char16_t *digitsBefore(char16_t *end, std::uint64_t value)
{
    do {
        *--end = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    return end;
}

} // namespace

CellText::CellText()
{
    const QString dp = m_locale.decimalPoint();
    m_decimalPoint = dp.isEmpty() ? QLatin1Char('.') : dp[0];
    m_groupSeparator = m_locale.groupSeparator();
}

QString CellText::format(const QVariant &raw, FieldType type) const
{
    if (raw.isNull()) return QString();
    switch (type) {
    case FieldType::Money:
        if (raw.metaType() == QMetaType::fromType<MoneyTotal>())
            return raw.value<MoneyTotal>().toDisplayString(m_decimalPoint, m_groupSeparator);
        return raw.value<Money>().toDisplayString(m_decimalPoint, m_groupSeparator);
    case FieldType::Date:
        return dateText(raw.toDate());
    case FieldType::Integer:
    case FieldType::BigInt:
        return QString::number(raw.toLongLong());
    case FieldType::Text:
        break;
    }
    return raw.toString();
}

const QString &CellText::dateText(const QDate &date) const
{
    auto it = m_dateTexts.constFind(date.toJulianDay());
    if (it == m_dateTexts.constEnd())
        it = m_dateTexts.insert(date.toJulianDay(), DateText::format(date, m_locale));
    return *it;
}

bool CellText::contains(const QVariant &raw, FieldType type, QStringView text, Qt::CaseSensitivity cs) const
{
    if (raw.isNull()) return text.isEmpty();
    const QMetaType t = raw.metaType();
    // Large enough for any 64-bit amount or number with its separators and sign.
    char16_t buffer[64];
    char16_t *const end = buffer + std::size(buffer);
    switch (type) {
    case FieldType::Money: {
        if (t != QMetaType::fromType<Money>() || m_groupSeparator.size() > 1) break;
        // As the money format writes it, into the buffer.
        const std::int64_t units = static_cast<const Money *>(raw.constData())->units();
        const char16_t *p = MoneyText::writeBackwards(end, MoneyText::magnitudeOf(units), units < 0,
                                                      m_decimalPoint, m_groupSeparator);
        return QStringView(p, end).contains(text, cs);
    }
    case FieldType::Integer:
    case FieldType::BigInt: {
        const qint64 v = t.id() == QMetaType::Int        ? *static_cast<const int *>(raw.constData())
                         : t.id() == QMetaType::LongLong ? *static_cast<const qlonglong *>(raw.constData())
                                                         : raw.toLongLong();
        char16_t *p = digitsBefore(end, v < 0 ? std::uint64_t(-(v + 1)) + 1 : std::uint64_t(v));
        if (v < 0) *--p = u'-';
        return QStringView(p, end).contains(text, cs);
    }
    case FieldType::Date: {
        const QDate date =
            t == QMetaType::fromType<QDate>() ? *static_cast<const QDate *>(raw.constData()) : raw.toDate();
        return dateText(date).contains(text, cs);
    }
    case FieldType::Text:
        if (t.id() == QMetaType::QString)
            return static_cast<const QString *>(raw.constData())->contains(text, cs);
        break;
    }
    return format(raw, type).contains(text, cs);
}

bool CellText::amountMatches(const QVariant &raw, QStringView number, std::optional<Money> value) const
{
    if (raw.metaType() != QMetaType::fromType<Money>()) return false;
    const std::int64_t units = static_cast<const Money *>(raw.constData())->units();
    if (value && value->units() == units) return true;
    char16_t buffer[64];
    char16_t *const end = buffer + std::size(buffer);
    const char16_t *p = MoneyText::writeBackwards(end, MoneyText::magnitudeOf(units), units < 0,
                                                  m_decimalPoint, QStringView());
    return QStringView(p, end).contains(number);
}

CellSearch CellSearch::of(const QString &typed)
{
    CellSearch s;
    const QString t = typed.trimmed().normalized(QString::NormalizationForm_C);
    s.text = t;
    // Amounts and numbers show only digits, separators and a minus: a search with any other
    // character cannot match them, so they need not be formatted for it.
    const QLocale locale;
    s.numeric = !t.isEmpty();
    for (const QChar c : t) {
        if (!c.isDigit() && c != QLatin1Char('-') && c != QLatin1Char('.') && c != QLatin1Char(',') &&
            !locale.groupSeparator().contains(c) && !locale.decimalPoint().contains(c)) {
            s.numeric = false;
            break;
        }
    }
    // Digits with at most one decimal point (and a minus) are a number a clerk types for an amount.
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+([.][0-9]*)?$"));
    QString plain = t;
    if (locale.decimalPoint() != QLatin1String("."))
        plain.replace(locale.decimalPoint(), QStringLiteral("."));
    s.number = number.match(plain).hasMatch();
    s.value = s.number ? Money::parse(QLatin1StringView(plain.toLatin1())) : std::nullopt;
    // A shown date is digits and slashes only.
    s.dateLike = std::all_of(t.cbegin(), t.cend(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('/');
    });
    return s;
}

bool CellSearch::matches(const CellText &cells, const QVariant &raw, FieldType type) const
{
    switch (type) {
    case FieldType::Money:
    case FieldType::Integer:
    case FieldType::BigInt:
        if (!numeric) return false;
        break;
    case FieldType::Date:
        if (!dateLike) return false;
        break;
    case FieldType::Text:
        break;
    }
    // Digits, separators and a minus have no case, so a search made only of them matches
    // exactly the same texts with the quicker exact comparison.
    const Qt::CaseSensitivity cs = numeric ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (cells.contains(raw, type, text, cs)) return true;
    return number && type == FieldType::Money && cells.amountMatches(raw, text, value);
}
