/*
 * Qt Test cases that drive the main window and the restore dialog against a sample data file, then
 * judge the result by the backups listed for that file, the message boxes shown and the records in
 * the database. Each test starts from a directory and data file made by init, so the expected
 * numbers of backups count from zero. Some tests go through TForm_qvr and its tools menu or timer,
 * others build TForm_hf directly on the same folder. A MessageBoxAnswerer has to be in place
 * before the step that may raise a box, because its texts are what the test compares afterwards.
 */
#include "app/app_settings.h"
#include "app/backups.h"
#include "app/clock.h"
#include "app/restore_dialog.h"
#include "data/database.h"
#include "data/table_view.h"
#include "notebooks/notebook_ui.h"
#include "support/sample_data.h"
#include "support/test_support.h"
#include "support/window_test_support.h"
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <memory>

// Backups as the main window makes them (on close, once a day) and the restore through
// the 工具 menu's dialog.

namespace {

QString folderOf(const QString &dataFile)
{
    return backups::folderFor(dataFile, AppSettings(dataFile));
}

// Searches the tools menu's object tree by object name, so an action has to be a descendant of
// that menu to be found. A missing one ends the whole test program through qFatal, which is why
// callers use the result without a null check.
QAction *action(TForm_qvr &w, const char *name)
{
    auto *a = w.toolsMenu()->findChild<QAction *>(QString::fromUtf8(name));
    if (!a)
        qFatal("no action %s", name);
    return a;
}

// Takes the first count, which is that of the memos. An empty list gives "0" through value(), so a
// backup without counts shows up as a failed comparison and not as an out-of-range access.
QString memoCounts(const QList<qint64> &counts)
{
    return QString::number(counts.value(0));
}

} // namespace

// QTest runs the private slots as tests in the order of their declaration. It treats init, cleanup
// and the slots ending in _data specially: the latter supply the rows for the test of the same
// name.
class TestBackupsUi : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void closingMakesABackupOfTheSavedFile();
    void closingBacksUpOnlyAFileThatChanged();
    void backupNowSaysWhereTheCopyIs();
    void failedBackupIsReportedOnceAndClosingGoesOn();
    void dailyBackupAtMostOncePerDay();
    void restoreDialogListsBackupsAndRestoresTheChosenOne();
    void restoreDialogCountsEveryNotebook();
    void restoreDialogAsksBeforeRestoring_data();
    void restoreDialogAsksBeforeRestoring();
    void restoreDialogShowsDayAndSizeTheChineseWay_data();
    void restoreDialogShowsDayAndSizeTheChineseWay();

private:
    std::unique_ptr<TestDir> m_dir;
    // Lies inside m_dir, so it names a usable file only between init and cleanup.
    QString m_file;
};

// Runs before each test and also before each data row, so rows of one test do not see each other's
// backups.
void TestBackupsUi::init()
{
    m_dir = std::make_unique<TestDir>();
    m_file = m_dir->dataFile();
    writeSampleDataFile(m_file);
}

void TestBackupsUi::cleanup()
{
    // Done here and not at the end of the test that fixes the date, because a failing QVERIFY
    // returns from the test at once, while cleanup is still called.
    appclock::setFixedDate(QDate());
    m_dir.reset();
}

void TestBackupsUi::closingMakesABackupOfTheSavedFile()
{
    auto w = std::make_unique<TForm_qvr>(m_file);
    QVERIFY(showOnPage(*w, 0));
    // A pending edit is saved by the close and is in the backup.
    TableView *memos = w->view(QStringLiteral("ADOTable_bwl"));
    memos->first();
    memos->setField(QStringLiteral("标题"), QStringLiteral("关闭前改的"));
    MessageBoxAnswerer boxes;
    QVERIFY(w->close());
    QVERIFY(boxes.texts.isEmpty());
    const QList<backups::Backup> made = backups::list(folderOf(m_file), m_file);
    QCOMPARE(made.size(), 1);
    const QString copy = m_dir->path("copy.dat");
    QVERIFY(QFile::copy(made.first().path, copy));
    Database db;
    // A backup opens with the same password as the data file it was taken from.
    db.open(copy, AppSettings(m_file).dataFilePassword());
    QCOMPARE(db.scalar("SELECT count(*) FROM 备忘录 WHERE 标题 = '关闭前改的'").toInt(), 1);
}

void TestBackupsUi::closingBacksUpOnlyAFileThatChanged()
{
    MessageBoxAnswerer boxes;
    // Opened and closed again and again without a change: one backup.
    for (int run = 0; run < 3; ++run) {
        // The window lives for one pass only, so the next pass opens the file anew.
        auto w = std::make_unique<TForm_qvr>(m_file);
        QVERIFY(showOnPage(*w, 0));
        QVERIFY(w->close());
    }
    // The first close finds no backup and makes one; the second and third find the file unchanged
    // since then.
    QCOMPARE(backups::list(folderOf(m_file), m_file).size(), 1);
    // A change is backed up by the next close.
    {
        auto w = std::make_unique<TForm_qvr>(m_file);
        QVERIFY(showOnPage(*w, 0));
        TableView *memos = w->view(QStringLiteral("ADOTable_bwl"));
        memos->first();
        memos->setField(QStringLiteral("标题"), QStringLiteral("改过的"));
        QVERIFY(w->close());
    }
    QCOMPARE(backups::list(folderOf(m_file), m_file).size(), 2);
    QVERIFY(boxes.texts.isEmpty());
}

void TestBackupsUi::backupNowSaysWhereTheCopyIs()
{
    auto w = std::make_unique<TForm_qvr>(m_file);
    QVERIFY(showOnPage(*w, 0));
    MessageBoxAnswerer boxes;
    action(*w, "action_backup_now")->trigger();
    const QList<backups::Backup> made = backups::list(folderOf(m_file), m_file);
    QCOMPARE(made.size(), 1);
    // Comparing the whole list checks the wording and also that exactly one box appeared. The path
    // is expected with the platform's own separators.
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("已备份到 %1。").arg(QDir::toNativeSeparators(made.first().path))});
}

void TestBackupsUi::failedBackupIsReportedOnceAndClosingGoesOn()
{
    // The backup folder cannot be made: a file stands in its way.
    {
        QFile blocker(m_dir->path("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    // The folder would have to be created below "blocker", which is a plain file, so creating it
    // fails on every attempt.
    setIniValue(m_file, "backup/folder", "blocker/backups");
    auto w = std::make_unique<TForm_qvr>(m_file);
    QVERIFY(showOnPage(*w, 0));
    MessageBoxAnswerer boxes;
    // The daily backup fails and says so; the next try says nothing.
    auto *keeper = w->findChild<QObject *>(QStringLiteral("backupKeeper"));
    QVERIFY(keeper);
    auto *timer = keeper->findChild<QTimer *>();
    QVERIFY(timer);
    // QTimer::timeout is a private signal that other classes cannot emit, so it is invoked by
    // name. That runs the connected code without waiting for the interval.
    QMetaObject::invokeMethod(timer, "timeout");
    QTRY_COMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts.first().contains(QStringLiteral("备份")), qPrintable(boxes.texts.first()));
    QMetaObject::invokeMethod(timer, "timeout");
    // That nothing happens cannot be polled for, so a late second box gets a short while to
    // appear. The count after the close then covers this try and the close together.
    QTest::qWait(50);
    // Closing fails to back up too, quietly, and closes all the same.
    QVERIFY(w->close());
    QVERIFY(!w->isVisible());
    QCOMPARE(boxes.texts.size(), 1);
}

void TestBackupsUi::dailyBackupAtMostOncePerDay()
{
    appclock::setFixedDate(QDate(2024, 5, 6));
    auto w = std::make_unique<TForm_qvr>(m_file);
    QVERIFY(showOnPage(*w, 0));
    auto *timer = w->findChild<QObject *>(QStringLiteral("backupKeeper"))->findChild<QTimer *>();
    // The window has to start the timer itself; only the firing is done by hand below.
    QVERIFY(timer->isActive());
    QMetaObject::invokeMethod(timer, "timeout");
    QCOMPARE(backups::list(folderOf(m_file), m_file).size(), 1);
    QMetaObject::invokeMethod(timer, "timeout");
    QCOMPARE(backups::list(folderOf(m_file), m_file).size(), 1);
    // A day on which the file has not changed since the last backup needs none.
    appclock::setFixedDate(QDate(2024, 5, 7));
    QMetaObject::invokeMethod(timer, "timeout");
    QCOMPARE(backups::list(folderOf(m_file), m_file).size(), 1);
    w->database()->exec("INSERT INTO 备忘录 (日期, 标题, 分组, 筛选) VALUES ('2024-05-08', '新的', 1, 0)");
    appclock::setFixedDate(QDate(2024, 5, 8));
    QMetaObject::invokeMethod(timer, "timeout");
    const QList<backups::Backup> made = backups::list(folderOf(m_file), m_file);
    QCOMPARE(made.size(), 2);
    // The time recorded for a backup follows the fixed date, and the list begins with the newest.
    QCOMPARE(made.first().taken.date(), QDate(2024, 5, 8));
    // Hiding sends no close event, so the backup made on closing stays out of this test.
    w->hide();
}

void TestBackupsUi::restoreDialogListsBackupsAndRestoresTheChosenOne()
{
    auto w = std::make_unique<TForm_qvr>(m_file);
    QVERIFY(showOnPage(*w, 0));
    Database &db = *w->database();
    const QString password = AppSettings(m_file).dataFilePassword();
    // Three memos in the older backup, four in the newer one, five now; and a damaged
    // backup between them.
    const QDateTime morning(QDate(2024, 5, 6), QTime(8, 0));
    const QString older = backups::backUp(db, folderOf(m_file), 10, morning);
    db.exec("INSERT INTO 备忘录 (日期, 标题, 分组, 筛选) VALUES ('2024-05-06', '第四条', 1, 0)");
    // 3600 seconds after 08:00 is 09:00, which makes this the top row of the dialog.
    backups::backUp(db, folderOf(m_file), 10, morning.addSecs(3600));
    {
        // The name alone places the file at 08:30, between the two real backups, hence row 1.
        QFile damaged(QDir(folderOf(m_file)).filePath("qelvar-20240506-083000.dat"));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray(40000, 'x'));
    }
    db.exec("INSERT INTO 备忘录 (日期, 标题, 分组, 筛选) VALUES ('2024-05-06', '第五条', 1, 0)");

    // A QVERIFY that fails inside the lambda leaves only the lambda, so this flag tells the test
    // whether the dialog was really reached.
    bool shown = false;
    // Has to be queued before the action is triggered: the trigger does not return until the modal
    // dialog is done, and the timer fires inside the dialog's own event loop.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<TForm_hf *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        shown = true;
        auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("Grid_backups"));
        auto *restore = dialog->findChild<QPushButton *>(QStringLiteral("Button_hf"));
        // Newest first: date, time, size and the counts read from each backup.
        QCOMPARE(table->rowCount(), 3);
        // The counts are filled in after the rows appear, so the cell may still be missing at
        // first and is polled for.
        QTRY_VERIFY(table->item(2, 3) && table->item(2, 3)->text() == QStringLiteral("3"));
        QTRY_VERIFY(table->item(0, 3) && table->item(0, 3)->text() == QStringLiteral("4"));
        QTRY_VERIFY(table->item(1, 3)->text().contains(QStringLiteral("无法打开")));
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("2024-05-06 周一"));
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("09:00:00"));
        QCOMPARE(table->item(2, 4)->text(), QStringLiteral("3"));
        QVERIFY(!table->item(0, 2)->text().isEmpty());
        // The damaged one cannot be chosen.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualItemRect(table->item(1, 0)).center());
        QVERIFY(!restore->isEnabled());
        // A table receives its mouse events on the viewport, whose coordinates visualItemRect uses
        // as well.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualItemRect(table->item(2, 0)).center());
        QVERIFY(restore->isEnabled());
        restore->click();
    });
    MessageBoxAnswerer boxes(QMessageBox::Yes);
    action(*w, "action_restore_backup")->trigger();
    QVERIFY(shown);
    // The one question is the confirmation.
    QCOMPARE(boxes.texts, QStringList{QStringLiteral(
                              "确定要用 2024-05-06 周一 08:00:00 的备份替换当前数据吗？当前数据会先备份。")});
    // The window goes on with the older backup's records.
    QCOMPARE(w->view(QStringLiteral("ADOTable_bwl"))->recordCount(), 3);
    // The view and the database are both asked, as a view still holding the old records would pass
    // only one of the two checks.
    QCOMPARE(w->database()->scalar("SELECT count(*) FROM 备忘录").toInt(), 3);
    // The file as it was before is the newest backup, with its five memos.
    const QList<backups::Backup> all = backups::list(folderOf(m_file), m_file);
    // The backups of 08:00 and 09:00, the damaged file, which is listed too, and the one made just
    // before the data was replaced.
    QCOMPARE(all.size(), 4);
    QCOMPARE(memoCounts(backups::inspect(all.first().path, password).counts), QStringLiteral("5"));
    QVERIFY(QFile::exists(older));
    w->hide();
}

// One count column per notebook of the descriptor list, in its order, each counting its own
// table.
void TestBackupsUi::restoreDialogCountsEveryNotebook()
{
    QStringList expectedHeaders{"日期", "时间", "大小"}, expectedCounts;
    {
        // A different number of records in each.
        auto db = openDataFile(m_file);
        for (int i = 0; i < notebooks().size(); ++i) {
            const NotebookDescriptor &nb = notebooks().at(i);
            // Notebook 0 gets one more record, notebook 1 two more, and so on, so swapped columns
            // would show.
            for (int n = 0; n <= i; ++n)
                db->exec(QStringLiteral("INSERT INTO \"%1\" (\"分组\") VALUES (1)").arg(nb.recordTable));
            expectedHeaders << nb.recordTable;
            // Counted after the inserts, so records already in the sample data are included.
            expectedCounts
                << db->scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(nb.recordTable)).toString();
        }
        backups::backUp(*db, folderOf(m_file), 10, QDateTime(QDate(2024, 5, 7), QTime(21, 5, 9)));
    }
    TForm_hf dialog(folderOf(m_file), m_file, AppSettings(m_file).dataFilePassword());
    dialog.show();
    auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("Grid_backups"));
    // Waiting for the button also waits for the counts, whose cells are read below without a null
    // check.
    QTRY_VERIFY(dialog.findChild<QPushButton *>(QStringLiteral("Button_hf"))->isEnabled());
    QStringList headers, counts;
    for (int column = 0; column < table->columnCount(); ++column) {
        headers << table->horizontalHeaderItem(column)->text();
        if (column >= 3)
            counts << table->item(0, column)->text();
    }
    QCOMPARE(headers, expectedHeaders);
    QCOMPARE(counts, expectedCounts);
    dialog.reject();
}

void TestBackupsUi::restoreDialogAsksBeforeRestoring_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("restored");
    QTest::newRow("yes") << int(QMessageBox::Yes) << true;
    QTest::newRow("no") << int(QMessageBox::No) << false;
}

void TestBackupsUi::restoreDialogAsksBeforeRestoring()
{
    QFETCH(int, answer);
    QFETCH(bool, restored);
    QString chosen;
    {
        auto db = openDataFile(m_file);
        chosen = backups::backUp(*db, folderOf(m_file), 10, QDateTime(QDate(2024, 5, 7), QTime(21, 5, 9)));
    }
    TForm_hf dialog(folderOf(m_file), m_file, AppSettings(m_file).dataFilePassword());
    dialog.show();
    // Keyboard focus needs an active window; without it the key press below might not behave as a
    // user's would.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("Grid_backups"));
    auto *restore = dialog.findChild<QPushButton *>(QStringLiteral("Button_hf"));
    QTRY_VERIFY(restore->isEnabled());
    // Enter in the list, where the keyboard is, reaches the dialog's 恢复 and asks first.
    table->setFocus();
    MessageBoxAnswerer boxes{QMessageBox::StandardButton(answer)};
    QTest::keyClick(table, Qt::Key_Return);
    QTRY_COMPARE(boxes.texts.size(), 1);
    QCOMPARE(boxes.texts.first(),
             QStringLiteral("确定要用 2024-05-07 周二 21:05:09 的备份替换当前数据吗？当前数据会先备份。"));
    if (restored) {
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.chosenBackup(), chosen);
    } else {
        // No: the dialog stays as it was, the backup still chosen.
        QTest::qWait(50);
        QVERIFY(dialog.isVisible());
        // The path is handed out only once the question is answered with yes, even though a row is
        // selected.
        QVERIFY(dialog.chosenBackup().isEmpty());
        QCOMPARE(table->currentRow(), 0);
        QVERIFY(restore->isEnabled());
        dialog.reject();
    }
    // The dialog only reports the choice. Accepting it makes no further backup; in the test
    // through the main window, the list does grow by one.
    QCOMPARE(backups::list(folderOf(m_file), m_file).size(), 1);
}

void TestBackupsUi::restoreDialogShowsDayAndSizeTheChineseWay_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("sizeText");
    QTest::newRow("bytes") << "qelvar-20240506-083000.dat" << qint64(500) << "2024-05-06 周一"
                           << "08:30:00"
                           << "500 字节";
    QTest::newRow("one KB") << "qelvar-20240512-235959.dat" << qint64(1024) << "2024-05-12 周日"
                            << "23:59:59"
                            << "1.0 KB";
    // 172032 / 1024 = 168.0. Sizes below 1024 are shown in bytes, and 1024 itself is the first
    // shown in KB.
    QTest::newRow("KB") << "qelvar-20241231-000000.dat" << qint64(172032) << "2024-12-31 周二"
                        << "00:00:00"
                        << "168.0 KB";
    // 5767168 / 1048576 = 5.5. The trailing "-2" in the name must not disturb the date and time
    // read from it.
    QTest::newRow("MB") << "qelvar-20250101-120000-2.dat" << qint64(5767168) << "2025-01-01 周三"
                        << "12:00:00"
                        << "5.5 MB";
}

void TestBackupsUi::restoreDialogShowsDayAndSizeTheChineseWay()
{
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(QString, day);
    QFETCH(QString, time);
    QFETCH(QString, sizeText);
    // No backup has been made yet in this test, and opening a file for writing does not create its
    // folder.
    QDir().mkpath(folderOf(m_file));
    {
        QFile f(QDir(folderOf(m_file)).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Only the length matters here; the content is no database.
        QVERIFY(f.resize(size));
    }
    TForm_hf dialog(folderOf(m_file), m_file, AppSettings(m_file).dataFilePassword());
    auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("Grid_backups"));
    // The row is there without show() or any waiting, so the constructor itself fills in date,
    // time and size from the file's name and length.
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 2)->text(), sizeText);
    QCOMPARE(table->item(0, 0)->text(), day);
    QCOMPARE(table->item(0, 1)->text(), time);
}

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after it
// for the test to link.
QTEST_MAIN(TestBackupsUi)
#include "tst_backups_ui.moc"
