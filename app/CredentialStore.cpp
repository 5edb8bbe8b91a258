#include "CredentialStore.h"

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
