// The contact sync on the main window: the automatic sync after the first paint, the
// status line in the top row's free space, and the 工具 commands, against a real Radicale.
#include "data/database.h"
#include "data/sync_store.h"
#include "support/dav_server.h"
#include "support/test_support.h"
#include "support/window_test_support.h"
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

namespace {

void seedAccount(const QString &file, const QString &server)
{
    seedDataFile(file, [&](Database &db) {
        sync_store::Account a;
        a.server = server;
        a.user = davtest::kUser;
        a.password = davtest::password;
        sync_store::saveAccount(db, a);
        sync_store::insertContact(db, {{QStringLiteral("姓名"), QStringLiteral("张伟")},
                                       {QStringLiteral("手机"), QStringLiteral("13812345678")}});
    });
}

QString unusedServer()
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(davtest::freePort());
}

// A real Radicale, a data file with an account on it and a contact, and the window on it.
struct SyncedWindow {
    davtest::Server server{QStringLiteral("radicale")};
    TestDir dir;
    std::unique_ptr<TForm_qvr> window;
};

void openAfterFirstSyncOf(SyncedWindow &s)
{
    QVERIFY(s.server.start());
    seedAccount(s.dir.dataFile(), s.server.root());
    s.window = openWindow(s.dir.dataFile());
    auto *status = s.window->findChild<QLabel *>(QStringLiteral("Label_tbzt"));
    QVERIFY(status);
    QTRY_VERIFY_WITH_TIMEOUT(status->text().startsWith(QStringLiteral("同步于")), 20000);
}

// The window once its first sync has succeeded; false (the test failed) when it did not.
bool openAfterFirstSync(SyncedWindow &s)
{
    openAfterFirstSyncOf(s);
    return !QTest::currentTestFailed();
}

} // namespace

class TestContactSyncUi : public QObject {
    Q_OBJECT
private slots:
    void syncsAfterTheFirstPaintAndSaysSo()
    {
        davtest::Server server(QStringLiteral("radicale"));
        QVERIFY(server.start());
        TestDir dir;
        seedAccount(dir.dataFile(), server.root());
        auto window = openWindow(dir.dataFile());
        auto *status = window->findChild<QLabel *>(QStringLiteral("Label_tbzt"));
        QVERIFY(status);
        QTRY_VERIFY_WITH_TIMEOUT(status->text().startsWith(QStringLiteral("同步于")), 20000);
        QVERIFY(status->isVisible());
        // In the free space: right of the last page tab, left of 工具, on their row.
        const auto *tools = window->findChild<QPushButton *>(QStringLiteral("Button_gj"));
        const QTabBar *tabs = window->controls().Page->tabBar();
        const QRect lastTab(tabs->mapTo(window.get(), tabs->tabRect(tabs->count() - 1).topLeft()),
                            tabs->tabRect(tabs->count() - 1).size());
        QVERIFY(status->geometry().left() > lastTab.right());
        QVERIFY(status->geometry().right() < tools->geometry().left());
        for (QWidget *w : window->findChildren<QWidget *>()) {
            if (w != status && w->isVisible() && w->parentWidget() == window.get() &&
                w != window->controls().Page)
                QVERIFY2(!w->geometry().intersects(status->geometry()), qPrintable(w->objectName()));
        }
        auto db = openDataFile(dir.dataFile());
        QCOMPARE(sync_store::entries(*db).size(), 1);
    }

    void automaticSyncThatFailsAsksNothing()
    {
        MessageBoxAnswerer answerer;
        TestDir dir;
        seedAccount(dir.dataFile(), unusedServer());
        auto window = openWindow(dir.dataFile());
        auto *status = window->findChild<QLabel *>(QStringLiteral("Label_tbzt"));
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("同步失败"), 20000);
        QVERIFY(status->toolTip().contains(QStringLiteral("无法连接服务器")));
        QVERIFY(answerer.texts.isEmpty());
    }

    // 同步设置…: a wrong password is told; the right one finds the server's address book
    // by its name, and 确定 keeps the account in the data file, its password in no other file.
    void settingsDialogFindsTheAddressBook()
    {
        davtest::Server server(QStringLiteral("radicale"));
        QVERIFY(server.start());
        TestDir dir;
        seedDataFile(dir.dataFile(), [](Database &) {});
        auto window = openWindow(dir.dataFile());
        QAction *settings = nullptr;
        for (QAction *a : window->toolsMenu()->actions()) {
            if (a->objectName() == QLatin1String("menu_tbsz"))
                settings = a;
        }
        QVERIFY(settings);
        QCOMPARE(settings->text(), QStringLiteral("同步设置…"));

        // The dialog runs modal: a timer plays the user, one step each time it is ready.
        int step = 0;
        QString refused, found;
        QStringList books;
        QTimer user;
        user.setInterval(50);
        connect(&user, &QTimer::timeout, &user, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != QLatin1String("TForm_tbsz"))
                return;
            auto *result = dialog->findChild<QLabel *>(QStringLiteral("Label_jg"));
            auto *test = dialog->findChild<QPushButton *>(QStringLiteral("Button_cslj"));
            auto *password = dialog->findChild<QLineEdit *>(QStringLiteral("Edit_mm"));
            if (!result || !test || !password) {
                dialog->reject();
                return;
            }
            if (step == 0) {
                dialog->findChild<QLineEdit *>(QStringLiteral("Edit_fwq"))->setText(server.root());
                dialog->findChild<QLineEdit *>(QStringLiteral("Edit_yh"))->setText(davtest::kUser);
                password->setText(QStringLiteral("wrong"));
                test->click();
                step = 1;
            } else if (step == 1 && test->isEnabled()) {
                refused = result->text();
                password->setText(davtest::password);
                test->click();
                step = 2;
            } else if (step == 2 && test->isEnabled()) {
                found = result->text();
                auto *box = dialog->findChild<QComboBox *>(QStringLiteral("ComboBox_txl"));
                for (int i = 0; i < box->count(); ++i)
                    books << box->itemText(i);
                dialog->findChild<QPushButton *>(QStringLiteral("Button_qd"))->click();
                step = 3;
            }
        });
        user.start();
        QTimer::singleShot(30000, window.get(), [] {
            if (QWidget *stuck = QApplication::activeModalWidget())
                stuck->close();
        });
        settings->trigger();
        QCOMPARE(step, 3);
        QCOMPARE(refused, QStringLiteral("服务器不接受用户名或密码"));
        QCOMPARE(found, QStringLiteral("连接成功，找到 1 个通讯录"));
        QCOMPARE(books, QStringList{QStringLiteral("联系人")});
        const sync_store::Account a = sync_store::account(*window->database());
        QCOMPARE(a.book, server.book());
        QCOMPARE(a.password, davtest::password);
        // The data file is encrypted; the settings file is beside it.
        QDirIterator files(QFileInfo(dir.dataFile()).absolutePath(), QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        QStringList looked;
        while (files.hasNext()) {
            QFile f(files.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY2(!f.readAll().contains(davtest::password.toUtf8()), qPrintable(f.fileName()));
            looked << QFileInfo(f).fileName();
        }
        QVERIFY2(looked.contains(QFileInfo(dir.dataFile()).fileName()), qPrintable(looked.join(u' ')));
    }

    void syncNowThatFailsSaysWhy()
    {
        TestDir dir;
        seedAccount(dir.dataFile(), unusedServer());
        auto window = openWindow(dir.dataFile());
        auto *status = window->findChild<QLabel *>(QStringLiteral("Label_tbzt"));
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("同步失败"), 20000);
        QAction *now = nullptr;
        for (QAction *a : window->toolsMenu()->actions()) {
            if (a->objectName() == QLatin1String("menu_ljtb"))
                now = a;
        }
        QVERIFY(now);
        QCOMPARE(now->text(), QStringLiteral("立即同步"));
        // The box says why; the status line behind it already says the sync failed.
        QString said, statusMeanwhile;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, &poll, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                said = box->text();
                statusMeanwhile = status->text();
                box->accept();
            }
        });
        poll.start();
        now->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!said.isEmpty(), 20000);
        QVERIFY2(said.contains(QStringLiteral("无法连接服务器")), qPrintable(said));
        QCOMPARE(statusMeanwhile, QStringLiteral("同步失败"));
    }

    // The sync at close runs after the close's save: what was typed and not yet saved goes
    // up with it.
    void syncAtCloseTakesWhatWasTyped()
    {
        SyncedWindow s;
        if (!openAfterFirstSync(s))
            return;
        auto &window = s.window;
        QVERIFY(showOnPage(*window, 1));
        auto *name = window->findChild<QWidget *>(QStringLiteral("DBMemo_gr_xm"));
        QVERIFY(name);
        name->setFocus();
        QTest::keyClick(name, Qt::Key_End);
        typeText(name, QStringLiteral("强"));
        window->close();
        window.reset();
        auto db = openDataFile(s.dir.dataFile());
        const QList<sync_store::Entry> entries = sync_store::entries(*db);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().values.value(QStringLiteral("姓名")), QStringLiteral("张伟强"));
    }

    // Locked, the sync waits: 立即同步 does nothing until the window is unlocked.
    void syncWaitsWhileLocked()
    {
        SyncedWindow s;
        if (!openAfterFirstSync(s))
            return;
        auto &window = s.window;
        QAction *lock = window->findChild<QAction *>(QStringLiteral("action_lock"));
        QAction *now = window->findChild<QAction *>(QStringLiteral("menu_ljtb"));
        QVERIFY(lock && now);
        lock->trigger();
        QTRY_VERIFY(window->findChild<QWidget *>(QStringLiteral("lockCover")) &&
                    window->findChild<QWidget *>(QStringLiteral("lockCover"))->isVisible());
        sync_store::insertContact(*window->database(), {{QStringLiteral("姓名"), QStringLiteral("李娜")}});
        now->trigger();
        QTest::qWait(1500);
        QCOMPARE(sync_store::entries(*window->database()).size(), 1);
        // Unlocked (no password set: at once), the next sync takes the new contact up.
        window->findChild<QPushButton *>(QStringLiteral("Button_unlock"))->click();
        QTRY_VERIFY(!window->findChild<QWidget *>(QStringLiteral("lockCover"))->isVisible());
        now->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(sync_store::entries(*window->database()).size(), 2, 20000);
    }
};

QTEST_MAIN(TestContactSyncUi)
#include "tst_contact_sync_ui.moc"
