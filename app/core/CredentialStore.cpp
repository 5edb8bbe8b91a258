#include "CredentialStore.h"

#ifdef Q_OS_WIN
// Windows: the Credential Manager's own calls, one generic credential a key.
#include <qt_windows.h>
#include <wincred.h>

#include <cstring>

namespace {

// The credential's target name, as the Credential Manager lists it: "Tamsaron/<key>".
std::wstring target(const QString &key)
{
    return (QStringLiteral("Tamsaron/") + key).toStdWString();
}

CredentialStore::Result outcome(DWORD error)
{
    CredentialStore::Result r;
    switch (error) {
    case ERROR_SUCCESS:
        r.status = CredentialStore::Status::Ok;
        return r;
    case ERROR_NOT_FOUND:
        r.status = CredentialStore::Status::NotFound;
        break;
    case ERROR_NO_SUCH_LOGON_SESSION: // a session without a user profile keeps no credentials
        r.status = CredentialStore::Status::Unavailable;
        break;
    default:
        r.status = CredentialStore::Status::Failed;
        break;
    }
    r.error = qt_error_string(int(error));
    return r;
}

} // namespace

CredentialStore::Result SystemCredentialStore::read(const QString &key)
{
    PCREDENTIALW cred = nullptr;
    if (!CredReadW(target(key).c_str(), CRED_TYPE_GENERIC, 0, &cred)) return outcome(GetLastError());
    Result r = outcome(ERROR_SUCCESS);
    r.password = QString::fromWCharArray(reinterpret_cast<const wchar_t *>(cred->CredentialBlob),
                                         int(cred->CredentialBlobSize / sizeof(wchar_t)));
    SecureZeroMemory(cred->CredentialBlob, cred->CredentialBlobSize);
    CredFree(cred);
    return r;
}

CredentialStore::Result SystemCredentialStore::write(const QString &key, const QString &password)
{
    std::wstring name = target(key);
    std::wstring secret = password.toStdWString();
    CREDENTIALW cred;
    std::memset(&cred, 0, sizeof cred);
    cred.Type = CRED_TYPE_GENERIC;
    cred.TargetName = name.data();
    cred.CredentialBlobSize = DWORD(secret.size() * sizeof(wchar_t));
    cred.CredentialBlob = reinterpret_cast<LPBYTE>(secret.data());
    // Kept for this user on this computer; it does not travel with a roaming profile.
    cred.Persist = CRED_PERSIST_LOCAL_MACHINE;
    const bool ok = CredWriteW(&cred, 0);
    const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    SecureZeroMemory(secret.data(), secret.size() * sizeof(wchar_t));
    return outcome(error);
}

CredentialStore::Result SystemCredentialStore::remove(const QString &key)
{
    if (CredDeleteW(target(key).c_str(), CRED_TYPE_GENERIC, 0)) return outcome(ERROR_SUCCESS);
    const DWORD error = GetLastError();
    return outcome(error == ERROR_NOT_FOUND ? ERROR_SUCCESS : error);
}

#else
// Elsewhere: QtKeychain, over the Secret Service, KWallet or the macOS Keychain.
#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("Tamsaron");

// Runs a QtKeychain job to its end; the job answers from the event loop.
CredentialStore::Result run(QKeychain::Job &job)
{
    job.setAutoDelete(false);
    // A password must never land in a plain settings file because no store was found.
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);

    CredentialStore::Result r;
    r.error = job.errorString();
    switch (job.error()) {
    case QKeychain::NoError:
        r.status = CredentialStore::Status::Ok;
        r.error.clear();
        break;
    case QKeychain::EntryNotFound:
        r.status = CredentialStore::Status::NotFound;
        break;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    // What the Linux backends answer when the session has no Secret Service and no wallet
    // (no D-Bus session, or nothing on it that keeps secrets).
    case QKeychain::OtherError:
        r.status = CredentialStore::Status::Unavailable;
        break;
    default:
        r.status = CredentialStore::Status::Failed;
        break;
    }
    return r;
}

} // namespace

CredentialStore::Result SystemCredentialStore::read(const QString &key)
{
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(key);
    Result r = run(job);
    if (r.status == Status::Ok) r.password = job.textData();
    return r;
}

CredentialStore::Result SystemCredentialStore::write(const QString &key, const QString &password)
{
    QKeychain::WritePasswordJob job(kService);
    job.setKey(key);
    job.setTextData(password);
    return run(job);
}

CredentialStore::Result SystemCredentialStore::remove(const QString &key)
{
    QKeychain::DeletePasswordJob job(kService);
    job.setKey(key);
    Result r = run(job);
    if (r.status == Status::NotFound) r = Result{Status::Ok, {}, {}};
    return r;
}

#endif
