#pragma once

#include "desktop/desktop_features.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

class DesktopNotifier;
class WindowLock;

// The reminders as desktop notifications: while the window is hidden or not active, what
// enters the reminder span (birthdays, memos) is told once per item per day, with the
// record's name and date; while the window is locked only "有 N 条提醒", counted from what
// was known when it locked (no record text is kept). A click opens the 提醒 window, after
// the unlock when locked.
class ReminderNotices : public QObject {
    Q_OBJECT
public:
    ReminderNotices(const DesktopScope &scope, WindowLock *lock);

    DesktopNotifier *notifier() const { return m_notifier; }
    // Tells what is new (every minute, and when the window hides or loses the focus).
    void check();
    // The click on a notification: the 提醒 window, after the unlock when locked.
    void openReminders();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void keepForLock();
    // The keys among these not told today; from now on they count as told.
    QStringList takeNew(const QStringList &keys);

    DesktopScope m_scope;
    QWidget *m_window;
    WindowLock *m_lock;
    DesktopNotifier *m_notifier;
    struct Known {
        QString key;
        QDate date;
    };
    QList<Known> m_known; // what falls due, kept when the window locks
    QDate m_day;
    QSet<QString> m_told;
    QTimer m_timer;
    bool m_openAfterUnlock = false;
};
