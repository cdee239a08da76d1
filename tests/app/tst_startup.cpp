/*
 * Runs the program through runProgram() on data files that are sound, damaged, locked or left
 * beside the remains of a crash, and checks the return code, the messages and the files. That call
 * blocks until the program ends, so the user's part is played by a timer started beforehand, in
 * BoxWatcher or in a lambda, which answers boxes and closes the window from inside the event loop.
 * The last three tests do without the loop and build TForm_qvr directly, to check what it restores
 * when built and saves when closed.
 */
#include "app/app_settings.h"
#include "app/backups.h"
#include "app/instance_lock.h"
#include "app/paths.h"
#include "common/program_icon.h"
#include "data/database.h"
#include "data/table_view.h"
#include "startup/startup.h"
#include "support/sample_data.h"
#include "support/test_support.h"
#include "ui/main_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <limits>
#include <sys/types.h>

// The program's start and end on a given data file, with its event loop.

namespace {

// Shows whether a file was left as it was. A file that cannot be opened gives an empty array,
// while an empty file still gives a real 32-byte hash.
QByteArray hashOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Notes every message box that becomes the active modal widget and answers it; a main
// window that shows although it should not is closed, so the event loop always ends.
class BoxWatcher : public QObject {
public:
    // Ticks from construction on, so the watcher has to exist before runProgram() is called. The
    // modal loop of a message box keeps the timer running too.
    BoxWatcher()
    {
        // Connecting by member pointer needs no slot declaration, so the class does without
        // Q_OBJECT.
        connect(&m_timer, &QTimer::timeout, this, &BoxWatcher::look);
        m_timer.start(10);
    }
    // The three lists grow together, so one index means the same box in each of them.
    QStringList texts;
    QStringList titles;
    QList<QIcon> icons;
    // Set once and never cleared, so after the run it still tells that the window was up at some
    // moment.
    bool windowShown = false;

private:
    void look()
    {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            texts << box->text();
            titles << box->windowTitle();
            icons << box->windowIcon();
            // Comes after the reads because it ends the box. The box is then no longer the active
            // modal widget, so a later tick does not note it again.
            box->accept();
        }
        for (QWidget *w : QApplication::topLevelWidgets()) {
            // Matching the object name leaves other top-level widgets alone.
            if (w->objectName() == "Form_qvr" && w->isVisible()) {
                windowShown = true;
                w->close();
            }
        }
    }
    QTimer m_timer;
};

} // namespace

// There is no init() here: each test makes its own TestDir and file, so the tests do not depend on
// their order.
class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void unreadableDataFile_data();
    void unreadableDataFile();
    void earlyMessageBoxShowsTheProgramIcon();
    void fileThatDoesNotOpenIsRestoredFromABackup();
    void startShowsWindowAndClosingSaves();
    void leftoverWorkFilesGoAtTheStart_data();
    void leftoverWorkFilesGoAtTheStart();
    void damageFoundAfterTheStartIsReported();
    void restoresNotebook_data();
    void restoresNotebook();
    void restoresWindow();
    void placeSurvivesRestarts();
};

void TestStartup::unreadableDataFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("password"); // of the data file written, when not content

    QByteArray noise(8192, '\0');
    // A fixed seed gives the same bytes in every run, so a failure can be repeated.
    QRandomGenerator random(20240506);
    for (char &c : noise)
        c = char(random.bounded(256));
    QTest::newRow("random bytes") << noise << QString();
    // An existing file of zero bytes has to be refused like a damaged one, not filled as if it
    // were new.
    QTest::newRow("empty file") << QByteArray() << QString();
    // The content is unused in this row; a password that is not empty selects the other way of
    // making the file.
    QTest::newRow("another password") << QByteArray() << "not the program's";
}

void TestStartup::unreadableDataFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, password);
    TestDir dir;
    const QString path = dir.dataFile();
    // Either raw bytes are written, or a real data file is made under a password that the program
    // does not use. Both writers end with their branch, before the file is hashed.
    if (password.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    } else {
        Database other;
        other.open(path, password);
    }
    // Taken before the program runs, since the point is that a refused file stays byte for byte as
    // it was.
    const QByteArray before = hashOf(path);
    const qint64 sizeBefore = QFileInfo(path).size();

    BoxWatcher watcher;
    const int result = runProgram(*qApp, path);

    QCOMPARE(result, 1);
    QCOMPARE(watcher.texts.size(), 1);
    QCOMPARE(watcher.titles.first(), QStringLiteral("信息"));
    QVERIFY2(watcher.texts.first().contains(path), qPrintable(watcher.texts.first()));
    // A reason follows the path.
    QVERIFY2(watcher.texts.first().size() > path.size() + 12, qPrintable(watcher.texts.first()));
    QVERIFY(!watcher.windowShown);
    QCOMPARE(hashOf(path), before);
    QCOMPARE(QFileInfo(path).size(), sizeBefore);
    // A display name of its own would be appended to every caption by the window system.
    QCOMPARE(QApplication::applicationDisplayName(), QApplication::applicationName());
}

void TestStartup::earlyMessageBoxShowsTheProgramIcon()
{
    // The box that names a data file it cannot open shows before any window of the program.
    TestDir dir;
    QFile file(dir.dataFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    // Closed by hand because the QFile lives on through runProgram(), and bytes still in its
    // buffer would not be in the file yet.
    file.close();

    BoxWatcher watcher;
    QCOMPARE(runProgram(*qApp, dir.dataFile()), 1);
    QCOMPARE(watcher.icons.size(), 1);
    // QIcon has no comparison of its own, so both icons are drawn at 32 by 32 and compared as
    // images.
    const QImage expected = programIcon().pixmap(QSize(32, 32)).toImage();
    // Two null images would compare equal, so the expected one has to hold a picture.
    QVERIFY(!expected.isNull());
    QCOMPARE(watcher.icons.first().pixmap(QSize(32, 32)).toImage(), expected);
    // The login dialog and every later window take it too.
    QCOMPARE(QApplication::windowIcon().pixmap(QSize(32, 32)).toImage(), expected);
}

// Makes a sound file, backs it up, ruins it and lets a timer walk through the restore. The number
// of contacts counted before the damage shows at the end that the backup's data is back.
void TestStartup::fileThatDoesNotOpenIsRestoredFromABackup()
{
    TestDir dir;
    const QString path = dir.dataFile();
    writeSampleDataFile(path);
    int contacts = 0;
    {
        Database db;
        db.open(path, AppSettings(path).dataFilePassword());
        contacts = db.scalar("SELECT count(*) FROM 通讯录").toInt();
        backups::backUp(db, backups::folderFor(path, AppSettings(path)), 10, QDateTime::currentDateTime());
    }
    {
        // ReadWrite does not cut the file, so the first 8192 bytes are overwritten and anything
        // after them stays.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.write(QByteArray(8192, 'x'));
    }

    // The error, then the question (yes), the backup chosen in the list and confirmed, and
    // the window.
    QStringList texts;
    bool chosen = false;
    bool shown = false;
    QTimer timer;
    // Each tick handles what is on screen at that moment: a message box first, then the dialog
    // with the backups, then the main window.
    connect(&timer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            texts << box->text();
            // button() gives null for a box without a Yes button, so the plain error is accepted
            // and the questions are answered with yes.
            if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                yes->click();
            else
                box->accept();
            return;
        }
        if (modal && modal->objectName() == QStringLiteral("Form_hf")) {
            auto *grid = modal->findChild<QTableWidget *>(QStringLiteral("Grid_backups"));
            auto *restore = modal->findChild<QPushButton *>(QStringLiteral("Button_hf"));
            if (grid->rowCount() > 0)
                grid->selectRow(0);
            // Ticks go on while the dialog is open. chosen is set before the click is queued, so
            // later ticks do not queue another.
            if (restore->isEnabled() && !chosen) {
                chosen = true;
                // Clicked outside this timer's slot: the confirmation it asks for is
                // answered by the next ticks.
                QMetaObject::invokeMethod(restore, &QPushButton::click, Qt::QueuedConnection);
            }
            return;
        }
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == "Form_qvr" && w->isVisible()) {
                shown = true;
                // Closing the window ends the event loop, so that runProgram() can return.
                w->close();
            }
        }
    });
    timer.start(10);
    const int result = runProgram(*qApp, path);

    QCOMPARE(result, 0);
    QVERIFY(chosen);
    QVERIFY(shown);
    // The error, the question and the confirmation; a fourth text would be a message that nobody
    // expected.
    QCOMPARE(texts.size(), 3);
    QVERIFY2(texts.at(0).contains(path), qPrintable(texts.at(0)));
    QVERIFY2(texts.at(1).contains(QStringLiteral("要用备份恢复")), qPrintable(texts.at(1)));
    // The chosen backup is confirmed before it replaces the file.
    QVERIFY2(texts.at(2).startsWith(QStringLiteral("确定要用 ")) &&
                 texts.at(2).endsWith(QStringLiteral(" 的备份替换当前数据吗？当前数据会先备份。")),
             qPrintable(texts.at(2)));
    Database db;
    db.open(path, AppSettings(path).dataFilePassword());
    QCOMPARE(db.scalar("SELECT count(*) FROM 通讯录").toInt(), contacts);
}

void TestStartup::startShowsWindowAndClosingSaves()
{
    TestDir dir;
    writeSampleDataFile(dir.dataFile());

    // Once the window shows (no password is set), go to the Tips page and leave by 退出.
    bool shown = false;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *window = qobject_cast<TForm_qvr *>(w);
            if (!window || !window->isVisible() || shown)
                continue;
            // Set before the button is clicked, so ticks that arrive while the window closes do
            // not press it again.
            shown = true;
            window->findChild<QTabWidget *>("Page")->setCurrentIndex(2);
            window->findChild<QPushButton *>("Button_tch")->click();
        }
    });
    timer.start(10);
    const int result = runProgram(*qApp, dir.dataFile());

    QCOMPARE(result, 0);
    QVERIFY(shown);
    Database db;
    db.open(dir.dataFile(), AppSettings(dir.dataFile()).dataFilePassword());
    // The page was changed just before leaving, so finding 2 in the file proves that the button
    // goes through the save.
    QCOMPARE(db.scalar("SELECT 活动窗口 FROM 初始化").toInt(), 2);
}

void TestStartup::leftoverWorkFilesGoAtTheStart_data()
{
    // The flag is also the expected result: the leftovers are still there afterwards exactly when
    // another copy was running.
    QTest::addColumn<bool>("anotherCopyRuns");
    QTest::newRow("after a crash") << false;
    QTest::newRow("while another copy runs") << true;
}

// Lays out the program's own work files, files with similar names and two private copy folders,
// then starts the program with or without the lock held elsewhere.
void TestStartup::leftoverWorkFilesGoAtTheStart()
{
    QFETCH(bool, anotherCopyRuns);
    TestDir dir;
    const QString path = dir.dataFile();
    writeSampleDataFile(path);
    const QString backupFolder = backups::folderFor(path, AppSettings(path));
    QVERIFY(QDir().mkpath(backupFolder));
    // What a re-key, a restore or a backup cut off by a crash leaves: the copy (which may
    // open with another key than the data file's), its journal, a backup being written.
    // Files of other names are not ours.
    const QString copy = paths::tempFilePath(path);
    // QFile::copy() does not overwrite, so success also shows that no such copy was there before.
    QVERIFY(QFile::copy(path, copy));
    const QStringList leftovers = {
        copy, copy + QStringLiteral("-journal"),
        QDir(backupFolder).filePath(QStringLiteral("qelvar-20240506-083000.dat.part"))};
    // Near misses that a pattern drawn too wide would delete: another file ending in .da_, a .part
    // that is no backup, and a finished backup.
    const QStringList others = {dir.path(QStringLiteral("other.da_")),
                                QDir(backupFolder).filePath(QStringLiteral("notes.txt.part")),
                                QDir(backupFolder).filePath(QStringLiteral("qelvar-20240506-083000.dat"))};
    // Creates the files that do not exist yet. The real copy made above is skipped and keeps its
    // content.
    for (const QString &file : leftovers + others) {
        if (QFileInfo::exists(file))
            continue;
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // Private copies of read-only older files in the temporary folder: one of a process
    // that has ended (no process has the largest id), one of a running process (this
    // one, as it were another copy of the program on another file).
    const auto copyFolder = [](qint64 pid) {
        // The random number keeps the folders of several test runs apart, as they all share the
        // system's temporary folder.
        const QString folder =
            QDir(QDir::tempPath())
                .filePath(
                    QStringLiteral("qelvar-copy-%1-%2").arg(pid).arg(QRandomGenerator::global()->generate()));
        QDir().mkpath(folder);
        QFile copy(QDir(folder).filePath(QStringLiteral("qelvar.dat")));
        if (copy.open(QIODevice::WriteOnly))
            copy.write("copy");
        return folder;
    };
    const QString abandoned = copyFolder(std::numeric_limits<pid_t>::max());
    const QString inUse = copyFolder(QCoreApplication::applicationPid());
    // These folders lie outside the TestDir, and a failed check returns early; the guard removes
    // them in either case.
    const auto removeFolders = qScopeGuard([&] {
        QDir(abandoned).removeRecursively();
        QDir(inUse).removeRecursively();
    });

    // Declared at function level so that the lock is still held during runProgram().
    InstanceLock other;
    if (anotherCopyRuns)
        QVERIFY(other.tryLock(path) && other.isLocked());

    BoxWatcher watcher;
    // With the lock taken the program gives up and returns 1. Otherwise the window comes up, the
    // watcher closes it and the result is 0.
    QCOMPARE(runProgram(*qApp, path), anotherCopyRuns ? 1 : 0);

    // Another copy's work files are its own.
    for (const QString &file : leftovers)
        QVERIFY2(QFileInfo::exists(file) == anotherCopyRuns, qPrintable(file));
    // A start that gives up cleans nothing, so even the folder of a process that has ended stays
    // in that case.
    QCOMPARE(QFileInfo::exists(abandoned), anotherCopyRuns);
    for (const QString &file : others)
        QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    // The process named in this folder is running, so the folder stays in both cases.
    QVERIFY(QFileInfo::exists(QDir(inUse).filePath(QStringLiteral("qelvar.dat"))));
}

void TestStartup::damageFoundAfterTheStartIsReported()
{
    TestDir dir;
    const QString file = dir.dataFile();
    writeSampleDataFile(file);
    {
        Database db;
        db.open(file, AppSettings(file).dataFilePassword());
        // One transaction spares a commit for each of the 400 rows.
        db.beginTransaction();
        // 300 characters at three bytes each in UTF-8 are about 900 bytes a row, or some 360,000
        // in all, well over the 163,840 required below.
        for (int i = 0; i < 400; ++i)
            db.exec(
                QStringLiteral(
                    "INSERT INTO \"备忘录\" (\"标题\", \"内容\", \"分组\", \"筛选\") VALUES (?, ?, 1, 0)"),
                {QStringLiteral("标题%1").arg(i), QString(300, QChar(u'文'))});
        db.commit();
    }
    // A page in the middle that neither the opening nor the window's first reads touch: only
    // the check of the whole file, which waits for the window to be on screen, finds it.
    const qint64 size = QFileInfo(file).size();
    QVERIFY(size > 40 * 4096);
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The integer division picks a whole page. With 409,600 bytes there are 100 pages, half is
        // page 50, and writing starts at 50 * 4096 + 100 = 204,900, inside that page.
        QVERIFY(f.seek((size / 4096 / 2) * 4096 + 100));
        f.write(QByteArray(16, '\x5a'));
    }

    QStringList texts;
    bool shown = false;
    QTimer timer;
    // Bounds the wait: after 20 seconds without a message the window is closed anyway, and the
    // test fails on the empty list and does not hang.
    QElapsedTimer waited;
    waited.start();
    connect(&timer, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *window = qobject_cast<TForm_qvr *>(w);
            if (window && window->isVisible())
                shown = true;
        }
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            texts << box->text();
            box->accept();
        }
        // The window is left open until a message has been seen, because the check that reports
        // the damage runs only after the window is up.
        if (!texts.isEmpty() || waited.elapsed() > 20000) {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (qobject_cast<TForm_qvr *>(w) && w->isVisible())
                    w->close();
            }
        }
    });
    timer.start(10);
    // Damage found this late is reported, but the program still ends with 0.
    QCOMPARE(runProgram(*qApp, file), 0);
    QVERIFY(shown);
    QVERIFY(!texts.isEmpty());
    QVERIFY2(texts.first().contains(file) && texts.first().contains("损坏"), qPrintable(texts.first()));
}

void TestStartup::restoresNotebook_data()
{
    // This text is put behind SET as it stands, so a row holds a list of SQL assignments.
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("group");
    // The view is sorted "姓名 ASC", in pinyin order: 李娜, 王强, 张伟.
    QTest::newRow("all groups, first record") << "通讯录分组=0, 通讯录指针=0" << 3 << "李娜"
                                              << "全部";
    QTest::newRow("third record") << "通讯录分组=0, 通讯录指针=2" << 3 << "张伟"
                                  << "全部";
    // Positions count from 0, so 2 is the third record, while 10 lies past the end and gives the
    // last one.
    QTest::newRow("position past the end") << "通讯录分组=0, 通讯录指针=10" << 3 << "张伟"
                                           << "全部";
    // The mark left by an empty view is no position, so the first of the 3 records is taken.
    QTest::newRow("position of an empty view") << "通讯录分组=0, 通讯录指针=-2" << 3 << "李娜"
                                               << "全部";
    QTest::newRow("a named group") << "通讯录分组=3, 通讯录指针=0" << 1 << "王强"
                                   << "同事";
    // 王强 is at position 1 but is also what the search would find, so it is the count of 3 that
    // shows the search was not run.
    QTest::newRow("stored search is shown, not run")
        << "通讯录分组=0, 通讯录指针=1, 通讯录搜索字段='姓名', 通讯录搜索内容='王'" << 3 << "王强"
        << "全部";
}

void TestStartup::restoresNotebook()
{
    QFETCH(QString, settings);
    QFETCH(int, count);
    QFETCH(QString, current);
    QFETCH(QString, group);
    TestDir dir;
    writeSampleDataFile(dir.dataFile());
    {
        Database db;
        db.open(dir.dataFile(), AppSettings(dir.dataFile()).dataFilePassword());
        // There is no WHERE clause, so the assignments reach whatever the settings table holds.
        db.exec("UPDATE 初始化 SET " + settings);
    }

    // The settings have to be in the file by now, since the window reads them while it is built.
    // It is never shown here.
    TForm_qvr window(dir.dataFile());
    TableView *contacts = window.view("ADOTable_txl");
    QCOMPARE(contacts->recordCount(), count);
    QCOMPARE(contacts->field("姓名").toString(), current);
    QCOMPARE(window.findChild<QComboBox *>("DBLookupComboBox_txlfz")->currentText(), group);
    // Only the row with a stored search sets these two fields, so the others skip the check.
    if (settings.contains("搜索内容")) {
        QCOMPARE(window.findChild<QLineEdit *>("DBEdit_txl_ssnr")->text(), QStringLiteral("王"));
        QCOMPARE(window.findChild<QComboBox *>("DBComboBox_txlsszd")->currentText(), QStringLiteral("姓名"));
    }
}

void TestStartup::restoresWindow()
{
    TestDir dir;
    writeSampleDataFile(dir.dataFile());
    const QString update = "UPDATE 初始化 SET left=30, top=40, width=800, height=600, 活动窗口=3, "
                           "通讯录活动窗口=2, 自动换行=0, 最前面=1";
    const QString read =
        "SELECT left, top, width, height, 活动窗口, 通讯录活动窗口, 自动换行, 最前面 FROM 初始化";
    QList<QVariantList> before;
    {
        Database db;
        db.open(dir.dataFile(), AppSettings(dir.dataFile()).dataFilePassword());
        db.exec(update);
        // Read back and not taken from the literals above, so both sides of the later comparison
        // come from the same query.
        before = db.query(read);
    }

    TForm_qvr window(dir.dataFile());
    QCOMPARE(window.findChild<QTabWidget *>("Page")->currentIndex(), 3);
    QCOMPARE(window.findChild<QTabWidget *>("PageControl_txl")->currentIndex(), 2);
    QVERIFY(!window.findChild<QCheckBox *>("CheckBox_zdhh")->isChecked());
    // Turning wrap off has two effects that must both return: lines are not wrapped, and the
    // horizontal scroll bar is permanent.
    auto *area = window.findChild<QPlainTextEdit *>("DBMemo_sites_nr");
    QCOMPARE(area->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(window.findChild<QCheckBox *>("CheckBox_qm")->isChecked());
    QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
    // The restore writes back what it read, and nothing else.
    QCOMPARE(window.database()->query(read), before);

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The stored place and size are those of the frame, not of the client area, so frameGeometry()
    // is compared.
    QTRY_COMPARE(window.frameGeometry(), QRect(30, 40, 800, 600));
    // hide() sends no close event, so the save on closing is not run here.
    window.hide();
}

// Uses three runs because an error made at each save and restore, such as counting the frame
// twice, would add up from run to run.
void TestStartup::placeSurvivesRestarts()
{
    TestDir dir;
    QRect place;
    for (int run = 0; run < 3; ++run) {
        TForm_qvr window(dir.dataFile());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (run == 0) {
            // The built place and size, frame included.
            QTRY_COMPARE(window.frameGeometry(), QRect(241, 94, 965, 736));
            // setGeometry() places the client area, so the new place is worked out from geometry()
            // and not from the frame. It moves 10 to the right and 20 down.
            window.setGeometry(QRect(window.geometry().topLeft() + QPoint(10, 20), QSize(700, 500)));
            QTRY_COMPARE(window.size(), QSize(700, 500));
            place = window.frameGeometry();
        } else {
            QTRY_COMPARE(window.frameGeometry(), place);
        }
        // Each close saves again, so the last run reads what the second one wrote back and not the
        // first run's values.
        QVERIFY(window.close());
    }
}

// Creates the one QApplication that the tests pass on as qApp, so several runs of the program
// share it.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
