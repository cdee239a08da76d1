#include "data/structure_check.h"

#include "data/data_error.h"
#include "data/engine_messages.h"
#include "data/filter.h"
#include "data/keyed_connection.h"
#include "data/secrets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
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
        throw DataError(damagedMessage(
            path, QStringLiteral("文件长 %1 字节，应当有 %2 字节").arg(size).arg(pages * pageSize)));

    // The first and last rows of every table: the pages from each root down to both ends,
    // a few per table whatever the file's size. The rest is left to the whole check.
    QList<QByteArray> tables;
    {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &stmt,
                               nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW)
                tables << sqlIdentifier(
                              QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))))
                              .toUtf8();
        }
        sqlite3_finalize(stmt);
    }
    for (const QByteArray &t : std::as_const(tables)) {
        for (const QByteArray &order :
             {QByteArray(" ORDER BY rowid LIMIT 1"), QByteArray(" ORDER BY rowid DESC LIMIT 1")}) {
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

QString checkAllPagesOf(const keyed_connection::KeyedFile &file, const std::atomic<bool> &cancelled)
{
    // A writer of the window waits for this reader; the check gives way to it.
    const keyed_connection::Opened opened = keyed_connection::open(file, SQLITE_OPEN_READONLY, 2000);
    if (!opened)
        return QString();
    // A small cache: the check reads every page once, and the window's connection keeps
    // the pages the user works with.
    sqlite3_exec(opened.db.get(), "PRAGMA cache_size = 256", nullptr, nullptr, nullptr);
    keyed_connection::stopWhen(opened.db.get(), cancelled);
    return checkAllPages(opened.db.get(), file.path);
}

} // namespace structure_check

BackgroundStructureCheck::BackgroundStructureCheck(const QString &path, const QString &passphrase,
                                                   QObject *parent)
    : QObject(parent), m_path(path), m_passphrase(passphrase)
{
}

BackgroundStructureCheck::~BackgroundStructureCheck()
{
    // The check's own copy of the key goes with it (m_check, destroyed first, waits for it).
    secrets::wipe(m_passphrase);
}

void BackgroundStructureCheck::start()
{
    if (m_check.isPending())
        return;
    m_check.start(
        [file = keyed_connection::KeyedFile(m_path, m_passphrase)](const std::atomic<bool> &cancelled) {
            return structure_check::checkAllPagesOf(file, cancelled);
        },
        this,
        [this](BackgroundResult<QString> result) {
            const QString message = result.failed() ? QString() : result.get();
            if (!message.isEmpty())
                emit damaged(message);
            emit finished();
        });
}
