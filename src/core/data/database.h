#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class QTemporaryDir;
struct FilterExpr;
namespace search_index {
class TableIndex;
}
namespace keyed_connection {
struct KeyedFile;
struct Opened;
} // namespace keyed_connection

// One SQLCipher connection to the data file. Every statement goes through bound
// parameters; errors come back as DataError with a readable text.
//
// A Database belongs to the thread that opened it: only that thread uses it, closes it or
// destroys it. Work on another thread opens a connection of its own through
// keyed_connection::open (keyedFile() says what it needs) and never touches this one. A
// build with QELVAR_CHECK_THREADS (the sanitizer build sets it) stops the program, naming
// the file and the thread, when another thread uses the connection.

class Database {
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens the data file with the passphrase; creates a fresh file with all tables and
    // first rows when the path does not exist. Checks the key and the tables at once and
    // throws a DataError naming the path when anything is wrong; a file that fails the
    // checks is never written to. An older file is brought up to date in one transaction;
    // one that cannot be written opens for reading (isReadOnly), through a private copy
    // brought up to date when it is an older one.
    void open(const QString &path, const QString &passphrase);
    // Begins the slow first step of open() on another thread: the connection, the key's
    // derivation and the trial read. The next open() of the same file with the same key
    // takes that connection and goes on from there; any other open(), or a failed step,
    // opens as usual. For a caller with other work to do meanwhile (the window's controls).
    void openAhead(const QString &path, const QString &passphrase);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    QString path() const { return m_path; }
    // Open for reading only: the file or its folder cannot be written. readOnlyReason()
    // says why, naming the file.
    bool isReadOnly() const { return m_readOnly; }
    QString readOnlyReason() const { return m_readOnlyReason; }
    // Throws DataError with the reason when the file is open read-only: for the commands
    // that would change it, before they begin.
    void requireWritable() const;

    // Runs one statement with positional parameters (?); returns the rows changed.
    int exec(const QString &sql, const QVariantList &params = {});
    // Runs a query and returns all rows, each as a list of column values.
    QList<QVariantList> query(const QString &sql, const QVariantList &params = {});
    QVariant scalar(const QString &sql, const QVariantList &params = {});

    void beginTransaction();
    void commit();
    void rollback();
    // Runs work in a transaction, committed when it returns and rolled back when it
    // throws; inside an open transaction it just runs, so steps compose into one.
    void transaction(const std::function<void()> &work);

    // Writes a compacted copy of the open file, with the same key, to destination.
    void exportCompacted(const QString &destination);
    // The same with another key: the copy opens with key only.
    void exportCompacted(const QString &destination, const QString &key);
    // The same for work on another thread: a connection of its own to source writes the
    // copy, keyed with key; it stops with a DataError once cancelled is set.
    static void exportCompactedFile(const keyed_connection::KeyedFile &source, const QString &destination,
                                    const QString &key, const std::atomic<bool> &cancelled);
    // What a connection of another thread needs to open this file: the file the engine
    // reads, the key and the page size.
    keyed_connection::KeyedFile keyedFile() const;

    // Whether the existing file at path opens with the key (its first page decrypts and
    // reads). Creates nothing; writes only to play back the journal of a write a crash cut
    // off (a writable file only), as any opening would, so that such a file is not taken
    // for one keyed otherwise. Call it only while holding the file's instance lock.
    static bool keyOpens(const QString &path, const QString &key);

    // The row id of the last row inserted on this connection.
    qint64 lastInsertRowId() const;
    // The raw connection, for the benchmarks and the tests that compare with the engine.
    sqlite3 *handle() const
    {
        checkThread();
        return m_db;
    }
    // The last error of the engine in the user's words, naming the data file.
    QString lastError() const;

    // The in-memory search index of a table (data/search_index.h) over the named columns:
    // read in a worker thread on a connection of its own from now on, then kept exact by
    // the changes this connection reports. Nothing when it exists already.
    void prepareSearchIndex(const QString &table, const QStringList &columns);
    // The rows of the table that satisfy the condition, in row id order, when its index can
    // tell; nullopt when the engine has to answer, as it does while the index is being read
    // (never waited for).
    std::optional<std::vector<qint64>> indexedMatches(const QString &table, const FilterExpr &expr);
    // Whether the table's search index is being read now: a search would be answered by the
    // engine until it is in. Never waits.
    bool searchIndexLoading(const QString &table);
    // The matches of several conditions (table, condition), each as indexedMatches answers
    // it, the tables scanned side by side on threads of their own: a search of every
    // notebook takes as long as its largest one. Nothing for a condition the engine has to
    // answer.
    std::vector<std::optional<std::vector<qint64>>>
    indexedMatchesTogether(const std::vector<std::pair<QString, const FilterExpr *>> &conditions);
    // The rows (as indexedMatches gives them) in the engine's ORDER BY column [DESC], rowid,
    // when the table's index holds that column with values it compares as the engine does;
    // nullopt when the engine has to order them. With a limit, only the first that many.
    std::optional<std::vector<qint64>> indexedOrder(const QString &table, const std::vector<qint64> &ids,
                                                    int column, bool descending, size_t limit = SIZE_MAX);
    // The row ids in the temporary table temp.qelvar_matched (column id), for statements
    // that take a set of rows found outside the engine.
    void setMatchedIds(const std::vector<qint64> &ids);
    // A copy in memory of short columns of a table that grids show (the same kind of index),
    // read in a worker thread: a grid scrolled through many rows reads them from memory.
    void prepareDisplayIndex(const QString &table, const QList<int> &columns);
    // The value of a column of a row from that copy, as a view reads it (columnType a
    // ColumnType); false when the copy is not read yet or lacks the row or the column.
    bool displayValue(const QString &table, qint64 rowid, int column, int columnType, QVariant &value);
    // While one lives, the statements run change no column but this one (of the table they
    // change): the in-memory indexes that do not hold it need not read those rows again.
    class OnlyColumnChanges {
    public:
        OnlyColumnChanges(Database &db, int column) : m_db(db) { m_db.m_onlyColumn = column; }
        ~OnlyColumnChanges() { m_db.m_onlyColumn = -1; }
        OnlyColumnChanges(const OnlyColumnChanges &) = delete;
        OnlyColumnChanges &operator=(const OnlyColumnChanges &) = delete;

    private:
        Database &m_db;
    };
    // While one lives, the indexes being read in workers pause between their slices: this
    // connection answers what the user waits for (a search the index cannot answer yet)
    // with the cores to itself. Nests.
    class ForegroundWork {
    public:
        explicit ForegroundWork(Database &db) : m_count(db.m_foreground) { ++*m_count; }
        ~ForegroundWork() { --*m_count; }
        ForegroundWork(const ForegroundWork &) = delete;
        ForegroundWork &operator=(const ForegroundWork &) = delete;

    private:
        std::shared_ptr<std::atomic<int>> m_count;
    };
    // Drops the in-memory indexes when another connection has changed the file since they
    // were read (their change reports come from this connection only); the next use reads
    // them again. Views call it whenever they read their rows.
    void dropIndexesChangedElsewhere();
    // The row ids of the table whose integer column holds value, in the order given (an
    // ORDER BY list, empty for none; rowid breaks ties), as the engine would list them;
    // nullopt when the engine has to answer. A table asked this twice since it last
    // changed gets lists of every value's rows in one pass over the column's index, kept
    // until it changes again; an order the pass would have to sort for is left to the
    // engine.
    std::optional<QList<qint64>> idsWithValue(const QString &table, int column, const QString &order,
                                              qint64 value);
    // Waits until every index being read is in (for tests and benchmarks).
    void waitForIndexes();
    // The memory the search indexes hold, for the benchmarks.
    size_t searchIndexBytes() const;

private:
    friend class Statement;
    // The prepared statement cache: a statement is prepared once per connection.
    sqlite3_stmt *prepare(const QString &sql);
    void bind(sqlite3_stmt *stmt, const QVariantList &params);
    void check(int rc, const QString &what) const;
    // Stops the program when the calling thread is not the one that opened the connection
    // (in a build with QELVAR_CHECK_THREADS; nothing otherwise).
#ifdef QELVAR_CHECK_THREADS
    void checkThread() const;
#else
    void checkThread() const {}
#endif
    void verifySchema();
    void createFresh();
    void applyPragmas();
    void addMissingIndexes();
    void openFile(const QString &path, const QString &passphrase, const QString &forcedReadOnlyReason);
    void openUpgradedCopy(const QString &passphrase);
    void finalizeAll();
    void forgetKey();
    void dropSearchIndexes();
    struct ValueLists;
    ValueLists &valueLists(const QString &table);
    void readValueLists(ValueLists &lists, const QString &table);
    void forgetValueLists(const char *table);
    void readChangedRows(search_index::TableIndex &index, const QString &table);
    // The table's search index when it can answer now, its changed rows read; else null.
    search_index::TableIndex *answeringIndex(const QString &table);
    search_index::TableIndex *startIndex(const QString &table, const QList<int> &columns, bool display);
    static void noteChange(void *self, int op, const char *database, const char *table, long long rowid);
    struct Ahead;
    keyed_connection::Opened takeAhead(const QString &path, const QString &passphrase, int flags);
    void dropAhead();

    sqlite3 *m_db = nullptr;
    std::thread::id m_owner; // the thread that opened m_db
    QString m_path;
    QString m_passphrase;
    bool m_readOnly = false;
    QString m_readOnlyReason;
    struct StatementCache;
    std::unique_ptr<StatementCache> m_cache;
    // A read-only file from an older version is shown from a private copy brought up to
    // date (the file itself is never written); the copy lives while the file is open.
    std::unique_ptr<QTemporaryDir> m_upgradedCopy;
    int m_pageSize = 0;
    int m_onlyColumn = -1;
    // The ForegroundWork under way; the index readers hold it too.
    std::shared_ptr<std::atomic<int>> m_foreground = std::make_shared<std::atomic<int>>(0);
    qint64 m_dataVersion = -1; // the engine's data_version when the indexes were begun
    struct SearchIndexes;
    std::shared_ptr<SearchIndexes> m_indexes;              // made and deleted where the type is known
    std::vector<std::shared_ptr<ValueLists>> m_valueLists; // one per table asked; made where known
    std::unique_ptr<Ahead> m_ahead;
};

// One statement of the connection's cache with its parameters bound, read row by row.
// It is reset when it goes out of scope, so a cached statement never stays half-read,
// whatever throws in between.
class Statement {
public:
    // what: the failure's text ahead of the engine's message, as in "读取…失败".
    Statement(Database &db, const QString &sql, const QVariantList &params, const QString &what);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Steps to the next row: false after the last; a failure throws a DataError.
    bool next();
    int columnCount() const;
    qint64 int64(int column) const;
    // The column of the current row as the program's value; columnType is a ColumnType,
    // or -1 to take the value as it is stored.
    QVariant value(int column, int columnType = -1) const;

private:
    Database &m_db;
    sqlite3_stmt *m_stmt;
    QString m_what;
};
