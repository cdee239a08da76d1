#include "data/structure_check.h"

#include "data/data_error.h"
#include "data/engine_messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <sodium.h>
#include <sqlite3.h>

namespace structure_check {

namespace {

qint64 pragmaNumber(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    qint64 value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

bool isDamage(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_IOERR;
}

// Steps a statement to its end; the engine's error code, or SQLITE_OK.
int runToEnd(sqlite3 *db, const QByteArray &sql, QString *firstValue = nullptr)
{
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr);
    bool first = true;
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (first && firstValue)
                *firstValue = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
            first = false;
        }
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE || rc == SQLITE_OK ? SQLITE_OK : sqlite3_extended_errcode(db);
}

QByteArray quoted(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return (QLatin1Char('"') + q + QLatin1Char('"')).toUtf8();
}

} // namespace

QString damagedMessage(const QString &path, const QString &detail)
{
    return QStringLiteral("数据文件 %1 已损坏，无法使用（%2）。可以用备份恢复它。")
        .arg(QDir::toNativeSeparators(path), detail);
}

void checkDataFile(sqlite3 *db, const QString &path)
{
    // A file cut short: its header counts more pages than the file holds.
    const qint64 pages = pragmaNumber(db, "PRAGMA page_count");
    const qint64 pageSize = pragmaNumber(db, "PRAGMA page_size");
    const qint64 size = QFileInfo(path).size();
    if (pages > 0 && pageSize > 0 && size < pages * pageSize)
        throw DataError(
            damagedMessage(path, QStringLiteral("文件长 %1 字节，应当有 %2 字节").arg(size).arg(pages * pageSize)));

    // The first and last rows of every table: the pages from each root down to both ends,
    // a few per table whatever the file's size. The rest is left to the whole check.
    QList<QByteArray> tables;
    {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &stmt, nullptr) ==
            SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW)
                tables << quoted(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))));
        }
        sqlite3_finalize(stmt);
    }
    for (const QByteArray &t : std::as_const(tables)) {
        for (const QByteArray &order : {QByteArray(" ORDER BY rowid LIMIT 1"), QByteArray(" ORDER BY rowid DESC LIMIT 1")}) {
            const int code = runToEnd(db, "SELECT * FROM " + t + order);
            if (isDamage(code))
                throw DataError(damagedMessage(path, QString::fromUtf8(sqlite3_errmsg(db))));
        }
    }
}

QString checkAllPages(sqlite3 *db, const QString &path)
{
    QString answer;
    const int code = runToEnd(db, "PRAGMA quick_check(1)", &answer);
    if (code == SQLITE_OK)
        return answer == QLatin1String("ok") ? QString() : damagedMessage(path, answer);
    if (isDamage(code))
        return damagedMessage(path, QString::fromUtf8(sqlite3_errmsg(db)));
    // Stopped, or the file held by a writer for too long: nothing is known of damage.
    return QString();
}

} // namespace structure_check

BackgroundStructureCheck::BackgroundStructureCheck(const QString &path, const QString &passphrase, QObject *parent)
    : QObject(parent), m_path(path), m_passphrase(passphrase)
{
}

BackgroundStructureCheck::~BackgroundStructureCheck()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        if (m_db)
            sqlite3_interrupt(m_db);
    }
    if (m_thread.joinable())
        m_thread.join();
    // The key lives no longer than the check.
    if (m_passphrase.isDetached())
        sodium_memzero(m_passphrase.data(), size_t(m_passphrase.size()) * sizeof(QChar));
}

void BackgroundStructureCheck::start()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
}

void BackgroundStructureCheck::run()
{
    sqlite3 *db = nullptr;
    QString message;
    const QByteArray native = QFile::encodeName(m_path);
    if (sqlite3_open_v2(native.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        QByteArray key = m_passphrase.toUtf8();
        sqlite3_key(db, key.constData(), int(key.size()));
        sodium_memzero(key.data(), size_t(key.size()));
        // A small cache: the check reads every page once, and the window's connection
        // keeps the pages the user works with.
        sqlite3_exec(db, "PRAGMA cache_size = 256", nullptr, nullptr, nullptr);
        // A writer of the window waits for this reader; the check gives way to it.
        sqlite3_busy_timeout(db, 2000);
        bool readable = false;
        for (const char *pageSize : {"PRAGMA cipher_page_size = 4096", "PRAGMA cipher_page_size = 1024"}) {
            sqlite3_exec(db, pageSize, nullptr, nullptr, nullptr);
            readable = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
            if (readable)
                break;
        }
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_db = db;
            if (m_stopping)
                sqlite3_interrupt(db);
        }
        if (readable)
            message = structure_check::checkAllPages(db, m_path);
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_db = nullptr;
        }
    }
    sqlite3_close(db);
    // Delivered in the owner's thread; dropped if the owner is gone by then.
    QMetaObject::invokeMethod(
        this,
        [this, message] {
            if (!message.isEmpty())
                emit damaged(message);
            emit finished();
        },
        Qt::QueuedConnection);
}
