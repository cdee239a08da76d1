#pragma once

class BackupKeeper;
class QMenu;
class TForm_qvr;

// Backups on the main window: a backup when the window closes (after its save) and once
// a day while it runs, each only when the file changed since the newest backup, and the
// 工具 menu's commands "立即备份" (always) and "恢复备份…". A failed automatic backup is
// reported once and never keeps the window from closing.
// Returns what keeps the window's backups; the window holds it for the functions below.
BackupKeeper *addBackupActions(TForm_qvr *window, QMenu *menu);

// The backup of a normal close; the window calls it after its save has run.
void backUpOnClose(TForm_qvr *window);
// The same when the program is ended from outside (signal, end of the session): a failure
// goes to the log, since no one may be there to answer a message.
void backUpOnEnd(TForm_qvr *window);
// After the first password keyed the data file: backups taken before it still open with the
// [data] password setting's key, that is without the password. The user is asked whether
// they go; if so a backup with the new key is taken first, then they are deleted. A
// failure is shown in a message; the password stays set.
void offerToRemovePlainBackups(TForm_qvr *window);
