#include "ClientRead.h"

#include "Errors.h"
#include "Money.h"
#include "MoneyTotal.h"
#include "SqlText.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <mysql.h>
#include <string>
#include <vector>

namespace clientread {

namespace {

// A value the way the server takes it without loss: amounts as decimal text, a date and time
// as its calendar date (the schema holds dates only).
QVariant toSqlValue(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<Money>()) return value.value<Money>().toDecimalString();
    // Every date of the system is a calendar date: a date and time (the shared range is one)
    // goes over as its date, so "between :d1 and :d2" takes whole days.
    if (value.metaType().id() == QMetaType::QDateTime) return QVariant(value.toDateTime().date());
    return value;
}

FieldType typeOf(const MYSQL_FIELD &f)
{
    switch (f.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_YEAR:
        return FieldType::Integer;
    case MYSQL_TYPE_LONGLONG:
        return FieldType::BigInt;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
        // Every DECIMAL of the schema and every sum of one is an amount.
        return FieldType::Money;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        return FieldType::Date;
    default:
        return FieldType::Text;
    }
}

QVector<ResultColumn> columnsOf(const MYSQL_FIELD *fields, unsigned count)
{
    QVector<ResultColumn> columns;
    columns.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        const MYSQL_FIELD &f = fields[i];
        columns.append({QString::fromUtf8(f.name, f.name_length), QString::fromUtf8(f.table, f.table_length),
                        typeOf(f)});
    }
    return columns;
}

template <typename Int> Int integerOf(const char *data, unsigned long length)
{
    Int v = 0;
    const auto r = std::from_chars(data, data + length, v);
    if (r.ec != std::errc() || r.ptr != data + length) {
        // Not a plain integer (a decimal read as one): as the toolkit would read it.
        return Int(QString::fromUtf8(data, qsizetype(length)).toDouble());
    }
    return v;
}

int digits(const char *p, int count)
{
    int v = 0;
    for (int i = 0; i < count; ++i) {
        if (p[i] < '0' || p[i] > '9') return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// "2026-12-20", or the date of "2026-12-20 10:30:00"; a zero or unreadable date has no value.
QVariant dateOf(const char *data, unsigned long length)
{
    if (length >= 10 && data[4] == '-' && data[7] == '-') {
        const QDate d(digits(data, 4), digits(data + 5, 2), digits(data + 8, 2));
        if (d.isValid()) return d;
        return QVariant();
    }
    const QDate d = QDate::fromString(QString::fromUtf8(data, qsizetype(length)).left(10), Qt::ISODate);
    return d.isValid() ? QVariant(d) : QVariant();
}

// Converts values into their columns' types. Consecutive equal texts of a column share one
// string, and are decoded once: the joined columns of a ledger repeat on every row.
class Converter
{
public:
    explicit Converter(QVector<FieldType> types)
        : m_types(std::move(types)), m_lastBytes(size_t(m_types.size())), m_lastText(m_types.size()),
          m_hasLast(size_t(m_types.size()), false)
    {
    }

    FieldType type(int column) const { return m_types.value(column, FieldType::Text); }

    QVariant value(int column, const char *data, unsigned long length)
    {
        switch (type(column)) {
        case FieldType::Integer:
            return integerOf<int>(data, length);
        case FieldType::BigInt:
            return integerOf<qlonglong>(data, length);
        case FieldType::Money: {
            const QLatin1StringView text(data, qsizetype(length));
            if (const auto m = Money::parse(text)) return QVariant::fromValue(*m);
            // A sum past what one amount holds is read whole, as a total.
            if (const auto t = MoneyTotal::parse(text)) return QVariant::fromValue(*t);
            throw AppError(QStringLiteral("อ่านจำนวนเงิน \"%1\" จากฐานข้อมูลไม่ได้")
                               .arg(QString::fromUtf8(data, qsizetype(length))));
        }
        case FieldType::Date:
            return dateOf(data, length);
        case FieldType::Text:
            break;
        }
        const auto c = size_t(column);
        std::string &last = m_lastBytes[c];
        if (m_hasLast[c] && last.size() == length && std::memcmp(last.data(), data, length) == 0)
            return m_lastText[column];
        last.assign(data, length);
        m_hasLast[c] = true;
        m_lastText[column] = QString::fromUtf8(data, qsizetype(length));
        return m_lastText[column];
    }

private:
    QVector<FieldType> m_types;
    std::vector<std::string> m_lastBytes;
    QVector<QString> m_lastText;
    std::vector<bool> m_hasLast;
};

bool failed(MYSQL *mysql, Failure *failure)
{
    *failure = sessionFailure(mysql);
    return false;
}

// A statement's failure; when the session itself broke (a result cut off while it streamed in),
// the code and the words are the session's, not the statement's.
bool failed(MYSQL_STMT *stmt, MYSQL *mysql, Failure *failure)
{
    failure->code = mysql_stmt_errno(stmt);
    failure->message = textOf(mysql_stmt_error(stmt)).trimmed();
    if (failure->code == 0) return failed(mysql, failure);
    return false;
}

struct ResultFree
{
    void operator()(MYSQL_RES *r) const { mysql_free_result(r); }
};
struct StmtClose
{
    void operator()(MYSQL_STMT *s) const { mysql_stmt_close(s); }
};
using Result = std::unique_ptr<MYSQL_RES, ResultFree>;
using Statement = std::unique_ptr<MYSQL_STMT, StmtClose>;

// Rows are taken from the server as they arrive rather than buffered whole first: the client
// library's copy of the result would double the memory a long ledger needs while loading.
bool readPlain(MYSQL *mysql, const QByteArray &sql, const ColumnsRead &columnsRead, QVector<Row> *rows,
               Outcome *outcome, Failure *failure)
{
    failure->sent = true;
    if (mysql_real_query(mysql, sql.constData(), static_cast<unsigned long>(sql.size())) != 0)
        return failed(mysql, failure);
    Result result(mysql_use_result(mysql));
    if (!result) {
        if (mysql_field_count(mysql) != 0) return failed(mysql, failure);
        outcome->affectedRows = mysql_affected_rows(mysql);
        outcome->insertId = mysql_insert_id(mysql);
        columnsRead({});
        return true;
    }
    const unsigned n = mysql_num_fields(result.get());
    Converter convert(columnsRead(columnsOf(mysql_fetch_fields(result.get()), n)));
    while (MYSQL_ROW r = mysql_fetch_row(result.get())) {
        const unsigned long *lengths = mysql_fetch_lengths(result.get());
        Row row(static_cast<qsizetype>(n));
        for (unsigned c = 0; c < n; ++c) {
            if (r[c]) row[int(c)] = convert.value(int(c), r[c], lengths[c]);
        }
        rows->append(std::move(row));
    }
    // The end of the rows, or a session lost on the way.
    if (mysql_errno(mysql) != 0) return failed(mysql, failure);
    return true;
}

// The storage a bound value points into while the statement runs.
struct Param
{
    QByteArray bytes;
    long long integer = 0;
    double real = 0;
    MYSQL_TIME time{};
    unsigned long length = 0;
};

void bindParam(const QVariant &raw, Param &p, MYSQL_BIND &b)
{
    const QVariant v = toSqlValue(raw);
    std::memset(&b, 0, sizeof b);
    if (!v.isValid() || v.isNull()) {
        b.buffer_type = MYSQL_TYPE_NULL;
        return;
    }
    switch (v.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        p.integer = v.metaType().id() == QMetaType::ULongLong ? qlonglong(v.toULongLong()) : v.toLongLong();
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        b.buffer = &p.integer;
        b.is_unsigned = v.metaType().id() == QMetaType::ULongLong;
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        p.real = v.toDouble();
        b.buffer_type = MYSQL_TYPE_DOUBLE;
        b.buffer = &p.real;
        return;
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        if (!d.isValid()) {
            b.buffer_type = MYSQL_TYPE_NULL;
            return;
        }
        p.time.year = unsigned(d.year());
        p.time.month = unsigned(d.month());
        p.time.day = unsigned(d.day());
        p.time.time_type = MYSQL_TIMESTAMP_DATE;
        b.buffer_type = MYSQL_TYPE_DATE;
        b.buffer = &p.time;
        return;
    }
    case QMetaType::QByteArray:
        p.bytes = v.toByteArray();
        b.buffer_type = MYSQL_TYPE_BLOB;
        break;
    default:
        p.bytes = v.toString().toUtf8();
        b.buffer_type = MYSQL_TYPE_STRING;
        break;
    }
    p.length = static_cast<unsigned long>(p.bytes.size());
    b.buffer = p.bytes.data();
    b.buffer_length = p.length;
    b.length = &p.length;
}

// The room a column's value gets at first; a longer one is fetched again in full.
unsigned long initialRoom(const MYSQL_FIELD &f)
{
    return std::max<unsigned long>(64, std::min<unsigned long>(f.length, 1024)) + 1;
}

bool readPrepared(MYSQL *mysql, const QString &sql, const Bindings &bindings, const ColumnsRead &columnsRead,
                  QVector<Row> *rows, Outcome *outcome, Failure *failure)
{
    QStringList names;
    const QByteArray text = positional(sql, &names).toUtf8();
    std::vector<Param> params(size_t(names.size()));
    std::vector<MYSQL_BIND> paramBinds(size_t(names.size()));
    // By name, the first value given for it; a multi-row insert binds thousands.
    QHash<QString, qsizetype> byName;
    byName.reserve(bindings.size());
    for (qsizetype b = 0; b < bindings.size(); ++b)
        if (!byName.contains(bindings[b].first)) byName.insert(bindings[b].first, b);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const auto found = byName.constFind(names[i]);
        if (found == byName.cend()) throw AppError(QStringLiteral("คำสั่งฐานข้อมูลไม่มีค่าของ :%1").arg(names[i]));
        bindParam(bindings[*found].second, params[size_t(i)], paramBinds[size_t(i)]);
    }

    Statement stmt(mysql_stmt_init(mysql));
    if (!stmt) return failed(mysql, failure);
    if (mysql_stmt_prepare(stmt.get(), text.constData(), static_cast<unsigned long>(text.size())) != 0)
        return failed(stmt.get(), mysql, failure);
    if (mysql_stmt_param_count(stmt.get()) != static_cast<unsigned long>(names.size()))
        throw AppError(QStringLiteral("คำสั่งฐานข้อมูลมีจำนวนค่าไม่ตรงกับที่ให้มา"));
    if (!paramBinds.empty() && mysql_stmt_bind_param(stmt.get(), paramBinds.data()) != 0)
        return failed(stmt.get(), mysql, failure);
    failure->sent = true;
    if (mysql_stmt_execute(stmt.get()) != 0) return failed(stmt.get(), mysql, failure);

    Result meta(mysql_stmt_result_metadata(stmt.get()));
    if (!meta) {
        if (mysql_stmt_field_count(stmt.get()) != 0) return failed(stmt.get(), mysql, failure);
        outcome->affectedRows = mysql_stmt_affected_rows(stmt.get());
        outcome->insertId = mysql_stmt_insert_id(stmt.get());
        columnsRead({});
        return true;
    }
    const unsigned n = mysql_num_fields(meta.get());
    const MYSQL_FIELD *fields = mysql_fetch_fields(meta.get());
    Converter convert(columnsRead(columnsOf(fields, n)));

    // Every column arrives as text, which the client library makes from the binary form.
    std::vector<MYSQL_BIND> binds(n);
    std::vector<std::vector<char>> room(n);
    std::vector<unsigned long> lengths(n, 0);
    std::vector<my_bool> nulls(n, 0), truncated(n, 0);
    for (unsigned c = 0; c < n; ++c) {
        room[c].resize(initialRoom(fields[c]));
        MYSQL_BIND &b = binds[c];
        std::memset(&b, 0, sizeof b);
        b.buffer_type = MYSQL_TYPE_STRING;
        b.buffer = room[c].data();
        b.buffer_length = static_cast<unsigned long>(room[c].size());
        b.length = &lengths[c];
        b.is_null = &nulls[c];
        b.error = &truncated[c];
    }
    if (n > 0 && mysql_stmt_bind_result(stmt.get(), binds.data()) != 0)
        return failed(stmt.get(), mysql, failure);
    for (;;) {
        const int rc = mysql_stmt_fetch(stmt.get());
        if (rc == MYSQL_NO_DATA) break;
        if (rc == 1) return failed(stmt.get(), mysql, failure);
        Row row(static_cast<qsizetype>(n));
        bool grown = false;
        for (unsigned c = 0; c < n; ++c) {
            if (nulls[c]) continue;
            if (lengths[c] > binds[c].buffer_length) {
                room[c].resize(lengths[c] + 1);
                binds[c].buffer = room[c].data();
                binds[c].buffer_length = static_cast<unsigned long>(room[c].size());
                if (mysql_stmt_fetch_column(stmt.get(), &binds[c], c, 0) != 0)
                    return failed(stmt.get(), mysql, failure);
                grown = true;
            }
            row[int(c)] = convert.value(int(c), room[c].data(), lengths[c]);
        }
        if (grown && mysql_stmt_bind_result(stmt.get(), binds.data()) != 0)
            return failed(stmt.get(), mysql, failure);
        rows->append(std::move(row));
    }
    return true;
}

} // namespace

bool run(MYSQL *mysql, const QString &sql, const Bindings &bindings, const ColumnsRead &columnsRead,
         QVector<Row> *rows, Outcome *outcome, Failure *failure)
{
    rows->clear();
    *outcome = Outcome();
    *failure = Failure();
    if (bindings.isEmpty()) return readPlain(mysql, sql.toUtf8(), columnsRead, rows, outcome, failure);
    return readPrepared(mysql, sql, bindings, columnsRead, rows, outcome, failure);
}

QString textOf(const char *bytes)
{
    const QByteArrayView view(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(view);
    return decoder.hasError() ? QString::fromLatin1(view) : decoded;
}

Failure sessionFailure(MYSQL *mysql)
{
    Failure f;
    f.code = mysql_errno(mysql);
    f.message = textOf(mysql_error(mysql)).trimmed();
    return f;
}

} // namespace clientread
