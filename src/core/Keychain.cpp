/*
 * Wraps QtKeychain's read, write and delete jobs as blocking calls. Each call builds a job for the
 * service and key and hands it to run(), which first asks Answers() whether a Secret Service or
 * KWallet name is registered or can be started on the session bus, then spins a local event loop
 * until the job finishes. Failures come back through the optional error pointer, either as the
 * job's own text or as NoKeychainError(), which NotKeptMessage() recognises by comparing strings.
 * Read and Write also pass each password to HeldPasswords::Remember.
 */
#include "core/Keychain.h"

#include "core/HeldPasswords.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace {

// Runs a keychain job to its end; the job's own loop keeps the window alive. Without a keychain on
// the bus the job would only time out (half a minute), so it is not started.
bool run(QKeychain::Job& job, QString* error)
{
    if (!Keychain::Answers()) {
        if (error)
            *error = Keychain::NoKeychainError();
        return false;
    }
    // The job lives on the caller's stack, so it must not delete itself once it finishes.
    job.setAutoDelete(false);
    QEventLoop loop;
    // The loop ends on finished whether the job succeeded or failed; the outcome is read from the
    // job afterwards.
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

bool Answers()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // interface() is only asked of a connected bus; without a session bus there is no keychain to
    // reach.
    QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    if (!names)
        return false;
    // The services QtKeychain asks on Linux desktops.
    const QStringList keychains = {QStringLiteral("org.freedesktop.secrets"), QStringLiteral("org.kde.kwalletd6"),
                                   QStringLiteral("org.kde.kwalletd5"), QStringLiteral("org.kde.kwalletd")};
    for (const QString& name : keychains)
        if (names->isServiceRegistered(name).value())
            return true;
    // A keychain that is not running yet still counts when the bus can start it on demand.
    const QStringList startable = names->activatableServiceNames().value();
    for (const QString& name : keychains)
        if (startable.contains(name))
            return true;
    return false;
}

QString NoKeychainError()
{
    return QStringLiteral("no keychain answers on this desktop");
}

QString NotKeptMessage(const QString& error)
{
    // An exact match with NoKeychainError() is how a missing keychain is told apart from the
    // keychain's own errors.
    if (error == NoKeychainError())
        return QStringLiteral("No keychain answers on this desktop, so the password is kept only until the "
                              "program closes.");
    return QStringLiteral("The password could not be kept in the system keychain, so it is kept only until "
                          "the program closes.\r\n\r\n") +
           error;
}

QString Read(const QString& service, const QString& key, QString* error)
{
    QKeychain::ReadPasswordJob job(service);
    job.setKey(key);
    // On failure the password is empty, and that empty string is still passed to Remember.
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
