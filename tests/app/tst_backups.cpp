/*
 * Exercises backup, rotation, inspection and restore on real data files. Before each case init()
 * writes sample data into a new directory, and the cases open it with the password from its
 * settings. Times are passed in, so file names and rotation do not depend on the clock. Record
 * counts per notebook, joined into a string, tell one state of the file from another. The program
 * also has a second role: started with kChildSwitch it restores without end, so that the
 * interruption test can kill it at random moments.
 */
#include "app/app_settings.h"
#include "app/backups.h"
#include "app/compaction.h"
#include "app/paths.h"
#include "data/data_error.h"
#include "data/database.h"
#include "support/sample_data.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTest>
#include <QThread>
#include <cstdio>
#include <memory>

// Backups of the data file: consistent copies that open, rotation, what a backup holds,
// and the restore that replaces the data file atomically.

namespace {

// Shared by main(), which looks for it, and the interruption test, which starts this program again
// with it.
const QString kChildSwitch = QStringLiteral("--restore-in-a-loop");
// Fixed base time, written 20240506-083000 in a file name. Cases add seconds or days to it to put
// backups in order.
const QDateTime kMorning(QDate(2024, 5, 6), QTime(8, 30, 0));

QString passwordOf(const QString &dataFile)
{
    return AppSettings(dataFile).dataFilePassword();
}

// Throws DataError when the file does not open, as restoreOverAFileThatDoesNotOpenKeepsIt expects;
// the unique_ptr then frees the Database object.
std::unique_ptr<Database> openDataFile(const QString &dataFile)
{
    auto db = std::make_unique<Database>();
    db->open(dataFile, passwordOf(dataFile));
    return db;
}

// One transaction holds the whole batch, so thousands of rows cost one commit. The 200 characters
// per row give the file the bulk that the interruption test needs.
void addMemos(Database &db, int count)
{
    db.beginTransaction();
    for (int i = 0; i < count; ++i)
        db.exec("INSERT INTO 备忘录 (日期, 标题, 内容, 分组, 筛选) VALUES ('2024-03-01', ?, ?, 1, 0)",
                {QStringLiteral("备忘%1").arg(i), QString(200, QChar(u'文'))});
    db.commit();
}

// Rows per notebook, the way a restored file is recognised.
QString counts(Database &db)
{
    QStringList parts;
    // This order must match that of Contents::counts, because cases compare the two strings
    // directly.
    for (const char *table : {"备忘录", "通讯录", "葵花宝典", "网站收藏"})
        parts << QString::number(db.scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)).toInt());
    return parts.join(',');
}

// Formats the counts from inspect() the same way as the overload above, so a live file and a
// backup can be compared as text.
QString counts(const QList<qint64> &list)
{
    QStringList parts;
    for (qint64 n : list)
        parts << QString::number(n);
    return parts.join(',');
}

QString backupFolder(const QString &dataFile)
{
    return backups::folderFor(dataFile, AppSettings(dataFile));
}

// The child of the interruption test: restores the two backups in turn, for ever,
// reporting each finished restore.
int restoreInALoop(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString dataFile = app.arguments().at(2);
    const QString first = app.arguments().at(3);
    const QString second = app.arguments().at(4);
    Database db;
    // The loop has no end condition: a DataError or the parent's kill stops it. The callback
    // closes db during the restore, so a round begins by opening it again, which also shows
    // whether the file just restored opens.
    for (int round = 1;; ++round) {
        try {
            db.open(dataFile, passwordOf(dataFile));
            // Odd rounds restore the first backup and even ones the second, so the contents change
            // in turn. The count of 1000 leaves room for the copy of the current file that a
            // restore keeps.
            backups::restore(db, passwordOf(dataFile), round % 2 ? first : second, 1000,
                             kMorning.addSecs(round), [&db] { db.close(); });
        } catch (const DataError &e) {
            std::printf("message %s\n", qPrintable(e.message()));
            std::fflush(stdout);
            return 1;
        }
        std::printf("restored %d\n", round);
        // Output to a pipe stays in the buffer until flushed: the parent would wait in vain for
        // the line, and a kill would lose it.
        std::fflush(stdout);
    }
}

} // namespace

// Qt Test runs the private slots as cases, once per row where a slot of the same name with _data
// supplies rows. init() and cleanup() surround each of these runs, so the cases do not share a
// data file.
class TestBackups : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void folderAndKeepFromTheSettings_data();
    void folderAndKeepFromTheSettings();
    void backupOpensAndHoldsTheRecordsOfThatMoment();
    void rotationKeepsTheNewest_data();
    void rotationKeepsTheNewest();
    void retentionFromTheSettings_data();
    void retentionFromTheSettings();
    void rotationKeepsTheLastAndTheNewestOfEachDayAndWeek_data();
    void rotationKeepsTheLastAndTheNewestOfEachDayAndWeek();
    void rotationLeavesTheKeptCopyOfAFileThatDidNotOpen();
    void twoBackupsInOneSecondBothKept();
    void backupLeavesNothingWhenItFails();
    void backupWaitsOutAWriterAndFailsWhenItDoesNotFinish();
    void takenOnADay();
    void automaticBackupOnlyWhenTheFileChanged_data();
    void automaticBackupOnlyWhenTheFileChanged();
    void inspectTellsABackupThatDoesNotOpen_data();
    void inspectTellsABackupThatDoesNotOpen();
    void restoreReplacesTheFileAndKeepsTheCurrentOne();
    void restoreOfTheOldestBackupSurvivesTheRotation();
    void restoreRefusesABackupThatDoesNotOpen();
    void restoreKilledAtAnyMomentLeavesAFileThatOpens();
    void restoreOverAFileThatDoesNotOpenKeepsIt();

private:
    std::unique_ptr<TestDir> m_dir;
    QString m_file;
};

void TestBackups::init()
{
    m_dir = std::make_unique<TestDir>();
    m_file = m_dir->dataFile();
    writeSampleDataFile(m_file);
}

void TestBackups::cleanup()
{
    // Objects local to a case, such as its connection, are gone before this runs, so they no
    // longer use the directory when TestDir is destroyed.
    m_dir.reset();
}

void TestBackups::folderAndKeepFromTheSettings_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("keep");
    QTest::addColumn<QString>("expectedFolder");
    QTest::addColumn<int>("expectedKeep");
    // An empty text leaves the key unset. The rows expect a folder named after the data file and a
    // count of 10 by default, a relative folder taken from the data file's directory, a count of 0
    // raised to 1, and a word treated as if unset.
    QTest::newRow("defaults") << QString() << QString() << "qelvar.dat.backups" << 10;
    QTest::newRow("relative folder, keep 3") << "old/copies"
                                             << "3"
                                             << "old/copies" << 3;
    QTest::newRow("keep 0 keeps one") << QString() << "0"
                                      << "qelvar.dat.backups" << 1;
    QTest::newRow("keep not a number") << QString() << "many"
                                       << "qelvar.dat.backups" << 10;
}

void TestBackups::folderAndKeepFromTheSettings()
{
    QFETCH(QString, folder);
    QFETCH(QString, keep);
    QFETCH(QString, expectedFolder);
    QFETCH(int, expectedKeep);
    {
        // The inner block matters: QSettings writes pending values when it is destroyed, so the
        // file is complete before AppSettings is built.
        QSettings ini(paths::settingsFilePath(m_file), QSettings::IniFormat);
        if (!folder.isEmpty())
            ini.setValue("backup/folder", folder);
        if (!keep.isEmpty())
            ini.setValue("backup/keep", keep);
    }
    const AppSettings settings(m_file);
    QCOMPARE(backups::folderFor(m_file, settings), QDir(m_dir->path(".")).absoluteFilePath(expectedFolder));
    QCOMPARE(backups::keepCount(settings), expectedKeep);
}

void TestBackups::backupOpensAndHoldsTheRecordsOfThatMoment()
{
    auto db = openDataFile(m_file);
    const QString atBackup = counts(*db);
    const QString path = backups::backUp(*db, backupFolder(m_file), 10, kMorning);
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("qelvar-20240506-083000.dat"));
    QCOMPARE(QFileInfo(path).absolutePath(), backupFolder(m_file));
#ifndef Q_OS_WIN
    // Readable and writable by its owner only.
    const QFileDevice::Permissions mode = QFileInfo(path).permissions();
    QVERIFY(mode.testFlag(QFileDevice::ReadOwner) && mode.testFlag(QFileDevice::WriteOwner));
    QCOMPARE(int(mode & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                         QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther)),
             0);
#endif
    // Later changes stay out of it.
    addMemos(*db, 5);
    // A changed value as well as new rows: counts alone would not show an update that had reached
    // the backup.
    db->exec("UPDATE 通讯录 SET 手机 = '100' WHERE 姓名 = '张伟'");

    const backups::Contents contents = backups::inspect(path, passwordOf(m_file));
    QVERIFY2(contents.opens, qPrintable(contents.error));
    QCOMPARE(counts(contents.counts), atBackup);
    // The copy is a data file of its own: it opens like one, with the values of then.
    const QString copy = m_dir->path("copy.dat");
    // Opening a copy leaves the backup itself untouched, so the journal check at the end speaks
    // for inspect() alone.
    QVERIFY(QFile::copy(path, copy));
    Database opened;
    opened.open(copy, passwordOf(m_file));
    QCOMPARE(counts(opened), atBackup);
    QCOMPARE(opened.scalar("SELECT 手机 FROM 通讯录 WHERE 姓名 = '张伟'").toString(),
             QStringLiteral("13812345678"));
    // Inspecting wrote nothing into the backup.
    QVERIFY(!QFileInfo::exists(path + "-journal"));
}

void TestBackups::rotationKeepsTheNewest_data()
{
    QTest::addColumn<int>("keep");
    QTest::addColumn<int>("made");
    QTest::newRow("10 of 12") << 10 << 12;
    // Here the days are offset by 0, 1, -2, 3 and -4, so the backups of 9, 7 and 6 May stay, and
    // the last one made is rotated away.
    QTest::newRow("3 of 5") << 3 << 5;
    QTest::newRow("1 of 2") << 1 << 2;
    QTest::newRow("5 of 4") << 5 << 4;
}

void TestBackups::rotationKeepsTheNewest()
{
    QFETCH(int, keep);
    QFETCH(int, made);
    const QString folder = backupFolder(m_file);
    QDir().mkpath(folder);
    // Files of other names in the folder are not ours.
    const QStringList foreign = {"notes.txt", "other-20240101-000000.dat", "qelvar-latest.dat"};
    // The names differ from a backup's in different ways: another suffix, another file's prefix,
    // and the right prefix without a time.
    for (const QString &name : foreign) {
        QFile f(QDir(folder).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    auto db = openDataFile(m_file);
    QStringList expected;
    for (int i = 0; i < made; ++i) {
        // Out of order in time: the newest are kept, not the last made.
        const QDateTime when = kMorning.addDays(i % 2 ? i : -i);
        expected << backups::backUp(*db, folder, keep, when);
    }
    // The paths share folder and prefix and carry the time in fixed width, so sorting the text in
    // descending order puts the newest first, the order in which list() returns them.
    std::sort(expected.begin(), expected.end(), std::greater<>());
    expected = expected.mid(0, keep);
    QStringList kept;
    for (const backups::Backup &b : backups::list(folder, m_file))
        kept << b.path;
    QCOMPARE(kept, expected);
    for (const QString &name : foreign)
        QVERIFY(QFileInfo::exists(QDir(folder).filePath(name)));
}

void TestBackups::retentionFromTheSettings_data()
{
    QTest::addColumn<QStringList>("values"); // keep, keep_days, keep_weeks; empty: unset
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("defaults") << QStringList{"", "", ""} << QList<int>{10, 7, 4};
    QTest::newRow("set") << QStringList{"3", "2", "1"} << QList<int>{3, 2, 1};
    // The newest count does not go below 1, while days and weeks may be 0, which turns those two
    // rules off.
    QTest::newRow("zeros") << QStringList{"0", "0", "0"} << QList<int>{1, 0, 0};
    // Words and negative numbers give the defaults; they are not raised to the minimum as 0 is.
    QTest::newRow("not numbers, negative") << QStringList{"many", "-1", "weeks"} << QList<int>{10, 7, 4};
}

void TestBackups::retentionFromTheSettings()
{
    QFETCH(QStringList, values);
    QFETCH(QList<int>, expected);
    {
        QSettings ini(paths::settingsFilePath(m_file), QSettings::IniFormat);
        const QStringList keys = {"backup/keep", "backup/keep_days", "backup/keep_weeks"};
        for (int i = 0; i < keys.size(); ++i) {
            if (!values.at(i).isEmpty())
                ini.setValue(keys.at(i), values.at(i));
        }
    }
    const backups::Retention r = backups::retentionFor(AppSettings(m_file));
    // The extra parentheses stop the commas within the braces from splitting the macro's
    // arguments.
    QCOMPARE((QList<int>{r.last, r.days, r.weeks}), expected);
}

void TestBackups::rotationKeepsTheLastAndTheNewestOfEachDayAndWeek_data()
{
    // When the backups were taken, oldest first ("yyyy-MM-dd HH:mm"); the retention; the
    // backups left, newest first.
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QList<int>>("retention");
    QTest::addColumn<QStringList>("left");

    QStringList dozens;
    for (const char *day : {"2024-05-01", "2024-05-02", "2024-05-03"}) {
        for (int hour = 8; hour < 20; ++hour)
            dozens << QStringLiteral("%1 %2:00").arg(QLatin1String(day)).arg(hour, 2, 10, QLatin1Char('0'));
    }
    // The last ten are those of 3 May from 19:00 down to 10:00, and the day rule adds the newest
    // of 2 May and of 1 May. The week rule adds nothing, since the three days lie in one week.
    QStringList dozensLeft;
    for (int hour = 19; hour >= 10; --hour)
        dozensLeft << QStringLiteral("2024-05-03 %1:00").arg(hour);
    dozensLeft << "2024-05-02 19:00"
               << "2024-05-01 19:00";
    QTest::newRow("a dozen a day") << dozens << QList<int>{10, 7, 4} << dozensLeft;

    // The two days counted are 15 June and 20 May, the latest that have a backup. Of the two
    // backups on 20 May the later one stays.
    QTest::newRow("days without a backup do not count")
        << QStringList{"2024-05-01 09:00", "2024-05-10 09:00", "2024-05-20 09:00", "2024-05-20 10:00",
                       "2024-06-15 09:00"}
        << QList<int>{1, 2, 0} << QStringList{"2024-06-15 09:00", "2024-05-20 10:00"};

    QStringList daily;
    for (QDate d(2024, 4, 1); d <= QDate(2024, 5, 5); d = d.addDays(1))
        daily << d.toString("yyyy-MM-dd") + " 12:00";
    // The rules overlap instead of adding up: 5 May counts as newest, as a day and as a week. Two
    // newest give 5 and 4 May, three days add 3 May, and four weeks add the Sundays 28, 21 and 14
    // April.
    QTest::newRow("five weeks of daily backups")
        << daily << QList<int>{2, 3, 4}
        << QStringList{"2024-05-05 12:00", "2024-05-04 12:00", "2024-05-03 12:00",
                       "2024-04-28 12:00", "2024-04-21 12:00", "2024-04-14 12:00"};

    // Sunday 5 May and Monday 6 May are in two weeks.
    QTest::newRow("weeks begin on Monday")
        << QStringList{"2024-05-04 10:00", "2024-05-05 10:00", "2024-05-06 10:00"} << QList<int>{1, 0, 2}
        << QStringList{"2024-05-06 10:00", "2024-05-05 10:00"};
    // Monday 30 December 2024 begins the first week of 2025.
    QTest::newRow("a week across the new year")
        << QStringList{"2024-12-29 10:00", "2024-12-30 10:00", "2025-01-02 10:00"} << QList<int>{1, 0, 2}
        << QStringList{"2025-01-02 10:00", "2024-12-29 10:00"};
    QTest::newRow("the newest count alone")
        << QStringList{"2024-05-01 10:00", "2024-05-02 10:00", "2024-05-03 10:00"} << QList<int>{2, 0, 0}
        << QStringList{"2024-05-03 10:00", "2024-05-02 10:00"};
}

void TestBackups::rotationKeepsTheLastAndTheNewestOfEachDayAndWeek()
{
    QFETCH(QStringList, taken);
    QFETCH(QList<int>, retention);
    QFETCH(QStringList, left);
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm");
    const QString folder = backupFolder(m_file);
    auto db = openDataFile(m_file);
    // Each call rotates with the same retention, so a backup dropped early cannot come back later.
    // Taking them oldest first repeats the order in which they arise in use.
    for (const QString &when : taken)
        backups::backUp(*db, folder, backups::Retention(retention.at(0), retention.at(1), retention.at(2)),
                        QDateTime::fromString(when, format));
    QStringList found;
    for (const backups::Backup &b : backups::list(folder, m_file))
        found << b.taken.toString(format);
    QCOMPARE(found, left);
}

void TestBackups::rotationLeavesTheKeptCopyOfAFileThatDidNotOpen()
{
    const QString folder = backupFolder(m_file);
    QString backup;
    {
        auto db = openDataFile(m_file);
        backup = backups::backUp(*db, folder, 1, kMorning);
    }
    // The data file does not open, with a journal of its own; it is kept when a backup
    // replaces it.
    {
        QFile f(m_file);
        // ReadWrite keeps the file's length and replaces only its first 8192 bytes; WriteOnly
        // would empty it.
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.write(QByteArray(8192, '\x5a'));
        QFile journal(m_file + QStringLiteral("-journal"));
        QVERIFY(journal.open(QIODevice::WriteOnly));
        journal.write("journal");
    }
    const QString kept =
        backups::restoreUnopened(m_file, passwordOf(m_file), backup, folder, kMorning.addSecs(60));
    QVERIFY(QFileInfo::exists(kept + QStringLiteral("-journal")));

    auto db = openDataFile(m_file);
    const QString first = backups::backUp(*db, folder, 1, kMorning.addSecs(120));
    // A journal beside a backup goes with it.
    {
        QFile journal(first + QStringLiteral("-journal"));
        QVERIFY(journal.open(QIODevice::WriteOnly));
    }
    QString last;
    for (int i = 3; i < 6; ++i)
        last = backups::backUp(*db, folder, 1, kMorning.addSecs(60 * i));
    // Three files may remain: the kept copy, its journal and the backup made at 300 seconds. The
    // kept copy does not use up the count of 1, and the journal beside the 120-second backup has
    // to go with that backup.
    QStringList files = QDir(folder).entryList(QDir::Files);
    QStringList expected = {QFileInfo(kept).fileName(), QFileInfo(kept).fileName() + "-journal",
                            QFileInfo(last).fileName()};
    files.sort();
    expected.sort();
    QCOMPARE(files, expected);
}

void TestBackups::twoBackupsInOneSecondBothKept()
{
    auto db = openDataFile(m_file);
    const QString first = backups::backUp(*db, backupFolder(m_file), 10, kMorning);
    // The names hold whole seconds, so this one must get a different name, and list() must still
    // put it first.
    const QString second = backups::backUp(*db, backupFolder(m_file), 10, kMorning);
    QVERIFY(first != second);
    const QList<backups::Backup> all = backups::list(backupFolder(m_file), m_file);
    QCOMPARE(all.size(), 2);
    QCOMPARE(all.first().path, second);
}

void TestBackups::backupLeavesNothingWhenItFails()
{
    auto db = openDataFile(m_file);
    // A folder that cannot be made: a file stands in its way.
    const QString blocked = m_dir->path("blocked");
    {
        QFile f(blocked);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY_THROWS_EXCEPTION(DataError, backups::backUp(*db, blocked + "/copies", 10, kMorning));

    // Inside a transaction of this connection the file is not consistent on disk.
    const QString folder = backupFolder(m_file);
    db->beginTransaction();
    QVERIFY_THROWS_EXCEPTION(DataError, backups::backUp(*db, folder, 10, kMorning));
    db->rollback();
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    // A partial copy left by a crash is removed by the next backup and never listed.
    {
        QFile f(QDir(folder).filePath("qelvar-20240101-000000.dat.part"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("half");
    }
    QVERIFY(backups::list(folder, m_file).isEmpty());
    backups::backUp(*db, folder, 10, kMorning);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"qelvar-20240506-083000.dat"});
}

void TestBackups::backupWaitsOutAWriterAndFailsWhenItDoesNotFinish()
{
    auto db = openDataFile(m_file);
    // Another copy of the program in the middle of writing: the backup waits for the
    // lock and gives up after the busy timeout, instead of copying a half-written file.
    auto writer = openDataFile(m_file);
    // An exclusive lock keeps the other connection from reading as well, so backUp cannot start
    // its copy. The statement is written out because it has to name the kind of lock.
    writer->exec("BEGIN EXCLUSIVE");
    writer->exec("INSERT INTO 备忘录 (日期, 标题, 分组, 筛选) VALUES ('2024-03-01', '写了一半', 1, 0)");
    QVERIFY_THROWS_EXCEPTION(DataError, backups::backUp(*db, backupFolder(m_file), 10, kMorning));
    QVERIFY(backups::list(backupFolder(m_file), m_file).isEmpty());
    writer->rollback();
    // A writer that has not started committing does not stop the backup, and its
    // changes are not in it.
    writer->exec("BEGIN IMMEDIATE");
    // BEGIN IMMEDIATE reserves the write but lets others read until the commit, so backUp can copy
    // the old state.
    writer->exec("INSERT INTO 备忘录 (日期, 标题, 分组, 筛选) VALUES ('2024-03-01', '写了一半', 1, 0)");
    const QString path = backups::backUp(*db, backupFolder(m_file), 10, kMorning);
    writer->commit();
    const backups::Contents contents = backups::inspect(path, passwordOf(m_file));
    QVERIFY(contents.opens);
    // The sample has three memos; the uncommitted one would make four.
    QCOMPARE(contents.counts.first(), 3);
}

void TestBackups::takenOnADay()
{
    auto db = openDataFile(m_file);
    QVERIFY(!backups::takenOn(backupFolder(m_file), m_file, kMorning.date()));
    backups::backUp(*db, backupFolder(m_file), 10, kMorning);
    QVERIFY(backups::takenOn(backupFolder(m_file), m_file, kMorning.date()));
    QVERIFY(!backups::takenOn(backupFolder(m_file), m_file, kMorning.date().addDays(1)));
}

void TestBackups::automaticBackupOnlyWhenTheFileChanged_data()
{
    // The first column names what happens between the first backup and the automatic one, the
    // second whether a new backup has to result.
    QTest::addColumn<QString>("since");
    QTest::addColumn<bool>("taken");
    QTest::newRow("nothing") << "nothing" << false;
    QTest::newRow("no backup yet") << "no backup" << true;
    QTest::newRow("a memo added") << "memo" << true;
    QTest::newRow("a read, a transaction rolled back") << "read" << false;
    QTest::newRow("compacted") << "compacted" << true;
    QTest::newRow("an older backup restored") << "restored" << true;
    QTest::newRow("only the kept copy of a damaged file") << "kept only" << true;
    QTest::newRow("the newest backup cut short") << "cut" << true;
}

void TestBackups::automaticBackupOnlyWhenTheFileChanged()
{
    QFETCH(QString, since);
    QFETCH(bool, taken);
    const QString folder = backupFolder(m_file);
    auto db = openDataFile(m_file);
    QString newest;
    if (since != "no backup")
        newest = backups::backUp(*db, folder, 100, kMorning);
    if (since == "memo") {
        addMemos(*db, 1);
    } else if (since == "read") {
        QCOMPARE(db->scalar("SELECT count(*) FROM 备忘录").toInt(), 3);
        db->beginTransaction();
        db->exec("DELETE FROM 备忘录");
        db->rollback();
    } else if (since == "compacted") {
        compaction::compactDataFile(*db, [&] { db->close(); });
        db = openDataFile(m_file);
    } else if (since == "restored") {
        addMemos(*db, 1);
        // The file as it was before is the newest backup now, the older one in its place.
        backups::restore(*db, passwordOf(m_file), newest, 100, kMorning.addSecs(30), [&] { db->close(); });
        db = openDataFile(m_file);
    } else if (since == "kept only") {
        // completeBaseName() cuts only the last suffix, so the name becomes
        // qelvar-20240506-083000-kept.dat. The copy is still in the folder, but no ordinary backup
        // is left to compare with.
        const QFileInfo info(newest);
        QVERIFY(QFile::rename(newest, info.dir().filePath(info.completeBaseName() + "-kept.dat")));
    } else if (since == "cut") {
        QFile f(newest);
        // Takes off the last 4096 bytes, so the newest backup no longer matches the data file,
        // although that has not changed.
        QVERIFY(f.resize(f.size() - 4096));
    }
    // Counted after the preparation, because some cases add or rename a backup. From here the
    // number may grow by one at most.
    const int before = int(backups::list(folder, m_file).size());
    const QString made = backups::backUpIfChanged(*db, folder, 100, kMorning.addSecs(60));
    QCOMPARE(!made.isEmpty(), taken);
    QCOMPARE(backups::list(folder, m_file).size(), before + (taken ? 1 : 0));
    if (taken)
        QCOMPARE(backups::list(folder, m_file).first().path, made);
}

void TestBackups::inspectTellsABackupThatDoesNotOpen_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("other key") << "key";
    QTest::newRow("cut short") << "truncate";
    QTest::newRow("bytes overwritten") << "overwrite";
    QTest::newRow("not a data file") << "text";
}

void TestBackups::inspectTellsABackupThatDoesNotOpen()
{
    QFETCH(QString, damage);
    auto db = openDataFile(m_file);
    const QString path = backups::backUp(*db, backupFolder(m_file), 10, kMorning);
    QString key = passwordOf(m_file);
    QFile f(path);
    if (damage == "key") {
        key = "another key";
    } else if (damage == "truncate") {
        // The first two pages: the schema reads, the tables do not.
        QVERIFY(f.resize(2 * 4096));
    } else if (damage == "overwrite") {
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.seek(0);
        f.write(QByteArray(8192, 'x'));
        f.close();
    } else {
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("just some text\n");
        f.close();
    }
    // inspect() has to report the failure in its result: an exception would end the case as
    // failed.
    const backups::Contents contents = backups::inspect(path, key);
    QVERIFY(!contents.opens);
    QVERIFY(!contents.error.isEmpty());
}

void TestBackups::restoreReplacesTheFileAndKeepsTheCurrentOne()
{
    auto db = openDataFile(m_file);
    const QString before = counts(*db);
    const QString backup = backups::backUp(*db, backupFolder(m_file), 10, kMorning);
    addMemos(*db, 7);
    const QString now = counts(*db);
    bool closed = false;
    // The restore does not close the connection by itself but calls back when it has to be closed;
    // the flag shows that it did.
    backups::restore(*db, passwordOf(m_file), backup, 10, kMorning.addSecs(60), [&] {
        closed = true;
        db->close();
    });
    QVERIFY(closed);
    QVERIFY(!QFileInfo::exists(paths::tempFilePath(m_file)));
    QCOMPARE(counts(*openDataFile(m_file)), before);
    // The file as it was is the newest backup now.
    const QList<backups::Backup> all = backups::list(backupFolder(m_file), m_file);
    QCOMPARE(all.size(), 2);
    QCOMPARE(counts(backups::inspect(all.first().path, passwordOf(m_file)).counts), now);
#ifndef Q_OS_WIN
    QCOMPARE(int(QFileInfo(m_file).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup)), 0);
#endif
}

void TestBackups::restoreOverAFileThatDoesNotOpenKeepsIt()
{
    QString backup;
    QString before;
    {
        auto db = openDataFile(m_file);
        before = counts(*db);
        backup = backups::backUp(*db, backupFolder(m_file), 10, kMorning);
    }
    // The file is damaged after the backup (its first pages overwritten), with a journal
    // of its own beside it.
    {
        QFile f(m_file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.write(QByteArray(8192, '\x5a'));
    }
    // Makes sure that the damage works before the restore is tried. The journal is written only
    // afterwards, so this failed opening cannot touch it.
    QVERIFY_THROWS_EXCEPTION(DataError, openDataFile(m_file));
    QFile journal(m_file + QStringLiteral("-journal"));
    QVERIFY(journal.open(QIODevice::WriteOnly));
    journal.write("journal");
    journal.close();
    const QByteArray damaged = [&] {
        QFile f(m_file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    const QString kept = backups::restoreUnopened(m_file, passwordOf(m_file), backup, backupFolder(m_file),
                                                  kMorning.addSecs(60));
    QCOMPARE(counts(*openDataFile(m_file)), before);
    QVERIFY(!QFileInfo::exists(paths::tempFilePath(m_file)));
    // Nothing of the damaged file is lost: it is in the backup folder, listed as a backup
    // that does not open, its journal beside it.
    QFile copy(kept);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QVERIFY(copy.readAll() == damaged);
    QVERIFY(QFileInfo::exists(kept + QStringLiteral("-journal")));
    // Left here, the old journal could be taken by SQLite for one of the restored file and be
    // played back into it.
    QVERIFY(!QFileInfo::exists(m_file + QStringLiteral("-journal")));
    const QList<backups::Backup> all = backups::list(backupFolder(m_file), m_file);
    QCOMPARE(all.size(), 2);
    QCOMPARE(all.first().path, kept);
    QVERIFY(!backups::inspect(kept, passwordOf(m_file)).opens);
}

void TestBackups::restoreOfTheOldestBackupSurvivesTheRotation()
{
    auto db = openDataFile(m_file);
    // With a count of 2, the backups at 0 and 1 seconds fill the folder, and the copy made at 2
    // seconds pushes out this one while it is being restored. The last two checks show that it is
    // gone and that its records are back all the same.
    const QString oldest = backups::backUp(*db, backupFolder(m_file), 2, kMorning);
    const QString before = counts(*db);
    addMemos(*db, 2);
    backups::backUp(*db, backupFolder(m_file), 2, kMorning.addSecs(1));
    addMemos(*db, 2);
    // Keeping the current file as a backup rotates the chosen one away; it is restored
    // all the same.
    backups::restore(*db, passwordOf(m_file), oldest, 2, kMorning.addSecs(2), [&] { db->close(); });
    QVERIFY(!QFileInfo::exists(oldest));
    QCOMPARE(counts(*openDataFile(m_file)), before);
}

void TestBackups::restoreRefusesABackupThatDoesNotOpen()
{
    auto db = openDataFile(m_file);
    const QString backup = backups::backUp(*db, backupFolder(m_file), 10, kMorning);
    {
        QFile f(backup);
        QVERIFY(f.resize(100));
    }
    addMemos(*db, 1);
    const QString now = counts(*db);
    bool closed = false;
    QVERIFY_THROWS_EXCEPTION(DataError, backups::restore(*db, passwordOf(m_file), backup, 10,
                                                         kMorning.addSecs(1), [&] { closed = true; }));
    // The backup is checked before the current state is given up: the connection was not closed,
    // the records are unchanged, and no copy of the current file was added.
    QVERIFY(!closed);
    QVERIFY(db->isOpen());
    QCOMPARE(counts(*db), now);
    QCOMPARE(backups::list(backupFolder(m_file), m_file).size(), 1);
}

void TestBackups::restoreKilledAtAnyMomentLeavesAFileThatOpens()
{
    // Two backups of different contents, large enough that a copy takes a while.
    QString first, second, firstCounts, secondCounts;
    {
        auto db = openDataFile(m_file);
        // The two states differ by 3000 memos, so the counts alone tell which backup the data file
        // came from.
        addMemos(*db, 3000);
        firstCounts = counts(*db);
        first = backups::backUp(*db, m_dir->path("kept"), 100, kMorning.addDays(-2));
        addMemos(*db, 3000);
        secondCounts = counts(*db);
        second = backups::backUp(*db, m_dir->path("kept"), 100, kMorning.addDays(-1));
    }
    QRandomGenerator random(20240506);
    qint64 oneRestore = 0;
    int restores = 0;
    for (int run = 0; run < 20; ++run) {
        ChildProgram child({kChildSwitch, m_file, first, second});
        // Waiting for the first restore keeps the child's start-up time out of the delay below.
        // The line end stops a later line such as restored 10 from matching.
        QVERIFY2(child.waitFor("restored 1\n"), child.out.constData());
        // Measured in the first run only. The minimum of 1 keeps a very fast restore from being
        // measured again in later runs.
        if (oneRestore == 0) {
            QElapsedTimer timer;
            timer.start();
            QVERIFY2(child.waitFor("restored 2\n"), child.out.constData());
            oneRestore = qMax<qint64>(timer.elapsed(), 1);
        }
        // The delay reaches up to one and a half restores: with 40 ms measured it is 0 to 60 ms.
        // The kill can thus land early or late in a restore, or in the one after it.
        QThread::msleep(random.bounded(oneRestore * 3 / 2 + 1));
        QVERIFY(child.kill());
        // A child that ended by itself with an error was not interrupted at all, so its message
        // fails the case.
        QVERIFY2(!child.out.contains("message"), child.out.constData());
        restores += int(child.out.count("restored"));
        // The data file is one of the two backups, whole, whatever the moment.
        const QString found = counts(*openDataFile(m_file));
        // A half-finished copy would either fail to open above or give other counts.
        QVERIFY2(found == firstCounts || found == secondCounts, qPrintable(found));
    }
    qInfo("%d restores finished in 20 interrupted runs", restores);
}

int main(int argc, char *argv[])
{
    // This has to come before the QCoreApplication below, because the child makes its own and a
    // process may have only one at a time. The five arguments are the program, the switch and
    // three paths.
    if (argc == 5 && QString::fromLocal8Bit(argv[1]) == kChildSwitch)
        return restoreInALoop(argc, argv);
    QCoreApplication app(argc, argv);
    TestBackups test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_backups.moc"
