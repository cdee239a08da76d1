#pragma once

class QEvent;
class QWidget;

// Whether the main window is locked (desktop/window_lock.h locks it): work that must not
// run then (reminders, backups) asks this without knowing the lock. A window that never
// locked is not locked.
bool isWindowLocked(const QWidget *window);
// The lock tells it here when it locks and unlocks.
void setWindowLocked(QWidget *window, bool locked);
// Whether an event the window got says it has just locked: what a filter of the window
// shows of the records is to go (a lock covers the window, it does not hide it).
bool justLocked(const QWidget *window, const QEvent *event);
