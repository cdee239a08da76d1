#pragma once

#include <QList>
#include <functional>

class Database;
class NotebookController;
class QAction;
class QMenu;
class QTabWidget;
class QWidget;

// What the search over all notebooks works with on the main window.
struct FindAllScope {
    QWidget *window = nullptr; // the main window: the search window's parent, hidden with it
    Database *db = nullptr;
    QTabWidget *pages = nullptr;           // the notebook pages, in the notebooks' order
    QList<NotebookController *> notebooks; // in the same order
};

// Adds "搜索全部…" (objectName action_find_all, Ctrl+Shift+F) to the 工具 menu, and Ctrl+F
// to the main window for when no text box has the focus (a text box keeps the key). Both
// open the one search window of the main window and put the focus in its line. Returns
// the menu's action.
QAction *addFindAllAction(const FindAllScope &scope, QMenu *menu);
