/*
 * Holds the program's database connection and decides where its password comes from: an option
 * file, the credential store or the configuration itself. The constructor and Login both pass the
 * settings through assignConnectionConfig, open the connection and then drop the password from
 * memory if it can be read again. The rest locates the schema and upgrade files and words the
 * notes about missing optional tables.
 */
#include "DBModule.h"

#include "CredentialStore.h"
#include "Errors.h"
#include "SchemaCheck.h"
#include "Secret.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

// Points to the first module constructed successfully, until that module is destroyed.
TDataModule1 *DataModule1 = nullptr;

// An option file counts by itself; a password marked as in the store counts just when a store is
// at hand.
bool passwordIsKept(const ConnectionConfig &config, const CredentialStore *store)
{
    return !config.optionFile.isEmpty() || (config.passwordInStore && store);
}

namespace {

// The password kept for config: in its option file, else in store. Throws AppError.
QString keptPassword(const ConnectionConfig &config, CredentialStore *store)
{
    if (!config.optionFile.isEmpty()) return readOptionFilePassword(config.optionFile);
    if (!store) throw AppError(QStringLiteral("ไม่มีที่เก็บรหัสผ่านของระบบให้อ่านรหัสผ่าน"));
    CredentialStore::Result r = store->read(credentialKey(config));
    // NotFound is an error here too: the configuration says the password is kept, so connecting
    // with an empty one would hide the loss.
    if (r.status != CredentialStore::Status::Ok) {
        QString said = QStringLiteral("อ่านรหัสผ่านจากที่เก็บรหัสผ่านของระบบไม่ได้");
        if (!r.error.isEmpty()) said += QStringLiteral(" (%1)").arg(r.error);
        throw AppError(said);
    }
    return std::move(r.password);
}

} // namespace

void assignConnectionConfig(Connection &c, const ConnectionConfig &config, CredentialStore *store)
{
    c.setHost(config.server);
    c.setPort(config.port);
    c.setSocket(config.socket);
    c.setUsername(config.username);
    c.setTls(tlsOptionsFor(config));
    if (passwordIsKept(config, store)) {
        // What is read, and from where, names the source: another file or key is another password.
        ConnectionConfig where = config;
        where.password.clear();
        // With the defaults and a store this gives store:apps@localhost:3306.
        const QString name = config.optionFile.isEmpty() ? QStringLiteral("store:") + credentialKey(config)
                                                         : QStringLiteral("file:") + config.optionFile;
        // The callback holds a copy of the settings without the password, but a bare pointer to
        // the store, so the store must outlive the callback.
        c.setPasswordSource(name, [where, store] { return keptPassword(where, store); });
    } else {
        c.setPassword(config.password);
    }
    c.setDatabase(config.database);
}

// Throws when the connection cannot be opened or the schema check fails. DataModule1 is set last
// because the destructor, which clears it, does not run after a throwing constructor.
TDataModule1::TDataModule1(ConnectionConfig config, CredentialStore *store, QObject *parent)
    : QObject(parent), configured(std::move(config)), UniConnection1(std::make_unique<Connection>()),
      m_store(store)
{
    Connection &c = *UniConnection1;
    assignConnectionConfig(c, configured, m_store);
    c.open();
    SchemaCheck::require(c, schemaFileLocation());
    forgetKeptPassword();
    if (!DataModule1) DataModule1 = this;
}

TDataModule1::~TDataModule1()
{
    if (DataModule1 == this) DataModule1 = nullptr;
}

void TDataModule1::forgetKeptPassword()
{
    if (passwordIsKept(configured, m_store)) Secret::release(configured.password);
}

// Turns any exception into false, so the caller learns nothing of the cause. On failure the
// password in configured is not released.
bool TDataModule1::Login()
{
    try {
        Connection &c = *UniConnection1;
        assignConnectionConfig(c, configured, m_store);
        if (!c.isOpen()) c.open();
        forgetKeptPassword();
        return true;
    } catch (...) {
        return false;
    }
}

// Cuts by code points, so a surrogate pair is not split; a limit of zero or less means no limit.
QString TDataModule1::recordingUser(int maxLength) const
{
    const QList<uint> name = configured.username.toUcs4();
    if (maxLength <= 0 || name.size() <= maxLength) return configured.username;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(name.constData()), maxLength);
}

// Reads a kept password afresh into the returned copy, leaving configured without it; throws
// AppError if that fails.
ConnectionConfig TDataModule1::configuredWithPassword() const
{
    ConnectionConfig c = configured;
    if (passwordIsKept(c, m_store)) c.password = keptPassword(c, m_store);
    return c;
}

QString schemaFileLocation()
{
    const QString installed = QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                                              QStringLiteral(TAMSARON_SCHEMA_FROM_BINDIR));
    // Without an application object the directory is empty and the path would start at the root.
    // The fallback is relative to the working directory.
    if (!QCoreApplication::applicationDirPath().isEmpty() && QFileInfo::exists(installed))
        return QDir::toNativeSeparators(installed);
    return QStringLiteral("data/schema.sql");
}

QString upgradeFileLocation(const QString &name)
{
    // Forward slashes are needed for the search below: data/schema.sql leads to data/upgrade/ plus
    // the name.
    const QString schema = QDir::fromNativeSeparators(schemaFileLocation());
    const qsizetype slash = schema.lastIndexOf(QLatin1Char('/'));
    return QDir::toNativeSeparators(schema.left(slash + 1) + QStringLiteral("upgrade/") + name);
}

QStringList optionalTableNotes(Connection &connection)
{
    QStringList notes;
    // Missing optional tables other than company produce no note.
    for (const QString &table : SchemaCheck::missingOptional(connection)) {
        if (table == QLatin1StringView("company"))
            notes << SchemaCheck::optionalNote(table, upgradeFileLocation(QStringLiteral("001-company.sql")));
    }
    return notes;
}
