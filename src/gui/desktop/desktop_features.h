#pragma once

#include <QList>
#include <QString>
#include <functional>

class AppSettings;
class Database;
class LoginWindow;
class NotebookController;
class QMenu;
class QWidget;

// What the lock, the desktop notifications and the tray work on: the main window, its
// settings and connection, its notebooks, what the login works on, and the window's steps
// the lock takes part in. The window hands it over; nothing else of it is reached.
struct DesktopScope {
    QWidget *window = nullptr;
    const AppSettings *settings = nullptr;
    Database *db = nullptr;
    QMenu *toolsMenu = nullptr;            // 锁定 goes there
    QList<NotebookController *> notebooks; // in the order of notebooks()
    LoginWindow *login = nullptr;          // the unlock of a file without a password
    QString dataFilePath;
    std::function<bool()> isPasswordKeyed;    // the user's password keys the open file
    std::function<void()> save;               // pending edits posted; throws DataError
    std::function<void()> closeFile;          // every view, then the connection; the key wiped
    std::function<void(QString &key)> reopen; // the file opened again with key (wiped), as at start
    std::function<int()> reminderDays;        // the reminders' span; 0: off
    std::function<void()> showReminders;      // the window 提醒, even when nothing falls due
};

// The lock (desktop/window_lock.h), the reminders as desktop notifications and the tray
// icon; called once from the window's creation, after the reminders are installed.
void installDesktopFeatures(const DesktopScope &scope);
