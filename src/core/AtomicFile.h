#pragma once

#include <QIODevice>
#include <QString>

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
    QString m_temp;
    int m_fd = -1;
    QString m_failure; // the first failure; later writes are refused
};

namespace AtomicFiles {
// A name beside the target that no file has, for writers that create the file themselves.
QString FreshNameBeside(const QString& target);
// Flushes a written file to the disk and renames it over the target; on failure the written file is
// removed and the target is as it was.
bool PutInPlace(const QString& written, const QString& target, QString* error = nullptr);
// The whole file at once.
bool WriteFile(const QString& target, const QByteArray& bytes, QString* error = nullptr);
// True when both names reach the same file (links and ".." included).
bool SameFile(const QString& a, const QString& b);
} // namespace AtomicFiles
