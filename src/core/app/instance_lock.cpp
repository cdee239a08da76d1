#include "app/instance_lock.h"

#include "app/paths.h"
#include "data/file_access.h"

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
#include <sys/file.h>
#include <unistd.h>
#endif

InstanceLock::~InstanceLock()
{
    unlock();
}

QString InstanceLock::lockFilePath(const QString &dataFile)
{
    // The file itself, however it is reached: a second copy that comes through a link (to
    // the file or to a folder on its path) or a detour finds the same lock.
    const QFileInfo info(dataFile);
    QString resolved = info.canonicalFilePath();
    if (resolved.isEmpty()) {
        // Not there yet: the folder resolved, the name as given.
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        resolved = folder.isEmpty() ? dataFile : QDir(folder).filePath(info.fileName());
    }
    return paths::withEnding(resolved, QStringLiteral("lck"));
}

QString InstanceLock::alreadyOpenMessage(const QString &dataFile)
{
    return QStringLiteral("数据文件 %1 已经在另一个正在运行的本程序中打开，不能再打开一次。")
        .arg(QDir::toNativeSeparators(dataFile));
}

bool InstanceLock::isLocked() const
{
#ifdef Q_OS_WIN
    return m_handle != nullptr;
#else
    return m_fd >= 0;
#endif
}

#ifdef Q_OS_WIN

bool InstanceLock::tryLock(const QString &dataFile)
{
    unlock();
    // A file opened without sharing is the lock; the system closes it with the process.
    const std::wstring path = QDir::toNativeSeparators(lockFilePath(dataFile)).toStdWString();
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_SHARING_VIOLATION)
            return false;
        // A folder without a lock file must not stop the program: it runs unguarded.
        m_error = QStringLiteral("系统错误 %1").arg(code);
        return true;
    }
    m_handle = h;
    return true;
}

void InstanceLock::unlock()
{
    if (m_handle)
        CloseHandle(static_cast<HANDLE>(m_handle));
    m_handle = nullptr;
}

#else

bool InstanceLock::tryLock(const QString &dataFile)
{
    unlock();
    m_error.clear();
    // flock belongs to the open file, not to the process's other handles on the data file,
    // so it neither disturbs the engine's own locks nor is released by them.
    const QByteArray lockPath = QFile::encodeName(lockFilePath(dataFile));
    int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        fd = ::open(lockPath.constData(), O_RDONLY | O_CLOEXEC);
    // A folder that cannot be written has no lock file: the data file itself is locked
    // then (such a file is only read, never replaced by a compaction).
    if (fd < 0)
        fd = ::open(QFile::encodeName(dataFile).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // No file to lock: the data file does not exist yet and cannot be made here; the
        // opening reports that.
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        // A file system without locks must not stop the program: it runs unguarded.
        if (!held)
            m_error = file_access::systemReason();
        ::close(fd);
        return !held;
    }
    m_fd = fd;
    return true;
}

void InstanceLock::unlock()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

#endif
