#include "data/backup_file.h"

#include "data/data_error.h"
#include "data/database.h"
#include "data/disk_full_error.h"
#include "data/file_access.h"
#include "data/filter.h"
#include "data/keyed_connection.h"

#include <QFile>
#include <QFileDevice>
#include <cerrno>
#include <cstring>
#include <sqlite3.h>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace backupfile {

namespace {

constexpr qint64 kChunk = 4 * 1024 * 1024;
constexpr qint64 kCompareChunk = 256 * 1024;

bool syncHandle(int fd)
{
#ifdef Q_OS_WIN
    return ::_commit(fd) == 0;
#else
    return ::fsync(fd) == 0;
#endif
}

// Ends the read transaction that holds the lock, whatever happens in between.
class ReadLock {
public:
    explicit ReadLock(sqlite3 *db) : m_db(db)
    {
        if (sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw DataError(
                QStringLiteral("无法锁定数据文件：%1").arg(QString::fromUtf8(sqlite3_errmsg(m_db))));
        // The first read takes the shared lock (waiting out a writer within the busy
        // timeout) and rolls back a hot journal; it stays until the transaction ends.
        if (sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) !=
            SQLITE_OK) {
            const QString reason = QString::fromUtf8(sqlite3_errmsg(m_db));
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw DataError(QStringLiteral("无法锁定数据文件：%1").arg(reason));
        }
    }
    ~ReadLock() { sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr); }
    ReadLock(const ReadLock &) = delete;
    ReadLock &operator=(const ReadLock &) = delete;

private:
    sqlite3 *m_db;
};

// Written straight to the file's descriptor, so that a failure leaves its reason (a full
// disk above all) in errno.
bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
#ifdef Q_OS_WIN
        const int n = ::_write(fd, data, unsigned(std::min<qint64>(size, 1 << 30)));
#else
        const ssize_t n = ::write(fd, data, size_t(size));
#endif
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// The last system call's failure, as a full disk or another error.
[[noreturn]] void throwWriteError(const QFile &out)
{
    const bool full = file_access::noRoomLeft(errno);
    const QString message =
        QStringLiteral("无法写入备份 %1：%2").arg(out.fileName(), file_access::systemReason());
    if (full)
        throw DiskFullError(message);
    throw DataError(message);
}

// The data file as the engine holds it open, read as writeCopy reads it: through the
// engine's own file handle, never a second one.
sqlite3_file *engineFile(sqlite3 *db)
{
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        throw DataError(QStringLiteral("无法读取数据文件"));
    return file;
}

sqlite3_int64 engineFileSize(sqlite3_file *file)
{
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK)
        throw DataError(QStringLiteral("无法读取数据文件的大小"));
    return size;
}

void writeCopy(sqlite3 *db, QFile &out)
{
    // The bytes come through the engine's own file handle. A second handle on the data
    // file would be unsafe: closing it drops every POSIX lock this process holds on the
    // file, the engine's read lock among them.
    sqlite3_file *file = engineFile(db);
    const sqlite3_int64 size = engineFileSize(file);
    QByteArray buffer(int(std::min<qint64>(kChunk, std::max<qint64>(size, 1))), Qt::Uninitialized);
    for (sqlite3_int64 offset = 0; offset < size;) {
        const int n = int(std::min<qint64>(buffer.size(), size - offset));
        if (file->pMethods->xRead(file, buffer.data(), n, offset) != SQLITE_OK)
            throw DataError(QStringLiteral("读取数据文件出错"));
        if (!writeAll(out.handle(), buffer.constData(), n))
            throwWriteError(out);
        offset += n;
    }
    if (!syncHandle(out.handle()))
        throwWriteError(out);
}

// The open connection's handle, outside any transaction: what a backup reads through.
sqlite3 *idleHandle(Database &db)
{
    sqlite3 *handle = db.handle();
    if (!handle)
        throw DataError(QStringLiteral("数据文件没有打开"));
    if (!sqlite3_get_autocommit(handle))
        throw DataError(QStringLiteral("数据文件正在写入，无法备份"));
    return handle;
}

} // namespace

void copyDataFile(Database &db, const QString &destination)
{
    sqlite3 *handle = idleHandle(db);
    QFile out(destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw DataError(QStringLiteral("无法创建备份 %1：%2").arg(destination, out.errorString()));
    // The copy holds what the data file holds: only its owner reads it.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    try {
        const ReadLock lock(handle);
        writeCopy(handle, out);
    } catch (...) {
        out.close();
        out.remove();
        throw;
    }
    out.close();
}

bool holdsTheSameBytes(Database &db, const QString &path)
{
    sqlite3 *handle = idleHandle(db);
    QFile other(path);
    if (!other.open(QIODevice::ReadOnly))
        return false;
    const ReadLock lock(handle);
    sqlite3_file *file = engineFile(handle);
    const sqlite3_int64 size = engineFileSize(file);
    if (other.size() != size)
        return false;
    // A change rewrites the first page (the engine counts every commit there), so a
    // changed file usually differs in the first chunk already.
    QByteArray mine(int(std::min<qint64>(kCompareChunk, std::max<qint64>(size, 1))), Qt::Uninitialized);
    for (sqlite3_int64 offset = 0; offset < size;) {
        const int n = int(std::min<qint64>(mine.size(), size - offset));
        if (file->pMethods->xRead(file, mine.data(), n, offset) != SQLITE_OK)
            throw DataError(QStringLiteral("读取数据文件出错"));
        const QByteArray theirs = other.read(n);
        if (theirs.size() != n || std::memcmp(theirs.constData(), mine.constData(), size_t(n)) != 0)
            return false;
        offset += n;
    }
    return true;
}

QList<qint64> countRows(const QString &path, const QString &passphrase, const QStringList &tables)
{
    const auto fail = [&](const QString &reason) {
        return DataError(QStringLiteral("%1 无法打开：%2").arg(path, reason));
    };
    const keyed_connection::Opened opened =
        keyed_connection::open(keyed_connection::KeyedFile(path, passphrase), SQLITE_OPEN_READONLY);
    using Step = keyed_connection::Opened::Step;
    if (opened.failed == Step::Open || opened.failed == Step::Key)
        throw fail(opened.message.isEmpty() ? QStringLiteral("内存不足") : opened.message);
    if (!opened)
        throw fail(QStringLiteral("密码不对，或者它不是本程序的数据文件"));
    sqlite3 *db = opened.db.get();
    // One statement run to its single value; the table name is bound where it is a value.
    const auto single = [&](const QByteArray &sql, const QString &bound) {
        sqlite3_stmt *stmt = nullptr;
        const QByteArray name = bound.toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK ||
            (!bound.isNull() &&
             sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT) != SQLITE_OK) ||
            sqlite3_step(stmt) != SQLITE_ROW) {
            const QString reason = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(stmt);
            throw fail(reason);
        }
        const qint64 value = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        return value;
    };
    QList<qint64> counts;
    for (const QString &table : tables) {
        // A backup older than a notebook has no table of it (it gets one when it opens).
        const bool present =
            single("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE",
                   table) > 0;
        counts << (present
                       ? single(QStringLiteral("SELECT count(*) FROM %1").arg(sqlIdentifier(table)).toUtf8(),
                                QString())
                       : 0);
    }
    return counts;
}

} // namespace backupfile
