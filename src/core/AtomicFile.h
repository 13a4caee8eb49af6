#pragma once

#include <QIODevice>
#include <QString>
#include <memory>

// A new hidden file beside a target (".<name>.<12 hex digits>.part") that a writer fills before it takes
// the target's place. It is locked for as long as this object lives, so that a writer in another
// process tells it from one a killed writer left behind: creating one removes those stale files of the
// folder. Whatever is left under its name when it ends (with SQLite's -journal, -wal and -shm beside
// it) is removed, so no failure leaves it behind.
class TPartFile
{
public:
    // Empty, with the permissions of the target when that exists, else readable by the user alone.
    explicit TPartFile(const QString& target);
    // A second name of an existing file (a hard link); not valid where the file system has no links.
    static std::unique_ptr<TPartFile> linkTo(const QString& existing, const QString& target);
    ~TPartFile();
    TPartFile(const TPartFile&) = delete;
    TPartFile& operator=(const TPartFile&) = delete;

    bool isValid() const { return m_fd >= 0; }
    QString path() const { return m_path; }
    // The reason it could not be made.
    QString failure() const { return m_failure; }
    // Open for reading and writing (a link: reading only); the lock belongs to it.
    int handle() const { return m_fd; }
    // Flushes it to the disk and renames it over the target; on failure it is removed.
    bool putInPlace(QString* error = nullptr);

private:
    TPartFile() = default;
    bool make(const QString& target, const QString& linkOf);

    QString m_path;
    QString m_target;
    QString m_failure;
    int m_fd = -1;
};

// A file the user relies on is written under a fresh name beside it, flushed to the disk, and only
// then renamed over the old one: a full disk, a kill or a write error leaves the old file byte for byte
// as it was, and the failure is reported, never taken for success.
class TAtomicFile : public QIODevice
{
    Q_OBJECT
public:
    explicit TAtomicFile(const QString& target, QObject* parent = nullptr);
    ~TAtomicFile() override; // an uncommitted temporary file is removed

    // WriteOnly only; creates the temporary file.
    bool open(OpenMode mode = WriteOnly) override;
    // Flushes every byte to the disk and renames the file over the target. False when any write failed.
    bool commit();
    // Drops what was written; the target stays as it was.
    void discard();
    QString failure() const { return m_failure; }
    QString target() const { return m_target; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    void fail(const QString& what);
    void closeHandle();

    QString m_target;
    std::unique_ptr<TPartFile> m_part;
    int m_fd = -1;     // a second handle of the part file, closed at the commit to see a late write error
    QString m_failure; // the first failure; later writes are refused
};

namespace AtomicFiles {
// A name beside the target that no file has, for writers that create the file themselves.
QString FreshNameBeside(const QString& target);
// Removes the part files of the folder (with their -journal, -wal and -shm) that no living writer
// holds: what killed or failed writers left behind. Other files are never touched.
void RemoveStaleParts(const QString& folder);
// Flushes a written file to the disk and renames it over the target; on failure the written file is
// removed and the target is as it was.
bool PutInPlace(const QString& written, const QString& target, QString* error = nullptr);
// The whole file at once.
bool WriteFile(const QString& target, const QByteArray& bytes, QString* error = nullptr);
// True when both names reach the same file (links and ".." included).
bool SameFile(const QString& a, const QString& b);
} // namespace AtomicFiles
