// The desktop over D-Bus: the screen-lock signals of the screen savers, GNOME's session and
// logind lock the window, and the reminders go out as notifications whose click opens 提醒.
// Two private buses started here stand for the session bus and the system bus; small
// services on connections of their own stand for the screen savers, logind and the
// notification server.
#include "app/clock.h"
#include "data/database.h"
#include "desktop/reminder_notices.h"
#include "desktop/screen_lock_watcher.h"
#include "desktop/window_lock.h"
#include "support/test_support.h"
#include "support/window_test_support.h"
#include "ui/main_window.h"
#include "ui/reminder_window.h"
#include "users/file_key.h"
#include "users/login_dialog.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>
#include <sodium.h>

namespace {

// FakeLogind answers with this path and openWindow() waits until the watcher reports it. The row
// "logind Lock" spells the same path out, so the two change together.
const QString kSessionPath = QStringLiteral("/org/freedesktop/login1/session/_31");

// A bus of our own: dbus-daemon with a configuration in a temporary folder, listening on
// a socket there; stopped with the test program.
class PrivateBus {
public:
    // Writes the configuration, starts the daemon and reads its address from standard output. Any
    // failure ends the whole program through qFatal, since no test here can run without a bus.
    explicit PrivateBus(const QString &name)
    {
        const QString config = m_dir.filePath(name + QStringLiteral(".conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the bus configuration");
        // A session bus that lets every name be owned and every message pass.
        const QString text =
            QStringLiteral(
                "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                "<auth>EXTERNAL</auth><policy context=\"default\">"
                "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                .arg(m_dir.path());
        file.write(text.toUtf8());
        // Closing flushes the text to disk before the daemon, started next, reads it.
        file.close();
        // With --nofork the daemon stays the direct child of QProcess, so the destructor's
        // terminate() reaches it; --print-address writes the address that is read below.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--print-address"),
                        QStringLiteral("--nofork")});
        if (!m_daemon.waitForStarted(10000))
            qFatal("dbus-daemon did not start (Debian package dbus)");
        // One wake-up may bring only part of a line, so this waits until a whole line is there. It
        // gives up after 10 seconds without output or when the daemon exits; an empty address is
        // then caught below.
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(10000)) {
        }
        address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        if (address.isEmpty())
            qFatal("dbus-daemon gave no address");
    }
    // Runs before the members are destroyed, so the daemon is asked to stop while the folder with
    // its socket still exists.
    ~PrivateBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }

    QString address;

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
};

} // namespace

// logind's manager: the session of a process or by its id.
class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public slots:
    // Both lookups ignore their argument and give the same path, so the watcher finds one session
    // whether it asks by id or by process.
    QDBusObjectPath GetSession(const QString &) { return QDBusObjectPath(kSessionPath); }
    QDBusObjectPath GetSessionByPID(uint) { return QDBusObjectPath(kSessionPath); }
};

// The notification server: notes each call.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Only the parts that the tests compare are kept; the other arguments of Notify are dropped.
    struct Call {
        QString summary;
        QString body;
        QStringList actions;
    };
    QList<Call> calls;
    // Raised before it is returned, so the first notification has id 1 and 0 is not given out.
    // init() does not reset it: ids go on rising from test to test, and the tests click the latest
    // one through this field.
    uint lastId = 0;
public slots:
    // Qt derives the D-Bus signature of the method from these parameter types, so they must stay
    // as they are even where the value is unused; with another type a caller's message would no
    // longer match.
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &, int)
    {
        calls << Call{summary, body, actions};
        return ++lastId;
    }
    // A client can ask here whether the server takes actions; without "actions" it may leave out
    // the one that makes a notification clickable.
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
};

// The buses, the service connections and the fakes live for the whole run, while the folder and
// the window are made anew for each test. A test seeds the file and the settings first, then calls
// openWindow(), then sends signals or calls check(), and waits for the effect because messages
// travel through a real daemon.
class TestDesktopBus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void signalsLockTheWindow_data();
    void signalsLockTheWindow();
    void theSettingDecides_data();
    void theSettingDecides();
    void remindersBecomeNotifications();
    void lockedNotificationsTellOnlyTheCount();

private:
    void openWindow(bool keyed, bool show = true);
    WindowLock *lock() const { return WindowLock::of(m_window.get()); }
    ReminderNotices *notices() const { return m_window->findChild<ReminderNotices *>(); }
    // Null until the program has made the window 提醒, so the tests check the pointer before they
    // ask whether it is visible.
    ReminderWindow *reminders() const
    {
        return m_window->findChild<ReminderWindow *>(QStringLiteral("Form_tx"));
    }
    void send(QDBusConnection &bus, const QString &path, const QString &interface, const QString &name,
              const QVariantList &args);
    void click(uint id);

    // Members are destroyed in reverse order, so the buses, declared first, stop after everything
    // below them is gone.
    std::unique_ptr<PrivateBus> m_sessionBus;
    std::unique_ptr<PrivateBus> m_systemBus;
    std::unique_ptr<QDBusConnection> m_desktop; // the services' side of the session bus
    std::unique_ptr<QDBusConnection> m_system;  // logind's side of the system bus
    FakeLogind m_logind;
    FakeNotifications m_notifications;
    std::unique_ptr<TestDir> m_dir;
    std::unique_ptr<TForm_qvr> m_window;
};

void TestDesktopBus::initTestCase()
{
    m_sessionBus = std::make_unique<PrivateBus>(QStringLiteral("session"));
    m_systemBus = std::make_unique<PrivateBus>(QStringLiteral("system"));
    // Before anything of the program reaches for a bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_sessionBus->address.toUtf8());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_systemBus->address.toUtf8());
    // The session id of the desktop that runs the test must not leak in: the session is to come
    // from FakeLogind.
    qunsetenv("XDG_SESSION_ID");
    // A connection with a name of its own is separate from the program's shared one, so signals
    // and calls really pass through the daemon.
    m_desktop = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(m_sessionBus->address, QStringLiteral("desktop")));
    m_system = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(m_systemBus->address, QStringLiteral("logind")));
    QVERIFY(m_desktop->isConnected());
    QVERIFY(m_system->isConnected());
    // One connection owns all these names, so a signal sent on m_desktop counts as coming from
    // whichever of the services a receiver has subscribed to.
    for (const char *service :
         {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver", "org.xfce.ScreenSaver",
          "org.mate.ScreenSaver", "org.gnome.SessionManager", "org.freedesktop.Notifications"})
        QVERIFY(m_desktop->registerService(QString::fromLatin1(service)));
    QVERIFY(m_desktop->registerObject(QStringLiteral("/org/freedesktop/Notifications"), &m_notifications,
                                      QDBusConnection::ExportAllSlots));
    QVERIFY(m_system->registerService(QStringLiteral("org.freedesktop.login1")));
    QVERIFY(m_system->registerObject(QStringLiteral("/org/freedesktop/login1"), &m_logind,
                                     QDBusConnection::ExportAllSlots));
    // The lowest cost libsodium accepts for deriving a key from a password, so that the many tests
    // with a keyed file stay quick.
    filekey::setLimitsForTests(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
}

// The fake server outlives each test, so its calls are cleared here; the tests count them from 0.
void TestDesktopBus::init()
{
    m_dir = std::make_unique<TestDir>();
    m_notifications.calls.clear();
}

// The window goes before the folder, so its data file is still there while it closes.
void TestDesktopBus::cleanup()
{
    deleteLogins();
    m_window.reset();
    m_dir.reset();
    appclock::setFixedDate(QDate());
}

void TestDesktopBus::openWindow(bool keyed, bool show)
{
    // The leading :: picks the helper of the test support; without it the name would mean this
    // method.
    m_window = ::openWindow(m_dir->dataFile(), show);
    QVERIFY(m_window);
    if (keyed)
        m_window->setFilePassword(QStringLiteral("secret"));
    // The watcher learns its session from logind by an answer that arrives later, hence the
    // polling below. A Lock sent before that could be missed, and the test would fail by chance.
    ScreenLockWatcher *watcher = lock()->screenLockWatcher();
    QVERIFY(watcher->onSessionBus());
    QVERIFY(watcher->onSystemBus());
    // logind has told the session whose Lock is listened to.
    QTRY_COMPARE(watcher->logindSession(), kSessionPath);
}

// Sends a broadcast signal. Success means only that the message was handed to the connection, not
// that the program has received it, so callers wait for the effect.
void TestDesktopBus::send(QDBusConnection &bus, const QString &path, const QString &interface,
                          const QString &name, const QVariantList &args)
{
    QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
    signal.setArguments(args);
    QVERIFY(bus.send(signal));
}

void TestDesktopBus::signalsLockTheWindow_data()
{
    QTest::addColumn<bool>("system");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<bool>("locks");
    // The values must be streamed in the order of the columns above, as QTest matches them by
    // position.
    const auto row = [](const char *tag, bool system, const char *path, const char *interface,
                        const char *name, const QVariantList &args, bool locks) {
        QTest::newRow(tag) << system << QString::fromLatin1(path) << QString::fromLatin1(interface)
                           << QString::fromLatin1(name) << args << locks;
    };
    row("freedesktop screen saver", false, "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
        "ActiveChanged", {true}, true);
    row("KDE's path", false, "/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", {true}, true);
    row("GNOME screen saver", false, "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged",
        {true}, true);
    row("Xfce screen saver", false, "/org/xfce/ScreenSaver", "org.xfce.ScreenSaver", "ActiveChanged", {true},
        true);
    row("MATE screen saver", false, "/org/mate/ScreenSaver", "org.mate.ScreenSaver", "ActiveChanged", {true},
        true);
    row("screen saver ends", false, "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged",
        {false}, false);
    // PropertiesChanged carries the interface, a map of changed values and a list of invalidated
    // names. The two GNOME rows differ only in the value in the map, so the watcher must read it
    // and not just react to the signal.
    const QVariantMap inactive{{QStringLiteral("SessionIsActive"), false}};
    const QVariantMap active{{QStringLiteral("SessionIsActive"), true}};
    row("GNOME session inactive", false, "/org/gnome/SessionManager", "org.freedesktop.DBus.Properties",
        "PropertiesChanged", {QStringLiteral("org.gnome.SessionManager"), inactive, QStringList()}, true);
    row("GNOME session active", false, "/org/gnome/SessionManager", "org.freedesktop.DBus.Properties",
        "PropertiesChanged", {QStringLiteral("org.gnome.SessionManager"), active, QStringList()}, false);
    row("logind Lock", true, "/org/freedesktop/login1/session/_31", "org.freedesktop.login1.Session", "Lock",
        {}, true);
    // Same signal and interface as the row above; only the path differs. It ends in _7 and not in
    // _31, so it is not the session that FakeLogind named.
    row("logind Lock of another session", true, "/org/freedesktop/login1/session/_7",
        "org.freedesktop.login1.Session", "Lock", {}, false);
    // logind sends this signal twice, with true before the suspend and with false after the
    // resume; only the first may lock.
    row("suspend", true, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
        {true}, true);
    row("resume", true, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
        {false}, false);
}

void TestDesktopBus::signalsLockTheWindow()
{
    QFETCH(bool, system);
    QFETCH(QString, path);
    QFETCH(QString, interface);
    QFETCH(QString, name);
    QFETCH(QVariantList, args);
    QFETCH(bool, locks);
    // Keyed, because the lock on a signal is then on by default, and because only a keyed file is
    // closed by the lock, which is checked below.
    openWindow(true);
    send(system ? *m_system : *m_desktop, path, interface, name, args);
    if (locks) {
        QTRY_VERIFY(lock()->isLocked());
        QVERIFY(!m_window->database()->isOpen());
        return;
    }
    // A signal that locks, sent after it, arrives after it: then the first one is known
    // to have been taken and left alone.
    QTest::qWait(100);
    QVERIFY(!lock()->isLocked());
}

// An empty setting means that the key is not written at all, so those rows test the default: on
// for a file with a password, off for one without. The other two rows turn each default round.
void TestDesktopBus::theSettingDecides_data()
{
    QTest::addColumn<bool>("keyed");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("locks");
    QTest::newRow("password-keyed, default on") << true << "" << true;
    QTest::newRow("password-keyed, off") << true << "false" << false;
    QTest::newRow("without a password, default off") << false << "" << false;
    QTest::newRow("without a password, on") << false << "true" << true;
}

void TestDesktopBus::theSettingDecides()
{
    QFETCH(bool, keyed);
    QFETCH(QString, setting);
    QFETCH(bool, locks);
    if (!setting.isEmpty())
        setIniValue(m_dir->dataFile(), QStringLiteral("lock/on_screen_lock"), setting);
    openWindow(keyed);
    send(*m_desktop, QStringLiteral("/org/gnome/ScreenSaver"), QStringLiteral("org.gnome.ScreenSaver"),
         QStringLiteral("ActiveChanged"), {true});
    if (locks) {
        QTRY_VERIFY(lock()->isLocked());
        return;
    }
    // That nothing happens cannot be polled for, so the signal gets a fixed time to arrive.
    QTest::qWait(100);
    QVERIFY(!lock()->isLocked());
    // The command still locks.
    QVERIFY(lock()->lock());
    QVERIFY(lock()->isLocked());
}

// Plays the server's report of a click. The id stays a uint so that it travels as the unsigned
// type of the signal, and "default" is the action key expected in the notification.
void TestDesktopBus::click(uint id)
{
    send(*m_desktop, QStringLiteral("/org/freedesktop/Notifications"),
         QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"),
         {id, QStringLiteral("default")});
}

void TestDesktopBus::remindersBecomeNotifications()
{
    // The birthday of 7 June lies two days ahead of this date. The notification must name the
    // coming day, 2024-06-07, and not the date of birth in 1980.
    appclock::setFixedDate(QDate(2024, 6, 5));
    seedDataFile(
        m_dir->dataFile(),
        {{QStringLiteral("INSERT INTO 通讯录 (姓名, 生日, 分组) VALUES ('周八', '1980-06-07', 1)")}});
    // An active window shows 提醒 itself: nothing goes to the desktop.
    openWindow(false);
    QTRY_VERIFY(reminders() && reminders()->isVisible());
    // Closed here so that its return further down can only come from the click.
    reminders()->close();
    QVERIFY(showOnPage(*m_window, 0));
    notices()->check();
    QTest::qWait(100);
    QCOMPARE(m_notifications.calls.size(), 0);

    // Hidden: the birthday goes out, with the name and the date.
    m_window->hide();
    notices()->check();
    QTRY_COMPARE(m_notifications.calls.size(), 1);
    const FakeNotifications::Call call = m_notifications.calls.first();
    QCOMPARE(call.summary, QStringLiteral("提醒"));
    QVERIFY2(call.body.contains(QStringLiteral("周八")) && call.body.contains(QStringLiteral("2024-06-07")),
             qPrintable(call.body));
    QVERIFY(call.actions.contains(QStringLiteral("default")));
    // Once per item per day.
    notices()->check();
    QTest::qWait(100);
    QCOMPARE(m_notifications.calls.size(), 1);

    // The click shows the window with 提醒.
    click(m_notifications.lastId);
    // Both windows were out of sight before the click, so finding them visible shows that it was
    // the click that brought them back.
    QTRY_VERIFY(reminders() && reminders()->isVisible());
    QVERIFY(m_window->isVisible());

    // The next day it is told again.
    m_window->hide();
    appclock::setFixedDate(QDate(2024, 6, 6));
    notices()->check();
    QTRY_COMPARE(m_notifications.calls.size(), 2);
}

void TestDesktopBus::lockedNotificationsTellOnlyTheCount()
{
    appclock::setFixedDate(QDate(2024, 6, 5));
    // On 5 June the birthday is two days ahead and the memo fifteen, and only the birthday counts.
    // On 14 June the birthday is a week past and the memo six days ahead, so the count is 1 again,
    // but for the other item.
    seedDataFile(
        m_dir->dataFile(),
        {{QStringLiteral("INSERT INTO 通讯录 (姓名, 生日, 分组) VALUES ('周八', '1980-06-07', 1)")},
         {QStringLiteral("INSERT INTO 备忘录 (日期, 标题, 分组) VALUES ('2024-06-20', '交电费', 1)")}});
    openWindow(true);
    QTRY_VERIFY(reminders() && reminders()->isVisible());
    QVERIFY(lock()->lock());
    QVERIFY(!reminders()->isVisible());
    notices()->check();
    QTRY_COMPARE(m_notifications.calls.size(), 1);
    QCOMPARE(m_notifications.calls.first().body, QStringLiteral("有 1 条提醒"));
    // A memo that enters the span while locked is counted from what the lock kept.
    appclock::setFixedDate(QDate(2024, 6, 14));
    notices()->check();
    QTRY_COMPARE(m_notifications.calls.size(), 2);
    const FakeNotifications::Call call = m_notifications.calls.last();
    QCOMPARE(call.body, QStringLiteral("有 1 条提醒"));
    // The summary is checked as well as the body, since the title of the memo could show in either
    // while the window is locked.
    QVERIFY(!call.body.contains(QStringLiteral("交电费")) &&
            !call.summary.contains(QStringLiteral("交电费")));

    // The click asks for the password first, then shows 提醒.
    click(m_notifications.lastId);
    QTRY_VERIFY(visibleLogin());
    // While the login is up, 提醒 must stay hidden, or the records would show before the password is
    // given.
    QVERIFY(!reminders()->isVisible());
    TForm_dl *login = visibleLogin();
    login->findChild<QLineEdit *>(QStringLiteral("Edit_mm"))->setText(QStringLiteral("secret"));
    login->findChild<QPushButton *>(QStringLiteral("Button_dl"))->click();
    // Checked without polling: the unlock is done by the time click() returns. 提醒 may follow
    // later, so the next line polls.
    QVERIFY(!lock()->isLocked());
    QTRY_VERIFY(reminders() && reminders()->isVisible());
}

// The classes with Q_OBJECT are defined in this .cpp, so the .moc file has to be included after
// them.
QTEST_MAIN(TestDesktopBus)
#include "tst_desktop_bus.moc"
