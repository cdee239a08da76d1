#pragma once

#include <QString>
#include <functional>

class AppSettings;
class BackupKeeper;
class Database;
class QMenu;
class QWidget;

// What the backups work on: the window (the parent of their messages and of the restore
// dialog, the owner of their timer), its data file and connection, and the window's steps
// a restore takes part in. The window hands it over; nothing else of it is reached.
struct BackupScope {
    QWidget *window = nullptr;
    Database *db = nullptr;
    QString dataFilePath;
    const AppSettings *settings = nullptr;
    std::function<QString()> key;       // the key the data file opens with now
    std::function<void()> save;         // the window's save: pending edits, the settings row
    std::function<void()> closeFile;    // every view closed, then the connection
    std::function<void()> reopen;       // the window opens its file again, as at its start
};

// Backups on the main window: a backup when the window closes (after its save) and once
// a day while it runs, each only when the file changed since the newest backup, and the
// 工具 menu's commands "立即备份" (always) and "恢复备份…". A failed automatic backup is
// reported once and never keeps the window from closing.
// Returns what keeps the window's backups (a child of the window); the window holds it
// for the functions below.
BackupKeeper *addBackupActions(const BackupScope &scope, QMenu *menu);

// The backup of a normal close; the window calls it after its save has run.
void backUpOnClose(BackupKeeper *keeper);
// The same when the program is ended from outside (signal, end of the session): a failure
// goes to the log, since no one may be there to answer a message.
void backUpOnEnd(BackupKeeper *keeper);
// After the first password keyed the data file: backups taken before it still open with the
// [data] password setting's key, that is without the password. The user is asked whether
// they go; if so a backup with the new key is taken first, then they are deleted. A
// failure is shown in a message; the password stays set.
void offerToRemovePlainBackups(BackupKeeper *keeper);
