#include "core/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The rename is only durable once the folder's entry is on the disk too; a folder that cannot be
// synced (some file systems) is no failure of the write.
void syncFolderOf(const QString& path)
{
    const int fd =
        ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A link is kept: the file it points to is the one replaced.
QString resolved(const QString& target)
{
    const QFileInfo info(target);
    const QString linked = info.isSymLink() ? info.symLinkTarget() : QString();
    return linked.isEmpty() ? info.absoluteFilePath() : QFileInfo(linked).absoluteFilePath();
}

} // namespace

TAtomicFile::TAtomicFile(const QString& target, QObject* parent)
    : QIODevice(parent), m_target(resolved(target))
{}

TAtomicFile::~TAtomicFile()
{
    discard();
}

bool TAtomicFile::open(OpenMode mode)
{
    if (isOpen() || (mode & ReadOnly) || !(mode & WriteOnly)) {
        fail(QStringLiteral("%1 can only be written anew").arg(m_target));
        return false;
    }
    if (QFileInfo(m_target).isDir()) {
        fail(QStringLiteral("%1 is a folder").arg(m_target));
        return false;
    }
    m_failure.clear();
    m_temp = AtomicFiles::FreshNameBeside(m_target);
    // A replaced file keeps who may read it.
    struct stat old = {};
    const mode_t permissions =
        ::stat(QFile::encodeName(m_target).constData(), &old) == 0 ? (old.st_mode & 07777) : 0666;
    m_fd =
        ::open(QFile::encodeName(m_temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permissions);
    if (m_fd < 0) {
        fail(QStringLiteral("%1 cannot be written: %2").arg(m_target, systemError()));
        m_temp.clear();
        return false;
    }
    if (permissions != 0666)
        ::fchmod(m_fd, permissions);
    return QIODevice::open(mode | Unbuffered);
}

qint64 TAtomicFile::writeData(const char* data, qint64 size)
{
    if (m_fd < 0 || !m_failure.isEmpty())
        return -1;
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            fail(QStringLiteral("%1 could not be written: %2")
                     .arg(m_target, n < 0 ? systemError() : QString()));
            return -1;
        }
        done += n;
    }
    return done;
}

bool TAtomicFile::commit()
{
    if (m_fd < 0) {
        if (m_failure.isEmpty())
            fail(QStringLiteral("%1 was not opened").arg(m_target));
        discard();
        return false;
    }
    if (m_failure.isEmpty() && ::fsync(m_fd) != 0)
        fail(QStringLiteral("%1 could not be written: %2").arg(m_target, systemError()));
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && m_failure.isEmpty())
        fail(QStringLiteral("%1 could not be written: %2").arg(m_target, systemError()));
    QIODevice::close();
    if (!m_failure.isEmpty()) {
        discard();
        return false;
    }
    if (::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_target).constData()) != 0) {
        fail(QStringLiteral("%1 could not be replaced: %2").arg(m_target, systemError()));
        discard();
        return false;
    }
    m_temp.clear();
    syncFolderOf(m_target);
    return true;
}

void TAtomicFile::discard()
{
    closeHandle();
    if (isOpen())
        QIODevice::close();
    if (!m_temp.isEmpty()) {
        ::unlink(QFile::encodeName(m_temp).constData());
        m_temp.clear();
    }
}

void TAtomicFile::fail(const QString& what)
{
    if (m_failure.isEmpty())
        m_failure = what;
    setErrorString(m_failure);
}

void TAtomicFile::closeHandle()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

namespace AtomicFiles {

QString FreshNameBeside(const QString& target)
{
    const QFileInfo info(resolved(target));
    return info.absoluteDir().filePath(QLatin1Char('.') + info.fileName() + QLatin1Char('.') +
                                       QUuid::createUuid().toString(QUuid::Id128).left(12) +
                                       QStringLiteral(".part"));
}

bool PutInPlace(const QString& written, const QString& target, QString* error)
{
    const QString file = resolved(target);
    auto failed = [&](const QString& what) {
        if (error)
            *error = what;
        QFile::remove(written);
        return false;
    };
    if (QFileInfo(file).isDir())
        return failed(QStringLiteral("%1 is a folder").arg(file));
    const int fd = ::open(QFile::encodeName(written).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return failed(QStringLiteral("%1 cannot be opened: %2").arg(written, systemError()));
    const bool synced = ::fsync(fd) == 0;
    const QString reason = synced ? QString() : systemError();
    if (::close(fd) != 0 || !synced)
        return failed(QStringLiteral("%1 could not be written: %2")
                          .arg(file, reason.isEmpty() ? systemError() : reason));
    if (::rename(QFile::encodeName(written).constData(), QFile::encodeName(file).constData()) != 0)
        return failed(QStringLiteral("%1 could not be replaced: %2").arg(file, systemError()));
    syncFolderOf(file);
    return true;
}

bool WriteFile(const QString& target, const QByteArray& bytes, QString* error)
{
    TAtomicFile file(target);
    const bool ok = file.open() && file.write(bytes) == bytes.size() && file.commit();
    if (!ok && error)
        *error = file.failure();
    return ok;
}

bool SameFile(const QString& a, const QString& b)
{
    struct stat sa = {}, sb = {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 ||
        ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace AtomicFiles
