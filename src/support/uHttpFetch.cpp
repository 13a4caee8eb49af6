/*
 * Runs one HTTP GET for the update code. Get starts the request, spins a local event loop until
 * the reply finishes, and sorts the outcome into a THttpResult ending. Every address and every
 * redirect hop is screened with the SupportAddresses rules before it is fetched or followed. A
 * single-shot timer, restarted on every head and data signal, aborts a stalled transfer, and
 * Cancel aborts from outside. Both set a flag before aborting, and Get reads the flags afterwards
 * to tell a time-out, a cancel and a refused redirect apart from Qt's own error.
 */
#include "support/uHttpFetch.h"

#include "support/uSupportAddresses.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

namespace {

int timeoutFromEnvironment()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("PELLOMAR_HTTP_TIMEOUT_MS", &ok);
    // An unset, non-numeric, zero or negative value gives the default of 20000 ms.
    return ok && ms > 0 ? ms : 20000;
}

bool isProtocolError(QNetworkReply::NetworkError error)
{
    // These errors count as a broken exchange with the server. Any other error that is not a
    // remote close becomes OtherError.
    switch (error) {
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
        return true;
    default:
        return false;
    }
}

} // namespace

THttpFetch::THttpFetch(QObject* parent)
    : QObject(parent), ReadTimeoutMs(timeoutFromEnvironment()), m_manager(new QNetworkAccessManager(this)),
      m_timeout(new QTimer(this))
{
    m_timeout->setSingleShot(true);
    // Fires only after ReadTimeoutMs passes with no head or data signal, since each of those
    // restarts it. A late tick after Get has ended finds m_reply null and does nothing.
    connect(m_timeout, &QTimer::timeout, this, [this] {
        if (!m_reply)
            return;
        m_timedOut = true;
        m_reply->abort();
    });
}

THttpFetch::~THttpFetch()
{
    // A transfer still running when the fetcher is destroyed is aborted as cancelled.
    Cancel();
}

void THttpFetch::Cancel()
{
    if (!m_reply)
        return;
    // The flag is set first because after abort() Qt reports OperationCanceledError for every kind
    // of stop, so Get relies on this flag to call the ending Cancelled.
    m_cancelled = true;
    m_reply->abort();
}

THttpResult THttpFetch::Get(const QUrl& url)
{
    THttpResult result;
    // Reset on each call, so a cancel, time-out or refusal from an earlier Get does not carry into
    // this one.
    m_cancelled = m_timedOut = false;
    m_refused.clear();
    // Refused without any network traffic: the ending is ProtocolError and status stays 0.
    if (!SupportAddresses::IsAllowedUpdateUrl(url)) {
        result.ending = THttpResult::ProtocolError;
        result.errorText =
            QStringLiteral("Only secure (HTTPS) addresses are used for updates: ") + url.toDisplayString();
        return result;
    }
    QNetworkRequest request(url);
    // With the user-verified policy Qt follows a redirect only after redirectAllowed is emitted,
    // which lets the redirected handler below judge every hop. At most 5 hops are taken.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    if (!UserAgent.isEmpty())
        request.setHeader(QNetworkRequest::UserAgentHeader, UserAgent);
    // The certificates in this file are trusted in addition to the default ones, for this request
    // only.
    const QString caFile = qEnvironmentVariable("PELLOMAR_UPDATE_CA_FILE");
    if (!caFile.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(QSslCertificate::fromPath(caFile));
        request.setSslConfiguration(ssl);
    }

    QNetworkReply* reply = m_manager->get(request);
    m_reply = reply;
    QEventLoop loop;
    bool started = false;
    bool accepted = false; // a 200 reply: its body is the transfer
    // Runs once per transfer, at the first head whose status is known and not 3xx. Only a 200 head
    // sets accepted, so the callbacks never see the body of an error page, although result.data
    // still collects it.
    auto head = [&] {
        if (started)
            return;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // The head of a redirect that is followed is not the transfer's.
        if (!status.isValid() || (status.toInt() >= 300 && status.toInt() < 400))
            return;
        started = true;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        result.announced = length.isValid() ? length.toLongLong() : -1;
        accepted = status.toInt() == 200;
        if (OnStart && accepted)
            OnStart(result.announced);
    };
    // Each head and each block restarts the read time-out.
    connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        m_timeout->start(ReadTimeoutMs);
        head();
    });
    connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        m_timeout->start(ReadTimeoutMs);
        head();
        result.data += reply->readAll();
        if (OnBlock && accepted)
            OnBlock(result.data.size());
    });
    // The reply's own URL already names the target when this is asked, so the last address is kept here.
    QUrl current = url;
    connect(reply, &QNetworkReply::redirected, &loop, [&](const QUrl& target) {
        if (SupportAddresses::IsAllowedRedirect(current, target)) {
            current = target;
            emit reply->redirectAllowed();
            return;
        }
        m_refused = QStringLiteral("The server redirected the transfer to an address that is not secure (") +
                    target.toDisplayString() + QStringLiteral("); it was not followed.");
        reply->abort();
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    m_timeout->start(ReadTimeoutMs);
    // Blocks here while still handling all events, so the window repaints and Cancel can be
    // reached from a button; finished quits the loop.
    loop.exec(QEventLoop::AllEvents);
    m_timeout->stop();
    if (!reply->isFinished()) {
        // The program is ending (every event loop was told to stop): the transfer ends with it.
        m_cancelled = true;
        reply->abort();
    }
    m_reply = nullptr;

    // Bytes that arrived after the last readyRead are collected here too.
    result.data += reply->readAll();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.status = status.isValid() ? status.toInt() : 0;
    result.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    const QNetworkReply::NetworkError error = reply->error();
    result.errorText = reply->errorString();
    // The order matters: an abort for a cancel, a refusal or a time-out also leaves an error on
    // the reply, so the flags are checked before Qt's error code.
    if (m_cancelled) {
        result.ending = THttpResult::Cancelled;
    } else if (!m_refused.isEmpty()) {
        result.ending = THttpResult::ProtocolError;
        result.errorText = m_refused;
    } else if (m_timedOut) {
        result.ending = THttpResult::ReadTimeout;
    } else if (error == QNetworkReply::NoError || (result.status != 0 && result.status != 200)) {
        // A status other than 200 is reported by its code, whatever error Qt makes of it.
        result.ending = THttpResult::Completed;
    } else if (error == QNetworkReply::RemoteHostClosedError) {
        result.ending = THttpResult::Closed;
    } else if (isProtocolError(error)) {
        result.ending = THttpResult::ProtocolError;
    } else {
        result.ending = THttpResult::OtherError;
    }
    reply->deleteLater();
    return result;
}
