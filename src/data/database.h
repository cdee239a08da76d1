#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// One SQLCipher connection to the data file. Every statement goes through bound
// parameters; errors come back as DataError with a readable text.
class Database {
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens the data file with the passphrase; creates a fresh file with all tables and
    // first rows when the path does not exist. Checks the key and the tables at once and
    // throws a DataError naming the path when anything is wrong; a file that fails the
    // checks is never written to.
    void open(const QString &path, const QString &passphrase);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    QString path() const { return m_path; }

    // Runs one statement with positional parameters (?); returns the rows changed.
    int exec(const QString &sql, const QVariantList &params = {});
    // Runs a query and returns all rows, each as a list of column values.
    QList<QVariantList> query(const QString &sql, const QVariantList &params = {});
    QVariant scalar(const QString &sql, const QVariantList &params = {});

    void beginTransaction();
    void commit();
    void rollback();

    // Writes a compacted copy of the open file, with the same key, to destination.
    void exportCompacted(const QString &destination);

    // The row id of the last row inserted on this connection.
    qint64 lastInsertRowId() const;
    // The raw connection, for the benchmarks and the tests that compare with the engine.
    sqlite3 *handle() const { return m_db; }
    QString lastError() const;

private:
    friend class Statement;
    // The prepared statement cache: a statement is prepared once per connection.
    sqlite3_stmt *prepare(const QString &sql);
    void bind(sqlite3_stmt *stmt, const QVariantList &params);
    void check(int rc, const QString &what) const;
    void verifySchema();
    void createFresh();
    void applyPragmas();
    void finalizeAll();

    sqlite3 *m_db = nullptr;
    QString m_path;
    QString m_passphrase;
    struct StatementCache;
    std::unique_ptr<StatementCache> m_cache;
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
