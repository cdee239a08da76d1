// The window's lock: 锁定 and Ctrl+L, the idle time by the program's clock, what a locked
// window still holds (no key in memory, no connection, no record text), the unlock through
// the login and the way back to the same page, group, record and search.
#include "app/clock.h"
#include "app/paths.h"
#include "bound/db_lookup_combo_box.h"
#include "data/database.h"
#include "data/table_view.h"
#include "desktop/tray_icon.h"
#include "desktop/window_lock.h"
#include "findall/find_all_model.h"
#include "findall/find_all_window.h"
#include "notebooks/notebook_ui.h"
#include "support/test_support.h"
#include "support/window_test_support.h"
#include "ui/main_window.h"
#include "ui/reminder_window.h"
#include "users/credential.h"
#include "users/file_key.h"
#include "users/login_dialog.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

namespace {

template <typename T> T *child(QWidget *parent, const char *name)
{
    T *widget = parent->findChild<T *>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no control %s", name);
    return widget;
}

const QString kWrongPassword = QStringLiteral("密码错误,请重新输入!");

// Texts of the records seeded: none may be left in a locked window.
const QStringList kRecordTexts = {QStringLiteral("锁测张三"),   QStringLiteral("锁测李四"),
                                  QStringLiteral("锁测备忘"),   QStringLiteral("锁测秘诀"),
                                  QStringLiteral("锁测网站"),   QStringLiteral("锁测分组"),
                                  QStringLiteral("13800001111")};

QList<Seed> records()
{
    return {
        {QStringLiteral("INSERT INTO 通讯录分组 (fz, 分组) VALUES (2, '锁测分组')")},
        {QStringLiteral("INSERT INTO 通讯录 (姓名, 手机, 分组) VALUES ('锁测张三', '13800001111', 2)")},
        {QStringLiteral("INSERT INTO 通讯录 (姓名, 手机, 分组) VALUES ('锁测李四', '13800002222', 2)")},
        {QStringLiteral("INSERT INTO 通讯录 (姓名, 分组) VALUES ('王五', 2)")},
        {QStringLiteral("INSERT INTO 备忘录 (标题, 内容, 分组) VALUES ('锁测备忘', '锁测备忘', 1)")},
        {QStringLiteral("INSERT INTO 葵花宝典 (标题, 内容, 分组) VALUES ('锁测秘诀', '锁测秘诀', 1)")},
        {QStringLiteral(
            "INSERT INTO 网站收藏 (网站, 网址, 分组) VALUES ('锁测网站', 'http://a.example', 1)")},
    };
}

// Every text a widget of the window shows or keeps: its texts, items, tooltips and the
// rows of its models.
QStringList widgetTexts(QWidget *window)
{
    QStringList texts{window->windowTitle()};
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *w : std::as_const(widgets)) {
        texts << w->toolTip() << w->windowTitle();
        if (auto *line = qobject_cast<QLineEdit *>(w))
            texts << line->text();
        if (auto *area = qobject_cast<QPlainTextEdit *>(w))
            texts << area->toPlainText();
        if (auto *label = qobject_cast<QLabel *>(w))
            texts << label->text();
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            texts << button->text();
        if (auto *combo = qobject_cast<QComboBox *>(w)) {
            texts << combo->currentText();
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        }
        if (auto *view = qobject_cast<QAbstractItemView *>(w); view && view->model()) {
            const QAbstractItemModel *model = view->model();
            for (int r = 0; r < model->rowCount(); ++r) {
                for (int c = 0; c < model->columnCount(); ++c)
                    texts << model->data(model->index(r, c)).toString();
            }
        }
    }
    return texts;
}

QStringList recordTextsIn(QWidget *window)
{
    QStringList found;
    const QStringList texts = widgetTexts(window);
    for (const QString &record : kRecordTexts) {
        for (const QString &text : texts) {
            if (text.contains(record)) {
                found << record;
                break;
            }
        }
    }
    return found;
}

// A secret to look for in the process's memory, kept so that the test itself never holds
// it whole: its first part as it is, the rest masked.
struct Needle {
    QByteArray head;
    QByteArray maskedTail;
    bool operator==(const Needle &) const = default;
};
constexpr char kMask = char(0x5a);

Needle needleOf(const char *bytes, int size)
{
    const int half = size / 2;
    Needle n{QByteArray(bytes, half), QByteArray(bytes + half, size - half)};
    for (char &c : n.maskedTail)
        c ^= kMask;
    return n;
}

bool tailFollows(const char *at, const QByteArray &maskedTail)
{
    for (int i = 0; i < maskedTail.size(); ++i) {
        if (char(at[i] ^ kMask) != maskedTail.at(i))
            return false;
    }
    return true;
}

// The regions of the process that can be read (/proc/self/maps), read through
// /proc/self/mem; the names of those that hold one of the needles.
QStringList regionsHolding(const QList<Needle> &needles)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no maps>")};
    const QList<QByteArray> lines = maps.readAll().split('\n');
    const int mem = ::open("/proc/self/mem", O_RDONLY);
    if (mem < 0)
        return {QStringLiteral("<no mem>")};
    int longest = 0;
    for (const Needle &n : needles)
        longest = std::max(longest, int(n.head.size() + n.maskedTail.size()));
    constexpr qint64 kChunk = 1 << 20;
    QByteArray buffer(kChunk + longest, '\0');
    QStringList found;
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2 || !fields.at(1).startsWith('r'))
            continue;
        const QByteArray name = fields.size() >= 6 ? fields.at(5) : QByteArray();
        if (name == "[vvar]" || name == "[vsyscall]")
            continue;
        const QList<QByteArray> range = fields.at(0).split('-');
        const quint64 start = range.at(0).toULongLong(nullptr, 16);
        const quint64 end = range.at(1).toULongLong(nullptr, 16);
        // The address sanitizer's shadow: terabytes reserved, holding no data of ours.
        if (end - start > (quint64(1) << 40))
            continue;
        for (quint64 at = start; at < end; at += kChunk) {
            const qint64 want = qint64(std::min<quint64>(end - at, kChunk + longest));
            const ssize_t got = ::pread(mem, buffer.data(), size_t(want), off_t(at));
            if (got <= 0)
                break;
            const char *data = buffer.constData();
            for (const Needle &n : needles) {
                const qint64 total = n.head.size() + n.maskedTail.size();
                const char *p = data;
                const char *stop = data + got - total;
                while (p <= stop) {
                    p = static_cast<const char *>(memmem(p, size_t(stop - p + n.head.size()),
                                                         n.head.constData(), size_t(n.head.size())));
                    if (!p)
                        break;
                    if (p <= stop && tailFollows(p + n.head.size(), n.maskedTail)) {
                        found << QStringLiteral("needle %1 at %2 in %3")
                                     .arg(needles.indexOf(n))
                                     .arg(at + quint64(p - data), 0, 16)
                                     .arg(QString::fromLatin1(line));
                        break;
                    }
                    ++p;
                }
            }
        }
    }
    sodium_memzero(buffer.data(), size_t(buffer.size()));
    ::close(mem);
    return found;
}

// The key of the file in each form a program holds it: the engine's text, Qt's UTF-16
// text of it, and the raw key bytes. The key text itself is wiped once split.
QList<Needle> keyNeedles(const QString &dataFile, const QString &password)
{
    QString key = filekey::keyFor(password, filekey::readSalt(dataFile));
    // "x'" + 64 hex digits of the key + the salt's + "'": the salt is no secret. Views of
    // the text, not copies: a copy would be freed unwiped.
    const QStringView digits = QStringView(key).mid(2, 2 * filekey::keyBytes);
    QByteArray hex = digits.toLatin1();
    QByteArray raw = QByteArray::fromHex(hex);
    const QList<Needle> needles{
        needleOf(hex.constData(), int(hex.size())), needleOf(raw.constData(), int(raw.size())),
        needleOf(reinterpret_cast<const char *>(digits.data()), int(digits.size() * 2))};
    sodium_memzero(hex.data(), size_t(hex.size()));
    sodium_memzero(raw.data(), size_t(raw.size()));
    filekey::wipe(key);
    return needles;
}

} // namespace

class TestWindowLock : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lockingAKeyedFileLeavesNothingBehind();
    void unlockComesBackWhereTheUserWas();
    void unlockCountsWrongPasswordsAndCancelStaysLocked();
    void failedSaveKeepsTheWindowUnlocked();
    void fileThatFailsToReopenStaysLocked();
    void idleMinutesByTheProgramsClock_data();
    void idleMinutesByTheProgramsClock();
    void plainFileAsksTheLoginPassword();
    void lockedWindowTakesNoCommands();
    void lockClosesTheWindowsThatShowRecords();
    void lockForgetsTheSearchOfAllNotebooks();
    void lockWaitsForAModalDialog();
    void trayMenuWorksWhileLocked();
    void lockDuringLeaveKeepsAWayBack();

private:
    // A window on the seeded file keyed with the password "secret", on the contacts page,
    // group 锁测分组, searching 姓名 for 锁测, on 锁测张三, the second.
    void openKeyedWindowInASearch();
    WindowLock *lock() const { return WindowLock::of(m_window.get()); }
    QWidget *cover() const { return m_window->findChild<QWidget *>(QStringLiteral("lockCover")); }
    TForm_dl *loginFor(const QString &password);

    std::unique_ptr<TestDir> m_dir;
    std::unique_ptr<TForm_qvr> m_window;
    int m_cancels = 0;
};

void TestWindowLock::initTestCase()
{
    TForm_dl::setCancelAction([this] { ++m_cancels; });
}

void TestWindowLock::init()
{
    filekey::setLimitsForTests(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
    m_dir = std::make_unique<TestDir>();
    m_cancels = 0;
    setIniValue(m_dir->dataFile(), QStringLiteral("login/contact_telephone"), QStringLiteral("13912345678"));
    seedDataFile(m_dir->dataFile(), records());
}

void TestWindowLock::cleanup()
{
    deleteLogins();
    m_window.reset();
    m_dir.reset();
    appclock::setFixedDateTime(QDateTime());
    filekey::restoreDefaultLimits();
}

void TestWindowLock::openKeyedWindowInASearch()
{
    m_window = openWindow(m_dir->dataFile());
    QVERIFY(m_window);
    m_window->setFilePassword(QStringLiteral("secret"));
    QVERIFY(m_window->isPasswordKeyed());
    QVERIFY(showOnPage(*m_window, 1));
    QVERIFY(chooseGroup(*m_window, QStringLiteral("DBLookupComboBox_txlfz"), QStringLiteral("锁测分组")));
    searchFor(*m_window, QStringLiteral("DBEdit_txl_ssnr"), QStringLiteral("锁测"));
    TableView *contacts = m_window->view(QStringLiteral("ADOTable_txl"));
    QCOMPARE(contacts->recordCount(), 2);
    contacts->last();
    QCOMPARE(contacts->field(QStringLiteral("姓名")).toString(), QStringLiteral("锁测张三"));
    // The record is shown in the grid and boxes, as the user sees it.
    QVERIFY(recordTextsIn(m_window.get()).contains(QStringLiteral("13800001111")));
}

TForm_dl *TestWindowLock::loginFor(const QString &password)
{
    QTest::mouseClick(child<QPushButton>(cover(), "Button_unlock"), Qt::LeftButton);
    TForm_dl *login = visibleLogin();
    if (!login)
        return nullptr;
    child<QLineEdit>(login, "Edit_mm")->setText(password);
    child<QPushButton>(login, "Button_dl")->click();
    return login;
}

void TestWindowLock::lockingAKeyedFileLeavesNothingBehind()
{
    // Enough contacts that the search index and the grid's copy are read by workers on
    // connections of their own, each given the key.
    seedDataFile(m_dir->dataFile(), [](Database &db) {
        db.transaction([&] {
            for (int i = 0; i < 5000; ++i)
                db.exec(QStringLiteral("INSERT INTO 通讯录 (姓名, 分组) VALUES (?, 1)"),
                        {QStringLiteral("填充%1").arg(i)});
        });
    });
    openKeyedWindowInASearch();
    // The index the search read and the grids' copies hold the file's rows.
    m_window->database()->waitForIndexes();
    QVERIFY(m_window->database()->searchIndexBytes() > 0);
    const QList<Needle> key = keyNeedles(m_dir->dataFile(), QStringLiteral("secret"));
    // The needles find the key while the file is open: the search works.
    QVERIFY(!regionsHolding(key).isEmpty());

    QElapsedTimer took;
    took.start();
    QTest::keyClick(m_window.get(), Qt::Key_L, Qt::ControlModifier);
    const qint64 lockMs = took.elapsed();
    QVERIFY(lock()->isLocked());
    qInfo("locking took %lld ms", lockMs);

    QVERIFY(!m_window->database()->isOpen());
    const QList<QString> names{QStringLiteral("ADOTable_yhb"), QStringLiteral("ADOTable_chshh"),
                               QStringLiteral("ADOTable_txl"), QStringLiteral("ADOTable_bwl"),
                               QStringLiteral("ADOTable_txlfz")};
    for (const QString &name : names)
        QVERIFY2(!m_window->view(name)->isOpen(), qPrintable(name));
    QCOMPARE(recordTextsIn(m_window.get()), QStringList());
    QVERIFY(cover()->isVisible());
    QCOMPARE(cover()->geometry(), m_window->rect());
    const QStringList holding = regionsHolding(key);
    QVERIFY2(holding.isEmpty(), qPrintable(holding.join(QLatin1Char('\n'))));
}

void TestWindowLock::unlockComesBackWhereTheUserWas()
{
    openKeyedWindowInASearch();
    lock()->lock();
    QVERIFY(lock()->isLocked());
    TForm_dl *login = loginFor(QStringLiteral("secret"));
    QVERIFY(login);
    QVERIFY(!lock()->isLocked());
    QTRY_VERIFY(!visibleLogin());
    QVERIFY(!cover()->isVisible());
    QVERIFY(m_window->database()->isOpen());
    QCOMPARE(m_window->controls().Page->currentIndex(), 1);
    NotebookController *contacts = m_window->notebook(NotebookId::Contacts);
    QCOMPARE(contacts->groupName(), QStringLiteral("锁测分组"));
    QCOMPARE(child<QLineEdit>(m_window.get(), "DBEdit_txl_ssnr")->text(), QStringLiteral("锁测"));
    QCOMPARE(contacts->records()->recordCount(), 2);
    QCOMPARE(contacts->records()->recNo(), 2);
    QCOMPARE(contacts->records()->field(QStringLiteral("姓名")).toString(), QStringLiteral("锁测张三"));
    // And it locks and unlocks again.
    QVERIFY(lock()->lock());
    QVERIFY(!m_window->database()->isOpen());
    QVERIFY(loginFor(QStringLiteral("secret")));
    QVERIFY(m_window->database()->isOpen());
}

void TestWindowLock::unlockCountsWrongPasswordsAndCancelStaysLocked()
{
    openKeyedWindowInASearch();
    lock()->lock();
    MessageBoxAnswerer boxes;
    for (int i = 0; i < 4; ++i)
        QVERIFY(loginFor(QStringLiteral("wrong")));
    QCOMPARE(
        boxes.texts,
        (QStringList{kWrongPassword, kWrongPassword, kWrongPassword, kWrongPassword,
                     QStringLiteral("如果重试仍无法进入系统,请联系作者!\r\n电话:13912345678 微信同步.")}));
    QVERIFY(lock()->isLocked());
    QVERIFY(!m_window->database()->isOpen());
    // 取消 leaves the window locked; the program goes on.
    child<QPushButton>(visibleLogin(), "Button_qx")->click();
    QTRY_VERIFY(!visibleLogin());
    QCOMPARE(m_cancels, 0);
    QVERIFY(lock()->isLocked());
    QVERIFY(m_window->isVisible());
    QVERIFY(loginFor(QStringLiteral("secret")));
    QVERIFY(!lock()->isLocked());
}

void TestWindowLock::failedSaveKeepsTheWindowUnlocked()
{
    m_window = openWindow(m_dir->dataFile());
    m_window->setFilePassword(QStringLiteral("secret"));
    QVERIFY(showOnPage(*m_window, 0));
    typeText(child<QPlainTextEdit>(m_window.get(), "DBMemo_bwl_nr"), QStringLiteral("新"));
    m_window->database()->exec(
        QStringLiteral("CREATE TEMP TRIGGER refuse_all BEFORE UPDATE ON main.备忘录 BEGIN "
                       "SELECT RAISE(ABORT, 'database or disk is full'); END"));
    MessageBoxAnswerer boxes;
    QVERIFY(!lock()->lock());
    QVERIFY(!lock()->isLocked());
    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts.first().contains(QStringLiteral("database or disk is full")) &&
                 boxes.texts.first().contains(QStringLiteral("没有锁定")),
             qPrintable(boxes.texts.first()));
    QVERIFY(m_window->database()->isOpen());
    QVERIFY(m_window->view(QStringLiteral("ADOTable_bwl"))->isEditing());
    QVERIFY(!cover() || !cover()->isVisible());
    // Once the save works, so does the lock, and the edit is in the file.
    m_window->database()->exec(QStringLiteral("DROP TRIGGER temp.refuse_all"));
    QVERIFY(lock()->lock());
    QVERIFY(loginFor(QStringLiteral("secret")));
    QVERIFY(m_window->view(QStringLiteral("ADOTable_bwl"))
                ->field(QStringLiteral("内容"))
                .toString()
                .contains(QStringLiteral("新")));
}

void TestWindowLock::fileThatFailsToReopenStaysLocked()
{
    openKeyedWindowInASearch();
    QVERIFY(lock()->lock());
    // While locked, another program leaves the file with a second user row: the password
    // is right, but the file no longer opens.
    QString key = filekey::keyFor(QStringLiteral("secret"), filekey::readSalt(m_dir->dataFile()));
    Database other;
    other.open(m_dir->dataFile(), key);
    filekey::wipe(key);
    other.exec(QStringLiteral("INSERT INTO 用户表 (用户, 密码) SELECT 用户, 密码 FROM 用户表"));
    {
        MessageBoxAnswerer boxes;
        QVERIFY(loginFor(QStringLiteral("secret")));
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY2(boxes.texts.first().contains(QStringLiteral("用户表")), qPrintable(boxes.texts.first()));
    }
    // The message is all: the program goes on, locked, with nothing open.
    QCOMPARE(m_cancels, 0);
    QVERIFY(lock()->isLocked());
    QVERIFY(cover()->isVisible());
    QVERIFY(!m_window->database()->isOpen());
    QTRY_VERIFY(!visibleLogin());
    // Once the file is whole again, the next unlock opens it.
    other.exec(QStringLiteral("DELETE FROM 用户表 WHERE rowid = (SELECT max(rowid) FROM 用户表)"));
    other.close();
    QVERIFY(loginFor(QStringLiteral("secret")));
    QVERIFY(!lock()->isLocked());
    QVERIFY(m_window->database()->isOpen());
    QCOMPARE(m_window->view(QStringLiteral("ADOTable_txl"))->field(QStringLiteral("姓名")).toString(),
             QStringLiteral("锁测张三"));
}

void TestWindowLock::idleMinutesByTheProgramsClock_data()
{
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<int>("locksAfterSeconds"); // 0: never
    QTest::newRow("five") << "5" << 5 * 60;
    QTest::newRow("off by default") << "" << 0;
    QTest::newRow("zero is off") << "0" << 0;
    QTest::newRow("not a number") << "soon" << 0;
}

void TestWindowLock::idleMinutesByTheProgramsClock()
{
    QFETCH(QString, minutes);
    QFETCH(int, locksAfterSeconds);
    if (!minutes.isEmpty())
        setIniValue(m_dir->dataFile(), QStringLiteral("lock/idle_minutes"), minutes);
    const QDateTime start(QDate(2024, 6, 5), QTime(9, 0));
    appclock::setFixedDateTime(start);
    m_window = openWindow(m_dir->dataFile());
    QVERIFY(showOnPage(*m_window, 1));
    appclock::setFixedDateTime(start.addSecs(4 * 60));
    // A key pressed in the window counts as use.
    QTest::keyClick(child<QWidget>(m_window.get(), "DBGrid_txl_bg"), Qt::Key_Down);
    appclock::setFixedDateTime(start.addSecs(4 * 60 + 299));
    lock()->checkIdle();
    QVERIFY(!lock()->isLocked());
    appclock::setFixedDateTime(start.addSecs(4 * 60 + 24 * 3600));
    // The lock waits for the timer that looks at the idle time.
    QTest::qWait(0);
    if (locksAfterSeconds == 0) {
        lock()->checkIdle();
        QVERIFY(!lock()->isLocked());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(lock()->isLocked(), 10000);
    // A file without a password stays open; the window is covered.
    QVERIFY(m_window->database()->isOpen());
    QVERIFY(cover()->isVisible());
    // No login password is set: the click alone unlocks.
    QTest::mouseClick(child<QPushButton>(cover(), "Button_unlock"), Qt::LeftButton);
    QVERIFY(!lock()->isLocked());
    QVERIFY(!visibleLogin());
    QVERIFY(!cover()->isVisible());
    // The idle time begins again at the unlock.
    lock()->checkIdle();
    QVERIFY(!lock()->isLocked());
}

void TestWindowLock::plainFileAsksTheLoginPassword()
{
    {
        auto db = openDataFile(m_dir->dataFile());
        db->exec(QStringLiteral("UPDATE 用户表 SET 密码 = ?"), {makeCredential(QStringLiteral("pw"))});
    }
    m_window = std::make_unique<TForm_qvr>(m_dir->dataFile());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(lock()->lock());
    QVERIFY(m_window->database()->isOpen());
    QVERIFY(cover()->isVisible());
    MessageBoxAnswerer boxes;
    QVERIFY(loginFor(QStringLiteral("nope")));
    QCOMPARE(boxes.texts, QStringList{kWrongPassword});
    QVERIFY(lock()->isLocked());
    child<QPushButton>(visibleLogin(), "Button_qx")->click();
    QCOMPARE(m_cancels, 0);
    QVERIFY(lock()->isLocked());
    QVERIFY(loginFor(QStringLiteral("pw")));
    QVERIFY(!lock()->isLocked());
    QVERIFY(!cover()->isVisible());
    QVERIFY(m_window->isVisible());
}

void TestWindowLock::lockedWindowTakesNoCommands()
{
    m_window = openWindow(m_dir->dataFile());
    QVERIFY(showOnPage(*m_window, 1));
    lock()->lock();
    // Ctrl+R would show the 提醒 window, a key in the grid would move the record, and
    // Ctrl+Shift+T would write the page to a file.
    TableView *contacts = m_window->view(QStringLiteral("ADOTable_txl"));
    const int before = contacts->recNo();
    QTest::keyClick(child<QWidget>(m_window.get(), "DBGrid_txl_bg"), Qt::Key_Down);
    QCOMPARE(contacts->recNo(), before);
    QTest::keyClick(m_window.get(), Qt::Key_R, Qt::ControlModifier);
    QVERIFY(!m_window->findChild<ReminderWindow *>());
    bool exportAsked = false;
    QTimer::singleShot(0, [&] {
        if (QApplication::activeModalWidget()) {
            exportAsked = true;
            QApplication::activeModalWidget()->close();
        }
    });
    QTest::keyClick(m_window.get(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::qWait(20);
    QVERIFY(!exportAsked);
    // Ctrl+L still reaches the lock: it asks to unlock (no password: it unlocks).
    QTest::keyClick(m_window.get(), Qt::Key_L, Qt::ControlModifier);
    QVERIFY(!lock()->isLocked());
}

void TestWindowLock::lockClosesTheWindowsThatShowRecords()
{
    appclock::setFixedDate(QDate(2024, 6, 5));
    seedDataFile(
        m_dir->dataFile(),
        {{QStringLiteral("INSERT INTO 通讯录 (姓名, 生日, 分组) VALUES ('锁测生日', '1980-06-07', 1)")}});
    m_window = openWindow(m_dir->dataFile());
    QTRY_VERIFY(m_window->findChild<ReminderWindow *>() &&
                m_window->findChild<ReminderWindow *>()->isVisible());
    lock()->lock();
    QVERIFY(!m_window->findChild<ReminderWindow *>()->isVisible());
    // Nor does the day's check open it while locked.
    QTest::qWait(50);
    QVERIFY(!m_window->findChild<ReminderWindow *>()->isVisible());
    appclock::setFixedDate(QDate());
}

void TestWindowLock::lockForgetsTheSearchOfAllNotebooks()
{
    m_window = openWindow(m_dir->dataFile());
    m_window->findChild<QAction *>(QStringLiteral("action_find_all"))->trigger();
    auto *search = m_window->findChild<FindAllWindow *>(QStringLiteral("Form_findall"));
    QVERIFY(search && QTest::qWaitForWindowExposed(search));
    typeText(search->line(), QStringLiteral("锁测张三"));
    QTRY_VERIFY(search->model()->total() > 0);
    QVERIFY(recordTextsIn(search).contains(QStringLiteral("锁测张三")));
    // The file has no password: it stays open behind the cover, the search window not.
    QVERIFY(lock()->lock());
    QVERIFY(!search->isVisible());
    QVERIFY(search->line()->text().isEmpty());
    QCOMPARE(search->model()->rowCount(), 0);
    QCOMPARE(recordTextsIn(search), QStringList());
}

void TestWindowLock::lockWaitsForAModalDialog()
{
    m_window = openWindow(m_dir->dataFile());
    m_window->setFilePassword(QStringLiteral("secret"));
    bool lockedInside = true;
    withGroupDialog(*m_window, [&](TForm_fz *) {
        // The screen locks while the dialog is open.
        lock()->lock();
        lockedInside = lock()->isLocked();
        QVERIFY(cover()->isVisible());
    });
    QVERIFY(!lockedInside);
    // Once the dialog's own loop is over, the file closes.
    QTRY_VERIFY(lock()->isLocked());
    QVERIFY(!m_window->database()->isOpen());
    QVERIFY(!QApplication::activeModalWidget());
}

void TestWindowLock::trayMenuWorksWhileLocked()
{
    m_window = openWindow(m_dir->dataFile());
    QMenu *menu = m_window->findChild<TrayIcon *>()->menu();
    const auto action = [menu](const char *name) {
        QAction *a = menu->findChild<QAction *>(QString::fromLatin1(name));
        if (!a)
            qFatal("no action %s", name);
        return a;
    };
    QCOMPARE(menu->actions().size(), 4);
    action("action_tray_show")->trigger();
    QVERIFY(!m_window->isVisible());
    action("action_tray_show")->trigger();
    QVERIFY(m_window->isVisible());
    action("action_tray_lock")->trigger();
    QVERIFY(lock()->isLocked());
    // The window's own commands are kept from the user; the tray's are not. No password
    // is set: 提醒 unlocks at once and shows the window 提醒.
    action("action_tray_reminders")->trigger();
    QVERIFY(!lock()->isLocked());
    QTRY_VERIFY(m_window->findChild<ReminderWindow *>() &&
                m_window->findChild<ReminderWindow *>()->isVisible());
}

void TestWindowLock::lockDuringLeaveKeepsAWayBack()
{
    m_window = openWindow(m_dir->dataFile());
    m_window->setFilePassword(QStringLiteral("secret"));
    leaveAndLogin(m_window.get());
    QVERIFY(visibleLogin());
    QVERIFY(!m_window->isVisible());
    // The screen locks while the login of 离开 is shown: that login could no longer check
    // the password against the wiped key, so the locked window takes its place.
    QVERIFY(lock()->lock());
    QVERIFY(lock()->isLocked());
    QTRY_VERIFY(!visibleLogin());
    QVERIFY(m_window->isVisible());
    QCOMPARE(m_cancels, 0);
    QVERIFY(loginFor(QStringLiteral("secret")));
    QVERIFY(!lock()->isLocked());
}

QTEST_MAIN(TestWindowLock)
#include "tst_window_lock.moc"
