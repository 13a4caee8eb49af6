#include "mail/uSmtp.h"

#include "core/HeldPasswords.h"
#include "mail/uMime.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <cstring>
#include <curl/curl.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Set by SetTimeoutSeconds; 0: the default.
std::atomic<int> g_timeoutSeconds{0};

struct Transfer
{
    const QByteArray* data = nullptr;
    qint64 sent = 0;
    TSmtpClient* client = nullptr;
    QString lastReply; // the last line the server sent
    bool mailFromSent = false;
    bool begun = false;
    bool dataSent = false;     // the DATA command
    bool dataStarted = false;  // the server's go-ahead (354) for the message
    bool accepted = false;     // the server took the message (its 2xx to the end of the data)
    bool quitSent = false;
    QString loginReply;      // the server's acceptance of the log-in
    QString replyBeforeQuit; // the last answer to a command of the session itself
    // Set while the session runs on the worker: the callbacks are handed to the caller's thread through
    // it, and the worker stops when cancel is set.
    QObject* caller = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    qint64 lastShown = -1;
    // The last time anything went to or came from the server; the session ends when it has been
    // quiet for longer than the time-out (timedOutAfter: the seconds it waited).
    Clock::time_point lastActivity = Clock::now();
    int timedOutAfter = 0;
};

// Runs f on the caller's thread, in order with the other callbacks.
void toCaller(Transfer& t, std::function<void()> f)
{
    if (t.caller)
        QMetaObject::invokeMethod(t.caller, std::move(f), Qt::QueuedConnection);
    else
        f();
}

size_t readData(char* buffer, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const qint64 left = t->data->size() - t->sent;
    const qint64 n = qMin<qint64>(left, qint64(size * count));
    if (n > 0) {
        std::memcpy(buffer, t->data->constData() + t->sent, size_t(n));
        t->lastActivity = Clock::now();
    }
    t->sent += n;
    return size_t(n);
}

// Whether the session has gone quiet for longer than the time-out (noted in t when so).
bool quietTooLong(Transfer& t)
{
    if (t.timedOutAfter)
        return true;
    const int timeout = TSmtpClient::TimeoutSeconds();
    if (Clock::now() - t.lastActivity < std::chrono::seconds(timeout))
        return false;
    t.timedOutAfter = timeout;
    return true;
}

// libcurl calls this at least once a second, also while it waits for an answer by itself (libcurl
// 7.x waits so for the answer to the end of the data and to QUIT): a cancel or a quiet session ends
// it there too.
int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded)
{
    auto* t = static_cast<Transfer*>(user);
    if ((t->cancel && *t->cancel) || quietTooLong(*t))
        return 1;
    const qint64 done = qMin<qint64>(uploaded, t->data->size());
    if (t->begun && t->client && t->client->OnProgress && done != t->lastShown) {
        t->lastShown = done;
        TSmtpClient* client = t->client;
        toCaller(*t, [client, done] {
            if (client->OnProgress)
                client->OnProgress(done);
        });
    }
    return 0;
}

int debug(CURL*, curl_infotype type, char* text, size_t size, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    if (type != CURLINFO_TEXT)
        t->lastActivity = Clock::now();
    if (type == CURLINFO_HEADER_IN) {
        const QString line = QString::fromUtf8(text, int(size)).trimmed();
        if (!line.isEmpty())
            t->lastReply = line.section(QLatin1Char('\n'), -1).trimmed();
        if (!t->quitSent && !line.isEmpty())
            t->replyBeforeQuit = t->lastReply;
        if (t->lastReply.startsWith(QLatin1String("235")))
            t->loginReply = t->lastReply;
        // From its answer to the end of the data on, the server has the message: what fails after it
        // (QUIT refused, the line dropped) does not unsend it, whatever the library makes of it.
        if (t->dataSent && !t->dataStarted && t->lastReply.startsWith(QLatin1String("354")))
            t->dataStarted = true;
        else if (t->dataStarted && !t->quitSent && t->lastReply.startsWith(QLatin1Char('2')))
            t->accepted = true;
    } else if (type == CURLINFO_HEADER_OUT) {
        if (size >= 4 && std::strncmp(text, "QUIT", 4) == 0)
            t->quitSent = true;
        if (size >= 4 && std::strncmp(text, "DATA", 4) == 0)
            t->dataSent = true;
        if (size >= 9 && std::strncmp(text, "MAIL FROM", 9) == 0) {
            t->mailFromSent = true;
            if (!t->begun && t->client) {
                t->begun = true;
                TSmtpClient* client = t->client;
                const qint64 total = t->data->size();
                toCaller(*t, [client, total] {
                    if (client->OnBegin)
                        client->OnBegin(total);
                });
            }
        }
    }
    return 0;
}

bool isErrorReply(const QString& line)
{
    return line.size() >= 3 && (line.at(0) == QLatin1Char('4') || line.at(0) == QLatin1Char('5')) &&
           line.at(1).isDigit() && line.at(2).isDigit();
}

// Where and how to reach the server, the log-in, the bounded waits and the trace of its replies: the
// same for sending and for testing an account.
void setServerOptions(CURL* curl, const TSmtpServer& server, Transfer& t, char* errorBuffer)
{
    QString host = server.Host.trimmed();
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    const QByteArray fullUrl = (server.Security == ssImplicitTls ? "smtps://" : "smtp://") + host.toUtf8() +
                               ':' + QByteArray::number(qBound(0, server.Port, 65535)) + '/';
    const long timeout = TSmtpClient::TimeoutSeconds();
    // libcurl copies string options, so these may go when this returns.
    curl_easy_setopt(curl, CURLOPT_URL, fullUrl.constData());
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, debug);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &t);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Close (QUIT) inside the transfer, where its answer can still be seen.
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    // A server that stops answering must not hold the program: a session quiet for longer than the
    // time-out ends (quietTooLong); these bound libcurl's own waits as well.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
    if (server.Security == ssStartTls)
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    const QByteArray caFile = TSmtpClient::ExtraCaFile().toLocal8Bit();
    if (!caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    if (!server.Login.isEmpty()) {
        HeldPasswords::Remember(server.Password);
        curl_easy_setopt(curl, CURLOPT_USERNAME, server.Login.toUtf8().constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, server.Password.toUtf8().constData());
    }
}

QString failureDetail(CURLcode rc, const Transfer& t, const char* errorBuffer)
{
    if (t.cancel && *t.cancel)
        return QStringLiteral("The session was cancelled.");
    if (rc == CURLE_OPERATION_TIMEDOUT || t.timedOutAfter) {
        const int seconds = t.timedOutAfter ? t.timedOutAfter : TSmtpClient::TimeoutSeconds();
        return seconds == 1 ? QStringLiteral("The server did not answer within 1 second.")
                            : QStringLiteral("The server did not answer within %1 seconds.").arg(seconds);
    }
    if (isErrorReply(t.lastReply))
        return t.lastReply;
    return QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc));
}

// A transfer handle; null, with the outcome saying so, when the library cannot start.
CURL* startSession(TSmtpOutcome& outcome)
{
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Q_UNUSED(initialised);
    CURL* curl = curl_easy_init();
    if (!curl) {
        outcome.step = TSmtpOutcome::ConnectFailed;
        outcome.detail = QStringLiteral("The mail library could not start.");
    }
    return curl;
}

size_t discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

// The worker's loop: drives the session until it ends, cancel is set (curl_multi_wakeup ends the
// wait at once) or nothing has gone either way for longer than the time-out, which is read afresh at
// every turn.
CURLcode runSession(CURLM* multi, Transfer& t, const std::atomic<bool>& cancel)
{
    int running = 1;
    t.lastActivity = Clock::now();
    while (!cancel) {
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            return CURLE_FAILED_INIT;
        if (!running)
            break;
        if (quietTooLong(t))
            return CURLE_OPERATION_TIMEDOUT;
        if (curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK)
            return CURLE_FAILED_INIT;
    }
    if (cancel)
        return CURLE_ABORTED_BY_CALLBACK;
    CURLcode rc = CURLE_OK;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left))
        if (msg->msg == CURLMSG_DONE)
            rc = msg->data.result;
    return rc;
}

// Runs the prepared transfer on a worker thread and keeps this thread's events flowing until it ends.
CURLcode perform(CURL* curl, Transfer& t, std::atomic<bool>& cancel, void*& multiSlot)
{
    CURLM* multi = curl_multi_init();
    if (!multi)
        return CURLE_OUT_OF_MEMORY;
    curl_multi_add_handle(multi, curl);
    QObject caller;
    QEventLoop loop;
    t.caller = &caller;
    t.cancel = &cancel;
    multiSlot = multi;
    std::atomic<bool> finished{false};
    CURLcode rc = CURLE_OK;
    std::thread worker([&] {
        rc = runSession(multi, t, cancel);
        finished = true;
        QMetaObject::invokeMethod(
            &caller, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    // The loop also ends when the program quits: the session may not outlive the call.
    if (!finished) {
        cancel = true;
        curl_multi_wakeup(multi);
    }
    worker.join();
    // Progress still queued is shown before the caller hears the end.
    QCoreApplication::sendPostedEvents(&caller);
    multiSlot = nullptr;
    t.caller = nullptr;
    curl_multi_remove_handle(multi, curl);
    curl_multi_cleanup(multi);
    return rc;
}

} // namespace

int TSmtpClient::TimeoutSeconds()
{
    if (const int set = g_timeoutSeconds; set > 0)
        return set;
    bool ok = false;
    const int s = qEnvironmentVariableIntValue("PELLOMAR_SMTP_TIMEOUT", &ok);
    return ok && s > 0 ? s : 60;
}

void TSmtpClient::SetTimeoutSeconds(int seconds)
{
    g_timeoutSeconds = qMax(0, seconds);
}

QString TSmtpClient::ExtraCaFile()
{
    return qEnvironmentVariable("PELLOMAR_SMTP_CA_FILE");
}

void TSmtpClient::Cancel()
{
    m_cancel = true;
    if (m_multi)
        curl_multi_wakeup(static_cast<CURLM*>(m_multi));
}

TSmtpOutcome TSmtpClient::Send(const TSmtpServer& server, const TMailMessage& message)
{
    TSmtpOutcome outcome;
    if (Busy()) {
        outcome.step = TSmtpOutcome::ConnectFailed;
        outcome.detail = QStringLiteral("Another e-mail is being sent.");
        return outcome;
    }
    // The composing windows refuse such addresses and headers first; this is the last stop before the
    // envelope.
    QString problem = message.AddressProblem();
    m_data = problem.isEmpty() ? message.Serialise() : QByteArray();
    if (problem.isEmpty())
        problem = HeaderLineProblem(m_data);
    if (!problem.isEmpty()) {
        m_data.clear();
        outcome.step = TSmtpOutcome::TransferFailed;
        outcome.detail = problem;
        return outcome;
    }
    CURL* curl = startSession(outcome);
    if (!curl)
        return outcome;
    Transfer t;
    t.data = &m_data;
    t.client = this;

    const QByteArray from = '<' + message.SenderAddress.toUtf8() + '>';
    curl_slist* rcpt = nullptr;
    for (const QString& r : message.EnvelopeRecipients())
        rcpt = curl_slist_append(rcpt, ('<' + r.toUtf8() + '>').constData());
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    setServerOptions(curl, server, t, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readData);
    curl_easy_setopt(curl, CURLOPT_READDATA, &t);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(m_data.size()));
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);

    m_cancel = false;
    const CURLcode rc = perform(curl, t, m_cancel, m_multi);
    curl_easy_cleanup(curl);
    curl_slist_free_all(rcpt);

    // Once the server has taken the message it is sent, whatever the closing of the session brings (a
    // refused QUIT, a dropped line, a Cancel): offered again, it would reach the customer twice.
    if (rc == CURLE_OK || t.accepted) {
        if (t.begun && OnEnd)
            OnEnd();
        return outcome;
    }
    outcome.loginRefused = rc == CURLE_LOGIN_DENIED;
    outcome.cancelled = m_cancel;
    outcome.step =
        t.mailFromSent && !outcome.loginRefused ? TSmtpOutcome::TransferFailed : TSmtpOutcome::ConnectFailed;
    outcome.detail = failureDetail(rc, t, errorBuffer);
    if (t.begun && OnEnd)
        OnEnd();
    return outcome;
}

TSmtpOutcome TSmtpClient::TestLogin(const TSmtpServer& server)
{
    TSmtpOutcome outcome;
    if (Busy()) {
        outcome.step = TSmtpOutcome::ConnectFailed;
        outcome.detail = QStringLiteral("Another e-mail is being sent.");
        return outcome;
    }
    CURL* curl = startSession(outcome);
    if (!curl)
        return outcome;
    const QByteArray none;
    Transfer t;
    t.data = &none;
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    setServerOptions(curl, server, t, errorBuffer);
    // After the greeting, encryption and log-in, one NOOP: the session does everything but send.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "NOOP");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    m_cancel = false;
    const CURLcode rc = perform(curl, t, m_cancel, m_multi);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) {
        outcome.step = TSmtpOutcome::ConnectFailed;
        outcome.cancelled = m_cancel;
        outcome.loginRefused = rc == CURLE_LOGIN_DENIED;
        outcome.detail = failureDetail(rc, t, errorBuffer);
        return outcome;
    }
    outcome.loggedIn = !t.loginReply.isEmpty();
    outcome.detail = outcome.loggedIn ? t.loginReply : t.replyBeforeQuit;
    return outcome;
}
