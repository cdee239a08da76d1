/*
 * Reads and writes contacts as maps of column name to non-empty text, the form a sync compares,
 * and keeps the account row and the per-record entries in two more tables. text() turns a stored
 * value into that form and stored() turns it back, both driven by the column list that columns()
 * builds once from the notebook's definition. Entries hold such maps as JSON, so a contact read
 * now can be set against its last synced state. The account and entry functions need ensureTables
 * to have run, since their statements name its tables.
 */
#include "data/sync_store.h"

#include "base/notebook.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/filter.h"
#include "data/record_import.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace sync_store {

namespace {

const QString kAccountTable = QStringLiteral("同步账户");
const QString kEntryTable = QStringLiteral("同步名片");
const QString kGroupColumn = QStringLiteral("分组");
const QString kDefaultGroup = QStringLiteral("默认分组");

const NotebookDescriptor &contacts()
{
    return notebook(NotebookId::Contacts);
}

// The columns compared and written: every column of 通讯录 but the group number and the mark.
struct Columns {
    QStringList names;
    QList<ColumnType> types;
    QString select; // "c1", "c2", ... quoted, for a SELECT
};

// Built on the first call and shared afterwards. Names, types and the SELECT list are filled in
// one loop, so index i means the same column in all three; the readers and writers below rely on
// that.
const Columns &columns()
{
    static const Columns c = [] {
        Columns out;
        QStringList quoted;
        for (const ColumnDef &d : contacts().columns) {
            // The group travels by name, not number, so the callers add it themselves. The mark is
            // set to false by insertContact and left as it is by updateContact.
            if (d.name == kGroupColumn || d.name == QStringLiteral("筛选"))
                continue;
            out.names << d.name;
            out.types << d.type;
            quoted << sqlIdentifier(d.name);
        }
        out.select = quoted.join(QStringLiteral(", "));
        return out;
    }();
    return c;
}

QString text(const QVariant &v, ColumnType type)
{
    // False and NULL both become an empty text, which the readers then leave out of the map.
    if (type == ColumnType::Boolean)
        return v.toBool() ? QStringLiteral("1") : QString();
    return v.isNull() ? QString() : v.toString();
}

QVariant stored(const QString &value, ColumnType type)
{
    // A Boolean is never stored as NULL here: an empty text and "0" give false, any other text
    // gives true.
    if (type == ColumnType::Boolean)
        return !value.isEmpty() && value != QLatin1String("0");
    // An empty text is stored as NULL, as a record the window saves leaves an empty box.
    return value.isEmpty() ? QVariant() : QVariant(value);
}

QHash<QString, QString> fromJson(const QString &json)
{
    QHash<QString, QString> out;
    // Text that does not parse as a JSON object gives an empty map, and a value that is not a
    // string becomes an empty text.
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    for (auto it = o.begin(); it != o.end(); ++it)
        out.insert(it.key(), it.value().toString());
    return out;
}

QString toJson(const QHash<QString, QString> &values)
{
    QJsonObject o;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        o.insert(it.key(), it.value());
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

int groupFor(Database &db, const QString &name)
{
    // Matches the readers, which leave the default group out: a map without 分组 goes back to the
    // group it was read from.
    const QString wanted = name.isEmpty() ? kDefaultGroup : name;
    // The common case in one cached statement; a group to make goes the import's way.
    const QVariant found =
        db.scalar(QStringLiteral("SELECT fz FROM %1 WHERE %2 = ? AND fz <> 0 ORDER BY fz LIMIT 1")
                      .arg(sqlIdentifier(contacts().groupTable), sqlIdentifier(kGroupColumn)),
                  {wanted});
    // If groups 3 and 7 share the name, the query gives 3. 全部 goes to findOrMakeGroup even when a
    // group of that name was found.
    if (found.isValid() && !found.isNull() && wanted != QStringLiteral("全部"))
        return found.toInt();
    return findOrMakeGroup(db, contacts().groupTable, wanted);
}

} // namespace

void ensureTables(Database &db)
{
    // The CHECK allows no row but id 1, which is why the account statements can name that id
    // outright.
    db.exec(
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (id INTEGER PRIMARY KEY CHECK (id = 1), 服务器 TEXT, "
                       "用户 TEXT, 密码 TEXT, 通讯录地址 TEXT, 证书指纹 TEXT, 同步令牌 TEXT, 上次成功 TEXT, "
                       "上次错误 TEXT)")
            .arg(sqlIdentifier(kAccountTable)));
    // 记录 is an INTEGER PRIMARY KEY and so the rowid itself, which lets entries() seek straight to
    // its starting record. UNIQUE keeps a card from belonging to two records.
    db.exec(
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (记录 INTEGER PRIMARY KEY, 地址 TEXT NOT NULL UNIQUE, "
                       "标签 TEXT, UID TEXT, 内容 TEXT, 名片 BLOB)")
            .arg(sqlIdentifier(kEntryTable)));
}

bool hasTables(Database &db)
{
    return db.scalar(
                 QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN (?, ?)"),
                 {kAccountTable, kEntryTable})
               .toInt() == 2;
}

Account account(Database &db)
{
    Account a;
    const QList<QVariantList> rows =
        db.query(QStringLiteral(
                     "SELECT 服务器, 用户, 密码, 通讯录地址, 证书指纹, 同步令牌, 上次成功, 上次错误 FROM %1 "
                     "WHERE id = 1")
                     .arg(sqlIdentifier(kAccountTable)));
    // Before the first saveAccount there is no row, and every field stays empty.
    if (rows.isEmpty())
        return a;
    const QVariantList &r = rows.first();
    a.server = r.value(0).toString();
    a.user = r.value(1).toString();
    a.password = r.value(2).toString();
    a.book = r.value(3).toString();
    a.fingerprint = r.value(4).toString();
    a.token = r.value(5).toString();
    a.lastSuccess = r.value(6).toString();
    a.lastError = r.value(7).toString();
    return a;
}

void saveAccount(Database &db, const Account &a)
{
    db.requireWritable();
    db.transaction([&] {
        // Read before the UPDATE, which overwrites the address it is compared with.
        const Account old = account(db);
        const bool otherBook = old.book != a.book;
        // Makes the row on the first save; later it does nothing, so the token and outcome
        // columns, which the UPDATE does not name, survive.
        db.exec(QStringLiteral("INSERT OR IGNORE INTO %1 (id) VALUES (1)").arg(sqlIdentifier(kAccountTable)));
        db.exec(QStringLiteral(
                    "UPDATE %1 SET 服务器 = ?, 用户 = ?, 密码 = ?, 通讯录地址 = ?, 证书指纹 = ? WHERE id = 1")
                    .arg(sqlIdentifier(kAccountTable)),
                {a.server, a.user, a.password, a.book, a.fingerprint});
        // A changed password alone keeps the token and the entries. Clearing them shares the
        // transaction with the new address, so the old book's entries are never left beside it.
        if (otherBook) {
            db.exec(QStringLiteral("UPDATE %1 SET 同步令牌 = NULL WHERE id = 1")
                        .arg(sqlIdentifier(kAccountTable)));
            db.exec(QStringLiteral("DELETE FROM %1").arg(sqlIdentifier(kEntryTable)));
        }
    });
}

void saveToken(Database &db, const QString &token)
{
    // An empty token is stored as NULL, the state saveAccount leaves for a new book. The UPDATE
    // finds a row only once saveAccount has made it.
    db.exec(QStringLiteral("UPDATE %1 SET 同步令牌 = ? WHERE id = 1").arg(sqlIdentifier(kAccountTable)),
            {token.isEmpty() ? QVariant() : QVariant(token)});
}

void saveOutcome(Database &db, const QString &lastSuccess, const QString &lastError)
{
    // The two texts are treated differently: an empty lastSuccess keeps the earlier time through
    // coalesce, while an empty lastError clears the earlier error.
    db.exec(QStringLiteral("UPDATE %1 SET 上次成功 = coalesce(?, 上次成功), 上次错误 = ? WHERE id = 1")
                .arg(sqlIdentifier(kAccountTable)),
            {lastSuccess.isEmpty() ? QVariant() : QVariant(lastSuccess),
             lastError.isEmpty() ? QVariant() : QVariant(lastError)});
}

QList<Entry> entries(Database &db, qint64 after, int limit)
{
    QList<Entry> out;
    // Continues from a record number, not an offset, so entries removed between two slices do not
    // shift the next one.
    Statement rows(
        db,
        QStringLiteral("SELECT 记录, 地址, 标签, UID, 内容 FROM %1 WHERE 记录 > ? ORDER BY 记录 LIMIT ?")
            .arg(sqlIdentifier(kEntryTable)),
        {after, limit}, QStringLiteral("读取同步记录"));
    while (rows.next()) {
        Entry e;
        e.record = rows.int64(0);
        e.href = rows.value(1).toString();
        e.etag = rows.value(2).toString();
        e.uid = rows.value(3).toString();
        e.values = fromJson(rows.value(4).toString());
        out.append(std::move(e));
    }
    return out;
}

QByteArray entryCard(Database &db, qint64 record)
{
    const QList<QVariantList> rows = db.query(
        QStringLiteral("SELECT 名片 FROM %1 WHERE 记录 = ?").arg(sqlIdentifier(kEntryTable)), {record});
    // A record without an entry and an entry with a NULL card both give an empty array.
    return rows.isEmpty() ? QByteArray() : rows.first().value(0).toByteArray();
}

// Every column is written from e, the card included. An entry that came from entries() has an
// empty card and needs the one from entryCard put in first, or the stored card is lost. If record
// 5 holds an href and record 9 is put with the same one, 5's entry goes and 9's takes its place.
void putEntry(Database &db, const Entry &e)
{
    db.transaction([&] {
        // An href moves with its card: another record's claim on it ends.
        db.exec(QStringLiteral("DELETE FROM %1 WHERE 地址 = ? AND 记录 <> ?").arg(sqlIdentifier(kEntryTable)),
                {e.href, e.record});
        db.exec(QStringLiteral(
                    "INSERT OR REPLACE INTO %1 (记录, 地址, 标签, UID, 内容, 名片) VALUES (?, ?, ?, ?, ?, ?)")
                    .arg(sqlIdentifier(kEntryTable)),
                {e.record, e.href, e.etag, e.uid, toJson(e.values), e.card});
    });
}

// Drops only the sync entry; the contact's own row stays.
void removeEntry(Database &db, qint64 record)
{
    db.exec(QStringLiteral("DELETE FROM %1 WHERE 记录 = ?").arg(sqlIdentifier(kEntryTable)), {record});
}

int forEachContact(Database &db, const std::function<void(qint64, QHash<QString, QString> &&)> &visit,
                   qint64 after, int limit)
{
    int visited = 0;
    const Columns &c = columns();
    // Read once for the whole slice, so no row needs a group lookup of its own.
    const QHash<int, QString> groups = groupNames(db, contacts().groupTable);
    Statement rows(db,
                   QStringLiteral("SELECT rowid, %1, %2 FROM %3 WHERE rowid > ? ORDER BY rowid LIMIT ?")
                       .arg(sqlIdentifier(kGroupColumn), c.select, sqlIdentifier(contacts().recordTable)),
                   {after, limit}, QStringLiteral("读取通讯录"));
    while (rows.next()) {
        QHash<QString, QString> values;
        // A number with no known name gives an empty text and is left out like the default group.
        const QString group = groups.value(rows.value(1).toInt());
        if (!group.isEmpty() && group != kDefaultGroup)
            values.insert(kGroupColumn, group);
        for (qsizetype i = 0; i < c.names.size(); ++i) {
            // Result columns 0 and 1 are the rowid and the group, so data column i sits at i + 2.
            QString v = text(rows.value(int(i) + 2), c.types.at(i));
            if (!v.isEmpty())
                values.insert(c.names.at(i), std::move(v));
        }
        // The SELECT is still open while the visitor runs, and SQLite does not define whether rows
        // changed ahead of it appear old or new.
        visit(rows.int64(0), std::move(values));
        ++visited;
    }
    // With a positive limit, a count below it means the last row has been reached.
    return visited;
}

QHash<QString, QString> contact(Database &db, qint64 rowId)
{
    const Columns &c = columns();
    const QList<QVariantList> rows =
        db.query(QStringLiteral("SELECT %1, %2 FROM %3 WHERE rowid = ?")
                     .arg(sqlIdentifier(kGroupColumn), c.select, sqlIdentifier(contacts().recordTable)),
                 {rowId});
    // An empty map is a valid answer, a contact in the default group with nothing filled in, so a
    // missing row has to throw.
    if (rows.isEmpty())
        throw DataError(QStringLiteral("通讯录中没有第 %1 条记录").arg(rowId));
    QHash<QString, QString> values;
    const QString group = groupNames(db, contacts().groupTable).value(rows.first().value(0).toInt());
    if (!group.isEmpty() && group != kDefaultGroup)
        values.insert(kGroupColumn, group);
    for (qsizetype i = 0; i < c.names.size(); ++i) {
        // No rowid is selected here, so the offset is 1 where forEachContact has 2.
        const QString v = text(rows.first().value(int(i) + 1), c.types.at(i));
        if (!v.isEmpty())
            values.insert(c.names.at(i), v);
    }
    return values;
}

bool contactExists(Database &db, qint64 rowId)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE rowid = ?")
                         .arg(sqlIdentifier(contacts().recordTable)),
                     {rowId})
               .toInt() > 0;
}

qint64 insertContact(Database &db, const QHash<QString, QString> &values)
{
    const Columns &c = columns();
    // Two marks more than the data columns, for the group and 筛选, which are bound first in the
    // order the INSERT names them.
    QStringList marks(c.names.size() + 2, QStringLiteral("?"));
    QVariantList params;
    params << groupFor(db, values.value(kGroupColumn)) << false;
    for (qsizetype i = 0; i < c.names.size(); ++i)
        params << stored(values.value(c.names.at(i)), c.types.at(i));
    db.exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (%5)")
                .arg(sqlIdentifier(contacts().recordTable), sqlIdentifier(kGroupColumn),
                     sqlIdentifier(QStringLiteral("筛选")), c.select, marks.join(QStringLiteral(", "))),
            params);
    // groupFor may have inserted a group, but it ran before this INSERT, so the id is the
    // contact's.
    return db.lastInsertRowId();
}

// Takes the whole contact, not just the changes: a column missing from values is set to NULL, or
// to false for a Boolean, and a missing 分组 moves the record to the default group.
void updateContact(Database &db, qint64 rowId, const QHash<QString, QString> &values)
{
    const Columns &c = columns();
    QStringList sets{sqlIdentifier(kGroupColumn) + QStringLiteral(" = ?")};
    QVariantList params{groupFor(db, values.value(kGroupColumn))};
    for (qsizetype i = 0; i < c.names.size(); ++i) {
        sets << sqlIdentifier(c.names.at(i)) + QStringLiteral(" = ?");
        params << stored(values.value(c.names.at(i)), c.types.at(i));
    }
    // Bound last, to match the mark in the WHERE clause after those of the SET list.
    params << rowId;
    db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                .arg(sqlIdentifier(contacts().recordTable), sets.join(QStringLiteral(", "))),
            params);
}

// The record's sync entry is not touched; removeEntry is a separate call.
void removeContact(Database &db, qint64 rowId)
{
    db.exec(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(sqlIdentifier(contacts().recordTable)),
            {rowId});
}

int contactCount(Database &db)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(sqlIdentifier(contacts().recordTable)))
        .toInt();
}

} // namespace sync_store
