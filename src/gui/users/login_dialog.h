#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class TForm_qvr;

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
    explicit TForm_dl(TForm_qvr *mainWindow);
    // The login for a data file keyed with the user's password, before any main window:
    // the typed password opens the file, and only then is the main window made from it
    // and handed to opened, which keeps it. The user name is empty: nothing of the file
    // can be read before the password is known, and no copy of it is kept outside.
    TForm_dl(const QString &dataFilePath, std::function<void(std::unique_ptr<TForm_qvr>)> opened);
    ~TForm_dl() override;
    // The login that unlocks a locked window whose file is keyed with the user's password:
    // the typed password is checked against the file as at start, and reopen is given
    // the key; it opens the file again and returns the window, or null when the file did
    // not open (it has said why; the dialog then closes). 取消 only closes the dialog.
    static TForm_dl *forUnlock(const QString &dataFilePath,
                               std::function<TForm_qvr *(const QString &key)> reopen, QWidget *near);

    // True when FormCreate found no password and has already shown the main window.
    bool isFinished() const { return m_finished; }

    // Replaces what 取消 does after cancelled(); an empty action restores the default.
    static void setCancelAction(std::function<void()> action);
    // What 取消 does for this dialog alone, instead of ending the program (the unlock of a
    // locked window leaves it locked).
    void setCancelHandler(std::function<void()> handler) { m_cancelHandler = std::move(handler); }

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

    QPointer<TForm_qvr> m_mainWindow;
    QString m_dataFilePath;
    std::function<void(std::unique_ptr<TForm_qvr>)> m_opened;
    std::function<TForm_qvr *(const QString &key)> m_reopen;
    std::function<void()> m_cancelHandler;
    QLineEdit *Edit_yhm;
    QLineEdit *Edit_mm;
    QPushButton *Button_dl;
    QPushButton *Button_qx;
    int m_failedAttempts = 0;
    bool m_finished = false;
    bool m_ended = false;
};

// Shows the login for a data file keyed with the user's password (see the second
// constructor of TForm_dl); opened keeps the main window made after it.
TForm_dl *showFileLogin(const QString &dataFilePath, std::function<void(std::unique_ptr<TForm_qvr>)> opened);

// Makes a login dialog for the window and shows it, unless no password is set (then the
// window is shown at once). Returns the dialog shown, or nullptr.
TForm_dl *showLogin(TForm_qvr *mainWindow);

// The leave command: hides the main window, makes a fresh login dialog and shows it,
// then minimises the program. With no password set the window is shown again at once,
// so leaving merely minimises the program.
void leaveAndLogin(TForm_qvr *mainWindow);
