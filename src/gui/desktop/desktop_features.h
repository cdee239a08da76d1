#pragma once

class TForm_qvr;

// The lock (desktop/window_lock.h), the reminders as desktop notifications and the tray
// icon; called once from the window's creation, after the reminders are installed.
void installDesktopFeatures(TForm_qvr *window);
