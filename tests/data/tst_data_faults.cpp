/*
 * Puts the data layer through files and texts that ordinary use can spoil, and checks what the
 * user is told and what stays unchanged. Helpers first build the file, through Database itself or
 * by changing its bytes or permissions; then a new connection meets it, and a refusal is caught as
 * a DataError whose text is examined. Where a file must not be writable, it is filled and its
 * connection closed before the permissions change, and its bytes are compared before and after.
 * Tests that open a file each make a folder object of their own, so no file passes from one to
 * another.
 */
#include "app/backups.h"
#include "app/compaction.h"
#include "app/paths.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/filter.h"
#include "data/schema.h"
#include "data/structure_check.h"
#include "data/table_view.h"
#include "support/test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>
#include <sqlite3.h>
#include <sys/stat.h>
#include <functional>
#include <thread>
#include <unistd.h>

// The data file under the faults of real use: older column types, a held file, damage,
// permissions, and filter texts at the edges.

namespace {

// Shared by Database and by rawValue's bare connection; with different keys rawValue could not
// read what Database wrote.
const QString kKey = QStringLiteral("qplxtvoekranbucy");


// The file readable, not writable, by the ordinary user of AsOrdinaryUser; its folder
// open to them for reading only.
bool makeReadOnlyForOthers(const QString &file)
{
    // The folder becomes 0705 and the file 0404. Without write permission on the folder, others
    // can neither create a journal beside the file nor rename another file over it; the owner
    // keeps it, so the folder can still be emptied.
    return QFile::setPermissions(QFileInfo(file).absolutePath(),
                                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                     QFileDevice::ReadOther | QFileDevice::ExeOther) &&
           QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadOther);
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int modeOf(const QString &path)
{
    // Only the nine permission bits remain, so a regular file's 0100640 becomes 0640. A file that
    // cannot be examined gives -1, which equals no mode.
    struct stat st{};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

QString declaredType(Database &db, const QString &table, const QString &column)
{
    // In a row of table_info, value 1 is the column's name and value 2 its declared type. A column
    // that is not there gives a null string, so a comparison with an expected type fails.
    for (const QVariantList &row : db.query(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table))) {
        if (row.value(1).toString() == column)
            return row.value(2).toString();
    }
    return {};
}

// A file as the landed program wrote it: its long-text columns declared MEMO, which the
// engine stores number-like text in as numbers.
void makeOlderFile(const QString &path, const QStringList &memoContents)
{
    // Starts from a file of today and exchanges two tables. MEMO matches none of SQLite's rules
    // for integer, text, blob or real types, so the column gets numeric affinity and '007' is
    // stored as the integer 7. The indexes of the dropped tables go with them.
    Database db;
    db.open(path, kKey);
    db.beginTransaction();
    db.exec(QStringLiteral("DROP TABLE \"备忘录\""));
    db.exec(QStringLiteral("CREATE TABLE \"备忘录\" (\"日期\" DATE, \"标题\" TEXT, \"内容\" MEMO, \"分组\" INTEGER, "
                           "\"筛选\" BOOLEAN)"));
    db.exec(QStringLiteral("DROP TABLE \"网站收藏\""));
    db.exec(QStringLiteral("CREATE TABLE \"网站收藏\" (\"网站\" TEXT, \"网址\" TEXT, \"备注\" MEMO, \"分组\" INTEGER, "
                           "\"筛选\" BOOLEAN, \"是否生成收藏夹\" BOOLEAN)"));
    // The ids are 10, 20, 30 and so on: with gaps, a rebuild that numbered the rows anew would
    // show, which ids 1, 2, 3 would hide.
    for (int i = 0; i < memoContents.size(); ++i)
        db.exec(QStringLiteral("INSERT INTO \"备忘录\" (rowid, \"标题\", \"内容\", \"分组\", \"筛选\") VALUES (?, ?, ?, 1, 0)"),
                {(i + 1) * 10, QStringLiteral("t%1").arg(i), memoContents.at(i)});
    db.commit();
}

// Rebuilds every table without the columns drop() names, as a file written before them
// has its tables (the engine here predates DROP COLUMN); indexes go with the old tables.
void withoutColumns(Database &db, const std::function<bool(const QString &, const QString &)> &drop)
{
    db.beginTransaction();
    // The list of tables is complete before the first one is dropped, so the loop does not walk a
    // schema that changes under it. Names starting with sqlite_ belong to the engine, which
    // refuses to drop them.
    for (const QVariantList &table :
         db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"))) {
        const QString name = table.value(0).toString();
        QStringList declarations;
        QStringList kept;
        bool dropsAny = false;
        for (const QVariantList &column : db.query(QStringLiteral("PRAGMA table_info(\"%1\")").arg(name))) {
            const QString columnName = column.value(1).toString();
            if (drop(name, columnName)) {
                dropsAny = true;
                continue;
            }
            // Only the name and the declared type go into the new table; defaults and constraints
            // are not carried over.
            declarations << QStringLiteral("\"%1\" %2").arg(columnName, column.value(2).toString());
            kept << QStringLiteral("\"%1\"").arg(columnName);
        }
        // A table that loses no column is left as it is, with its indexes.
        if (!dropsAny)
            continue;
        db.exec(QStringLiteral("CREATE TABLE \"older\" (%1)").arg(declarations.join(", ")));
        // The same column list fills both places, so values cannot land in another column, and
        // rowid is copied by name because the new table would otherwise number its rows itself.
        db.exec(QStringLiteral("INSERT INTO \"older\" (rowid, %1) SELECT rowid, %1 FROM \"%2\"").arg(kept.join(", "), name));
        db.exec(QStringLiteral("DROP TABLE \"%1\"").arg(name));
        // The rename also frees the name "older" for the next table of the loop.
        db.exec(QStringLiteral("ALTER TABLE \"older\" RENAME TO \"%1\"").arg(name));
    }
    db.commit();
}

// One value read through the bare engine, as the sqlcipher shell reads the file.
QByteArray rawValue(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    QByteArray value;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        const QByteArray key = kKey.toUtf8();
        // The key comes first, then the page size, and both before the statement, because the
        // engine decrypts the first page when it first reads and needs both for that.
        sqlite3_key(db, key.constData(), int(key.size()));
        sqlite3_exec(db, "PRAGMA cipher_page_size = 4096", nullptr, nullptr, nullptr);
        sqlite3_stmt *stmt = nullptr;
        // The engine's text is valid only until the statement is finalized; the assignment copies
        // it before that. A statement that fails or has no row leaves value empty.
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            value = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
    }
    // Runs after a failed open too, since sqlite3_open_v2 usually hands out a handle even then and
    // it has to be released.
    sqlite3_close(db);
    return value;
}

// Overwrites count bytes at offset with a pattern.
void damage(const QString &path, qint64 offset, int count)
{
    QFile f(path);
    // ReadWrite keeps the rest of the file, where WriteOnly alone would empty it. A failed check
    // ends only this helper, not the calling test, though the test is marked as failed.
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(offset));
    f.write(QByteArray(count, '\x5a'));
}

void fillMemos(const QString &path, int count)
{
    Database db;
    db.open(path, kKey);
    db.beginTransaction();
    // Each content is 300 characters of three bytes in UTF-8, so 400 rows hold 360,000 bytes of
    // it, well above the 163,840 that damagedFileIsRefusedAtOpen requires.
    for (int i = 0; i < count; ++i)
        db.exec(QStringLiteral("INSERT INTO \"备忘录\" (\"标题\", \"内容\", \"分组\", \"筛选\") VALUES (?, ?, 1, 0)"),
                {QStringLiteral("标题%1").arg(i), QString(300, QChar(u'文'))});
    db.commit();
}

} // namespace

class TestDataFaults : public QObject {
    Q_OBJECT

private slots:
    void freshFileKeepsNumberLikeText_data();
    void freshFileKeepsNumberLikeText();
    void olderFileIsMigratedOnOpen();
    void startWaitsOutAWriteLock();
    void damagedFileIsRefusedAtOpen_data();
    void damagedFileIsRefusedAtOpen();
    void readOnlyFileOpensForReading();
    void readOnlyOlderFileIsShownUpToDate();
    void readOnlyFileIsNeverReplaced();
    void engineErrorsInChineseNameTheFile();
    void freshFileIsPrivate();
    void compactionKeepsModeAndOwner();
    void deepFilterIsAnError_data();
    void deepFilterIsAnError();
    void nulIsRefusedAtTheEdges();
};

void TestDataFaults::freshFileKeepsNumberLikeText_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    const struct {
        const char *table, *column;
    } columns[] = {{"备忘录", "内容"},   {"葵花宝典", "内容"},     {"网站收藏", "备注"},
                   {"通讯录", "其它"},   {"通讯录", "家庭其它"},   {"通讯录", "公司其它"},
                   {"通讯录", "手机"},   {"用户表", "用户"},       {"初始化", "备忘录搜索内容"},
                   {"备忘录分组", "分组"}, {"通讯录", "邮编"}};
    for (const auto &c : columns)
        QTest::newRow(qPrintable(QStringLiteral("%1.%2").arg(QString::fromUtf8(c.table), QString::fromUtf8(c.column))))
            << QString::fromUtf8(c.table) << QString::fromUtf8(c.column);
}

void TestDataFaults::freshFileKeepsNumberLikeText()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    TestDir dir;
    Database db;
    db.open(dir.dataFile(), kKey);
    // A column with numeric affinity would rewrite several of these: '007' would come back as 7,
    // '1.10' as 1.1 and '1e3' as 1000.
    const QStringList texts{"007", "00852", "+86", "1.10", "1e3", " 7", "0x10", "-0"};
    for (const QString &text : texts) {
        // In an empty table min(rowid) is NULL and the update touches nothing, so the insert below
        // makes the row. Later texts, and tables that come with a row, go through the update.
        db.exec(QStringLiteral("UPDATE \"%1\" SET \"%2\" = ? WHERE rowid = (SELECT min(rowid) FROM \"%1\")")
                    .arg(table, column),
                {text});
        if (db.scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)).toInt() == 0) {
            db.exec(QStringLiteral("INSERT INTO \"%1\" (\"%2\") VALUES (?)").arg(table, column), {text});
        }
        // The storage type is compared together with the text: a value turned into a number would
        // read "integer:7" instead of "text:007".
        QCOMPARE(db.scalar(QStringLiteral("SELECT typeof(\"%2\") || ':' || \"%2\" FROM \"%1\" "
                                          "WHERE rowid = (SELECT min(rowid) FROM \"%1\")")
                               .arg(table, column))
                     .toString(),
                 QStringLiteral("text:") + text);
    }
}

void TestDataFaults::olderFileIsMigratedOnOpen()
{
    TestDir dir;
    const QString file = dir.dataFile();
    makeOlderFile(file, {"007", "1.10", "正文"});
    // The fixture is a file of the older kind: the engine itself turned the texts into
    // numbers.
    QCOMPARE(rawValue(file, "SELECT group_concat(typeof(\"内容\"), ',') FROM \"备忘录\""),
             QByteArray("integer,real,text"));
    Database db;
    db.open(file, kKey);
    QCOMPARE(declaredType(db, "备忘录", "内容"), QStringLiteral("TEXT"));
    QCOMPARE(declaredType(db, "网站收藏", "备注"), QStringLiteral("TEXT"));
    // Other columns keep their types; rows keep their ids and values as stored.
    QCOMPARE(declaredType(db, "备忘录", "分组"), QStringLiteral("INTEGER"));
    QCOMPARE(declaredType(db, "备忘录", "日期"), QStringLiteral("DATE"));
    const QList<QVariantList> rows =
        db.query(QStringLiteral("SELECT rowid, \"内容\", typeof(\"内容\") FROM \"备忘录\" ORDER BY rowid"));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).value(0).toLongLong(), 10);
    QCOMPARE(rows.at(2).value(0).toLongLong(), 30);
    // The zeros were lost when the older file stored the value, so the migration can only turn the
    // number 7 into the text '7'. It must not fail on such rows or leave them as numbers.
    QCOMPARE(rows.at(0).value(1).toString(), QStringLiteral("7"));
    QCOMPARE(rows.at(1).value(1).toString(), QStringLiteral("1.1"));
    QCOMPARE(rows.at(2).value(1).toString(), QStringLiteral("正文"));
    for (const QVariantList &row : rows)
        QCOMPARE(row.value(2).toString(), QStringLiteral("text"));
    // The indexes the rebuilt tables lost are there again.
    QVERIFY(db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='index' AND tbl_name='备忘录'"))
                .toInt() > 0);
    // New text keeps its form from now on.
    db.exec(QStringLiteral("UPDATE \"备忘录\" SET \"内容\" = '007' WHERE rowid = 10"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT \"内容\" FROM \"备忘录\" WHERE rowid = 10")).toString(),
             QStringLiteral("007"));
    QVERIFY(!db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name LIKE '%rebuilt%'")).toBool());
}

void TestDataFaults::startWaitsOutAWriteLock()
{
    TestDir dir;
    // The writer is another copy of the program: a connection of another thread, which
    // holds the file for a moment.
    QSemaphore held;
    // The connection is made inside the thread that uses it. Opening it also creates the data
    // file, so the main thread, which waits for the semaphore, finds a complete file.
    std::thread release([&] {
        Database holder;
        holder.open(dir.dataFile(), kKey);
        holder.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        holder.exec(QStringLiteral("INSERT INTO \"备忘录\" (\"标题\") VALUES ('held')"));
        // Released only once the exclusive lock is held and a row is written, so the second
        // opening starts while the file is locked. The lock then stays for about 400 ms.
        held.release();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        holder.commit();
    });
    held.acquire();
    Database second;
    QString error;
    try {
        second.open(dir.dataFile(), kKey);
    } catch (const DataError &e) {
        // The error is kept and checked after the join: leaving the test here would destroy a
        // running std::thread, which ends the whole process.
        error = e.message();
    }
    release.join();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The row was not yet committed when the second opening began, so reading it shows that this
    // connection sees the writer's finished work.
    QCOMPARE(second.scalar(QStringLiteral("SELECT \"标题\" FROM \"备忘录\"")).toString(), QStringLiteral("held"));
}

void TestDataFaults::damagedFileIsRefusedAtOpen_data()
{
    QTest::addColumn<QString>("how");
    // Tells whether the opening itself must refuse the file. The middle page gets past it and is
    // left to the background check; the sound file shows that neither reports damage without
    // cause.
    QTest::addColumn<bool>("atOpen");
    QTest::newRow("cut short") << "cut" << true;
    QTest::newRow("a damaged page in the middle") << "page" << false;
    QTest::newRow("sound") << "sound" << false;
}

void TestDataFaults::damagedFileIsRefusedAtOpen()
{
    QFETCH(QString, how);
    QFETCH(bool, atOpen);
    TestDir dir;
    const QString file = dir.dataFile();
    fillMemos(file, 400);
    const qint64 size = QFileInfo(file).size();
    QVERIFY(size > 40 * 4096);
    // Dividing first and multiplying again cuts at a page boundary: a file of 101 pages, 413,696
    // bytes, keeps 50 pages, 204,800 bytes. So whole pages are missing and no page is torn.
    if (how == "cut")
        QVERIFY(QFile::resize(file, size / 2 / 4096 * 4096));
    else if (how == "page")
        damage(file, (size / 4096 / 2) * 4096 + 100, 16);
    Database db;
    QString atOpenError;
    try {
        db.open(file, kKey);
    } catch (const DataError &e) {
        atOpenError = e.message();
    }
    QCOMPARE(!atOpenError.isEmpty(), atOpen);
    // The whole check finds what the opening's few pages did not.
    BackgroundStructureCheck check(file, kKey);
    // The spies are connected before start(), so no early signal is missed. The check runs for the
    // cut file too and has to finish there as well.
    QSignalSpy damaged(&check, &BackgroundStructureCheck::damaged);
    QSignalSpy finished(&check, &BackgroundStructureCheck::finished);
    check.start();
    QVERIFY(finished.wait(60000));
    // value() gives an empty text when no damage was signalled, so the test fails with its message
    // below instead of reading past the end of the list.
    const QString error = atOpen ? atOpenError : damaged.value(0).value(0).toString();
    if (how == "sound") {
        QCOMPARE(damaged.size(), 0);
        return;
    }
    QVERIFY2(!error.isEmpty(), "a damaged file went unnoticed");
    QVERIFY2(error.contains(file), qPrintable(error));
    QVERIFY2(error.contains("损坏") && error.contains("备份"), qPrintable(error));
}

void TestDataFaults::readOnlyFileOpensForReading()
{
    TestDir dir;
    const QString file = dir.dataFile();
    fillMemos(file, 3);
    QVERIFY(makeReadOnlyForOthers(file));
    const QByteArray before = fileBytes(file);
    {
        // The block ends before the bytes are compared, so anything written while closing would
        // count as well. The connection is declared after user and is therefore destroyed first.
        AsOrdinaryUser user;
        Database db;
        db.open(file, kKey);
        QVERIFY(db.isReadOnly());
        QVERIFY2(db.readOnlyReason().contains(file), qPrintable(db.readOnlyReason()));
        // The system's reason in the user's words, not the C library's English.
        QVERIFY2(db.readOnlyReason().contains(QStringLiteral("没有权限")), qPrintable(db.readOnlyReason()));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM \"备忘录\"")).toInt(), 3);

        TableView memos(&db, QStringLiteral("ADOTable_bwl"), QStringLiteral("备忘录"));
        memos.open();
        QString refused;
        try {
            memos.setField(QStringLiteral("标题"), QStringLiteral("改"));
        } catch (const DataError &e) {
            refused = e.message();
        }
        QVERIFY2(refused.contains(file) && refused.contains("不能修改"), qPrintable(refused));
        // The refused setField must leave the view browsing; an edit left open would have to be
        // posted or cancelled although it can never be saved.
        QVERIFY(!memos.isEditing());
        QVERIFY_THROWS_EXCEPTION(DataError, memos.insert());

        // The window's own state still changes, in memory only.
        TableView settings(&db, QStringLiteral("ADOTable_chshh"), QStringLiteral("初始化"));
        // Needed before setField: without it a view on a read-only file refuses the edit, as the
        // memos view above does.
        settings.setKeepsEditsWhenReadOnly(true);
        settings.open();
        settings.setField(QStringLiteral("备忘录搜索内容"), QStringLiteral("找"));
        settings.post();
        QCOMPARE(settings.field(QStringLiteral("备忘录搜索内容")).toString(), QStringLiteral("找"));
        // The engine's own refusal is in words the user reads.
        QString engine;
        try {
            // Goes past the view's own check straight to the engine, so the message has to be made
            // from SQLite's error; its English text stays in it beside the Chinese.
            db.exec(QStringLiteral("DELETE FROM \"备忘录\""));
        } catch (const DataError &e) {
            engine = e.message();
        }
        QVERIFY2(engine.contains(file) && engine.contains("只读") &&
                     engine.contains("attempt to write a readonly database"),
                 qPrintable(engine));
    }
    QVERIFY(fileBytes(file) == before);
}

void TestDataFaults::readOnlyOlderFileIsShownUpToDate()
{
    TestDir dir;
    const QString file = dir.dataFile();
    {
        // Contacts in a file from before the 农历 column and the sort keys.
        Database db;
        db.open(file, kKey);
        for (const QString &name : {QStringLiteral("张伟"), QStringLiteral("李娜"), QStringLiteral("王芳")})
            db.exec(QStringLiteral("INSERT INTO \"通讯录\" (\"姓名\", \"分组\", \"筛选\") VALUES (?, 1, 0)"), {name});
        // Takes away the sort keys of every table but 农历 only from the contacts. The block then
        // closes the connection, so the file is complete before its permissions change and its
        // bytes are read.
        withoutColumns(db, [](const QString &table, const QString &column) {
            return column.endsWith(QStringLiteral("_排序键")) ||
                   (table == QStringLiteral("通讯录") && column == QStringLiteral("农历"));
        });
    }
    QVERIFY(makeReadOnlyForOthers(file));
    const QByteArray before = fileBytes(file);
    {
        AsOrdinaryUser user;
        Database db;
        db.open(file, kKey);
        QVERIFY(db.isReadOnly());
        // The file has neither 农历 nor the keys and its bytes must not change, so what the views
        // read below is not all taken from it. path() still has to name the file the user chose.
        QCOMPARE(db.path(), file);
        QVERIFY2(db.readOnlyReason().contains(file), qPrintable(db.readOnlyReason()));
        // The views read the columns of today and sort in pinyin order.
        TableView contacts(&db, QStringLiteral("ADOTable_txl"), QStringLiteral("通讯录"));
        contacts.setSort(QStringLiteral("姓名 ASC"));
        contacts.open();
        QStringList names;
        for (int row = 0; row < contacts.recordCount(); ++row) {
            contacts.moveTo(row);
            names << contacts.field(QStringLiteral("姓名")).toString();
            // The column was removed with its contents, so false is the value given to rows that
            // have none.
            QCOMPARE(contacts.field(QStringLiteral("农历")).toBool(), false);
        }
        QCOMPARE(names, QStringList({"李娜", "王芳", "张伟"}));
        QVERIFY_THROWS_EXCEPTION(DataError, contacts.insert());
        QVERIFY_THROWS_EXCEPTION(DataError, db.exec(QStringLiteral("DELETE FROM \"通讯录\"")));
    }
    QVERIFY(fileBytes(file) == before);
}

void TestDataFaults::readOnlyFileIsNeverReplaced()
{
    TestDir dir;
    const QString file = dir.dataFile();
    fillMemos(file, 2);
    const QString backupFolder = dir.path(QStringLiteral("backups"));
    QString backup;
    {
        Database db;
        db.open(file, kKey);
        // The backup is made while the file is still writable, so that restore has a real file to
        // work with and is refused only for the data file's sake.
        backup = backups::backUp(db, backupFolder, 5, QDateTime(QDate(2026, 1, 2), QTime(3, 4)));
    }
    // The file cannot be written: nothing may replace it, whatever its folder allows.
    QVERIFY(makeReadOnlyForOthers(file));
    const QByteArray before = fileBytes(file);
    AsOrdinaryUser user;
    Database db;
    db.open(file, kKey);
    QVERIFY(db.isReadOnly());
    // Each command gets a callback that would close the connection before the file is replaced. It
    // is the same connection for all of them, so each refusal must leave it usable for the next.
    const QList<std::pair<const char *, std::function<void()>>> commands = {
        {"restore", [&] { backups::restore(db, kKey, backup, 5, QDateTime::currentDateTime(), [&] { db.close(); }); }},
        {"compaction", [&] { compaction::compactDataFile(db, [&] { db.close(); }); }},
        {"re-key", [&] { compaction::rekeyDataFile(db, QStringLiteral("another"), {}, [&] { db.close(); }); }},
    };
    for (const auto &[name, command] : commands) {
        QString refused;
        try {
            command();
        } catch (const DataError &e) {
            refused = e.message();
        }
        QVERIFY2(refused.contains(file) && refused.contains(QStringLiteral("不能修改")),
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name), refused)));
        // Still open means the refusal came before the closing callback ran; a later one would
        // leave the user without an open file.
        QVERIFY(db.isOpen());
    }
    QVERIFY(fileBytes(file) == before);
    // No half-made replacement may stay beside the data file either.
    QVERIFY(!QFileInfo::exists(paths::tempFilePath(file)));
}

void TestDataFaults::engineErrorsInChineseNameTheFile()
{
    // A file whose folder went away while it was open: the next write cannot make its
    // journal.
    QTemporaryDir outer;
    // A folder inside the temporary one, so it can be removed while outer still exists and cleans
    // up after the test.
    const QString folder = outer.filePath("data");
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + "/qelvar.dat";
    Database db;
    db.open(file, kKey);
    // On Unix the connection keeps its open file although the name is gone, so the failure appears
    // only with the next write.
    QVERIFY(QDir(folder).removeRecursively());
    QString error;
    try {
        db.exec(QStringLiteral("INSERT INTO \"备忘录\" (\"标题\") VALUES ('x')"));
    } catch (const DataError &e) {
        error = e.message();
    }
    QVERIFY(!error.isEmpty());
    QVERIFY2(error.contains(file), qPrintable(error));
    // Chinese first; the engine's own words only in brackets after it.
    const int bracket = error.indexOf(QStringLiteral("（"));
    // The index is -1 without a bracket and 0 when the message starts with one; both mean that no
    // Chinese text stands before the engine's words.
    QVERIFY2(bracket > 0, qPrintable(error));
    const QString before = error.left(bracket);
    QVERIFY2(!before.contains(QRegularExpression("\\b(database|disk|error|unable|readonly)\\b")), qPrintable(error));
}

void TestDataFaults::freshFileIsPrivate()
{
    TestDir dir;
    // Under this mask a file created in the ordinary way gets 0666 without 022, that is 0644. The
    // expected 0600 can therefore only come from the program, not from the mask of whoever runs
    // the test.
    const mode_t old = ::umask(022);
    Database db;
    db.open(dir.dataFile(), kKey);
    ::umask(old);
    QCOMPARE(modeOf(dir.dataFile()), 0600);
}

void TestDataFaults::compactionKeepsModeAndOwner()
{
    TestDir dir;
    const QString file = dir.dataFile();
    fillMemos(file, 20);
    // Two modes, because a replacement that was simply made private would pass with 0600 alone.
    // 0640 has to be taken over from the old file: mask 022 does not yield it for a new one.
    for (const int mode : {0600, 0640}) {
        QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(mode)) == 0);
        // Taken anew in each round, since the round before has put another file, with another
        // inode, in this place.
        struct stat before{};
        QVERIFY(::stat(QFile::encodeName(file).constData(), &before) == 0);
        const mode_t old = ::umask(022);
        Database db;
        db.open(file, kKey);
        compaction::compactDataFile(db, [&db] { db.close(); });
        ::umask(old);
        struct stat after{};
        QVERIFY(::stat(QFile::encodeName(file).constData(), &after) == 0);
        QVERIFY(after.st_ino != before.st_ino); // the file was really replaced
        QCOMPARE(modeOf(file), mode);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
    }
}

void TestDataFaults::deepFilterIsAnError_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("accepted");
    const QString cmp = QStringLiteral("标题 = 'a'");
    // Nesting this deep would exhaust the stack of a parser that calls itself for each level, so
    // it has to be refused by a limit. The row with 50 levels keeps that limit from being set too
    // low for real filters.
    QTest::newRow("20,000 parentheses") << QString(20000, '(') + cmp + QString(20000, ')') << false;
    QTest::newRow("20,000 nots") << QStringLiteral("not ").repeated(20000) + cmp << false;
    // Without the closing half the text is wrong in two ways; the refusal must come as an ordinary
    // error here too.
    QTest::newRow("unclosed 20,000") << QString(20000, '(') + cmp << false;
    QTest::newRow("50 parentheses") << QString(50, '(') + cmp + QString(50, ')') << true;
}

void TestDataFaults::deepFilterIsAnError()
{
    QFETCH(QString, filter);
    QFETCH(bool, accepted);
    const TableDef *memos = schema::table(QStringLiteral("备忘录"));
    QString error;
    try {
        compileFilter(filter, *memos);
    } catch (const DataError &e) {
        error = e.message();
    }
    QCOMPARE(error.isEmpty(), accepted);
    // The filters run to 20,000 characters and more, so a message that quoted one whole would fail
    // here. The accepted row passes with its empty text.
    QVERIFY(error.size() < 200);
}

void TestDataFaults::nulIsRefusedAtTheEdges()
{
    TestDir dir;
    Database db;
    db.open(dir.dataFile(), kKey);
    for (const char *title : {"甲", "乙"})
        db.exec(QStringLiteral("INSERT INTO \"备忘录\" (\"标题\", \"分组\", \"筛选\") VALUES (?, 1, 0)"),
                {QString::fromUtf8(title)});
    TableView memos(&db, QStringLiteral("ADOTable_bwl"), QStringLiteral("备忘录"));
    memos.open();
    // Built from a QChar, because in a C string literal the NUL would end the text and the filter
    // would lose everything from there on.
    const QString nul(QChar(0));
    // A search for a NUL finds nothing it could silently match everything with.
    QVERIFY_THROWS_EXCEPTION(DataError, memos.setFilter(QStringLiteral("标题 like '%") + nul + "%'"));
    // The refused filter leaves the view as it was, still showing both records.
    QCOMPARE(memos.recordCount(), 2);
    QVERIFY_THROWS_EXCEPTION(DataError, memos.setField(QStringLiteral("标题"), QStringLiteral("甲") + nul + "x"));
    QVERIFY(!memos.isEditing());
    // Asks the table itself, so a title that was cut or written in spite of the exception would
    // not be hidden by the view; instr finds a NUL anywhere in the text.
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM \"备忘录\" WHERE instr(\"标题\", char(0)) > 0")).toInt(),
             0);
}

QTEST_GUILESS_MAIN(TestDataFaults)
#include "tst_data_faults.moc"
