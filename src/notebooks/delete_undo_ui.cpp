/*
 * Adds an undo-delete action to a menu and ties it to a DeleteUndo that watches the window's table
 * views. The action is enabled and disabled by canUndoChanged; triggering it undoes the delete
 * and, if the view concerned belongs to a notebook, switches to that page.
 */
#include "notebooks/delete_undo_ui.h"

#include "bound/db_grid.h"
#include "data/table_view.h"
#include "notebooks/delete_undo.h"
#include "notebooks/notebook_ui.h"
#include "ui/main_window.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>

void addUndoActions(TForm_qvr *window, QMenu *menu)
{
    auto *undo = new DeleteUndo(window->database(), window);
    undo->setObjectName(QStringLiteral("deleteUndo"));
    // Finds just the views that are direct children at this moment, so they must be created before
    // this call.
    for (TableView *view : window->findChildren<TableView *>(Qt::FindDirectChildrenOnly))
        undo->watch(view);

    auto *action = new QAction(QStringLiteral("撤销删除"), menu);
    action->setObjectName(QStringLiteral("action_undo_delete"));
    action->setShortcut(QKeySequence::Undo);
    action->setEnabled(false);
    menu->addAction(action);
    QObject::connect(undo, &DeleteUndo::canUndoChanged, action, &QAction::setEnabled);
    QObject::connect(action, &QAction::triggered, window, [window, undo] {
        window->runCommand([window, undo] {
            TableView *view = undo->undo();
            // A notebook's record is shown on its page, in its grid.
            for (const NotebookDescriptor &nb : notebooks()) {
                NotebookController *controller = window->notebook(nb.id);
                if (view && controller->records() == view && window->isVisible()) {
                    // The notebook id doubles as the tab index, so the pages must stay in id
                    // order.
                    window->findChild<QTabWidget *>(QStringLiteral("Page"))->setCurrentIndex(int(nb.id));
                    controller->grid()->setFocus();
                }
            }
        });
    });
}
