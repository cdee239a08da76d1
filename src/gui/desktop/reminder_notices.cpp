/*
 * Decides when reminders become desktop notifications and what they say. A timer and the window's
 * hide or deactivate events lead to check(), which takes the due items from the database, or from
 * m_known while locked, and passes their keys through takeNew() so that repeated checks stay
 * quiet. keepForLock() fills m_known just before the lock, and the unlock empties it. Both paths
 * share m_told, so an item counted while locked is not told again by name that day.
 */
#include "desktop/reminder_notices.h"

#include "app/clock.h"
#include "data/database.h"
#include "desktop/desktop_notifier.h"
#include "desktop/window_lock.h"
#include "tools/reminders.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <utility>

namespace {

constexpr int kCheckMs = 60 * 1000;
// A lock may last days: what falls due in the next month is counted from what the lock
// kept.
constexpr int kKeptDays = 31;
// More new items than this are told in one notification.
constexpr int kSeparateNotices = 3;
constexpr int kListedLines = 10;

// Identifies an item for one due date, such as "b:12:2024-05-03". The letter keeps a birthday and
// a memo with the same rowid apart, and a changed date makes a new key that is told afresh.
QString keyOf(const Reminder &r)
{
    return QStringLiteral("%1:%2:%3")
        .arg(r.kind == Reminder::Kind::Birthday ? QStringLiteral("b") : QStringLiteral("m"))
        .arg(r.rowid)
        .arg(r.date.toString(Qt::ISODate));
}

QString lineOf(const Reminder &r)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(r.date.toString(QStringLiteral("yyyy-MM-dd")), weekdayText(r.date), daysLeftText(r.daysLeft),
             reminderDescription(r));
}

} // namespace

ReminderNotices::ReminderNotices(const DesktopScope &scope, WindowLock *lock)
    : QObject(scope.window), m_scope(scope), m_window(scope.window), m_lock(lock),
      m_notifier(new DesktopNotifier(this))
{
    setObjectName(QStringLiteral("reminderNotices"));
    connect(m_notifier, &DesktopNotifier::clicked, this, &ReminderNotices::openReminders);
    connect(lock, &WindowLock::aboutToLock, this, &ReminderNotices::keepForLock);
    connect(lock, &WindowLock::unlocked, this, [this] {
        m_known.clear();
        // Reads and resets the flag in one step, so a click opens the reminders after one unlock
        // and not after later ones.
        if (std::exchange(m_openAfterUnlock, false))
            m_scope.showReminders();
    });
    connect(&m_timer, &QTimer::timeout, this, &ReminderNotices::check);
    m_timer.setInterval(kCheckMs);
    if (m_notifier->available())
        m_timer.start();
    m_window->installEventFilter(this);
}

bool ReminderNotices::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the event before the window does; the zero timer puts the check off until
    // the window has handled it.
    if (watched == m_window && m_notifier->available() &&
        (event->type() == QEvent::Hide || event->type() == QEvent::WindowDeactivate))
        QTimer::singleShot(0, this, &ReminderNotices::check);
    return QObject::eventFilter(watched, event);
}

QStringList ReminderNotices::takeNew(const QStringList &keys)
{
    const QDate today = appclock::today();
    // m_day starts as an invalid date, so the first call also comes through here. On a new day
    // everything still due is told once more.
    if (m_day != today) {
        m_day = today;
        m_told.clear();
    }
    QStringList fresh;
    for (const QString &key : keys) {
        if (!m_told.contains(key)) {
            m_told.insert(key);
            fresh << key;
        }
    }
    return fresh;
}

void ReminderNotices::keepForLock()
{
    // Emptied before the early returns, so an older lock's list never survives. This runs on
    // aboutToLock, while the file has not yet been closed for the lock.
    m_known.clear();
    const int days = m_scope.reminderDays();
    if (!m_scope.db->isOpen() || days == 0)
        return;
    try {
        // A span of 7 days still keeps 31, so items can enter it during the lock; a span of 60
        // keeps 60.
        for (const Reminder &r : computeReminders(*m_scope.db, appclock::today(), std::max(kKeptDays, days)))
            m_known << Known{keyOf(r), r.date};
    } catch (...) {
        // Unreadable now: the lock tells nothing rather than stop.
    }
}

void ReminderNotices::check()
{
    const int days = m_scope.reminderDays();
    if (!m_notifier->available() || days == 0)
        return;
    const bool locked = m_lock->isLocked();
    // Returns before takeNew(), so what was due now is still new once the window loses the focus.
    if (!locked && m_window->isVisible() && m_window->isActiveWindow() && !m_window->isMinimized())
        return; // the 提醒 window tells the user
    const QDate today = appclock::today();
    if (locked) {
        QStringList due;
        for (const Known &k : std::as_const(m_known)) {
            // With a span of 7, an item due on the 20th has 8 days left on the 12th and is
            // skipped; on the 13th it is told. Past dates give a negative number and drop out.
            const qint64 left = today.daysTo(k.date);
            if (left >= 0 && left <= days)
                due << k.key;
        }
        // A new key triggers the notification, but the number covers all that is due: one told
        // earlier and one new give 2.
        if (!takeNew(due).isEmpty())
            m_notifier->notify(QStringLiteral("提醒"), QStringLiteral("有 %1 条提醒").arg(due.size()));
        return;
    }
    if (!m_scope.db->isOpen())
        return;
    QList<Reminder> found;
    try {
        found = computeReminders(*m_scope.db, today, days);
    } catch (...) {
        // Nothing has been marked as told yet, so the next check tries again.
        return;
    }
    QStringList keys;
    for (const Reminder &r : std::as_const(found))
        keys << keyOf(r);
    const QStringList fresh = takeNew(keys);
    QList<Reminder> told;
    for (const Reminder &r : std::as_const(found)) {
        if (fresh.contains(keyOf(r)))
            told << r;
    }
    // No new items also end here, with no notification sent.
    if (told.size() <= kSeparateNotices) {
        for (const Reminder &r : std::as_const(told))
            m_notifier->notify(QStringLiteral("提醒"), lineOf(r));
        return;
    }
    QStringList lines;
    // Twelve new items give one notification: 12 in the title, ten lines, then the dots.
    for (const Reminder &r : std::as_const(told).mid(0, kListedLines))
        lines << lineOf(r);
    if (told.size() > kListedLines)
        lines << QStringLiteral("……");
    m_notifier->notify(QStringLiteral("有 %1 条提醒").arg(told.size()), lines.join(QLatin1Char('\n')));
}

void ReminderNotices::openReminders()
{
    m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
    if (m_lock->isLocked()) {
        // Set before asking, because without a password askToUnlock() can finish the unlock, and
        // emit unlocked, before it returns.
        m_openAfterUnlock = true;
        m_lock->askToUnlock();
        return;
    }
    m_scope.showReminders();
}
