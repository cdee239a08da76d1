#include "data/database.h"

#include "data/added_columns.h"
#include "data/backup_file.h"
#include "data/chinese_order.h"
#include "data/copy_folder.h"
#include "data/data_error.h"
#include "data/disk_full_error.h"
#include "data/engine_messages.h"
#include "data/file_access.h"
#include "data/filter.h"
#include "data/keyed_connection.h"
#include "data/like_function.h"
#include "data/migration.h"
#include "data/pinyin.h"
#include "data/schema.h"
#include "data/secrets.h"
#include "data/structure_check.h"

#include "base/background_work.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <sqlite3.h>
#include <thread>

namespace {

// Pages of 4 KiB instead of the engine's 1 KiB default: every page is decrypted and its
// HMAC checked on its own, and with 1 KiB pages that work per page, the overflow pages of
// rows longer than a page and the reads from the file made a scan of the contacts several
// times slower. Files written with the default still open, and a compaction converts them.
constexpr int kCipherPageSize = keyed_connection::kPageSize;

// The checks the engine's LIKE makes before it matches: the pattern's length and a
// one-character escape. False when the call is answered already (an error, or NULL for a
// NULL escape).
bool checkPatternAndEscape(sqlite3_context *context, sqlite3_value *pattern, sqlite3_value *escapeValue,
                           unsigned &escape)
{
    sqlite3 *db = sqlite3_context_db_handle(context);
    if (sqlite3_value_bytes(pattern) > sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
        sqlite3_result_error(context, "LIKE or GLOB pattern too complex", -1);
        return false;
    }
    escape = 0;
    if (!escapeValue)
        return true;
    const unsigned char *e = sqlite3_value_text(escapeValue);
    if (!e)
        return false;
    if (!likeEscape(e, escape)) {
        sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
        return false;
    }
    return true;
}

// One text value against an analysed pattern; the value is not NULL.
bool valueMatches(const LikeAnalysis &like, sqlite3_value *value)
{
    if (likeWantsBytes(like)) {
        // The bytes as they lie in the row: asking for text would copy every value to
        // end it with a zero byte.
        const char *bytes = static_cast<const char *>(sqlite3_value_blob(value));
        const int length = sqlite3_value_bytes(value);
        return likeMatchesBytes(like, bytes, size_t(length));
    }
    const unsigned char *text = sqlite3_value_text(value);
    return text && likeMatchesText(like, text);
}

void likeFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    const unsigned char *pattern = sqlite3_value_text(argv[0]);
    unsigned escape = 0;
    if (!checkPatternAndEscape(context, argv[0], argc == 3 ? argv[2] : nullptr, escape))
        return;
    if (!pattern || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return;
    sqlite3_result_int(context, valueMatches(analysedLike(pattern, escape), argv[1]) ? 1 : 0);
}

// qelvar_like_any(pattern, escape, column...): the columns' likes of one pattern joined by
// or, with or's answer: 1 when one matches, else NULL when one is NULL, else 0.
void likeAnyFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (argc < 3) {
        sqlite3_result_error(context, "qelvar_like_any needs a pattern, an escape and a column", -1);
        return;
    }
    const unsigned char *pattern = sqlite3_value_text(argv[0]);
    unsigned escape = 0;
    if (!checkPatternAndEscape(context, argv[0], argv[1], escape))
        return;
    if (!pattern)
        return;
    const LikeAnalysis &like = analysedLike(pattern, escape);
    bool sawNull = false;
    for (int i = 2; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sawNull = true;
        } else if (valueMatches(like, argv[i])) {
            sqlite3_result_int(context, 1);
            return;
        }
    }
    if (!sawNull)
        sqlite3_result_int(context, 0);
}

} // namespace

void installLikeFunction(sqlite3 *db)
{
    for (int args : {2, 3})
        sqlite3_create_function_v2(db, "like", args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   likeFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "qelvar_like_any", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               likeAnyFunction, nullptr, nullptr, nullptr);
}

struct Database::StatementCache {
    QHash<QString, sqlite3_stmt *> statements;
};

namespace {

int openFlags(bool readOnly)
{
    // Attached files take the main file's flags: without CREATE the compacted copy of an
    // existing file could not be written. Whether the main file is new is decided before.
    return (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
           SQLITE_OPEN_FULLMUTEX;
}

// Throws the last error of the connection to the file at path after what: a
// DiskFullError when the disk was full, otherwise a DataError.
[[noreturn]] void throwEngineError(sqlite3 *handle, const QString &path, const QString &what)
{
    const QString message = QStringLiteral("%1：%2").arg(
        what, handle ? engine_messages::describe(sqlite3_extended_errcode(handle),
                                                 QString::fromUtf8(sqlite3_errmsg(handle)), path)
                     : QString());
    // The disk was full: said by the code, or, from inside an SQL function
    // (sqlcipher_export), only by the engine's words for that code.
    if (handle && ((sqlite3_extended_errcode(handle) & 0xff) == SQLITE_FULL ||
                   qstrcmp(sqlite3_errmsg(handle), sqlite3_errstr(SQLITE_FULL)) == 0))
        throw DiskFullError(message);
    throw DataError(message);
}

// One statement of text with its parameters on a connection outside any Database: the
// compacted copy's, whose key must stay in no statement cache.
void runOn(sqlite3 *db, const QString &path, const QString &sql, const QList<QByteArray> &params = {})
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr);
    for (int i = 0; rc == SQLITE_OK && i < params.size(); ++i)
        rc =
            sqlite3_bind_text(stmt, i + 1, params.at(i).constData(), int(params.at(i).size()), SQLITE_STATIC);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        throwEngineError(db, path, QStringLiteral("数据操作失败"));
}

// sqlcipher_export writes every table, index and row of db's file into a new file keyed
// with the key given: a compacted copy that opens like the original, or with the new key.
void exportCompactedOn(sqlite3 *db, const QString &path, const QString &destination, const QString &key)
{
    secrets::Bytes keyBytes(key);
    runOn(db, path, QStringLiteral("ATTACH DATABASE ? AS compacted KEY ?"),
          {destination.toUtf8(), keyBytes.bytes()});
    try {
        // The copy gets our page size whatever the original had.
        runOn(db, path, QStringLiteral("PRAGMA compacted.cipher_page_size = %1").arg(kCipherPageSize));
        runOn(db, path, QStringLiteral("SELECT sqlcipher_export('compacted')"));
    } catch (...) {
        sqlite3_exec(db, "DETACH DATABASE compacted", nullptr, nullptr, nullptr);
        throw;
    }
    runOn(db, path, QStringLiteral("DETACH DATABASE compacted"));
}

#ifdef QELVAR_CHECK_THREADS
// The name of the calling thread, for the thread check's message.
QString threadName()
{
    const QString name = QThread::currentThread()->objectName();
    const auto id = std::hash<std::thread::id>()(std::this_thread::get_id());
    return QStringLiteral("%1 (%2)").arg(name.isEmpty() ? QStringLiteral("unnamed") : name).arg(id);
}
#endif

} // namespace

[[noreturn]] static void throwLastError(const Database &db, const QString &what)
{
    throwEngineError(db.handle(), db.path(), what);
}

struct Database::Ahead {
    QString path;
    QString passphrase;
    int flags = 0;
    BackgroundWork<keyed_connection::Opened> connection{QStringLiteral("opening ahead")};
};

Database::Database() : m_cache(std::make_unique<StatementCache>()) {}

Database::~Database()
{
    close();
    dropAhead();
}

void Database::openAhead(const QString &path, const QString &passphrase)
{
    dropAhead();
    // A new file is made by the opening itself.
    if (!QFileInfo::exists(path))
        return;
    auto ahead = std::make_unique<Ahead>();
    ahead->path = path;
    ahead->passphrase = passphrase;
    ahead->flags = openFlags(!file_access::unwritableReason(path).isEmpty());
    // No error text: a failure is met again, and reported, by the usual opening.
    ahead->connection.start([file = keyed_connection::KeyedFile(path, passphrase), flags = ahead->flags](
                                const std::atomic<bool> &) { return keyed_connection::open(file, flags); });
    m_ahead = std::move(ahead);
}

keyed_connection::Opened Database::takeAhead(const QString &path, const QString &passphrase, int flags)
{
    if (!m_ahead)
        return {};
    const bool fits = m_ahead->path == path && m_ahead->passphrase == passphrase && m_ahead->flags == flags;
    keyed_connection::Opened opened;
    try {
        opened = m_ahead->connection.take();
    } catch (...) {
        // Opened again, and reported, by the usual opening.
    }
    secrets::wipe(m_ahead->passphrase);
    m_ahead.reset();
    if (!fits)
        opened = {};
    return opened;
}

void Database::dropAhead()
{
    if (m_ahead)
        takeAhead(QString(), QString(), -1);
}

#ifdef QELVAR_CHECK_THREADS
void Database::checkThread() const
{
    if (m_db && m_owner != std::this_thread::get_id())
        qFatal("The connection to %s was used on the thread %s; it belongs to the thread that opened it",
               qPrintable(m_path), qPrintable(threadName()));
}
#endif

keyed_connection::KeyedFile Database::keyedFile() const
{
    checkThread();
    if (!m_db)
        throw DataError(QStringLiteral("数据文件没有打开"));
    // The file the engine reads: a private copy for an older read-only file.
    return keyed_connection::KeyedFile(QString::fromUtf8(sqlite3_db_filename(m_db, "main")), m_passphrase,
                                       m_pageSize);
}

QString Database::lastError() const
{
    if (!m_db)
        return QString();
    return engine_messages::describe(sqlite3_extended_errcode(m_db), QString::fromUtf8(sqlite3_errmsg(m_db)),
                                     m_path);
}

void Database::check(int rc, const QString &what) const
{
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW)
        return;
    throwLastError(*this, what);
}

void Database::open(const QString &path, const QString &passphrase)
{
    openFile(path, passphrase, QString());
}

void Database::openFile(const QString &path, const QString &passphrase, const QString &forcedReadOnlyReason)
{
    close();
    const bool fresh = !QFileInfo::exists(path);
    const QString label = QStringLiteral("数据文件 %1").arg(path);
    if (fresh && !QFileInfo(QFileInfo(path).absolutePath()).isDir())
        throw DataError(QStringLiteral("%1 无法创建：文件夹不存在").arg(label));

    // A file that cannot be written is opened for reading: the user still sees the data,
    // and no write is tried that could only fail.
    const QString readOnlyReason = !forcedReadOnlyReason.isEmpty() ? forcedReadOnlyReason
                                   : fresh                         ? QString()
                                                                   : file_access::unwritableReason(path);
    const bool readOnly = !readOnlyReason.isEmpty();
    if (fresh)
        file_access::createPrivateFile(path, QStringLiteral("数据文件"));
    const int flags = openFlags(readOnly);
    // A connection begun ahead has passed the key and the trial read already. Otherwise
    // the page size, which an encrypted file does not show, is tried: ours first, then the
    // engine's default of older files, with the key derived once. A copy of the program
    // that is writing the file holds it for a moment: the trial read waits for it like
    // every later statement.
    keyed_connection::Opened opened = fresh ? keyed_connection::Opened() : takeAhead(path, passphrase, flags);
    dropAhead();
    if (!opened)
        opened = keyed_connection::open(keyed_connection::KeyedFile(path, passphrase), flags);
    if (!opened) {
        if (fresh)
            QFile::remove(path);
        using Step = keyed_connection::Opened::Step;
        const int failure = opened.code & 0xff;
        const QString engine = engine_messages::describe(opened.code, opened.message, path);
        if (opened.failed == Step::Open)
            throw DataError(
                QStringLiteral("%1 无法打开：%2")
                    .arg(label, opened.message.isEmpty() ? QStringLiteral("内存不足") : opened.message));
        if (opened.failed == Step::Key)
            throw DataError(QStringLiteral("%1：%2").arg(label, engine));
        // Only a page that does not decrypt points at the key; a held or unreadable file
        // says what it is.
        if (failure == SQLITE_BUSY || failure == SQLITE_LOCKED || failure == SQLITE_IOERR ||
            failure == SQLITE_CANTOPEN)
            throw DataError(QStringLiteral("%1 无法打开：%2").arg(label, engine));
        throw DataError(
            QStringLiteral("%1 无法打开：密码不对，或者它不是本程序的数据文件，或者它已损坏（%2）。"
                           "文件损坏时可以用备份恢复它。")
                .arg(label, opened.message));
    }
    m_db = opened.db.release();
    m_owner = std::this_thread::get_id();
    m_pageSize = opened.pageSize;
    m_path = path;
    m_passphrase = passphrase;
    m_readOnly = readOnly;
    m_readOnlyReason = readOnlyReason;

    try {
        installLikeFunction(m_db);
        sqlite3_update_hook(m_db, &Database::noteChange, this);
        pinyin::installPinyinFunction(m_db);
        chinese_order::installFunctions(m_db);
        if (fresh) {
            createFresh();
        } else {
            structure_check::checkDataFile(m_db, path);
            verifySchema();
        }
        applyPragmas();
        if (m_readOnly && (hasMissingColumns(*this) || chinese_order::keysMissing(*this))) {
            openUpgradedCopy(passphrase);
            return;
        }
        if (!m_readOnly) {
            // An older file is brought up to date in one transaction: a crash leaves it as
            // it was or wholly upgraded.
            transaction([this] {
                addMissingNotebooks(*this);
                addMissingColumns(*this);
                migration::upgradeColumnTypes(*this);
                chinese_order::ensureKeys(*this);
                addMissingIndexes();
            });
        }
    } catch (const DataError &) {
        m_valueLists.clear();
        finalizeAll();
        sqlite3_close(m_db);
        m_db = nullptr;
        forgetKey();
        if (fresh)
            QFile::remove(path);
        throw;
    }
}

void Database::applyPragmas()
{
    // A rollback journal written through to disk: a crash never leaves a half-written
    // file. The page cache (192 MiB at most, filled only as pages are read) holds the
    // whole contacts table of 100,000 records: a second search of all contacts reads it
    // from memory instead of decrypting the file again.
    exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    exec(QStringLiteral("PRAGMA synchronous=FULL"));
    exec(QStringLiteral("PRAGMA cache_size=-196608"));
    exec(QStringLiteral("PRAGMA temp_store=MEMORY"));
}

void Database::addMissingIndexes()
{
    // Indexes are an addition of ours; older files get the ones they lack the first time
    // they open.
    QSet<QString> existing;
    for (const QVariantList &row : query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='index'")))
        existing.insert(row.value(0).toString());
    QStringList missing;
    for (const auto &[name, sql] : schema::indexes()) {
        if (!existing.contains(name))
            missing << sql;
    }
    for (const QString &sql : std::as_const(missing))
        exec(sql);
}

void Database::openUpgradedCopy(const QString &passphrase)
{
    const QString original = m_path;
    const QString reason = m_readOnlyReason;
    auto folder = std::make_unique<QTemporaryDir>(copy_folder::newFolderTemplate());
    if (!folder->isValid())
        throw DataError(QStringLiteral("数据文件 %1 是旧版本的文件，而且不能写入；无法为它建立临时副本：%2")
                            .arg(original, folder->errorString()));
    const QString copy = folder->filePath(QFileInfo(original).fileName());
    backupfile::copyDataFile(*this, copy);
    // Brought up to date, then opened for reading like the file itself.
    openFile(copy, passphrase, QString());
    openFile(copy, passphrase, reason);
    m_path = original;
    m_upgradedCopy = std::move(folder);
}

void Database::createFresh()
{
    const QString label = QStringLiteral("数据文件 %1").arg(m_path);
    try {
        beginTransaction();
        for (const QString &sql : schema::freshFileStatements())
            exec(sql);
        commit();
    } catch (const DataError &e) {
        throw DataError(QStringLiteral("%1 无法创建：%2").arg(label, e.message()));
    }
}

void Database::verifySchema()
{
    const QString label = QStringLiteral("数据文件 %1").arg(m_path);
    // A notebook the file has no table of is newer than the file: it is added when it opens.
    QSet<QString> added;
    for (const NotebookDescriptor *nb : missingNotebooks(*this)) {
        added << nb->recordTable.toLower() << nb->groupTable.toLower();
        for (const ColumnDef &c : nb->settingsColumns())
            added << schema::settingsTable.toLower() + QLatin1Char('.') + c.name.toLower();
    }
    for (const TableDef &table : schema::tables()) {
        if (added.contains(table.name.toLower()))
            continue;
        // The engine predates table-valued pragmas; the names come from our own schema.
        const QList<QVariantList> rows =
            query(QStringLiteral("PRAGMA table_info(%1)").arg(sqlIdentifier(table.name)));
        if (rows.isEmpty())
            throw DataError(QStringLiteral("%1 缺少数据表“%2”").arg(label, table.name));
        QSet<QString> present;
        for (const QVariantList &row : rows)
            present.insert(row.value(1).toString().toLower());
        for (const ColumnDef &column : table.columns) {
            if (!present.contains(column.name.toLower()) && !isAddedColumn(table.name, column.name) &&
                !added.contains(table.name.toLower() + QLatin1Char('.') + column.name.toLower()))
                throw DataError(
                    QStringLiteral("%1 的数据表“%2”缺少字段“%3”").arg(label, table.name, column.name));
        }
    }
    for (const QString &single : {schema::userTable, schema::settingsTable}) {
        const int count =
            scalar(QStringLiteral("SELECT count(*) FROM %1").arg(sqlIdentifier(single))).toInt();
        if (count != 1)
            throw DataError(QStringLiteral("%1 的数据表“%2”应当正好有一行，现有 %3 行")
                                .arg(label, single, QString::number(count)));
    }
}

void Database::finalizeAll()
{
    for (sqlite3_stmt *stmt : std::as_const(m_cache->statements))
        sqlite3_finalize(stmt);
    m_cache->statements.clear();
}

void Database::close()
{
    if (!m_db)
        return;
    checkThread();
    dropSearchIndexes();
    m_valueLists.clear();
    finalizeAll();
    sqlite3_close(m_db);
    m_db = nullptr;
    m_readOnly = false;
    m_readOnlyReason.clear();
    m_upgradedCopy.reset();
    forgetKey();
}

void Database::forgetKey()
{
    secrets::wipe(m_passphrase);
}

sqlite3_stmt *Database::prepare(const QString &sql)
{
    if (!m_db)
        throw DataError(QStringLiteral("数据文件没有打开"));
    checkThread();
    auto it = m_cache->statements.constFind(sql);
    if (it != m_cache->statements.constEnd()) {
        sqlite3_reset(*it);
        sqlite3_clear_bindings(*it);
        return *it;
    }
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        check(rc, QStringLiteral("语句出错"));
    }
    // Keep the cache bounded: searches make many distinct statements.
    if (m_cache->statements.size() > 200)
        finalizeAll();
    m_cache->statements.insert(sql, stmt);
    return stmt;
}

void Database::bind(sqlite3_stmt *stmt, const QVariantList &params)
{
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &v = params.at(i);
        const int n = i + 1;
        int rc = SQLITE_OK;
        if (v.isNull()) {
            rc = sqlite3_bind_null(stmt, n);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
                rc = sqlite3_bind_int(stmt, n, v.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Long:
            case QMetaType::Short:
                rc = sqlite3_bind_int64(stmt, n, v.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(stmt, n, v.toDouble());
                break;
            case QMetaType::QDate: {
                const QByteArray t = v.toDate().toString(Qt::ISODate).toUtf8();
                rc = sqlite3_bind_text(stmt, n, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text(stmt, n, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        check(rc, QStringLiteral("参数出错"));
    }
}

int Database::exec(const QString &sql, const QVariantList &params)
{
    Statement stmt(*this, sql, params, QStringLiteral("数据操作失败"));
    while (stmt.next()) {
    }
    return sqlite3_changes(m_db);
}

QList<QVariantList> Database::query(const QString &sql, const QVariantList &params)
{
    Statement stmt(*this, sql, params, QStringLiteral("数据读取失败"));
    QList<QVariantList> rows;
    const int n = stmt.columnCount();
    while (stmt.next()) {
        QVariantList row;
        row.reserve(n);
        for (int c = 0; c < n; ++c)
            row.append(stmt.value(c));
        rows.append(row);
    }
    return rows;
}

qint64 Database::lastInsertRowId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

QVariant Database::scalar(const QString &sql, const QVariantList &params)
{
    const QList<QVariantList> rows = query(sql, params);
    return rows.isEmpty() ? QVariant() : rows.first().value(0);
}

void Database::beginTransaction()
{
    exec(QStringLiteral("BEGIN IMMEDIATE"));
}

void Database::commit()
{
    exec(QStringLiteral("COMMIT"));
}

void Database::requireWritable() const
{
    if (m_readOnly)
        throw DataError(QStringLiteral("%1，不能修改。").arg(m_readOnlyReason));
}

void Database::transaction(const std::function<void()> &work)
{
    checkThread();
    if (m_db && !sqlite3_get_autocommit(m_db)) {
        work();
        return;
    }
    beginTransaction();
    try {
        work();
        commit();
    } catch (...) {
        rollback();
        throw;
    }
}

void Database::rollback()
{
    checkThread();
    if (m_db && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Database::exportCompacted(const QString &destination)
{
    exportCompacted(destination, m_passphrase);
}

void Database::exportCompacted(const QString &destination, const QString &key)
{
    if (!m_db)
        throw DataError(QStringLiteral("数据文件没有打开"));
    checkThread();
    exportCompactedOn(m_db, m_path, destination, key);
}

void Database::exportCompactedFile(const keyed_connection::KeyedFile &source, const QString &destination,
                                   const QString &key, const std::atomic<bool> &cancelled)
{
    // Attached files take the main file's flags: the copy is written, so the file is
    // opened for writing, though only read.
    const keyed_connection::Opened opened = keyed_connection::open(source, openFlags(false));
    if (!opened)
        throw DataError(
            QStringLiteral("数据文件 %1 无法打开：%2")
                .arg(source.path, engine_messages::describe(opened.code, opened.message, source.path)));
    keyed_connection::stopWhen(opened.db.get(), cancelled);
    exportCompactedOn(opened.db.get(), source.path, destination, key);
}

bool Database::keyOpens(const QString &path, const QString &key)
{
    if (!QFileInfo(path).isFile())
        return false;
    // The trial read opens for reading. A write cut off by a crash leaves a journal that
    // the first reader must play back, which a reader without write access cannot do: the
    // engine refuses whatever the key. Such a file is tried once more for writing, which
    // plays the journal back (the copies of the pages it holds go back as they are, with
    // no key needed) as any opening would; a wrong key reads nothing then either.
    const keyed_connection::KeyedFile file(path, key);
    const keyed_connection::Opened reading = keyed_connection::open(file, SQLITE_OPEN_READONLY);
    if (reading)
        return true;
    return reading.code == SQLITE_READONLY_ROLLBACK && file_access::unwritableReason(path).isEmpty() &&
           keyed_connection::open(file, SQLITE_OPEN_READWRITE);
}

Statement::Statement(Database &db, const QString &sql, const QVariantList &params, const QString &what)
    : m_db(db), m_stmt(db.prepare(sql)), m_what(what)
{
    try {
        db.bind(m_stmt, params);
    } catch (...) {
        sqlite3_reset(m_stmt);
        throw;
    }
}

Statement::~Statement()
{
    sqlite3_reset(m_stmt);
}

bool Statement::next()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        throwLastError(m_db, m_what);
    return false;
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

qint64 Statement::int64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

QVariant Statement::value(int column, int columnType) const
{
    sqlite3_stmt *stmt = m_stmt;
    const int storage = sqlite3_column_type(stmt, column);
    if (storage == SQLITE_NULL)
        return QVariant();
    switch (columnType) {
    case int(ColumnType::Boolean):
        return QVariant(sqlite3_column_int64(stmt, column) != 0);
    case int(ColumnType::Integer): {
        const qint64 v = sqlite3_column_int64(stmt, column);
        return QVariant(int(v));
    }
    case int(ColumnType::Date): {
        const QString t = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                                            sqlite3_column_bytes(stmt, column));
        const QDate d = QDate::fromString(t.left(10), Qt::ISODate);
        return d.isValid() ? QVariant(d) : QVariant(t);
    }
    case int(ColumnType::Text):
    case int(ColumnType::LongText):
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                                 sqlite3_column_bytes(stmt, column));
    default:
        break;
    }
    switch (storage) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    default:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                                 sqlite3_column_bytes(stmt, column));
    }
}
