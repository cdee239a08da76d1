#include "users/login_dialog.h"

#include "app/app_settings.h"
#include "common/run_command.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/table_view.h"
#include "users/credential.h"
#include "users/file_key.h"
#include "users/user_dialog_ui.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

namespace {

const QString userColumn = QStringLiteral("用户");
const QString passwordColumn = QStringLiteral("密码");

std::function<void()> &cancelAction()
{
    static std::function<void()> action;
    return action;
}

void endProgram()
{
    if (cancelAction())
        cancelAction()();
    else
        QCoreApplication::exit(0);
}

} // namespace

TForm_dl::TForm_dl(LoginWindow *window)
    : QDialog(nullptr), m_mainWindow(window), m_windowAlive(window->widget())
{
    build(window->widget());
    FormCreate();
}

TForm_dl::TForm_dl(const QString &dataFilePath, LoginWindowOpener open, QWidget *near)
    : QDialog(nullptr), m_dataFilePath(dataFilePath), m_open(std::move(open))
{
    build(near);
    FormCreate();
}

void TForm_dl::build(QWidget *near)
{
    setAttribute(Qt::WA_DeleteOnClose);

    Edit_yhm = new QLineEdit(this);
    Edit_yhm->setObjectName(QStringLiteral("Edit_yhm"));
    Edit_yhm->setReadOnly(true);
    // The name is only shown: an empty one needs nothing typed. Before a password-keyed
    // file is open its name cannot be read.
    Edit_yhm->setPlaceholderText(m_dataFilePath.isEmpty() ? QStringLiteral("未设置用户名，只需输入密码")
                                                          : QStringLiteral("只需输入密码"));
    Edit_mm = userdialogs::passwordEdit(QStringLiteral("Edit_mm"), this);
    std::tie(Button_dl, Button_qx) = userdialogs::buildForm(
        this, {{QStringLiteral("用户名:"), Edit_yhm}, {QStringLiteral("密码:"), Edit_mm}},
        QStringLiteral("登录"));
    Edit_mm->setMinimumWidth(160);

    connect(Button_dl, &QPushButton::clicked, this, &TForm_dl::Button_dlClick);
    connect(Button_qx, &QPushButton::clicked, this, &TForm_dl::Button_qxClick);

    userdialogs::frameDialog(this, QStringLiteral("Form_dl"), QStringLiteral("登录"), near);
    Edit_mm->setFocus();
}

TForm_dl::~TForm_dl() = default;

void TForm_dl::setCancelAction(std::function<void()> action)
{
    cancelAction() = std::move(action);
}

QString TForm_dl::storedCredential() const
{
    return m_mainWindow->userRow()->field(passwordColumn).toString();
}

void TForm_dl::FormCreate()
{
    if (!hasWindow())
        return; // a keyed file: its password is needed before anything can be read
    Edit_yhm->setText(m_mainWindow->userRow()->field(userColumn).toString());
    if (!m_mainWindow->isPasswordKeyed() && hasNoPassword(storedCredential())) {
        m_finished = true;
        showMainWindow();
        close(); // never shown, so this only frees the dialog
    }
}

bool TForm_dl::passwordIsRight(const QString &typed)
{
    if (!hasWindow())
        return openKeyedFile(typed);
    bool right = false;
    // A keyed file: the password must be the file's, checked against the key it is open
    // with (one derivation); the credential in the file is of the same password.
    runCommand(this, [&] {
        right = m_mainWindow->isPasswordKeyed() ? m_mainWindow->passwordOpensFile(typed)
                                                : verifyCredential(storedCredential(), typed);
    });
    return right;
}

bool TForm_dl::openKeyedFile(const QString &typed)
{
    QString key;
    bool opens = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool derived = runCommand(this, [&] {
        key = filekey::keyFor(typed, filekey::readSalt(m_dataFilePath));
        opens = Database::keyOpens(m_dataFilePath, key);
    });
    QApplication::restoreOverrideCursor();
    if (!derived || !opens) {
        filekey::wipe(key);
        return false;
    }
    LoginWindow *window = nullptr;
    const bool made = runCommand(this, [&] { window = m_open(key); });
    filekey::wipe(key);
    if (!made) {
        // The password is right but the file cannot be used; its message named it.
        m_ended = true;
        Button_qxClick();
        return false;
    }
    m_mainWindow = window;
    m_windowAlive = window->widget();
    return true;
}

QString TForm_dl::contactTelephone() const
{
    return hasWindow() ? m_mainWindow->contactTelephone() : AppSettings(m_dataFilePath).contactTelephone();
}

void TForm_dl::Button_dlClick()
{
    QString typed = Edit_mm->text();
    // The field is emptied before this returns; then this copy is the last one.
    const auto wipeTyped = qScopeGuard([&typed] { filekey::wipe(typed); });
    if (passwordIsRight(typed)) {
        const QString stored = storedCredential();
        if (credentialNeedsUpgrade(stored)) {
            // The right password is at hand: replace the old digest by the strong form.
            // If that cannot be written the old value still opens, so the login goes on.
            TableView *userRow = m_mainWindow->userRow();
            try {
                userRow->edit();
                userRow->setField(passwordColumn, makeCredential(typed));
                userRow->post();
            } catch (const DataError &) {
                userRow->cancel();
            }
        }
        showMainWindow();
        accept();
        return;
    }

    if (m_ended)
        return;
    userdialogs::inform(this, QStringLiteral("密码错误,请重新输入!"));
    userdialogs::clearSecret(Edit_mm);
    Edit_mm->setFocus();
    if (++m_failedAttempts > 3) {
        userdialogs::inform(this, QStringLiteral("如果重试仍无法进入系统,请联系作者!\r\n电话:") +
                                      contactTelephone() + QStringLiteral(" 微信同步."));
        m_failedAttempts = 0;
    }
}

void TForm_dl::Button_qxClick()
{
    emit cancelled();
    if (!m_keepsProgram)
        endProgram();
    done(QDialog::Rejected);
}

void TForm_dl::FormClose()
{
    userdialogs::clearSecret(Edit_mm);
}

void TForm_dl::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TForm_dl::reject()
{
    // Esc and a close from the window system mean 取消, as the dialog has no close box.
    Button_qxClick();
}

void TForm_dl::showMainWindow()
{
    QWidget *window = m_mainWindow->widget();
    window->show();
    window->raise();
    window->activateWindow();
}

TForm_dl *showFileLogin(const QString &dataFilePath, LoginWindowOpener open)
{
    auto *dialog = new TForm_dl(dataFilePath, std::move(open));
    dialog->show();
    return dialog;
}

TForm_dl *showLogin(LoginWindow *mainWindow)
{
    auto *dialog = new TForm_dl(mainWindow);
    if (dialog->isFinished())
        return nullptr;
    dialog->show();
    return dialog;
}

void leaveAndLogin(LoginWindow *mainWindow)
{
    mainWindow->widget()->hide();
    showLogin(mainWindow);
    // Minimise the whole program: whatever is on screen now, the login or the window.
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->isVisible())
            window->setWindowState(window->windowState() | Qt::WindowMinimized);
    }
}
