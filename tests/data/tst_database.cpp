/*
 * Exercises Database and Statement against real encrypted files, each test working in a TestDir of
 * its own so that no data passes between them. Most tests shape a file through one Database, let
 * it go out of scope or close it, then look at the result through a second opening. Two helpers
 * look at a file from outside: one opens it with the bare engine to learn its page size, the other
 * hashes it to show that a failed opening left it alone. Refusals are expected as DataError, and
 * the tests check the message text as well as the throw.
 */
#include "data/data_error.h"
#include "data/database.h"
#include "data/schema.h"
#include "support/test_support.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtTest>
#include <sqlite3.h>

namespace {
const QString kKey = QStringLiteral("qplxtvoekranbucy");

// Whether a keyed file reads with the given cipher page size, through the bare engine as
// the sqlcipher shell would open it.
bool readsWithPageSize(const QString &path, int pageSize)
{
    // Read-only mode keeps the probe from creating a missing file or changing the one under test.
    // The handle is closed on the failure path too, because the engine can hand one out even when
    // opening fails.
    sqlite3 *db = nullptr;
    const QByteArray native = QFile::encodeName(path);
    if (sqlite3_open_v2(native.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    // The order matters: the key first, then the page size, then the first read. Setting a key
    // checks nothing by itself. Only the SELECT makes the engine decrypt a page, so a wrong key or
    // page size shows up there. The result is also false for a readable file without this table.
    const QByteArray key = kKey.toUtf8();
    sqlite3_key(db, key.constData(), int(key.size()));
    const QByteArray pragma = "PRAGMA cipher_page_size = " + QByteArray::number(pageSize);
    sqlite3_exec(db, pragma.constData(), nullptr, nullptr, nullptr);
    const bool ok =
        sqlite3_exec(db, "SELECT count(*) FROM \"通讯录\"", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    // A file that can't be opened gives an empty array, which never equals the 32-byte digest of a
    // readable one.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}
} // namespace

class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    void freshFileHasTablesAndFirstRows()
    {
        TestDir dir;
        Database db;
        db.open(dir.dataFile(), kKey);
        QVERIFY(QFile::exists(dir.dataFile()));
        const QStringList names = {"用户表",       "初始化",       "备忘录",     "通讯录",
                                   "葵花宝典",     "网站收藏",     "备忘录分组", "通讯录分组",
                                   "葵花宝典分组", "网站收藏分组", "同步账户",   "同步名片"};
        // The total and the name-by-name check work together: twelve tables in all, and each of
        // twelve different names found once, leaves no room for an extra table. A new table in the
        // schema must therefore be added to the list.
        QCOMPARE(db.scalar("SELECT count(*) FROM sqlite_master WHERE type='table'").toInt(), names.size());
        for (const QString &t : names)
            QCOMPARE(
                db.scalar("SELECT count(*) FROM sqlite_master WHERE type='table' AND name=?", {t}).toInt(),
                1);
        for (const char *g : {"备忘录分组", "通讯录分组", "葵花宝典分组", "网站收藏分组"}) {
            // A table name can't be bound as a parameter, so it is put into the SQL text, in
            // quotes.
            const auto rows = db.query(
                QStringLiteral("SELECT fz, 分组 FROM \"%1\" ORDER BY rowid").arg(QString::fromUtf8(g)));
            QCOMPARE(rows.size(), 2);
            QCOMPARE(rows[0][0].toInt(), 0);
            QCOMPARE(rows[0][1].toString(), QStringLiteral("全部"));
            QCOMPARE(rows[1][0].toInt(), 1);
            QCOMPARE(rows[1][1].toString(), QStringLiteral("默认分组"));
        }
        const auto s =
            db.query("SELECT left, top, width, height, 活动窗口, 通讯录活动窗口, 自动换行, 最前面, Charset, "
                     "Color, Name, Pitch, Size, fsBold, 备忘录索引, 通讯录索引, 葵花宝典索引, 网站收藏索引, "
                     "备忘录分组, 通讯录搜索字段, 通讯录搜索内容, 网站收藏指针 FROM 初始化");
        QCOMPARE(s.size(), 1);
        // The values follow the column order of the SELECT above, not that of the table, so a
        // column added to one list needs its value at the same place in the other.
        const QVariantList expected = {
            241,        94,         965,           736,        1,           0,      1,
            0,          134,        -2147483640LL, "Fixedsys", "fpDefault", 12,     "",
            "日期 ASC", "姓名 ASC", "标题 ASC",    "网站 ASC", 1,           "综合", "",
            0};
        // Both sides are compared as text, so the storage type is not tested: a column holding the
        // number 241 and one holding the text "241" both pass, and NULL passes as an empty string.
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(s[0][i].toString(), expected[i].toString());
        const auto u = db.query("SELECT 用户, 密码 FROM 用户表");
        QCOMPARE(u.size(), 1);
        QCOMPARE(u[0][0].toString(), QStringLiteral("用户"));
        // Only the length of the stored value is fixed here, not its content.
        QCOMPARE(u[0][1].toString().size(), 20);
    }

    void reopensWithSameKey()
    {
        TestDir dir;
        {
            // The inner scope destroys the first connection, so the row must come from the file
            // and not from a connection still open.
            Database db;
            db.open(dir.dataFile(), kKey);
            db.exec("INSERT INTO 备忘录 (标题) VALUES (?)", {"x"});
        }
        Database db;
        db.open(dir.dataFile(), kKey);
        QCOMPARE(db.scalar("SELECT 标题 FROM 备忘录").toString(), QStringLiteral("x"));
    }

    void freshFileHasFourKibPages()
    {
        TestDir dir;
        {
            Database db;
            db.open(dir.dataFile(), kKey);
        }
        QVERIFY(readsWithPageSize(dir.dataFile(), 4096));
        // The second probe shows that the first means something: a wrong page size really does
        // fail.
        QVERIFY(!readsWithPageSize(dir.dataFile(), 1024));
    }

    // Files written with the engine's default pages (every file before the page size was
    // ours) open as they stand; a compaction writes them with our pages.
    void fileWithDefaultPagesOpensAndCompactsToOurs()
    {
        TestDir dir;
        const QString older = dir.path("older.dat");
        {
            Database db;
            db.open(dir.dataFile(), kKey);
            db.exec("INSERT INTO 通讯录 (姓名) VALUES (?)", {"张三"});
            // ATTACH creates the second file under the same key. Its page size has to be set
            // before the export writes the first page, since it can't be changed in place
            // afterwards.
            db.exec("ATTACH DATABASE ? AS older KEY ?", {older, kKey});
            db.exec("PRAGMA older.cipher_page_size = 1024");
            // The export is a SELECT with a side effect: it copies the schema and rows of the main
            // database into the attached one. DETACH then closes that file before the probe reads
            // it.
            db.query("SELECT sqlcipher_export('older')");
            db.exec("DETACH DATABASE older");
        }
        QVERIFY(readsWithPageSize(older, 1024));
        Database db;
        db.open(older, kKey);
        QCOMPARE(db.scalar("SELECT 姓名 FROM 通讯录").toString(), QStringLiteral("张三"));
        // Writing must work on the 1024-byte pages as well as reading, and the compacted copy must
        // hold both the exported row and this one.
        db.exec("INSERT INTO 通讯录 (姓名) VALUES (?)", {"李四"});
        const QString copy = dir.path("older.da_");
        db.exportCompacted(copy);
        db.close();
        QVERIFY(readsWithPageSize(copy, 4096));
        db.open(copy, kKey);
        QCOMPARE(db.scalar("SELECT group_concat(姓名) FROM 通讯录").toString(), QStringLiteral("张三,李四"));
    }

    // An opening begun ahead is taken by the open() it fits and gives the same result as
    // an opening without it; one that does not fit is dropped.
    void openAheadGivesTheSameOpening_data()
    {
        // The file is given as a label because the temporary folder does not exist yet when the
        // rows are built. In these rows the outcome follows openKey alone: whatever was begun
        // ahead, the opening succeeds exactly when openKey is the right key.
        QTest::addColumn<QString>("aheadOn");
        QTest::addColumn<QString>("aheadKey");
        QTest::addColumn<QString>("openKey");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<bool>("opens");
        QTest::newRow("the same file and key") << "file" << kKey << kKey << 4096 << true;
        QTest::newRow("a file with the engine's default pages") << "file" << kKey << kKey << 1024 << true;
        QTest::newRow("begun with another key")
            << "file" << QStringLiteral("another") << kKey << 4096 << true;
        QTest::newRow("begun on another file") << "other" << kKey << kKey << 4096 << true;
        QTest::newRow("a wrong key both times")
            << "file" << QStringLiteral("another") << QStringLiteral("another") << 4096 << false;
        QTest::newRow("a wrong key when opening")
            << "file" << kKey << QStringLiteral("another") << 4096 << false;
    }
    void openAheadGivesTheSameOpening()
    {
        QFETCH(QString, aheadOn);
        QFETCH(QString, aheadKey);
        QFETCH(QString, openKey);
        QFETCH(int, pageSize);
        QFETCH(bool, opens);
        TestDir dir;
        const QString file = dir.dataFile();
        const QString other = dir.path("other.dat");
        {
            Database db;
            db.open(other, kKey);
            db.exec("INSERT INTO 通讯录 (姓名) VALUES (?)", {"李四"});
            db.exec("ATTACH DATABASE ? AS copy KEY ?", {file, kKey});
            db.exec(QStringLiteral("PRAGMA copy.cipher_page_size = %1").arg(pageSize));
            db.query("SELECT sqlcipher_export('copy')");
            db.exec("DETACH DATABASE copy");
            // The change comes after the export, so the two files differ: "file" holds 李四 and
            // "other" holds 王五. Reading 李四 later proves that an opening begun on the other file
            // was not used.
            db.exec("UPDATE 通讯录 SET 姓名 = ?", {"王五"});
        }
        QVERIFY(readsWithPageSize(file, pageSize));
        // Hashed before openAhead, so a write by the early opening would be noticed as well as one
        // by open().
        const QByteArray before = fileHash(file);

        Database db;
        db.openAhead(aheadOn == "file" ? file : other, aheadKey);
        try {
            db.open(file, openKey);
            QVERIFY(opens);
        } catch (const DataError &e) {
            QVERIFY2(!opens, qPrintable(e.message()));
            // The message must name the file being opened, even if the opening begun ahead was for
            // another one.
            QVERIFY2(e.message().contains(file) && e.message().contains("密码"), qPrintable(e.message()));
            QVERIFY(!db.isOpen());
            QCOMPARE(fileHash(file), before);
            return;
        }
        QVERIFY(!db.isReadOnly());
        QCOMPARE(db.scalar("SELECT 姓名 FROM 通讯录").toString(), QStringLiteral("李四"));
        db.exec("INSERT INTO 通讯录 (姓名) VALUES (?)", {"张三"});
        db.close();
        // This second opening has nothing begun ahead, so it shows that the insert reached the
        // file itself.
        db.open(file, kKey);
        // The inner ORDER BY feeds the rows in insertion order, which makes the joined text
        // predictable.
        QCOMPARE(
            db.scalar("SELECT group_concat(姓名) FROM (SELECT 姓名 FROM 通讯录 ORDER BY rowid)").toString(),
            QStringLiteral("李四,张三"));
    }

    // Begun ahead on a path where no file is yet: the opening makes the fresh file itself.
    void openAheadOfAFreshFile()
    {
        TestDir dir;
        Database db;
        db.openAhead(dir.dataFile(), kKey);
        db.open(dir.dataFile(), kKey);
        QCOMPARE(db.scalar("SELECT count(*) FROM 初始化").toInt(), 1);
        // Begun and never taken: dropped with the connection.
        Database unused;
        // The first connection still has this file open here. The test passes if the destructor
        // copes with an opening that no open() ever took.
        unused.openAhead(dir.dataFile(), kKey);
    }

    void fileIsEncrypted()
    {
        TestDir dir;
        {
            Database db;
            db.open(dir.dataFile(), kKey);
        }
        QFile f(dir.dataFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // A plain SQLite file starts with this text. The second check looks for a group name that
        // every fresh file stores, so readable content further in would be found too.
        QVERIFY(!bytes.startsWith("SQLite format 3"));
        QVERIFY(!bytes.contains(QStringLiteral("默认分组").toUtf8()));
    }

    // Every unusable file gives one error naming the path, and stays as it was.
    void badFilesFailNamingPath_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("wrong key") << "wrongkey"
                                   << "密码";
        // Expects the same word as a wrong key, because the engine can't tell undecryptable pages
        // from bytes that never were a database.
        QTest::newRow("not a database") << "garbage"
                                        << "密码";
        // A file of zero bytes is not treated like a missing one: a missing file is created with
        // its tables, while this one is refused and must stay empty.
        QTest::newRow("empty file") << "emptyfile"
                                    << "缺少数据表";
        QTest::newRow("missing column") << "nocolumn"
                                        << "备注";
        QTest::newRow("missing table") << "notable"
                                       << "网站收藏分组";
        QTest::newRow("two settings rows") << "tworows"
                                           << "初始化";
    }
    void badFilesFailNamingPath()
    {
        QFETCH(QString, kind);
        QFETCH(QString, mentions);
        TestDir dir;
        const QString path = dir.dataFile();
        QString key = kKey;
        if (kind == "garbage") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        } else if (kind == "emptyfile") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else {
            Database db;
            db.open(path, kKey);
            if (kind == "wrongkey")
                key = QStringLiteral("another");
            if (kind == "nocolumn") {
                db.exec("CREATE TABLE t2 AS SELECT 姓名 FROM 通讯录");
                db.exec("DROP TABLE 通讯录");
                // The table is back under its name but with one column, so a check of table names
                // alone would let it through.
                db.exec("CREATE TABLE 通讯录 (姓名 TEXT)");
            }
            if (kind == "notable")
                db.exec("DROP TABLE 网站收藏分组");
            // A fresh file already has one settings row, so this makes two.
            if (kind == "tworows")
                db.exec("INSERT INTO 初始化 (left) VALUES (1)");
        }
        // Taken once the file has its bad shape and the connection that made it is gone, so any
        // later difference comes from the failing open().
        const QByteArray before = fileHash(path);
        Database db;
        try {
            db.open(path, key);
            QFAIL("opened");
        } catch (const DataError &e) {
            QVERIFY2(e.message().contains(path), qPrintable(e.message()));
            QVERIFY2(e.message().contains(mentions), qPrintable(e.message()));
        }
        QVERIFY(!db.isOpen());
        QCOMPARE(fileHash(path), before);
    }

    void missingFolderFails()
    {
        TestDir dir;
        Database db;
        // open() creates a missing file but not the folders above it.
        QVERIFY_THROWS_EXCEPTION(DataError, db.open(dir.path("no/such/folder/q.dat"), kKey));
    }

    void compactedCopyOpensWithSameKeyAndIsSmaller_data()
    {
        QTest::addColumn<bool>("reopened");
        QTest::newRow("file made in this session") << false;
        // The compaction command runs on a file that existed when the program started.
        QTest::newRow("file opened as it stood") << true;
    }

    void compactedCopyOpensWithSameKeyAndIsSmaller()
    {
        QFETCH(bool, reopened);
        TestDir dir;
        Database db;
        db.open(dir.dataFile(), kKey);
        // One transaction around the 2000 inserts saves a commit for each row.
        db.beginTransaction();
        // Each text is 200 Chinese characters, about 600 bytes in UTF-8, so the rows add up to
        // more than a megabyte. The row number serves as the title, which lets the DELETE keep
        // just row 7.
        for (int i = 0; i < 2000; ++i)
            db.exec("INSERT INTO 备忘录 (标题, 内容) VALUES (?, ?)",
                    {QString::number(i), QString(200, QChar(0x4e00 + i % 50))});
        db.commit();
        db.exec("DELETE FROM 备忘录 WHERE 标题 <> '7'");
        if (reopened) {
            db.close();
            db.open(dir.dataFile(), kKey);
        }
        const QString copy = dir.path("qelvar.da_");
        db.exportCompacted(copy);
        // Deleting rows leaves their pages in the file as free space, while the copy receives only
        // live content, hence the smaller size.
        QVERIFY(QFileInfo(copy).size() < QFileInfo(dir.dataFile()).size());
        db.close();
        Database again;
        again.open(copy, kKey);
        QCOMPARE(again.scalar("SELECT 标题 FROM 备忘录").toString(), QStringLiteral("7"));
        // The group rows were never touched by the test, so this shows that the copy carries the
        // other tables too.
        QCOMPARE(again.scalar("SELECT count(*) FROM 备忘录分组").toInt(), 2);
    }

    void errorsCarryReadableText()
    {
        TestDir dir;
        Database db;
        db.open(dir.dataFile(), kKey);
        try {
            // The engine's own text names the missing table, and it must survive into the
            // DataError.
            db.exec("INSERT INTO nosuchtable VALUES (1)");
            QFAIL("no error");
        } catch (const DataError &e) {
            QVERIFY(e.message().contains("nosuchtable"));
        }
    }

    // A statement left after its first row, by a return or a throw, is reset: the table is
    // free for a change, and the same statement reads from the first row again.
    void statementLeftEarlyIsReset()
    {
        TestDir dir;
        Database db;
        db.open(dir.dataFile(), kKey);
        db.exec("CREATE TABLE t (x INTEGER)");
        db.exec("INSERT INTO t VALUES (1), (2), (3)");
        const QString sql = QStringLiteral("SELECT x FROM t ORDER BY x");
        try {
            Statement read(db, sql, {}, QStringLiteral("读取失败"));
            QVERIFY(read.next());
            // Thrown while the statement stands on row 1 of 3, so only the unwinding that destroys
            // it can end the read.
            throw DataError(QStringLiteral("stop"));
        } catch (const DataError &) {
        }
        {
            // The SQL text is the same as before. If the first use had not been reset, this read
            // would go on at 2 instead of starting at 1. The block then ends with row 3 unread,
            // which covers leaving without a throw.
            Statement read(db, sql, {}, QStringLiteral("读取失败"));
            QVERIFY(read.next());
            QCOMPARE(read.int64(0), qint64(1));
            QVERIFY(read.next());
            QCOMPARE(read.value(0), QVariant(qlonglong(2)));
        }
        // The engine refuses to drop a table while a SELECT on the same connection is unfinished,
        // so this succeeds only if both reads were ended.
        db.exec("DROP TABLE t");
        QCOMPARE(db.scalar("SELECT count(*) FROM sqlite_master WHERE name = 't'").toInt(), 0);
    }

    void statementFailureNamesWhatFailed()
    {
        TestDir dir;
        Database db;
        db.open(dir.dataFile(), kKey);
        db.exec("CREATE TABLE t (x INTEGER CHECK (x > 0))");
        try {
            Statement write(db, QStringLiteral("INSERT INTO t VALUES (?)"), {-1},
                            QStringLiteral("写入表 t 失败"));
            write.next();
            QFAIL("no error");
        } catch (const DataError &e) {
            // The message is the caller's text, a full-width colon, then the engine's reason,
            // which names the CHECK rule.
            QVERIFY2(e.message().startsWith(QStringLiteral("写入表 t 失败：")), qPrintable(e.message()));
            QVERIFY2(e.message().contains("CHECK"), qPrintable(e.message()));
        }
        // The connection stays usable after the failure. The rejected row used up no rowid, so the
        // first accepted row gets 1, and exec() reports one changed row.
        QCOMPARE(db.exec("INSERT INTO t VALUES (?)", {1}), 1);
        QCOMPARE(db.lastInsertRowId(), qint64(1));
    }
};

// Runs without a GUI application, so no display is needed. The moc include below it is required
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
