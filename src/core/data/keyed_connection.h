#pragma once

#include "data/secrets.h"

#include <QString>
#include <atomic>
#include <memory>

struct sqlite3;

// The one way a connection to a data file is opened and keyed: the window's Database,
// the opening ahead, the trial of a key, a worker's own connection (an index's reader,
// the whole-file check, the compaction) and a look into a backup all open through it.
namespace keyed_connection {

// Our page size, and the engine's default, which older files have.
constexpr int kPageSize = 4096;
constexpr int kOlderPageSize = 1024;

struct Close {
    void operator()(sqlite3 *db) const;
};
using Handle = std::unique_ptr<sqlite3, Close>;

// A data file and what opens it, for work on another thread that opens a connection of
// its own: the file the engine reads, its key (wiped when the last copy goes) and its
// page size (0 when not known).
struct KeyedFile {
    QString path;
    QString key;
    int pageSize = 0;

    KeyedFile(QString path, QString key, int pageSize = 0)
        : path(std::move(path)), key(std::move(key)), pageSize(pageSize)
    {
    }
    ~KeyedFile() { secrets::wipe(key); }
    KeyedFile(const KeyedFile &) = default;
    KeyedFile &operator=(const KeyedFile &) = default;
};

// What an opening gave: the connection, keyed, whose first read passed at pageSize; or
// nothing, with the step that failed and the engine's code (extended) and words for it.
struct Opened {
    enum class Step { Done, Open, Key, Read };
    Handle db;
    int pageSize = 0;
    Step failed = Step::Done;
    int code = 0;
    QString message;
    explicit operator bool() const { return db != nullptr; }
};

// Opens file.path with the engine's flags (SQLITE_OPEN_*), keys it, sets the busy timeout
// (how long a statement waits for another connection's lock) and reads its first page:
// at file.pageSize when known, else at ours and then at older files' (a wrong key fails
// both, and is derived once). A file held or unreadable is not tried at the second size.
// The key is never kept beyond the call.
Opened open(const KeyedFile &file, int flags, int busyTimeoutMs = 5000);

// Makes the engine's long statements on db (a whole-file check, a compacted copy) stop
// with SQLITE_INTERRUPT once cancelled is set; it must outlive their run.
void stopWhen(sqlite3 *db, const std::atomic<bool> &cancelled);

} // namespace keyed_connection
