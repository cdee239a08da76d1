#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// The HTTP side of the sync: asynchronous requests on the caller's thread through
// QNetworkAccessManager, with the account's Basic credentials, redirects followed with
// the same method, a transfer timeout, a cap on the answer's size, and a certificate the
// system does not trust accepted only when its SHA-256 fingerprint is the one the user
// accepted.
struct DavReply {
    int status = 0; // the HTTP status; 0 when no answer came
    QByteArray body;
    QString etag;  // the ETag header, as given
    QUrl url;      // where the answer came from, after redirects
    QString error; // no answer: what went wrong, in the user's words
    // A certificate the system does not trust: why, and its fingerprint for the user to
    // accept.
    QString certificateProblem;
    QString fingerprint;
    bool tooLarge = false; // cut off at the size cap: this answer, not the server, is the trouble
    bool ok() const { return status >= 200 && status < 300; }
};

class DavClient : public QObject {
    Q_OBJECT
public:
    explicit DavClient(QObject *parent = nullptr);
    ~DavClient() override;

    void setCredentials(const QString &user, const QString &password);
    void setAcceptedFingerprint(const QString &fingerprint) { m_fingerprint = fingerprint; }
    void setTimeout(int milliseconds) { m_timeout = milliseconds; }
    void setMaxReplyBytes(qint64 bytes) { m_maxBytes = bytes; }

    using Headers = QList<QPair<QByteArray, QByteArray>>;
    using Done = std::function<void(const DavReply &)>;
    // Sends the request; done is called once, on this thread, unless abortAll() comes first.
    // At most a few requests are on the wire at once, the others wait their turn here:
    // the timeout counts from when a request goes out, so that a server that answers one
    // at a time never times out the last of a hundred.
    void send(const QByteArray &method, const QUrl &url, const QByteArray &body, const Headers &headers,
              Done done);
    // Ends every request under way or waiting; their done is not called.
    void abortAll();
    int pending() const { return int(m_replies.size() + m_waiting.size()); }

private:
    struct Request {
        QByteArray method;
        QUrl url;
        QByteArray body;
        Headers headers;
        Done done;
        int redirects = 0;
    };
    void sendOnce(Request request);
    void sendWaiting();
    QNetworkAccessManager *m_manager;
    QByteArray m_authorization;
    QString m_fingerprint;
    int m_timeout = 30000;
    qint64 m_maxBytes = 64 * 1024 * 1024;
    QList<QNetworkReply *> m_replies;
    QList<Request> m_waiting;
};

// Whether the address may be used: https, or http to this machine only. Empty when it may,
// otherwise why not.
QString addressProblem(const QUrl &url);
