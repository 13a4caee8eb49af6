/*
 * Writes files by filling a hidden, locked part file beside the target, flushing it and renaming
 * it over the target, so the target is either fully replaced or left as it was. TPartFile creates
 * the part and holds an exclusive flock on its handle for its whole life; RemoveStaleParts uses a
 * non-blocking flock to tell parts of dead writers from those of living ones. TAtomicFile is a
 * QIODevice that owns a TPartFile and writes through a duplicate handle. Its calls must come in
 * the order open, write, then commit or discard, and it keeps only the first failure. The folder
 * is synced after each successful rename.
 */
#include "core/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError()
{
    // Reads the current errno, so it must be called before any other call that could change errno.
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
    // For a name that is not a link, the absolute path of the name itself is used.
    const QFileInfo info(target);
    const QString linked = info.isSymLink() ? info.symLinkTarget() : QString();
    return linked.isEmpty() ? info.absoluteFilePath() : QFileInfo(linked).absoluteFilePath();
}

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// SQLite keeps these beside a database file while it writes it.
const char* const kSidecars[] = {"-journal", "-wal", "-shm"};

// Made by FreshNameBeside; the second pattern is SQLite's files beside one.
const QRegularExpression& partPattern()
{
    // Matches names such as ".orders.db.0123456789ab.part": a dot, the target's name, a dot,
    // exactly 12 lowercase hex digits and ".part", the shape FreshNameBeside produces.
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.[0-9a-f]{12}\\.part$"));
    return pattern;
}
const QRegularExpression& sidecarPattern()
{
    // Capture 1 is the part file's own name, so RemoveStaleParts can check whether the part a
    // sidecar belongs to still exists.
    static const QRegularExpression pattern(
        QStringLiteral("^(\\..+\\.[0-9a-f]{12}\\.part)(-journal|-wal|-shm)$"));
    return pattern;
}

// The name still reaches the file of the handle (no one removed or replaced it meanwhile).
bool sameFile(int fd, const QString& path)
{
    // lstat does not follow a link put at the name; both the device and the inode must match
    // before the name counts as the handle's file.
    struct stat byHandle = {}, byName = {};
    return ::fstat(fd, &byHandle) == 0 && ::lstat(native(path).constData(), &byName) == 0 &&
           byHandle.st_dev == byName.st_dev && byHandle.st_ino == byName.st_ino;
}

// Another process holds a part file's lock only for a moment when it is not its writer.
bool lockWaiting(int fd)
{
    // Up to 500 tries 10 ms apart, about 5 seconds in all; EINTR is retried, and any other error
    // gives up at once.
    for (int tries = 0; tries < 500; ++tries) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        ::usleep(10000);
    }
    return false;
}

// Unlink errors are ignored, because most parts have no sidecars at all.
void removeWithSidecars(const QString& path)
{
    ::unlink(native(path).constData());
    for (const char* sidecar : kSidecars)
        ::unlink(native(path + QLatin1String(sidecar)).constData());
}

} // namespace

TPartFile::TPartFile(const QString& target)
{
    // The result of make is kept in m_fd and m_failure; callers check it through isValid and
    // failure.
    make(target, QString());
}

std::unique_ptr<TPartFile> TPartFile::linkTo(const QString& existing, const QString& target)
{
    // Goes through the private default constructor so make can be given the existing file to link
    // instead of creating an empty one.
    std::unique_ptr<TPartFile> part(new TPartFile());
    part->make(target, existing);
    return part;
}

bool TPartFile::make(const QString& target, const QString& linkOf)
{
    m_target = resolved(target);
    if (QFileInfo(m_target).isDir()) {
        m_failure = QStringLiteral("%1 is a folder").arg(m_target);
        return false;
    }
    // Each new part file first clears the folder of parts left by dead writers; parts whose
    // writers still hold their locks are kept.
    AtomicFiles::RemoveStaleParts(QFileInfo(m_target).absolutePath());
    // A replaced file keeps who may read it; a new one is the user's alone.
    struct stat old = {};
    // The 07777 mask keeps the permission, setuid, setgid and sticky bits of a replaced file; a
    // target that does not exist yet gets 0600.
    const mode_t permissions = ::stat(native(m_target).constData(), &old) == 0 ? (old.st_mode & 07777) : 0600;
    // Up to 8 fresh names are tried; a taken name, or a part removed or replaced before it could
    // be locked, moves on to the next name.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString name = AtomicFiles::FreshNameBeside(m_target);
        int fd = -1;
        if (linkOf.isEmpty()) {
            // O_EXCL makes the open fail instead of reusing a file that already has this name.
            fd = ::open(native(name).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, permissions);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd >= 0)
                ::fchmod(fd, permissions); // the umask may have taken bits the replaced file had
        } else if (::link(native(linkOf).constData(), native(name).constData()) == 0) {
            fd = ::open(native(name).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT)
                continue; // taken for stale before it could be opened
            if (fd < 0) {
                m_failure = QStringLiteral("%1 cannot be written: %2").arg(m_target, systemError());
                ::unlink(native(name).constData());
                return false;
            }
        } else if (errno == EEXIST) {
            continue;
        }
        // A link that failed with any error other than EEXIST arrives here with fd still at -1.
        if (fd < 0) {
            m_failure = QStringLiteral("%1 cannot be written: %2").arg(m_target, systemError());
            return false;
        }
        // The lock stays held until the destructor closes m_fd, which is what marks this part as
        // belonging to a living writer.
        if (!lockWaiting(fd)) {
            m_failure = QStringLiteral("%1 cannot be written: %2").arg(m_target, systemError());
            // The name is removed only while it still reaches this handle's file, so a file
            // another writer has since put there is left alone.
            if (sameFile(fd, name))
                ::unlink(native(name).constData());
            ::close(fd);
            return false;
        }
        // Between its creation and the lock a writer in another process may have taken it for stale.
        if (!sameFile(fd, name)) {
            ::close(fd);
            continue;
        }
        m_fd = fd;
        m_path = name;
        return true;
    }
    m_failure =
        QStringLiteral("%1 cannot be written: no temporary name beside it could be made").arg(m_target);
    return false;
}

TPartFile::~TPartFile()
{
    // A part that was never made has no file, lock or handle to release.
    if (m_fd < 0)
        return;
    // Not put in place: nothing of it may stay. Put in place: only SQLite's files of the old name.
    if (sameFile(m_fd, m_path))
        ::unlink(native(m_path).constData());
    for (const char* sidecar : kSidecars)
        ::unlink(native(m_path + QLatin1String(sidecar)).constData());
    ::close(m_fd);
}

bool TPartFile::putInPlace(QString* error)
{
    if (m_fd < 0) {
        if (error)
            *error = m_failure;
        return false;
    }
    // The lock on m_fd stays held through the rename; it is released only when this object is
    // destroyed.
    return AtomicFiles::PutInPlace(m_path, m_target, error);
}

TAtomicFile::TAtomicFile(const QString& target, QObject* parent)
    : QIODevice(parent), m_target(resolved(target))
{}

TAtomicFile::~TAtomicFile()
{
    discard();
}

bool TAtomicFile::open(OpenMode mode)
{
    // Any read bit, a missing write bit or a second open is refused, because the part file is only
    // ever written from its start.
    if (isOpen() || (mode & ReadOnly) || !(mode & WriteOnly)) {
        fail(QStringLiteral("%1 can only be written anew").arg(m_target));
        return false;
    }
    if (QFileInfo(m_target).isDir()) {
        fail(QStringLiteral("%1 is a folder").arg(m_target));
        return false;
    }
    // Clearing the earlier failure lets the same object be opened and tried again after a failed
    // attempt.
    m_failure.clear();
    m_part = std::make_unique<TPartFile>(m_target);
    if (!m_part->isValid()) {
        fail(m_part->failure());
        m_part.reset();
        return false;
    }
    // The duplicate has its own descriptor (close-on-exec), so commit can close it to see late
    // write errors while the TPartFile's descriptor keeps holding the lock.
    m_fd = ::fcntl(m_part->handle(), F_DUPFD_CLOEXEC, 0);
    if (m_fd < 0) {
        fail(QStringLiteral("%1 cannot be written: %2").arg(m_target, systemError()));
        m_part.reset();
        return false;
    }
    // Unbuffered makes each write reach writeData at once, so a failure shows in that write's
    // result rather than in a later flush.
    return QIODevice::open(mode | Unbuffered);
}

qint64 TAtomicFile::writeData(const char* data, qint64 size)
{
    // After the first failure every later write is refused, so a file with a gap in it can never
    // be committed.
    if (m_fd < 0 || !m_failure.isEmpty())
        return -1;
    qint64 done = 0;
    // The loop repeats short writes until all bytes are written; a result of 0 is treated as a
    // failure with no reason text, so the loop cannot spin forever.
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
    // m_fd is reset before the close, so a later discard cannot close the same descriptor a second
    // time.
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && m_failure.isEmpty())
        fail(QStringLiteral("%1 could not be written: %2").arg(m_target, systemError()));
    QIODevice::close();
    if (!m_failure.isEmpty()) {
        discard();
        return false;
    }
    // Renamed while its lock is held, so no other writer takes it for a stale file.
    if (::rename(native(m_part->path()).constData(), native(m_target).constData()) != 0) {
        fail(QStringLiteral("%1 could not be replaced: %2").arg(m_target, systemError()));
        discard();
        return false;
    }
    // Destroying the part now finds its name gone, so it removes only SQLite's sidecar files and
    // releases the lock by closing its handle.
    m_part.reset();
    syncFolderOf(m_target);
    return true;
}

void TAtomicFile::discard()
{
    closeHandle();
    // QIODevice::close is called only when the device is still open, because commit may already
    // have closed it.
    if (isOpen())
        QIODevice::close();
    m_part.reset();
}

void TAtomicFile::fail(const QString& what)
{
    // Only the first failure is kept; later ones still set the error string, but always to that
    // first text.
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
    // The name lies in the same folder as the resolved target, so the final rename stays within
    // one file system.
    const QFileInfo info(resolved(target));
    return info.absoluteDir().filePath(QLatin1Char('.') + info.fileName() + QLatin1Char('.') +
                                       QUuid::createUuid().toString(QUuid::Id128).left(12) +
                                       QStringLiteral(".part"));
}

void RemoveStaleParts(const QString& folder)
{
    const QDir dir(folder);
    // The globs pre-filter the listing, and QDir::Hidden is needed because every part name starts
    // with a dot.
    const QStringList names = dir.entryList({QStringLiteral("*.part"), QStringLiteral("*.part-journal"),
                                             QStringLiteral("*.part-wal"), QStringLiteral("*.part-shm")},
                                            QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        if (!partPattern().match(name).hasMatch())
            continue;
        const QString path = dir.filePath(name);
        // O_NOFOLLOW refuses a link that has a part's name, and O_NONBLOCK keeps the open from
        // waiting on a FIFO.
        const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat info = {};
        // Its writer holds the lock for as long as it lives, however it ends.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            sameFile(fd, path))
            removeWithSidecars(path);
        ::close(fd);
    }
    // This second pass catches sidecars whose part file was already gone before this call;
    // sidecars of parts removed in the first pass were removed with them.
    for (const QString& name : names) {
        const QRegularExpressionMatch sidecar = sidecarPattern().match(name);
        struct stat info = {};
        // SQLite's file beside a part file that is gone: its writer ended before it could remove it.
        if (sidecar.hasMatch() &&
            ::lstat(native(dir.filePath(sidecar.captured(1))).constData(), &info) != 0 && errno == ENOENT)
            ::unlink(native(dir.filePath(name)).constData());
    }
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
    // The written file is opened again only so it can be fsynced before the rename.
    const int fd = ::open(QFile::encodeName(written).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return failed(QStringLiteral("%1 cannot be opened: %2").arg(written, systemError()));
    const bool synced = ::fsync(fd) == 0;
    // The reason is captured before close, which could change errno.
    const QString reason = synced ? QString() : systemError();
    if (::close(fd) != 0 || !synced)
        return failed(QStringLiteral("%1 could not be written: %2")
                          .arg(file, reason.isEmpty() ? systemError() : reason));
    // The rename replaces the target in one step: a reader sees either the old file or the
    // complete new one.
    if (::rename(QFile::encodeName(written).constData(), QFile::encodeName(file).constData()) != 0)
        return failed(QStringLiteral("%1 could not be replaced: %2").arg(file, systemError()));
    syncFolderOf(file);
    return true;
}

bool WriteFile(const QString& target, const QByteArray& bytes, QString* error)
{
    TAtomicFile file(target);
    // The calls short-circuit, so commit runs only after a successful open and a full-length
    // write; otherwise the destructor's discard removes the part.
    const bool ok = file.open() && file.write(bytes) == bytes.size() && file.commit();
    if (!ok && error)
        *error = file.failure();
    return ok;
}

bool SameFile(const QString& a, const QString& b)
{
    struct stat sa = {}, sb = {};
    // When either name cannot be stat'ed (for example a file not yet created), the names are
    // compared as absolute paths, which QFileInfo cleans of "..".
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 ||
        ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace AtomicFiles
