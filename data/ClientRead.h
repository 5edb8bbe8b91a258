#pragma once

#include "Connection.h"
#include "Fields.h"

#include <functional>

typedef struct st_mysql MYSQL;

// Reading a result through the MariaDB client library itself, on the session Qt's driver opened.
// Qt's driver turns every DECIMAL into a double on the way even when the exact text is asked
// for, and decodes every value into a QString; here each value is converted once, from the
// bytes the server sent, into the type its column is read as.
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
// statement with each `:name` bound (a name may stand more than once). Returns false with
// *failure set when the server or the client library refused; throws AppError for a value that
// cannot be read as its column's type.
bool readAll(MYSQL *mysql, const QString &sql, const Bindings &bindings, const ColumnsRead &columnsRead,
             QVector<Row> *rows, Failure *failure);

// The statement with every `:name` outside quotes and comments replaced by `?`, and the names in
// their order.
QString positional(const QString &sql, QStringList *names);

} // namespace clientread
