// Re-keying the data file: the key texts made from a password, the copy that replaces the
// file, and a re-key killed at random moments.
#include "support/test_support.h"

#include "app/compaction.h"
#include "app/paths.h"
#include "data/data_error.h"
#include "data/database.h"
#include "users/credential.h"
#include "users/file_key.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <sodium.h>
#include <sqlite3.h>

namespace {

// A passphrase without the form that keyFor gives its texts, so isPasswordKey is false for it. The
// tests that re-key a file open it with this one first.
const QString plainKey = QStringLiteral("test passphrase");

// Works through a Database of its own that is gone on return, so the check leaves no connection on
// the file for the next child or re-key to meet.
QString userCredential(const QString &path, const QString &key)
{
    Database db;
    db.open(path, key);
    return db.scalar(QStringLiteral("SELECT \"密码\" FROM \"用户表\"")).toString();
}

// The child of the kill loop: re-keys the file between the two keys without end.
int rekeyForever(const QString &path, const QString &keyA, const QString &keyB)
{
    // init() lowers the limits in the test's process only. This child is a separate process that
    // does not run init(), so it has to set the same minimum itself.
    filekey::setLimitsForTests(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
    Database db;
    // An earlier round may have been killed on either side of the switch, so the file's key is
    // found by trying. Only keyA is tried: if neither key fits, the open below throws and the
    // child ends with 2.
    QString current = Database::keyOpens(path, keyA) ? keyA : keyB;
    try {
        db.open(path, current);
        // The parent waits for these lines through a pipe, where stdout is normally buffered in
        // blocks. Without the flush a line would sit in the buffer and be lost with the kill.
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        for (;;) {
            const QString next = current == keyA ? keyB : keyA;
            // The first function stores the credential of the new key in the copy, so the key and
            // the user's row change together. The second closes db, which is why db has to be
            // opened again with the new key before the next turn.
            compaction::rekeyDataFile(
                db, next,
                [&](Database &copy) {
                    copy.exec(QStringLiteral("UPDATE \"用户表\" SET \"密码\" = ?"), {makeCredential(next)});
                },
                [&db] { db.close(); });
            current = next;
            db.open(path, current);
            // Written only after the file has opened again with the new key, so each line the
            // parent counts stands for a finished re-key and a working open.
            std::fputs("rekeyed\n", stdout);
            std::fflush(stdout);
        }
    } catch (const DataError &e) {
        qWarning("%s", qPrintable(e.message()));
        return 2;
    }
}

// The child that crashes in the middle of a write: a transaction large enough to spill
// into the file, then a kill, which leaves the journal for the next opening to play back.
int crashInTransaction(const QString &path, const QString &key)
{
    Database db;
    db.open(path, key);
    // Eight pages of cache are far too few for the 400 rows of 2000 characters inserted below,
    // about 800,000 characters. SQLite therefore has to write changed pages into the file before
    // any commit, and it syncs the journal ahead of them.
    db.exec(QStringLiteral("PRAGMA cache_size = 8"));
    db.beginTransaction();
    for (int i = 0; i < 400; ++i)
        db.exec(QStringLiteral("INSERT INTO \"备忘录\" (\"标题\", \"内容\") VALUES (?, ?)"),
                {QStringLiteral("半途"), QString(2000, QLatin1Char('x'))});
    // SIGKILL cannot be handled, so no destructor gets to roll the transaction back. The parent
    // sees a crash and not an exit code; the return only completes the function.
    std::raise(SIGKILL);
    return 0;
}

} // namespace

// The tests that need a file make a TestDir of their own, so none relies on what another left
// behind.
class TestRekey : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this before each test function, and before each row of a data-driven one.
    // Password hashing is costly by design; libsodium's minimum limits keep the many keys made
    // here quick.
    void init() { filekey::setLimitsForTests(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN); }
    void cleanup() { filekey::restoreDefaultLimits(); }

    void keyTextCarriesTheSalt();
    void passwordMatches_data();
    void passwordMatches();
    void looksPasswordKeyed_data();
    void looksPasswordKeyed();
    void rekeyedFileOpensWithTheNewKeyOnly();
    void fileStartsWithTheSaltOfItsKey();
    void compactionKeepsThePasswordKey();
    void failedRekeyLeavesTheFile();
    void killedRekeyLeavesAFileThatOpens();
    void keyOpensAfterACrashedWrite_data();
    void keyOpensAfterACrashedWrite();
};

void TestRekey::keyTextCarriesTheSalt()
{
    const QByteArray salt = filekey::newSalt();
    QCOMPARE(salt.size(), filekey::saltBytes);
    const QString key = filekey::keyFor(QStringLiteral("秘密"), salt);
    QVERIFY(filekey::isPasswordKey(key));
    // 99 characters in all: 2 that open the text, 64, then 32 for the salt in hex, and 1 that
    // closes it. The salt part starts at index 66, and its 32 digits stand for 16 bytes.
    QCOMPARE(key.size(), 2 + 64 + 32 + 1);
    QCOMPARE(key.mid(2 + 64, 32), QString::fromLatin1(salt.toHex()));
    // The same password and salt give the same key; another salt another key.
    QCOMPARE(filekey::keyFor(QStringLiteral("秘密"), salt), key);
    QVERIFY(filekey::keyFor(QStringLiteral("秘密"), filekey::newSalt()) != key);
    QVERIFY(!filekey::isPasswordKey(plainKey));
    // A salt of the wrong length, here 5 bytes, is refused with an error and not padded.
    QVERIFY_THROWS_EXCEPTION(DataError, filekey::keyFor(QStringLiteral("x"), QByteArray("short")));
}

void TestRekey::passwordMatches_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("matches");
    QTest::newRow("the password") << QStringLiteral("秘密 word") << true;
    QTest::newRow("another") << QStringLiteral("秘密 Word") << false;
    QTest::newRow("empty") << QString() << false;
    // Together with the row of a changed capital, the trailing space shows that the comparison is
    // exact: nothing is trimmed and case counts.
    QTest::newRow("longer") << QStringLiteral("秘密 word ") << false;
}

void TestRekey::passwordMatches()
{
    QFETCH(QString, typed);
    QFETCH(bool, matches);
    // The salt is not kept here, so passwordMatches can only take it from the key text itself.
    const QString key = filekey::keyFor(QStringLiteral("秘密 word"), filekey::newSalt());
    QCOMPARE(filekey::passwordMatches(typed, key), matches);
    // The [data] password setting is no password key: nothing matches it.
    QVERIFY(!filekey::passwordMatches(plainKey, plainKey));
}

// A file passes only with both signs: a salt that newSalt made at its start and a length of whole
// pages. 16 + 4080 bytes are one page of 4096 and pass; 16 + 4000 have the salt but not the
// length, and 8192 equal bytes have the length but not the salt.
void TestRekey::looksPasswordKeyed_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("encrypted");
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("short") << QByteArray(100, 'x') << false;
    QTest::newRow("not whole pages") << QByteArray(4097, 'x') << false;
    // The length 16 is given so that the zero byte ending SQLite's header text is counted; without
    // it the array would stop at 15 bytes and the page would come out one short.
    QTest::newRow("plain SQLite") << QByteArray("SQLite format 3\0", 16) + QByteArray(4096 - 16, '\0')
                                  << false;
    QTest::newRow("noise of whole pages") << QByteArray(8192, '\x5a') << false;
    QTest::newRow("a salt of ours, whole pages")
        << filekey::newSalt() + QByteArray(4096 - 16, '\x5a') << true;
    QTest::newRow("a salt of ours, not whole pages")
        << filekey::newSalt() + QByteArray(4000, '\x5a') << false;
    QByteArray changed = filekey::newSalt();
    // Flips the lowest bit of the first byte. The row expects false, so a salt from newSalt has to
    // be recognisable and not just any 16 bytes.
    changed[0] = char(changed[0] ^ 1);
    QTest::newRow("a changed salt") << changed + QByteArray(4096 - 16, '\x5a') << false;
}

void TestRekey::looksPasswordKeyed()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, encrypted);
    TestDir dir;
    QFile file(dir.dataFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
    file.close();
    QCOMPARE(filekey::looksPasswordKeyed(dir.dataFile()), encrypted);
    // An empty file is an empty database to the engine; anything else here opens with no key.
    if (!contents.isEmpty())
        QVERIFY(!Database::keyOpens(dir.dataFile(), plainKey));
}

void TestRekey::rekeyedFileOpensWithTheNewKeyOnly()
{
    TestDir dir;
    const QString path = dir.dataFile();
    Database db;
    db.open(path, plainKey);
    db.exec(QStringLiteral("INSERT INTO \"备忘录\" (\"标题\") VALUES (?)"), {QStringLiteral("留下")});
    const QString key = filekey::keyFor(QStringLiteral("pw"), filekey::newSalt());
    const QString credential = makeCredential(QStringLiteral("pw"));
    compaction::rekeyDataFile(
        db, key,
        [&](Database &copy) {
            copy.exec(QStringLiteral("UPDATE \"用户表\" SET \"密码\" = ?"), {credential});
        },
        [&db] { db.close(); });

    // rekeyDataFile had db closed and did not open it again, so these checks open the file afresh.
    // The temporary file has to be gone as well.
    QVERIFY(!engineOpens(path, plainKey));
    QVERIFY(engineOpens(path, key));
    QVERIFY(filekey::looksPasswordKeyed(path));
    QVERIFY(!QFile::exists(paths::tempFilePath(path)));
    QCOMPARE(userCredential(path, key), credential);
    db.open(path, key);
    QCOMPARE(db.scalar(QStringLiteral("SELECT \"标题\" FROM \"备忘录\" WHERE \"标题\" = ?"),
                       {QStringLiteral("留下")})
                 .toString(),
             QStringLiteral("留下"));

    // And back to the plain key.
    compaction::rekeyDataFile(db, plainKey, {}, [&db] { db.close(); });
    QVERIFY(engineOpens(path, plainKey));
    QVERIFY(!engineOpens(path, key));
}

void TestRekey::fileStartsWithTheSaltOfItsKey()
{
    TestDir dir;
    const QString path = dir.dataFile();
    Database db;
    db.open(path, plainKey);
    const QByteArray salt = filekey::newSalt();
    const QString key = filekey::keyFor(QStringLiteral("pw"), salt);
    compaction::rekeyDataFile(db, key, {}, [&db] { db.close(); });
    QCOMPARE(filekey::readSalt(path), salt);
    // What the login does: the salt read from the file and the password give the key.
    QVERIFY(Database::keyOpens(path, filekey::keyFor(QStringLiteral("pw"), filekey::readSalt(path))));
    // The salt is the right one here and only the case of one letter differs, so the refusal comes
    // from the password alone.
    QVERIFY(!Database::keyOpens(path, filekey::keyFor(QStringLiteral("pW"), filekey::readSalt(path))));
}

void TestRekey::compactionKeepsThePasswordKey()
{
    TestDir dir;
    const QString path = dir.dataFile();
    Database db;
    db.open(path, plainKey);
    const QString key = filekey::keyFor(QStringLiteral("pw"), filekey::newSalt());
    compaction::rekeyDataFile(db, key, {}, [&db] { db.close(); });
    db.open(path, key);
    // compactDataFile is given no key, so the one db was opened with has to carry over to the
    // compacted file.
    compaction::compactDataFile(db, [&db] { db.close(); });
    QVERIFY(engineOpens(path, key));
    QVERIFY(!engineOpens(path, plainKey));
}

void TestRekey::failedRekeyLeavesTheFile()
{
    TestDir dir;
    const QString path = dir.dataFile();
    Database db;
    db.open(path, plainKey);
    const QString key = filekey::keyFor(QStringLiteral("pw"), filekey::newSalt());
    bool closed = false;
    // The statement names a table that does not exist, so the change to the copy throws. closed
    // must stay false: the original may be closed only after the copy has been changed without
    // error.
    QVERIFY_THROWS_EXCEPTION(
        DataError,
        compaction::rekeyDataFile(
            db, key, [](Database &copy) { copy.exec(QStringLiteral("UPDATE \"没有这个表\" SET x = 1")); },
            [&] { closed = true; }));
    QVERIFY(!closed);
    // The function passed above only sets a flag, so db is still open on the file and is closed
    // here before the keys are tried.
    db.close();
    QVERIFY(engineOpens(path, plainKey));
    QVERIFY(!QFile::exists(paths::tempFilePath(path)));
}

void TestRekey::killedRekeyLeavesAFileThatOpens()
{
    TestDir dir;
    const QString path = dir.dataFile();
    const QString keyA = plainKey;
    const QString keyB = filekey::keyFor(QStringLiteral("pw"), filekey::newSalt());
    {
        Database db;
        db.open(path, keyA);
        for (int i = 0; i < 200; ++i)
            db.exec(QStringLiteral("INSERT INTO \"备忘录\" (\"标题\", \"内容\") VALUES (?, ?)"),
                    {QString::number(i), QString(500, QLatin1Char('m'))});
    }
    // The global generator is seeded differently in each run, so the moments of the kills vary and
    // a failure need not come back in the same round.
    auto *random = QRandomGenerator::global();
    int endedOnB = 0;
    int rekeys = 0;
    for (int round = 0; round < 12; ++round) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--rekey-forever"), path, keyA, keyB});
        QVERIFY(child.waitForStarted());
        // Killed at a random moment after the file is open and 0, 1 or 2 re-keys have
        // finished, whatever the machine's speed: within a re-key or between two.
        const int waitFor = round % 3;
        QByteArray out;
        // waitForReadyRead gives false after 60 seconds without output or when the child ends. The
        // loop then stops and the two checks below fail, so the test does not hang.
        while ((!out.contains("ready\n") || out.count("rekeyed\n") < waitFor) &&
               child.waitForReadyRead(60000))
            out += child.readAllStandardOutput();
        QVERIFY(out.contains("ready\n"));
        QVERIFY(out.count("rekeyed\n") >= waitFor);
        QTest::qSleep(int(random->bounded(0, 400)));
        QCOMPARE(child.state(), QProcess::Running); // it stopped by itself: it failed
        child.kill();                               // SIGKILL
        QVERIFY(child.waitForFinished());
        // Lines written between the last read and the kill are still in the pipe, so they are
        // added before counting.
        rekeys += int((out + child.readAllStandardOutput()).count("rekeyed\n"));
        const bool a = engineOpens(path, keyA);
        const bool b = engineOpens(path, keyB);
        // Exactly one key must open the file. If neither did, the kill would have left a file that
        // nobody can open.
        QVERIFY2(a != b,
                 qPrintable(QStringLiteral("round %1: opens with A %2, with B %3").arg(round).arg(a).arg(b)));
        QCOMPARE(userCredential(path, a ? keyA : keyB).isEmpty(), false);
        if (b)
            ++endedOnB;
        // The records are all there whichever key the file has now.
        Database db;
        db.open(path, a ? keyA : keyB);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM \"备忘录\"")).toInt(), 200);
    }
    qInfo("%d re-keys finished, %d of 12 rounds ended on the password key", rekeys, endedOnB);
}

void TestRekey::keyOpensAfterACrashedWrite_data()
{
    QTest::addColumn<bool>("passwordKey");
    QTest::newRow("the setting's key") << false;
    QTest::newRow("a password's key") << true;
}

void TestRekey::keyOpensAfterACrashedWrite()
{
    QFETCH(bool, passwordKey);
    TestDir dir;
    const QString path = dir.dataFile();
    // The key the file has when the child gets it. The file is made with plainKey in both rows and
    // re-keyed below for the password row.
    const QString key = passwordKey ? filekey::keyFor(QStringLiteral("pw"), filekey::newSalt()) : plainKey;
    {
        Database db;
        db.open(path, plainKey);
        db.exec(QStringLiteral("INSERT INTO \"备忘录\" (\"标题\") VALUES (?)"), {QStringLiteral("留下")});
        if (passwordKey)
            compaction::rekeyDataFile(db, key, {}, [&db] { db.close(); });
    }
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--crash-in-transaction"), path, key});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    const QString journal = path + QStringLiteral("-journal");
    // A journal with content is the condition for the rest: without it the openings below would
    // have nothing to play back.
    QVERIFY(QFileInfo(journal).size() > 0);

    // What the start asks: the password is wanted for a password's key only.
    QCOMPARE(filekey::needsPassword(path, plainKey), passwordKey);
    // A wrong key is still wrong, and the right one opens whatever the order of the tries.
    QVERIFY(!Database::keyOpens(path, filekey::keyFor(QStringLiteral("pW"), filekey::newSalt())));
    QVERIFY(Database::keyOpens(path, key));
    QVERIFY(!QFileInfo(journal).isFile() || QFileInfo(journal).size() == 0);
    Database db;
    db.open(path, key);
    QCOMPARE(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    // Only the committed record may remain. A single row of the child's transaction that survived
    // would give "留下,半途".
    QCOMPARE(db.scalar(QStringLiteral("SELECT group_concat(\"标题\") FROM \"备忘录\"")).toString(),
             QStringLiteral("留下"));
}

// The test program is also its own child. The modes are looked for before QTest sees the
// arguments, and the count has to fit too: 4 is the program, the mode, a path and one key; 5 has a
// second key.
int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--crash-in-transaction") == 0) {
        QCoreApplication app(argc, argv);
        return crashInTransaction(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    if (argc == 5 && qstrcmp(argv[1], "--rekey-forever") == 0) {
        QCoreApplication app(argc, argv);
        return rekeyForever(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                            QString::fromLocal8Bit(argv[4]));
    }
    QCoreApplication app(argc, argv);
    TestRekey test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_rekey.moc"
