/*
 * Saves a database to a file, loads it back, and reminds the user when backups are overdue. The
 * interactive calls ask for a file and hand it to backupTo or restoreFrom, which open a separate
 * session and pass a progress callback to BackupFile. Cancelling arrives as an exception and
 * leaves as a false result, while other failures are thrown to the caller. The reminder state is
 * kept in an ini file that is read, changed and written back as a whole record, so a stale record
 * must not be written after a newer one.
 */
#include "BackupU.h"

#include "AtomicSave.h"
#include "BackupFile.h"
#include "Connection.h"
#include "Errors.h"
#include "GridExport.h"
#include "Messages.h"
#include "core/DBModule.h"
#include "core/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QProgressDialog>
#include <QSettings>

#include <memory>

namespace BackupU {

namespace {

// Added to the Gregorian year for file names: 2024 becomes 2567.
constexpr int BuddhistEraOffset = 543;
constexpr int RemindAfterDays = 7;

// The progress window of a backup or a restore: painted and answering while the work runs, its
// "ยกเลิก" (or Escape) stopping the work at its next step.
class ProgressWindow
{
public:
    // The scale is fixed at 1000 steps, so byte counts too large for the dialog's int range can
    // still be shown.
    ProgressWindow(QWidget *parent, const QString &what)
        : m_dialog(what, QStringLiteral("ยกเลิก"), 0, 1000, parent)
    {
        m_dialog.setWindowTitle(QCoreApplication::applicationName());
        m_dialog.setWindowModality(Qt::WindowModal);
        // Work expected to end within 300 ms does not flash a window.
        m_dialog.setMinimumDuration(300);
        // Without these two the dialog would reset and hide itself as soon as the value reached
        // 1000, though the work may still be finishing. It now goes away when this object is
        // destroyed.
        m_dialog.setAutoReset(false);
        m_dialog.setAutoClose(false);
        m_dialog.setValue(0);
    }
    // The returned function holds a pointer to this window, so it must not be called after the
    // window is gone. Its false result asks the work to stop.
    BackupFile::Progress progress()
    {
        return [this](qint64 done, qint64 total) {
            // The product is computed in 64 bits before narrowing: 3 of 8 gives 375. A total of
            // zero shows 0 and avoids dividing by it.
            m_dialog.setValue(total > 0 ? int(done * 1000 / total) : 0);
            // Lets a click on the cancel button be handled before the flag is read on the next
            // line.
            QCoreApplication::processEvents();
            return !m_dialog.wasCanceled();
        };
    }

private:
    QProgressDialog m_dialog;
};

std::unique_ptr<QSettings> recordFile()
{
    const QString path = QFileInfo(settingsFilePath()).absoluteDir().filePath(QStringLiteral("backup.ini"));
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

// A session of its own: the launcher's stays free, and the work's transaction is its alone.
void openSession(Connection &session, const ConnectionConfig &config, CredentialStore *store)
{
    assignConnectionConfig(session, config, store);
    session.open();
}

} // namespace

// For database "shop" on 5 March 2024 at 14:07 this gives "tamsaron-shop-2567-03-05-1407.sql".
// Month and day are padded to two digits so that names sort by date. Two calls within the same
// minute give the same name.
QString proposedFileName(const QString &database, const QDateTime &when)
{
    const QDate d = when.date();
    return QStringLiteral("tamsaron-%1-%2-%3.sql")
        .arg(database)
        .arg(QStringLiteral("%1-%2-%3")
                 .arg(d.year() + BuddhistEraOffset)
                 .arg(d.month(), 2, 10, QLatin1Char('0'))
                 .arg(d.day(), 2, 10, QLatin1Char('0')))
        .arg(when.time().toString(QStringLiteral("HHmm")));
}

// The session is opened before the file is touched, so a failed connection throws with nothing
// written.
bool backupTo(QWidget *parent, const ConnectionConfig &config, CredentialStore *store, const QString &path)
{
    Connection session;
    openSession(session, config, store);
    ProgressWindow window(parent, QStringLiteral("กำลังสำรองข้อมูลจากฐานข้อมูล %1…").arg(config.database));
    bool cancelled = false;
    QString error;
    // Holds an exception raised while writing, so that saveAtomically sees an ordinary false
    // result and the original error can be thrown again afterwards with its type intact.
    std::exception_ptr failure;
    const bool saved = xls::saveAtomically(
        path,
        [&](QIODevice *out, QString *why) {
            try {
                BackupFile::write(session, *out, window.progress());
                return true;
            } catch (const BackupFile::Cancelled &) {
                cancelled = true;
            } catch (...) {
                failure = std::current_exception();
            }
            *why = QStringLiteral("ยกเลิกแล้ว");
            // Reached after a cancel and after an error alike; false marks the content as
            // incomplete.
            return false;
        },
        &error);
    // The order matters: a failure or a cancel also makes the save report false, and testing that
    // first would replace the real cause with the text set in the callback.
    if (failure) std::rethrow_exception(failure);
    if (cancelled) return false;
    if (!saved) throw AppError(error);
    // Read afresh so that the other fields survive the rewrite. The time is taken after the file
    // has been saved, so an unsuccessful backup does not postpone the reminder.
    Record r = readRecord();
    r.last = QDateTime::currentDateTime();
    writeRecord(r);
    return true;
}

bool restoreFrom(QWidget *parent, const ConnectionConfig &config, CredentialStore *store, const QString &path)
{
    // Opened before connecting, so an unreadable file is reported without a session being started.
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw AppError(
            QStringLiteral("เปิดไฟล์ %1 ไม่ได้: %2").arg(QDir::toNativeSeparators(path), in.errorString()));
    Connection session;
    openSession(session, config, store);
    ProgressWindow window(parent, QStringLiteral("กำลังกู้คืนข้อมูลลงในฐานข้อมูล %1…").arg(config.database));
    try {
        BackupFile::restore(session, in, QDir::toNativeSeparators(path), window.progress());
    } catch (const BackupFile::Cancelled &) {
        return false;
    }
    return true;
}

void backup(QWidget *parent, const ConnectionConfig &config, CredentialStore *store)
{
    GridExport::SaveRequest request;
    request.title = QStringLiteral("สำรองข้อมูล");
    request.directory = QDir::currentPath();
    request.filter = QStringLiteral("ไฟล์สำรองข้อมูล (*.sql)");
    request.defaultSuffix = QStringLiteral("sql");
    request.proposedName = proposedFileName(config.database, QDateTime::currentDateTime());
    const QString path = GridExport::askSavePath(parent, request);
    // An empty path means no file was chosen, and the command ends without a message. The same
    // holds for a cancelled backup on the next line.
    if (path.isEmpty()) return;
    if (!backupTo(parent, config, store, path)) return;
    Msg::show(parent,
              QStringLiteral("สำรองข้อมูลสำเร็จ ไฟล์ %1\nเก็บไฟล์นี้ไว้นอกเครื่องเซิร์ฟเวอร์ เช่น ในแฟลชไดรฟ์หรือเครื่องอื่น")
                  .arg(QDir::toNativeSeparators(path)),
              Msg::Icon::Information);
}

void restore(QWidget *parent, const ConnectionConfig &config, CredentialStore *store)
{
    const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("กู้คืนข้อมูล"), QDir::currentPath(),
                                                      QStringLiteral("ไฟล์สำรองข้อมูล (*.sql);;ทุกไฟล์ (*)"));
    if (path.isEmpty()) return;
    // Asked before the file or the database is opened, so a refusal has no effect.
    if (!Msg::askDestructive(parent, QStringLiteral("กู้คืนข้อมูลจากไฟล์ %1 ลงในฐานข้อมูล %2 หรือไม่?\n"
                                                    "กู้คืนได้เฉพาะเมื่อตารางของโปรแกรมในฐานข้อมูลนี้ยังไม่มีข้อมูล")
                                         .arg(QDir::toNativeSeparators(path), config.database)))
        return;
    if (!restoreFrom(parent, config, store, path)) return;
    Msg::show(parent, QStringLiteral("กู้คืนข้อมูลสำเร็จ"), Msg::Icon::Information);
}

Record readRecord()
{
    const auto s = recordFile();
    Record r;
    s->beginGroup(QStringLiteral("backup"));
    // A missing key reads as an empty string and becomes an invalid date, which the reminder code
    // takes as "never".
    r.last = QDateTime::fromString(s->value(QStringLiteral("last")).toString(), Qt::ISODate);
    r.since = QDate::fromString(s->value(QStringLiteral("since")).toString(), Qt::ISODate);
    // Reminding is on until a record says otherwise.
    r.remind = s->value(QStringLiteral("remind"), true).toBool();
    r.reminded = QDate::fromString(s->value(QStringLiteral("reminded")).toString(), Qt::ISODate);
    s->endGroup();
    return r;
}

void writeRecord(const Record &r)
{
    const auto s = recordFile();
    s->beginGroup(QStringLiteral("backup"));
    // An invalid date formats to an empty string; its key is then removed, so that it reads back
    // as invalid.
    const auto put = [&](const QString &key, const QString &value) {
        if (value.isEmpty())
            s->remove(key);
        else
            s->setValue(key, value);
    };
    put(QStringLiteral("last"), r.last.toString(Qt::ISODate));
    put(QStringLiteral("since"), r.since.toString(Qt::ISODate));
    s->setValue(QStringLiteral("remind"), r.remind);
    put(QStringLiteral("reminded"), r.reminded.toString(Qt::ISODate));
    s->endGroup();
    // Writes the file now instead of leaving it to a later moment.
    s->sync();
}

int reminderDue(const Record &r, const QDate &today)
{
    // Turned off, or already shown today.
    if (!r.remind || r.reminded == today) return -1;
    const QDate from = r.last.isValid() ? r.last.date() : r.since;
    if (!from.isValid()) return -1;
    const qint64 days = from.daysTo(today);
    // With a last backup on 1 March, 8 March is 7 days and gives -1, and 9 March gives 8. A start
    // date in the future gives a negative count and so -1 as well.
    return days > RemindAfterDays ? int(days) : -1;
}

void remindAtStart(QWidget *parent, const ConnectionConfig &config, CredentialStore *store)
{
    Record r = readRecord();
    const QDate today = QDate::currentDate();
    // The first run here starts the count.
    if (!r.last.isValid() && !r.since.isValid()) {
        r.since = today;
        writeRecord(r);
        return;
    }
    const int days = reminderDue(r, today);
    if (days < 0) return;
    r.reminded = today;
    bool stop = false;
    const bool now =
        Msg::askWithOption(parent, QStringLiteral("ยังไม่ได้สำรองข้อมูลมา %1 วัน\nสำรองข้อมูลตอนนี้หรือไม่?").arg(days),
                           QStringLiteral("ไม่ต้องเตือนอีก"), &stop);
    r.remind = !stop;
    // Must be saved before the backup starts: backupTo reads the record again and stores the new
    // backup time, which a later write of this older copy would erase. It also means that
    // declining or cancelling still counts as today's reminder.
    writeRecord(r);
    if (now) backup(parent, config, store);
}

} // namespace BackupU
