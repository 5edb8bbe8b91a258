/*
 * Holds the connection the windows share: it is opened and its tables checked at construction, and
 * Login later assigns the configured settings again and reconnects if needed. The schema path
 * found here goes to that check.
 */
#include "DBModule.h"

#include "SchemaCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

TDataModule1 *DataModule1 = nullptr;

void assignConnectionConfig(Connection &c, const ConnectionConfig &config)
{
    c.setHost(config.server);
    c.setPort(config.port);
    c.setSocket(config.socket);
    c.setUsername(config.username);
    c.setPassword(config.password);
    c.setDatabase(config.database);
}

TDataModule1::TDataModule1(const ConnectionConfig &config, QObject *parent)
    : QObject(parent), configured(config), UniConnection1(std::make_unique<Connection>())
{
    Connection &c = *UniConnection1;
    assignConnectionConfig(c, config);
    // Both calls can throw. DataModule1 is set only after them, so it never points at a module
    // whose construction failed.
    c.open();
    SchemaCheck::require(c, schemaFileLocation());
    if (!DataModule1) DataModule1 = this;
}

TDataModule1::~TDataModule1()
{
    if (DataModule1 == this) DataModule1 = nullptr;
}

bool TDataModule1::Login()
{
    try {
        Connection &c = *UniConnection1;
        assignConnectionConfig(c, configured);
        if (!c.isOpen()) c.open();
        return true;
    } catch (...) {
        return false;
    }
}

QString schemaFileLocation()
{
    const QString installed = QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                                              QStringLiteral(TAMSARON_SCHEMA_FROM_BINDIR));
    // Without an application object the directory is empty and the path would start at the root,
    // hence the first test.
    if (!QCoreApplication::applicationDirPath().isEmpty() && QFileInfo::exists(installed))
        return QDir::toNativeSeparators(installed);
    return QStringLiteral("data/schema.sql");
}
