/*
 * Keeps one running instance per user and program directory with two means: an exclusive flock on
 * the program directory, and a local socket named from the user and the directory's path. A later
 * start tries the lock, then request sends a one-byte kind and a payload over the socket and waits
 * for a 32-bit reply; TInstanceServer on the running side decodes each message, emits a signal and
 * answers. Both sides frame their data with QDataStream, which keeps the two ends in step.
 */
#include "core/SingleInstance.h"

#include "core/ProgramDir.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Message kinds, sent as the first byte of each request.
enum : quint8 { kCopyData = 1, kShow = 2 };
constexpr int kTimeoutMs = 3000;

// Sends one request and waits for the 32-bit reply.
int request(quint8 kind, const QByteArray& payload)
{
    QLocalSocket socket;
    socket.connectToServer(SingleInstance::serverName());
    if (!socket.waitForConnected(kTimeoutMs))
        return -1;
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    // QDataStream writes the byte array with a 32-bit length before its bytes, which lets the
    // receiver tell when a whole message has arrived.
    out << kind << payload;
    socket.write(message);
    if (!socket.waitForBytesWritten(kTimeoutMs))
        return -1;
    qint32 reply = -1;
    // The reply may arrive in pieces; the loop waits until all four bytes are there, giving -1 as
    // soon as any single wait exceeds the timeout.
    while (socket.bytesAvailable() < qint64(sizeof(qint32))) {
        if (!socket.waitForReadyRead(kTimeoutMs))
            return -1;
    }
    QDataStream in(&socket);
    in >> reply;
    return reply;
}

} // namespace

namespace SingleInstance {

QString serverName()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    // A separate program directory is a separate installation with its own instance.
    const QByteArray dirHash =
        QCryptographicHash::hash(ProgramDir::path().toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    // The suffix is the first 12 hex digits of the SHA-1 of the directory path, so the same user
    // running from two directories gets two names.
    return QStringLiteral("TfrmMainPellomarAlpha-") + user + '-' + QString::fromLatin1(dirHash);
}

bool lockProgramDir()
{
    // The descriptor stays open for the rest of the process, since closing it would release the
    // lock; a second call returns true at once.
    static int held = -1;
    if (held >= 0)
        return true;
    // The directory itself is locked, so a read-only program directory needs no lock file.
    const int fd =
        ::open(QFile::encodeName(ProgramDir::path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true; // nothing to lock against: the channel alone decides, as before
    // LOCK_NB makes a held lock fail at once instead of blocking, so the caller decides whether to
    // wait.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    held = fd;
    return true;
}

bool waitForLockOrRunning(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Polls every 50 ms: false as soon as an instance answers on the socket, true once the lock is
    // taken, false after the deadline.
    while (!isRunning()) {
        if (lockProgramDir())
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return false;
}

bool isRunning()
{
    QLocalSocket socket;
    socket.connectToServer(serverName());
    const bool running = socket.waitForConnected(kTimeoutMs);
    socket.abort();
    return running;
}

int forwardWord(const QString& word)
{
    // The word travels with its terminating zero, as the copy-data message carries it.
    QByteArray payload = word.toLocal8Bit();
    payload.append('\0');
    return request(kCopyData, payload);
}

bool requestShow()
{
    return request(kShow, QByteArray()) >= 0;
}

} // namespace SingleInstance

TInstanceServer::TInstanceServer(QObject* parent) : QObject(parent), m_server(new QLocalServer(this))
{
    connect(m_server, &QLocalServer::newConnection, this, &TInstanceServer::onConnection);
}

bool TInstanceServer::listen()
{
    const QString name = SingleInstance::serverName();
    if (SingleInstance::isRunning())
        return false;
    // Nothing answers: a socket left there is stale.
    QLocalServer::removeServer(name);
    // Only the current user may connect, matching a name that already contains the user.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    return m_server->listen(name);
}

void TInstanceServer::close()
{
    m_server->close();
}

bool TInstanceServer::isListening() const
{
    return m_server->isListening();
}

void TInstanceServer::onConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QDataStream in(socket);
            // The transaction rolls back a message that has only partly arrived, so a later
            // readyRead reads it again from its start once all bytes are there.
            in.startTransaction();
            quint8 kind = 0;
            QByteArray payload;
            in >> kind >> payload;
            if (!in.commitTransaction())
                return;
            qint32 reply = 0;
            if (kind == kCopyData) {
                QString word = QString::fromLocal8Bit(payload);
                // Everything from the first zero on is dropped, which removes the terminator
                // forwardWord appends.
                const int zero = word.indexOf(QChar(0));
                if (zero >= 0)
                    word.truncate(zero);
                int answer = word.isEmpty() ? 0 : 22;
                emit wordReceived(word, answer);
                reply = word.isEmpty() ? 0 : 22;
            } else if (kind == kShow) {
                emit showRequested();
            }
            // Every complete message gets a reply; a show request or an unknown kind answers 0.
            QByteArray out;
            QDataStream stream(&out, QIODevice::WriteOnly);
            stream << reply;
            socket->write(out);
            socket->flush();
        });
    }
}
