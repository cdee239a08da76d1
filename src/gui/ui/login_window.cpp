#include "app/app_settings.h"
#include "ui/main_window.h"
#include "users/login_dialog.h"

// The login's entries that take the main window itself: each hands the login the window's
// LoginWindow, so the login never sees the rest of the window.

namespace {

// The main window as the login sees it; a child of the window, so it lives as long as it.
class WindowForLogin : public QObject, public LoginWindow {
    Q_OBJECT
public:
    explicit WindowForLogin(TForm_qvr *window) : QObject(window), m_window(window) {}

    QWidget *widget() override { return m_window; }
    TableView *userRow() override { return m_window->view(QStringLiteral("ADOTable_yhb")); }
    bool isPasswordKeyed() const override { return m_window->isPasswordKeyed(); }
    bool passwordOpensFile(const QString &password) const override
    {
        return m_window->passwordOpensFile(password);
    }
    QString contactTelephone() const override { return m_window->settings().contactTelephone(); }

private:
    TForm_qvr *m_window;
};

// Makes the window from the keyed file and hands it to opened, which keeps it.
LoginWindowOpener windowOpener(const QString &dataFilePath,
                               std::function<void(std::unique_ptr<TForm_qvr>)> opened)
{
    return [dataFilePath, opened = std::move(opened)](const QString &key) -> LoginWindow * {
        auto window = std::make_unique<TForm_qvr>(dataFilePath, TForm_qvr::FileKey{key},
                                                  TForm_qvr::Opening::ShownNotebookFirst);
        LoginWindow *login = loginWindowOf(window.get());
        opened(std::move(window));
        return login;
    };
}

} // namespace

LoginWindow *loginWindowOf(TForm_qvr *window)
{
    if (auto *made = window->findChild<WindowForLogin *>(QString(), Qt::FindDirectChildrenOnly))
        return made;
    return new WindowForLogin(window);
}

TForm_dl::TForm_dl(TForm_qvr *mainWindow) : TForm_dl(loginWindowOf(mainWindow)) {}

TForm_dl::TForm_dl(const QString &dataFilePath, std::function<void(std::unique_ptr<TForm_qvr>)> opened)
    : TForm_dl(dataFilePath, windowOpener(dataFilePath, std::move(opened)))
{
}

TForm_dl *showFileLogin(const QString &dataFilePath, std::function<void(std::unique_ptr<TForm_qvr>)> opened)
{
    return showFileLogin(dataFilePath, windowOpener(dataFilePath, std::move(opened)));
}

TForm_dl *showLogin(TForm_qvr *mainWindow)
{
    return showLogin(loginWindowOf(mainWindow));
}

void leaveAndLogin(TForm_qvr *mainWindow)
{
    leaveAndLogin(loginWindowOf(mainWindow));
}

#include "login_window.moc"
