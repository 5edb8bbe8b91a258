#pragma once

#include "Errors.h"

#include <QString>
#include <QStringList>

#include <functional>

class Connection;
class QIODevice;

// The backup file: every table of the program (and the company table where the database has
// one) as SQL that the mariadb client loads into an empty database made from data/schema.sql,
// read from one consistent snapshot, and ending with a summary (rows and sums of the amounts of
// each table) that a restore checks before it commits.
//
//   -- Tamsaron backup 1
//   -- database: tamsaron
//   SET NAMES utf8mb4;
//   SET SESSION sql_mode = 'STRICT_TRANS_TABLES,NO_AUTO_VALUE_ON_ZERO';
//   START TRANSACTION;
//   INSERT INTO `category` (`cate_id`,`category`) VALUES (1,'ค่าแรง'),(2,'ค่าวัสดุ');
//   COMMIT;
//   -- summary: category rows=2
//   -- summary: receive rows=1 receive_value=1200.5000
//   -- end of Tamsaron backup
//
// Ids are written as they are, amounts as the server's exact decimals, text as UTF-8.
namespace BackupFile {

// Told now and then how far the work is (0 to total, in rows for a backup, bytes for a
// restore); answers false to stop it.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// The work was stopped through the progress callback; nothing was kept.
class Cancelled : public AppError
{
public:
    Cancelled() : AppError(QStringLiteral("ยกเลิกแล้ว")) {}
};

// The tables a backup holds and a restore fills, in the order they are written.
QStringList programTables();

// What a backup wrote or a restore loaded: rows per table, in table order.
struct Summary
{
    QStringList tables;
    QList<qint64> rows;
    qint64 totalRows() const;
};

// Writes the backup of the session's database to out, from one transaction with a consistent
// snapshot on the session (which must be a session of its own: it is left without a
// transaction, open). Throws DbError, AppError (out cannot be written) or Cancelled.
Summary write(Connection &session, QIODevice &out, const Progress &progress = {});

// Loads a backup into the session's database, in one transaction, when the program's tables
// there hold no rows; the summary is checked before the commit. A file that is not a backup of
// the program, is cut short, does not fit the database's tables or fails the check is refused
// and nothing is changed. fileName names the file in messages. Throws AppError, DbError or
// Cancelled.
Summary restore(Connection &session, QIODevice &in, const QString &fileName, const Progress &progress = {});

} // namespace BackupFile
