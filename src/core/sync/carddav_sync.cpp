/*
 * Syncs the contacts in the data file with one CardDAV address book, in both directions, as a
 * chain of asynchronous steps. A round lists what changed on the server, applies its deletes,
 * fetches and stores changed cards in batches, then compares each contact with its stored entry
 * and sends the differences as PUT and DELETE. m_entries and m_byHref hold what both sides last
 * agreed on; comparing them with m_listed and m_local shows which side changed. After a push that
 * had work, the round lists once more to move the token past its own writes. Large answers are
 * parsed in the background, and a round ends in fail() or finish().
 */
#include "sync/carddav_sync.h"

#include "data/data_error.h"
#include "data/database.h"
#include "sync/contact_sync_card.h"
#include "sync/dav_xml.h"

#include <QUuid>

namespace {

// A card larger than this is not read: no person's card is; a photo is some hundred KB.
constexpr qsizetype kMaxCardBytes = 8 * 1024 * 1024;
// Attempts 0, 1 and 2 each send a request. When the third re-read raises the count to 3, runOp()
// reports the card as a problem and goes on without it, so two programs rewriting the same card
// cannot keep a round going for ever.
constexpr int kMaxAttempts = 3;
// Rows read from the data file between turns of the event loop.
constexpr int kSliceRows = 500;
constexpr int kApplyCards = 50;

// Sent as the Content-Type of each PUT.
const QByteArray kVCardType = QByteArrayLiteral("text/vcard; charset=utf-8");

// An error text wins over the HTTP status. Callers use this to pass their own message through a
// copied reply: runOp() puts the reason a card could not be read into the error of a reply whose
// status was 200.
QString statusText(const DavReply &r)
{
    if (!r.error.isEmpty())
        return r.error;
    return QStringLiteral("服务器 %1 回答 HTTP %2").arg(r.url.authority()).arg(r.status);
}

// A file name for a new card from its UID: only characters every server keeps as they are.
QString cardFileName(const QString &uid)
{
    // Characters outside the set are dropped first; the size check below then tells whether any
    // were.
    QString name;
    for (const QChar c : uid) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
            c == QLatin1Char('_'))
            name += c;
    }
    // A shortened name could collide with that of another UID, so one dropped character turns the
    // whole UID into hex: "a-1" stays "a-1.vcf", while "a b" filters to "ab", 2 characters against
    // 3, and becomes "612062.vcf". Callers pass a UID that is not empty.
    if (name.isEmpty() || name.size() != uid.size())
        name = QString::fromLatin1(uid.toUtf8().toHex());
    return name + QStringLiteral(".vcf");
}

// Returns the contact of the first card in data, or nothing with the reason in problem. It touches
// only its arguments, because readCards() calls it from background work as well as runOp() from a
// network reply.
std::optional<ContactValues> readCard(const QByteArray &data, QString &uid, QString &problem)
{
    if (data.size() > kMaxCardBytes) {
        problem = QStringLiteral("名片有 %1 MB，超过 %2 MB，不予读取")
                      .arg(data.size() / (1024 * 1024))
                      .arg(kMaxCardBytes / (1024 * 1024));
        return std::nullopt;
    }
    try {
        const QList<VCard> cards = readVCards(data);
        uid = contact_sync::uidOf(cards.first());
        ContactValues values = contactFromVCard(cards.first()).values;
        // 默认分组 is where records without a group go: the same as none.
        if (values.value(QStringLiteral("分组")) == QStringLiteral("默认分组"))
            values.remove(QStringLiteral("分组"));
        return values;
    } catch (const DataError &e) {
        problem = QStringLiteral("名片无法读取：%1").arg(e.message());
        return std::nullopt;
    }
}

} // namespace

// One card's write to the server. Ops run side by side in rounds of up to m_batch; each reply only
// records its result here, and opDone() stores the results of the whole round in one transaction.
// Callbacks share ownership, so an op outlives the clearing of m_ops.
struct CardDavSync::Op {
    enum Kind { Put, Delete };
    Kind kind = Put;
    qint64 record = -1;
    QString href;
    QString etag; // If-Match; empty: the card is new (If-None-Match: *)
    QString uid;
    Values local;
    // The values both sides last agreed on, used as the common version when the server turns out
    // to have changed the card too. After a merge it becomes the server's version just merged, so
    // that a further merge starts from there.
    Values base;
    QByteArray serverCard;
    int attempts = 0;
    // What the round stores when it ends.
    bool finished = false;
    bool stored = false;
    // An empty href means that the op ended in a problem: opDone() then leaves the record and its
    // old entry as they were, and the next sync finds the same difference again.
    sync_store::Entry entry;
    bool dropEntry = false;
    bool writeLocal = false; // local holds a merge to store
    bool insertRemote = false;
    Values remote;
};

// Looks for address books in steps: the address itself, its principal, the principal's home set,
// then the home's members. Each step that finds nothing falls back to listing the members of the
// address it has. On failure done gets an empty list and a reply that says why. The lambdas hold
// copies of one another because they run after this function has returned, so client must outlive
// the search.
void discoverAddressBooks(DavClient *client, const QUrl &server,
                          const std::function<void(const QList<AddressBook> &, const DavReply &)> &done)
{
    const DavClient::Headers depth0{{"Depth", "0"}};
    const DavClient::Headers depth1{{"Depth", "1"}};
    auto listBooks = [client, done, depth1](const QUrl &home) {
        client->send("PROPFIND", home, dav::propfindBooks(), depth1, [done, home](const DavReply &r) {
            if (r.status != 207) {
                done({}, r);
                return;
            }
            const dav::MultiStatus ms = dav::parseMultiStatus(r.body, r.url);
            QList<AddressBook> books;
            for (const dav::Response &resp : ms.responses) {
                if (resp.isAddressBook) {
                    // Scheme, host and port stay those of the home address; only the path is
                    // replaced. DecodedMode takes a percent sign in the path as a literal
                    // character.
                    QUrl u = home;
                    u.setPath(resp.href, QUrl::DecodedMode);
                    books.append({u.toString(), resp.displayName.isEmpty() ? resp.href : resp.displayName});
                }
            }
            // The reply may be a successful 207 that merely names no address book. The copy gets
            // an error text, so that statusText() shows this instead of "HTTP 207".
            DavReply failure = r;
            if (books.isEmpty())
                failure.error =
                    ms.error.isEmpty()
                        ? QStringLiteral("服务器 %1 上没有找到通讯录").arg(home.authority())
                        : QStringLiteral("服务器 %1 的回答无法读取：%2").arg(home.authority(), ms.error);
            done(books, failure);
        });
    };
    auto fromPrincipal = [client, done, depth0, listBooks](const QUrl &principal) {
        client->send("PROPFIND", principal, dav::propfindHomeSet(), depth0,
                     [done, principal, listBooks](const DavReply &r) {
                         const dav::MultiStatus ms = dav::parseMultiStatus(r.body, r.url);
                         QString home;
                         // Where several responses carry a home set, the last one that is not
                         // empty counts.
                         for (const dav::Response &resp : ms.responses)
                             home = resp.homeSet.isEmpty() ? home : resp.homeSet;
                         QUrl u = principal;
                         if (!home.isEmpty())
                             u.setPath(home, QUrl::DecodedMode);
                         listBooks(u); // without a home set, the principal's own members
                     });
    };
    // The address itself may be an address book, a principal or the server's root.
    auto start = [client, done, depth0, fromPrincipal, listBooks](const QUrl &url) {
        client->send(
            "PROPFIND", url, dav::propfindPrincipal(), depth0,
            [done, fromPrincipal, listBooks](const DavReply &r) {
                // No answer at all or a refused login ends the search. Other statuses do not:
                // without a principal in the body the search goes on to listBooks(), which checks
                // the status of its own request.
                if (r.status == 0 || r.status == 401) {
                    done({}, r);
                    return;
                }
                const dav::MultiStatus ms = dav::parseMultiStatus(r.body, r.url);
                for (const dav::Response &resp : ms.responses) {
                    // Only the addressed collection itself counts here. Address books further down
                    // are left to listBooks(), which offers all of them.
                    if (resp.isAddressBook && resp.href == dav::keyPath(r.url)) {
                        QUrl u = r.url;
                        done({{u.toString(), resp.displayName.isEmpty() ? resp.href : resp.displayName}}, r);
                        return;
                    }
                }
                QString principal;
                for (const dav::Response &resp : ms.responses)
                    principal = resp.principal.isEmpty() ? principal : resp.principal;
                if (principal.isEmpty()) {
                    listBooks(r.url); // no principal: the address's own members
                    return;
                }
                QUrl u = r.url;
                u.setPath(principal, QUrl::DecodedMode);
                fromPrincipal(u);
            });
    };
    const QString path = server.path();
    // Only a bare server address is looked up through the well-known path; one with a path, such
    // as "/dav/anna/", was given on purpose and is asked directly.
    if (path.isEmpty() || path == QLatin1String("/")) {
        QUrl wellKnown = server;
        wellKnown.setPath(QStringLiteral("/.well-known/carddav"));
        client->send("PROPFIND", wellKnown, dav::propfindPrincipal(), depth0,
                     [start, server](const DavReply &r) {
                         // Servers without the well-known address answer 404: the root
                         // then; one that cannot be reached says why there once more.
                         start(r.status == 207 ? r.url : server);
                     });
    } else {
        start(server);
    }
}

CardDavSync::CardDavSync(Database *db, QObject *parent)
    : QObject(parent), m_db(db), m_client(new DavClient(this))
{
}

CardDavSync::~CardDavSync() = default;

QString CardDavSync::serverName() const
{
    return m_book.authority();
}

// Builds the address of a card from an href of a listing, which is a path only; the server part
// comes from the address book.
QUrl CardDavSync::urlOf(const QString &path) const
{
    QUrl u = m_book;
    u.setPath(path, QUrl::DecodedMode);
    return u;
}

// Does nothing while a round is running. The new m_run value makes steps and background results
// left over from an earlier round drop out. m_usePropfind is not reset here, so a server once
// found to lack the sync report is listed with PROPFIND in later rounds too.
void CardDavSync::start()
{
    if (m_running)
        return;
    m_running = true;
    ++m_run;
    m_relisted = false;
    m_outcome = SyncOutcome();
    try {
        if (m_db->isReadOnly())
            throw DataError(m_db->readOnlyReason());
        const sync_store::Account account = sync_store::account(*m_db);
        if (account.server.isEmpty())
            throw DataError(QStringLiteral("还没有同步账户：请先在“工具 → 同步设置…”中填写服务器"));
        m_client->setCredentials(account.user, account.password);
        m_client->setAcceptedFingerprint(account.fingerprint);
        if (!account.book.isEmpty()) {
            begin(account);
            return;
        }
        // No address book chosen yet: the first the server offers.
        discoverAddressBooks(m_client, QUrl(account.server),
                             [this, account](const QList<AddressBook> &books, const DavReply &failure) {
                                 if (books.isEmpty()) {
                                     m_outcome.fingerprint = failure.fingerprint;
                                     fail(statusText(failure));
                                     return;
                                 }
                                 // The choice is stored before the round goes on, so the next sync
                                 // finds an address book in the account and skips the search.
                                 sync_store::Account chosen = account;
                                 chosen.book = books.first().url;
                                 try {
                                     sync_store::saveAccount(*m_db, chosen);
                                     begin(sync_store::account(*m_db));
                                 } catch (const DataError &e) {
                                     fail(e.message());
                                 }
                             });
    } catch (const DataError &e) {
        // Asynchronous like every outcome.
        const QString message = e.message();
        QMetaObject::invokeMethod(
            this, [this, message] { fail(message); }, Qt::QueuedConnection);
    }
}

// Queues step for the next turn of the event loop. It runs only if the same round is still going:
// m_running alone would not do, since after stop() and a new start() a step of the old round would
// run inside the new one.
void CardDavSync::later(std::function<void()> step)
{
    QMetaObject::invokeMethod(
        this,
        [this, run = m_run, step = std::move(step)] {
            if (m_running && run == m_run)
                step();
        },
        Qt::QueuedConnection);
}

// Calls slice with the id to go on after until it returns nothing, with a turn of the event loop
// between calls, then calls then. With slices of 500 rows, 1,200 rows take four calls: 500, 500,
// 200 and an empty one that ends the loop. A DataError from slice ends the round; then runs
// outside the try and has to handle its own.
void CardDavSync::inSlices(std::function<std::optional<qint64>(qint64)> slice, std::function<void()> then,
                           qint64 after)
{
    std::optional<qint64> next;
    try {
        next = slice(after);
    } catch (const DataError &e) {
        fail(e.message());
        return;
    }
    if (!next) {
        then();
        return;
    }
    later([this, slice = std::move(slice), then = std::move(then), from = *next]() mutable {
        inSlices(std::move(slice), std::move(then), from);
    });
}

// Runs work away from the event loop and hands its result to then, unless the round has ended
// meanwhile. Work must not use members: callers copy the body, the address and the server name
// into it first.
void CardDavSync::inBackground(std::function<Parsed()> work, std::function<void(Parsed &&)> then)
{
    m_reader.start([work = std::move(work)](const std::atomic<bool> &) { return work(); }, this,
                   [this, run = m_run, then = std::move(then)](BackgroundResult<Parsed> result) {
                       if (!m_running || run != m_run)
                           return;
                       std::optional<Parsed> parsed;
                       // An exception thrown by work comes out at get(). Whatever its type, it
                       // ends the round here with a message instead of escaping into the event
                       // loop.
                       try {
                           parsed.emplace(result.get());
                       } catch (...) {
                           fail(QStringLiteral("服务器 %1 的回答太大，无法读取").arg(serverName()));
                           return;
                       }
                       then(std::move(*parsed));
                   });
}

// Starts a listing: once at the start of a round and, through runOps(), once more after a push.
// The first time the stored entries are read before the listing is asked for, because listed()
// compares the two.
void CardDavSync::begin(const sync_store::Account &account)
{
    m_book = QUrl(account.book);
    // New cards get their href by appending a file name to this path, so it has to end in a slash.
    if (!m_book.path().endsWith(QLatin1Char('/')))
        m_book.setPath(m_book.path() + QLatin1Char('/'));
    m_token = account.token;
    m_newToken.clear();
    // Without a token the server names every card, so a stored href missing from the list means a
    // deleted card. With a token it names only changes, and a missing href means an unchanged
    // card. listed() must not mix the two up: it would take every untouched card for deleted.
    m_full = m_token.isEmpty();
    m_listed.clear();
    m_removed.clear();
    const auto listing = [this] {
        if (m_usePropfind)
            listWithPropfind();
        else
            list(m_token, true);
    };
    // The listing after our own writes has them in memory already.
    if (m_relisted) {
        listing();
        return;
    }
    m_entries.clear();
    m_byHref.clear();
    inSlices(
        [this](qint64 after) -> std::optional<qint64> {
            QList<sync_store::Entry> slice = sync_store::entries(*m_db, after, kSliceRows);
            if (slice.isEmpty())
                return std::nullopt;
            const qint64 last = slice.constLast().record;
            for (sync_store::Entry &e : slice) {
                m_byHref.insert(e.href, e.record);
                m_entries.insert(e.record, std::move(e));
            }
            return last;
        },
        listing);
}

// Asks for the changes since token; an empty one asks for everything. mayReset allows a single
// restart with an empty token when the server rejects the stored one. The restart and the
// follow-up parts pass false, so a server that rejects its own tokens ends the round instead of
// looping.
void CardDavSync::list(const QString &token, bool mayReset)
{
    m_client->send("REPORT", m_book, dav::syncCollection(token), {{"Depth", "0"}},
                   [this, token, mayReset](const DavReply &r) {
                       if (r.status == 0) {
                           m_outcome.fingerprint = r.fingerprint;
                           fail(statusText(r));
                           return;
                       }
                       if ((r.status == 403 || r.status == 409) &&
                           dav::hasPrecondition(r.body, QStringLiteral("valid-sync-token"))) {
                           if (!mayReset) {
                               fail(QStringLiteral("服务器 %1 不接受它自己的同步令牌").arg(serverName()));
                               return;
                           }
                           // The token has expired: one full listing, compared with what is stored.
                           m_full = true;
                           m_listed.clear();
                           m_removed.clear();
                           list(QString(), false);
                           return;
                       }
                       // Has to come before the check for 207: a refused login would otherwise be
                       // taken for a server without this report and set m_usePropfind.
                       if (r.status == 401) {
                           fail(QStringLiteral("服务器 %1 不接受用户名或密码").arg(serverName()));
                           return;
                       }
                       if (r.status != 207) {
                           // No sync-collection here: a listing of the ETags.
                           m_usePropfind = true;
                           listWithPropfind();
                           return;
                       }
                       inBackground(
                           [body = r.body, url = r.url] {
                               return Parsed{dav::parseMultiStatus(body, url), {}, {}, {}};
                           },
                           [this, token](Parsed &&parsed) { listedPart(parsed.status, token); });
                   });
}

// Adds one part of the listing to m_listed and m_removed. A later part overrides an earlier one: a
// card first listed and then reported as 404 moves from one set to the other, so that no href is
// in both.
void CardDavSync::listedPart(const dav::MultiStatus &ms, const QString &token)
{
    if (!ms.error.isEmpty()) {
        fail(QStringLiteral("服务器 %1 的同步列表无法读取：%2").arg(serverName(), ms.error));
        return;
    }
    bool truncated = false;
    const QString self = dav::keyPath(m_book);
    for (const dav::Response &resp : ms.responses) {
        if (resp.href == self || resp.href + QLatin1Char('/') == self) {
            // A 507 on the collection's own href is how a server says that the listing was cut
            // short; the cards in this part are valid all the same.
            truncated |= resp.status == 507;
            continue;
        }
        if (resp.status == 404) {
            m_removed.insert(resp.href);
            m_listed.remove(resp.href);
        } else if (!resp.isCollection) {
            m_listed.insert(resp.href, resp.etag);
            m_removed.remove(resp.href);
        }
    }
    // Kept in memory only. It reaches the file once the deletes and cards it covers are stored, so
    // that after an interruption the old token brings the same changes again. For a listing in
    // several parts the last token counts; a part that returns the token it was asked with ends
    // the listing, as asking again would not get any further.
    m_newToken = ms.syncToken;
    // A listing cut short goes on from the token it returned.
    if (truncated && !ms.syncToken.isEmpty() && ms.syncToken != token) {
        list(ms.syncToken, false);
        return;
    }
    listed();
}

// Lists every card with its ETag for servers without sync-collection. There is no token to store
// afterwards, so the next round makes a full listing as well.
void CardDavSync::listWithPropfind()
{
    m_full = true;
    m_newToken.clear();
    m_client->send("PROPFIND", m_book, dav::propfindEtags(), {{"Depth", "1"}}, [this](const DavReply &r) {
        if (r.status != 207) {
            m_outcome.fingerprint = r.fingerprint;
            fail(r.status == 401 ? QStringLiteral("服务器 %1 不接受用户名或密码").arg(serverName())
                                 : statusText(r));
            return;
        }
        inBackground(
            [body = r.body, url = r.url] {
                return Parsed{dav::parseMultiStatus(body, url), {}, {}, {}};
            },
            [this](Parsed &&parsed) {
                const dav::MultiStatus &ms = parsed.status;
                if (!ms.error.isEmpty()) {
                    fail(QStringLiteral("服务器 %1 的名片列表无法读取：%2").arg(serverName(), ms.error));
                    return;
                }
                const QString self = dav::keyPath(m_book);
                for (const dav::Response &resp : ms.responses) {
                    if (resp.href != self && !resp.isCollection && !resp.etag.isEmpty())
                        m_listed.insert(resp.href, resp.etag);
                }
                listed();
            });
    });
}

// Reads all contacts into m_local slice by slice and calls visit for each as it is stored, then
// calls then. The reference passed to visit points into m_local, so visit has to copy what it
// wants to keep.
void CardDavSync::readLocal(std::function<void()> then, std::function<void(qint64, const Values &)> visit)
{
    // Read over what was read before (freeing 10,000 contacts at once is a stall of its
    // own); the records not seen again are gone.
    auto seen = std::make_shared<QSet<qint64>>();
    seen->reserve(m_local.size());
    inSlices(
        [this, visit = std::move(visit), seen](qint64 after) -> std::optional<qint64> {
            qint64 last = after;
            const int read = sync_store::forEachContact(
                *m_db,
                [&](qint64 id, Values &&values) {
                    last = id;
                    seen->insert(id);
                    const auto stored = m_local.insert(id, std::move(values));
                    if (visit)
                        visit(id, *stored);
                },
                after, kSliceRows);
            return read == 0 ? std::nullopt : std::optional<qint64>(last);
        },
        [this, then = std::move(then), seen] {
            // Each id in seen was also put into m_local, so equal sizes mean that no record has
            // vanished and the pass over the whole map can be skipped.
            if (seen->size() < m_local.size())
                m_local.removeIf([&](const auto &it) { return !seen->contains(it.key()); });
            then();
        });
}

// A deleter set by the owner replaces the plain SQL delete. It is called inside the transaction of
// listedWithLocal().
void CardDavSync::deleteHere(qint64 rowId)
{
    if (m_deleter)
        m_deleter(rowId);
    else
        m_db->exec(QStringLiteral("DELETE FROM 通讯录 WHERE rowid = ?"), {rowId});
}

// Turns the listing into work: m_removed for cards gone from the server, m_toFetch for new or
// changed ones. With neither, the round goes straight to the push or, after its own push, ends.
void CardDavSync::listed()
{
    emit stepReached(Step::Listed);
    // A slot connected to the signal may have called stop(), which ends the round; the same check
    // follows the signal in applyNext().
    if (!m_running)
        return;
    if (m_full) {
        for (auto it = m_byHref.cbegin(); it != m_byHref.cend(); ++it) {
            if (!m_listed.contains(it.key()))
                m_removed.insert(it.key());
        }
    }
    m_toFetch.clear();
    m_fetched.clear();
    // A card is fetched when its href is unknown or its ETag differs from the stored one. An empty
    // ETag cannot show that nothing changed, so such a card is fetched each time it is listed.
    for (auto it = m_listed.cbegin(); it != m_listed.cend(); ++it) {
        const auto known = m_byHref.constFind(it.key());
        if (known == m_byHref.cend() || m_entries.value(*known).etag != it.value() || it.value().isEmpty())
            m_toFetch << it.key();
    }
    m_toFetch.sort();
    if (m_relisted && m_toFetch.isEmpty() && m_removed.isEmpty()) {
        // Only our own writes came back: the new token and the outcome, in one commit.
        try {
            m_db->transaction([&] {
                if (m_newToken != m_token)
                    sync_store::saveToken(*m_db, m_newToken);
                saveSuccess();
            });
        } catch (const DataError &e) {
            fail(e.message());
            return;
        }
        finish(true);
        return;
    }
    // Set once listedWithLocal() has put the question. Where that step is skipped, planPush() sees
    // false and asks about the deletes on the server itself.
    m_deletesAsked = false;
    if (m_toFetch.isEmpty() && m_removed.isEmpty()) {
        // Nothing came from the server: the contacts are read once, for the push.
        try {
            if (m_newToken != m_token)
                sync_store::saveToken(*m_db, m_newToken);
        } catch (const DataError &e) {
            fail(e.message());
            return;
        }
        later([this] { push(); });
        return;
    }
    readLocal([this] { listedWithLocal(); });
}

// Returns whether the deletes may go ahead. On false the round has already been ended by fail(),
// so callers just return. Of 5 contacts, 2 go without a question (4 is not above 5) but 3 do not
// (6 is); of 200, 50 go without and 51 do not. If no m_ask is set, many deletes are refused.
bool CardDavSync::deletesAllowed(int here, int there)
{
    // Many: more than 50, or more than half of the contacts on the side they go from.
    const auto many = [](int n, qsizetype total) { return n > 50 || (n > 0 && n * 2 > total); };
    if ((many(here, m_local.size()) || many(there, m_entries.size())) && !(m_ask && m_ask(here, there))) {
        m_outcome.cancelled = true;
        fail(QStringLiteral("同步将在本机删除 %1 个、在服务器上删除 %2 个联系人，没有同步")
                 .arg(here)
                 .arg(there));
        return false;
    }
    return true;
}

void CardDavSync::listedWithLocal()
{
    try {
        // Deletes on either side, asked about first when there are many.
        int there = 0, here = 0;
        for (const sync_store::Entry &e : std::as_const(m_entries)) {
            const auto local = m_local.constFind(e.record);
            // The row id alone does not identify a contact, since SQLite can give a freed rowid to
            // a new row. Only a matching UID shows that it is still the contact that was synced.
            const bool goneHere = local == m_local.cend() || contact_sync::uidOf(*local) != e.uid;
            if (m_removed.contains(e.href)) {
                // Only a record unchanged since the last sync is deleted here, so only such a
                // record is counted. One deleted on both sides counts for neither.
                if (!goneHere && *local == e.values)
                    ++here;
            } else if (goneHere) {
                ++there;
            }
        }
        m_deletesAsked = true;
        if (!deletesAllowed(here, there))
            return;

        // The server's deletes, in one transaction. A record changed here since keeps its
        // changes and goes back up as a new card.
        const QSet<QString> removed = m_removed;
        // Filled inside the transaction, but taken out of m_local and counted only after the
        // commit, so that a rollback does not leave memory ahead of the file.
        QList<qint64> deleted;
        // Nothing to store when nothing went and the token stayed (a commit waits for the disk).
        if (!removed.isEmpty() || (m_toFetch.isEmpty() && m_newToken != m_token))
            m_db->transaction([&] {
                for (const QString &href : removed) {
                    const auto id = m_byHref.constFind(href);
                    if (id == m_byHref.cend())
                        continue;
                    const sync_store::Entry e = m_entries.value(*id);
                    const auto local = m_local.constFind(e.record);
                    if (local != m_local.cend() && contact_sync::uidOf(*local) == e.uid &&
                        *local == e.values) {
                        deleteHere(e.record);
                        deleted << e.record;
                    }
                    // Also done for a record that was kept because it changed. Without an entry,
                    // push() treats it as new, and its card goes up with If-None-Match instead of
                    // an ETag the server no longer has.
                    sync_store::removeEntry(*m_db, e.record);
                }
                if (m_toFetch.isEmpty())
                    sync_store::saveToken(*m_db, m_newToken);
            });
        m_outcome.deletedHere += int(deleted.size());
        for (const qint64 id : std::as_const(deleted))
            m_local.remove(id);
        for (const QString &href : removed) {
            if (const auto id = m_byHref.constFind(href); id != m_byHref.cend()) {
                m_entries.remove(*id);
                m_byHref.erase(id);
            }
        }
        // Records never synced that have a UID: a card of theirs that comes down was
        // written before a sync was cut off.
        m_unsynced.clear();
        // Keyed by UID, because applyNext() has only the UID of the arriving card to find the
        // record by.
        for (auto it = m_local.cbegin(); it != m_local.cend(); ++it) {
            const QString uid = contact_sync::uidOf(*it);
            const auto e = m_entries.constFind(it.key());
            if (!uid.isEmpty() && (e == m_entries.cend() || e->uid != uid))
                m_unsynced.insert(uid, it.key());
        }
    } catch (const DataError &e) {
        fail(e.message());
        return;
    }
    // The event loop turns between reading the contacts here and again for the push.
    if (m_toFetch.isEmpty())
        later([this] { push(); });
    else if (m_toFetch.size() > m_batch && m_toFetch.size() * 4 >= m_entries.size() + m_toFetch.size())
        fetchAll();
    else
        fetchNext();
}

namespace {

// Reads the cards as contacts; one that does not read is named and left out.
template <typename Read, typename Fetched>
void readCards(const QList<Fetched> &cards, const QString &server, QList<Read> &read, QStringList &problems)
{
    for (const Fetched &f : cards) {
        QString uid, problem;
        if (const std::optional<ContactValues> v = readCard(f.data, uid, problem))
            read.append({f, *v, uid});
        else
            problems << QStringLiteral("服务器 %1 上的名片 %2：%3").arg(server, f.href, problem);
    }
}

} // namespace

// Parses an answer and reads its cards, from background work and without an object. An empty only
// lets every card through. An href answered without card data is left out without a problem. hrefs
// names every card that came, also those that could not be read, so that fetchAll() does not ask
// for them again.
CardDavSync::Parsed CardDavSync::readAnswer(const QByteArray &body, const QUrl &url, const QString &server,
                                            const QSet<QString> &only)
{
    Parsed p;
    p.status = dav::parseMultiStatus(body, url);
    if (!p.status.error.isEmpty())
        return p;
    QList<Fetched> cards;
    for (const dav::Response &resp : std::as_const(p.status.responses)) {
        if (!resp.addressData.isEmpty() && (only.isEmpty() || only.contains(resp.href))) {
            cards.append({resp.href, resp.etag, resp.addressData});
            p.hrefs << resp.href;
        }
    }
    p.status.responses.clear();
    readCards(cards, server, p.cards, p.problems);
    return p;
}

// Chosen when more than one batch is wanted and the wanted cards reach a quarter of entries and
// wanted cards together: beside 300 entries, 100 cards do (400 against 400) and 99 do not (396
// against 399).
void CardDavSync::fetchAll()
{
    // Many cards to fetch (a first sync): one addressbook-query brings every card, where
    // batches of multiget cost some servers the lookup of each card in the whole address
    // book (Xandikos: 2,000 cards in 29 s). Whatever it does not bring, because the answer
    // was too large or the server does not offer the report, comes in batches.
    m_client->send("REPORT", m_book, dav::addressbookQuery(), {{"Depth", "1"}}, [this](const DavReply &r) {
        if (r.status == 0 && !r.tooLarge) {
            m_outcome.fingerprint = r.fingerprint;
            fail(statusText(r));
            return;
        }
        if (r.status != 207) {
            fetchNext();
            return;
        }
        // Only the cards the listing named: one added since waits for the next sync.
        inBackground(
            [body = r.body, url = r.url, server = serverName(),
             wanted = QSet<QString>(m_toFetch.cbegin(), m_toFetch.cend())] {
                return readAnswer(body, url, server, wanted);
            },
            [this](Parsed &&parsed) {
                if (!parsed.status.error.isEmpty()) {
                    fetchNext();
                    return;
                }
                const QSet<QString> brought(parsed.hrefs.cbegin(), parsed.hrefs.cend());
                // Has to happen before received(): applyNext() takes an empty m_toFetch as the
                // sign that nothing more will come, and fetches what is left in batches.
                m_toFetch.removeIf([&](const QString &href) { return brought.contains(href); });
                received(std::move(parsed));
            });
    });
}

// Requests the next batch of cards. The batch leaves m_toFetch at once, so that applyNext() can
// tell from what is left whether these cards are the last.
void CardDavSync::fetchNext()
{
    if (!m_running)
        return;
    const QStringList batch = m_toFetch.mid(0, m_batch);
    m_toFetch.remove(0, batch.size());
    m_client->send("REPORT", m_book, dav::multiget(batch), {{"Depth", "1"}},
                   [this, batch](const DavReply &r) {
                       if (r.status == 0 && !r.tooLarge) {
                           m_outcome.fingerprint = r.fingerprint;
                           fail(statusText(r)); // the server went away: the next sync resumes
                           return;
                       }
                       if (r.status != 207) {
                           fetchSingly(batch);
                           return;
                       }
                       inBackground([body = r.body, url = r.url,
                                     server = serverName()] { return readAnswer(body, url, server, {}); },
                                    [this, batch](Parsed &&parsed) {
                                        // One bad card spoils a batch's answer: the cards one by one.
                                        if (!parsed.status.error.isEmpty())
                                            fetchSingly(batch);
                                        else
                                            received(std::move(parsed));
                                    });
                   });
}

// Sends one GET per card, all at once, and goes on when the last reply is in. The list must not be
// empty: without a reply nothing would carry the round on.
void CardDavSync::fetchSingly(const QStringList &hrefs)
{
    auto cards = std::make_shared<QList<Fetched>>();
    auto left = std::make_shared<int>(int(hrefs.size()));
    auto lost = std::make_shared<QString>();
    for (const QString &href : hrefs) {
        m_client->send(
            "GET", urlOf(href), {}, {}, [this, href, cards, left, lost](const DavReply &r) {
                if (r.status == 200)
                    cards->append({href, r.etag, r.body});
                else if (r.status == 0 && !r.tooLarge)
                    *lost = statusText(r);
                else
                    m_outcome.problems
                        << QStringLiteral("服务器 %1 上的名片 %2：%3").arg(serverName(), href, statusText(r));
                if (--*left > 0)
                    return;
                // A lost connection is acted on only after all replies are counted, and then ends
                // the round. A card the server refuses is merely listed as a problem, and the
                // others are still stored.
                if (!lost->isEmpty()) {
                    fail(*lost);
                    return;
                }
                inBackground(
                    [cards, server = serverName()] {
                        Parsed p;
                        readCards(*cards, server, p.cards, p.problems);
                        return p;
                    },
                    [this](Parsed &&parsed) { received(std::move(parsed)); });
            });
    }
}

// The fetching paths meet here; m_fetched holds the cards read but not yet stored.
void CardDavSync::received(Parsed &&parsed)
{
    m_outcome.problems << parsed.problems;
    m_fetched << std::move(parsed.cards);
    applyNext();
}

void CardDavSync::applyNext()
{
    if (!m_running)
        return;
    // A batch at a time, each in one transaction, the token with the last. The more
    // contacts the file holds, the more of its pages each new one touches: at most 50 per
    // transaction, so that one takes no more than some 10 ms at 10,000.
    QList<Read> batch = m_fetched.mid(0, std::min(m_batch, kApplyCards));
    m_fetched.remove(0, batch.size());
    // Worked out after the batch has left m_fetched. With 120 cards waiting and m_batch at 50 or
    // more, the transactions hold 50, 50 and 20 cards, and the third stores the token if nothing
    // is left to fetch.
    const bool last = m_fetched.isEmpty() && m_toFetch.isEmpty();
    try {
        QList<sync_store::Entry> stored;
        m_db->transaction([&] {
            for (const Read &r : std::as_const(batch)) {
                sync_store::Entry e;
                const auto id = m_byHref.constFind(r.card.href);
                if (id != m_byHref.cend())
                    e = m_entries.value(*id);
                // The record as it is now: the window may have saved it while the cards came.
                if (id != m_byHref.cend()) {
                    if (sync_store::contactExists(*m_db, e.record))
                        m_local.insert(e.record, sync_store::contact(*m_db, e.record));
                    else
                        m_local.remove(e.record);
                }
                const auto local = m_local.constFind(e.record);
                // False when the card is unknown, or when its record is gone or its row now holds
                // another contact. The card then comes in as a new record, so one changed on the
                // server after being deleted here returns.
                const bool here =
                    id != m_byHref.cend() && local != m_local.cend() && contact_sync::uidOf(*local) == e.uid;
                if (here) {
                    if (r.values != e.values) {
                        // Unchanged here since the last sync, so the server's values can replace
                        // the record without a merge.
                        if (*local == e.values) {
                            sync_store::updateContact(*m_db, e.record, r.values);
                            m_local.insert(e.record, r.values);
                            ++m_outcome.downloaded;
                        } else {
                            // Both sides changed: the last synced values are the common version
                            // from which each side's changes are told apart.
                            const contact_sync::Merged m = contact_sync::merge(e.values, *local, r.values);
                            if (m.values != *local) {
                                sync_store::updateContact(*m_db, e.record, m.values);
                                m_local.insert(e.record, m.values);
                            }
                            m_outcome.conflicts += m.conflict ? 1 : 0;
                            ++m_outcome.downloaded;
                        }
                    }
                    // Otherwise the server only rewrote the card (its ETag changed, not what it says).
                } else if (const auto same = m_unsynced.constFind(r.uid);
                           !r.uid.isEmpty() && same != m_unsynced.cend()) {
                    // Our own card, written before a sync was cut off: the record and the card meet again.
                    e.record = *same;
                    // Each waiting record is matched once; a second card with the same UID becomes
                    // a record of its own. The record keeps its values here, and where they differ
                    // from the card, push() sends them up.
                    m_unsynced.erase(same);
                } else {
                    e.record = sync_store::insertContact(*m_db, r.values);
                    m_local.insert(e.record, r.values);
                    ++m_outcome.downloaded;
                }
                e.href = r.card.href;
                e.etag = r.card.etag;
                e.uid = r.uid;
                // The server's values, not the merged ones: the entry describes what the server
                // has. After a merge the record therefore differs from its entry, and push()
                // uploads the result.
                e.values = r.values;
                e.card = r.card.data;
                sync_store::putEntry(*m_db, e);
                stored.append(e);
            }
            if (last)
                sync_store::saveToken(*m_db, m_newToken);
        });
        // Done after the commit, so that the maps do not name entries the file failed to take.
        for (const sync_store::Entry &e : std::as_const(stored))
            remember(e);
    } catch (const DataError &e) {
        fail(e.message());
        return;
    }
    emit stepReached(Step::BatchApplied);
    if (!m_running)
        return;
    if (!m_fetched.isEmpty())
        later([this] { applyNext(); });
    else if (last)
        later([this] { push(); });
    else
        fetchNext();
}

// Keeps m_entries (record to entry) and m_byHref (href to record) inverse to each other. If href
// "a" belonged to record 7 and now comes with record 9, the entry of 7 goes first; if record 9 had
// href "b" before, "b" is dropped as well.
void CardDavSync::remember(sync_store::Entry e)
{
    e.card.clear(); // in the file only: read again for the card's next write

    // As sync_store::putEntry: an href moves with its card.
    if (const auto old = m_byHref.constFind(e.href); old != m_byHref.cend() && *old != e.record)
        m_entries.remove(*old);
    if (const auto had = m_entries.constFind(e.record); had != m_entries.cend() && had->href != e.href)
        m_byHref.remove(had->href);
    m_byHref.insert(e.href, e.record);
    m_entries.insert(e.record, e);
}

// Reads the contacts once more, as they may have been edited while cards were coming in, and sorts
// them: same as the entry, changed (a PUT with the entry's ETag), or without a matching entry
// (fresh). planPush() adds the deletes and the fresh records.
void CardDavSync::push()
{
    if (!m_running)
        return;
    m_ops.clear();
    m_nextOp = 0;
    // Each contact is compared with its entry as its slice is read.
    auto synced = std::make_shared<QSet<qint64>>();
    auto fresh = std::make_shared<QList<qint64>>();
    readLocal([this, synced, fresh] { planPush(*synced, *fresh); },
              [this, synced, fresh](qint64 id, const Values &local) {
                  const auto e = m_entries.constFind(id);
                  // A row whose UID differs from its entry's counts as a new contact. Its id stays
                  // out of synced, so planPush() also deletes the old entry's card from the
                  // server.
                  if (e == m_entries.cend() || contact_sync::uidOf(local) != e->uid) {
                      fresh->append(id);
                      return;
                  }
                  synced->insert(id);
                  if (local == e->values)
                      return;
                  auto op = std::make_shared<Op>();
                  op->record = id;
                  op->href = e->href;
                  op->etag = e->etag;
                  op->uid = e->uid;
                  op->local = local;
                  op->base = e->values;
                  m_ops << op;
              });
}

void CardDavSync::planPush(const QSet<qint64> &synced, const QList<qint64> &fresh)
{
    // Cards whose record is gone here go from the server.
    int gone = 0;
    for (const sync_store::Entry &e : std::as_const(m_entries)) {
        if (synced.contains(e.record))
            continue;
        ++gone;
        auto op = std::make_shared<Op>();
        op->kind = Op::Delete;
        op->record = e.record;
        op->href = e.href;
        op->etag = e.etag;
        m_ops << op;
    }
    // Records deleted here, when the listing brought nothing to ask about them with.
    if (!m_deletesAsked && !deletesAllowed(0, gone))
        return;
    // New records in row order (read so): the card's name from the UID a record has.
    const QString folder = dav::keyPath(m_book);
    for (const qint64 id : fresh) {
        auto op = std::make_shared<Op>();
        op->record = id;
        op->local = m_local.value(id);
        op->uid = contact_sync::uidOf(op->local);
        // An empty href marks a record without a UID; runOps() gives it both just before its card
        // goes up.
        op->href = op->uid.isEmpty() ? QString() : folder + cardFileName(op->uid);
        m_ops << op;
    }
    emit stepReached(Step::Pushing);
    runOps();
}

// Starts the next round of ops. opDone() stores their results and calls this again until m_nextOp
// reaches the end: with 25 ops and m_batch 10, the rounds are 0 to 9, 10 to 19 and 20 to 24.
void CardDavSync::runOps()
{
    if (!m_running)
        return;
    if (m_nextOp >= m_ops.size()) {
        // The token was taken before our own writes: one more listing takes it past them, so
        // that a card written and deleted again is not missed, and brings in what another
        // client wrote meanwhile.
        if (!m_ops.isEmpty() && !m_relisted) {
            // Set before begin(), which then keeps the entries in memory. It also ends the cycle:
            // if the second listing leads to another push, that push is followed by finish(), not
            // by a third listing.
            m_relisted = true;
            try {
                begin(sync_store::account(*m_db));
            } catch (const DataError &e) {
                fail(e.message());
            }
            return;
        }
        finish();
        return;
    }
    const qsizetype end = std::min(m_ops.size(), m_nextOp + m_batch);
    // New records get their UID before their card goes up, a round at a time: a card the
    // server took before a crash is then known again by it.
    try {
        m_db->transaction([&] {
            for (qsizetype i = m_nextOp; i < end; ++i) {
                Op &op = *m_ops.at(i);
                // A changed card goes up with what the server put on it: its last card.
                if (op.kind == Op::Put && !op.etag.isEmpty() && op.serverCard.isEmpty())
                    op.serverCard = sync_store::entryCard(*m_db, op.record);
                if (op.kind != Op::Put || !op.href.isEmpty())
                    continue;
                op.uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
                op.local = contact_sync::withUid(op.local, op.uid);
                op.href = dav::keyPath(m_book) + cardFileName(op.uid);
                sync_store::updateContact(*m_db, op.record, op.local);
                m_local.insert(op.record, op.local);
            }
        });
    } catch (const DataError &e) {
        fail(e.message());
        return;
    }
    // opDone() counts this down and computes the same end from m_nextOp and m_batch, so neither
    // may change while a round is under way.
    m_opsRunning = int(end - m_nextOp);
    for (qsizetype i = m_nextOp; i < end; ++i)
        runOp(m_ops.at(i));
}

// Sends one op, and again after each re-read. While the round lives, each op must reach conclude()
// exactly once: a missing call would leave opDone() waiting, a second one would close the round
// while other ops are still out.
void CardDavSync::runOp(const std::shared_ptr<Op> &op)
{
    const QUrl url = urlOf(op->href);
    auto conclude = [this, op] {
        op->finished = true;
        opDone();
    };
    auto problem = [this, op, conclude](const DavReply &r) {
        m_outcome.problems
            << QStringLiteral("服务器 %1 上的名片 %2：%3").arg(serverName(), op->href, statusText(r));
        conclude();
    };
    // The server changed the card first: read it, and merge (a PUT) or bring it back (a DELETE).
    auto reread = [this, op, url, conclude, problem](const DavReply &) {
        m_client->send("GET", url, {}, {}, [this, op, conclude, problem](const DavReply &r) {
            if (r.status == 404 && op->kind == Op::Delete) {
                op->dropEntry = true;
                conclude();
                return;
            }
            if (r.status == 404) {
                // An empty ETag makes the next PUT carry If-None-Match, so it creates the card
                // only if nobody else has done so by then.
                op->etag.clear(); // gone there meanwhile: it goes up anew
                ++op->attempts;
                runOp(op);
                return;
            }
            if (r.status != 200) {
                problem(r);
                return;
            }
            QString uid, why;
            const std::optional<Values> remote = readCard(r.body, uid, why);
            if (!remote) {
                DavReply bad = r;
                bad.error = why;
                problem(bad);
                return;
            }
            if (op->kind == Op::Delete) {
                op->insertRemote = true;
                op->remote = *remote;
                // The record number is a placeholder: the row does not exist until opDone()
                // inserts it and fills in the number.
                op->entry = {-1, op->href, r.etag, uid, *remote, r.body};
                conclude();
                return;
            }
            // An empty ETag means there is no earlier version in common with the card found on the
            // server. The server's own values then serve as the base, so its side shows no change
            // against it.
            const contact_sync::Merged m =
                contact_sync::merge(op->etag.isEmpty() ? *remote : op->base, op->local, *remote);
            m_outcome.conflicts += m.conflict ? 1 : 0;
            op->writeLocal = m.values != op->local;
            op->local = m.values;
            op->base = *remote;
            op->serverCard = r.body;
            // The next PUT is conditional on the version just merged; if the card changes once
            // more, the server answers 412 again.
            op->etag = r.etag;
            ++op->attempts;
            runOp(op);
        });
    };
    if (op->attempts >= kMaxAttempts) {
        DavReply r;
        r.url = url;
        r.error = QStringLiteral("服务器 %1 上的名片一再被别的程序改动，下次再同步").arg(serverName());
        problem(r);
        return;
    }
    if (op->kind == Op::Delete) {
        m_client->send("DELETE", url, {}, {{"If-Match", op->etag.toUtf8()}},
                       [this, op, conclude, problem, reread](const DavReply &r) {
                           // A 404 counts as success, as the card is gone, which is what was
                           // wanted.
                           if (r.ok() || r.status == 404) {
                               op->dropEntry = true;
                               ++m_outcome.deletedThere;
                               conclude();
                           } else if (r.status == 412) {
                               reread(r);
                           } else if (r.status == 0) {
                               op->finished = true;
                               fail(statusText(r));
                           } else {
                               problem(r);
                           }
                       });
        return;
    }
    const QByteArray card = contact_sync::cardFor(op->local, op->serverCard);
    DavClient::Headers headers{{"Content-Type", kVCardType}};
    // The condition lets the server refuse with 412 instead of overwriting a card that appeared or
    // changed since it was last seen.
    if (op->etag.isEmpty())
        headers.append(qMakePair(QByteArray("If-None-Match"), QByteArray("*")));
    else
        headers.append(qMakePair(QByteArray("If-Match"), op->etag.toUtf8()));
    m_client->send("PUT", url, card, headers,
                   [this, op, url, card, conclude, problem, reread](const DavReply &r) {
                       if (r.status == 412) {
                           reread(r);
                           return;
                       }
                       // Without an answer the server may or may not have taken the card. The
                       // round ends here; a new record already has its UID in the file, so the
                       // next sync can match the card to it.
                       if (r.status == 0) {
                           fail(statusText(r));
                           return;
                       }
                       if (!r.ok()) {
                           problem(r);
                           return;
                       }
                       ++m_outcome.uploaded;
                       // Holds the values just sent, so the record equals its entry afterwards and
                       // is not pushed again.
                       op->entry = {op->record, op->href, r.etag, op->uid, op->local, card};
                       if (!r.etag.isEmpty()) {
                           conclude();
                           return;
                       }
                       // No ETag: the card as stored, and its ETag, read back; a stale one is never kept.
                       m_client->send("GET", url, {}, {}, [op, conclude](const DavReply &back) {
                           if (back.status == 200) {
                               op->entry.etag = back.etag;
                               op->entry.card = back.body;
                           }
                           // Without it the entry has no ETag: the next listing fetches the card again.
                           conclude();
                       });
                   });
}

// Called once for each op that concludes; the last of the round stores all results in one
// transaction and starts the next round.
void CardDavSync::opDone()
{
    if (!m_running || --m_opsRunning > 0)
        return;
    const qsizetype end = std::min(m_ops.size(), m_nextOp + m_batch);
    try {
        m_db->transaction([&] {
            for (qsizetype i = m_nextOp; i < end; ++i) {
                Op &op = *m_ops.at(i);
                if (!op.finished)
                    continue;
                if (op.dropEntry) {
                    sync_store::removeEntry(*m_db, op.record);
                    m_entries.remove(op.record);
                    m_byHref.remove(op.href);
                } else if (op.insertRemote) {
                    // The card keeps its href but gets a new record, so the entry under the old
                    // record number goes before the new one is stored.
                    sync_store::removeEntry(*m_db, op.record);
                    m_entries.remove(op.record);
                    op.entry.record = sync_store::insertContact(*m_db, op.remote);
                    sync_store::putEntry(*m_db, op.entry);
                    remember(op.entry);
                    ++m_outcome.downloaded;
                } else if (!op.entry.href.isEmpty()) {
                    if (op.writeLocal) {
                        sync_store::updateContact(*m_db, op.record, op.local);
                        ++m_outcome.downloaded;
                    }
                    sync_store::putEntry(*m_db, op.entry);
                    remember(op.entry); // the listing after the push knows its own cards
                }
            }
        });
    } catch (const DataError &e) {
        fail(e.message());
        return;
    }
    m_nextOp = end;
    runOps();
}

// Ends the round with an error. The first call counts: later ones, such as from other replies of
// the same round, return at once. Batches already committed stay, and the token of an unfinished
// fetch is not stored, so the next sync lists the same changes again but skips cards whose stored
// ETag already matches.
void CardDavSync::fail(const QString &error)
{
    if (!m_running)
        return;
    m_client->abortAll();
    m_running = false;
    m_outcome.ok = false;
    m_outcome.error = error;
    try {
        // Checked first because start() also ends here for a file that is read-only.
        if (!m_db->isReadOnly() && sync_store::hasTables(*m_db))
            sync_store::saveOutcome(*m_db, QString(), error);
    } catch (const DataError &) {
        // The outcome is shown anyway.
    }
    emit finished(m_outcome);
}

// Only the first problem goes into the file; value(0) gives an empty text when there is none. A
// DataError is left to the caller, so listed() can run this in the same transaction as the token.
void CardDavSync::saveSuccess()
{
    sync_store::saveOutcome(*m_db, QDateTime::currentDateTime().toString(Qt::ISODate),
                            m_outcome.problems.value(0));
}

// Saved is true when the caller has already committed the outcome. Cards listed as problems do not
// make the round a failure: ok is true, and the list goes out with the outcome.
void CardDavSync::finish(bool saved)
{
    m_running = false;
    m_outcome.ok = true;
    try {
        if (!saved)
            saveSuccess();
    } catch (const DataError &) {
        // The outcome is shown anyway.
    }
    emit finished(m_outcome);
}

// Ends a running round as a failure with its own message; what was committed before stays in the
// file.
void CardDavSync::stop()
{
    if (!m_running)
        return;
    fail(QStringLiteral("同步已中止，其余的下次再同步"));
}
