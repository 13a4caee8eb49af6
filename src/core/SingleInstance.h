#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running instance per user and program directory. A second start finds the first through a local
// socket named after the main window class, and either forwards its command word (the reply is 0 for an
// empty word, 22 otherwise) or asks it to come to view.
namespace SingleInstance {
QString serverName();
// Takes the program directory's exclusive lock for the life of the process; false when another
// process holds it. Taken before anything else at start, so two programs started at the same moment
// cannot both run; the kernel releases it however the process ends.
bool lockProgramDir();
// For a start that did not get the lock: waits while its holder is still starting and has not opened
// its channel yet, or is a start that only sets up the folder for a moment. True when the lock came
// free and this process took it; false when an instance answered or the time ran out.
bool waitForLockOrRunning(int timeoutMs);
bool isRunning();
// Sends a word to the running instance; returns its reply, or -1 when nothing answered.
int forwardWord(const QString& word);
// Asks the running instance to show its main window; false when nothing answered.
bool requestShow();
} // namespace SingleInstance

// The receiving side, owned by the main window.
class TInstanceServer : public QObject
{
    Q_OBJECT
public:
    explicit TInstanceServer(QObject* parent = nullptr);
    // Takes the channel unless another instance answers on it (a start with IGNORE beside a running
    // instance must not take over its channel, nor remove it when it ends).
    bool listen();
    void close();
    bool isListening() const;

signals:
    // A forwarded word; the handler returns the reply through the reference.
    void wordReceived(const QString& word, int& reply);
    void showRequested();

private:
    void onConnection();
    QLocalServer* m_server;
};
