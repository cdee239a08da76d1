/*
 * Builds the lock first because the notices take it, then the tray icon, which takes both.
 */
#include "desktop/desktop_features.h"

#include "desktop/reminder_notices.h"
#include "desktop/tray_icon.h"
#include "desktop/window_lock.h"

void installDesktopFeatures(const DesktopScope &scope)
{
    auto *lock = new WindowLock(scope);
    auto *notices = new ReminderNotices(scope, lock);
    new TrayIcon(scope, lock, notices);
}
