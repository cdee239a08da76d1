#pragma once

#include "base/background_work.h"
#include "data/sync_store.h"
#include "sync/dav_client.h"
#include "sync/dav_xml.h"
#include "tools/vcard.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <functional>

class Database;

// What a sync did, for the status line and the tests.
struct SyncOutcome {
    bool ok = false;
    QString error;        // why it stopped; empty when it completed
    QStringList problems; // cards that could not be read or written; the others went on
    int downloaded = 0;   // records added or changed here
    int uploaded = 0;     // cards written to the server
    int deletedHere = 0;
    int deletedThere = 0;
    int conflicts = 0; // records where both sides changed a field differently
    bool cancelled = false;
    QString fingerprint; // an untrusted certificate's, when that stopped it
};

// An address book offered by a server.
struct AddressBook {
    QString url;
    QString name;
};

// Finds the address books of the account as clients do: RFC 6764's /.well-known/carddav
// (or the address itself), current-user-principal, addressbook-home-set, and its
// members that are address books. done gets them, or the reason none were found.
void discoverAddressBooks(
    DavClient *client, const QUrl &server,
    const std::function<void(const QList<AddressBook> &, const DavReply &failure)> &done);

// Two-way sync of 通讯录 with the account's CardDAV address book (data/sync_store.h holds
// the account and what was last synced). Everything is asynchronous on the caller's
// thread: the network requests run while the event loop runs, and the data file is
// written between them, each batch of changes in one transaction (the sync token with the
// last), never during a request. A sync cut off anywhere leaves the file consistent and
// the next one resumes.
class CardDavSync : public QObject {
    Q_OBJECT
public:
    explicit CardDavSync(Database *db, QObject *parent = nullptr);
    ~CardDavSync() override;

    // How a record deleted on the server goes here (through the undo of deletes); without
    // one it is deleted straight away.
    void setDeleter(std::function<void(qint64 rowId)> deleter) { m_deleter = std::move(deleter); }
    // Asked before a sync deletes more than half of the contacts, or more than 50, on
    // either side; false stops the sync before anything is deleted. Without one such a
    // sync stops.
    void setMassDeleteQuestion(std::function<bool(int here, int there)> ask) { m_ask = std::move(ask); }
    // Cards fetched per addressbook-multiget and written per round.
    void setBatchSize(int cards) { m_batch = std::max(1, cards); }
    void setTimeout(int milliseconds) { m_client->setTimeout(milliseconds); }
    // The largest answer read; a larger one is cut off and its cards asked for in smaller
    // requests, down to one card each.
    void setMaxReplyBytes(qint64 bytes) { m_client->setMaxReplyBytes(bytes); }

    // Starts a sync; nothing when one runs.
    void start();
    // Ends the sync under way; what was applied stays, the rest waits for the next.
    void stop();
    bool isRunning() const { return m_running; }

    // Where a sync has come to, for a progress display (and the tests' faults).
    enum class Step { Listed, BatchApplied, Pushing };
    Q_ENUM(Step)

signals:
    void finished(const SyncOutcome &outcome);
    void stepReached(CardDavSync::Step step);

private:
    using Values = ContactValues;
    struct Fetched {
        QString href;
        QString etag;
        QByteArray data;
    };
    struct Read {
        Fetched card;
        Values values;
        QString uid;
    };
    // An answer as read beside this thread: a multistatus, and cards read as contacts.
    struct Parsed {
        dav::MultiStatus status;
        QList<Read> cards;
        QStringList problems; // cards that did not read
        QStringList hrefs;    // the cards the answer brought, read or not
    };
    struct Op;

    // The steps of a sync run one after the other on this thread, each short: the event
    // loop turns between them, and what takes long on 10,000 contacts is done in slices
    // (the data file's rows) or beside this thread (reading the server's answers).
    void later(std::function<void()> step);
    void inSlices(std::function<std::optional<qint64>(qint64 after)> slice, std::function<void()> then,
                  qint64 after = 0);
    void inBackground(std::function<Parsed()> work, std::function<void(Parsed &&)> then);
    // Reads a multistatus of cards (on a worker thread): the cards of `only`, or all when it
    // is empty, read as contacts.
    static Parsed readAnswer(const QByteArray &body, const QUrl &url, const QString &server,
                             const QSet<QString> &only);
    void readLocal(std::function<void()> then, std::function<void(qint64, const Values &)> visit = {});

    void begin(const sync_store::Account &account);
    void list(const QString &token, bool mayReset);
    void listedPart(const dav::MultiStatus &ms, const QString &token);
    void listWithPropfind();
    void listed();
    void listedWithLocal();
    bool deletesAllowed(int here, int there);
    void fetchAll();
    void fetchNext();
    void fetchSingly(const QStringList &hrefs);
    void received(Parsed &&parsed);
    void applyNext();
    void remember(sync_store::Entry entry);
    void push();
    void planPush(const QSet<qint64> &synced, const QList<qint64> &fresh);
    void runOps();
    void runOp(const std::shared_ptr<Op> &op);
    void opDone();
    void fail(const QString &error);
    void finish(bool saved = false); // saved: the outcome is stored already
    void saveSuccess();
    QString serverName() const;
    QUrl urlOf(const QString &path) const;
    void deleteHere(qint64 rowId);

    Database *m_db;
    DavClient *m_client;
    std::function<void(qint64)> m_deleter;
    std::function<bool(int, int)> m_ask;
    int m_batch = 100;
    bool m_running = false;
    quint64 m_run = 0; // counts the syncs: a step of an ended one does nothing
    bool m_relisted = false;
    bool m_deletesAsked = false; // the listing's deletes were counted, and asked about if many
    SyncOutcome m_outcome;
    QUrl m_book;
    QString m_token;
    QString m_newToken;
    bool m_full = false;
    bool m_usePropfind = false;
    QHash<QString, QString> m_listed; // href → etag, from the listing
    QSet<QString> m_removed;          // hrefs the listing says are gone
    QStringList m_toFetch;
    QList<Read> m_fetched; // read, not yet applied
    QHash<qint64, sync_store::Entry> m_entries;
    QHash<QString, qint64> m_byHref;
    QHash<qint64, Values> m_local;
    QHash<QString, qint64> m_unsynced; // records here with a UID and no card yet, by UID
    QList<std::shared_ptr<Op>> m_ops;
    int m_opsRunning = 0;
    qsizetype m_nextOp = 0;
    BackgroundWork<Parsed> m_reader{QStringLiteral("sync reader")};
};
