#include "desktop/desktop_features.h"

#include "desktop/reminder_notices.h"
#include "desktop/tray_icon.h"
#include "desktop/window_lock.h"
#include "ui/lunar_features.h"
#include "ui/main_window.h"

void installDesktopFeatures(TForm_qvr *window)
{
    auto *lock = new WindowLock(window);
    auto *notices = new ReminderNotices(window, lock, window->findChild<LunarFeatures *>());
    new TrayIcon(window, lock, notices);
}
