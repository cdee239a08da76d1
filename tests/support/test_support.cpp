/*
 * Supports tests that reach outside the program's own code: a second process, another user id, or
 * the database engine called directly. ChildProgram and AsOrdinaryUser do their work in the
 * constructor and undo it in the destructor, so the scope of the object sets how long the effect
 * lasts.
 */
#include "support/test_support.h"

#include "data/database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <sqlite3.h>
#include <unistd.h>

ChildProgram::ChildProgram(const QStringList &arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    // Only the error output goes straight through; standard output stays in the pipe for waitFor
    // and kill to collect.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), arguments);
}

ChildProgram::~ChildProgram()
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(-1);
    }
}

bool ChildProgram::waitFor(const QByteArray &line)
{
    QElapsedTimer timer;
    timer.start();
    // The whole of out is searched each time, so a line split over two reads is still found.
    while (!out.contains(line) && process.state() != QProcess::NotRunning && timer.elapsed() < 60000) {
        process.waitForReadyRead(100);
        out += process.readAllStandardOutput();
    }
    return out.contains(line);
}

bool ChildProgram::kill()
{
    process.kill();
    const bool ended = process.waitForFinished(-1);
    out += process.readAllStandardOutput();
    return ended;
}

AsOrdinaryUser::AsOrdinaryUser()
{
    // The group goes first, since a process that has given up root may not change it any more. The
    // saved ids stay 0, which is what allows the way back.
    if (geteuid() == 0)
        m_active = setresgid(65534, 65534, 0) == 0 && setresuid(65534, 65534, 0) == 0;
}

AsOrdinaryUser::~AsOrdinaryUser()
{
    // The reverse order: the user becomes root first and may then restore the group.
    if (m_active && (setresuid(0, 0, 0) != 0 || setresgid(0, 0, 0) != 0))
        qFatal("cannot return to root");
}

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
    // A wrong key is not noticed by sqlite3_key, only by the first read of the file, so this query
    // gives the answer.
    const bool ok = sqlite3_exec(db, "SELECT count(*) FROM \"用户表\"", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

TestDir::TestDir() {}

QString TestDir::path(const QString &name) const
{
    return m_dir.filePath(name);
}

std::unique_ptr<Database> openDataFile(const TestDir &dir)
{
    auto db = std::make_unique<Database>();
    db->open(dir.dataFile(), kSettingsKey);
    return db;
}
