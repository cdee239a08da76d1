#include "app/backups.h"

#include "app/app_settings.h"
#include "app/compaction.h"
#include "app/paths.h"
#include "base/notebook.h"
#include "data/backup_file.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/disk_full_error.h"
#include "data/file_access.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace backups {

namespace {

const QString kStamp = QStringLiteral("yyyyMMdd-HHmmss");
const QString kPartial = QStringLiteral(".part");
const QString kKeptMark = QStringLiteral("-kept");
const QString kJournal = QStringLiteral("-journal");

// "qelvar-20240506-083000.dat", or "...-2.dat" for a second one in the same second;
// "...-kept.dat" for the copy of a data file that did not open.
QRegularExpression namePattern(const QString &dataFile)
{
    const QFileInfo info(dataFile);
    return QRegularExpression(QStringLiteral("^%1-(\\d{8}-\\d{6})(?:-(\\d+))?(%3)?\\.%2$")
                                  .arg(QRegularExpression::escape(info.completeBaseName()),
                                       QRegularExpression::escape(info.suffix()), kKeptMark));
}

QString nameFor(const QString &dataFile, const QDateTime &when, int sequence, bool kept)
{
    const QFileInfo info(dataFile);
    QString name = info.completeBaseName() + QLatin1Char('-') + when.toString(kStamp);
    if (sequence > 1)
        name += QLatin1Char('-') + QString::number(sequence);
    if (kept)
        name += kKeptMark;
    return name + QLatin1Char('.') + info.suffix();
}

void makeFolder(const QString &folder)
{
    if (QFileInfo(folder).isDir())
        return;
    if (!QDir().mkpath(folder))
        throw DataError(QStringLiteral("无法创建备份文件夹 %1").arg(folder));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Copies a closed file (a backup) to a new file, synced, readable by its owner only.
void copyClosedFile(const QString &source, const QString &destination)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw DataError(QStringLiteral("无法读取备份 %1：%2").arg(source, in.errorString()));
    QFile out(destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw DataError(QStringLiteral("无法创建文件 %1：%2").arg(destination, out.errorString()));
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    bool ok = true;
    while (ok && !in.atEnd()) {
        const QByteArray chunk = in.read(4 * 1024 * 1024);
        ok = !chunk.isEmpty() && out.write(chunk) == chunk.size();
    }
#ifdef Q_OS_WIN
    ok = ok && out.flush() && ::_commit(out.handle()) == 0;
#else
    ok = ok && out.flush() && ::fsync(out.handle()) == 0;
#endif
    if (!ok) {
        const bool full = out.error() == QFileDevice::ResourceError || file_access::noRoomLeft(errno);
        const QString reason = out.errorString();
        out.close();
        out.remove();
        const QString message = QStringLiteral("无法写入文件 %1：%2").arg(destination, reason);
        if (full)
            throw DiskFullError(message);
        throw DataError(message);
    }
}

void removeIfPresent(const QString &path)
{
    const QFileInfo info(path);
    if (info.isFile() || info.isSymLink())
        QFile::remove(path);
}

// The week a day is in, Monday to Sunday, as (year, week number): the first days of
// January may belong to the last week of the year before.
std::pair<int, int> weekOf(const QDate &day)
{
    int year = 0;
    const int week = day.weekNumber(&year);
    return {year, week};
}

// Deletes the backups that keep does not keep, each with a journal beside it. The copies
// of data files that did not open are not backups of the file and always stay.
void rotate(const QString &folder, const QString &dataFile, const Retention &keep)
{
    QList<Backup> all = list(folder, dataFile);
    all.removeIf([](const Backup &b) { return b.kept; });
    // Newest first: the first of a day or week met is the newest of it.
    QList<QDate> days;
    QList<std::pair<int, int>> weeks;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QDate day = all.at(i).taken.date();
        bool stays = i < std::max(keep.last, 1);
        if (!days.contains(day) && days.size() < keep.days) {
            days << day;
            stays = true;
        }
        if (!weeks.contains(weekOf(day)) && weeks.size() < keep.weeks) {
            weeks << weekOf(day);
            stays = true;
        }
        if (!stays && QFile::remove(all.at(i).path))
            QFile::remove(all.at(i).path + kJournal);
    }
}

// A count setting: a whole number of at least 0, else the fallback.
int countSetting(const AppSettings &settings, const char *key, int fallback)
{
    bool ok = false;
    const int value = settings.value(QString::fromLatin1(key), QString::number(fallback)).toInt(&ok);
    return ok && value >= 0 ? value : fallback;
}

} // namespace

QString folderFor(const QString &dataFile, const AppSettings &settings)
{
    const QFileInfo data(dataFile);
    const QString configured = settings.value(QStringLiteral("backup/folder"), QString()).trimmed();
    if (configured.isEmpty())
        return data.absoluteDir().filePath(data.fileName() + QStringLiteral(".backups"));
    return QDir::cleanPath(data.absoluteDir().filePath(configured));
}

int keepCount(const AppSettings &settings)
{
    bool ok = false;
    const int keep = settings.value(QStringLiteral("backup/keep"), QStringLiteral("10")).toInt(&ok);
    return ok ? std::max(keep, 1) : 10;
}

Retention retentionFor(const AppSettings &settings)
{
    return Retention(keepCount(settings), countSetting(settings, "backup/keep_days", 7),
                     countSetting(settings, "backup/keep_weeks", 4));
}

QList<Backup> list(const QString &folder, const QString &dataFile)
{
    const QRegularExpression pattern = namePattern(dataFile);
    QList<std::pair<int, Backup>> found;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files)) {
        const QRegularExpressionMatch m = pattern.match(info.fileName());
        if (!m.hasMatch())
            continue;
        Backup b;
        b.path = info.absoluteFilePath();
        b.taken = QDateTime::fromString(m.captured(1), kStamp);
        b.size = info.size();
        b.kept = m.hasCaptured(3);
        if (b.taken.isValid())
            found.append({m.captured(2).isEmpty() ? 1 : m.captured(2).toInt(), b});
    }
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
        return a.second.taken != b.second.taken ? a.second.taken > b.second.taken : a.first > b.first;
    });
    QList<Backup> out;
    for (const auto &entry : found)
        out << entry.second;
    return out;
}

bool takenOn(const QString &folder, const QString &dataFile, const QDate &day)
{
    const QList<Backup> all = list(folder, dataFile);
    return std::any_of(all.begin(), all.end(),
                       [&day](const Backup &b) { return !b.kept && b.taken.date() == day; });
}

void removePartial(const QString &folder, const QString &dataFile)
{
    const QRegularExpression ours = namePattern(dataFile);
    for (const QFileInfo &info : QDir(folder).entryInfoList({QStringLiteral("*") + kPartial}, QDir::Files)) {
        if (ours.match(info.fileName().chopped(kPartial.size())).hasMatch())
            QFile::remove(info.absoluteFilePath());
    }
}

namespace {

// A backup's path in the folder (made when missing) that no file has yet.
QString unusedBackupPath(const QString &folder, const QString &dataFile, const QDateTime &now,
                         bool kept = false)
{
    makeFolder(folder);
    QString target;
    for (int sequence = 1; target.isEmpty() || QFileInfo::exists(target); ++sequence)
        target = QDir(folder).filePath(nameFor(dataFile, now, sequence, kept));
    return target;
}

// Writes a backup under another name and renames it once whole: a backup that is listed
// is complete. write fills the file it is given; on a failure nothing is left.
void writeWhole(const QString &target, const std::function<void(const QString &)> &write)
{
    const QString partial = target + kPartial;
    try {
        write(partial);
        compaction::replaceFile(partial, target);
    } catch (...) {
        removeIfPresent(partial);
        throw;
    }
}

// The chosen backup, checked to open with the key and copied beside the data file under
// the temporary name, which is returned; leftovers of an interrupted run are stale.
QString stageBackup(const QString &dataFile, const QString &passphrase, const QString &backupPath)
{
    const Contents contents = inspect(backupPath, passphrase);
    if (!contents.opens)
        throw DataError(QStringLiteral("这个备份无法打开：%1").arg(contents.error));
    const QString temp = paths::tempFilePath(dataFile);
    removeIfPresent(temp + QStringLiteral("-journal"));
    removeIfPresent(temp);
    try {
        copyClosedFile(backupPath, temp);
    } catch (const DiskFullError &) {
        throw DataError(
            file_access::diskFullMessage(QFileInfo(temp).absolutePath(), QStringLiteral("要恢复的备份")));
    }
    return temp;
}

} // namespace

QString backUp(Database &db, const QString &folder, const Retention &keep, const QDateTime &now)
{
    const QString dataFile = db.path();
    const QString target = unusedBackupPath(folder, dataFile, now);
    // A partial file left by a crash is not a backup and goes now.
    removePartial(folder, dataFile);
    try {
        writeWhole(target, [&db](const QString &partial) { backupfile::copyDataFile(db, partial); });
    } catch (const DiskFullError &) {
        throw DataError(file_access::diskFullMessage(folder, QStringLiteral("备份")));
    } catch (const DataError &e) {
        throw DataError(QStringLiteral("备份失败：%1").arg(e.message()));
    }
    rotate(folder, dataFile, keep);
    return target;
}

QString backUpIfChanged(Database &db, const QString &folder, const Retention &keep, const QDateTime &now)
{
    const QList<Backup> all = list(folder, db.path());
    const auto newest = std::find_if(all.begin(), all.end(), [](const Backup &b) { return !b.kept; });
    try {
        if (newest != all.end() && backupfile::holdsTheSameBytes(db, newest->path))
            return {};
    } catch (const DataError &e) {
        throw DataError(QStringLiteral("备份失败：%1").arg(e.message()));
    }
    return backUp(db, folder, keep, now);
}

Contents inspect(const QString &backupPath, const QString &passphrase)
{
    QStringList tables;
    for (const NotebookDescriptor &nb : notebooks())
        tables << nb.recordTable;
    Contents c;
    try {
        c.counts = backupfile::countRows(backupPath, passphrase, tables);
        c.opens = true;
    } catch (const DataError &e) {
        c.error = e.message();
    }
    return c;
}

void restore(Database &db, const QString &passphrase, const QString &backupPath, const Retention &keep,
             const QDateTime &now, const std::function<void()> &closeConnection)
{
    // A file that cannot be written is not replaced either: its folder may allow it.
    db.requireWritable();
    const QString dataFile = db.path();
    // The copy first: keeping the current file as a backup may rotate the chosen one away.
    const QString temp = stageBackup(dataFile, passphrase, backupPath);
    try {
        backUp(db, QFileInfo(backupPath).absolutePath(), keep, now);
        closeConnection();
        // A journal beside the data file belongs to a transaction of another copy of the
        // program; the engine would play it back into the restored file.
        if (QFileInfo::exists(dataFile + QStringLiteral("-journal")))
            throw DataError(QStringLiteral("数据文件正被另一个程序写入，没有恢复"));
        file_access::copyOwnerAndMode(dataFile, temp);
        compaction::replaceFile(temp, dataFile);
    } catch (...) {
        removeIfPresent(temp);
        throw;
    }
}

QString restoreUnopened(const QString &dataFile, const QString &passphrase, const QString &backupPath,
                        const QString &folder, const QDateTime &now)
{
    const QString temp = stageBackup(dataFile, passphrase, backupPath);
    QString kept;
    try {
        if (QFileInfo::exists(dataFile)) {
            kept = unusedBackupPath(folder, dataFile, now, true);
            writeWhole(kept, [&dataFile](const QString &partial) { copyClosedFile(dataFile, partial); });
            // A journal left beside the file belongs to it: played back into the restored
            // file, it would damage that one too.
            const QString journal = dataFile + QStringLiteral("-journal");
            if (QFileInfo::exists(journal) && !QFile::rename(journal, kept + QStringLiteral("-journal")))
                throw DataError(QStringLiteral("无法移走数据文件的日志 %1").arg(journal));
            file_access::copyOwnerAndMode(dataFile, temp);
        }
        compaction::replaceFile(temp, dataFile);
    } catch (...) {
        removeIfPresent(temp);
        throw;
    }
    return kept;
}

} // namespace backups
