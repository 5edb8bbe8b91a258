#pragma once

#include "core/CredentialStore.h"

#include <QHash>

// The credential store in memory, for tests: what a key holds, and a switch that makes it
// answer as a session without any store does.
class FakeCredentialStore : public CredentialStore
{
public:
    QHash<QString, QString> passwords;
    bool available = true;

    Result read(const QString &key) override
    {
        if (!available) return unavailable();
        if (!passwords.contains(key)) return {Status::NotFound, {}, {}};
        return {Status::Ok, passwords.value(key), {}};
    }
    Result write(const QString &key, const QString &password) override
    {
        if (!available) return unavailable();
        passwords.insert(key, password);
        return {Status::Ok, {}, {}};
    }
    Result remove(const QString &key) override
    {
        if (!available) return unavailable();
        passwords.remove(key);
        return {Status::Ok, {}, {}};
    }

private:
    static Result unavailable() { return {Status::Unavailable, {}, QStringLiteral("no Secret Service")}; }
};
