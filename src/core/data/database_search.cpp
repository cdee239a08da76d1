// The engine's side of the in-memory search indexes: reading the tables into them, on a
// connection of a worker thread and, for changed rows, on the window's own.
#include "data/chinese_order.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/filter.h"
#include "data/indexed_filter.h"
#include "data/keyed_connection.h"
#include "data/schema.h"
#include "data/search_index.h"

#include <QDate>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <future>
#include <optional>
#include <thread>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

using search_index::Snapshot;
using search_index::TableIndex;

struct Database::SearchIndexes {
    struct Entry {
        QString table;
        QByteArray name;      // as the engine reports it
        bool display = false; // the grids' copy, not a search index
        std::unique_ptr<TableIndex> index;
        // Set by the readers once every row is read: only the joining of the halves is left.
        std::shared_ptr<std::atomic<bool>> rowsRead = std::make_shared<std::atomic<bool>>(false);
    };
    std::vector<Entry> tables;

    Entry *find(const QString &table, bool display)
    {
        for (Entry &e : tables) {
            if (e.display == display && e.table.compare(table, Qt::CaseInsensitive) == 0)
                return &e;
        }
        return nullptr;
    }
};

namespace {

// Rows read in one go by the worker: each slice is its own read, so a save of the window
// waits for one slice at the most, never for the whole table.
constexpr int kSlice = 2048;
// Tables with fewer row ids than this are read on the window's own connection.
constexpr qint64 kReadHere = 4000;
// Rows made room for at once in a snapshot's per-row lists.
constexpr qint64 kMostRowsReserved = 1 << 21;
// Tables with more row ids than this are read in two halves at once.
constexpr qint64 kReadInHalves = 20000;

// The statement's current row into the snapshot: row id first, then the columns.
void appendRow(sqlite3_stmt *stmt, Snapshot &snapshot, std::vector<Snapshot::Value> &values)
{
    for (size_t i = 0; i < values.size(); ++i) {
        const int column = int(i) + 1;
        Snapshot::Value &v = values[i];
        v = {};
        switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_NULL:
            continue;
        case SQLITE_INTEGER:
            v.storage = Snapshot::Value::Integer;
            v.integer = sqlite3_column_int64(stmt, column);
            break;
        case SQLITE_FLOAT:
            v.storage = Snapshot::Value::Real;
            break;
        case SQLITE_TEXT:
            v.storage = Snapshot::Value::Text;
            break;
        default:
            v.storage = Snapshot::Value::Blob;
            break;
        }
        // The text form, as the like and pinyin functions read the value.
        v.text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        v.length = size_t(sqlite3_column_bytes(stmt, column));
        if (!v.text)
            v.text = "";
    }
    snapshot.append(sqlite3_column_int64(stmt, 0), values.data());
}

QString selectColumns(const TableDef &def, const QList<int> &columns)
{
    QStringList names;
    for (const int c : columns) {
        names << sqlIdentifier(c >= search_index::kSortKeys
                                   ? schema::sortKeyColumn(def.columns.at(c - search_index::kSortKeys).name)
                                   : def.columns.at(c).name);
    }
    return QStringLiteral("SELECT rowid, %1 FROM %2")
        .arg(names.join(QStringLiteral(", ")), sqlIdentifier(def.name));
}

// Between two slices, a reader waits while the window's connection does work the user
// waits for (ForegroundWork): its answer is not slowed by readers on the same cores.
void waitForForeground(const std::atomic<int> &foreground, const std::atomic<bool> &cancelled)
{
    while (foreground.load() > 0 && !cancelled)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// Runs in a worker: a read-only connection of its own with a small page cache (the
// snapshot is the copy the searches read; the table's pages need not stay), the rows with
// ids after `after` (up to `upTo`, when given) read in slices.
std::shared_ptr<Snapshot> readRows(const keyed_connection::KeyedFile &file, const TableDef &def,
                                   const QList<int> &columns, qint64 after, std::optional<qint64> upTo,
                                   qint64 expectedRows, const std::atomic<int> &foreground,
                                   const std::atomic<bool> &cancelled)
{
    // The key's derivation is a slice's worth of work too.
    waitForForeground(foreground, cancelled);
    const keyed_connection::Opened opened =
        keyed_connection::open(file, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    sqlite3 *db = opened.db.get();
    if (!opened || sqlite3_exec(db, "PRAGMA cache_size = -1024", nullptr, nullptr, nullptr) != SQLITE_OK)
        return nullptr;
    const QString bound = upTo ? QStringLiteral(" AND rowid <= %1").arg(*upTo) : QString();
    const QByteArray sql =
        (selectColumns(def, columns) +
         QStringLiteral(" WHERE rowid > ?%1 ORDER BY rowid LIMIT %2").arg(bound).arg(kSlice))
            .toUtf8();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
        return nullptr;
    auto snapshot = std::make_shared<Snapshot>(def, columns);
    // Row ids may have gaps: the estimate only spares the lists' growth, and is bounded.
    snapshot->reserve(size_t(std::clamp<qint64>(expectedRows, 0, kMostRowsReserved)));
    std::vector<Snapshot::Value> values(size_t(columns.size()));
    sqlite3_int64 last = after;
    for (;;) {
        waitForForeground(foreground, cancelled);
        if (cancelled) {
            sqlite3_finalize(stmt);
            return nullptr;
        }
        sqlite3_bind_int64(stmt, 1, last);
        int rows = 0;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            appendRow(stmt, *snapshot, values);
            last = sqlite3_column_int64(stmt, 0);
            ++rows;
        }
        sqlite3_reset(stmt);
        if (rc != SQLITE_DONE) {
            sqlite3_finalize(stmt);
            return nullptr;
        }
        if (rows < kSlice)
            break;
    }
    sqlite3_finalize(stmt);
    return snapshot;
}

// Runs in the worker: a large table is read in two halves by row id, the upper one on a
// thread of its own, and put together; most of the time goes to decrypting and decoding
// pages, which the two halves do on both cores. The halves are a fork–join inside this
// call, not background work of their own (base/background_work.h).
std::shared_ptr<Snapshot> readTable(const keyed_connection::KeyedFile &file, const TableDef &def,
                                    const QList<int> &columns, qint64 lastRowid,
                                    const std::atomic<int> &foreground, const std::atomic<bool> &cancelled,
                                    std::atomic<bool> &rowsRead)
{
    constexpr qint64 first = std::numeric_limits<qint64>::min();
    std::shared_ptr<Snapshot> snapshot;
    if (lastRowid < kReadInHalves) {
        snapshot = readRows(file, def, columns, first, std::nullopt, lastRowid, foreground, cancelled);
    } else {
        const qint64 middle = lastRowid / 2;
        auto upper = std::async(std::launch::async, [&] {
            return readRows(file, def, columns, middle, std::nullopt, lastRowid - middle, foreground,
                            cancelled);
        });
        snapshot = readRows(file, def, columns, first, middle, middle, foreground, cancelled);
        std::shared_ptr<Snapshot> rest = upper.get();
        if (!snapshot || !rest)
            return nullptr;
        rowsRead = true;
        snapshot->appendRows(std::move(*rest));
    }
    if (!snapshot)
        return nullptr;
    snapshot->finish();
#ifdef __GLIBC__
    // The readers' connections, page caches and grown buffers were freed in the allocator's
    // arenas, where they would stay resident; give them back.
    malloc_trim(0);
#endif
    return snapshot;
}

} // namespace

void Database::prepareSearchIndex(const QString &table, const QStringList &columns)
{
    if (!m_db || (m_indexes && m_indexes->find(table, false)))
        return;
    const TableDef *def = schema::table(table);
    if (!def)
        throw DataError(QStringLiteral("没有数据表“%1”").arg(table));
    QList<int> indexes;
    for (const QString &name : columns) {
        for (int c = 0; c < def->columns.size(); ++c) {
            const QString &column = def->columns.at(c).name;
            int index = -1;
            if (column.compare(name, Qt::CaseInsensitive) == 0)
                index = c;
            else if (schema::sortKeyColumn(column).compare(name, Qt::CaseInsensitive) == 0 &&
                     !chinese_order::keyColumn(def->name, column).isEmpty())
                index = search_index::sortKeyOf(c);
            if (index >= 0 && !indexes.contains(index))
                indexes << index;
        }
    }
    startIndex(def->name, indexes, false);
}

void Database::prepareDisplayIndex(const QString &table, const QList<int> &columns)
{
    if (!m_db || (m_indexes && m_indexes->find(table, true)))
        return;
    startIndex(table, columns, true);
}

TableIndex *Database::startIndex(const QString &table, const QList<int> &columns, bool display)
{
    const TableDef *def = schema::table(table);
    if (!def)
        throw DataError(QStringLiteral("没有数据表“%1”").arg(table));
    if (!m_indexes)
        m_indexes = std::make_shared<SearchIndexes>();
    if (m_indexes->tables.empty())
        m_dataVersion = scalar(QStringLiteral("PRAGMA data_version")).toLongLong();
    SearchIndexes::Entry entry{def->name, def->name.toUtf8(), display,
                               std::make_unique<TableIndex>(*def, columns)};
    // A small table is read here at once: a connection of the worker's own would cost the
    // key's derivation (some 45 ms), more than reading the table.
    const qint64 lastRowid =
        scalar(QStringLiteral("SELECT coalesce(max(rowid), 0) FROM %1").arg(sqlIdentifier(def->name)))
            .toLongLong();
    if (lastRowid < kReadHere) {
        auto snapshot = std::make_shared<Snapshot>(*def, columns);
        sqlite3_stmt *stmt = prepare(selectColumns(*def, columns) + QStringLiteral(" ORDER BY rowid"));
        std::vector<Snapshot::Value> values(size_t(columns.size()));
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            appendRow(stmt, *snapshot, values);
        sqlite3_reset(stmt);
        check(rc == SQLITE_DONE ? SQLITE_OK : rc, QStringLiteral("读取数据表“%1”失败").arg(def->name));
        snapshot->finish();
        entry.index->adopt(std::move(snapshot));
        m_indexes->tables.push_back(std::move(entry));
        return m_indexes->tables.back().index.get();
    }
    entry.index->build([file = keyedFile(), def, columns, lastRowid, foreground = m_foreground,
                        rowsRead = entry.rowsRead](const std::atomic<bool> &cancelled) {
        return readTable(file, *def, columns, lastRowid, *foreground, cancelled, *rowsRead);
    });
    m_indexes->tables.push_back(std::move(entry));
    return m_indexes->tables.back().index.get();
}

void Database::noteChange(void *self, int, const char *database, const char *table, long long rowid)
{
    auto *db = static_cast<Database *>(self);
    if (std::strcmp(database, "main") != 0)
        return;
    db->forgetValueLists(table);
    if (!db->m_indexes)
        return;
    for (SearchIndexes::Entry &e : db->m_indexes->tables) {
        if (qstricmp(e.name.constData(), table) != 0)
            continue;
        if (db->m_onlyColumn >= 0 && !e.index->columns().contains(db->m_onlyColumn))
            continue;
        e.index->noteChange(rowid);
    }
}

void Database::readChangedRows(TableIndex &index, const QString &table)
{
    QList<qint64> ids = index.takeChanged();
    std::sort(ids.begin(), ids.end());
    setMatchedIds(std::vector<qint64>(ids.begin(), ids.end()));
    const TableDef &def = *schema::table(table);
    Snapshot fresh(def, index.columns());
    sqlite3_stmt *stmt =
        prepare(selectColumns(def, index.columns()) +
                QStringLiteral(" WHERE rowid IN (SELECT id FROM temp.qelvar_matched) ORDER BY rowid"));
    std::vector<Snapshot::Value> values(size_t(index.columns().size()));
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        appendRow(stmt, fresh, values);
    sqlite3_reset(stmt);
    check(rc == SQLITE_DONE ? SQLITE_OK : rc, QStringLiteral("读取数据表“%1”失败").arg(table));
    index.replaceRows(ids, fresh);
}

TableIndex *Database::answeringIndex(const QString &table)
{
    SearchIndexes::Entry *entry = m_indexes ? m_indexes->find(table, false) : nullptr;
    if (!entry || !m_db)
        return nullptr;
    TableIndex &index = *entry->index;
    // A build under way is never waited for: until it is in, the engine answers (reading
    // the whole table takes about as long as the engine's answer, longer on a busy
    // machine), and the build goes on behind.
    if (!index.isBuilt()) {
        // Once every row is read only the halves' joining is left, shorter than the engine's
        // answer and not paused by it: then the index is waited for.
        if (*entry->rowsRead)
            index.waitUntilBuilt();
        else
            index.adoptIfDone();
        if (!index.isBuilt())
            return nullptr;
    }
    try {
        if (index.hasPendingChanges())
            readChangedRows(index, entry->table);
    } catch (const DataError &) {
        // The engine answers, and will say what is wrong.
        return nullptr;
    }
    return &index;
}

std::optional<std::vector<qint64>> Database::indexedMatches(const QString &table, const FilterExpr &expr)
{
    dropIndexesChangedElsewhere();
    TableIndex *index = answeringIndex(table);
    if (!index)
        return std::nullopt;
    const auto found = index->match(expr);
    if (!found)
        return std::nullopt;
    return std::vector<qint64>(found->begin(), found->end());
}

bool Database::searchIndexLoading(const QString &table)
{
    SearchIndexes::Entry *entry = m_indexes ? m_indexes->find(table, false) : nullptr;
    if (!entry || !m_db)
        return false;
    entry->index->adoptIfDone();
    return !entry->index->isBuilt() && entry->index->isBuilding();
}

std::vector<std::optional<std::vector<qint64>>>
Database::indexedMatchesTogether(const std::vector<std::pair<QString, const FilterExpr *>> &conditions)
{
    std::vector<std::optional<std::vector<qint64>>> out(conditions.size());
    dropIndexesChangedElsewhere();
    // Made ready here, on the connection's thread; then only read.
    std::vector<TableIndex *> indexes;
    std::vector<std::vector<size_t>> asked; // per index, the conditions it answers
    for (size_t i = 0; i < conditions.size(); ++i) {
        TableIndex *index = answeringIndex(conditions[i].first);
        if (!index)
            continue;
        const auto at = std::find(indexes.begin(), indexes.end(), index);
        if (at == indexes.end()) {
            indexes.push_back(index);
            asked.push_back({i});
        } else {
            asked[size_t(at - indexes.begin())].push_back(i);
        }
    }
    // One thread per table: an index's matching keeps a copy of its changed rows when first
    // asked, which two threads must not make at once.
    auto answer = [&](size_t k) {
        for (const size_t i : asked[k]) {
            if (auto found = indexes[k]->match(*conditions[i].second))
                out[i] = std::vector<qint64>(found->begin(), found->end());
        }
    };
    std::vector<std::future<void>> others;
    for (size_t k = 1; k < indexes.size(); ++k)
        others.push_back(std::async(std::launch::async, answer, k));
    std::exception_ptr failure;
    try {
        if (!indexes.empty())
            answer(0);
    } catch (...) {
        failure = std::current_exception();
    }
    for (auto &f : others) {
        try {
            f.get();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    return out;
}

std::optional<std::vector<qint64>> Database::indexedOrder(const QString &table,
                                                          const std::vector<qint64> &ids, int column,
                                                          bool descending, size_t limit)
{
    SearchIndexes::Entry *entry = m_indexes ? m_indexes->find(table, false) : nullptr;
    if (!entry || !m_db || !entry->index->isBuilt())
        return std::nullopt;
    return entry->index->ordered(ids, column, descending, limit);
}

bool Database::displayValue(const QString &table, qint64 rowid, int column, int columnType, QVariant &value)
{
    SearchIndexes::Entry *entry = m_indexes ? m_indexes->find(table, true) : nullptr;
    if (!entry || !m_db)
        return false;
    TableIndex &index = *entry->index;
    if (!index.isBuilt()) {
        // Never waited for: until it is read the rows come from the engine.
        index.adoptIfDone();
        if (!index.isBuilt())
            return false;
    }
    if (index.hasPendingChanges()) {
        try {
            readChangedRows(index, entry->table);
        } catch (const DataError &) {
            return false;
        }
    }
    std::string_view text;
    bool null = false;
    if (!index.lookup(rowid, column, text, null))
        return false;
    if (null) {
        value = QVariant();
        return true;
    }
    const QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    if (columnType == int(ColumnType::Date)) {
        const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
        value = d.isValid() ? QVariant(d) : QVariant(s);
    } else {
        value = s;
    }
    return true;
}

std::optional<std::vector<qint64>> searchIndexMatches(Database &db, const QString &table,
                                                      const CompiledFilter &filter)
{
    if (!filter.hasPattern || !filter.expr)
        return std::nullopt;
    return db.indexedMatches(table, *filter.expr);
}

void readMatchedRows(Database &db, CompiledFilter &filter, const std::vector<qint64> &found)
{
    db.setMatchedIds(found);
    filter.where = QStringLiteral("rowid IN (SELECT id FROM temp.qelvar_matched)");
    filter.params.clear();
}

bool answerFromSearchIndex(Database &db, const QString &table, CompiledFilter &filter)
{
    const auto found = searchIndexMatches(db, table, filter);
    if (!found)
        return false;
    readMatchedRows(db, filter, *found);
    return true;
}

void Database::setMatchedIds(const std::vector<qint64> &ids)
{
    exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS qelvar_matched(id INTEGER PRIMARY KEY)"));
    // A savepoint nests inside a transaction already open and is one outside it.
    exec(QStringLiteral("SAVEPOINT qelvar_matched"));
    try {
        exec(QStringLiteral("DELETE FROM temp.qelvar_matched"));
        sqlite3_stmt *insert =
            prepare(QStringLiteral("INSERT OR IGNORE INTO temp.qelvar_matched(id) VALUES (?)"));
        for (const qint64 id : ids) {
            sqlite3_bind_int64(insert, 1, id);
            const int rc = sqlite3_step(insert);
            sqlite3_reset(insert);
            if (rc != SQLITE_DONE)
                check(rc, QStringLiteral("搜索失败"));
        }
        exec(QStringLiteral("RELEASE qelvar_matched"));
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK TO qelvar_matched; RELEASE qelvar_matched", nullptr, nullptr, nullptr);
        throw;
    }
}

size_t Database::searchIndexBytes() const
{
    size_t total = 0;
    if (m_indexes) {
        for (const SearchIndexes::Entry &e : m_indexes->tables)
            total += e.index->bytes();
    }
    return total;
}

void Database::dropIndexesChangedElsewhere()
{
    if (!m_db || !m_indexes || m_indexes->tables.empty())
        return;
    if (scalar(QStringLiteral("PRAGMA data_version")).toLongLong() != m_dataVersion)
        dropSearchIndexes();
}

void Database::waitForIndexes()
{
    if (m_indexes) {
        for (SearchIndexes::Entry &e : m_indexes->tables)
            e.index->waitUntilBuilt();
    }
}

void Database::dropSearchIndexes()
{
    // Each index waits for its worker, which stops at the next slice.
    m_indexes.reset();
}
