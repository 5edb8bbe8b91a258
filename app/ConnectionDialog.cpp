/*
 * Lets the user enter, test and save the database connection. entered gathers the fields into a
 * configuration, and connectWith proves it by opening a real session and checking the schema. The
 * test button stops there, while accept goes on to store the password and write the settings.
 * Failures travel as exceptions up to these two slots, which show them in the status label and
 * keep the dialog open. A configuration is therefore saved only after it has connected.
 */
#include "ConnectionDialog.h"

#include "Connection.h"
#include "ErrorReport.h"
#include "Errors.h"
#include "Messages.h"
#include "SchemaCheck.h"
#include "core/CredentialStore.h"
#include "core/DBModule.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

// Buttons in a dialog are auto-default unless told otherwise, so Enter in a text field would press
// one of them; creating them here keeps that setting the same for each.
QPushButton *button(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Enter presses a button only while it has the focus.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QLineEdit *input(const QString &name, const QString &text, QWidget *parent)
{
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(name);
    return e;
}

} // namespace

ConnectionDialog::ConnectionDialog(const ConnectionConfig &initial, CredentialStore &store, QWidget *parent)
    : QDialog(parent), m_initial(initial), m_store(store)
{
    setObjectName(QStringLiteral("ConnectionForm"));
    setWindowTitle(QStringLiteral("ตั้งค่าการเชื่อมต่อฐานข้อมูล"));

    EdServer = input(QStringLiteral("EdServer"), initial.server, this);
    EdPort = new QSpinBox(this);
    EdPort->setObjectName(QStringLiteral("EdPort"));
    // The spin box clamps to this range, so an initial port of 0 would be shown, and later read
    // back, as 1.
    EdPort->setRange(1, 65535);
    EdPort->setGroupSeparatorShown(false);
    EdPort->setValue(initial.port);
    EdDatabase = input(QStringLiteral("EdDatabase"), initial.database, this);
    EdUser = input(QStringLiteral("EdUser"), initial.username, this);
    EdPassword = input(QStringLiteral("EdPassword"), initial.password, this);
    EdPassword->setEchoMode(QLineEdit::Password);
    CbEncryption = new QComboBox(this);
    CbEncryption->setObjectName(QStringLiteral("CbEncryption"));
    for (Encryption e : {Encryption::Preferred, Encryption::Verified, Encryption::Off})
        CbEncryption->addItem(encryptionCaption(e), QVariant::fromValue(int(e)));
    // Looked up by the stored value, not by position, so the order of the choices above can change
    // freely.
    CbEncryption->setCurrentIndex(CbEncryption->findData(int(initial.encryption)));
    EdCaFile = input(QStringLiteral("EdCaFile"), QDir::toNativeSeparators(initial.caFile), this);
    BtnCaFile = button(QStringLiteral("BtnCaFile"), QStringLiteral("เลือกไฟล์..."), this);
    BtnCaFile->setAccessibleName(QStringLiteral("เลือกไฟล์ใบรับรอง CA"));
    auto *caRow = new QWidget(this);
    auto *caLayout = new QHBoxLayout(caRow);
    caLayout->setContentsMargins(0, 0, 0, 0);
    caLayout->addWidget(EdCaFile, 1);
    caLayout->addWidget(BtnCaFile);
    CbRemember = new QCheckBox(QStringLiteral("จำรหัสผ่าน"), this);
    CbRemember->setObjectName(QStringLiteral("CbRemember"));
    CbRemember->setChecked(true);
    CbRemember->setAccessibleName(CbRemember->text());

    auto *grid = new QGridLayout;
    int row = 0;
    // The first pair names its type so that the remaining braces can be converted to it.
    for (const auto &[caption, field] : {std::pair<QString, QWidget *>{QStringLiteral("เซิร์ฟเวอร์"), EdServer},
                                         {QStringLiteral("พอร์ต"), EdPort},
                                         {QStringLiteral("ฐานข้อมูล"), EdDatabase},
                                         {QStringLiteral("ชื่อผู้ใช้"), EdUser},
                                         {QStringLiteral("รหัสผ่าน"), EdPassword},
                                         {QStringLiteral("การเข้ารหัส"), CbEncryption},
                                         {QStringLiteral("ไฟล์ใบรับรอง CA"), EdCaFile}}) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(field);
        field->setAccessibleName(caption);
        grid->addWidget(label, row, 0);
        // The label and the accessible name belong to the line edit, but the grid has to take the
        // row widget that holds both the edit and its button.
        grid->addWidget(field == EdCaFile ? caRow : field, row, 1);
        ++row;
    }
    grid->addWidget(CbRemember, row, 1);
    grid->setColumnStretch(1, 1);
    EdServer->setMinimumWidth(260);

    LbStatus = new QLabel(this);
    LbStatus->setObjectName(QStringLiteral("LbStatus"));
    LbStatus->setWordWrap(true);
    LbStatus->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    LbStatus->setAccessibleName(QStringLiteral("ผลการเชื่อมต่อ"));
    // Keeps room for three lines, so that a short result does not make the layout jump.
    LbStatus->setMinimumHeight(LbStatus->fontMetrics().height() * 3);
    LbStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    BtnTest = button(QStringLiteral("BtnTest"), QStringLiteral("ทดสอบการเชื่อมต่อ"), this);
    BtnOk = button(QStringLiteral("BtnOk"), QStringLiteral("ตกลง"), this);
    BtnCancel = button(QStringLiteral("BtnCancel"), QStringLiteral("ยกเลิก"), this);
    for (QPushButton *b : {BtnTest, BtnOk, BtnCancel})
        b->setAccessibleName(b->text());
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BtnTest);
    buttons->addStretch(1);
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(LbStatus, 1);
    layout->addLayout(buttons);

    connect(BtnTest, &QPushButton::clicked, this, &ConnectionDialog::testConnection);
    connect(BtnCaFile, &QPushButton::clicked, this, &ConnectionDialog::chooseCaFile);
    connect(CbEncryption, &QComboBox::currentIndexChanged, this, &ConnectionDialog::updateEncryptionChoices);
    connect(EdServer, &QLineEdit::textChanged, this, &ConnectionDialog::updateEncryptionChoices);
    // The fields got their first values before the signals were connected, so the initial state
    // has to be set by hand.
    updateEncryptionChoices();
    connect(BtnOk, &QPushButton::clicked, this, &ConnectionDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &ConnectionDialog::reject);

    setTabOrder(EdServer, EdPort);
    setTabOrder(EdPort, EdDatabase);
    setTabOrder(EdDatabase, EdUser);
    setTabOrder(EdUser, EdPassword);
    setTabOrder(EdPassword, CbEncryption);
    setTabOrder(CbEncryption, EdCaFile);
    setTabOrder(EdCaFile, BtnCaFile);
    setTabOrder(BtnCaFile, CbRemember);
    setTabOrder(CbRemember, BtnTest);
    setTabOrder(BtnTest, BtnOk);
    setTabOrder(BtnOk, BtnCancel);
    EdServer->setFocus();
}

// Runs on each change of the server text or the encryption choice. Unencrypted connections are
// offered for a local server only, and the CA file only for verified encryption.
void ConnectionDialog::updateEncryptionChoices()
{
    ConnectionConfig where;
    where.server = EdServer->text().trimmed();
    where.socket = where.server == m_initial.server ? m_initial.socket : QString();
    // The socket counts only while the server is the initial one, since it says nothing about a
    // different host.
    const bool local = isLocalServer(where);
    auto *items = qobject_cast<QStandardItemModel *>(CbEncryption->model());
    // The entry is disabled, not deselected: if it was already chosen when the server changed to a
    // remote one, it stays chosen, and connectWith is what refuses it.
    if (QStandardItem *off = items ? items->item(CbEncryption->findData(int(Encryption::Off))) : nullptr)
        off->setEnabled(local);
    const bool verified = CbEncryption->currentData().toInt() == int(Encryption::Verified);
    // Disabling keeps the typed path, so it is still there when the user returns to verified
    // encryption.
    EdCaFile->setEnabled(verified);
    BtnCaFile->setEnabled(verified);
}

void ConnectionDialog::chooseCaFile()
{
    const QString chosen = QFileDialog::getOpenFileName(
        this, QStringLiteral("ไฟล์ใบรับรอง CA"), QFileInfo(EdCaFile->text()).absolutePath(),
        QStringLiteral("ใบรับรอง (*.pem *.crt *.cer);;ทุกไฟล์ (*)"));
    // Cancelling the file dialog returns an empty name and leaves the field as it was.
    if (!chosen.isEmpty()) EdCaFile->setText(QDir::toNativeSeparators(chosen));
}

QString ConnectionDialog::optionFilePath()
{
    return QFileInfo(settingsFilePath()).absoluteDir().filePath(QStringLiteral("client.cnf"));
}

// Names and paths are trimmed, but the password is taken exactly as typed because spaces can be
// part of it.
ConnectionConfig ConnectionDialog::entered() const
{
    ConnectionConfig c;
    c.server = EdServer->text().trimmed();
    c.port = EdPort->value();
    c.database = EdDatabase->text().trimmed();
    c.username = EdUser->text().trimmed();
    c.password = EdPassword->text();
    c.encryption = Encryption(CbEncryption->currentData().toInt());
    c.caFile = QDir::fromNativeSeparators(EdCaFile->text().trimmed());
    // A local server's socket stays in use only while the dialog keeps the server and port.
    if (c.server == m_initial.server && c.port == m_initial.port) c.socket = m_initial.socket;
    // The form has no fields for these two, so they are carried over from the initial
    // configuration; otherwise saving would lose them.
    c.optionFile = m_initial.optionFile;
    c.fileTls = m_initial.fileTls;
    return c;
}

// Returns the success text or throws; there is no other way to fail. The checks on the input come
// first, so incomplete input never starts a connection.
QString ConnectionDialog::connectWith(const ConnectionConfig &config)
{
    if (config.server.isEmpty()) throw AppError(QStringLiteral("เซิร์ฟเวอร์ต้องไม่เป็นค่าว่าง"));
    if (config.database.isEmpty()) throw AppError(QStringLiteral("ฐานข้อมูลต้องไม่เป็นค่าว่าง"));
    if (config.username.isEmpty()) throw AppError(QStringLiteral("ชื่อผู้ใช้ต้องไม่เป็นค่าว่าง"));
    // Needed although the entry is disabled for remote servers, because a choice made earlier can
    // still be in effect.
    if (config.encryption == Encryption::Off && !isLocalServer(config))
        throw AppError(QStringLiteral("ใช้ \"ไม่เข้ารหัส\" ได้เฉพาะกับเซิร์ฟเวอร์ในเครื่องนี้ "
                                      "เซิร์ฟเวอร์ %1 อยู่บนเครือข่าย จึงต้องเข้ารหัส")
                           .arg(config.server));
    // A CA from the field or one already present in fileTls is enough; the error appears only when
    // both are empty.
    if (config.encryption == Encryption::Verified && config.caFile.isEmpty() && config.fileTls.ca.isEmpty())
        throw AppError(QStringLiteral("เลือกไฟล์ใบรับรอง CA ของสำนักงานเพื่อใช้ตรวจสอบเซิร์ฟเวอร์"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor puts the cursor back on both paths; without it, an exception from the calls
    // below would leave the wait cursor on.
    struct Restore
    {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    // The password typed here is the one tried, whatever the settings keep.
    ConnectionConfig typed = config;
    // Both other sources of a password are switched off on a copy, so the caller's configuration
    // keeps its option file.
    typed.optionFile.clear();
    typed.passwordInStore = false;
    Connection c;
    assignConnectionConfig(c, typed);
    c.open();
    const QVector<Row> rows =
        c.select(QStringLiteral("select version()"), {},
                 [](const QVector<ResultColumn> &) { return QVector<FieldType>{FieldType::Text}; });
    // Runs before the success text is built, so an exception here reaches the caller in place of
    // that text.
    SchemaCheck::require(c, schemaFileLocation());
    const QString version = rows.isEmpty() ? QString() : rows.first().value(0).toString();
    // An empty cipher is reported as an unencrypted connection, so the user can see what the
    // preferred mode really led to.
    const QString cipher = c.encryption();
    // What the database lacks that it may lack, after the answer.
    const QStringList notes = optionalTableNotes(c);
    return QStringLiteral("เชื่อมต่อสำเร็จ เซิร์ฟเวอร์รุ่น %1\n").arg(version) +
           (cipher.isEmpty() ? QStringLiteral("ไม่ได้เข้ารหัส")
                             : QStringLiteral("เชื่อมต่อแบบเข้ารหัส %1").arg(cipher)) +
           (notes.isEmpty() ? QString() : QLatin1Char('\n') + notes.join(QLatin1Char('\n')));
}

void ConnectionDialog::report(const QString &text, bool ok)
{
    LbStatus->setText(text);
    LbStatus->setStyleSheet(ok ? QStringLiteral("color: #1d7a34;") : QStringLiteral("color: #b3261e;"));
}

// Tries the connection and saves nothing. The catch takes every exception, since none may escape
// from a slot into the event loop.
void ConnectionDialog::testConnection()
{
    try {
        report(connectWith(entered()), true);
    } catch (...) {
        report(currentErrorMessage(std::current_exception()), false);
    }
}

// Decides where the password is kept and records it in c: an unticked box keeps it nowhere, an
// unchanged option file stays, then the credential store is tried, and last a file if the user
// agrees. False means the user declined that file, and the caller must then not save.
bool ConnectionDialog::keepPassword(ConnectionConfig &c)
{
    const QString ownFile = optionFilePath();
    // The password no longer lives in a client.cnf this dialog wrote before.
    const auto dropOwnFile = [&] {
        // Deletes the file only if the initial configuration used the dialog's own one. An option
        // file from another place is left on disk and merely no longer referred to.
        if (!m_initial.optionFile.isEmpty() && QFileInfo(m_initial.optionFile) == QFileInfo(ownFile))
            QFile::remove(ownFile);
        c.optionFile.clear();
    };
    c.passwordInStore = false;
    if (!CbRemember->isChecked()) {
        m_store.remove(credentialKey(c));
        dropOwnFile();
        return true;
    }
    // An option file that already gives this very password stays as it is.
    if (!c.optionFile.isEmpty() && c.password == m_initial.password && c.username == m_initial.username &&
        c.server == m_initial.server && c.port == m_initial.port)
        return true;
    const CredentialStore::Result r = m_store.write(credentialKey(c), c.password);
    if (r.status == CredentialStore::Status::Ok) {
        // Done only after the store has accepted the password; removing the file earlier could
        // destroy the last saved copy when the store fails.
        dropOwnFile();
        c.passwordInStore = true;
        return true;
    }
    QString said = QStringLiteral("ไม่สามารถใช้ที่เก็บรหัสผ่านของระบบได้");
    if (!r.error.isEmpty()) said += QStringLiteral(" (%1)").arg(r.error);
    // The reason stays visible in the status label after the question below is closed.
    report(said, false);
    if (!Msg::ask(this,
                  said + QStringLiteral("\nบันทึกรหัสผ่านในไฟล์ %1 ซึ่งเจ้าของอ่านได้คนเดียวแทนหรือไม่?")
                             .arg(QDir::toNativeSeparators(ownFile)),
                  Msg::Icon::Warning))
        return false;
    // The folder may not exist yet, as the settings themselves are written only later in accept.
    QDir().mkpath(QFileInfo(ownFile).absolutePath());
    writeOptionFile(ownFile, c.password);
    c.optionFile = ownFile;
    return true;
}

// The order is fixed: connect, place the password, then save. keepPassword changes c, so saving
// before it would record the wrong place for the password.
void ConnectionDialog::accept()
{
    try {
        ConnectionConfig c = entered();
        report(connectWith(c), true);
        // The user declined the fallback file; the dialog stays open and the settings are
        // untouched.
        if (!keepPassword(c)) return;
        QSettings settings(settingsFilePath(), QSettings::IniFormat);
        saveConnectionConfig(settings, c);
        // Set before the dialog closes, so it already holds the new configuration when the code
        // that opened the dialog continues.
        m_saved = c;
        QDialog::accept();
    } catch (...) {
        // An error at any of these steps leaves the dialog open with the entries intact for
        // another try.
        report(currentErrorMessage(std::current_exception()), false);
    }
}
