/*
 * Keeps one process-wide set of non-empty passwords behind a mutex, so any thread can call
 * Remember and All; repeated passwords are stored once.
 */
#include "core/HeldPasswords.h"

#include <QMutex>
#include <QSet>

namespace {

QMutex& lock()
{
    static QMutex mutex;
    return mutex;
}

QSet<QString>& held()
{
    static QSet<QString> passwords;
    return passwords;
}

} // namespace

namespace HeldPasswords {

void Remember(const QString& password)
{
    if (password.isEmpty())
        return;
    QMutexLocker locker(&lock());
    held().insert(password);
}

QStringList All()
{
    QMutexLocker locker(&lock());
    return held().values();
}

} // namespace HeldPasswords
