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
    // Open for reading only: the file or its folder cannot be written. readOnlyReason()
    // says why, naming the file.
    bool isReadOnly() const { return m_readOnly; }
    QString readOnlyReason() const { return m_readOnlyReason; }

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

    // The prepared statement cache: a statement is prepared once per connection.
    sqlite3_stmt *prepare(const QString &sql);
    void bind(sqlite3_stmt *stmt, const QVariantList &params);
    sqlite3 *handle() const { return m_db; }
    // The last error of the engine in the user's words, naming the data file.
    QString lastError() const;

private:
    void check(int rc, const QString &what) const;
    void verifySchema();
    void createFresh();
    void applyPragmas();
    void finalizeAll();

    sqlite3 *m_db = nullptr;
    QString m_path;
    QString m_passphrase;
    bool m_readOnly = false;
    QString m_readOnlyReason;
    struct StatementCache;
    std::unique_ptr<StatementCache> m_cache;
};

// Reads one column of the current row of a stepped statement as the program's value.
QVariant columnValue(sqlite3_stmt *stmt, int column, int columnType);
