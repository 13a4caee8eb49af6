#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

class QSocketNotifier;
class QThread;
struct TDatabaseTarget;
struct TKeptRows;
typedef struct pg_conn PGconn;

// A connection of its own to the server, through the client library without the driver (whose opening
// costs several round trips of its own statements). Once open it starts listening for the other PCs'
// change notices and reads the given statements, all in one round trip, in a thread of its own: the
// program starts it as it starts, so the first load's rows are there about when its window is. Then it
// stays, and tells the notices to the window's thread.
class TNoticeLink : public QObject
{
    Q_OBJECT
public:
    // One text to read: statements joined by ";\n", each giving one result.
    struct TRead
    {
        QString text;
        int results = 1;
    };
    TNoticeLink(const TDatabaseTarget& target, const QString& channel, const QVector<TRead>& reads);
    ~TNoticeLink() override;

    // Waits for the opening and the reading; true when the link listens.
    bool Ready();
    // The rows of each text read, by the text; a text that failed (and all after it) is left out.
    QHash<QString, std::shared_ptr<const TKeptRows>> TakeRows();
    // From here on the notices are told in the calling thread (the window's), the first ones (those
    // that came while it read) at the next turn of its event loop.
    void StartTelling();
    bool Telling() const { return m_notifier != nullptr; }
    bool Open() const { return m_conn != nullptr; }

signals:
    // backend: the server's process of the connection that stored the change.
    void notice(const QString& payload, int backend);
    // The server closed the link (a restart, the network): nothing more is told here.
    void lost();

private:
    void tell();
    void close();

    PGconn* m_conn = nullptr;
    std::unique_ptr<QThread> m_thread;
    QHash<QString, std::shared_ptr<const TKeptRows>> m_rows;
    bool m_listening = false;
    QSocketNotifier* m_notifier = nullptr;
};
