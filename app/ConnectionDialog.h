#pragma once

#include "core/Settings.h"

#include <QDialog>

class CredentialStore;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// Where and as whom the program connects, asked in a dialog: on the first run (no settings
// file), after a failed start-up connection, and from the launcher.
//
// "การเข้ารหัส" chooses how the session is encrypted (see Encryption) and "ไฟล์ใบรับรอง CA" the
// office's CA for the check. "ทดสอบการเชื่อมต่อ" connects and reports the server's answer inside
// the dialog, with the session's cipher or "ไม่ได้เข้ารหัส". "ตกลง" connects
// too and saves only when that succeeded and the database holds the program's tables: the
// [connection] group of the settings file and, when "จำรหัสผ่าน" is on, the password in the
// credential store (or, when the store cannot be used and the user agrees, in an owner-only
// client.cnf beside the settings file, which option_file then names). The password never goes
// into the settings file or a message. A failure keeps the dialog open with the reason.
class ConnectionDialog : public QDialog
{
    Q_OBJECT
public:
    ConnectionDialog(const ConnectionConfig &initial, CredentialStore &store, QWidget *parent = nullptr);

    // The settings as saved, with the password, once the dialog was accepted.
    const ConnectionConfig &saved() const { return m_saved; }

    // The owner-only option file offered when the credential store cannot be used.
    static QString optionFilePath();

    void accept() override;

public Q_SLOTS:
    void testConnection();

private:
    ConnectionConfig entered() const;
    // Connects with the settings and checks the tables; on success what to report: the server's
    // version and the session's encryption.
    // Throws AppError.
    QString connectWith(const ConnectionConfig &config);
    // Stores the password as "จำรหัสผ่าน" says; false when the user chose to stay in the dialog.
    bool keepPassword(ConnectionConfig &config);
    void report(const QString &text, bool ok);
    // "ไม่เข้ารหัส" is offered only for this machine's server; the CA file only for the check.
    void updateEncryptionChoices();
    void chooseCaFile();

    ConnectionConfig m_initial;
    ConnectionConfig m_saved;
    CredentialStore &m_store;

    QLineEdit *EdServer;
    QSpinBox *EdPort;
    QLineEdit *EdDatabase;
    QLineEdit *EdUser;
    QLineEdit *EdPassword;
    QComboBox *CbEncryption;
    QLineEdit *EdCaFile;
    QPushButton *BtnCaFile;
    QCheckBox *CbRemember;
    QLabel *LbStatus;
    QPushButton *BtnTest;
    QPushButton *BtnOk;
    QPushButton *BtnCancel;
};
