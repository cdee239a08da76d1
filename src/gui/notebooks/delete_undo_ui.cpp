#include "notebooks/delete_undo_ui.h"

#include "bound/db_grid.h"
#include "common/run_command.h"
#include "data/table_view.h"
#include "notebooks/delete_undo.h"
#include "notebooks/notebook_ui.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>

QAction *addUndoActions(const UndoScope &scope, QMenu *menu)
{
    auto *undo = new DeleteUndo(scope.db, scope.window);
    undo->setObjectName(QStringLiteral("deleteUndo"));
    for (TableView *view : scope.views)
        undo->watch(view);

    auto *action = new QAction(QStringLiteral("撤销删除"), menu);
    action->setObjectName(QStringLiteral("action_undo_delete"));
    action->setShortcut(QKeySequence::Undo);
    action->setEnabled(false);
    menu->addAction(action);
    QObject::connect(undo, &DeleteUndo::canUndoChanged, action, &QAction::setEnabled);
    QObject::connect(action, &QAction::triggered, scope.window, [scope, undo] {
        runCommand(scope.window, [&scope, undo] {
            TableView *view = undo->undo();
            // A notebook's record is shown on its page, in its grid.
            for (qsizetype i = 0; i < scope.notebooks.size(); ++i) {
                NotebookController *controller = scope.notebooks.at(i);
                if (view && controller->records() == view && scope.window->isVisible()) {
                    scope.pages->setCurrentIndex(int(i));
                    controller->grid()->setFocus();
                }
            }
        });
    });
    return action;
}
