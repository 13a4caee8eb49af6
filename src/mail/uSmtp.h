#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>

struct TMailMessage;

enum TSmtpSecurity { ssNone = 0, ssStartTls = 1, ssImplicitTls = 2 };

struct TSmtpServer
{
    QString Host;
    int Port = 25;
    int Security = ssNone;
    QString Login; // empty: no log-in
    QString Password;
};

// How a transfer ended: which of the three steps failed, and what the server or library said.
struct TSmtpOutcome
{
    // A message the server has taken counts as sent, even when closing the session fails after it.
    enum Step { Sent, ConnectFailed, TransferFailed };
    Step step = Sent;
    bool loginRefused = false;
    bool loggedIn = false;  // the server accepted a log-in
    bool cancelled = false; // the user ended the session
    QString detail;
    bool ok() const { return step == Sent; }
};

// Sends one message over SMTP with libcurl. The session runs on a worker thread while the calling
// thread's event loop goes on (windows paint, timers fire, Cancel is heard); the call returns when the
// session has ended. The callbacks run on the calling thread.
class TSmtpClient
{
public:
    std::function<void(qint64 total)> OnBegin;
    std::function<void(qint64 done)> OnProgress;
    std::function<void()> OnEnd;

    TSmtpOutcome Send(const TSmtpServer& server, const TMailMessage& message);
    // Connects, encrypts and logs in as the server asks, then ends the session without sending anything.
    // The detail holds the server's one-line answer: to the log-in when there was one.
    TSmtpOutcome TestLogin(const TSmtpServer& server);
    // Ends the running session at once (from the calling thread, e.g. a Cancel button); the running
    // Send or TestLogin returns with cancelled set.
    void Cancel();
    bool Busy() const { return m_multi != nullptr; }
    // The bytes of the last message sent, as written out.
    const QByteArray& LastMessage() const { return m_data; }

    // How long a session may go without a byte to or from the server: 60 s unless PELLOMAR_SMTP_TIMEOUT
    // names another number of seconds, or SetTimeoutSeconds another. A running session reads it afresh
    // every second, so a change reaches it too (tests end a stall so, without waiting on a clock).
    static int TimeoutSeconds();
    // 0: back to the default.
    static void SetTimeoutSeconds(int seconds);
    // An extra certificate authority file (PELLOMAR_SMTP_CA_FILE, for tests); empty: the system's store.
    static QString ExtraCaFile();

private:
    QByteArray m_data;
    std::atomic<bool> m_cancel{false};
    void* m_multi = nullptr; // the running session's multi handle
};
