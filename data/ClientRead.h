#pragma once

#include "Connection.h"
#include "Fields.h"

#include <QByteArray>

#include <functional>
#include <list>
#include <memory>
#include <utility>

typedef struct st_mysql MYSQL;
typedef struct st_mysql_stmt MYSQL_STMT;

// Running one statement on a session of the MariaDB client library. Each value of a result is
// converted once, from the bytes the server sent, into the type its column is read as.
namespace clientread {

// The callback is given the result's columns and answers the type each is read as.
using ColumnsRead = std::function<QVector<FieldType>(const QVector<ResultColumn> &)>;

struct Failure
{
    unsigned code = 0;
    QString message;
    bool sent = false; // the statement went to the server to run, not only to be prepared
};

// A statement prepared on the session: its handle, with what running it again needs and would
// otherwise work out anew each time.
struct Prepared;

// Prepared statements kept on a session for reuse, by their text: a statement run again (a
// save, its read-back) is only executed, not prepared and closed each time. A handle is taken
// out while it runs and given back once its result was read to the end, so a failed or
// abandoned run never leaves a half-read handle here. The session must be closed before the
// handles are let go (clear), which then only frees them.
class StatementCache
{
public:
    static constexpr size_t Capacity = 32;

    StatementCache();
    ~StatementCache();
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    // The statement of that text, taken out; null when none is kept.
    std::unique_ptr<Prepared> take(const QString &sql);
    void give(std::unique_ptr<Prepared> prepared);
    void clear();
    size_t size() const { return m_handles.size(); }

private:
    std::list<std::unique_ptr<Prepared>> m_handles; // the most recently used first
};

// One statement on a session, its rows read in as many steps as the caller wants. A statement
// without values goes over the plain protocol, one with values as a prepared statement with
// each `:name` bound (a name may stand more than once). Rows are taken as they arrive. The
// calls return false with *failure set when the server or the client library refused; they
// throw AppError for a value that cannot be read as its column's type.
class Cursor
{
public:
    // cache may be null: the statement is then prepared and closed here.
    Cursor(MYSQL *mysql, StatementCache *cache);
    // An unfinished result is read to its end first, as the session needs.
    ~Cursor();
    Cursor(const Cursor &) = delete;
    Cursor &operator=(const Cursor &) = delete;

    // While the server works on the statement, before its first answer, waiting is called every
    // few milliseconds instead of the thread blocking in the client library (its caller lets a
    // window answer meanwhile). Needs a session whose non-blocking mode is on; empty: it blocks.
    void setWaiting(std::function<void()> waiting) { m_waiting = std::move(waiting); }
    // Runs the statement; columnsRead is given the result's columns (or none) before any row.
    bool start(const QString &sql, const Bindings &bindings, const ColumnsRead &columnsRead, Outcome *outcome,
               Failure *failure);
    // Appends up to maxRows more rows; *done once the last one is in.
    bool fetch(QVector<Row> *rows, qsizetype maxRows, bool *done, Failure *failure);
    bool atEnd() const { return m_done; }
    // The session was closed under an unfinished result: lets go of it without reading on.
    void abandon();

private:
    struct State;
    std::unique_ptr<State> m_state;
    std::function<void()> m_waiting;
    bool m_done = false;
};

// The session's last failure: its code and its words.
Failure sessionFailure(MYSQL *mysql);

// Text the server or the client library sent: UTF-8, the session's character set; anything
// that is not valid UTF-8 is taken byte for byte.
QString textOf(const char *bytes);

} // namespace clientread
