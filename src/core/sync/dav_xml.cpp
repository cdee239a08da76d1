/*
 * Builds the XML bodies of the sync's requests and turns multistatus answers into Response
 * records. The builders hand a lambda to written(), some by way of propfind(), and it sets up the
 * document and its two namespaces. parseMultiStatus() passes one forward-only reader down through
 * readPropstat(), readProp() and innerHref(); each has to leave it on the end tag of the element
 * it was given, or the caller loses its place. Hrefs come out as decoded paths, the same form that
 * multiget() takes in.
 */
#include "sync/dav_xml.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace dav {

namespace {

const QString kDav = QStringLiteral("DAV:");
const QString kCard = QStringLiteral("urn:ietf:params:xml:ns:carddav");

// The example gives 404. A line with fewer than two words, or a second word that is no number,
// gives 0, which readPropstat() treats like any other status than 200.
int statusCode(const QString &line)
{
    // "HTTP/1.1 404 Not Found"
    const QStringList parts = line.simplified().split(QLatin1Char(' '));
    return parts.size() >= 2 ? parts.at(1).toInt() : 0;
}

QString resolved(const QUrl &base, const QString &href)
{
    return keyPath(base.resolved(QUrl(href.trimmed(), QUrl::TolerantMode)));
}

// Reads the text of the href inside the current element (current-user-principal, ...).
QString innerHref(QXmlStreamReader &xml, const QUrl &base)
{
    QString href;
    // level counts the open elements, beginning with the one the reader stands on, and the loop
    // ends at that one's end tag. Malformed XML ends it too, through atEnd().
    const int depth = 1;
    int level = depth;
    while (level > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++level;
            if (xml.namespaceUri() == kDav && xml.name() == QLatin1String("href") && href.isEmpty()) {
                // readElementText() also consumes the end tag of the href, so the level is taken
                // back here. With one href inside, level goes 1, 2, 1 and then 0 at the outer end
                // tag. Only the first href that gives a path is kept; without one the result is
                // empty.
                href = resolved(base, xml.readElementText());
                --level;
            }
        } else if (xml.isEndElement()) {
            --level;
        }
    }
    return href;
}

// Each branch has to read its child to the end tag: readNextStartElement() returns false at the
// first end tag it meets, and a child left half read would end the loop early.
void readProp(QXmlStreamReader &xml, const QUrl &base, Response &r)
{
    // At <prop>: each child is a property.
    while (xml.readNextStartElement()) {
        const QStringView ns = xml.namespaceUri(), name = xml.name();
        if (ns == kDav && name == QLatin1String("getetag")) {
            // readElementText() raises an error when it meets a nested element, and
            // parseMultiStatus() then drops the whole answer.
            r.etag = xml.readElementText().trimmed();
        } else if (ns == kCard && name == QLatin1String("address-data")) {
            r.addressData = xml.readElementText().toUtf8();
        } else if (ns == kDav && name == QLatin1String("displayname")) {
            r.displayName = xml.readElementText().trimmed();
        } else if (ns == kDav && name == QLatin1String("resourcetype")) {
            // The types are separate child elements, so one resource can set both flags.
            while (xml.readNextStartElement()) {
                if (xml.namespaceUri() == kDav && xml.name() == QLatin1String("collection"))
                    r.isCollection = true;
                if (xml.namespaceUri() == kCard && xml.name() == QLatin1String("addressbook"))
                    r.isAddressBook = true;
                xml.skipCurrentElement();
            }
        } else if (ns == kDav && name == QLatin1String("current-user-principal")) {
            r.principal = innerHref(xml, base);
        } else if (ns == kCard && name == QLatin1String("addressbook-home-set")) {
            r.homeSet = innerHref(xml, base);
        } else if (ns == kDav && name == QLatin1String("supported-report-set")) {
            // <supported-report><report><X/></report></supported-report>...
            int level = 1;
            // Flattens the nesting: every element but the two wrappers is taken as a report name,
            // without its namespace. For one sync-collection report level runs 1, 2, 3, 4 and back
            // to 1, adding just "sync-collection"; the end tag of the set then makes it 0.
            while (level > 0 && !xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement()) {
                    ++level;
                    if (xml.name() != QLatin1String("supported-report") &&
                        xml.name() != QLatin1String("report"))
                        r.reports << xml.name().toString();
                } else if (xml.isEndElement()) {
                    --level;
                }
            }
        } else {
            xml.skipCurrentElement();
        }
    }
}

void readPropstat(QXmlStreamReader &xml, const QUrl &base, Response &r)
{
    // Collected apart, because the status may come after the properties it applies to.
    Response props;
    int status = 0;
    while (xml.readNextStartElement()) {
        if (xml.namespaceUri() == kDav && xml.name() == QLatin1String("prop"))
            readProp(xml, base, props);
        else if (xml.namespaceUri() == kDav && xml.name() == QLatin1String("status"))
            status = statusCode(xml.readElementText());
        else
            xml.skipCurrentElement();
    }
    // A propstat of 404 lists properties the resource does not have. One without a status stays at
    // 0 and is dropped as well.
    if (status != 200)
        return;
    // A response may hold several propstats, so only values that are present are copied; an empty
    // one must not wipe out what an earlier propstat gave.
    if (!props.etag.isEmpty())
        r.etag = props.etag;
    if (!props.addressData.isEmpty())
        r.addressData = props.addressData;
    if (!props.displayName.isEmpty())
        r.displayName = props.displayName;
    r.isCollection |= props.isCollection;
    r.isAddressBook |= props.isAddressBook;
    if (!props.principal.isEmpty())
        r.principal = props.principal;
    if (!props.homeSet.isEmpty())
        r.homeSet = props.homeSet;
    r.reports += props.reports;
}

QByteArray written(const std::function<void(QXmlStreamWriter &)> &body)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    // Declared before the root element is opened, so both prefixes land on it; without them the
    // writer would make up prefixes of its own.
    w.writeNamespace(kDav, QStringLiteral("d"));
    w.writeNamespace(kCard, QStringLiteral("card"));
    body(w);
    w.writeEndDocument();
    return out;
}

// Names each wanted property as an empty element; the values come back in the answer, where
// readProp() picks them up.
QByteArray propfind(const QList<QPair<QString, QString>> &props)
{
    return written([&](QXmlStreamWriter &w) {
        w.writeStartElement(kDav, QStringLiteral("propfind"));
        w.writeStartElement(kDav, QStringLiteral("prop"));
        for (const auto &[ns, name] : props)
            w.writeEmptyElement(ns, name);
        w.writeEndElement();
        w.writeEndElement();
    });
}

} // namespace

// Both sides of a comparison have to go through this: "/a%20b" from one server and "/a b" from
// another are then the same key.
QString keyPath(const QUrl &url)
{
    return url.path(QUrl::FullyDecoded);
}

MultiStatus parseMultiStatus(const QByteArray &bytes, const QUrl &base)
{
    MultiStatus out;
    QXmlStreamReader xml(bytes);
    if (!xml.readNextStartElement() || xml.namespaceUri() != kDav ||
        xml.name() != QLatin1String("multistatus")) {
        // Malformed or empty input has a reader error to report; well-formed XML with another
        // root, such as an HTML page, gets the fixed message.
        out.error = xml.hasError() ? xml.errorString() : QStringLiteral("回答不是 WebDAV 的 multistatus");
        return out;
    }
    while (xml.readNextStartElement()) {
        if (xml.namespaceUri() == kDav && xml.name() == QLatin1String("response")) {
            Response r;
            while (xml.readNextStartElement()) {
                // A response may carry a status of its own and no propstat, as for a deleted
                // member, so both are read at this level.
                if (xml.namespaceUri() == kDav && xml.name() == QLatin1String("href"))
                    r.href = resolved(base, xml.readElementText());
                else if (xml.namespaceUri() == kDav && xml.name() == QLatin1String("status"))
                    r.status = statusCode(xml.readElementText());
                else if (xml.namespaceUri() == kDav && xml.name() == QLatin1String("propstat"))
                    readPropstat(xml, base, r);
                else
                    xml.skipCurrentElement();
            }
            out.responses.append(std::move(r));
        } else if (xml.namespaceUri() == kDav && xml.name() == QLatin1String("sync-token")) {
            out.syncToken = xml.readElementText().trimmed();
        } else {
            xml.skipCurrentElement();
        }
    }
    // An error at any depth makes the loops above end as if the elements had run out, so it is
    // looked for once, here. The responses are cleared because a list cut short would look
    // complete. A syncToken read before the error stays, so callers test error first.
    if (xml.hasError()) {
        out.error = QStringLiteral("XML 不合规（第 %1 行）：%2").arg(xml.lineNumber()).arg(xml.errorString());
        out.responses.clear();
    }
    return out;
}

// Matches the local name at any depth and in any namespace. Malformed XML ends the search, with
// false unless the name came before the break.
bool hasPrecondition(const QByteArray &bytes, const QString &name)
{
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == name)
            return true;
    }
    return false;
}

QByteArray propfindPrincipal()
{
    return propfind(
        {{kDav, QStringLiteral("current-user-principal")}, {kDav, QStringLiteral("resourcetype")}});
}

QByteArray propfindHomeSet()
{
    return propfind({{kCard, QStringLiteral("addressbook-home-set")}});
}

QByteArray propfindBooks()
{
    return propfind({{kDav, QStringLiteral("resourcetype")},
                     {kDav, QStringLiteral("displayname")},
                     {kDav, QStringLiteral("supported-report-set")}});
}

// resourcetype is asked for too, so that isCollection can tell a collection in the answer from a
// card.
QByteArray propfindEtags()
{
    return propfind({{kDav, QStringLiteral("getetag")}, {kDav, QStringLiteral("resourcetype")}});
}

// An empty token asks for the first, full listing. Level 1 limits the answer to direct members,
// and it brings only etags: the card data takes a multiget() or addressbookQuery().
QByteArray syncCollection(const QString &token)
{
    return written([&](QXmlStreamWriter &w) {
        w.writeStartElement(kDav, QStringLiteral("sync-collection"));
        w.writeTextElement(kDav, QStringLiteral("sync-token"), token);
        w.writeTextElement(kDav, QStringLiteral("sync-level"), QStringLiteral("1"));
        w.writeStartElement(kDav, QStringLiteral("prop"));
        w.writeEmptyElement(kDav, QStringLiteral("getetag"));
        w.writeEndElement();
        w.writeEndElement();
    });
}

QByteArray multiget(const QStringList &hrefs)
{
    return written([&](QXmlStreamWriter &w) {
        w.writeStartElement(kCard, QStringLiteral("addressbook-multiget"));
        w.writeStartElement(kDav, QStringLiteral("prop"));
        w.writeEmptyElement(kDav, QStringLiteral("getetag"));
        w.writeEmptyElement(kCard, QStringLiteral("address-data"));
        w.writeEndElement();
        for (const QString &path : hrefs) {
            QUrl u;
            // DecodedMode takes the path literally, so a percent sign in a name is itself encoded:
            // "/100% a.vcf" goes out as "/100%25%20a.vcf", and keyPath() turns it back into the
            // same key.
            u.setPath(path, QUrl::DecodedMode);
            w.writeTextElement(kDav, QStringLiteral("href"), QString::fromUtf8(u.toEncoded()));
        }
        w.writeEndElement();
    });
}

// Needs no hrefs, unlike multiget(), but one answer then carries the whole address book.
QByteArray addressbookQuery()
{
    return written([&](QXmlStreamWriter &w) {
        w.writeStartElement(kCard, QStringLiteral("addressbook-query"));
        w.writeStartElement(kDav, QStringLiteral("prop"));
        w.writeEmptyElement(kDav, QStringLiteral("getetag"));
        w.writeEmptyElement(kCard, QStringLiteral("address-data"));
        w.writeEndElement();
        w.writeEmptyElement(kCard, QStringLiteral("filter")); // no test: every card
        w.writeEndElement();
    });
}

} // namespace dav
