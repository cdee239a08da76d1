#include "app/compaction.h"

#include "app/paths.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/disk_full_error.h"
#include "data/file_access.h"
#include "data/keyed_connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace compaction {

namespace {

// Pushes a written file's contents to the disk, so the rename that follows never
// publishes a file whose data is still only in the cache.
void syncFile(const QString &path)
{
#ifdef Q_OS_WIN
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    HANDLE h = CreateFileW(native.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        throw DataError(QStringLiteral("无法打开文件 %1：%2").arg(path, file_access::systemReason()));
    const bool ok = FlushFileBuffers(h) != 0;
    const QString reason = ok ? QString() : file_access::systemReason();
    CloseHandle(h);
    if (!ok)
        throw DataError(QStringLiteral("无法写入文件 %1：%2").arg(path, reason));
#else
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw DataError(QStringLiteral("无法打开文件 %1：%2").arg(path, file_access::systemReason()));
    const bool ok = ::fsync(fd) == 0;
    const bool full = !ok && file_access::noRoomLeft(errno);
    const QString reason = ok ? QString() : file_access::systemReason();
    ::close(fd);
    if (full)
        throw DiskFullError(QStringLiteral("无法写入文件 %1：%2").arg(path, reason));
    if (!ok)
        throw DataError(QStringLiteral("无法写入文件 %1：%2").arg(path, reason));
#endif
}

#ifndef Q_OS_WIN
// A rename lives in the folder's entries; syncing the folder makes it survive a power
// cut. Some file systems refuse to sync a folder; the rename has happened all the same.
void syncFolder(const QString &filePath)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(filePath).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}
#endif

// Removes a plain file (or a link) at path; anything else there is left alone and makes
// the later write fail with its own reason.
void removeFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink() && !info.isFile())
        return;
    QFile file(path);
    if (!file.remove())
        throw DataError(QStringLiteral("无法删除上次留下的临时文件 %1：%2").arg(path, file.errorString()));
}

void removeQuietly(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || info.isFile())
        QFile::remove(path);
}

} // namespace

void replaceFile(const QString &source, const QString &target)
{
#ifdef Q_OS_WIN
    const std::wstring from = QDir::toNativeSeparators(source).toStdWString();
    const std::wstring to = QDir::toNativeSeparators(target).toStdWString();
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw DataError(QStringLiteral("无法用 %1 替换数据文件 %2：%3").arg(source, target, file_access::systemReason()));
#else
    if (::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0)
        throw DataError(QStringLiteral("无法用 %1 替换数据文件 %2：%3").arg(source, target, file_access::systemReason()));
    syncFolder(target);
#endif
}

namespace {

// What compaction and re-keying share: write(temp) fills the temporary file (through
// runLong when given, so a window can keep painting), amend (optional) changes it, opened
// with copyKey; then the copy is synced, takes the data file's mode and owner, the
// connection is closed and the copy put in place of the data file. failure names the copy
// in errors, copyName in the message for a disk that is full.
void rewriteDataFile(Database &db,
                     const std::function<void(const QString &, const std::atomic<bool> &)> &write,
                     const std::function<void(Database &)> &amend, const QString &copyKey,
                     const std::function<void()> &closeConnection, const StepRunner &runLong,
                     const QString &failure, const QString &copyName)
{
    // A file that cannot be written is not replaced either: its folder may allow it.
    db.requireWritable();
    const QString dataFile = db.path();
    const QString temp = paths::tempFilePath(dataFile);
    // A copy (and its journal) left by an interrupted run is stale: the journal would
    // even be played back into the new copy.
    removeFile(temp + QStringLiteral("-journal"));
    removeFile(temp);
    // The engine attaches the copy with the flags the data file was opened with, which
    // do not include creating a file: an empty file is an empty database to it. It is
    // private from the start and takes the data file's mode and owner before it replaces it.
    file_access::createPrivateFile(temp, QStringLiteral("临时文件"));
    try {
        const auto copy = [&](const std::atomic<bool> &cancelled) {
            write(temp, cancelled);
            if (amend) {
                // The copy's own changes are made before it replaces the file, so the new
                // file is whole in one step.
                Database copied;
                copied.open(temp, copyKey);
                amend(copied);
                copied.close();
            }
            syncFile(temp);
        };
        if (runLong) {
            runLong(copy);
        } else {
            const std::atomic<bool> never{false};
            copy(never);
        }
        file_access::copyOwnerAndMode(dataFile, temp);
    } catch (...) {
        // Whatever ended the copy, it goes at once: a re-keyed copy opens with another key
        // than the data file's.
        removeQuietly(temp + QStringLiteral("-journal"));
        removeQuietly(temp);
        try {
            throw;
        } catch (const DiskFullError &) {
            throw DataError(file_access::diskFullMessage(QFileInfo(temp).absolutePath(), copyName));
        } catch (const DataError &e) {
            throw DataError(failure.arg(temp, e.message()));
        }
    }
    try {
        closeConnection();
        replaceFile(temp, dataFile);
    } catch (...) {
        removeQuietly(temp + QStringLiteral("-journal"));
        removeQuietly(temp);
        throw;
    }
}

} // namespace

void compactDataFile(Database &db, const std::function<void()> &closeConnection, const StepRunner &runLong)
{
    // The copy's connection is its own: the step may run on any thread.
    rewriteDataFile(
        db,
        [file = db.keyedFile()](const QString &temp, const std::atomic<bool> &cancelled) {
            Database::exportCompactedFile(file, temp, file.key, cancelled);
        },
        {}, QString(), closeConnection, runLong, QStringLiteral("无法写入压缩后的数据文件 %1：%2"),
        QStringLiteral("压缩后的数据文件"));
}

void rekeyDataFile(Database &db, const QString &newKey, const std::function<void(Database &)> &amend,
                   const std::function<void()> &closeConnection)
{
    rewriteDataFile(
        db, [&](const QString &temp, const std::atomic<bool> &) { db.exportCompacted(temp, newKey); }, amend,
        newKey, closeConnection, {}, QStringLiteral("无法写入换了密钥的数据文件 %1：%2"),
        QStringLiteral("换了密钥的数据文件"));
}

} // namespace compaction
