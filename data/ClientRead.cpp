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
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#endif

namespace clientread {

namespace {

// A value the way the server takes it without loss (an amount goes as its decimal text, see
// bindParam): a date and time as its calendar date (the schema holds dates only).
QVariant toSqlValue(const QVariant &value)
{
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

// Converts values into their columns' types. Consecutive equal texts or amounts of a column
// share one value, and are read once: the joined columns of a ledger repeat on every row.
// Texts met again a few rows later are shared too (see recentText).
class Converter
{
public:
    explicit Converter(QVector<FieldType> types)
        : m_types(std::move(types)), m_lastBytes(size_t(m_types.size())), m_last(m_types.size()),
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
        case FieldType::Date:
            return dateOf(data, length);
        case FieldType::Money:
        case FieldType::Text:
            break;
        }
        const auto c = size_t(column);
        std::string &last = m_lastBytes[c];
        if (m_hasLast[c] && last.size() == length && std::memcmp(last.data(), data, length) == 0)
            return m_last[column];
        const bool changed = m_hasLast[c];
        // Until the new value is read, nothing stands for the column.
        m_hasLast[c] = false;
        if (type(column) == FieldType::Money)
            m_last[column] = amountOf(data, length);
        else
            m_last[column] = changed ? QVariant(recentText(column, data, length))
                                     : QVariant(QString::fromUtf8(data, qsizetype(length)));
        last.assign(data, length);
        m_hasLast[c] = true;
        return m_last[column];
    }

private:
    // A text the column had some rows before (a ledger's clerks and its usual descriptions,
    // which take turns), decoded once and shared by the rows that hold it. Kept only once a
    // column's value has changed: a result of one row never needs it.
    const QString &recentText(int column, const char *data, unsigned long length)
    {
        constexpr size_t Kept = 128;
        if (m_recent.empty()) m_recent.resize(Kept);
        const std::string_view bytes(data, length);
        const size_t slot =
            (std::hash<std::string_view>{}(bytes) + size_t(column) * 0x9e3779b97f4a7c15ULL) % Kept;
        Recent &r = m_recent[slot];
        if (r.column != column || r.bytes != bytes) {
            r.column = -1;
            r.text = QString::fromUtf8(data, qsizetype(length));
            r.bytes.assign(data, length);
            r.column = column;
        }
        return r.text;
    }

    struct Recent
    {
        int column = -1;
        std::string bytes;
        QString text;
    };

    static QVariant amountOf(const char *data, unsigned long length)
    {
        const QLatin1StringView text(data, qsizetype(length));
        if (const auto m = Money::parse(text)) return QVariant::fromValue(*m);
        // A sum past what one amount holds is read whole, as a total.
        if (const auto t = MoneyTotal::parse(text)) return QVariant::fromValue(*t);
        throw AppError(QStringLiteral("อ่านจำนวนเงิน \"%1\" จากฐานข้อมูลไม่ได้")
                           .arg(QString::fromUtf8(data, qsizetype(length))));
    }

    QVector<FieldType> m_types;
    std::vector<std::string> m_lastBytes;
    QVector<QVariant> m_last;
    std::vector<bool> m_hasLast;
    std::vector<Recent> m_recent;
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

// The storage a bound value points into while the statement runs.
struct Param
{
    QByteArray bytes;
    long long integer = 0;
    double real = 0;
    MYSQL_TIME time{};
    unsigned long length = 0;
};

void bindBytes(QByteArray bytes, enum_field_types type, Param &p, MYSQL_BIND &b)
{
    p.bytes = std::move(bytes);
    p.length = static_cast<unsigned long>(p.bytes.size());
    b.buffer_type = type;
    b.buffer = p.bytes.data();
    b.buffer_length = p.length;
    b.length = &p.length;
}

void bindParam(const QVariant &raw, Param &p, MYSQL_BIND &b)
{
    std::memset(&b, 0, sizeof b);
    // An amount, the most common value of a save, goes straight to its decimal text.
    if (raw.metaType() == QMetaType::fromType<Money>())
        return bindBytes(raw.value<Money>().toDecimalBytes(), MYSQL_TYPE_STRING, p, b);
    const QVariant v = toSqlValue(raw);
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
        return bindBytes(v.toByteArray(), MYSQL_TYPE_BLOB, p, b);
    default:
        return bindBytes(v.toString().toUtf8(), MYSQL_TYPE_STRING, p, b);
    }
}

// How a column of a prepared statement's result is taken from the client library: integers and
// dates in their binary form, as the server sends them; everything else, amounts included, as
// the text the server sent (a DECIMAL travels as its decimal text) or the library makes.
enum class Taken : unsigned char { AsText, AsInteger, AsBigInt, AsDate };

Taken takenAs(const MYSQL_FIELD &f, FieldType asked)
{
    const FieldType has = typeOf(f);
    const bool integer = has == FieldType::Integer || has == FieldType::BigInt;
    if (integer && asked == FieldType::Integer) return Taken::AsInteger;
    if (integer && asked == FieldType::BigInt) return Taken::AsBigInt;
    if (has == FieldType::Date && asked == FieldType::Date) return Taken::AsDate;
    return Taken::AsText;
}

// The room a column's value gets at first; a longer one is fetched again in full.
unsigned long initialRoom(const MYSQL_FIELD &f)
{
    return std::max<unsigned long>(64, std::min<unsigned long>(f.length, 1024)) + 1;
}

} // namespace

struct Prepared
{
    QString sql;       // as given, with its `:name`s
    QStringList names; // the value each `?` takes, in order
    MYSQL_STMT *stmt = nullptr;
    // The columns of its last result as the server described them, and their bytes, to tell a
    // changed description (a table altered meanwhile) from the same one.
    QVector<ResultColumn> columns;
    QByteArray described;
    // Where the values bound and each row's columns are put, kept for the next run.
    std::vector<Param> params;
    std::vector<MYSQL_BIND> paramBinds;
    std::vector<MYSQL_BIND> binds;
    std::vector<Taken> taken;
    std::vector<long long> integers;
    std::vector<MYSQL_TIME> times;
    std::vector<std::vector<char>> room; // a column taken as text
    std::vector<unsigned long> lengths;
    std::vector<my_bool> nulls, truncated;
};

namespace {

// Whether described holds the description of these fields, as describedColumns writes it.
bool sameDescription(const QByteArray &described, const MYSQL_FIELD *fields, unsigned count)
{
    const char *at = described.constData();
    const char *end = at + described.size();
    const auto same = [&](const char *bytes, unsigned length) {
        if (qsizetype(end - at) < qsizetype(length) + 1 || std::memcmp(at, bytes, length) != 0 ||
            at[length] != 0)
            return false;
        at += length + 1;
        return true;
    };
    for (unsigned i = 0; i < count; ++i) {
        const MYSQL_FIELD &f = fields[i];
        if (at == end || *at++ != char(f.type) || !same(f.name, f.name_length) ||
            !same(f.table, f.table_length))
            return false;
    }
    return at == end;
}

// A prepared statement's columns, described again only when the server's description of them
// changed since its last run.
const QVector<ResultColumn> &describedColumns(Prepared &p, const MYSQL_FIELD *fields, unsigned count)
{
    if (p.columns.size() == qsizetype(count) && sameDescription(p.described, fields, count)) return p.columns;
    p.described.clear();
    for (unsigned i = 0; i < count; ++i) {
        const MYSQL_FIELD &f = fields[i];
        p.described.append(char(f.type));
        p.described.append(f.name, qsizetype(f.name_length)).append('\0');
        p.described.append(f.table, qsizetype(f.table_length)).append('\0');
    }
    p.columns = columnsOf(fields, count);
    return p.columns;
}

} // namespace

StatementCache::StatementCache() = default;

StatementCache::~StatementCache()
{
    clear();
}

std::unique_ptr<Prepared> StatementCache::take(const QString &sql)
{
    for (auto it = m_handles.begin(); it != m_handles.end(); ++it) {
        if ((*it)->sql == sql) {
            std::unique_ptr<Prepared> p = std::move(*it);
            m_handles.erase(it);
            return p;
        }
    }
    return nullptr;
}

void StatementCache::give(std::unique_ptr<Prepared> prepared)
{
    m_handles.push_front(std::move(prepared));
    while (m_handles.size() > Capacity) {
        // Closing tells the server to let go of it too; no answer is waited for.
        mysql_stmt_close(m_handles.back()->stmt);
        m_handles.pop_back();
    }
}

void StatementCache::clear()
{
    for (auto &h : m_handles)
        mysql_stmt_close(h->stmt);
    m_handles.clear();
}

struct Cursor::State
{
    MYSQL *mysql = nullptr;
    StatementCache *cache = nullptr;
    std::unique_ptr<Converter> convert;
    unsigned columns = 0;
    bool clean = false; // read to its end without a failure: a prepared handle may be kept

    // The plain protocol.
    MYSQL_RES *result = nullptr;

    // A prepared statement.
    std::unique_ptr<Prepared> p;
    MYSQL_RES *meta = nullptr;

    void freeResult()
    {
        if (result) mysql_free_result(result);
        result = nullptr;
    }
};

Cursor::Cursor(MYSQL *mysql, StatementCache *cache) : m_state(std::make_unique<State>())
{
    m_state->mysql = mysql;
    m_state->cache = cache;
}

Cursor::~Cursor()
{
    State &s = *m_state;
    s.freeResult();
    if (s.meta) mysql_free_result(s.meta);
    if (!s.p || !s.p->stmt) return;
    if (s.clean && m_done && s.cache)
        s.cache->give(std::move(s.p));
    else
        mysql_stmt_close(s.p->stmt);
}

void Cursor::abandon()
{
    State &s = *m_state;
    // The result no longer has a session to read the rest from.
    if (s.result) s.result->handle = nullptr;
    s.freeResult();
    // The closed session has already let go of the statement; this frees it alone.
    if (s.p && s.p->stmt) mysql_stmt_close(s.p->stmt);
    s.p.reset();
    s.clean = false;
    m_done = true;
}

namespace {

// What the client library waits for (MYSQL_WAIT_READ, MYSQL_WAIT_WRITE) that the session's
// socket has, waiting at most ms; 0 when it has nothing yet.
int socketReady(MYSQL *mysql, int status, int ms)
{
    const auto socket = mysql_get_socket(mysql);
#ifdef _WIN32
    WSAPOLLFD p{};
    p.fd = socket;
    p.events =
        short(((status & MYSQL_WAIT_READ) ? POLLRDNORM : 0) | ((status & MYSQL_WAIT_WRITE) ? POLLWRNORM : 0));
    if (WSAPoll(&p, 1, ms) <= 0) return 0;
    const bool in = p.revents & (POLLRDNORM | POLLERR | POLLHUP);
    const bool out = p.revents & POLLWRNORM;
#else
    pollfd p{};
    p.fd = socket;
    p.events = short(((status & MYSQL_WAIT_READ) ? POLLIN : 0) | ((status & MYSQL_WAIT_WRITE) ? POLLOUT : 0));
    if (::poll(&p, 1, ms) <= 0) return 0;
    const bool in = p.revents & (POLLIN | POLLERR | POLLHUP);
    const bool out = p.revents & POLLOUT;
#endif
    // An error or a hang-up is for the library to read and report.
    return (in ? MYSQL_WAIT_READ : 0) | (out ? MYSQL_WAIT_WRITE : 0) |
           (!in && !out ? (status & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE)) : 0);
}

// Runs one of the client library's non-blocking calls to its end: between its turns, while the
// socket has nothing for it, waiting is called. The library's own time limit (the read timeout)
// still holds.
template <class Start, class Continue>
int untilDone(MYSQL *mysql, const std::function<void()> &waiting, Start start, Continue resume)
{
    constexpr int PollMs = 10;
    int ret = 0;
    int status = start(&ret);
    QElapsedTimer sinceAnswer;
    sinceAnswer.start();
    while (status) {
        const int ready = socketReady(mysql, status, PollMs);
        if (ready) {
            status = resume(&ret, ready);
            sinceAnswer.start();
            continue;
        }
        if ((status & MYSQL_WAIT_TIMEOUT) &&
            sinceAnswer.elapsed() >= qint64(mysql_get_timeout_value_ms(mysql))) {
            status = resume(&ret, MYSQL_WAIT_TIMEOUT);
            sinceAnswer.start();
            continue;
        }
        waiting();
    }
    return ret;
}

} // namespace

bool Cursor::start(const QString &sql, const Bindings &bindings, const ColumnsRead &columnsRead,
                   Outcome *outcome, Failure *failure)
{
    State &s = *m_state;
    *outcome = Outcome();
    *failure = Failure();
    m_done = false;
    if (bindings.isEmpty()) {
        // Rows are taken from the server as they arrive rather than buffered whole first: the
        // client library's copy of the result would double the memory a long list needs.
        const QByteArray text = sql.toUtf8();
        failure->sent = true;
        const auto length = static_cast<unsigned long>(text.size());
        const int sent =
            !m_waiting ? mysql_real_query(s.mysql, text.constData(), length)
                       : untilDone(
                             s.mysql, m_waiting,
                             [&](int *ret) {
                                 return mysql_real_query_start(ret, s.mysql, text.constData(), length);
                             },
                             [&](int *ret, int ready) { return mysql_real_query_cont(ret, s.mysql, ready); });
        if (sent != 0) return failed(s.mysql, failure);
        s.result = mysql_use_result(s.mysql);
        if (!s.result) {
            if (mysql_field_count(s.mysql) != 0) return failed(s.mysql, failure);
            outcome->affectedRows = mysql_affected_rows(s.mysql);
            outcome->insertId = mysql_insert_id(s.mysql);
            columnsRead({});
            m_done = true;
            return true;
        }
        s.columns = mysql_num_fields(s.result);
        s.convert =
            std::make_unique<Converter>(columnsRead(columnsOf(mysql_fetch_fields(s.result), s.columns)));
        return true;
    }

    if (s.cache) s.p = s.cache->take(sql);
    const bool kept = s.p != nullptr;
    QByteArray text;
    if (!kept) {
        s.p = std::make_unique<Prepared>();
        s.p->sql = sql;
        text = positional(sql, &s.p->names).toUtf8();
    }
    Prepared &p = *s.p;
    const QStringList &names = p.names;
    p.params.resize(size_t(names.size()));
    p.paramBinds.resize(size_t(names.size()));
    const auto bindAll = [&](const auto &indexOf) {
        for (qsizetype i = 0; i < names.size(); ++i) {
            const qsizetype b = indexOf(names[i]);
            if (b < 0) throw AppError(QStringLiteral("คำสั่งฐานข้อมูลไม่มีค่าของ :%1").arg(names[i]));
            bindParam(bindings[b].second, p.params[size_t(i)], p.paramBinds[size_t(i)]);
        }
    };
    // By name, the first value given for it. A save binds a few, looked for in turn; a
    // multi-row insert binds thousands.
    constexpr qsizetype FewValues = 16;
    if (bindings.size() <= FewValues) {
        bindAll([&](const QString &name) {
            for (qsizetype b = 0; b < bindings.size(); ++b)
                if (bindings[b].first == name) return b;
            return qsizetype(-1);
        });
    } else {
        QHash<QString, qsizetype> byName;
        byName.reserve(bindings.size());
        for (qsizetype b = 0; b < bindings.size(); ++b)
            if (!byName.contains(bindings[b].first)) byName.insert(bindings[b].first, b);
        bindAll([&](const QString &name) { return byName.value(name, -1); });
    }

    if (!kept) {
        p.stmt = mysql_stmt_init(s.mysql);
        if (!p.stmt) return failed(s.mysql, failure);
        if (mysql_stmt_prepare(p.stmt, text.constData(), static_cast<unsigned long>(text.size())) != 0)
            return failed(p.stmt, s.mysql, failure);
        if (mysql_stmt_param_count(p.stmt) != static_cast<unsigned long>(names.size()))
            throw AppError(QStringLiteral("คำสั่งฐานข้อมูลมีจำนวนค่าไม่ตรงกับที่ให้มา"));
    }
    if (!p.paramBinds.empty() && mysql_stmt_bind_param(p.stmt, p.paramBinds.data()) != 0)
        return failed(p.stmt, s.mysql, failure);
    failure->sent = true;
    const int ran =
        !m_waiting ? mysql_stmt_execute(p.stmt)
                   : untilDone(
                         s.mysql, m_waiting, [&](int *ret) { return mysql_stmt_execute_start(ret, p.stmt); },
                         [&](int *ret, int ready) { return mysql_stmt_execute_cont(ret, p.stmt, ready); });
    if (ran != 0) return failed(p.stmt, s.mysql, failure);

    s.meta = mysql_stmt_result_metadata(p.stmt);
    if (!s.meta) {
        if (mysql_stmt_field_count(p.stmt) != 0) return failed(p.stmt, s.mysql, failure);
        outcome->affectedRows = mysql_stmt_affected_rows(p.stmt);
        outcome->insertId = mysql_stmt_insert_id(p.stmt);
        columnsRead({});
        s.clean = true;
        m_done = true;
        return true;
    }
    const unsigned n = mysql_num_fields(s.meta);
    s.columns = n;
    const MYSQL_FIELD *fields = mysql_fetch_fields(s.meta);
    s.convert = std::make_unique<Converter>(columnsRead(describedColumns(p, fields, n)));
    p.binds.resize(n);
    p.taken.resize(n);
    p.integers.assign(n, 0);
    p.times.assign(n, MYSQL_TIME{});
    p.room.resize(n);
    p.lengths.assign(n, 0);
    p.nulls.assign(n, 0);
    p.truncated.assign(n, 0);
    for (unsigned c = 0; c < n; ++c) {
        MYSQL_BIND &b = p.binds[c];
        std::memset(&b, 0, sizeof b);
        b.length = &p.lengths[c];
        b.is_null = &p.nulls[c];
        b.error = &p.truncated[c];
        p.taken[c] = takenAs(fields[c], s.convert->type(int(c)));
        switch (p.taken[c]) {
        case Taken::AsInteger:
        case Taken::AsBigInt:
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = &p.integers[c];
            b.is_unsigned = (fields[c].flags & UNSIGNED_FLAG) != 0;
            break;
        case Taken::AsDate:
            b.buffer_type = MYSQL_TYPE_DATETIME;
            b.buffer = &p.times[c];
            break;
        case Taken::AsText:
            p.room[c].resize(initialRoom(fields[c]));
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = p.room[c].data();
            b.buffer_length = static_cast<unsigned long>(p.room[c].size());
            break;
        }
    }
    if (n > 0 && mysql_stmt_bind_result(p.stmt, p.binds.data()) != 0) return failed(p.stmt, s.mysql, failure);
    return true;
}

bool Cursor::fetch(QVector<Row> *rows, qsizetype maxRows, bool *done, Failure *failure)
{
    State &s = *m_state;
    *failure = Failure();
    failure->sent = true;
    *done = m_done;
    if (m_done) return true;
    const unsigned n = s.columns;
    Converter &convert = *s.convert;
    if (s.result) {
        for (qsizetype i = 0; i < maxRows; ++i) {
            MYSQL_ROW r = mysql_fetch_row(s.result);
            if (!r) {
                // The end of the rows, or a session lost on the way.
                if (mysql_errno(s.mysql) != 0) return failed(s.mysql, failure);
                s.freeResult();
                s.clean = true;
                m_done = *done = true;
                return true;
            }
            const unsigned long *lengths = mysql_fetch_lengths(s.result);
            Row row(static_cast<qsizetype>(n));
            for (unsigned c = 0; c < n; ++c) {
                if (r[c]) row[int(c)] = convert.value(int(c), r[c], lengths[c]);
            }
            rows->append(std::move(row));
        }
        return true;
    }
    Prepared &p = *s.p;
    for (qsizetype i = 0; i < maxRows; ++i) {
        const int rc = mysql_stmt_fetch(p.stmt);
        if (rc == MYSQL_NO_DATA) {
            s.clean = true;
            m_done = *done = true;
            return true;
        }
        if (rc == 1) return failed(p.stmt, s.mysql, failure);
        Row row(static_cast<qsizetype>(n));
        bool grown = false;
        for (unsigned c = 0; c < n; ++c) {
            if (p.nulls[c]) continue;
            switch (p.taken[c]) {
            case Taken::AsInteger:
                row[int(c)] = int(p.integers[c]);
                continue;
            case Taken::AsBigInt:
                row[int(c)] = qlonglong(p.integers[c]);
                continue;
            case Taken::AsDate: {
                // A zero or impossible date has no value.
                const MYSQL_TIME &t = p.times[c];
                const QDate d(int(t.year), int(t.month), int(t.day));
                if (d.isValid()) row[int(c)] = d;
                continue;
            }
            case Taken::AsText:
                break;
            }
            if (p.lengths[c] > p.binds[c].buffer_length) {
                p.room[c].resize(p.lengths[c] + 1);
                p.binds[c].buffer = p.room[c].data();
                p.binds[c].buffer_length = static_cast<unsigned long>(p.room[c].size());
                if (mysql_stmt_fetch_column(p.stmt, &p.binds[c], c, 0) != 0)
                    return failed(p.stmt, s.mysql, failure);
                grown = true;
            }
            row[int(c)] = convert.value(int(c), p.room[c].data(), p.lengths[c]);
        }
        if (grown && mysql_stmt_bind_result(p.stmt, p.binds.data()) != 0)
            return failed(p.stmt, s.mysql, failure);
        rows->append(std::move(row));
    }
    return true;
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
