#pragma once

#include <functional>

class AppSettings;
class Database;
class QMenu;
class QTabWidget;
class QWidget;

// What the sync works on, handed over by the main window.
struct ContactSyncScope {
    QWidget *window = nullptr; // the main window: the sync starts after its first paint; its
                               // views of 通讯录 and its undo of deletes are its children
    Database *db = nullptr;
    const AppSettings *settings = nullptr;
    QTabWidget *pages = nullptr;    // the status line sits right of the page tabs …
    QWidget *toolsButton = nullptr; // … and left of 工具
};

// The CardDAV sync of 通讯录 on the main window: 工具 → "同步设置…" and "立即同步", the
// automatic syncs (after the first paint, every `sync/minutes` minutes of the INI file,
// 15 by default, 0 for by hand only, and once at close for 5 s at most) and the status
// line in the free space of the top row, left of 工具. It never moves or resizes a
// control of the window and never blocks it; an automatic sync that fails only says so
// in the status line. Returns the sync of a close, which the window runs after the close's
// save, so that what was typed goes up with it.
std::function<void()> installContactSync(const ContactSyncScope &scope, QMenu *toolsMenu);
