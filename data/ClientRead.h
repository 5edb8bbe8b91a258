#pragma once

#include "Connection.h"
#include "Fields.h"

#include <functional>

typedef struct st_mysql MYSQL;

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

// A statement without values goes over the plain protocol, one with values as a prepared
// statement with each `:name` bound (a name may stand more than once). Rows are taken as they
// arrive. Returns false with *failure set when the server or the client library refused; throws
// AppError for a value that cannot be read as its column's type.
bool run(MYSQL *mysql, const QString &sql, const Bindings &bindings, const ColumnsRead &columnsRead,
         QVector<Row> *rows, Outcome *outcome, Failure *failure);

// The session's last failure: its code and its words.
Failure sessionFailure(MYSQL *mysql);

// Text the server or the client library sent: UTF-8, the session's character set; anything
// that is not valid UTF-8 is taken byte for byte.
QString textOf(const char *bytes);

} // namespace clientread
