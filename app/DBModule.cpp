#include "DBModule.h"

TDataModule1 *DataModule1 = nullptr;

TDataModule1::TDataModule1(const ConnectionConfig &config, QObject *parent)
    : QObject(parent), configured(config), UniConnection1(std::make_unique<Connection>())
{
    Connection &c = *UniConnection1;
    c.setHost(config.server);
    c.setPort(config.port);
    c.setSocket(config.socket);
    c.setUsername(config.username);
    c.setPassword(config.password);
    c.setDatabase(config.database);
    c.open();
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
        c.setUsername(configured.username);
        c.setPassword(configured.password);
        c.setDatabase(configured.database);
        if (!c.isOpen()) c.open();
        return true;
    } catch (...) {
        return false;
    }
}
