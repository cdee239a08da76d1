#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// The WebDAV and CardDAV XML of the sync: the request bodies and a reader of the
// 207 Multi-Status answers (RFC 4918, 6352, 6578, 5397), on QXmlStreamReader.
namespace dav {

// One <response> of a multistatus. Properties count only from a propstat with status 200.
struct Response {
    QString href;   // the path, percent-decoded, resolved against the request's URL
    int status = 0; // the response's own <status> (a deleted member: 404); 0 without one
    QString etag;   // opaque, as given (quotes kept)
    QByteArray addressData;
    QString displayName;
    bool isCollection = false;
    bool isAddressBook = false;
    QString principal; // current-user-principal href, resolved
    QString homeSet;   // addressbook-home-set href, resolved
    QStringList reports;
};

struct MultiStatus {
    QList<Response> responses;
    QString syncToken;
    QString error; // the XML was not a multistatus; what was wrong
};

// Reads a multistatus; hrefs are resolved against base.
MultiStatus parseMultiStatus(const QByteArray &xml, const QUrl &base);
// Whether an error body (<D:error>) names the precondition (e.g. "valid-sync-token").
bool hasPrecondition(const QByteArray &xml, const QString &name);
// The path of a URL as the sync keys cards: percent-decoded.
QString keyPath(const QUrl &url);

QByteArray propfindPrincipal(); // current-user-principal, resourcetype
QByteArray propfindHomeSet();   // addressbook-home-set
QByteArray propfindBooks();     // resourcetype, displayname, supported-report-set
QByteArray propfindEtags();     // getetag, resourcetype
QByteArray syncCollection(const QString &token);
QByteArray multiget(const QStringList &hrefs); // hrefs as paths, encoded here
QByteArray addressbookQuery();                 // every card of the address book, with its data

} // namespace dav
