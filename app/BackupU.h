#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

class CredentialStore;
class QWidget;
struct ConnectionConfig;

// The launcher's "สำรองข้อมูล" and "กู้คืนข้อมูล" (the file format: BackupFile) and the reminder
// to back up. Both run on a session of their own, under a progress window that keeps the
// launcher painted and can be cancelled.
namespace BackupU {

// "tamsaron-<database>-<Buddhist-Era date>-<time>.sql", as the save dialog proposes it.
QString proposedFileName(const QString &database, const QDateTime &when);

// Writes a backup of config's database into path, saved whole or not at all; remembers when.
// Returns false when the user cancelled (no file is left). Throws AppError.
bool backupTo(QWidget *parent, const ConnectionConfig &config, CredentialStore *store, const QString &path);
// Loads the backup at path into config's database (see BackupFile::restore). Returns false when
// the user cancelled (nothing changed). Throws AppError.
bool restoreFrom(QWidget *parent, const ConnectionConfig &config, CredentialStore *store,
                 const QString &path);

// The buttons: the file asked for, then the work, then its outcome in a message. Throws AppError.
void backup(QWidget *parent, const ConnectionConfig &config, CredentialStore *store);
void restore(QWidget *parent, const ConnectionConfig &config, CredentialStore *store);

// Backups made from this PC, kept beside the settings file (backup.ini): the last one, the day
// the program first ran here, whether to remind, and the day it last reminded.
struct Record
{
    QDateTime last;
    QDate since;
    bool remind = true;
    QDate reminded;
};
Record readRecord();
void writeRecord(const Record &record);

// The days without a backup when the reminder is due today (once a day, after more than 7
// days since the last backup, or since the first run when there has been none); -1 otherwise.
int reminderDue(const Record &record, const QDate &today);

// At start-up: "ยังไม่ได้สำรองข้อมูลมา N วัน" when due, with the offer to back up now and a check
// box that turns the reminder off.
void remindAtStart(QWidget *parent, const ConnectionConfig &config, CredentialStore *store);

} // namespace BackupU
