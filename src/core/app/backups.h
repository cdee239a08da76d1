#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

class AppSettings;
class Database;

// Backups of the data file: whole-file copies of the encrypted file in a folder beside
// it, named with the date and time they were taken, the newest few kept; and the restore
// of one of them in place of the data file.
namespace backups {

// The folder: the setting backup/folder (relative to the data file's folder), by
// default "<data file name>.backups" beside the data file.
QString folderFor(const QString &dataFile, const AppSettings &settings);
// How many backups are kept: the setting backup/keep, 10 by default, at least 1.
int keepCount(const AppSettings &settings);

// Which backups are kept when a new one is taken: the newest `last`, plus the newest of
// each of the latest `days` days that have a backup, plus the newest of each of the
// latest `weeks` weeks (Monday to Sunday) that have one. A plain count keeps the newest
// that many.
struct Retention {
    Retention(int lastCount = 10, int dayCount = 0, int weekCount = 0)
        : last(lastCount), days(dayCount), weeks(weekCount)
    {
    }
    int last;
    int days;
    int weeks;
};
// The settings backup/keep (10, at least 1), backup/keep_days (7) and backup/keep_weeks
// (4); a value that is not a number or is negative gives the default.
Retention retentionFor(const AppSettings &settings);

struct Backup {
    QString path;
    QDateTime taken;
    qint64 size = 0;
    // The copy of a data file that did not open, kept when a backup replaced it: listed,
    // never deleted by rotation.
    bool kept = false;
};

// The backups of this data file in the folder, newest first. Files of other names are
// not backups and are never touched.
QList<Backup> list(const QString &folder, const QString &dataFile);

// True when a backup of this data file was taken on that day.
bool takenOn(const QString &folder, const QString &dataFile, const QDate &day);

// Removes the partial backups of this data file that an interrupted backup left in the
// folder; other files are never touched.
void removePartial(const QString &folder, const QString &dataFile);

// Copies the open data file consistently into the folder (made when missing, readable by
// its owner only) under a name with the time `now`, then deletes the
// backups `keep` does not keep. The copy counts only once it is whole and synced: a
// failure leaves no partial backup behind. Returns the new backup's path; throws
// DataError.
QString backUp(Database &db, const QString &folder, const Retention &keep, const QDateTime &now);

// The automatic backup: the same as backUp when the data file's bytes differ from the
// newest backup's (or there is none yet); else nothing is written and the result is
// empty. Whatever changed the file (an edit, a compaction, a restore) counts.
QString backUpIfChanged(Database &db, const QString &folder, const Retention &keep, const QDateTime &now);

// What a backup holds: the record counts of the four notebooks (memos, contacts, tips,
// sites), or why it does not open with this key.
struct Contents {
    bool opens = false;
    QString error;
    QList<qint64> counts;
};
Contents inspect(const QString &backupPath, const QString &passphrase);

// Puts a backup in place of the open data file: the backup is checked to open with the
// data file's key and copied beside the data file, the data file as it is now is kept as
// a backup (with `keep` and `now` as in backUp), closeConnection closes every view and
// the connection, and the copy replaces the data file in one atomic rename. A kill at any
// point leaves the old data file or the whole backup in its place. Throws DataError; the
// data file is then unchanged.
void restore(Database &db, const QString &passphrase, const QString &backupPath, const Retention &keep,
             const QDateTime &now, const std::function<void()> &closeConnection);

// The same for a data file that does not open (damaged, cut short): it is copied as it
// is into the folder under a backup's name (listed there as one that does not open, its
// journal beside it), never deleted, and the backup replaces it in one atomic rename.
// Returns the path of that copy (empty when there was no data file). Throws DataError;
// the data file is then unchanged.
QString restoreUnopened(const QString &dataFile, const QString &passphrase, const QString &backupPath,
                        const QString &folder, const QDateTime &now);

} // namespace backups
