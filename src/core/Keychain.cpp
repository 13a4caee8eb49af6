#include "core/Keychain.h"

#include "core/HeldPasswords.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace {

// Runs a keychain job to its end; the job's own loop keeps the window alive.
bool run(QKeychain::Job& job, QString* error)
{
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    if (job.error() == QKeychain::NoError)
        return true;
    if (error)
        *error = job.errorString();
    return false;
}

} // namespace

namespace Keychain {

QString Read(const QString& service, const QString& key, QString* error)
{
    QKeychain::ReadPasswordJob job(service);
    job.setKey(key);
    const QString password = run(job, error) ? job.textData() : QString();
    HeldPasswords::Remember(password);
    return password;
}

bool Write(const QString& service, const QString& key, const QString& password, QString* error)
{
    HeldPasswords::Remember(password);
    QKeychain::WritePasswordJob job(service);
    job.setKey(key);
    job.setTextData(password);
    return run(job, error);
}

bool Remove(const QString& service, const QString& key, QString* error)
{
    QKeychain::DeletePasswordJob job(service);
    job.setKey(key);
    return run(job, error);
}

} // namespace Keychain
