#include "support/test_support.h"

#include <QFile>
#include <sqlite3.h>

bool engineOpens(const QString &path, const QString &key)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    const QByteArray k = key.toUtf8();
    sqlite3_key(db, k.constData(), int(k.size()));
    sqlite3_exec(db, "PRAGMA cipher_page_size = 4096", nullptr, nullptr, nullptr);
    const bool ok = sqlite3_exec(db, "SELECT count(*) FROM \"用户表\"", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

TestDir::TestDir() {}

QString TestDir::path(const QString &name) const
{
    return m_dir.filePath(name);
}
