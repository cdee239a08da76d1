/*
 * Runs the real main window over a fresh sample data file and checks which backups it leaves
 * behind. Each test acts as a user would, or fires the backup timer by hand, and then reads the
 * outcome from the backup folder with backups::list(), newest first, and from the texts of the
 * message boxes that came up. A MessageBoxAnswerer has to exist before the step that may show a
 * box. The last test also works a modal dialog from a callback queued before the dialog opens.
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
    // The settings are built anew on each call, because the data file's own settings decide where
    // its backups go.
    return backups::folderFor(dataFile, AppSettings(dataFile));
}

QAction *action(TForm_qvr &w, const char *name)
{
    auto *a = w.toolsMenu()->findChild<QAction *>(QString::fromUtf8(name));
    // Stopping here lets callers use the result without a null check.
    if (!a)
        qFatal("no action %s", name);
    return a;
}

QString memoCounts(const QList<qint64> &counts)
{
    // value(0) gives 0 for an empty list, so a backup whose counts could not be read compares as
    // "0" instead of running out of range.
    return QString::number(counts.value(0));
}

} // namespace

class TestBackupsUi : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void closingMakesABackupOfTheSavedFile();
    void backupNowSaysWhereTheCopyIs();
    void failedBackupIsReportedOnceAndClosingGoesOn();
    void dailyBackupAtMostOncePerDay();
    void restoreDialogListsBackupsAndRestoresTheChosenOne();

private:
    std::unique_ptr<TestDir> m_dir;
    QString m_file;
};

void TestBackupsUi::init()
{
    // Each test gets its own folder, so the backup counts below start from zero. The path in
    // m_file is valid only while m_dir lives.
    m_dir = std::make_unique<TestDir>();
    m_file = m_dir->dataFile();
    writeSampleDataFile(m_file);
}

void TestBackupsUi::cleanup()
{
    // Runs after failed tests too, so a date fixed by the daily test does not reach the next one.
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
    // In place before the close, so that a question asked while closing would be recorded in texts
    // and fail the check below.
    MessageBoxAnswerer boxes;
    QVERIFY(w->close());
    QVERIFY(boxes.texts.isEmpty());
    const QList<backups::Backup> made = backups::list(folderOf(m_file), m_file);
    QCOMPARE(made.size(), 1);
    // The database is opened from a copy, which leaves the file in the backup folder untouched.
    const QString copy = m_dir->path("copy.dat");
    QVERIFY(QFile::copy(made.first().path, copy));
    Database db;
    // A backup opens with the same password as the data file it was made from.
    db.open(copy, AppSettings(m_file).dataFilePassword());
    QCOMPARE(db.scalar("SELECT count(*) FROM 备忘录 WHERE 标题 = '关闭前改的'").toInt(), 1);
}

void TestBackupsUi::backupNowSaysWhereTheCopyIs()
{
    auto w = std::make_unique<TForm_qvr>(m_file);
    QVERIFY(showOnPage(*w, 0));
    MessageBoxAnswerer boxes;
    action(*w, "action_backup_now")->trigger();
    const QList<backups::Backup> made = backups::list(folderOf(m_file), m_file);
    QCOMPARE(made.size(), 1);
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("已备份到 %1。").arg(QDir::toNativeSeparators(made.first().path))});
}

void TestBackupsUi::failedBackupIsReportedOnceAndClosingGoesOn()
{
    // The backup folder cannot be made: a file stands in its way.
    {
        QFile blocker(m_dir->path("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    // Written before the window is built, so the window starts with settings that already name the
    // blocked folder.
    setIniValue(m_file, "backup/folder", "blocker/backups");
    auto w = std::make_unique<TForm_qvr>(m_file);
    QVERIFY(showOnPage(*w, 0));
    MessageBoxAnswerer boxes;
    // The daily backup fails and says so; the next try says nothing.
    auto *keeper = w->findChild<QObject *>(QStringLiteral("backupKeeper"));
    QVERIFY(keeper);
    auto *timer = keeper->findChild<QTimer *>();
    QVERIFY(timer);
    // Calling the signal by name runs what is connected to it at once, without waiting for the
    // timer's interval.
    QMetaObject::invokeMethod(timer, "timeout");
    QTRY_COMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts.first().contains(QStringLiteral("备份")), qPrintable(boxes.texts.first()));
    QMetaObject::invokeMethod(timer, "timeout");
    // Gives a second box time to appear; without the wait the final count could be taken too early
    // to notice it.
    QTest::qWait(50);
    // Closing fails to back up too, quietly, and closes all the same.
    QVERIFY(w->close());
    QVERIFY(!w->isVisible());
    // Still the one box from the first timeout: this covers both the second timeout and the close.
    QCOMPARE(boxes.texts.size(), 1);
}

void TestBackupsUi::dailyBackupAtMostOncePerDay()
{
    // Fixed before the window exists, so the window sees this date from its start.
    appclock::setFixedDate(QDate(2024, 5, 6));
    auto w = std::make_unique<TForm_qvr>(m_file);
    QVERIFY(showOnPage(*w, 0));
    auto *timer = w->findChild<QObject *>(QStringLiteral("backupKeeper"))->findChild<QTimer *>();
    QVERIFY(timer->isActive());
    QMetaObject::invokeMethod(timer, "timeout");
    // Compared without waiting: the backup is finished by the time the timeout call returns.
    QCOMPARE(backups::list(folderOf(m_file), m_file).size(), 1);
    QMetaObject::invokeMethod(timer, "timeout");
    QCOMPARE(backups::list(folderOf(m_file), m_file).size(), 1);
    // Only the date changes here, so the second backup can only come from the new day.
    appclock::setFixedDate(QDate(2024, 5, 7));
    QMetaObject::invokeMethod(timer, "timeout");
    const QList<backups::Backup> made = backups::list(folderOf(m_file), m_file);
    QCOMPARE(made.size(), 2);
    QCOMPARE(made.first().taken.date(), QDate(2024, 5, 7));
    // Hidden rather than closed, since closing makes a backup of its own.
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
    // The time is passed in, which fixes the order of the list: this backup is from 08:00 and the
    // next, 3600 seconds later, from 09:00.
    const QString older = backups::backUp(db, folderOf(m_file), 10, morning);
    db.exec("INSERT INTO 备忘录 (日期, 标题, 分组, 筛选) VALUES ('2024-05-06', '第四条', 1, 0)");
    backups::backUp(db, folderOf(m_file), 10, morning.addSecs(3600));
    {
        // The name carries the time 08:30, which puts this file in row 1, between 09:00 in row 0
        // and 08:00 in row 2.
        QFile damaged(QDir(folderOf(m_file)).filePath("qelvar-20240506-083000.dat"));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray(40000, 'x'));
    }
    // This memo is in no backup yet, so it survives the restore only if the current file is backed
    // up first.
    db.exec("INSERT INTO 备忘录 (日期, 标题, 分组, 筛选) VALUES ('2024-05-06', '第五条', 1, 0)");

    bool shown = false;
    // Queued before the action is triggered, because trigger() does not return until the modal
    // dialog is closed; the dialog's own event loop runs this. The flag shown proves that it got
    // as far as finding the dialog.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<TForm_hf *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        shown = true;
        auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("Grid_backups"));
        auto *restore = dialog->findChild<QPushButton *>(QStringLiteral("Button_hf"));
        // Newest first: date, time, size and the counts read from each backup.
        QCOMPARE(table->rowCount(), 3);
        // The counts arrive after the rows do, so the cell may still be missing at first and is
        // polled.
        QTRY_VERIFY(table->item(2, 3) && table->item(2, 3)->text() == QStringLiteral("3"));
        QTRY_VERIFY(table->item(0, 3) && table->item(0, 3)->text() == QStringLiteral("4"));
        QTRY_VERIFY(table->item(1, 3)->text().contains(QStringLiteral("无法打开")));
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("2024-05-06"));
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("09:00:00"));
        QCOMPARE(table->item(2, 4)->text(), QStringLiteral("3"));
        QVERIFY(!table->item(0, 2)->text().isEmpty());
        // The damaged one cannot be chosen.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualItemRect(table->item(1, 0)).center());
        QVERIFY(!restore->isEnabled());
        // Clicks go to the viewport, which receives an item view's mouse events and whose
        // coordinates visualItemRect() uses.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualItemRect(table->item(2, 0)).center());
        QVERIFY(restore->isEnabled());
        restore->click();
    });
    MessageBoxAnswerer boxes;
    action(*w, "action_restore_backup")->trigger();
    QVERIFY(shown);
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join('\n')));
    // The window goes on with the older backup's records.
    QCOMPARE(w->view(QStringLiteral("ADOTable_bwl"))->recordCount(), 3);
    QCOMPARE(w->database()->scalar("SELECT count(*) FROM 备忘录").toInt(), 3);
    // The file as it was before is the newest backup, with its five memos.
    const QList<backups::Backup> all = backups::list(folderOf(m_file), m_file);
    // Three from the preparation, the damaged one included, and one made by the restore itself.
    QCOMPARE(all.size(), 4);
    QCOMPARE(memoCounts(backups::inspect(all.first().path, password).counts), QStringLiteral("5"));
    // Restoring reads the chosen backup and leaves it in the folder.
    QVERIFY(QFile::exists(older));
    w->hide();
}

QTEST_MAIN(TestBackupsUi)
#include "tst_backups_ui.moc"
