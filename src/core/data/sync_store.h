#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

class Database;

// What the CardDAV sync of 通讯录 keeps in the data file, and the statements that keep it.
// Two tables of their own: 同步账户 (one row: the server, the user and password, the address
// book, an accepted certificate's fingerprint, the sync token and the last outcome) and
// 同步名片 (per record synced: the card's href, ETag and UID, the record's values as last
// synced, and the card as the server last sent it, which keeps what no column holds).
namespace sync_store {

struct Account {
    QString server; // the address the user typed
    QString user;
    QString password;
    QString book;        // the address book's URL, found from the server
    QString fingerprint; // SHA-256 of a certificate the user accepted, hex with colons
    QString token;       // the sync token of the last completed listing; opaque
    QString lastSuccess; // ISO date and time
    QString lastError;
};

struct Entry {
    qint64 record = -1; // the row id in 通讯录
    QString href;       // the card's path on the server, decoded
    QString etag;       // opaque, as the server gave it
    QString uid;
    QHash<QString, QString> values; // the record's values as last synced
    QByteArray card;                // the card as the server last had it (not read by entries())
};

// The tables, made when missing (in the transaction a file is brought up to date in).
void ensureTables(Database &db);
bool hasTables(Database &db);

Account account(Database &db);
// Saves everything but the token and the outcome. A new address book forgets the token and
// every entry: they belong to the old one.
void saveAccount(Database &db, const Account &account);
void saveToken(Database &db, const QString &token);
void saveOutcome(Database &db, const QString &lastSuccess, const QString &lastError);

// The entries by record, from the first after the record `after`, at most limit of them
// (all when negative): the sync reads them a slice at a time. Without their cards (a
// phone's cards carry photos: 10,000 of them are a gigabyte), which entryCard reads.
QList<Entry> entries(Database &db, qint64 after = 0, int limit = -1);
QByteArray entryCard(Database &db, qint64 record);
void putEntry(Database &db, const Entry &entry);
void removeEntry(Database &db, qint64 record);

// The contacts as the sync compares them: per row id the data columns' texts, 分组 as the
// group's name (none for 默认分组, where records without a group go) and the kept column;
// empty values left out, 农历 as "1" when set. In row id order from the first after the
// row `after`, at most limit of them (all when negative); returns how many it visited.
int forEachContact(Database &db,
                   const std::function<void(qint64 rowId, QHash<QString, QString> &&values)> &visit,
                   qint64 after = 0, int limit = -1);
QHash<QString, QString> contact(Database &db, qint64 rowId);
bool contactExists(Database &db, qint64 rowId);
// Stores a contact's values (every data column; 分组 found or made by name, 默认分组 without
// one) in a new row, or over the row's values.
qint64 insertContact(Database &db, const QHash<QString, QString> &values);
void updateContact(Database &db, qint64 rowId, const QHash<QString, QString> &values);
int contactCount(Database &db);
// Deletes a contact's row (where no undo of deletes keeps it).
void removeContact(Database &db, qint64 rowId);

} // namespace sync_store
