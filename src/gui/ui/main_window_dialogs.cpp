#include "ui/main_window.h"

#include "data/table_view.h"
#include "notebooks/group_dialog.h"
#include "ui/about_dialog.h"
#include "users/change_user_dialog.h"
#include "users/login_dialog.h"

#include <QAction>
#include <QPointer>
#include <QTabWidget>

// The top row's commands that open dialogs.

void TForm_qvr::Button_fzClick()
{
    // The dialog edits the group table of the page shown.
    const bool ready = runCommand([this] {
        const int page = m_controls.Page->currentIndex();
        TableView *groups = view(QStringLiteral("ADOTable_fz"));
        groups->close();
        groups->setTableName(notebooks().at(qBound(0, page, int(notebooks().size()) - 1)).groupTable);
        groups->open();
    });
    if (!ready)
        return;
    // Closing the dialog reloads the group lists of the page shown then.
    TForm_fz dialog(
        view(QStringLiteral("ADOTable_fz")),
        [this]() -> QList<TableView *> {
            const int shown = m_controls.Page->currentIndex();
            if (shown < 0 || shown >= notebooks().size())
                return {};
            const NotebookDescriptor &nb = notebooks().at(shown);
            return {view(nb.selectorList), view(nb.pickerList)};
        },
        this);
    // Ctrl+Z brings a deleted group back in the dialog too.
    if (m_undoAction)
        dialog.addAction(m_undoAction);
    dialog.exec();
}

void TForm_qvr::Button_yhClick()
{
    TForm_xgyhm dialog(view(QStringLiteral("ADOTable_yhb")), this);
    dialog.exec();
}

void TForm_qvr::Button_lkClick()
{
    leaveAndLogin(this);
}

void TForm_qvr::Button_gyClick()
{
    QPointer<TForm_gy> box = new TForm_gy(settings(), this);
    box->exec();
}
