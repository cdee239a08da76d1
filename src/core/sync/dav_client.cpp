/*
 * Runs queued HTTP requests through one QNetworkAccessManager, at most four at a time, and hands
 * the caller a DavReply for each. send() puts a request in m_waiting and sendWaiting() passes it
 * to sendOnce(), whose finished handler either follows a redirect through sendOnce() again or
 * fills the reply and calls done. m_replies holds what is on the wire, so a finished reply has to
 * leave it before sendWaiting() can use its place. Credentials, timeout, size cap and fingerprint
 * are read when a request goes out or while it runs, so a change also reaches requests still
 * waiting.
 */
#include "sync/dav_client.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#if QT_CONFIG(ssl)
#include <QSslCertificate>
#include <QSslError>
#endif

namespace {

// Requests on the wire at once: fewer than the connections Qt opens to one host (six).
constexpr int kOnTheWire = 4;

// Bytes 0A FF become "0A:FF", the form shown to the user and compared with m_fingerprint.
QString fingerprintOf(const QByteArray &digest)
{
    return QString::fromLatin1(digest.toHex(':').toUpper());
}

// Why no answer came, in the user's words.
QString failureText(const QNetworkReply *reply, const QUrl &url, int timeout)
{
    const QString server = url.authority();
    switch (reply->error()) {
    case QNetworkReply::OperationCanceledError: // our own aborts never get here: the timeout
        return QStringLiteral("服务器 %1 在 %2 秒内没有回答").arg(server).arg(timeout / 1000);
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("无法连接服务器 %1：它拒绝了连接（服务器没有运行？）").arg(server);
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("无法连接服务器 %1：找不到这个地址（网络断了？）").arg(url.host());
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("服务器 %1 没有回答完就断开了连接").arg(server);
    case QNetworkReply::TimeoutError:
        return QStringLiteral("无法连接服务器 %1：连接超时（网络断了？）").arg(server);
    default:
        return QStringLiteral("无法连接服务器 %1：%2").arg(server, reply->errorString());
    }
}

} // namespace

QString addressProblem(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("服务器地址“%1”不是有效的网址").arg(url.toDisplayString());
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return {};
    if (scheme != QLatin1String("http"))
        return QStringLiteral("服务器地址应以 https:// 开始");
    const QHostAddress host(url.host());
    if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || host.isLoopback())
        return {};
    return QStringLiteral("http:// 只能用于本机的服务器；其它服务器请用 https://，密码才不会明文传送");
}

DavClient::DavClient(QObject *parent) : QObject(parent), m_manager(new QNetworkAccessManager(this))
{
    // Redirects are followed here, keeping the method: the manager's own would turn some
    // of them into a GET.
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

DavClient::~DavClient()
{
    // The manager is a child and is deleted only later, by the QObject destructor, so the replies
    // are still there to abort.
    abortAll();
    m_authorization.fill('\0');
}

void DavClient::setCredentials(const QString &user, const QString &password)
{
    m_authorization.fill('\0');
    m_authorization = "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
}

void DavClient::send(const QByteArray &method, const QUrl &url, const QByteArray &body,
                     const Headers &headers, Done done)
{
    m_waiting.append({method, url, body, headers, std::move(done), 0});
    sendWaiting();
}

void DavClient::sendWaiting()
{
    // A request refused for its address takes no place in m_replies, so the loop goes straight on
    // to the next one.
    while (!m_waiting.isEmpty() && m_replies.size() < kOnTheWire)
        sendOnce(m_waiting.takeFirst());
}

void DavClient::sendOnce(Request req)
{
    // Redirects come back through here, so each new target is checked as well, before the
    // Authorization header is set.
    if (const QString problem = addressProblem(req.url); !problem.isEmpty()) {
        DavReply r;
        r.url = req.url;
        r.error = problem;
        // Asynchronous like every answer, so callers see one order of events.
        QMetaObject::invokeMethod(
            this, [done = req.done, r] { done(r); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(req.url);
    // This counts time without any transfer, not the total: a slow answer that keeps moving is not
    // cut off.
    request.setTransferTimeout(m_timeout);
    request.setRawHeader("Authorization", m_authorization);
    request.setRawHeader("User-Agent", "Qelvar");
    if (!req.body.isEmpty()) {
        bool typed = false;
        for (const auto &[name, value] : req.headers)
            typed |= name.compare("Content-Type", Qt::CaseInsensitive) == 0;
        if (!typed)
            request.setHeader(QNetworkRequest::ContentTypeHeader,
                              QByteArrayLiteral("application/xml; charset=utf-8"));
    }
    // Set last, so a caller's header replaces one of the same name set above.
    for (const auto &[name, value] : req.headers)
        request.setRawHeader(name, value);
    QNetworkReply *reply = m_manager->sendCustomRequest(request, req.method, req.body);
    m_replies.append(reply);
    // Shared because the two handlers each hold their own copy of the captures: one sets the flag,
    // the other reads it.
    auto tooLarge = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::downloadProgress, reply, [this, reply, tooLarge](qint64 received, qint64) {
        // An answer of exactly m_maxBytes passes; by default that is 67108864 bytes, and one more
        // aborts. The flag goes up before abort(), whose finished signal leads to the handler that
        // reads it.
        if (received > m_maxBytes && !*tooLarge) {
            *tooLarge = true;
            reply->abort();
        }
    });
    auto certificate = std::make_shared<QPair<QString, QString>>();
#if QT_CONFIG(ssl)
    connect(
        reply, &QNetworkReply::sslErrors, reply, [this, reply, certificate](const QList<QSslError> &errors) {
            // The first certificate of the chain is the server's own, so the fingerprint stands
            // for that one and not for its issuer.
            const QList<QSslCertificate> chain = reply->sslConfiguration().peerCertificateChain();
            const QString fingerprint =
                chain.isEmpty() ? QString() : fingerprintOf(chain.first().digest(QCryptographicHash::Sha256));
            // Without the test for empty, a missing certificate would match an m_fingerprint that
            // was never set.
            if (!fingerprint.isEmpty() && fingerprint.compare(m_fingerprint, Qt::CaseInsensitive) == 0) {
                // This counts only while sslErrors is being delivered; otherwise the handshake
                // fails and the reply finishes with an error.
                reply->ignoreSslErrors(errors);
                return;
            }
            QStringList reasons;
            for (const QSslError &e : errors)
                reasons << e.errorString();
            *certificate = {reasons.join(QStringLiteral("；")), fingerprint};
        });
#endif
    // The receiver is this and not reply, so that reply->disconnect(this) in abortAll() cuts this
    // handler off.
    connect(reply, &QNetworkReply::finished, this, [this, reply, req, tooLarge, certificate] {
        m_replies.removeOne(reply);
        // Deleted later, since the reply is still emitting the signal that runs this code.
        reply->deleteLater();
        DavReply r;
        r.url = req.url;
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (r.status >= 300 && r.status < 400 && r.status != 304 && location.isValid()) {
            // The count starts at 0 and travels with the copied request, so five redirects are
            // followed and a sixth is an error. A relative Location is resolved against the hop
            // that sent it: "../c" from /a/b leads to /c.
            if (req.redirects < 5) {
                Request next = req;
                next.url = req.url.resolved(location);
                ++next.redirects;
                sendOnce(std::move(next));
                return;
            }
            sendWaiting();
            r.status = 0;
            r.error = QStringLiteral("服务器 %1 转向太多次").arg(req.url.authority());
            req.done(r);
            return;
        }
        // The next request goes out before this one's answer is handled (req.done may end this client).
        sendWaiting();
        r.body = reply->readAll();
        r.etag = QString::fromLatin1(reply->rawHeader("ETag"));
        // Tested first, because the abort may come after a 200 was received; the status goes back
        // to 0 so that ok() is false.
        if (*tooLarge) {
            r.status = 0;
            r.tooLarge = true;
            r.error = QStringLiteral("服务器 %1 的回答超过 %2 MB，不予读取")
                          .arg(req.url.authority())
                          .arg(m_maxBytes / (1024 * 1024));
        } else if (!certificate->first.isEmpty()) {
            r.status = 0;
            r.certificateProblem = certificate->first;
            r.fingerprint = certificate->second;
            r.error =
                QStringLiteral("服务器 %1 的证书不受信任：%2").arg(req.url.authority(), certificate->first);
        } else if (r.status == 0) {
            // An HTTP error such as 404 is an answer: it keeps its status and leaves error empty.
            r.error = failureText(reply, req.url, m_timeout);
        }
        req.done(r);
    });
}

void DavClient::abortAll()
{
    m_waiting.clear();
    // The list is emptied before the loop, which walks its own copy.
    const QList<QNetworkReply *> replies = std::exchange(m_replies, {});
    for (QNetworkReply *reply : replies) {
        // Otherwise abort() would run the finished handler, which calls done and sends more
        // requests. That handler also deletes the reply, so the deletion is done here instead.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}
