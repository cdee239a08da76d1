/*
 * Puts the running process's id into the name of each temporary folder, so that a later run can
 * read it back and delete the folder once no such process exists.
 */
#include "data/copy_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

#ifndef Q_OS_WIN
#include <cerrno>
#include <csignal>
#endif

namespace copy_folder {

namespace {

const QString kPrefix = QStringLiteral("qelvar-copy-");

} // namespace

QString newFolderTemplate()
{
    return QDir(QDir::tempPath())
        .filePath(kPrefix + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX"));
}

void removeAbandoned()
{
#ifndef Q_OS_WIN
    // qelvar-copy-4711-AbC123 yields 4711; a name without digits and a dash after the prefix is
    // passed over.
    const QRegularExpression name(QStringLiteral("^%1(\\d{1,10})-").arg(QRegularExpression::escape(kPrefix)));
    const QDir temp(QDir::tempPath());
    for (const QFileInfo &info :
         temp.entryInfoList({kPrefix + QStringLiteral("*")}, QDir::Dirs | QDir::NoSymLinks)) {
        const QRegularExpressionMatch m = name.match(info.fileName());
        bool ok = false;
        const qlonglong pid = m.hasMatch() ? m.captured(1).toLongLong(&ok) : 0;
        // Ten digits can exceed pid_t: the cast below would turn 9999999999 into another number,
        // and kill with 0 asks about the caller's process group.
        if (!ok || pid <= 0 || pid > std::numeric_limits<pid_t>::max())
            continue;
        // No such process: the copy's run has ended without removing it.
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            QDir(info.filePath()).removeRecursively();
    }
#endif
}

} // namespace copy_folder
