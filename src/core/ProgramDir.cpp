#include "core/ProgramDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace ProgramDir {

namespace {

QString executableDir()
{
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

// The installed share folder beside <prefix>/bin; empty when the program does not run from one.
QString installedShareDir()
{
    const QString exe = executableDir();
    if (exe.isEmpty())
        return {};
    const QString share = QDir(exe).absoluteFilePath(QStringLiteral("../share/") +
                                                     QLatin1String(ProgramFiles::ShareFolderName));
    return QFileInfo(share).isDir() ? QDir::cleanPath(share) : QString();
}

bool copyFile(const QString& from, const QString& to, QString* error)
{
    QFile::remove(to);
    if (QFile::copy(from, to)) {
        // Copies of read-only originals must stay writable: the user may edit a template.
        QFile::setPermissions(to, QFile::permissions(to) | QFile::WriteOwner | QFile::ReadOwner);
        return true;
    }
    if (error)
        *error = QStringLiteral("cannot copy %1 to %2").arg(from, to);
    return false;
}

bool writeWhole(const QString& name, const QByteArray& content, QString* error)
{
    QSaveFile out(name);
    if (out.open(QIODevice::WriteOnly) && out.write(content) == content.size() && out.commit())
        return true;
    if (error)
        *error = QStringLiteral("cannot write %1: %2").arg(name, out.errorString());
    return false;
}

// The files of the share folder a program directory keeps its own copies of.
bool seedFrom(const QString& share, const QString& target, QString* error)
{
    const QDir from(share);
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QStringList own = {QLatin1String(ProgramFiles::Settings), QLatin1String(ProgramFiles::Database),
                             QLatin1String(ProgramFiles::InstallMarker), QLatin1String(ProgramFiles::WriteTest),
                             self};
    for (const QFileInfo& entry : from.entryInfoList(QDir::Files)) {
        if (own.contains(entry.fileName()))
            continue;
        if (!copyFile(entry.absoluteFilePath(), QDir(target).filePath(entry.fileName()), error))
            return false;
    }
    const QString templates = from.filePath(QStringLiteral("Templates"));
    QDirIterator it(templates, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString copy = QDir(target).filePath(QStringLiteral("Templates/") + QDir(templates).relativeFilePath(source));
        if (!QDir().mkpath(QFileInfo(copy).absolutePath())) {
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
    const QByteArray overridden = qgetenv("PELLOMAR_PROGRAM_DIR");
    if (!overridden.isEmpty())
        return QDir(QString::fromLocal8Bit(overridden)).absolutePath();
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
    return !installedShareDir().isEmpty() && path() != executableDir();
}

bool prepare(QString* error)
{
    if (!qEnvironmentVariableIsEmpty("PELLOMAR_PROGRAM_DIR") || !QCoreApplication::instance())
        return true;
    const QString target = path();
    if (target != userDataDir())
        return true;
    const QDir dir(target);
    if (QFileInfo::exists(dir.filePath(QLatin1String(ProgramFiles::Settings))) ||
        QFileInfo::exists(dir.filePath(QLatin1String(ProgramFiles::Database))))
        return true;
    if (!QDir().mkpath(target)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(target);
        return false;
    }
    // The settings file comes last: until it is there, the next start seeds again.
    return seedFrom(shareDir(), target, error) &&
           writeWhole(dir.filePath(QLatin1String(ProgramFiles::InstallMarker)), {}, error) &&
           writeWhole(dir.filePath(QLatin1String(ProgramFiles::Settings)),
                      QByteArrayLiteral("[Preferences]\r\nFirstRun=1\r\n"), error);
}

} // namespace ProgramDir
