#include "app/compaction.h"
#include "app/paths.h"
#include "bound/db_edit.h"
#include "bound/db_grid.h"
#include "bound/db_memo.h"
#include "data/data_error.h"
#include "notebooks/notebook_ui.h"
#include "support/test_support.h"
#include "support/window_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QRandomGenerator>
#include <QSettings>
#include <QTabWidget>
#include <QThread>
#include <cstdio>

using namespace fixture;

namespace {

const QString kChildSwitch = QStringLiteral("--compact-in-a-loop");
const QString kEndSwitch = QStringLiteral("--end-during-the-copy");

// Memos in 默认分组 with texts long enough that deleting most of them frees pages.
void seedMemos(Database &db, int count, int textLength)
{
    // One transaction for all rows, as SQLite would otherwise commit each insert by itself. The
    // number in the title is padded to five digits, so that sorting by text is sorting by number:
    // 备忘00009 comes before 备忘00010.
    db.beginTransaction();
    for (int i = 0; i < count; ++i)
        db.exec(
            "INSERT INTO 备忘录 (日期, 标题, 内容, 分组, 筛选) VALUES ('2024-03-01', ?, ?, 1, 0)",
            {QStringLiteral("备忘%1").arg(i, 5, 10, QLatin1Char('0')), QString(textLength, QChar(u'文'))});
    db.commit();
}

// What the records of the data file add up to: rows per table and the length of all
// memo texts.
QString contentSummary(Database &db)
{
    // Seven row counts, then the total text length, joined by commas. A lost or cut memo changes
    // the result, while saving a different current page does not, which the interruption test
    // relies on. With no memos the sum is NULL and the last part is empty.
    QStringList parts;
    for (const char *table : {"备忘录", "通讯录", "葵花宝典", "网站收藏", "备忘录分组", "用户表", "初始化"})
        parts << QString::number(db.scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)).toInt());
    parts << db.scalar("SELECT sum(length(内容)) FROM 备忘录").toString();
    return parts.join(',');
}

QString contentSummary(const QString &dataFile)
{
    return contentSummary(*openDataFile(dataFile));
}

QStringList titles(const TForm_qvr &w, const QString &grid)
{
    // The sort mark is part of the title text, so comparing titles also checks the sort column and
    // its direction.
    auto *g = child<DBGrid>(&w, grid);
    QStringList out;
    for (int i = 0; i < g->columnCount(); ++i)
        out << g->columnTitle(i);
    return out;
}

// The child process of the interruption test: a window on the data file that compacts it
// again and again, changing the page each time so that the save has something to write.
// It reports each finished compaction on its output and stops at the first message box.
int compactInALoop(int argc, char **argv)
{
    QApplication app(argc, argv);
    TForm_qvr w(QString::fromLocal8Bit(argv[2]));
    w.show();
    QTimer watch;
    // A message box would block the loop below inside Button_ysClick(). Its own event loop still
    // serves this timer, which reports the text and ends the process, so the parent sees "message"
    // instead of waiting for good. _Exit() does not flush stdout, hence the fflush() before it.
    QObject::connect(&watch, &QTimer::timeout, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            std::printf("message %s\n", box->text().toLocal8Bit().constData());
            std::fflush(stdout);
            std::_Exit(3);
        }
    });
    watch.start(10);
    auto *pages = w.findChild<QTabWidget *>(QStringLiteral("Page"));
    for (int i = 1;; ++i) {
        // The index runs 1, 2, 3, 0, 1 and so on, so it differs from the one before in every
        // round.
        pages->setCurrentIndex(i % 4);
        w.Button_ysClick();
        std::printf("compacted %d\n", i);
        // Output to a pipe is buffered; without the flush the parent would wait for a line that is
        // still in this process, and a kill would lose it.
        std::fflush(stdout);
        // Lets the watch timer and the window's other events run between two compactions.
        QCoreApplication::processEvents();
    }
}

// The child process of the test of an end from outside: a window that compacts its file
// and is ended from outside while the copy is written.
int endDuringTheCopy(int argc, char **argv)
{
    QApplication app(argc, argv);
    TForm_qvr w(QString::fromLocal8Bit(argv[2]));
    w.show();
    bool ended = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *busy = w.findChild<QProgressDialog *>("compactionProgress");
        if (!ended && busy && busy->isVisible()) {
            ended = true;
            w.endFromOutside();
        }
    });
    watch.start(0);
    w.Button_ysClick();
    std::printf(ended ? "ended during the copy\n" : "compacted before the end\n");
    std::fflush(stdout);
    return 0;
}

} // namespace

class TestCompaction : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fileGetsSmallerAndTheWindowStaysAsItWas();
    void windowPaintsWhileTheCopyIsWritten();
    void timersUseTheWindowsConnectionMeanwhile();
    void anEndFromOutsideMeanwhileCancelsTheCopy();
    void pendingEditsGoIntoTheCompactedFile();
    void searchViewBecomesTheGroupView();
    void leftoverTemporaryFileIsReplaced();
    void failedCopyLeavesTheFileAsSaved();
    void refusedSaveStopsBeforeTheCopy();
    void windowThatCannotReopenTheFileStillCloses();
    void replaceFileIsOneStep();
    void interruptionsNeverLoseTheFile();

private:
    std::unique_ptr<TestDir> m_dir;
    // Records the message boxes of this process from init() to cleanup(); empty texts mean that
    // the step reported nothing.
    std::unique_ptr<MessageBoxes> m_boxes;
};

void TestCompaction::init()
{
    m_dir = std::make_unique<TestDir>();
    m_boxes = std::make_unique<MessageBoxes>();
}

void TestCompaction::cleanup()
{
    // Taken down in the reverse order of init().
    m_boxes.reset();
    m_dir.reset();
}

void TestCompaction::fileGetsSmallerAndTheWindowStaysAsItWas()
{
    const QString file = m_dir->dataFile();
    {
        auto db = openDataFile(file);
        seedMemos(*db, 600, 400);
        db->exec("DELETE FROM 备忘录 WHERE rowid % 10 <> 0");
        for (const char *name : {"张三", "李四", "王五"})
            db->exec("INSERT INTO 通讯录 (姓名, 分组, 筛选) VALUES (?, 1, 0)", {QString::fromUtf8(name)});
    }
    const qint64 before = QFileInfo(file).size();
    const QString records = contentSummary(file);

    TForm_qvr w(file);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.resize(720, 500);
    QTRY_COMPARE(w.size(), QSize(720, 500));
    const QRect outer = w.frameGeometry();
    w.findChild<QTabWidget *>("Page")->setCurrentIndex(0);
    w.findChild<QTabWidget *>("PageControl_txl")->setCurrentIndex(2);
    w.DBGrid_bwl_bgTitleClick(1);
    w.DBGrid_bwl_bgTitleClick(1);
    w.view("ADOTable_bwl")->moveTo(17);
    w.DBGrid_txl_bgTitleClick(0);
    w.view("ADOTable_txl")->moveTo(1);
    const QString memo = w.view("ADOTable_bwl")->field("标题").toString();
    const QString contact = w.view("ADOTable_txl")->field("姓名").toString();

    child<QPushButton>(&w, "Button_ys")->click();

    QVERIFY2(m_boxes->texts.isEmpty(), qPrintable(m_boxes->texts.join('\n')));
    QVERIFY2(QFileInfo(file).size() < before / 2,
             qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(QFileInfo(file).size())));
    QVERIFY(!QFileInfo::exists(paths::tempFilePath(file)));
    QVERIFY(w.isVisible());
    QCOMPARE(w.frameGeometry(), outer);
    QCOMPARE(w.findChild<QTabWidget *>("Page")->currentIndex(), 0);
    QCOMPARE(w.findChild<QTabWidget *>("PageControl_txl")->currentIndex(), 2);
    QCOMPARE(titles(w, "DBGrid_bwl_bg"), QStringList({"日期", "标题 ▼"}));
    QCOMPARE(titles(w, "DBGrid_txl_bg"), QStringList({"姓名 ▼", "备注", "手机"}));
    QCOMPARE(w.view("ADOTable_bwl")->recNo(), 18);
    QCOMPARE(w.view("ADOTable_bwl")->field("标题").toString(), memo);
    QCOMPARE(w.view("ADOTable_txl")->field("姓名").toString(), contact);
    // The window works on the compacted file.
    QCOMPARE(w.database()->path(), file);
    QCOMPARE(contentSummary(*w.database()), records);
    QVERIFY(w.close());
    QCOMPARE(contentSummary(file), records);
}

void TestCompaction::windowPaintsWhileTheCopyIsWritten()
{
    // The copy of a large file takes seconds; the window's event loop goes on meanwhile,
    // under a busy dialog, instead of a window that neither paints nor answers.
    const QString file = m_dir->dataFile();
    {
        auto db = openDataFile(file);
        seedMemos(*db, 600, 400);
    }
    TForm_qvr w(file);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const int memos = w.view("ADOTable_bwl")->recordCount();
    int turns = 0;
    bool busyShown = false;
    bool windowHidden = false;
    QTimer probe;
    connect(&probe, &QTimer::timeout, [&] {
        ++turns;
        auto *busy = w.findChild<QProgressDialog *>("compactionProgress");
        busyShown = busyShown || (busy && busy->isVisible() && QApplication::activeModalWidget() == busy);
        windowHidden = windowHidden || !w.isVisible();
        w.update();
    });
    probe.start(0);
    w.Button_ysClick();
    const int turnsDuringCompaction = turns;
    probe.stop();
    QVERIFY(turnsDuringCompaction > 0);
    QVERIFY(busyShown);
    QVERIFY(!windowHidden);
    QVERIFY(!w.findChild<QProgressDialog *>("compactionProgress"));
    QVERIFY2(m_boxes->texts.isEmpty(), qPrintable(m_boxes->texts.join('\n')));
    QCOMPARE(w.view("ADOTable_bwl")->recordCount(), memos);
    QVERIFY(!QFileInfo::exists(paths::tempFilePath(file)));
}

void TestCompaction::timersUseTheWindowsConnectionMeanwhile()
{
    // The copy is written on a connection of its own: the window's stays on its thread,
    // where its timers (backups, reminders) go on reading while the copy is written.
    const QString file = m_dir->dataFile();
    {
        auto db = openDataFile(file);
        seedMemos(*db, 600, 400);
        db->exec("DELETE FROM 备忘录 WHERE rowid % 2 = 0");
    }
    const QString records = contentSummary(file);
    const qint64 before = QFileInfo(file).size();
    TForm_qvr w(file);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    int readsDuringCopy = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&] {
        auto *busy = w.findChild<QProgressDialog *>("compactionProgress");
        if (!busy || !busy->isVisible())
            return;
        QCOMPARE(w.database()->scalar("SELECT count(*) FROM 备忘录").toInt(), 300);
        ++readsDuringCopy;
    });
    timer.start(0);
    w.Button_ysClick();
    timer.stop();
    QVERIFY(readsDuringCopy > 0);
    QVERIFY2(m_boxes->texts.isEmpty(), qPrintable(m_boxes->texts.join('\n')));
    QVERIFY(QFileInfo(file).size() < before);
    QCOMPARE(contentSummary(*w.database()), records);
    QVERIFY(w.close());
    QCOMPARE(contentSummary(file), records);
}

void TestCompaction::anEndFromOutsideMeanwhileCancelsTheCopy()
{
    // SIGTERM or the session's end while the copy is written: the window's closing steps
    // run, every event loop ends, and the copy is cancelled and waited for; the data file
    // stays as it was and no copy is left.
    const QString file = m_dir->dataFile();
    seedMemos(*openDataFile(file), 600, 400);
    const QString records = contentSummary(file);
    ChildProgram child({kEndSwitch, file});
    QVERIFY(child.process.waitForFinished(60000));
    child.out += child.process.readAllStandardOutput();
    QVERIFY2(child.out.contains("ended during the copy"), child.out.constData());
    QCOMPARE(child.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.process.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(paths::tempFilePath(file)));
    QCOMPARE(contentSummary(file), records);
}

void TestCompaction::pendingEditsGoIntoTheCompactedFile()
{
    const QString file = m_dir->dataFile();
    seedMemos(*openDataFile(file), 3, 10);
    openDataFile(file)->exec("INSERT INTO 通讯录 (姓名, 分组, 筛选) VALUES ('张三', 1, 0)");
    TForm_qvr w(file);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    typeText(child<DBMemo>(&w, "DBMemo_bwl_nr"), "改");
    typeText(child<DBMemo>(&w, "DBMemo_gr_qt"), "其它的话");
    QVERIFY(w.view("ADOTable_bwl")->isEditing());
    QVERIFY(w.view("ADOTable_txl")->isEditing());
    w.Button_ysClick();
    QVERIFY2(m_boxes->texts.isEmpty(), qPrintable(m_boxes->texts.join('\n')));
    auto db = openDataFile(file);
    QCOMPARE(db->scalar("SELECT count(*) FROM 备忘录 WHERE 内容 LIKE '改%'").toInt(), 1);
    QCOMPARE(db->scalar("SELECT 其它 FROM 通讯录").toString(), QStringLiteral("其它的话"));
}

void TestCompaction::searchViewBecomesTheGroupView()
{
    const QString file = m_dir->dataFile();
    {
        auto db = openDataFile(file);
        for (const char *name : {"张三", "李四", "王五", "张飞"})
            db->exec("INSERT INTO 通讯录 (姓名, 分组, 筛选) VALUES (?, 1, 0)", {QString::fromUtf8(name)});
        db->exec("INSERT INTO 通讯录 (姓名, 分组, 筛选) VALUES ('外人', 2, 0)");
    }
    TForm_qvr w(file);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    NotebookController *contacts = w.notebook(NotebookId::Contacts);
    QCOMPARE(contacts->groupName(), QStringLiteral("默认分组"));
    TableView *view = w.view("ADOTable_txl");
    const QString groupFilter = view->filter();
    QCOMPARE(view->recordCount(), 4);
    auto *line = child<DBEdit>(&w, "DBEdit_txl_ssnr");
    line->setFocus();
    typeText(line, "张");
    QTest::keyClick(line, Qt::Key_Return);
    QCOMPARE(view->recordCount(), 2);
    QVERIFY(view->filter() != groupFilter);

    w.Button_ysClick();
    QVERIFY2(m_boxes->texts.isEmpty(), qPrintable(m_boxes->texts.join('\n')));
    QCOMPARE(view->filter(), groupFilter);
    QCOMPARE(view->recordCount(), 4);
    // The search text stays in its line.
    QCOMPARE(line->text(), QStringLiteral("张"));
}

void TestCompaction::leftoverTemporaryFileIsReplaced()
{
    const QString file = m_dir->dataFile();
    seedMemos(*openDataFile(file), 20, 50);
    const QString records = contentSummary(file);
    const QString temp = paths::tempFilePath(file);
    for (const QString &junk : {temp, temp + "-journal"}) {
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'x'));
    }
    TForm_qvr w(file);
    w.Button_ysClick();
    QVERIFY2(m_boxes->texts.isEmpty(), qPrintable(m_boxes->texts.join('\n')));
    QVERIFY(!QFileInfo::exists(temp));
    QVERIFY(!QFileInfo::exists(temp + "-journal"));
    QCOMPARE(contentSummary(*w.database()), records);
}

void TestCompaction::failedCopyLeavesTheFileAsSaved()
{
    const QString file = m_dir->dataFile();
    seedMemos(*openDataFile(file), 5, 10);
    // Something that is not a file stands where the copy should go.
    QVERIFY(QDir().mkpath(paths::tempFilePath(file) + "/inside"));

    TForm_qvr w(file);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.findChild<QTabWidget *>("Page")->setCurrentIndex(0);
    w.view("ADOTable_bwl")->moveTo(3);
    typeText(child<DBMemo>(&w, "DBMemo_bwl_nr"), "已保存");
    w.baocun();
    const QByteArray saved = fileBytes(file);

    w.Button_ysClick();

    QCOMPARE(m_boxes->texts.size(), 1);
    QVERIFY2(m_boxes->texts.first().startsWith("信息|") &&
                 m_boxes->texts.first().contains(QDir::toNativeSeparators(paths::tempFilePath(file))),
             qPrintable(m_boxes->texts.first()));
    QVERIFY(fileBytes(file) == saved);
    QVERIFY(QFileInfo(paths::tempFilePath(file) + "/inside").isDir());
    // The program goes on, on the same file and at the same record.
    QVERIFY(w.isVisible());
    QCOMPARE(w.view("ADOTable_bwl")->recNo(), 4);
    QVERIFY(w.view("ADOTable_bwl")->field("内容").toString().startsWith("已保存"));
    child<QPushButton>(&w, "Button_bwlshch")->click();
    QCOMPARE(openDataFile(file)->scalar("SELECT count(*) FROM 备忘录").toInt(), 4);
    QVERIFY(m_boxes->texts.size() == 1);
}

void TestCompaction::refusedSaveStopsBeforeTheCopy()
{
    const QString file = m_dir->dataFile();
    seedMemos(*openDataFile(file), 5, 10);
    TForm_qvr w(file);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    typeText(child<DBMemo>(&w, "DBMemo_bwl_nr"), "待存");
    openDataFile(file)->exec(
        "CREATE TRIGGER refuse BEFORE UPDATE ON 备忘录 BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const QByteArray before = fileBytes(file);

    w.Button_ysClick();

    QCOMPARE(m_boxes->texts.size(), 1);
    QVERIFY(m_boxes->texts.first().contains("refused"));
    QVERIFY(fileBytes(file) == before);
    QVERIFY(!QFileInfo::exists(paths::tempFilePath(file)));
    // Nothing was closed: the edit is still pending in the open view.
    QVERIFY(w.database()->isOpen());
    QVERIFY(w.view("ADOTable_bwl")->isEditing());
    QVERIFY(w.view("ADOTable_bwl")->field("内容").toString().startsWith("待存"));
}

void TestCompaction::windowThatCannotReopenTheFileStillCloses()
{
    const QString file = m_dir->dataFile();
    seedMemos(*openDataFile(file), 3, 10);
    TForm_qvr w(file);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The password setting changes behind the program's back: the compacted file no
    // longer opens when the window starts again on it.
    {
        QSettings ini(paths::settingsFilePath(file), QSettings::IniFormat);
        ini.setValue("data/password", "another password");
    }

    w.Button_ysClick();

    QCOMPARE(m_boxes->texts.size(), 1);
    QVERIFY(!w.database()->isOpen());
    // With no data file open there is nothing to save; the window must not stay for good.
    QVERIFY(w.close());
    QVERIFY(!w.isVisible());
    QCOMPARE(m_boxes->texts.size(), 1);
}

void TestCompaction::replaceFileIsOneStep()
{
    const QString a = m_dir->path("a.da_");
    const QString b = m_dir->path("b.dat");
    // Each file is closed at the end of its turn, so its content is on disk before the
    // replacement.
    for (const auto &[path, text] : {std::pair{a, QByteArray("new")}, std::pair{b, QByteArray("old")}}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // The first path is moved onto the second, so afterwards b holds "new" and a no longer exists.
    compaction::replaceFile(a, b);
    QCOMPARE(fileBytes(b), QByteArray("new"));
    QVERIFY(!QFileInfo::exists(a));

    // A folder cannot be replaced by a file: both stay as they were.
    const QString c = m_dir->path("c.da_");
    const QString folder = m_dir->path("d.dat");
    QVERIFY(QDir().mkpath(folder + "/x"));
    {
        QFile f(c);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("copy");
    }
    QVERIFY_THROWS_EXCEPTION(DataError, compaction::replaceFile(c, folder));
    QCOMPARE(fileBytes(c), QByteArray("copy"));
    QVERIFY(QFileInfo(folder + "/x").isDir());
}

void TestCompaction::interruptionsNeverLoseTheFile()
{
    const QString file = m_dir->dataFile();
    seedMemos(*openDataFile(file), 1500, 600);
    const QString records = contentSummary(file);
    QRandomGenerator random(20240506);
    int compactions = 0;
    int leftovers = 0;
    // How long one compaction takes here: kills are spread over about one and a half of
    // them. The time only places the kills; nothing is measured against it.
    qint64 oneCompaction = 0;

    for (int round = 0; round < 20; ++round) {
        ChildProgram child({kChildSwitch, file});
        // Each round lets one compaction finish, then stops the child at a random moment
        // of the following ones: in the save, the copy, the replacement or the reopening.
        QVERIFY2(child.waitFor("compacted 1\n"), child.out.constData());
        if (oneCompaction == 0) {
            QElapsedTimer timer;
            timer.start();
            QVERIFY2(child.waitFor("compacted 2\n"), child.out.constData());
            oneCompaction = qMax<qint64>(timer.elapsed(), 1);
        }
        QThread::msleep(random.bounded(oneCompaction * 3 / 2 + 1));
        QVERIFY(child.kill());
        QVERIFY2(!child.out.contains("message"), child.out.constData());
        compactions += int(child.out.count("compacted"));

        if (QFileInfo::exists(paths::tempFilePath(file)))
            ++leftovers;
        QCOMPARE(contentSummary(file), records);
    }
    qInfo("%d compactions finished in 20 interrupted runs; %d runs left a temporary file", compactions,
          leftovers);
}

int main(int argc, char *argv[])
{
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == kChildSwitch)
        return compactInALoop(argc, argv);
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == kEndSwitch)
        return endDuringTheCopy(argc, argv);
    QApplication app(argc, argv);
    TestCompaction test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_compaction.moc"
