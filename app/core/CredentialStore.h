#pragma once

#include <QString>

// A store of passwords kept by the operating system (Secret Service or KWallet on Linux, the
// Credential Manager on Windows, the Keychain on macOS), one password a key, under the program's
// service name "Tamsaron". Calls wait until the store has answered.
class CredentialStore
{
public:
    enum class Status {
        Ok,
        NotFound,    // no password under that key
        Unavailable, // no store on this session (no Secret Service, no wallet)
        Failed,      // the store answered with an error: refused, locked, ...
    };
    struct Result
    {
        Status status = Status::Failed;
        QString password; // read() only
        QString error;    // the store's own words when status is Unavailable or Failed
    };

    virtual ~CredentialStore() = default;
    virtual Result read(const QString &key) = 0;
    virtual Result write(const QString &key, const QString &password) = 0;
    // Removing a key that holds nothing is Ok.
    virtual Result remove(const QString &key) = 0;
};

// The operating system's store: the Credential Manager's own calls on Windows, QtKeychain
// elsewhere. Never falls back to a file of its own.
class SystemCredentialStore : public CredentialStore
{
public:
    Result read(const QString &key) override;
    Result write(const QString &key, const QString &password) override;
    Result remove(const QString &key) override;
};
