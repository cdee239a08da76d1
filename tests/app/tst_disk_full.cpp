// A disk that fills up: the copies the program writes (backup, compaction, re-key, the
// restore's copy) fail with a message that says so in Chinese and leave the data file as
// it was; a save that cannot be written is told once.
#include "app/app_settings.h"
#include "app/backups.h"
#include "app/compaction.h"
#include "app/paths.h"
#include "bound/db_memo.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/table_view.h"
#include "support/test_support.h"
#include "support/window_test_support.h"
#include "ui/main_window.h"
#include "users/file_key.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sodium.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// The first backup is made at this fixed time, and the backup and restore rows pass the next day,
// so the two calls never carry the same moment.
const QDateTime kMorning(QDate(2024, 5, 6), QTime(8, 30, 0));

// A small file system of its own (tmpfs) at a folder, for as long as it lives. Mounting
// needs root; without it the tests that need one are skipped.
class SmallDisk {
public:
    SmallDisk(const QString &folder, qint64 bytes) : m_folder(folder)
    {
        // The folder has to exist before the mount, which needs a directory to attach to. A failed
        // mount is only recorded, so a caller must check mounted() before relying on the size
        // limit.
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        m_mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                            options.constData()) == 0;
    }
    ~SmallDisk()
    {
        // MNT_DETACH takes the mount out of the tree even while a file on it is still open, where
        // a plain unmount would fail as busy.
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    // A copy would unmount the same folder a second time from its own destructor.
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;
    bool mounted() const { return m_mounted; }

    // Takes the free space but `leave` bytes with a file of its own.
    bool fill(qint64 leave)
    {
        const QByteArray path = QFile::encodeName(QDir(m_folder).filePath(QStringLiteral("filler")));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'f');
        qint64 written = 0;
        for (;;) {
            // Near the end a write may be short, so the count adds what was really written. The
            // loop ends at the first write that stores nothing.
            const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
            if (n <= 0)
                break;
            written += n;
        }
        // errno is read before ftruncate and close, since either may overwrite it. An end for
        // another reason than a full disk makes fill() return false.
        const bool full = errno == ENOSPC;
        // Shortening the filler gives the space back: with 1048576 bytes written and 65536 to
        // leave, it is cut to 983040. If less than `leave` was written, the length stays at 0,
        // because ftruncate refuses a negative one.
        const bool ok = full && ::ftruncate(fd, std::max<qint64>(0, written - leave)) == 0;
        ::close(fd);
        return ok;
    }

private:
    QString m_folder;
    bool m_mounted = false;
};

QByteArray hashOf(const QString &path)
{
    // A file that cannot be opened gives an empty array, which never equals a real 32-byte hash.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

QString keyOf(const QString &dataFile)
{
    return AppSettings(dataFile).dataFilePassword();
}

void addMemos(Database &db, int count)
{
    // One transaction for all rows spares a commit per memo. In UTF-8 each text is 900 bytes, so
    // 800 memos bring about 720000 bytes into the file.
    db.beginTransaction();
    for (int i = 0; i < count; ++i)
        db.exec(QStringLiteral(
                    "INSERT INTO \"备忘录\" (\"标题\", \"内容\", \"分组\", \"筛选\") VALUES (?, ?, 1, 0)"),
                {QStringLiteral("备忘%1").arg(i), QString(300, QChar(u'文'))});
    db.commit();
}

using Operation = std::function<void(Database &db, const QString &backup)>;

} // namespace

// Lets a test data column hold an Operation and QFETCH take it out again. The macro specialises a
// Qt template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Operation)

class TestDiskFull : public QObject {
    Q_OBJECT

private slots:
    // Runs before every data row, as cleanup() runs after it, so the cheapest password hashing
    // applies during the tests only.
    void init() { filekey::setLimitsForTests(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN); }
    void cleanup() { filekey::restoreDefaultLimits(); }

    void copiesSayTheDiskIsFull_data();
    void copiesSayTheDiskIsFull();
    void saveOnAFullDiskIsToldOnce();
};

void TestDiskFull::copiesSayTheDiskIsFull_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<bool>("inBackupFolder");
    // The callable keeps a reference to the database, so it must not outlive it. The rows capture
    // this lambda by value because this function has returned by the time they run.
    const auto close = [](Database &db) { return [&db] { db.close(); }; };
    QTest::newRow("backup") << Operation([](Database &db, const QString &backup) {
        backups::backUp(db, QFileInfo(backup).absolutePath(), 10, kMorning.addDays(1));
    }) << true;
    QTest::newRow("compaction") << Operation([close](Database &db, const QString &) {
        compaction::compactDataFile(db, close(db));
    }) << false;
    QTest::newRow("re-key") << Operation([close](Database &db, const QString &) {
        compaction::rekeyDataFile(db, filekey::keyFor(QStringLiteral("pw"), filekey::newSalt()), {},
                                  close(db));
    }) << false;
    // The only row that reads the earlier backup's contents; the backup row uses just its folder.
    QTest::newRow("restore") << Operation([close](Database &db, const QString &backup) {
        backups::restore(db, keyOf(db.path()), backup, 10, kMorning.addDays(1), close(db));
    }) << false;
}

void TestDiskFull::copiesSayTheDiskIsFull()
{
    QFETCH(Operation, operation);
    QFETCH(bool, inBackupFolder);
    TestDir dir;
    // Declared after dir, so it is unmounted before the test folder is destroyed.
    SmallDisk disk(dir.path(QStringLiteral("disk")), 3 * 1024 * 1024);
    if (!disk.mounted())
        QSKIP("a small file system needs root");
    const QString file = dir.path(QStringLiteral("disk/qelvar.dat"));
    const QString folder = backups::folderFor(file, AppSettings(file));
    Database db;
    db.open(file, keyOf(file));
    addMemos(db, 800);
    // Made while there is still room, because the restore row needs a finished backup as its
    // source.
    const QString backup = backups::backUp(db, folder, 10, kMorning);
    // Room for the engine's own small writes, not for a copy of the file.
    QVERIFY(QFileInfo(file).size() > 256 * 1024);
    // The 64 KiB left are a quarter of the least size checked above, so no full copy can fit.
    QVERIFY(disk.fill(64 * 1024));
    const QByteArray before = hashOf(file);

    // Stays empty if the operation does not throw, and then the first check below fails.
    QString message;
    try {
        operation(db, backup);
    } catch (const DataError &e) {
        message = e.message();
    }
    // The folder the message must name: the backup folder for a backup, the data file's own for
    // the others. It is cut out again before the search for Latin letters, as the path contains
    // some itself.
    const QString written =
        QDir::toNativeSeparators(inBackupFolder ? folder : QFileInfo(file).absolutePath());
    QVERIFY2(message.startsWith(QStringLiteral("磁盘已满")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("文件夹 %1 ").arg(written)), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("数据文件没有改变")), qPrintable(message));
    // Nothing but the folder is in letters of the system's language.
    QVERIFY2(!QString(message).remove(written).contains(QRegularExpression(QStringLiteral("[A-Za-z]"))),
             qPrintable(message));
    // Closed before hashing, so that anything closing might write counts as a change too.
    db.close();
    QCOMPARE(hashOf(file), before);
    // The key is read from the settings again, so this also fails if the settings and the file no
    // longer agree on it.
    QVERIFY(engineOpens(file, keyOf(file)));
    QVERIFY(!QFileInfo::exists(paths::tempFilePath(file)));
    QCOMPARE(QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files), QStringList());
}

void TestDiskFull::saveOnAFullDiskIsToldOnce()
{
    TestDir dir;
    SmallDisk disk(dir.path(QStringLiteral("disk")), 2 * 1024 * 1024);
    if (!disk.mounted())
        QSKIP("a small file system needs root");
    const QString file = dir.path(QStringLiteral("disk/qelvar.dat"));
    seedDataFile(
        file,
        {{QStringLiteral(
            "INSERT INTO \"备忘录\" (\"标题\", \"内容\", \"分组\", \"筛选\") VALUES ('甲', '旧', 1, 0)")}});
    // Outlives the window in the block below, so a box shown while the window is destroyed still
    // finds it there.
    MessageBoxAnswerer boxes;
    {
        TForm_qvr w(file);
        QVERIFY(showOnPage(w, 0));
        // A new record typed; the disk fills meanwhile.
        w.findChild<QPushButton *>(QStringLiteral("Button_bwlzj"))->click();
        typeText(w.findChild<DBMemo *>(QStringLiteral("DBMemo_bwl_nr")), QStringLiteral("新的备忘"));
        // Filled only after the typing, so that opening the window and adding the record still had
        // room and the save is what meets the full disk.
        QVERIFY(disk.fill(0));
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("Button_bwlbc")), Qt::LeftButton);
        QVERIFY2(boxes.texts.size() == 1, qPrintable(boxes.texts.join(QLatin1Char('\n'))));
        QVERIFY2(boxes.texts.first().contains(QStringLiteral("磁盘已满")), qPrintable(boxes.texts.first()));
        // The edit is still there to be saved once there is room again.
        QVERIFY(w.view(QStringLiteral("ADOTable_bwl"))->isEditing());
        // Drops the unsaved record, so the window is not destroyed with an edit pending on a disk
        // that is still full.
        w.view(QStringLiteral("ADOTable_bwl"))->cancel();
    }
}

QTEST_MAIN(TestDiskFull)
#include "tst_disk_full.moc"
