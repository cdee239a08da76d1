/*
 * Asks the operating system about the data file and its folder, prepares files with the right
 * permissions, and words the failures for the user. On Unix the checks and the two file operations
 * put the text of systemReason() into their messages, so it has to run while errno still belongs
 * to the call that failed. Windows takes its own branches, built on Qt's file classes.
 */
#include "data/file_access.h"

#include "data/data_error.h"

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
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace file_access {

// Reads state that the next system call may overwrite, so call it directly after the failure.
QString systemReason()
{
#ifdef Q_OS_WIN
    return QStringLiteral("系统错误 %1").arg(GetLastError());
#else
    const int error = errno;
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("没有权限");
    case EROFS:
        return QStringLiteral("文件系统是只读的");
    case ENOENT:
        return QStringLiteral("文件或文件夹不存在");
    case ENOSPC:
        return QStringLiteral("磁盘已满");
    case EDQUOT:
        return QStringLiteral("超出了磁盘配额");
    case EIO:
        return QStringLiteral("读写磁盘出错");
    case EBUSY:
        return QStringLiteral("文件正被使用");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
#endif
}

QString unwritableReason(const QString &path)
{
    const QString file = QDir::toNativeSeparators(path);
    const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
#ifdef Q_OS_WIN
    if (!QFileInfo(path).isWritable())
        return QStringLiteral("数据文件 %1 是只读文件，不能写入").arg(file);
    // A writable file is not enough, because the folder must also take the journal.
    if (!QFileInfo(QFileInfo(path).absolutePath()).isWritable())
        return QStringLiteral("数据文件 %1 所在的文件夹 %2 不能写入").arg(file, folder);
#else
    // access() answers for the real user, as the system will when the file is written.
    if (::access(QFile::encodeName(path).constData(), W_OK) != 0)
        return QStringLiteral("数据文件 %1 是只读文件，不能写入（%2）")
            .arg(file, systemReason());
    // Every change goes through a journal made beside the file.
    if (::access(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), W_OK | X_OK) != 0)
        return QStringLiteral("数据文件 %1 所在的文件夹 %2 不能写入（%3）")
            .arg(file, folder, systemReason());
#endif
    // An empty string is the answer for "writable"; callers test for it.
    return {};
}

void createPrivateFile(const QString &path, const QString &what)
{
#ifdef Q_OS_WIN
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw DataError(QStringLiteral("%1 %2 无法创建：%3").arg(what, QDir::toNativeSeparators(path), f.errorString()));
#else
    // O_EXCL refuses a file that already exists instead of reusing it. The mode is given at
    // creation, so there is no moment when others could open the file; the umask can only take
    // bits away.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw DataError(QStringLiteral("%1 %2 无法创建：%3")
                            .arg(what, QDir::toNativeSeparators(path), systemReason()));
    ::close(fd);
#endif
}

void copyOwnerAndMode(const QString &source, const QString &target)
{
#ifdef Q_OS_WIN
    Q_UNUSED(source);
    Q_UNUSED(target);
#else
    struct stat st{};
    // When the source cannot be examined, the target keeps the owner and mode it has, and no error
    // is raised.
    if (::stat(QFile::encodeName(source).constData(), &st) != 0)
        return;
    const QByteArray to = QFile::encodeName(target);
    // Only root may give a file away; an ordinary user's files are already theirs, and a
    // refused change of group leaves the mode still to be copied.
    if (::chown(to.constData(), st.st_uid, st.st_gid) != 0) {
    }
    // The mode comes after the owner because chown may clear the set-user-ID and set-group-ID
    // bits. The mask drops the file type: 0100640 becomes 0640.
    if (::chmod(to.constData(), st.st_mode & 07777) != 0)
        throw DataError(QStringLiteral("无法设置文件 %1 的权限：%2")
                            .arg(QDir::toNativeSeparators(target), systemReason()));
#endif
}

// EDQUOT is tested only where the platform defines it.
bool noRoomLeft(int error)
{
#ifdef EDQUOT
    if (error == EDQUOT)
        return true;
#endif
    return error == ENOSPC;
}

// The sentence promises that the data file is unchanged, so it fits only a failure while writing a
// separate copy.
QString diskFullMessage(const QString &folder, const QString &what)
{
    return QStringLiteral("磁盘已满：文件夹 %1 没有空间写入%2。数据文件没有改变。")
        .arg(QDir::toNativeSeparators(folder), what);
}

} // namespace file_access
