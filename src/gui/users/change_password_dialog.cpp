/*
 * Builds a form that takes the old password and the new one typed twice, and saves the new one
 * once the old one verifies against the user row and both new entries agree. A failed check clears
 * the fields concerned and leaves the dialog open for another try. Saving goes through the setter
 * if one was given, otherwise straight into the user row. Both accept and reject end in done,
 * which wipes all three fields.
 */
#include "users/change_password_dialog.h"

#include "common/run_command.h"
#include "data/data_error.h"
#include "data/table_view.h"
#include "users/credential.h"
#include "users/user_dialog_ui.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString passwordColumn = QStringLiteral("密码");
} // namespace

TForm_xgmm::TForm_xgmm(TableView *userRow, QWidget *parent) : QDialog(parent), m_userRow(userRow)
{
    Edit_jmm = userdialogs::passwordEdit(QStringLiteral("Edit_jmm"), this);
    Edit_xmm = userdialogs::passwordEdit(QStringLiteral("Edit_xmm"), this);
    Edit_qrxmm = userdialogs::passwordEdit(QStringLiteral("Edit_qrxmm"), this);
    Edit_jmm->setMinimumWidth(160);
    // Before any password is set the old one is empty: say so where it is typed, short
    // enough to be read whole in the box.
    if (verifyCredential(m_userRow->field(passwordColumn).toString(), QString())) {
        Edit_jmm->setPlaceholderText(QStringLiteral("未设密码，请留空"));
        Edit_jmm->setToolTip(QStringLiteral("还没有设置密码，旧密码留空"));
    }

    const QList<QPair<QString, QLineEdit *>> rows = {{QStringLiteral("旧密码:"), Edit_jmm},
                                                     {QStringLiteral("新密码:"), Edit_xmm},
                                                     {QStringLiteral("确认新密码:"), Edit_qrxmm}};
    std::tie(Button_dl, Button_qx) = userdialogs::buildForm(this, rows, QStringLiteral("确定"));

    connect(Button_dl, &QPushButton::clicked, this, &TForm_xgmm::Button_dlClick);
    connect(Button_qx, &QPushButton::clicked, this, &TForm_xgmm::Button_qxClick);

    // Has to follow buildForm: the frame fixes the size to the layout's and centres the dialog by
    // that size.
    userdialogs::frameDialog(this, QStringLiteral("Form_xgmm"), QStringLiteral("修改密码"), parent);
    Edit_jmm->setFocus();
}

void TForm_xgmm::Button_dlClick()
{
    if (!verifyCredential(m_userRow->field(passwordColumn).toString(), Edit_jmm->text())) {
        userdialogs::inform(this, QStringLiteral("密码错误,请重新输入!"));
        userdialogs::clearSecret(Edit_jmm);
        Edit_jmm->setFocus();
        return;
    }
    // Two empty entries match as well, so leaving both blank goes on to save an empty password.
    if (Edit_xmm->text() != Edit_qrxmm->text()) {
        userdialogs::inform(this, QStringLiteral("您两次输入的新密码不匹配,请重新输入!"));
        userdialogs::clearSecret(Edit_xmm);
        userdialogs::clearSecret(Edit_qrxmm);
        Edit_xmm->setFocus();
        return;
    }
    // The setter replaces the row edit entirely; the two paths never both run. Either way the new
    // password is read from the field while it is still filled.
    const bool saved = m_setPassword
                           ? runCommand(this, [this] { m_setPassword(Edit_xmm->text()); })
                           : userdialogs::saveUserRow(this, m_userRow, [this] {
                                 m_userRow->setField(passwordColumn, makeCredential(Edit_xmm->text()));
                             });
    // After a failed save the dialog stays open with the entries kept, so the user can try again.
    if (!saved)
        return;
    // An empty new password takes the password away, and with it the file's own key.
    userdialogs::inform(this, m_setPassword && Edit_xmm->text().isEmpty()
                                  ? QStringLiteral("已取消密码，数据文件不再用密码加密。")
                                  : QStringLiteral("修改密码成功!"));
    // Comes last because accept leads to done, which empties Edit_xmm, and the message above still
    // reads that field.
    accept();
}

void TForm_xgmm::Button_qxClick()
{
    reject();
}

void TForm_xgmm::FormClose()
{
    userdialogs::clearSecret(Edit_jmm);
    userdialogs::clearSecret(Edit_xmm);
    userdialogs::clearSecret(Edit_qrxmm);
}

void TForm_xgmm::done(int result)
{
    // Wipes first, so the passwords are gone before the base class hides the dialog and emits its
    // result signals.
    FormClose();
    QDialog::done(result);
}
