#pragma once

#include <QList>

class Database;
class NotebookController;
class QAction;
class QMenu;
class QTabWidget;
class QWidget;
class TableView;

// What the undo of a delete works with on the main window.
struct UndoScope {
    QWidget *window = nullptr; // owns the undo; its errors are shown over it
    Database *db = nullptr;
    QList<TableView *> views;              // every view of the window, the group dialog's included
    QTabWidget *pages = nullptr;           // the notebook pages, in the order of the notebooks
    QList<NotebookController *> notebooks; // in the same order
};

// The undo of a delete on the main window: the 工具 menu's "撤销删除" (Ctrl+Z) brings back
// the record or group deleted last, with every column, in its place. The views are
// watched from the start. Returns the action, which the group dialog takes too.
QAction *addUndoActions(const UndoScope &scope, QMenu *menu);
