#pragma once

#include "Connection.h"
#include "Money.h"

#include <QByteArray>
#include <QDate>
#include <QString>

// Receipts saved one at a time, the way the receipt dialog saves them, and the same receipts as
// the insert statements a peer client sends. Every receipt is marked by its user name, so a run
// can remove what it wrote.
namespace writebench {

// The user name the written receipts carry.
QString user();
// The i-th receipt's amount and text, the same for every writer.
Money amountOf(int i);
QString textOf(int i);

// Saves `count` receipts of the project one by one through a Dataset over the dialog's
// statement and fields: for each, a new row, its values, and the post. Throws AppError.
void saveThroughDataset(Connection &connection, int projectId, int count, const QDate &date);

// The same receipts as `count` insert statements, one a line.
QByteArray insertScript(int projectId, int count, const QDate &date);

// The statement that removes every written receipt again.
QString cleanupStatement();

} // namespace writebench
