#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// How an HTTP GET ended.
struct THttpResult
{
    enum Ending { Completed, Closed, ProtocolError, ReadTimeout, Cancelled, OtherError };
    Ending ending = OtherError;
    int status = 0;        // the HTTP status; 0 when no reply head came
    QString reason;        // the reason text of the status line
    QString errorText;     // for the error endings
    QByteArray data;       // what was received, also when the transfer ended early
    qint64 announced = -1; // the length the server announced; -1 when it gave none
};

// One HTTP GET that waits for its end while the window stays responsive (the transfer runs on the
// user-interface thread). Only addresses the update rules allow are fetched and followed.
class THttpFetch : public QObject
{
    Q_OBJECT
public:
    explicit THttpFetch(QObject* parent = nullptr);
    ~THttpFetch() override;

    QString UserAgent;
    // The read time-out: no byte for this long ends the transfer (PELLOMAR_HTTP_TIMEOUT_MS, else 20 s).
    int ReadTimeoutMs;
    // Called when the reply head arrives, with the announced length, and with every block.
    std::function<void(qint64 announced)> OnStart;
    std::function<void(qint64 received)> OnBlock;

    THttpResult Get(const QUrl& url);
    // Ends a running transfer as cancelled; safe to call at any time.
    void Cancel();
    bool Running() const { return m_reply != nullptr; }

private:
    QNetworkAccessManager* m_manager;
    QNetworkReply* m_reply = nullptr;
    QTimer* m_timeout;
    bool m_cancelled = false;
    bool m_timedOut = false;
    QString m_refused;
};
