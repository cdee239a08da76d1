/*
 * Opens an SQLite connection, hands it the key and proves both with a first read, trying a second
 * page size when the first fails and the size is unknown. Until that read passes, the raw handle
 * belongs to open(), and each failing path goes through failure(), which closes it; after that the
 * returned Handle owns it.
 */
#include "data/keyed_connection.h"

#include <QFile>
#include <atomic>
#include <sqlite3.h>

namespace keyed_connection {

void Close::operator()(sqlite3 *db) const
{
    // sqlite3_close refuses while statements are unfinalized, so they must be finalized before the
    // handle goes.
    sqlite3_close(db);
}

namespace {

// Failures that another page size cannot mend: the file is held by a writer, cannot be
// read, or has a journal only a writer can play back.
bool sizeDoesNotMatter(int code)
{
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
        return true;
    default:
        return false;
    }
}

// Copies the message before closing, because its memory belongs to the connection. A null db is
// allowed.
Opened failure(Opened::Step step, sqlite3 *db, int code)
{
    Opened out;
    out.failed = step;
    out.code = code;
    if (db)
        out.message = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_close(db);
    return out;
}

} // namespace

Opened open(const KeyedFile &file, int flags, int busyTimeoutMs)
{
    const QByteArray nativePath = QFile::encodeName(file.path);
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(nativePath.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK)
        return failure(Opened::Step::Open, db, rc);
    sqlite3_extended_result_codes(db, 1);
    {
        const secrets::Bytes key(file.key);
        if (sqlite3_key(db, key.data(), int(key.size())) != SQLITE_OK)
            return failure(Opened::Step::Key, db, sqlite3_extended_errcode(db));
    }
    // Set before the first read, so that this read already waits for a lock.
    sqlite3_busy_timeout(db, busyTimeoutMs);
    int code = SQLITE_OK;
    for (const int pageSize : {kPageSize, kOlderPageSize}) {
        const int size = file.pageSize > 0 ? file.pageSize : pageSize;
        const QByteArray pragma = "PRAGMA cipher_page_size = " + QByteArray::number(size);
        // The page size has to be set before anything is read. The count makes the engine read and
        // decrypt the first page, which is where a wrong key or size shows.
        if (sqlite3_exec(db, pragma.constData(), nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK) {
            Opened out;
            out.db.reset(db);
            out.pageSize = size;
            return out;
        }
        code = sqlite3_extended_errcode(db);
        // A known size gets one try only.
        if (file.pageSize > 0 || sizeDoesNotMatter(code))
            break;
    }
    return failure(Opened::Step::Read, db, code);
}

// The handler keeps the flag's address and only loads it; the const is dropped just to pass
// through the void pointer. A connection has one progress handler, so a later call replaces this
// one.
void stopWhen(sqlite3 *db, const std::atomic<bool> &cancelled)
{
    // Every thousand steps of the engine's machine: a check reads a page in fewer.
    sqlite3_progress_handler(
        db, 1000, [](void *flag) { return static_cast<const std::atomic<bool> *>(flag)->load() ? 1 : 0; },
        const_cast<std::atomic<bool> *>(&cancelled));
}

} // namespace keyed_connection
