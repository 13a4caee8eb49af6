/*
 * Decides where the program keeps its data and sets that folder up. path() takes the folder named
 * by PELLOMAR_PROGRAM_DIR, else the executable's folder when it is writable and holds a settings
 * file, install marker or database, else a per-user data folder. shareDir() picks the folder of
 * shipped files in the same manner. prepare() is meant for start-up: for the per-user folder only,
 * it creates the folder owner-only and, under an exclusive flock, copies the share folder's files
 * and templates into it, writing the settings file last as the sign that seeding is done.
 */
#include "core/ProgramDir.h"

#include "core/AtomicFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ProgramDir {

namespace {

QString executableDir()
{
    // Without an application object the executable's folder cannot be asked for, so callers get an
    // empty path.
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

// The installed share folder beside <prefix>/bin; empty when the program does not run from one.
QString installedShareDir()
{
    const QString exe = executableDir();
    if (exe.isEmpty())
        return {};
    // Relative to bin, so an install under any prefix finds <prefix>/share/<name>.
    const QString share = QDir(exe).absoluteFilePath(QStringLiteral("../share/") +
                                                     QLatin1String(ProgramFiles::ShareFolderName));
    return QFileInfo(share).isDir() ? QDir::cleanPath(share) : QString();
}

bool copyFile(const QString& from, const QString& to, QString* error)
{
    // The copy is the user's own (a template may be edited), whatever the original's permissions.
    QFile source(from);
    // An unreadable source and a failed write both end in the same generic message, which replaces
    // whatever WriteFile put in error.
    if (source.open(QIODevice::ReadOnly) && AtomicFiles::WriteFile(to, source.readAll(), error))
        return true;
    if (error)
        *error = QStringLiteral("cannot copy %1 to %2").arg(from, to);
    return false;
}

bool writeWhole(const QString& name, const QByteArray& content, QString* error)
{
    QString why;
    if (AtomicFiles::WriteFile(name, content, &why))
        return true;
    if (error)
        *error = QStringLiteral("cannot write %1: %2").arg(name, why);
    return false;
}

bool seeded(const QDir& dir)
{
    // Either file alone counts as seeded, so a folder that holds only a database is not filled
    // again.
    return QFileInfo::exists(dir.filePath(QLatin1String(ProgramFiles::Settings))) ||
           QFileInfo::exists(dir.filePath(QLatin1String(ProgramFiles::Database)));
}

// The files of the share folder a program directory keeps its own copies of.
bool seedFrom(const QString& share, const QString& target, QString* error)
{
    const QDir from(share);
    // shareDir() can fall back to the executable's folder, so the program file itself and the
    // files a program directory keeps of its own are left out of the copy.
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QStringList own = {QLatin1String(ProgramFiles::Settings), QLatin1String(ProgramFiles::Database),
                             QLatin1String(ProgramFiles::InstallMarker),
                             QLatin1String(ProgramFiles::WriteTest), self};
    for (const QFileInfo& entry : from.entryInfoList(QDir::Files)) {
        if (own.contains(entry.fileName()))
            continue;
        if (!copyFile(entry.absoluteFilePath(), QDir(target).filePath(entry.fileName()), error))
            return false;
    }
    const QString templates = from.filePath(QStringLiteral("Templates"));
    // Templates keep their subfolder layout, and each parent folder is made owner-only before its
    // files are copied.
    QDirIterator it(templates, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString copy =
            QDir(target).filePath(QStringLiteral("Templates/") + QDir(templates).relativeFilePath(source));
        if (!makePrivateFolder(QFileInfo(copy).absolutePath())) {
            if (error)
                *error = QStringLiteral("cannot create %1").arg(QFileInfo(copy).absolutePath());
            return false;
        }
        if (!copyFile(source, copy, error))
            return false;
    }
    return true;
}

} // namespace

QString userDataDir()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QLatin1String(ProgramFiles::ShareFolderName));
}

bool isProgramDir(const QString& folder)
{
    // An unwritable folder is never taken as the program directory, even when it holds the files.
    if (folder.isEmpty() || !QFileInfo(folder).isWritable())
        return false;
    const QDir dir(folder);
    for (const char* name : {ProgramFiles::Settings, ProgramFiles::InstallMarker, ProgramFiles::Database}) {
        if (QFileInfo::exists(dir.filePath(QLatin1String(name))))
            return true;
    }
    return false;
}

QString path()
{
    // A nonempty environment setting wins outright; a relative name is made absolute against the
    // current folder.
    const QByteArray overridden = qgetenv("PELLOMAR_PROGRAM_DIR");
    if (!overridden.isEmpty())
        return QDir(QString::fromLocal8Bit(overridden)).absolutePath();
    // Without an application object there is no executable folder to test, so the current folder
    // is used.
    if (!QCoreApplication::instance())
        return QDir::currentPath();
    const QString exe = executableDir();
    return isProgramDir(exe) ? exe : userDataDir();
}

QString file(const QString& name)
{
    return QDir(path()).filePath(name);
}

QString shareDir()
{
    const QByteArray overridden = qgetenv("PELLOMAR_SHARE_DIR");
    if (!overridden.isEmpty())
        return QDir(QString::fromLocal8Bit(overridden)).absolutePath();
    const QString installed = installedShareDir();
    return installed.isEmpty() ? executableDir() : installed;
}

bool isInstalled()
{
    // Installed means running from a bin with a share folder beside it, while the data lives
    // somewhere other than the executable's folder.
    return !installedShareDir().isEmpty() && path() != executableDir();
}

bool checkNamedFolder(QString* reason)
{
    // Only a folder named by the environment is checked; the default folders are not.
    if (qEnvironmentVariableIsEmpty("PELLOMAR_PROGRAM_DIR"))
        return true;
    const QString folder = path();
    const QFileInfo info(folder);
    QString why;
    // A dangling link is reported with its target before the plain does-not-exist case, into which
    // it would otherwise fall.
    if (info.isSymLink() && !info.exists())
        why = QStringLiteral("is a link to %1, which does not exist").arg(info.symLinkTarget());
    else if (!info.exists())
        why = QStringLiteral("does not exist");
    else if (!info.isDir())
        why = info.isSymLink()
                  ? QStringLiteral("is a link to the file %1, not to a folder").arg(info.symLinkTarget())
                  : QStringLiteral("is a file, not a folder");
    else if (::access(QFile::encodeName(folder).constData(), R_OK | X_OK) != 0)
        why = QStringLiteral("cannot be opened: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    if (why.isEmpty())
        return true;
    if (reason)
        *reason =
            QStringLiteral("The program directory %1 named by PELLOMAR_PROGRAM_DIR %2.").arg(folder, why);
    return false;
}

bool makePrivateFolder(const QString& folder)
{
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).absolutePath();
    // Recurses up to the root, whose parent path equals itself, and creates each missing level
    // with mode 0700.
    if (parent != clean && !makePrivateFolder(parent))
        return false;
    // When mkdir fails because another start made the folder in the meantime, the isDir check
    // still gives success.
    return ::mkdir(QFile::encodeName(clean).constData(), 0700) == 0 || QFileInfo(clean).isDir();
}

bool prepare(QString* error)
{
    // A folder named by the environment, or a run without an application object, is left as it is.
    if (!qEnvironmentVariableIsEmpty("PELLOMAR_PROGRAM_DIR") || !QCoreApplication::instance())
        return true;
    const QString target = path();
    // Only the per-user folder is seeded; a program directory found beside the executable already
    // holds its files.
    if (target != userDataDir())
        return true;
    const QDir dir(target);
    if (seeded(dir))
        return true;
    if (!makePrivateFolder(target)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(target);
        return false;
    }
    // Only one start fills the folder. The others wait until it is filled; a program already running
    // holds this lock for good, but its folder is filled.
    const int fd = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2")
                         .arg(target, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    QDeadlineTimer deadline(30000);
    // Non-blocking tries every 20 ms for up to 30 s, each failed try checking whether the holder
    // has finished; once the lock is held, seeded is tested again, since the previous holder may
    // already have filled the folder.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (seeded(dir)) {
            ::close(fd);
            return true;
        }
        if (deadline.hasExpired()) {
            ::close(fd);
            if (error)
                *error = QStringLiteral("%1 is held by another start of the program that has not set it up")
                             .arg(target);
            return false;
        }
        QThread::msleep(20);
    }
    // The settings file comes last: until it is there, the next start fills the folder again.
    const bool ok =
        seeded(dir) || (seedFrom(shareDir(), target, error) &&
                        writeWhole(dir.filePath(QLatin1String(ProgramFiles::InstallMarker)), {}, error) &&
                        writeWhole(dir.filePath(QLatin1String(ProgramFiles::Settings)),
                                   QByteArrayLiteral("[Preferences]\r\nFirstRun=1\r\n"), error));
    ::close(fd);
    // The descriptor was closed just above on both paths, which releases the lock for any start
    // still waiting.
    return ok;
}

} // namespace ProgramDir
