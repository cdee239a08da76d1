#include "ui/main_window.h"

#include "data/table_view.h"
#include "notebooks/group_dialog.h"
#include "ui/about_dialog.h"
#include "users/change_user_dialog.h"
#include "users/login_dialog.h"

#include <QPointer>

// The top row's commands that open dialogs.

void TForm_qvr::Button_fzClick()
{
    editGroups({this, view(QStringLiteral("ADOTable_fz")), m_controls.Page,
                [this](const QString &name) { return view(name); }, m_undoAction});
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
