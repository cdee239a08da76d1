/*
 * Runs record imports against real data files and reads the results back with SQL, so what is
 * checked is what was stored and not only the counts returned. contact() and contactBatch() build
 * the input, importRecords() writes it, and query(), scalar() or count() look at the tables
 * afterwards. No state is shared between tests: each opens its own file in its own TestDir, so
 * they can run alone or in any order. The failure cases check that a DataError leaves no record of
 * the batch behind.
 */
#include "data/data_error.h"
#include "data/database.h"
#include "data/record_import.h"
#include "support/test_support.h"

#include <QtTest>

namespace {
const QString kKey = QStringLiteral("qplxtvoekranbucy");
const QString kContacts = QStringLiteral("通讯录");
const QString kContactGroups = QStringLiteral("通讯录分组");

ImportBatch::Record contact(const char *name, const char *mobile, const char *group = "")
{
    ImportBatch::Record r;
    r.groupName = QString::fromUtf8(group);
    r.values.insert(QStringLiteral("姓名"), QString::fromUtf8(name));
    // An empty mobile leaves the column out of the record altogether; the first test relies on
    // this when it expects NULL in the stored row.
    if (*mobile)
        r.values.insert(QStringLiteral("手机"), QString::fromUtf8(mobile));
    return r;
}

// Name and mobile together form the key, so two records with the same name but different numbers
// are both imported. The group argument applies to records whose groupName is empty.
ImportBatch contactBatch(QList<ImportBatch::Record> records, int group = 1)
{
    ImportBatch b;
    b.table = kContacts;
    b.groupTable = kContactGroups;
    b.keyColumns = {QStringLiteral("姓名"), QStringLiteral("手机")};
    b.defaultGroup = group;
    b.records = std::move(records);
    return b;
}

// A table name cannot be bound as an SQL parameter, so it is pasted in between quotes; pass only
// fixed names such as the constants above.
int count(Database &db, const QString &table)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)).toInt();
}
} // namespace

class TestRecordImport : public QObject {
    Q_OBJECT
private slots:
    void skipsDuplicatesOfStoredAndEarlierRecords()
    {
        // dir is declared before db so that it outlives it: locals are destroyed in reverse order.
        TestDir dir;
        Database db;
        db.open(dir.dataFile(), kKey);
        db.exec(QStringLiteral(
            "INSERT INTO \"通讯录\" (\"姓名\", \"手机\", \"分组\") VALUES ('张三', '138', 1)"));
        // No mobile is given here, nor in the 王五 record below. The two must still match, although
        // in SQL NULL = NULL is not true.
        db.exec(QStringLiteral("INSERT INTO \"通讯录\" (\"姓名\", \"分组\") VALUES ('王五', 1)"));

        const ImportCounts counts =
            importRecords(db, contactBatch({contact("张三", "138"), contact("张三", "139"),
                                            contact("李四", ""), contact("李四", ""), contact("王五", "")}));
        QCOMPARE(counts.added, 2);
        QCOMPARE(counts.skipped, 3); // 张三 138 and 王五 stored, the second 李四
        QVERIFY(counts.newGroups.isEmpty());
        const auto rows = db.query(
            QStringLiteral("SELECT \"姓名\", \"手机\", \"分组\", \"筛选\" FROM \"通讯录\" ORDER BY rowid"));
        QCOMPARE(rows.size(), 4);
        // Rows 0 and 1 were stored beforehand, so row 2 is the first one imported. Its group 1
        // comes from the batch default, and 筛选 is 0 although the record does not set it.
        QCOMPARE(rows.at(2), (QVariantList{QStringLiteral("张三"), QStringLiteral("139"), 1, 0}));
        QCOMPARE(rows.at(3).value(0).toString(), QStringLiteral("李四"));
        QVERIFY(rows.at(3).value(1).isNull());
    }

    void groupsAreFoundOrMadeByName()
    {
        TestDir dir;
        Database db;
        db.open(dir.dataFile(), kKey);
        db.exec(QStringLiteral("INSERT INTO \"通讯录分组\" (fz, \"分组\") VALUES (3, '同事')"));
        ImportBatch b =
            contactBatch({contact("a", "1", "同事"), contact("b", "2", "书签栏/开发"),
                          contact("c", "3", "全部"), contact("d", "4", "书签栏/开发"), contact("e", "5")},
                         -1);
        const ImportCounts counts = importRecords(db, b);
        QCOMPARE(counts.added, 5);
        // New groups are listed once each, in order of first use, though two records name 书签栏/开发.
        // The slash does not split the name. 全部 is already the name of an existing group, so the
        // imported one gets a suffix.
        QCOMPARE(counts.newGroups,
                 (QStringList{QStringLiteral("书签栏/开发"), QStringLiteral("全部（导入）")}));
        const auto rows =
            db.query(QStringLiteral("SELECT \"姓名\", \"分组\" FROM \"通讯录\" ORDER BY rowid"));
        QCOMPARE(rows.at(0).value(1).toInt(), 3);
        QCOMPARE(rows.at(1).value(1).toInt(), 2); // the lowest free number
        QCOMPARE(rows.at(2).value(1).toInt(), 4);
        QCOMPARE(rows.at(3).value(1).toInt(), 2);
        QCOMPARE(rows.at(4).value(1).toInt(), 1); // no group: 默认分组
        QCOMPARE(groupNames(db, kContactGroups).value(0), QStringLiteral("全部"));
    }

    void allOrNothingWhenGroupsRunOut()
    {
        TestDir dir;
        Database db;
        db.open(dir.dataFile(), kKey);
        // A new file already holds two groups, so these 254 rows make 256 and use up the numbers
        // to 255. Each group is named after its number, which lets record b find group "2" without
        // making one.
        for (int n = 2; n <= 255; ++n)
            db.exec(QStringLiteral("INSERT INTO \"通讯录分组\" (fz, \"分组\") VALUES (?, ?)"),
                    {n, QString::number(n)});
        // The first records go in before the one that needs a new group fails.
        ImportBatch b = contactBatch({contact("a", "1"), contact("b", "2", "2"), contact("c", "3", "新的")});
        try {
            importRecords(db, b);
            QFAIL("no error");
        } catch (const DataError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("什么也没有导入")), qPrintable(e.message()));
        }
        QCOMPARE(count(db, kContacts), 0);
        QCOMPARE(count(db, kContactGroups), 256);
        // The connection is usable afterwards.
        QCOMPARE(importRecords(db, contactBatch({contact("a", "1")})).added, 1);
    }

    void rejectsUnknownColumns()
    {
        TestDir dir;
        Database db;
        db.open(dir.dataFile(), kKey);
        ImportBatch::Record r = contact("a", "1");
        // Column names become part of the SQL text, and the quote in this one would end the
        // identifier early. It sits in the second record, so the count of 0 below also shows that
        // the first was not kept.
        r.values.insert(QStringLiteral("姓名\" TEXT); DROP TABLE \"通讯录"), QStringLiteral("x"));
        QVERIFY_THROWS_EXCEPTION(DataError, importRecords(db, contactBatch({contact("b", "2"), r})));
        QCOMPARE(count(db, kContacts), 0);
    }

    void selectsAGroupOrAll()
    {
        TestDir dir;
        Database db;
        db.open(dir.dataFile(), kKey);
        importRecords(db, contactBatch({contact("a", "1"), contact("b", "2", "乙"), contact("c", "3")}));
        const QStringList columns = {QStringLiteral("姓名"), QStringLiteral("分组")};
        QCOMPARE(selectRecords(db, kContacts, columns).size(), 3);
        // a and c took the default group 1, while b went to the new group 乙; without a group
        // argument all three come back.
        const auto one = selectRecords(db, kContacts, columns, 1);
        QCOMPARE(one.size(), 2);
        QCOMPARE(one.at(1).value(0).toString(), QStringLiteral("c"));
        QVERIFY_THROWS_EXCEPTION(DataError, selectRecords(db, kContacts, {QStringLiteral("nope")}));
    }

    // A record's values are kept packed until they are stored: any text comes out as it went
    // in, a value set again replaces the first, and values of other types keep their type.
    void recordValuesKeepEveryText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("separators") << QStringLiteral("a\x1F\x1E\x01b");
        // 70,001 UTF-16 units, more than a 16-bit length can hold. The different last character
        // shows up a cut at the end.
        QTest::newRow("longer than 65,535") << QString(70000, QLatin1Char('x')) + QStringLiteral("尾");
        QTest::newRow("empty") << QStringLiteral("");
        QTest::newRow("surrogates") << QStringLiteral("😀𠀀");
    }

    void recordValuesKeepEveryText()
    {
        QFETCH(QString, text);
        RecordValues v;
        v.insert(QStringLiteral("姓名"), QStringLiteral("first"));
        v.insert(QStringLiteral("其它"), text);
        v.insert(QStringLiteral("是否"), true);
        v.insert(QStringLiteral("姓名"), QStringLiteral("王"));
        QCOMPARE(v.value(QStringLiteral("其它")).toString(), text);
        QCOMPARE(v.value(QStringLiteral("姓名")).toString(), QStringLiteral("王"));
        QCOMPARE(v.value(QStringLiteral("是否")).typeId(), int(QMetaType::Bool));
        QVERIFY(!v.contains(QStringLiteral("手机")));
        QVERIFY(v.value(QStringLiteral("手机")).isNull());
        QStringList seen;
        v.forEach([&](QStringView column, const QVariant &) { seen << column.toString(); });
        // 姓名 was inserted first and again last, yet comes second: the order matches the character
        // codes (U+5176, U+59D3, U+662F), not the insertions.
        QCOMPARE(seen, (QStringList{QStringLiteral("其它"), QStringLiteral("姓名"), QStringLiteral("是否")}));

        TestDir dir;
        Database db;
        db.open(dir.dataFile(), kKey);
        ImportBatch::Record r = contact("王", "139");
        r.values.insert(QStringLiteral("其它"), text);
        QCOMPARE(importRecords(db, contactBatch({r})).added, 1);
        QCOMPARE(db.scalar(QStringLiteral("SELECT \"其它\" FROM \"通讯录\"")).toString(), text);
    }

    // A NUL in a file's text would end the text for the engine's text functions (a name
    // "张\0伟" shows as "张"); it is dropped, as it cannot be typed.
    void dropsNulCharacters_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored");
        const QChar nul(0);
        QTest::newRow("inside a name")
            << QStringLiteral("姓名") << QStringLiteral("张") + nul + QStringLiteral("伟")
            << QStringLiteral("张伟");
        QTest::newRow("at the end of a long text")
            << QStringLiteral("其它") << QStringLiteral("第一行\n第二行") + nul
            << QStringLiteral("第一行\n第二行");
        QTest::newRow("nothing but NULs") << QStringLiteral("备注") << QString(3, nul) << QString();
    }

    void dropsNulCharacters()
    {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, stored);
        TestDir dir;
        Database db;
        db.open(dir.dataFile(), kKey);
        ImportBatch::Record r = contact("王", "139");
        // For 姓名 this replaces the 王 set by contact(); for the other columns it adds a value.
        r.values.insert(column, value);
        QCOMPARE(importRecords(db, contactBatch({r})).added, 1);
        const QVariant got = db.scalar(QStringLiteral("SELECT \"%1\" FROM \"通讯录\"").arg(column));
        QCOMPARE(got.toString(), stored);
        // length() stops at a NUL, so a kept one in 张伟 would give 1 instead of 2. A trailing NUL
        // would not change it, so that row depends on the text comparison above. length() counts
        // characters and size() UTF-16 units; they agree only while the test texts have no
        // surrogate pairs.
        QCOMPARE(db.scalar(QStringLiteral("SELECT length(\"%1\") FROM \"通讯录\"").arg(column)).toInt(),
                 int(stored.size()));
    }

    // The duplicate check sees the name without its NUL.
    void aNameWithNulIsADuplicateOfTheNameWithout()
    {
        TestDir dir;
        Database db;
        db.open(dir.dataFile(), kKey);
        db.exec(QStringLiteral(
            "INSERT INTO \"通讯录\" (\"姓名\", \"手机\", \"分组\") VALUES ('张伟', '138', 1)"));
        ImportBatch::Record r = contact("", "138");
        // The name is set here because contact() takes a C string, which would end at the NUL.
        r.values.insert(QStringLiteral("姓名"), QStringLiteral("张") + QChar(0) + QStringLiteral("伟"));
        const ImportCounts counts = importRecords(db, contactBatch({r}));
        QCOMPARE(counts.added, 0);
        QCOMPARE(counts.skipped, 1);
    }
};

QTEST_GUILESS_MAIN(TestRecordImport)
#include "tst_record_import.moc"
