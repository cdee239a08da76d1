#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "desktop/desktop_features.h"
#include "users/login_dialog.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QWidget;
class ScreenLockWatcher;

// The window's lock: "锁定" in 工具 (Ctrl+L), and by itself when the screen locks or the
// system suspends (setting lock/on_screen_lock) and after lock/idle_minutes without input.
//
// Locked, a cover hides the whole window and takes no record text; every other window of
// the program that could show records is closed, and keys, clicks and shortcuts reach
// only the cover. Typed changes are saved first: a save that fails keeps the window
// unlocked and says why. A file keyed with the user's password is closed too (views,
// connection, search indexes and grid copies) and its key wiped; the unlock asks for the
// password in the login dialog, derives the key, opens the file again and comes back on
// the same page, group, record and search. A file without a password stays open behind
// the cover and the unlock asks the login's password, as 离开 does (none set: a click).
//
// Work that must not run while locked asks isWindowLocked() (common/lock_state.h) or
// follows locked() and unlocked(): the reminders, the backups, and the sync.
class WindowLock : public QObject {
    Q_OBJECT
public:
    explicit WindowLock(const DesktopScope &scope);
    ~WindowLock() override;

    // The lock of a window, or null.
    static WindowLock *of(const QWidget *window);

    bool isLocked() const { return m_locked; }
    // Locks now, or as soon as the dialogs shown have closed (a cover hides the window
    // meanwhile). False when the save failed and the window stays unlocked.
    bool lock();
    // Shows the login that unlocks (a click when no password is set).
    void askToUnlock();
    // The login shown for unlocking, or null.
    TForm_dl *unlockLogin() const { return m_login; }

    // The settings lock/on_screen_lock (default on for a password-keyed file) and
    // lock/idle_minutes (default 0: off).
    bool locksOnScreenLock() const;
    int idleMinutes() const;
    // Locks when the window has had no input for idleMinutes() by the program's clock;
    // runs every few seconds.
    void checkIdle();

    QAction *lockAction() const { return m_action; }
    ScreenLockWatcher *screenLockWatcher() const { return m_watcher; }

signals:
    // Just before a lock closes anything: the file is still open.
    void aboutToLock();
    void locked();
    void unlocked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool canLockNow() const;
    bool lockNow();
    void closeOtherWindows();
    void showCover();
    void hideCover();
    LoginWindow *reopen(const QString &key);
    void setLocked(bool locked);
    void finishUnlock();
    bool belongsToWindow(const QObject *object) const;

    DesktopScope m_scope;
    QWidget *m_window;
    QAction *m_action = nullptr;
    ScreenLockWatcher *m_watcher = nullptr;
    QWidget *m_cover = nullptr;
    QPushButton *m_unlockButton = nullptr;
    QPointer<TForm_dl> m_login;
    bool m_locked = false;
    bool m_pending = false; // covered, waiting for the dialogs to close
    bool m_keyed = false;   // the file was closed and its key wiped
    QDateTime m_lastInput;
    QTimer m_idleTimer;
    QTimer m_pendingTimer;
    // Where each notebook was: its record, and whether a search was shown.
    struct Place {
        qint64 rowid = 0;
        bool searched = false;
    };
    QList<Place> m_places;
};
