// The user's password keys the data file: setting, changing and removing it, the login
// before the window for such a file, leave, and compaction.
#include "app/app_settings.h"
#include "app/backups.h"
#include "app/paths.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/table_view.h"
#include "support/test_support.h"
#include "support/window_test_support.h"
#include "ui/main_window.h"
#include "users/credential.h"
#include "users/file_key.h"
#include "users/login_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTimer>
#include <sodium.h>
#include <sqlite3.h>

namespace {

const QString wrongPassword = QStringLiteral("密码错误,请重新输入!");
// Compared character for character with the box's text. The number in it is the one init() writes
// to the settings, so the two must change together.
const QString contactMessage =
    QStringLiteral("如果重试仍无法进入系统,请联系作者!\r\n电话:13912345678 微信同步.");

// Finds a control by type and object name. A missing one ends the whole run through qFatal, so
// callers use the result without a null check.
template <typename T> T *child(QWidget *parent, const char *name)
{
    T *widget = parent->findChild<T *>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no control %s", name);
    return widget;
}

// Derives the key from the password and the salt now in the file. The salt changes with each
// re-key, so a key for an earlier state must be taken before the change.
QString passwordKey(const QString &path, const QString &password)
{
    return filekey::keyFor(password, filekey::readSalt(path));
}

} // namespace

// Each test gets its own folder and settings. Most start from an unkeyed window, key the file
// through the dialog or setFilePassword(), and close the window before trying keys on the file
// itself.
class TestFilePassword : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void settingThePasswordKeysTheFile();
    void loginOpensTheKeyedFile();
    void wrongPasswordsBringTheContactMessage();
    void changeAndRemove();
    void leaveChecksTheFileKey();
    void compactionKeepsTheKey();
    void backupsWithoutThePasswordMayGo_data();
    void backupsWithoutThePasswordMayGo();
    void needsPassword_data();
    void needsPassword();

private:
    TForm_qvr *openPlainWindow();
    // Answers the boxes with answer and notes their texts in seen; without seen, only the
    // message of success may show.
    void setPasswordThroughDialog(const QString &oldPassword, const QString &newPassword,
                                  QMessageBox::StandardButton answer = QMessageBox::Ok,
                                  QStringList *seen = nullptr);
    // Needs a file that is already keyed, and leaves m_window pointing at a new window, so
    // pointers into the former one are dead afterwards.
    void restartWithPassword(const QString &password);

    std::unique_ptr<TestDir> m_dir;
    std::unique_ptr<TForm_qvr> m_window;
    // The key from the settings, which opens the file as long as no password is set.
    QString m_plainKey;
    // How often the cancel action ran. The action is set once for the run, the count goes back to
    // 0 before each test.
    int m_cancels = 0;
    // What 旧密码 said before anything was typed, in the last 密码 dialog, and whether
    // that text fit in the box.
    QString m_oldPasswordHint;
    bool m_oldPasswordHintFits = false;
};

void TestFilePassword::initTestCase()
{
    // Takes the place of the action that a cancelled login runs, so that a test can cancel and
    // carry on.
    TForm_dl::setCancelAction([this] { ++m_cancels; });
}

void TestFilePassword::init()
{
    // The lowest limits libsodium accepts keep each key derivation quick. The tests derive many
    // keys, and cleanup() puts the defaults back.
    filekey::setLimitsForTests(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
    m_dir = std::make_unique<TestDir>();
    m_cancels = 0;
    QSettings settings(paths::settingsFilePath(m_dir->dataFile()), QSettings::IniFormat);
    settings.setValue(QStringLiteral("login/contact_telephone"), QStringLiteral("13912345678"));
    // Writes the entry out now, before AppSettings reads the settings for the same data file.
    settings.sync();
    m_plainKey = AppSettings(m_dir->dataFile()).dataFilePassword();
}

void TestFilePassword::cleanup()
{
    // The order matters: dialogs go first, as they may still refer to the window, and the window
    // goes before the folder that holds its data file.
    deleteLogins();
    m_window.reset();
    m_dir.reset();
    filekey::restoreDefaultLimits();
}

// The fixture keeps ownership. The pointer is valid until m_window is reset or replaced.
TForm_qvr *TestFilePassword::openPlainWindow()
{
    m_window = std::make_unique<TForm_qvr>(m_dir->dataFile());
    m_window->show();
    return m_window.get();
}

// Through the 密码 button of the window, as the user does it.
void TestFilePassword::setPasswordThroughDialog(const QString &oldPassword, const QString &newPassword,
                                                QMessageBox::StandardButton answer, QStringList *seen)
{
    // Clicking the button blocks in the dialog's own event loop until the dialog is done, so a
    // timer fills in the fields from inside that loop. The caller gets the hint and whether it fit
    // through the two members.
    MessageBoxAnswerer boxes(answer);
    bool filled = false;
    QTimer timer;
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        // Passes over ticks before the dialog is up, and those while a message box is the active
        // modal window.
        if (filled || !modal || modal->objectName() != QStringLiteral("Form_xgmm"))
            return;
        // Set before the click below, which may open message boxes whose event loops let the timer
        // fire again. Otherwise the dialog could be filled in twice.
        filled = true;
        auto *box = child<QLineEdit>(modal, "Edit_jmm");
        // Read before anything is typed, as the dialog first shows it.
        m_oldPasswordHint = box->placeholderText();
        // The text area of a line edit: its contents less the frame and the text margins.
        QStyleOptionFrame option;
        // Takes the box's font, size and state, on which the style bases the text area. Only the
        // frame width has to be added by hand, and it is 0 for a box without a frame.
        option.initFrom(box);
        option.lineWidth =
            box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
        const QRect textArea = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
        m_oldPasswordHintFits =
            box->fontMetrics().horizontalAdvance(m_oldPasswordHint) <= textArea.width() - 4;
        child<QLineEdit>(modal, "Edit_jmm")->setText(oldPassword);
        child<QLineEdit>(modal, "Edit_xmm")->setText(newPassword);
        child<QLineEdit>(modal, "Edit_qrxmm")->setText(newPassword);
        child<QPushButton>(modal, "Button_dl")->click();
    });
    timer.start();
    child<QPushButton>(m_window.get(), "Button_mm")->click();
    // By now the dialog has closed. If it never came up, filled is still false and the next check
    // says so.
    timer.stop();
    QVERIFY(filled);
    if (seen)
        *seen = boxes.texts;
    else if (newPassword.isEmpty())
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("已取消密码，数据文件不再用密码加密。")});
    else
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("修改密码成功!")});
}

// Ends the window and starts again as the program does with a keyed file: the login
// first, the window from the file it opens.
void TestFilePassword::restartWithPassword(const QString &password)
{
    // The window has to let go of the file before the login opens it with another key.
    m_window.reset();
    QVERIFY(filekey::needsPassword(m_dir->dataFile(), m_plainKey));
    // The login builds the window only once the password has opened the file, and hands it over
    // through this callback. Moving it into m_window makes the fixture its owner.
    QPointer<TForm_dl> dialog = showFileLogin(
        m_dir->dataFile(), [this](std::unique_ptr<TForm_qvr> window) { m_window = std::move(window); });
    QVERIFY(dialog->isVisible());
    child<QLineEdit>(dialog, "Edit_mm")->setText(password);
    child<QPushButton>(dialog, "Button_dl")->click();
    // The callback has run within the click, so no waiting is needed here. The dialog is deleted
    // later, from the event loop, which is why its end is polled.
    QVERIFY(m_window);
    QVERIFY(m_window->isVisible());
    QTRY_VERIFY(dialog.isNull());
}

// Follows a first password from the dialog to the file: the window carries on with the re-keyed
// file, then the closed file is tried with the old key, the right one and a near miss.
void TestFilePassword::settingThePasswordKeysTheFile()
{
    openPlainWindow();
    QVERIFY(!m_window->isPasswordKeyed());
    setPasswordThroughDialog(QString(), QStringLiteral("秘密1"));
    // The first time, 旧密码 says to leave it empty.
    QCOMPARE(m_oldPasswordHint, QStringLiteral("未设密码，请留空"));
    QVERIFY2(m_oldPasswordHintFits, "the hint is cut off in the box");
    QVERIFY(m_window->isPasswordKeyed());
    QVERIFY(m_window->isVisible());
    // The window goes on with the new file: a record written now is in it.
    TableView *userRow = m_window->view(QStringLiteral("ADOTable_yhb"));
    // The password is also kept as a credential in the user row, besides keying the file.
    QVERIFY(verifyCredential(userRow->field(QStringLiteral("密码")).toString(), QStringLiteral("秘密1")));
    // Closed first, so that the checks below see the file as it lies on disk.
    m_window.reset();

    const QString path = m_dir->dataFile();
    QVERIFY(!engineOpens(path, m_plainKey));
    QVERIFY(engineOpens(path, passwordKey(path, QStringLiteral("秘密1"))));
    // Same salt, another password: the key must depend on what was typed and not on the salt
    // alone.
    QVERIFY(!engineOpens(path, passwordKey(path, QStringLiteral("秘密2"))));
    // The working copy next to the data file must be gone once the new file is in place.
    QVERIFY(!QFile::exists(paths::tempFilePath(path)));
    // Nothing of the password or key in the settings file.
    QFile ini(paths::settingsFilePath(path));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray settings = ini.readAll();
    QVERIFY(!settings.contains(QStringLiteral("秘密1").toUtf8()));
    // Looks for the 64 characters after the first two of the key string, so a key written without
    // its surrounding characters is found too.
    QVERIFY(!settings.contains(passwordKey(path, QStringLiteral("秘密1")).mid(2, 64).toLatin1()));
}

// One refused and one accepted password on the same dialog, with no window in existence until the
// second.
void TestFilePassword::loginOpensTheKeyedFile()
{
    openPlainWindow();
    m_window->setFilePassword(QStringLiteral("secret"));
    m_window.reset();

    MessageBoxAnswerer boxes;
    QPointer<TForm_dl> dialog = showFileLogin(
        m_dir->dataFile(), [this](std::unique_ptr<TForm_qvr> window) { m_window = std::move(window); });
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("登录"));
    // Nothing of the file can be read yet: no user name.
    QCOMPARE(child<QLineEdit>(dialog, "Edit_yhm")->text(), QString());
    // The empty name field says that nothing is to be typed there.
    QCOMPARE(child<QLineEdit>(dialog, "Edit_yhm")->placeholderText(), QStringLiteral("只需输入密码"));
    auto *password = child<QLineEdit>(dialog, "Edit_mm");
    QCOMPARE(password->echoMode(), QLineEdit::Password);

    // Differs from the right password only in the case of its first letter.
    password->setText(QStringLiteral("Secret"));
    child<QPushButton>(dialog, "Button_dl")->click();
    QCOMPARE(boxes.texts, QStringList{wrongPassword});
    QVERIFY(!m_window);
    QCOMPARE(password->text(), QString());

    // Keyboard only this time: Return in the password field has to work like the button.
    QTest::keyClicks(password, QStringLiteral("secret"));
    QTest::keyClick(password, Qt::Key_Return);
    QVERIFY(m_window);
    QVERIFY(m_window->isVisible());
    QVERIFY(m_window->isPasswordKeyed());
    QTRY_VERIFY(dialog.isNull());
    // Still the single message from the first attempt, so success shows no box of its own.
    QCOMPARE(boxes.texts, QStringList{wrongPassword});
}

void TestFilePassword::wrongPasswordsBringTheContactMessage()
{
    openPlainWindow();
    m_window->setFilePassword(QStringLiteral("secret"));
    m_window.reset();

    MessageBoxAnswerer boxes;
    QPointer<TForm_dl> dialog = showFileLogin(
        m_dir->dataFile(), [this](std::unique_ptr<TForm_qvr> window) { m_window = std::move(window); });
    auto *password = child<QLineEdit>(dialog, "Edit_mm");
    // An empty password, two plain wrong ones, and the right one with a space after it, which must
    // not be trimmed away.
    for (const QString &attempt :
         {QString(), QStringLiteral("a"), QStringLiteral("secret "), QStringLiteral("b")}) {
        password->setText(attempt);
        child<QPushButton>(dialog, "Button_dl")->click();
    }
    // Four attempts give five texts: the fourth shows the usual message and then the contact
    // message.
    QCOMPARE(boxes.texts,
             (QStringList{wrongPassword, wrongPassword, wrongPassword, wrongPassword, contactMessage}));
    QVERIFY(!m_window);
    QVERIFY(dialog->isVisible());

    // 取消 ends the program without a window.
    child<QPushButton>(dialog, "Button_qx")->click();
    // The counting action ran in place of the one that ends the program.
    QCOMPARE(m_cancels, 1);
    QVERIFY(!m_window);
}

void TestFilePassword::changeAndRemove()
{
    openPlainWindow();
    const QString path = m_dir->dataFile();
    m_window->setFilePassword(QStringLiteral("a"));
    // Salt and key are taken before the change. Read afterwards, they would belong to the new
    // password and prove nothing about the old one.
    const QByteArray firstSalt = filekey::readSalt(path);
    const QString keyA = passwordKey(path, QStringLiteral("a"));

    setPasswordThroughDialog(QStringLiteral("a"), QStringLiteral("b"));
    // With a password set, 旧密码 asks for it: no hint to leave it empty.
    QCOMPARE(m_oldPasswordHint, QString());
    QVERIFY(m_window->isPasswordKeyed());
    QVERIFY(filekey::readSalt(path) != firstSalt); // a new salt at every re-key
    // After the change neither the former password's key nor the settings' key may open the file.
    QVERIFY(!engineOpens(path, keyA));
    QVERIFY(engineOpens(path, passwordKey(path, QStringLiteral("b"))));
    QVERIFY(!engineOpens(path, m_plainKey));
    restartWithPassword(QStringLiteral("b"));

    // The empty password returns to the settings' key, and the login is skipped again.
    setPasswordThroughDialog(QStringLiteral("b"), QString());
    QVERIFY(!m_window->isPasswordKeyed());
    m_window.reset();
    QVERIFY(engineOpens(path, m_plainKey));
    QVERIFY(!filekey::needsPassword(path, m_plainKey));
    m_window = std::make_unique<TForm_qvr>(path);
    // A null result means that no dialog was needed. The window has been shown directly instead.
    QCOMPARE(showLogin(m_window.get()), nullptr);
    QVERIFY(m_window->isVisible());
}

// Leaving hides the window but keeps it and its open file, so here the login checks the password
// against that window and shows it again, with no new one built.
void TestFilePassword::leaveChecksTheFileKey()
{
    openPlainWindow();
    m_window->setFilePassword(QStringLiteral("secret"));
    QVERIFY(m_window->passwordOpensFile(QStringLiteral("secret")));
    QVERIFY(!m_window->passwordOpensFile(QStringLiteral("secreT")));

    MessageBoxAnswerer boxes;
    leaveAndLogin(m_window.get());
    // The same window object is used to the end of the test. Only its visibility changes.
    QVERIFY(!m_window->isVisible());
    TForm_dl *dialog = visibleLogin();
    QVERIFY(dialog);
    auto *password = child<QLineEdit>(dialog, "Edit_mm");
    password->setText(QStringLiteral("wrong"));
    child<QPushButton>(dialog, "Button_dl")->click();
    QCOMPARE(boxes.texts, QStringList{wrongPassword});
    QVERIFY(!m_window->isVisible());
    password->setText(QStringLiteral("secret"));
    child<QPushButton>(dialog, "Button_dl")->click();
    QVERIFY(m_window->isVisible());
    QTRY_VERIFY(!visibleLogin());
}

// Compaction has to write the file back under the password's key. Falling back to the settings'
// key would leave the data readable without the password.
void TestFilePassword::compactionKeepsTheKey()
{
    openPlainWindow();
    m_window->setFilePassword(QStringLiteral("secret"));
    const QString path = m_dir->dataFile();
    // Taken before compaction, so the salt must survive it as well for this key to open the file
    // at the end.
    const QString key = passwordKey(path, QStringLiteral("secret"));
    MessageBoxAnswerer boxes;
    child<QPushButton>(m_window.get(), "Button_ys")->click();
    QVERIFY(boxes.texts.isEmpty());
    // The window must be left with a usable connection after the file was compacted.
    QVERIFY(m_window->database()->isOpen());
    m_window.reset();
    QVERIFY(engineOpens(path, key));
    QVERIFY(!engineOpens(path, m_plainKey));
}

void TestFilePassword::backupsWithoutThePasswordMayGo_data()
{
    QTest::addColumn<bool>("remove");
    QTest::newRow("removed") << true;
    QTest::newRow("kept") << false;
}

// A backup made before the first password still opens with the settings' key. The dialog asks
// whether such backups may go, and both answers are followed to what is left in the folder.
void TestFilePassword::backupsWithoutThePasswordMayGo()
{
    QFETCH(bool, remove);
    openPlainWindow();
    const QString path = m_dir->dataFile();
    const QString folder = backups::folderFor(path, m_window->settings());
    // Made while the file still has the settings' key, which the next check confirms.
    const QString old =
        backups::backUp(*m_window->database(), folder, 10, QDateTime(QDate(2026, 1, 2), QTime(3, 4)));
    QVERIFY(engineOpens(old, m_plainKey));
    // The copy of a file that did not open, kept by a restore with its journal: never
    // deleted, and never opened (an opening would play its journal back into it).
    const QString keptCopy =
        QDir(folder).filePath(QFileInfo(path).completeBaseName() + QStringLiteral("-20260101-010101-kept.") +
                              QFileInfo(path).suffix());
    // A byte copy of the backup under the name of a kept copy. It would open with the settings'
    // key too, so only its name protects it from removal.
    QVERIFY(QFile::copy(old, keptCopy));
    // Gives an empty array for a file that can't be opened, so a deleted journal fails the
    // comparison with its text.
    const auto bytesOf = [](const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    {
        QFile journal(keptCopy + QStringLiteral("-journal"));
        QVERIFY(journal.open(QIODevice::WriteOnly));
        journal.write("journal of the kept copy");
    }
    // Taken before the password change, to compare the bytes afterwards without opening the copy
    // as a database.
    const QByteArray keptBytes = bytesOf(keptCopy);

    QStringList seen;
    setPasswordThroughDialog(QString(), QStringLiteral("秘密1"), remove ? QMessageBox::Yes : QMessageBox::No,
                             &seen);
    // First the question about the backups, then the message of success. In a folder without such
    // backups the question doesn't come.
    QCOMPARE(seen.size(), 2);
    QVERIFY2(seen.at(0).contains(folder) && seen.at(0).contains(QStringLiteral("不用密码就能打开")),
             qPrintable(seen.at(0)));
    QCOMPARE(seen.at(1), QStringLiteral("修改密码成功!"));
    QVERIFY(m_window->isPasswordKeyed());

    QCOMPARE(bytesOf(keptCopy), keptBytes);
    QCOMPARE(bytesOf(keptCopy + QStringLiteral("-journal")), QByteArray("journal of the kept copy"));
    QList<backups::Backup> now = backups::list(folder, path);
    // The list includes kept copies and marks them. They are left out, so that the counts below
    // are of ordinary backups.
    now.removeIf([](const backups::Backup &b) { return b.kept; });
    if (remove) {
        // Only the backup taken with the new key is left: nothing opens without the password.
        QCOMPARE(now.size(), 1);
        QVERIFY(!QFileInfo::exists(old));
        QVERIFY(!engineOpens(now.first().path, m_plainKey));
        // The remaining backup opens with the window's present key, which shows that it was taken
        // after the re-key.
        QVERIFY(engineOpens(now.first().path, m_window->dataFileKey()));
    } else {
        // Answering no leaves the old backup as the only ordinary one.
        QCOMPARE(now.size(), 1);
        QCOMPARE(now.first().path, old);
    }
    // A later change of the password asks nothing more.
    setPasswordThroughDialog(QStringLiteral("秘密1"), QStringLiteral("秘密2"));
}

// Only a file keyed by a user's password calls for the login. A missing, damaged or foreign file
// must not, as no password typed there could open it.
void TestFilePassword::needsPassword_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("needs");
    QTest::newRow("no file") << QStringLiteral("none") << false;
    QTest::newRow("settings' key") << QStringLiteral("plain") << false;
    QTest::newRow("password key") << QStringLiteral("password") << true;
    QTest::newRow("damaged, not whole pages") << QStringLiteral("damaged") << false;
    // A file of random bytes in whole pages can't be told from an encrypted one by its size, so
    // the check has to rest on more than that.
    QTest::newRow("damaged, noise of whole pages") << QStringLiteral("noise") << false;
    QTest::newRow("another passphrase") << QStringLiteral("other") << false;
}

void TestFilePassword::needsPassword()
{
    QFETCH(QString, kind);
    QFETCH(bool, needs);
    const QString path = m_dir->dataFile();
    if (kind == QStringLiteral("plain") || kind == QStringLiteral("password")) {
        openPlainWindow();
        if (kind == QStringLiteral("password"))
            m_window->setFilePassword(QStringLiteral("pw"));
        m_window.reset();
    } else if (kind == QStringLiteral("damaged") || kind == QStringLiteral("noise")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 8192 is two pages of 4096 bytes, while 5000 is one page and 904 bytes over.
        QByteArray bytes(kind == QStringLiteral("damaged") ? 5000 : 8192, '\0');
        randombytes_buf(bytes.data(), size_t(bytes.size()));
        file.write(bytes);
    } else if (kind == QStringLiteral("other")) {
        // Goes out of scope at the end of this branch, which closes the file before
        // needsPassword() looks at it.
        Database other;
        other.open(path, QStringLiteral("not the program's"));
    }
    QCOMPARE(filekey::needsPassword(path, m_plainKey), needs);
    if (kind == QStringLiteral("damaged") || kind == QStringLiteral("noise") ||
        kind == QStringLiteral("other")) {
        // Not a password prompt: the window's own error, naming the file.
        try {
            // The constructor itself throws, so no half-open window is left behind.
            TForm_qvr window(path);
            QFAIL("a damaged file opened");
        } catch (const DataError &e) {
            QVERIFY2(e.message().contains(path), qPrintable(e.message()));
        }
    }
}

QTEST_MAIN(TestFilePassword)
#include "tst_file_password.moc"
