/*
 * Drives the login dialog and the two dialogs that change the user name and the password, through
 * their real controls, and checks what they store. The login tests run on a main window whose user
 * row holds a chosen credential, while most tests of the change dialogs work on a bare database
 * and a view of the user table. Message boxes are answered automatically and their texts
 * collected, so a test can compare exactly what was said and in which order. The cancel action is
 * replaced by a counter for the whole run. Dialogs free themselves from the event loop, so their
 * end is polled.
 */
#include "app/paths.h"
#include "data/database.h"
#include "data/schema.h"
#include "data/table_view.h"
#include "support/test_support.h"
#include "support/window_test_support.h"
#include "ui/main_window.h"
#include "users/change_password_dialog.h"
#include "users/change_user_dialog.h"
#include "users/credential.h"
#include "users/login_dialog.h"
#include "users/password_digest.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

const QString wrongPassword = QStringLiteral("密码错误,请重新输入!");
const QString contactMessage =
    QStringLiteral("如果重试仍无法进入系统,请联系作者!\r\n电话:13912345678 微信同步.");

// Answers every message box with OK, keeping its text.
using MessageBoxes = MessageBoxAnswerer;

// Counts close events, which is where the main window runs its save.
class CloseCounter : public QObject {
public:
    // Close events seen so far. Hiding a window sends none, so hiding and closing can be told
    // apart.
    int closes = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            ++closes;
        // Lets the event go on to the window, so counting doesn't change what the window does.
        return false;
    }
};

// Both name and type have to match. A control that isn't found ends the run, so the result is
// never null.
template <typename T> T *child(QWidget *dialog, const char *name)
{
    T *widget = dialog->findChild<T *>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no control %s", name);
    return widget;
}

// Reads the credential from the view's current row. Call refresh() first where the value in the
// database is meant.
QString stored(TableView *userRow)
{
    return userRow->field(QStringLiteral("密码")).toString();
}

// Puts name and credential into the row as one edit. The credential is stored as given, so callers
// pass a finished digest or Argon2id value and not a password.
void setUserRow(TableView *userRow, const QString &name, const QString &credential)
{
    userRow->edit();
    userRow->setField(QStringLiteral("用户"), name);
    userRow->setField(QStringLiteral("密码"), credential);
    userRow->post();
}

} // namespace

// Two starting points serve the tests: openWindow() for what needs the main window, openUserRow()
// for dialogs that need no more than the row.
class TestLoginDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void noPasswordSkipsTheDialog_data();
    void noPasswordSkipsTheDialog();
    void dialogShowsUserAndLooks();
    void wrongPasswordsBringTheContactMessage();
    void rightPasswordShowsTheWindow_data();
    void rightPasswordShowsTheWindow();
    void legacyDigestIsReplaced();
    void passwordFieldTakesTwentyCharacters();
    void cancelEndsWithoutSave_data();
    void cancelEndsWithoutSave();
    void leaveAsksAgainWithAFreshCounter();
    void leaveWithoutPasswordOnlyMinimises();

    void changeUserName_data();
    void changeUserName();
    void changeUserNameCancel();
    void changeUserNameTabSkipsOldName();
    void changePassword_data();
    void changePassword();
    void changePasswordFieldsTakeTwentyCharacters();
    void changeToEmptyPasswordSkipsLogin();
    void changePasswordWipesWhatWasTyped_data();
    void changePasswordWipesWhatWasTyped();

private:
    // Leaves the window hidden, so a test can tell whether the login showed it.
    TForm_qvr *openWindow(const QString &credential);
    // Fills m_db and m_userRow and involves no main window.
    void openUserRow(const QString &name, const QString &credential);

    // Declared in the order of dependence. Members are destroyed in reverse, so the view goes
    // before its database, and the folder goes last.
    std::unique_ptr<TestDir> m_dir;
    std::unique_ptr<TForm_qvr> m_window;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<TableView> m_userRow;
    // Raised by the cancel action set in initTestCase(), and set back to 0 for each test.
    int m_cancels = 0;
};

void TestLoginDialogs::initTestCase()
{
    // A cancelled login would otherwise run the program's own action. The replacement lasts for
    // all tests of this class.
    TForm_dl::setCancelAction([this] { ++m_cancels; });
}

void TestLoginDialogs::init()
{
    m_dir = std::make_unique<TestDir>();
    m_cancels = 0;
    QSettings settings(paths::settingsFilePath(m_dir->dataFile()), QSettings::IniFormat);
    // The contact message ends with this number, so contactMessage above must hold the same one.
    settings.setValue(QStringLiteral("login/contact_telephone"), QStringLiteral("13912345678"));
}

void TestLoginDialogs::cleanup()
{
    // Dialogs still open belong to this test only.
    deleteLogins();
    // The view holds a bare pointer to the database, so it has to go first.
    m_userRow.reset();
    m_db.reset();
    m_window.reset();
    m_dir.reset();
}

TForm_qvr *TestLoginDialogs::openWindow(const QString &credential)
{
    m_window = std::make_unique<TForm_qvr>(m_dir->dataFile());
    // Written through the window's own view, as the login reads the credential from there.
    setUserRow(m_window->view(QStringLiteral("ADOTable_yhb")), QStringLiteral("张三"), credential);
    return m_window.get();
}

void TestLoginDialogs::openUserRow(const QString &name, const QString &credential)
{
    m_db = std::make_unique<Database>();
    m_db->open(m_dir->dataFile(), QStringLiteral("test key"));
    // The same view name and table as in the main window, so the dialogs find the fields they
    // expect.
    m_userRow = std::make_unique<TableView>(m_db.get(), QStringLiteral("ADOTable_yhb"), schema::userTable);
    m_userRow->open();
    setUserRow(m_userRow.get(), name, credential);
}

// No password is stored as the hash of an empty one, in either the old or the new form. Both have
// to be recognised.
void TestLoginDialogs::noPasswordSkipsTheDialog_data()
{
    QTest::addColumn<QString>("credential");
    QTest::newRow("old digest of the empty password") << password_digest(QString());
    QTest::newRow("argon2id of the empty password") << makeCredential(QString());
}

void TestLoginDialogs::noPasswordSkipsTheDialog()
{
    QFETCH(QString, credential);
    TForm_qvr *w = openWindow(credential);
    QVERIFY(!w->isVisible());
    MessageBoxes boxes;
    // Built directly here, to watch a dialog that is finished as soon as its constructor returns.
    // It frees itself, so the test holds only a QPointer.
    QPointer<TForm_dl> dialog = new TForm_dl(w);
    QVERIFY(dialog->isFinished());
    QVERIFY(!dialog->isVisible());
    QVERIFY(w->isVisible());
    QTRY_VERIFY(dialog.isNull()); // freed without ever showing
    QVERIFY(boxes.texts.isEmpty());
    // The no-password value is left as it is: nothing was typed to replace it with.
    QCOMPARE(stored(w->view(QStringLiteral("ADOTable_yhb"))), credential);

    // The same again through showLogin(), which reports with a null pointer that no dialog was
    // needed.
    w->hide();
    QCOMPARE(showLogin(w), nullptr);
    QVERIFY(w->isVisible());
}

void TestLoginDialogs::dialogShowsUserAndLooks()
{
    TForm_qvr *w = openWindow(makeCredential(QStringLiteral("secret")));
    TForm_dl *dialog = showLogin(w);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(!w->isVisible());
    QCOMPARE(dialog->objectName(), QStringLiteral("Form_dl"));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("登录"));
    // With no close button on the frame, the dialog is left by its own buttons or by Esc.
    QVERIFY(!(dialog->windowFlags() & Qt::WindowCloseButtonHint));
    // Equal smallest and largest sizes make the size fixed.
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    auto *name = child<QLineEdit>(dialog, "Edit_yhm");
    QCOMPARE(name->text(), QStringLiteral("张三"));
    QVERIFY(name->isReadOnly());
    // Shown when no name was set: the login needs only the password then.
    QCOMPARE(name->placeholderText(), QStringLiteral("未设置用户名，只需输入密码"));
    auto *password = child<QLineEdit>(dialog, "Edit_mm");
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QCOMPARE(password->text(), QString());
    // The name can't be edited, so typing must go straight to the password.
    QCOMPARE(dialog->focusWidget(), password);
    QVERIFY(child<QPushButton>(dialog, "Button_dl")->isDefault());
    QCOMPARE(child<QPushButton>(dialog, "Button_dl")->text(), QStringLiteral("登录"));
    QCOMPARE(child<QPushButton>(dialog, "Button_qx")->text(), QStringLiteral("取消"));
    // Centred on the screen, give or take the window frame, unknown before it shows.
    const QPoint offCentre =
        dialog->frameGeometry().center() - dialog->screen()->availableGeometry().center();
    QVERIFY2(qAbs(offCentre.x()) <= 4 && qAbs(offCentre.y()) <= 4,
             qPrintable(QString::number(offCentre.x())));
}

// Twelve attempts would be three rounds of four. The test goes through two rounds, eight wrong
// passwords, and then logs in to show that the count never locks the user out.
void TestLoginDialogs::wrongPasswordsBringTheContactMessage()
{
    TForm_qvr *w = openWindow(makeCredential(QStringLiteral("secret")));
    QPointer<TForm_dl> dialog = showLogin(w);
    auto *password = child<QLineEdit>(dialog, "Edit_mm");
    auto *login = child<QPushButton>(dialog, "Button_dl");
    MessageBoxes boxes;

    // The empty password is wrong too while one is set.
    const QStringList attempts = {QString(), QStringLiteral("Secret"), QStringLiteral("secret "),
                                  QStringLiteral("secre")};
    for (int i = 0; i < attempts.size(); ++i) {
        password->setText(attempts[i]);
        login->click();
        QCOMPARE(password->text(), QString());
        QCOMPARE(dialog->focusWidget(), password);
        QVERIFY(!w->isVisible());
        // After attempt i there are i + 1 equal messages, three at i = 2. The fourth attempt adds
        // the contact message and is checked after the loop.
        if (i < 3)
            QCOMPARE(boxes.texts, QStringList(i + 1, wrongPassword));
    }
    QCOMPARE(boxes.texts,
             (QStringList{wrongPassword, wrongPassword, wrongPassword, wrongPassword, contactMessage}));

    // The fifth starts the count again: only the first message.
    boxes.texts.clear();
    QTest::keyClicks(password, QStringLiteral("nope"));
    login->click();
    QCOMPARE(boxes.texts, QStringList{wrongPassword});
    QVERIFY(boxes.allInformation(QStringLiteral("信息")));

    // And the eighth brings the contact message again.
    for (int i = 0; i < 3; ++i) {
        password->setText(QStringLiteral("nope"));
        login->click();
    }
    // One message from the fifth attempt, three from the sixth to the eighth, and the contact
    // message after them: 1 + 3 + 1 = 5.
    QCOMPARE(boxes.texts.size(), 5);
    QCOMPARE(boxes.texts.last(), contactMessage);

    QTest::keyClicks(password, QStringLiteral("secret"));
    login->click();
    QVERIFY(w->isVisible());
    QTRY_VERIFY(dialog.isNull());
    // Wrong passwords alone, however many, must not run the cancel action.
    QCOMPARE(m_cancels, 0);
}

void TestLoginDialogs::rightPasswordShowsTheWindow_data()
{
    QTest::addColumn<bool>("pressEnter");
    QTest::newRow("登录 clicked") << false;
    QTest::newRow("Enter") << true;
}

void TestLoginDialogs::rightPasswordShowsTheWindow()
{
    QFETCH(bool, pressEnter);
    // Kept for the comparison at the end. Hashing the same password again would give another
    // string, as the salt is new each time.
    const QString credential = makeCredential(QStringLiteral("中文pass"));
    TForm_qvr *w = openWindow(credential);
    QPointer<TForm_dl> dialog = showLogin(w);
    auto *password = child<QLineEdit>(dialog, "Edit_mm");
    MessageBoxes boxes;
    // The password mixes Chinese and Latin characters. QTest::keyClicks passes on only 8-bit
    // characters, so typeText is used.
    typeText(password, QStringLiteral("中文pass"));
    if (pressEnter)
        QTest::keyClick(password, Qt::Key_Return);
    else
        child<QPushButton>(dialog, "Button_dl")->click();
    QVERIFY(w->isVisible());
    // Hidden at once but freed only later, so the dialog and its field can still be read here.
    QVERIFY(!dialog->isVisible());
    QCOMPARE(password->text(), QString()); // emptied as it closes
    QTRY_VERIFY(dialog.isNull());
    QVERIFY(boxes.texts.isEmpty());
    // An Argon2id value with our limits stays as it was.
    QCOMPARE(stored(w->view(QStringLiteral("ADOTable_yhb"))), credential);
}

// The old digest can be replaced only at a successful login, the one moment when the password is
// known. A failed login must leave it as it was.
void TestLoginDialogs::legacyDigestIsReplaced()
{
    TForm_qvr *w = openWindow(password_digest(QStringLiteral("abc")));
    TableView *userRow = w->view(QStringLiteral("ADOTable_yhb"));
    QPointer<TForm_dl> dialog = showLogin(w);
    auto *password = child<QLineEdit>(dialog, "Edit_mm");
    MessageBoxes boxes;

    password->setText(QStringLiteral("abd"));
    child<QPushButton>(dialog, "Button_dl")->click();
    QCOMPARE(boxes.texts, QStringList{wrongPassword});
    // This digest gives the same text for the same password, so it can be computed again for the
    // comparison.
    QCOMPARE(stored(userRow), password_digest(QStringLiteral("abc")));

    password->setText(QStringLiteral("abc"));
    child<QPushButton>(dialog, "Button_dl")->click();
    QVERIFY(w->isVisible());
    // The view opened before the login shows the new value without a refresh.
    const QString now = stored(userRow);
    QVERIFY(now.startsWith(QStringLiteral("$argon2id$")));
    QVERIFY(verifyCredential(now, QStringLiteral("abc")));
    // The edit that replaced the digest has been posted, and the row isn't left in edit state.
    QCOMPARE(userRow->state(), TableView::State::Browse);
    // Written to the file, not only to the view.
    QCOMPARE(w->database()->scalar(QStringLiteral("SELECT 密码 FROM 用户表")).toString(), now);
}

void TestLoginDialogs::passwordFieldTakesTwentyCharacters()
{
    TForm_qvr *w = openWindow(makeCredential(QStringLiteral("secret")));
    TForm_dl *dialog = showLogin(w);
    auto *password = child<QLineEdit>(dialog, "Edit_mm");
    // 21 letters are typed and the last, u, is dropped.
    QTest::keyClicks(password, QStringLiteral("abcdefghijklmnopqrstu"));
    QCOMPARE(password->text(), QStringLiteral("abcdefghijklmnopqrst"));
    // A full field takes no further character by this way of input either.
    typeText(password, QStringLiteral("中"));
    QCOMPARE(password->text().size(), 20);
}

void TestLoginDialogs::cancelEndsWithoutSave_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("取消") << false;
    QTest::newRow("Esc") << true;
}

void TestLoginDialogs::cancelEndsWithoutSave()
{
    QFETCH(bool, escape);
    TForm_qvr *w = openWindow(makeCredential(QStringLiteral("secret")));
    // Watches the main window, not the dialog. It is declared in the test, and Qt drops an event
    // filter by itself when the filter object is destroyed.
    CloseCounter closes;
    w->installEventFilter(&closes);
    QPointer<TForm_dl> dialog = showLogin(w);
    // Cancelling has two effects, the action and the signal, and each must come exactly once.
    QSignalSpy cancelled(dialog.data(), &TForm_dl::cancelled);
    auto *password = child<QLineEdit>(dialog, "Edit_mm");
    // A part of a password, so there is something in the field to wipe.
    QTest::keyClicks(password, QStringLiteral("secr"));
    if (escape)
        QTest::keyClick(password, Qt::Key_Escape);
    else
        child<QPushButton>(dialog, "Button_qx")->click();
    QCOMPARE(m_cancels, 1);
    QCOMPARE(cancelled.count(), 1);
    QVERIFY(!w->isVisible());
    QCOMPARE(closes.closes, 0); // the main window's closing steps never ran
    // The field is readable here because the dialog is freed only once the event loop runs.
    QCOMPARE(password->text(), QString());
    QTRY_VERIFY(dialog.isNull());
}

// Three wrong attempts on the first login leave its count one short of the contact message. If the
// second login went on from there, its first wrong password would bring that message.
void TestLoginDialogs::leaveAsksAgainWithAFreshCounter()
{
    TForm_qvr *w = openWindow(makeCredential(QStringLiteral("secret")));
    TForm_dl *first = showLogin(w);
    MessageBoxes boxes;
    for (int i = 0; i < 3; ++i) {
        child<QLineEdit>(first, "Edit_mm")->setText(QStringLiteral("wrong"));
        child<QPushButton>(first, "Button_dl")->click();
    }
    child<QLineEdit>(first, "Edit_mm")->setText(QStringLiteral("secret"));
    child<QPushButton>(first, "Button_dl")->click();
    QVERIFY(w->isVisible());
    // Until the first dialog is gone, visibleLogin() further down could not be relied on to mean
    // the second.
    QTRY_VERIFY(!visibleLogin());
    boxes.texts.clear();

    leaveAndLogin(w);
    QVERIFY(!w->isVisible());
    QPointer<TForm_dl> second = visibleLogin();
    QVERIFY(second);
    // The new login starts minimised, as the user has just left the program.
    QVERIFY(second->windowState() & Qt::WindowMinimized);

    // A wrong password, then the right one: one message, then the window is back.
    child<QLineEdit>(second, "Edit_mm")->setText(QStringLiteral("wrong"));
    child<QPushButton>(second, "Button_dl")->click();
    QCOMPARE(boxes.texts, QStringList{wrongPassword});
    QVERIFY(!w->isVisible());
    child<QLineEdit>(second, "Edit_mm")->setText(QStringLiteral("secret"));
    child<QPushButton>(second, "Button_dl")->click();
    QVERIFY(w->isVisible());
    QTRY_VERIFY(second.isNull());
    QCOMPARE(boxes.texts, QStringList{wrongPassword});
}

// Without a password there is nothing to ask, so leaving must not hide the window for good: it
// stays available, minimised.
void TestLoginDialogs::leaveWithoutPasswordOnlyMinimises()
{
    TForm_qvr *w = openWindow(makeCredential(QString()));
    w->show();
    leaveAndLogin(w);
    QVERIFY(w->isVisible());
    QVERIFY(w->windowState() & Qt::WindowMinimized);
    QTRY_VERIFY(!visibleLogin());
}

void TestLoginDialogs::changeUserName_data()
{
    QTest::addColumn<QString>("credential");
    QTest::addColumn<QString>("typedPassword");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<bool>("changed");

    QTest::newRow("wrong password") << makeCredential(QStringLiteral("pw")) << QStringLiteral("px")
                                    << QStringLiteral("李四") << false;
    // An empty field is no way round a password that is set.
    QTest::newRow("empty password while one is set")
        << makeCredential(QStringLiteral("pw")) << QString() << QStringLiteral("李四") << false;
    QTest::newRow("right password") << makeCredential(QStringLiteral("pw")) << QStringLiteral("pw")
                                    << QStringLiteral("李四") << true;
    // Spaces at the ends and in the middle of the name must all be kept.
    QTest::newRow("name kept exactly as typed")
        << makeCredential(QStringLiteral("pw")) << QStringLiteral("pw") << QStringLiteral(" 李 四 ") << true;
    QTest::newRow("empty name") << makeCredential(QStringLiteral("pw")) << QStringLiteral("pw") << QString()
                                << true;
    // The empty old password is the right one here.
    QTest::newRow("no password set") << makeCredential(QString()) << QString() << QStringLiteral("李四")
                                     << true;
    QTest::newRow("old digest") << password_digest(QStringLiteral("pw")) << QStringLiteral("pw")
                                << QStringLiteral("李四") << true;
}

// One body for both outcomes: after a right password the dialog closes and the row changes, after
// a wrong one it stays open and the row is as before.
void TestLoginDialogs::changeUserName()
{
    QFETCH(QString, credential);
    QFETCH(QString, typedPassword);
    QFETCH(QString, newName);
    QFETCH(bool, changed);
    openUserRow(QStringLiteral("张三"), credential);

    // The dialog needs only the view, so it gets no parent and lives on the stack.
    TForm_xgyhm dialog(m_userRow.get(), nullptr);
    dialog.show();
    QCOMPARE(dialog.objectName(), QStringLiteral("Form_xgyhm"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("修改用户名"));
    QCOMPARE(child<QLineEdit>(&dialog, "Edit_jyhm")->text(), QStringLiteral("张三"));
    QVERIFY(child<QLineEdit>(&dialog, "Edit_jyhm")->isReadOnly());
    QVERIFY(child<QPushButton>(&dialog, "Button_dl")->isDefault());
    auto *name = child<QLineEdit>(&dialog, "Edit_xyhm");
    auto *password = child<QLineEdit>(&dialog, "Edit_jmm");
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    name->setText(newName);
    password->setText(typedPassword);
    MessageBoxes boxes;
    // Return in the password field presses the default button, so this covers the keyboard path as
    // well.
    QTest::keyClick(password, Qt::Key_Return);
    QVERIFY(boxes.allInformation(QStringLiteral("信息")));

    // Reads the row again, so the checks see what was written and not what the view still held.
    m_userRow->refresh();
    if (changed) {
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("修改用户名成功!")});
        QVERIFY(!dialog.isVisible());
        // The cast is needed because result() is an int and QCOMPARE wants the same type on both
        // sides.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(m_userRow->field(QStringLiteral("用户")).toString(), newName);
        const QString now = stored(m_userRow.get());
        // The password itself must be unchanged, even where its stored form was replaced.
        QVERIFY(verifyCredential(now, typedPassword));
        QVERIFY(!isLegacyDigest(now)); // an old digest is replaced on the way
    } else {
        QCOMPARE(boxes.texts, QStringList{wrongPassword});
        QVERIFY(dialog.isVisible());
        QCOMPARE(password->text(), QString());
        QCOMPARE(dialog.focusWidget(), password);
        // Only the password has to be typed again. The new name stays in its field.
        QCOMPARE(name->text(), newName);
        QCOMPARE(m_userRow->field(QStringLiteral("用户")).toString(), QStringLiteral("张三"));
        QCOMPARE(stored(m_userRow.get()), credential);
    }
}

void TestLoginDialogs::changeUserNameCancel()
{
    const QString credential = makeCredential(QStringLiteral("pw"));
    openUserRow(QStringLiteral("张三"), credential);
    TForm_xgyhm dialog(m_userRow.get(), nullptr);
    dialog.show();
    // Everything is filled in correctly, so the cancel button alone is what keeps the change from
    // being made.
    child<QLineEdit>(&dialog, "Edit_xyhm")->setText(QStringLiteral("李四"));
    child<QLineEdit>(&dialog, "Edit_jmm")->setText(QStringLiteral("pw"));
    child<QPushButton>(&dialog, "Button_qx")->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // The typed password is wiped on cancel too.
    QCOMPARE(child<QLineEdit>(&dialog, "Edit_jmm")->text(), QString());
    m_userRow->refresh();
    QCOMPARE(m_userRow->field(QStringLiteral("用户")).toString(), QStringLiteral("张三"));
    QCOMPARE(stored(m_userRow.get()), credential);
}

void TestLoginDialogs::changeUserNameTabSkipsOldName()
{
    openUserRow(QStringLiteral("张三"), makeCredential(QString()));
    TForm_xgyhm dialog(m_userRow.get(), nullptr);
    dialog.show();
    // The application has no focus widget until one of its windows is active, so the checks below
    // depend on this wait.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(&dialog, "Edit_xyhm"));
    // Tab from this button wraps round to the start of the chain, where the read-only old name has
    // to be passed over.
    child<QPushButton>(&dialog, "Button_qx")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(&dialog, "Edit_xyhm"));
}

void TestLoginDialogs::changePassword_data()
{
    QTest::addColumn<QString>("credential");
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("message");

    const QString secret = makeCredential(QStringLiteral("old"));
    // Both things are wrong here and only the old password is complained of, so it is checked
    // first.
    QTest::newRow("wrong old, new ones differ")
        << secret << QStringLiteral("olt") << QStringLiteral("n1") << QStringLiteral("n2") << wrongPassword;
    QTest::newRow("right old, new ones differ")
        << secret << QStringLiteral("old") << QStringLiteral("n1") << QStringLiteral("n2")
        << QStringLiteral("您两次输入的新密码不匹配,请重新输入!");
    // The two new passwords are compared with case taken into account.
    QTest::newRow("new ones differ in case")
        << secret << QStringLiteral("old") << QStringLiteral("new") << QStringLiteral("New")
        << QStringLiteral("您两次输入的新密码不匹配,请重新输入!");
    QTest::newRow("changed") << secret << QStringLiteral("old") << QStringLiteral("新密码")
                             << QStringLiteral("新密码") << QStringLiteral("修改密码成功!");
    // Two empty fields match, and the result is a row without a password.
    QTest::newRow("changed to empty")
        << secret << QStringLiteral("old") << QString() << QString() << QStringLiteral("修改密码成功!");
    QTest::newRow("from no password") << makeCredential(QString()) << QString() << QStringLiteral("new")
                                      << QStringLiteral("new") << QStringLiteral("修改密码成功!");
    QTest::newRow("old digest accepted")
        << password_digest(QStringLiteral("old")) << QStringLiteral("old") << QStringLiteral("new")
        << QStringLiteral("new") << QStringLiteral("修改密码成功!");
    // '6' (54) and 't' (116) are 62 apart: the old digest takes one for the other, Argon2id
    // does not.
    QTest::newRow("old digest, 62 apart")
        << password_digest(QStringLiteral("ol6")) << QStringLiteral("olt") << QStringLiteral("new")
        << QStringLiteral("new") << QStringLiteral("修改密码成功!");
    QTest::newRow("argon2id, 62 apart") << makeCredential(QStringLiteral("ol6")) << QStringLiteral("olt")
                                        << QStringLiteral("new") << QStringLiteral("new") << wrongPassword;
}

// The expected message also picks the branch of checks below. A mistake clears just the fields
// that must be typed again and puts the focus there.
void TestLoginDialogs::changePassword()
{
    QFETCH(QString, credential);
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(QString, confirmation);
    QFETCH(QString, message);
    openUserRow(QStringLiteral("张三"), credential);

    TForm_xgmm dialog(m_userRow.get(), nullptr);
    dialog.show();
    QCOMPARE(dialog.objectName(), QStringLiteral("Form_xgmm"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("修改密码"));
    QVERIFY(child<QPushButton>(&dialog, "Button_dl")->isDefault());
    auto *oldEdit = child<QLineEdit>(&dialog, "Edit_jmm");
    auto *newEdit = child<QLineEdit>(&dialog, "Edit_xmm");
    auto *confirmEdit = child<QLineEdit>(&dialog, "Edit_qrxmm");
    for (QLineEdit *edit : {oldEdit, newEdit, confirmEdit})
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
    oldEdit->setText(oldPassword);
    newEdit->setText(newPassword);
    confirmEdit->setText(confirmation);
    MessageBoxes boxes;
    child<QPushButton>(&dialog, "Button_dl")->click();
    // Exactly one box, whatever the outcome.
    QCOMPARE(boxes.texts, QStringList{message});
    QVERIFY(boxes.allInformation(QStringLiteral("信息")));

    m_userRow->refresh();
    const QString now = stored(m_userRow.get());
    if (message == wrongPassword) {
        QVERIFY(dialog.isVisible());
        QCOMPARE(oldEdit->text(), QString());
        // The new passwords may stay, as the fault lay with the old one.
        QCOMPARE(newEdit->text(), newPassword);
        QCOMPARE(confirmEdit->text(), confirmation);
        QCOMPARE(dialog.focusWidget(), oldEdit);
        QCOMPARE(now, credential);
    } else if (message == QStringLiteral("您两次输入的新密码不匹配,请重新输入!")) {
        QVERIFY(dialog.isVisible());
        // The old password was right and is kept, while both new fields are emptied, since either
        // may hold the slip.
        QCOMPARE(oldEdit->text(), oldPassword);
        QCOMPARE(newEdit->text(), QString());
        QCOMPARE(confirmEdit->text(), QString());
        QCOMPARE(dialog.focusWidget(), newEdit);
        QCOMPARE(now, credential);
    } else {
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Whatever form the old value had, the new one is always an Argon2id value.
        QVERIFY(now.startsWith(QStringLiteral("$argon2id$")));
        QVERIFY(verifyCredential(now, newPassword));
        // The old password must stop working, unless it was chosen again as the new one.
        QVERIFY(!verifyCredential(now, oldPassword) || oldPassword == newPassword);
        // An empty new password has to be recognised later as no password, or the login would ask
        // for one.
        QCOMPARE(hasNoPassword(now), newPassword.isEmpty());
        for (QLineEdit *edit : {oldEdit, newEdit, confirmEdit})
            QCOMPARE(edit->text(), QString());
    }
    // The name shares the row with the credential and must come through each outcome untouched.
    QCOMPARE(m_userRow->field(QStringLiteral("用户")).toString(), QStringLiteral("张三"));
}

void TestLoginDialogs::changePasswordFieldsTakeTwentyCharacters()
{
    openUserRow(QStringLiteral("张三"), makeCredential(QString()));
    TForm_xgmm dialog(m_userRow.get(), nullptr);
    dialog.show();
    for (const char *name : {"Edit_jmm", "Edit_xmm", "Edit_qrxmm"}) {
        auto *edit = child<QLineEdit>(&dialog, name);
        // Ten Chinese characters and eleven letters make 21, of which the last is dropped. The
        // limit counts characters: in UTF-8 the Chinese ones alone would take 30 bytes.
        typeText(edit, QStringLiteral("一二三四五六七八九十abcdefghijk"));
        QCOMPARE(edit->text(), QStringLiteral("一二三四五六七八九十abcdefghij"));
    }
}

void TestLoginDialogs::changePasswordWipesWhatWasTyped_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("changed") << QStringLiteral("Button_dl");
    QTest::newRow("cancelled") << QStringLiteral("Button_qx");
}

// Relies on QString's implicit sharing. The copies in held point at the same characters as the
// fields, so wiping those in place shows in the copies, while merely clearing a field would leave
// them readable.
void TestLoginDialogs::changePasswordWipesWhatWasTyped()
{
    QFETCH(QString, button);
    openUserRow(QStringLiteral("张三"), makeCredential(QStringLiteral("old")));
    const QStringList typed = {QStringLiteral("old"), QStringLiteral("新的秘密 word"),
                               QStringLiteral("新的秘密 word")};
    // Declared outside the block, so the characters stay allocated after the dialog is destroyed
    // and can be looked at.
    QList<QString> held;
    {
        TForm_xgmm dialog(m_userRow.get(), nullptr);
        dialog.show();
        const QStringList names = {QStringLiteral("Edit_jmm"), QStringLiteral("Edit_xmm"),
                                   QStringLiteral("Edit_qrxmm")};
        for (int i = 0; i < names.size(); ++i) {
            auto *edit = dialog.findChild<QLineEdit *>(names.at(i));
            QVERIFY(edit);
            typeText(edit, typed.at(i));
            // A copy as any reader of the field gets one: the field's own text, shared.
            held << edit->text();
            // Makes sure the text was there, so the null characters found later come from the
            // wipe.
            QCOMPARE(held.last(), typed.at(i));
        }
        MessageBoxes boxes;
        dialog.findChild<QPushButton *>(button)->click();
        // Either button closes the dialog. It is destroyed at the end of the block, and only then
        // are the copies checked: "old" must have become three null characters.
        QVERIFY(!dialog.isVisible());
    }
    // The text of every field is wiped where it lies before its memory is given back.
    for (int i = 0; i < held.size(); ++i)
        QVERIFY2(held.at(i) == QString(typed.at(i).size(), QChar(0)), qPrintable(typed.at(i)));
}

// Joins the two dialogs: what the password dialog stores for an empty password has to be what the
// login takes for none.
void TestLoginDialogs::changeToEmptyPasswordSkipsLogin()
{
    TForm_qvr *w = openWindow(makeCredential(QStringLiteral("old")));
    TableView *userRow = w->view(QStringLiteral("ADOTable_yhb"));
    {
        TForm_xgmm dialog(userRow, w);
        dialog.show();
        // Only the old password is filled in. The two new fields stay empty and so match each
        // other.
        child<QLineEdit>(&dialog, "Edit_jmm")->setText(QStringLiteral("old"));
        MessageBoxes boxes;
        // Key_Enter is the key on the number pad, which has to press the default button just as
        // Return does.
        QTest::keyClick(child<QLineEdit>(&dialog, "Edit_qrxmm"), Qt::Key_Enter);
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("修改密码成功!")});
    }
    w->hide();
    QCOMPARE(showLogin(w), nullptr);
    QVERIFY(w->isVisible());
}

QTEST_MAIN(TestLoginDialogs)
#include "tst_login_dialogs.moc"
