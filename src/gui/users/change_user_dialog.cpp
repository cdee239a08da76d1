/*
 * Changes the user name in the user row once the typed password verifies against the stored
 * credential. The constructor lays out the form and then lets FormCreate fill in the present name;
 * the confirm button checks, writes and closes. The write may renew the stored credential too, and
 * both columns share one edit, so a DataError cancels them together.
 */
#include "users/change_user_dialog.h"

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
const QString userColumn = QStringLiteral("用户");
const QString passwordColumn = QStringLiteral("密码");
} // namespace

TForm_xgyhm::TForm_xgyhm(TableView *userRow, QWidget *parent) : QDialog(parent), m_userRow(userRow)
{
    Edit_jyhm = new QLineEdit(this);
    Edit_jyhm->setObjectName(QStringLiteral("Edit_jyhm"));
    Edit_jyhm->setReadOnly(true);
    Edit_jyhm->setFocusPolicy(Qt::ClickFocus); // shown, but Tab passes it by
    Edit_xyhm = new QLineEdit(this);
    Edit_xyhm->setObjectName(QStringLiteral("Edit_xyhm"));
    Edit_jmm = userdialogs::passwordEdit(QStringLiteral("Edit_jmm"), this);
    Edit_xyhm->setMinimumWidth(160);

    const QList<QPair<QString, QLineEdit *>> rows = {{QStringLiteral("旧用户名:"), Edit_jyhm},
                                                     {QStringLiteral("新用户名:"), Edit_xyhm},
                                                     {QStringLiteral("您的密码:"), Edit_jmm}};
    std::tie(Button_dl, Button_qx) = userdialogs::buildForm(this, rows, QStringLiteral("确定"));

    connect(Button_dl, &QPushButton::clicked, this, &TForm_xgyhm::Button_dlClick);
    connect(Button_qx, &QPushButton::clicked, this, &TForm_xgyhm::Button_qxClick);

    userdialogs::frameDialog(this, QStringLiteral("Form_xgyhm"), QStringLiteral("修改用户名"), parent);
    Edit_xyhm->setFocus();
    // Needs Edit_jyhm to exist already, as it fills that field from the row.
    FormCreate();
}

void TForm_xgyhm::FormCreate()
{
    Edit_jyhm->setText(m_userRow->field(userColumn).toString());
}

void TForm_xgyhm::Button_dlClick()
{
    // Read once before the edit, so the check here and the upgrade test in the lambda judge the
    // same value.
    const QString stored = m_userRow->field(passwordColumn).toString();
    const QString password = Edit_jmm->text();
    if (!verifyCredential(stored, password)) {
        userdialogs::inform(this, QStringLiteral("密码错误,请重新输入!"));
        userdialogs::clearSecret(Edit_jmm);
        Edit_jmm->setFocus();
        return;
    }
    // Capturing by reference is fine here, because saveUserRow runs the lambda before it returns.
    const bool saved = userdialogs::saveUserRow(this, m_userRow, [&] {
        // The name goes in exactly as typed, neither trimmed nor checked for being empty.
        m_userRow->setField(userColumn, Edit_xyhm->text());
        // The password is known here, so an old digest is replaced by the strong form.
        if (credentialNeedsUpgrade(stored))
            m_userRow->setField(passwordColumn, makeCredential(password));
    });
    // The error has been shown by now; the dialog stays open with its entries.
    if (!saved)
        return;
    userdialogs::inform(this, QStringLiteral("修改用户名成功!"));
    accept();
}

void TForm_xgyhm::Button_qxClick()
{
    reject();
}

void TForm_xgyhm::FormClose()
{
    userdialogs::clearSecret(Edit_jmm);
}

void TForm_xgyhm::done(int result)
{
    FormClose();
    QDialog::done(result);
}
