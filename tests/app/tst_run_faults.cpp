/*
 * Runs the program against temporary data files and checks the messages shown, the exit codes and
 * what the file holds afterwards. Cases that need a process to be killed or signalled use this
 * same executable as a child: main picks the child's function from a mode argument, and the child
 * reports its progress in lines on standard output. The parent waits for such a line before it
 * acts and then reads the file itself. Other cases call runProgram in the test's own process,
 * where an Answerer on a timer handles the boxes and the window while that call blocks.
 */
#include "app/app_settings.h"
#include "app/backups.h"
#include "app/instance_lock.h"
#include "app/paths.h"
#include "startup/startup.h"
#include "bound/db_edit.h"
#include "bound/db_memo.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/table_view.h"
#include "support/test_support.h"
#include "support/window_test_support.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// The program run as people really run it: two copies, ends from outside, kills during
// posts, read-only files, and a save that cannot succeed at closing.

namespace {

// First arguments that turn this executable into a child. Three of the modes take a data file as
// second argument; the one for private memory takes none, and main tells them apart by the
// argument count as well.
const QString kEndBySignal = QStringLiteral("--type-then-wait");
const QString kPostLoop = QStringLiteral("--post-in-a-loop");
const QString kHoldLock = QStringLiteral("--hold-lock");
const QString kMemoryPrivate = QStringLiteral("--keep-memory-private");

// Flushes at once, because the parent waits for the line through a pipe and a killed child would
// lose whatever was still buffered.
void say(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

// Gives null until the window is visible and again after it has closed, so callers ask repeatedly
// from a timer.
TForm_qvr *mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<TForm_qvr *>(w); window && window->isVisible())
            return window;
    }
    return nullptr;
}

// Adds a memo whose content is text, as the user does: 增加, typing, and 保存 unless
// the text is to stay pending.
void addMemo(TForm_qvr &w, const QString &text, bool save)
{
    // The widgets are looked up by object name and used without a null check, so these names have
    // to match the window's.
    w.findChild<QTabWidget *>(QStringLiteral("Page"))->setCurrentIndex(0);
    w.findChild<QPushButton *>(QStringLiteral("Button_bwlzj"))->click();
    typeText(w.findChild<DBMemo *>(QStringLiteral("DBMemo_bwl_nr")), text);
    if (save)
        w.findChild<QPushButton *>(QStringLiteral("Button_bwlbc"))->click();
}

// Child: the program on FILE; once its window shows, a memo is typed but not saved, and
// the program waits to be ended from outside.
int typeThenWait(int argc, char *argv[], const QString &file)
{
    QApplication app(argc, argv);
    auto *poll = new QTimer(&app);
    // runProgram blocks until the program ends, so the typing has to come from a timer inside its
    // event loop. The timer is stopped first, so the memo is typed only once.
    QObject::connect(poll, &QTimer::timeout, [poll] {
        if (TForm_qvr *w = mainWindow()) {
            poll->stop();
            addMemo(*w, QStringLiteral("未保存的 007"), false);
            say("typed\n");
        }
    });
    poll->start(10);
    return runProgram(app, file);
}

// Child: the program on FILE posting memos r1, r2, ... as fast as it can; each line
// "posted N" is written after the post of rN returned.
int postInALoop(int argc, char *argv[], const QString &file)
{
    QApplication app(argc, argv);
    int n = 0;
    auto *tick = new QTimer(&app);
    QObject::connect(tick, &QTimer::timeout, [&n] {
        TForm_qvr *w = mainWindow();
        if (!w)
            return;
        // Counts attempts, not posts. If the view were still editing after r3, no line would be
        // written for 3 and the next memo would be r4.
        ++n;
        addMemo(*w, QStringLiteral("r%1").arg(n), true);
        if (!w->view(QStringLiteral("ADOTable_bwl"))->isEditing())
            say(QByteArray("posted ") + QByteArray::number(n) + '\n');
    });
    // An interval of 0 fires each time the event loop has nothing else to do.
    tick->start(0);
    return runProgram(app, file);
}

// Returns 2 if the lock is refused. Otherwise it does not return: the lock is held until the
// process is killed, and its destructor does not run.
int holdLock(const QString &file)
{
    InstanceLock lock;
    if (!lock.tryLock(file))
        return 2;
    say("locked\n");
    for (;;)
        QThread::sleep(1);
}



// Answers each message box as it comes up: with the button of the given objectName when
// it has one, else with its default; notes the texts.
class Answerer : public QObject {
public:
    explicit Answerer(const QString &button = QString()) : m_button(button)
    {
        // A message box runs an event loop of its own while its caller waits, and the timer goes
        // on firing there. That is how a box can be answered from the thread that is blocked by
        // it.
        connect(&m_timer, &QTimer::timeout, this, &Answerer::answer);
        m_timer.start(5);
    }
    QStringList texts;
    // Called once with the visible main window, when no message box is up. It is emptied as soon
    // as the call is queued, so later ticks do not repeat it; a second run of the program needs it
    // set again.
    std::function<void(TForm_qvr *)> onWindow;

private:
    void answer()
    {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); box && box->isVisible()) {
            texts << box->text();
            // Given no name, findChild would match any button, so the test of m_button keeps an
            // Answerer without a name to the default button. A box that has no default either is
            // ended with Ok.
            if (auto *chosen = box->findChild<QPushButton *>(m_button); chosen && !m_button.isEmpty())
                chosen->click();
            else if (box->defaultButton())
                box->defaultButton()->click();
            else
                box->done(QMessageBox::Ok);
            return;
        }
        if (onWindow) {
            if (TForm_qvr *w = mainWindow()) {
                // On a timer of its own: a timer does not fire again while its own slot
                // runs, and the boxes the call brings up need this one.
                QTimer::singleShot(0, this, [w, call = std::exchange(onWindow, nullptr)] { call(w); });
            }
        }
    }
    QString m_button;
    QTimer m_timer;
};

// The memos in the order of their rowid, joined by bars. One memo gives just its text and an empty
// table an empty string.
QString memoContents(const QString &file)
{
    Database db;
    db.open(file, AppSettings(file).dataFilePassword());
    QStringList all;
    for (const QVariantList &row : db.query(QStringLiteral("SELECT \"内容\" FROM \"备忘录\" ORDER BY rowid")))
        all << row.value(0).toString();
    return all.join(QLatin1Char('|'));
}

// Sets the folder to 0755 as well as the file's mode, so a test that wants a read-only folder has
// to change the folder after this call.
void makeReadableByOthers(const QString &file, bool fileWritable)
{
    const QString folder = QFileInfo(file).absolutePath();
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    ::chmod(QFile::encodeName(file).constData(), fileWritable ? 0666 : 0444);
}

} // namespace

class TestRunFaults : public QObject {
    Q_OBJECT

private slots:
    void numberLikeTextSurvivesTheWindow_data();
    void numberLikeTextSurvivesTheWindow();
    void secondCopyIsToldAndEnds();
    void lockDiesWithItsProcess();
    void oneCopyPerFileWhateverThePath_data();
    void oneCopyPerFileWhateverThePath();
    void programKeepsItsMemoryPrivate();
    void endFromOutsideSavesTypedText_data();
    void endFromOutsideSavesTypedText();
    void killDuringPostsLosesNoPostedRecord();
    void readOnlyFileOpensSaysSoAndCloses_data();
    void readOnlyFileOpensSaysSoAndCloses();
    void dataFileBesideAReadOnlyProgramFolderIsUsed();
    void failedSaveAtClosing_data();
    void failedSaveAtClosing();
};

// Texts that would not survive a trip through a number: "007" would return as 7, "1.10" as 1.1,
// "1e3" as 1000, and " 7" would lose its space. The last has 20 digits, more than a signed 64-bit
// integer can hold.
void TestRunFaults::numberLikeTextSurvivesTheWindow_data()
{
    QTest::addColumn<QString>("text");
    for (const char *text : {"007", "00852", "+86", "1.10", "1e3", " 7", " 007", "0.50", "12345678901234567890"})
        QTest::newRow(text) << QString::fromLatin1(text);
}

void TestRunFaults::numberLikeTextSurvivesTheWindow()
{
    QFETCH(QString, text);
    TestDir dir;
    const QString file = dir.dataFile();
    MessageBoxWatcher boxes;
    {
        TForm_qvr w(file);
        QVERIFY(showOnPage(w, 0));
        addMemo(w, text, true);
        QVERIFY(w.close());
    }
    // The window is gone by now, so this reads what reached the file. The bytes are compared, so a
    // lost zero or space shows.
    QCOMPARE(memoContents(file).toUtf8(), text.toUtf8());
    {
        // After a restart, in the window, and found by a search for part of it.
        TForm_qvr w(file);
        QVERIFY(showOnPage(w, 0));
        QCOMPARE(w.view(QStringLiteral("ADOTable_bwl"))->field(QStringLiteral("内容")).toString().toUtf8(),
                 text.toUtf8());
        // Searches for the first two characters, such as "00" for "007". The file holds one memo,
        // so exactly one record must be found.
        searchFor(w, QStringLiteral("DBEdit_bwl_ssnr"), text.left(2));
        QCOMPARE(w.view(QStringLiteral("ADOTable_bwl"))->recordCount(), 1);
        w.Button_ysClick();
        QCOMPARE(w.view(QStringLiteral("ADOTable_bwl"))->field(QStringLiteral("内容")).toString().toUtf8(),
                 text.toUtf8());
        QVERIFY(w.close());
    }
    QCOMPARE(memoContents(file).toUtf8(), text.toUtf8());
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join('\n')));
}

void TestRunFaults::secondCopyIsToldAndEnds()
{
    TestDir dir;
    const QString file = dir.dataFile();
    // This lock and the one runProgram asks for belong to the same process, so the refusal has to
    // work between two InstanceLock objects and not only between processes.
    InstanceLock first;
    QVERIFY(first.tryLock(file));
    QVERIFY(first.isLocked());
    Answerer answers;
    bool windowShown = false;
    // Not expected to run the first time. If a window did appear, closing it lets runProgram
    // return, and the test fails instead of hanging.
    answers.onWindow = [&windowShown](TForm_qvr *w) {
        windowShown = true;
        w->close();
    };
    QCOMPARE(runProgram(*qApp, file), 1);
    QVERIFY(!windowShown);
    QCOMPARE(answers.texts.size(), 1);
    QVERIFY2(answers.texts.first().contains(file) && answers.texts.first().contains("另一个"),
             qPrintable(answers.texts.first()));
    // Once the first copy ends, the program starts on the file.
    first.unlock();
    answers.onWindow = [](TForm_qvr *w) { w->close(); };
    QCOMPARE(runProgram(*qApp, file), 0);
}

void TestRunFaults::lockDiesWithItsProcess()
{
    TestDir dir;
    const QString file = dir.dataFile();
    {
        ChildProgram holder({kHoldLock, file});
        QVERIFY2(holder.waitFor("locked\n"), holder.out.constData());
        InstanceLock second;
        QVERIFY(!second.tryLock(file));
        // Killed, as by a crash: nothing is cleaned up.
        holder.process.kill();
        QVERIFY(holder.process.waitForFinished(-1));
    }
    // The lock file is still there after the kill and yet the next lock succeeds: the file's
    // existence alone does not mean that it is locked.
    QVERIFY(QFileInfo::exists(InstanceLock::lockFilePath(file)));
    InstanceLock next;
    QVERIFY(next.tryLock(file));
    QVERIFY(next.isLocked());
}

void TestRunFaults::oneCopyPerFileWhateverThePath_data()
{
    // How the second copy names the file the first one has open as qelvar.dat.
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("secondPath");
    QTest::newRow("a link to the file") << QStringLiteral("link.dat") << QStringLiteral("link.dat");
    QTest::newRow("a link to the folder") << QStringLiteral("folder") << QStringLiteral("folder/qelvar.dat");
    // No link is made for this row. The path goes through "sub", which the test creates so that
    // the detour can be resolved.
    QTest::newRow("a detour") << QString() << QStringLiteral("sub/../qelvar.dat");
}

void TestRunFaults::oneCopyPerFileWhateverThePath()
{
    QFETCH(QString, link);
    QFETCH(QString, secondPath);
    TestDir dir;
    const QString file = dir.dataFile();
    QVERIFY(QDir(dir.path(QString())).mkpath(QStringLiteral("sub")));
    {
        // Opening creates the data file, and the links made below need an existing file to point
        // to.
        Database db;
        db.open(file, AppSettings(file).dataFilePassword());
    }
    // The link lies inside the folder it points to, so "folder/qelvar.dat" leads back to the same
    // file.
    if (link == QStringLiteral("folder"))
        QVERIFY(QFile::link(QFileInfo(file).absolutePath(), dir.path(link)));
    else if (!link.isEmpty())
        QVERIFY(QFile::link(file, dir.path(link)));
    const QString second = dir.path(secondPath);
    QVERIFY(QFileInfo(second).isFile());

    InstanceLock first;
    QVERIFY(first.tryLock(file) && first.isLocked());
    InstanceLock other;
    QVERIFY(!other.tryLock(second));
    first.unlock();
    // And the other way round: the copy that came through the other path holds the file.
    QVERIFY(other.tryLock(second) && other.isLocked());
    QVERIFY(!first.tryLock(file));
}

void TestRunFaults::programKeepsItsMemoryPrivate()
{
    // Done in a child, because the settings change the whole process and would otherwise stay with
    // the remaining tests. Waiting for the end of the line makes sure the text compared is
    // complete.
    ChildProgram program({kMemoryPrivate});
    QVERIFY(program.waitFor("bytes\n"));
    QCOMPARE(program.out, QByteArray("dumpable 0, core files up to 0 bytes\n"));
}

void TestRunFaults::endFromOutsideSavesTypedText_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestRunFaults::endFromOutsideSavesTypedText()
{
    QFETCH(int, signal);
    TestDir dir;
    const QString file = dir.dataFile();
    ChildProgram program({kEndBySignal, file});
    QVERIFY2(program.waitFor("typed\n"), program.out.constData());
    QVERIFY(::kill(pid_t(program.process.processId()), signal) == 0);
    QVERIFY(program.process.waitForFinished(30000));
    // A signal left to its default action would end the process as a crash. A normal exit with
    // code 0 means that the program caught it and closed in the ordinary way.
    QCOMPARE(program.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.process.exitCode(), 0);
    QCOMPARE(memoContents(file), QStringLiteral("未保存的 007"));
    // The settings row was saved too: the memos page the window was on.
    Database db;
    db.open(file, AppSettings(file).dataFilePassword());
    QCOMPARE(db.scalar(QStringLiteral("SELECT \"活动窗口\" FROM \"初始化\"")).toInt(), 0);
    // And the backup of a close was taken, with the typed text in it.
    const QList<backups::Backup> taken = backups::list(backups::folderFor(file, AppSettings(file)), file);
    QCOMPARE(taken.size(), 1);
    QCOMPARE(memoContents(taken.first().path), QStringLiteral("未保存的 007"));
}

void TestRunFaults::killDuringPostsLosesNoPostedRecord()
{
    TestDir dir;
    const QString file = dir.dataFile();
    // The fixed seed repeats the same delays in each run, though the post that a kill meets still
    // depends on the machine.
    QRandomGenerator random(20261216);
    int posted = 0;
    for (int round = 0; round < 5; ++round) {
        ChildProgram program({kPostLoop, file});
        // Waiting for the first post gives each round at least one record to check. The kill
        // follows after 0 to 299 ms.
        QVERIFY2(program.waitFor("posted 1\n"), program.out.constData());
        QThread::msleep(random.bounded(300));
        program.process.kill();
        QVERIFY(program.process.waitForFinished(-1));
        // Picks up lines that were still in the pipe at the kill; those posts had returned too and
        // have to be checked.
        program.out += program.process.readAllStandardOutput();

        Database db;
        db.open(file, AppSettings(file).dataFilePassword());
        for (const QByteArray &line : program.out.split('\n')) {
            if (!line.startsWith("posted "))
                continue;
            ++posted;
            // "posted " is 7 characters long, so "posted 12" gives "12" and the memo looked for is
            // "r12".
            const QString text = QStringLiteral("r%1").arg(QString::fromLatin1(line.mid(7)));
            // Each posted record is there once, whole; a kill mid-post may leave one more.
            QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM \"备忘录\" WHERE \"内容\" = ?"), {text}).toInt(), 1);
        }
        // The next child starts again at r1. Records left from this round would make its counts 2.
        db.exec(QStringLiteral("DELETE FROM \"备忘录\""));
    }
    qInfo("%d posts checked after 5 kills", posted);
}

void TestRunFaults::readOnlyFileOpensSaysSoAndCloses_data()
{
    QTest::addColumn<bool>("fileWritable");
    QTest::addColumn<bool>("folderWritable");
    QTest::newRow("read-only file") << false << true;
    // The file itself may be written here, but SQLite cannot create its journal in the folder
    // beside it.
    QTest::newRow("read-only folder") << true << false;
}

void TestRunFaults::readOnlyFileOpensSaysSoAndCloses()
{
    QFETCH(bool, fileWritable);
    QFETCH(bool, folderWritable);
    TestDir dir;
    const QString file = dir.dataFile();
    seedDataFile(file, {{QStringLiteral("INSERT INTO \"备忘录\" (\"标题\", \"内容\", \"分组\", \"筛选\") VALUES ('甲', '内容甲', 1, 0)")}});
    makeReadableByOthers(file, fileWritable);
    const QString folder = QFileInfo(file).absolutePath();
    if (!folderWritable)
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
    const QByteArray before = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    {
        // Permission bits do not stop root, so the program runs as an ordinary user within this
        // block.
        AsOrdinaryUser user;
        Answerer answers;
        bool closed = false;
        int found = -1;
        QStringList afterAdd;
        answers.onWindow = [&](TForm_qvr *w) {
            // The boxes noted before the click, so that afterAdd holds only those the click
            // brought up.
            const int shown = int(answers.texts.size());
            w->findChild<QTabWidget *>(QStringLiteral("Page"))->setCurrentIndex(0);
            w->findChild<QPushButton *>(QStringLiteral("Button_bwlzj"))->click();
            afterAdd = answers.texts.mid(shown);
            // Reading still works: a search (in a group, which otherwise marks the records
            // it finds in the file) finds the memo.
            auto *line = w->findChild<DBEdit *>(QStringLiteral("DBEdit_bwl_ssnr"));
            line->selectAll();
            typeText(line, QStringLiteral("内容"));
            QTest::keyClick(line, Qt::Key_Return);
            found = w->view(QStringLiteral("ADOTable_bwl"))->recordCount();
            closed = w->close();
        };
        QCOMPARE(runProgram(*qApp, file), 0);
        QVERIFY(closed);
        QCOMPARE(found, 1);
        QVERIFY2(!answers.texts.isEmpty(), "no message at start");
        QVERIFY2(answers.texts.first().contains(file) && answers.texts.first().contains("不能"),
                 qPrintable(answers.texts.first()));
        QCOMPARE(afterAdd.size(), 1);
        QVERIFY2(afterAdd.first().contains(file) && afterAdd.first().contains("不能修改"), qPrintable(afterAdd.first()));
        // One box at the start and one for the attempt to add: the search and the closing must not
        // bring up any.
        QVERIFY2(answers.texts.size() == 2, qPrintable(answers.texts.join('\n')));
    }
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll() == before);
    QVERIFY(!QFileInfo::exists(file + "-journal"));
}

void TestRunFaults::dataFileBesideAReadOnlyProgramFolderIsUsed()
{
    TestDir dir;
    const QString program = dir.path(QStringLiteral("pim.exe"));
    const QString beside = dir.path(QStringLiteral("pim.dat"));
    seedDataFile(beside, QList<Seed>{});
    makeReadableByOthers(beside, false);
    const QString folder = QFileInfo(beside).absolutePath();
    // Has to follow makeReadableByOthers, which sets the folder to 0755. With both file and folder
    // closed to writing, the file beside the program must still be the one chosen.
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
    QString chosen;
    {
        AsOrdinaryUser user;
        chosen = paths::dataFilePath(program);
    }
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    QCOMPARE(chosen, beside);
}

void TestRunFaults::failedSaveAtClosing_data()
{
    // The object name of the button that the Answerer is to press.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("close anyway") << "closeAnyway" << true;
    QTest::newRow("stay") << "stay" << false;
}

void TestRunFaults::failedSaveAtClosing()
{
    QFETCH(QString, answer);
    QFETCH(bool, closes);
    TestDir dir;
    const QString file = dir.dataFile();
    seedDataFile(file, {{QStringLiteral("INSERT INTO \"备忘录\" (\"标题\", \"内容\", \"分组\", \"筛选\") VALUES ('甲', '旧', 1, 0)")}});
    TForm_qvr w(file);
    QVERIFY(showOnPage(w, 0));
    // Typed before the trigger is created, so the edit is already pending when updates begin to
    // fail. The trigger's text has to reach the message box.
    typeText(w.findChild<DBMemo *>(QStringLiteral("DBMemo_bwl_nr")), QStringLiteral("新"));
    // The disk refuses every write from now on.
    seedDataFile(file, {{QStringLiteral("CREATE TRIGGER refuse_all BEFORE UPDATE ON \"备忘录\" BEGIN SELECT RAISE(ABORT, "
                                        "'database or disk is full'); END")}});
    Answerer answers(answer);
    QCOMPARE(w.close(), closes);
    QCOMPARE(answers.texts.size(), 1);
    QVERIFY2(answers.texts.first().contains("database or disk is full"), qPrintable(answers.texts.first()));
    QCOMPARE(!w.isVisible(), closes);
    if (!closes) {
        // The edit is still there to copy elsewhere, and a second close asks again.
        QVERIFY(w.view(QStringLiteral("ADOTable_bwl"))->isEditing());
        QVERIFY(!w.close());
        QCOMPARE(answers.texts.size(), 2);
        // With the trigger gone the edit that was kept can be saved, so the third close succeeds
        // and the new text is in the file.
        seedDataFile(file, {{QStringLiteral("DROP TRIGGER refuse_all")}});
        QVERIFY(w.close());
    }
    if (closes)
        QCOMPARE(memoContents(file), QStringLiteral("旧"));
    else
        QVERIFY2(memoContents(file).contains("新"), qPrintable(memoContents(file)));
}

int main(int argc, char *argv[])
{
    // Handled before any QApplication exists. It prints the hard limit for core files, which an
    // ordinary process cannot raise again once it is lowered.
    if (argc == 2 && QString::fromLocal8Bit(argv[1]) == kMemoryPrivate) {
        // The program's first step, and what the process is left with.
        keepMemoryPrivate();
        rlimit core{};
        getrlimit(RLIMIT_CORE, &core);
        std::printf("dumpable %d, core files up to %llu bytes\n", prctl(PR_GET_DUMPABLE, 0, 0, 0, 0),
                    static_cast<unsigned long long>(core.rlim_max));
        return 0;
    }
    // Two arguments that name no known mode fall through to QTest, so its own options still work.
    if (argc == 3) {
        const QString mode = QString::fromLocal8Bit(argv[1]);
        const QString file = QString::fromLocal8Bit(argv[2]);
        if (mode == kEndBySignal)
            return typeThenWait(argc, argv, file);
        if (mode == kPostLoop)
            return postInALoop(argc, argv, file);
        if (mode == kHoldLock)
            return holdLock(file);
    }
    QApplication app(argc, argv);
    TestRunFaults test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_run_faults.moc"
