#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class QWidget;
class TableView;
class TForm_qvr;

// What the login works on: the main window it shows on a right password and the open file
// the password is checked against. The main window hands it over (ui/login_window.cpp);
// it lives as long as the window.
class LoginWindow {
public:
    // The window shown on a right password.
    virtual QWidget *widget() = 0;
    // The user row (ADOTable_yhb): the name shown, the credential checked and upgraded.
    virtual TableView *userRow() = 0;
    // Whether the user's password keys the file, and whether it is this one.
    virtual bool isPasswordKeyed() const = 0;
    virtual bool passwordOpensFile(const QString &password) const = 0;
    // The telephone the message after several wrong passwords gives.
    virtual QString contactTelephone() const = 0;

protected:
    ~LoginWindow() = default;
};

// Makes the main window from a password-keyed data file with its key (or throws, the file
// unchanged), hands the window to whoever keeps it and returns what the login works on.
using LoginWindowOpener = std::function<LoginWindow *(const QString &key)>;

// The login: the password alone decides, and only a right password shows the main window.
//
// Make it with new: it frees itself when it closes. The constructor runs FormCreate; when
// no password is set that shows the main window and closes the dialog at once, and
// isFinished() tells the caller not to show it. showLogin() does exactly this.
//
// 取消 (or Esc, or a close from the window system) ends the program without the main
// window's save: the dialog emits cancelled() and then runs the cancel action, by default
// QCoreApplication::exit(0), so the event loop returns and the main window is destroyed
// without ever being closed. Tests put a recorder in its place with setCancelAction().
class TForm_dl : public QDialog {
    Q_OBJECT
public:
    // The constructors that take the main window itself hand its LoginWindow to the ones
    // below; they are defined beside the window (ui/login_window.cpp).
    explicit TForm_dl(TForm_qvr *mainWindow);
    explicit TForm_dl(LoginWindow *window);
    // The login for a data file keyed with the user's password, before any main window:
    // the typed password opens the file, and only then is the main window made from it
    // and handed to opened, which keeps it. The user name is empty: nothing of the file
    // can be read before the password is known, and no copy of it is kept outside. The
    // unlock of a locked window is this login too: its opener opens the file again in
    // the window it had, shown near it.
    TForm_dl(const QString &dataFilePath, std::function<void(std::unique_ptr<TForm_qvr>)> opened);
    TForm_dl(const QString &dataFilePath, LoginWindowOpener open, QWidget *near = nullptr);
    ~TForm_dl() override;

    // True when FormCreate found no password and has already shown the main window.
    bool isFinished() const { return m_finished; }

    // Replaces what 取消 does after cancelled(); an empty action restores the default.
    static void setCancelAction(std::function<void()> action);
    // 取消 (and a file that fails to open) only closes this dialog and the program goes
    // on: the unlock of a locked window, which stays locked.
    void keepProgramOnCancel() { m_keepsProgram = true; }

public slots:
    void FormCreate();
    void Button_dlClick();
    void Button_qxClick();
    // Empties the password field; runs whenever the dialog closes.
    void FormClose();

signals:
    void cancelled();

protected:
    void done(int result) override;
    void reject() override;

private:
    void build(QWidget *near);
    void showMainWindow();
    QString storedCredential() const;
    bool passwordIsRight(const QString &typed);
    // For a keyed file with no window yet: opens it with the typed password. False for a
    // wrong password; a file that still fails to open ends the program after its message.
    bool openKeyedFile(const QString &typed);
    QString contactTelephone() const;
    bool hasWindow() const { return m_mainWindow && m_windowAlive; }

    // Null until a keyed file is open; the pointer says whether the window is still there.
    LoginWindow *m_mainWindow = nullptr;
    QPointer<QWidget> m_windowAlive;
    QString m_dataFilePath;
    LoginWindowOpener m_open;
    QLineEdit *Edit_yhm;
    QLineEdit *Edit_mm;
    QPushButton *Button_dl;
    QPushButton *Button_qx;
    int m_failedAttempts = 0;
    bool m_finished = false;
    bool m_ended = false;
    bool m_keepsProgram = false;
};

// Shows the login for a data file keyed with the user's password (see the second
// constructor of TForm_dl); opened keeps the main window made after it.
TForm_dl *showFileLogin(const QString &dataFilePath, std::function<void(std::unique_ptr<TForm_qvr>)> opened);
TForm_dl *showFileLogin(const QString &dataFilePath, LoginWindowOpener open);

// Makes a login dialog for the window and shows it, unless no password is set (then the
// window is shown at once). Returns the dialog shown, or nullptr.
TForm_dl *showLogin(TForm_qvr *mainWindow);
TForm_dl *showLogin(LoginWindow *window);

// The leave command: hides the main window, makes a fresh login dialog and shows it,
// then minimises the program. With no password set the window is shown again at once,
// so leaving merely minimises the program.
void leaveAndLogin(TForm_qvr *mainWindow);
void leaveAndLogin(LoginWindow *window);

// What the login works on for the main window (a child of it, made once); defined beside
// the window (ui/login_window.cpp).
LoginWindow *loginWindowOf(TForm_qvr *mainWindow);
