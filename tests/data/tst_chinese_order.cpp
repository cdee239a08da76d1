#include "data/chinese_order.h"
#include "data/database.h"
#include "data/schema.h"
#include "data/table_view.h"
#include "support/test_support.h"

#include <QCollator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>
#include <algorithm>
#include <sqlite3.h>

namespace {

const QString kKey = QStringLiteral("qplxtvoekranbucy");

// A connection as the sqlcipher shell makes it: the key and the page size, none of the
// program's functions, collations or triggers.
struct Shell {
    sqlite3 *db = nullptr;
    explicit Shell(const QString &path)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr);
        const QByteArray key = kKey.toUtf8();
        sqlite3_key(db, key.constData(), int(key.size()));
        exec("PRAGMA cipher_page_size = 4096");
    }
    ~Shell() { sqlite3_close(db); }
    // The error text, empty when the statement ran.
    QString exec(const QString &sql)
    {
        char *error = nullptr;
        const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
        const QString text = rc == SQLITE_OK ? QString() : QString::fromUtf8(error ? error : "error");
        sqlite3_free(error);
        return text;
    }
    QStringList column(const QString &sql)
    {
        QStringList out;
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
            return {QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db))};
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        return out;
    }
};

// A data file as the program wrote it before the sort keys: its tables and the
// case-blind sort indexes, with some contacts and memos.
void writeOlderFile(const QString &path, const QStringList &names)
{
    Shell shell(path);
    for (const QString &sql : schema::freshFileStatements())
        QCOMPARE(shell.exec(sql), QString());
    const QStringList oldIndexes{"CREATE INDEX ix_通讯录_group ON 通讯录 (分组)",
                                 "CREATE INDEX ix_通讯录_by_姓名 ON 通讯录 (姓名 COLLATE NOCASE)",
                                 "CREATE INDEX ix_通讯录_group_by_姓名 ON 通讯录 (分组, 姓名 COLLATE NOCASE)",
                                 "CREATE INDEX ix_备忘录_by_标题 ON 备忘录 (标题 COLLATE NOCASE)"};
    for (const QString &sql : oldIndexes)
        QCOMPARE(shell.exec(sql), QString());
    for (const QString &n : names) {
        QCOMPARE(shell.exec(QStringLiteral("INSERT INTO 通讯录 (姓名, 分组) VALUES ('%1', 1)").arg(n)),
                 QString());
        QCOMPARE(shell.exec(QStringLiteral("INSERT INTO 备忘录 (标题, 分组) VALUES ('%1', 1)").arg(n)),
                 QString());
    }
}

QStringList listed(TableView &v, const QString &column)
{
    QStringList out;
    for (int i = 0; i < v.recordCount(); ++i)
        out << v.displayValue(i, v.columnIndex(column)).toString();
    return out;
}

// Chinese, Latin, digits and an empty text.
const QStringList kMixedScripts{"张伟", "zoe", "Adam", "123",  "欧阳娜娜", "曾志伟", "单田芳",
                                "李娜", "",    "bob",  "王芳", "解缙",     "9号"};

QStringList collated(QStringList names)
{
    QCollator zh(QLocale(QLocale::Chinese, QLocale::China));
    std::stable_sort(names.begin(), names.end(), zh);
    return names;
}

} // namespace

// Text sorts in the Chinese collation's order, through stored keys the engine indexes.
class TestChineseOrder : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestDir> m_dir;

    // Opens the data file with the texts stored in column of v's table (one record each,
    // group 1), and v on it sorted by that column.
    void openSorted(Database &db, TableView &v, const QString &column, const QStringList &texts)
    {
        db.open(m_dir->dataFile(), kKey);
        for (const QString &text : texts)
            db.exec(QStringLiteral("INSERT INTO \"%1\" (\"%2\", 分组) VALUES (?, 1)").arg(v.tableName(), column),
                    {text});
        v.setSort(column + QStringLiteral(" ASC"));
        v.open();
    }

private slots:
    void init() { m_dir = std::make_unique<TestDir>(); }
    void cleanup() { m_dir.reset(); }

    void order_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("names by pinyin") << "通讯录"
                                         << "姓名" << QStringList{"张伟", "李娜", "欧阳娜娜", "王芳"}
                                         << QStringList{"李娜", "欧阳娜娜", "王芳", "张伟"};
        QTest::newRow("sites") << "网站收藏"
                               << "网站" << QStringList{"新浪网", "百度"} << QStringList{"百度", "新浪网"};
        QTest::newRow("memo titles") << "备忘录"
                                     << "标题" << QStringList{"周会", "安排", "北京"}
                                     << QStringList{"安排", "北京", "周会"};
        QTest::newRow("tips titles") << "葵花宝典"
                                     << "标题" << QStringList{"做饭", "养花"} << QStringList{"养花", "做饭"};
        // Not a sorted column of a title click: the collation in the query.
        QTest::newRow("other text column")
            << "通讯录"
            << "学校" << QStringList{"清华大学", "北京大学"} << QStringList{"北京大学", "清华大学"};
    }
    // The view's order is the Chinese collation's, both ways.
    void order()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, expected);
        Database db;
        db.open(m_dir->dataFile(), kKey);
        for (const QString &s : stored)
            db.exec(QStringLiteral("INSERT INTO \"%1\" (\"%2\", 分组) VALUES (?, 1)").arg(table, column),
                    {s});
        QCOMPARE(collated(stored), expected);
        TableView v(&db, QStringLiteral("v"), table);
        v.setSort(column + QStringLiteral(" ASC"));
        v.open();
        QCOMPARE(listed(v, column), expected);
        v.setSort(column + QStringLiteral(" DESC"));
        QStringList reversed = expected;
        std::reverse(reversed.begin(), reversed.end());
        QCOMPARE(listed(v, column), reversed);
        // The sort text keeps its form.
        QCOMPARE(v.sort(), column + QStringLiteral(" DESC"));
    }

    void mixedScriptsFollowTheCollation_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("memo titles") << "备忘录"
                                     << "标题" << collated(kMixedScripts);
        QTest::newRow("contact remarks") << "通讯录"
                                         << "备注" << collated(kMixedScripts);
        // The names read 单, 解 and 曾 as surnames: shàn, xiè, zēng.
        QTest::newRow("contact names")
            << "通讯录"
            << "姓名" << QStringList{"",     "123",    "9号",  "李娜", "欧阳娜娜", "单田芳", "王芳",
                                     "解缙", "曾志伟", "张伟", "Adam", "bob",      "zoe"};
    }
    // Chinese, Latin, digits and empty texts together, as ICU's Chinese collation orders
    // them; the same order in a group's view.
    void mixedScriptsFollowTheCollation()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QStringList, expected);
        Database db;
        TableView v(&db, QStringLiteral("v"), table);
        openSorted(db, v, column, kMixedScripts);
        QCOMPARE(listed(v, column), expected);
        v.setFilter(QStringLiteral("分组='1'"));
        QCOMPARE(listed(v, column), expected);
    }

    void namesSortByTheirSurnameReading_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("zēng after ze, before zhang")
            << "通讯录"
            << "姓名" << QStringList{"张伟", "曾小明", "李娜", "泽民", "蔡明"}
            << QStringList{"蔡明", "李娜", "泽民", "曾小明", "张伟"};
        QTest::newRow("shàn after deng, before shen")
            << "通讯录"
            << "姓名" << QStringList{"沈阳", "单田芳", "邓超", "孙俪"}
            << QStringList{"邓超", "单田芳", "沈阳", "孙俪"};
        QTest::newRow("traditional form")
            << "通讯录"
            << "姓名" << QStringList{"沈阳", "單田芳", "邓超"} << QStringList{"邓超", "單田芳", "沈阳"};
        QTest::newRow("compound surname yùchí after yú")
            << "通讯录"
            << "姓名" << QStringList{"于谦", "尉迟恭", "王芳", "杨幂"}
            << QStringList{"王芳", "杨幂", "于谦", "尉迟恭"};
        // 万俟 is mòqí: before 墨斯 (mò sī), not after it as a 俟 read sì would put it.
        QTest::newRow("compound surname mòqí before mòsī")
            << "通讯录"
            << "姓名" << QStringList{"墨斯", "万俟卨", "马云"} << QStringList{"马云", "万俟卨", "墨斯"};
        QTest::newRow("surname alone")
            << "通讯录"
            << "姓名" << QStringList{"张", "曾", "李"} << QStringList{"李", "曾", "张"};
        // The same reading: by the characters, the surname's own after.
        QTest::newRow("same reading, other characters")
            << "通讯录"
            << "姓名" << QStringList{"曾小明", "增小明", "增光"} << QStringList{"增光", "增小明", "曾小明"};
        // Only the names: other columns read every character by its common reading.
        QTest::newRow("contact remarks") << "通讯录"
                                         << "备注" << QStringList{"张家", "曾经的同学", "李家"}
                                         << QStringList{"曾经的同学", "李家", "张家"};
        QTest::newRow("memo titles") << "备忘录"
                                     << "标题" << QStringList{"张家", "曾经", "单位", "李家"}
                                     << QStringList{"曾经", "单位", "李家", "张家"};
    }
    // A person's name sorts with its surname read as a family name, both ways.
    void namesSortByTheirSurnameReading()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, expected);
        Database db;
        TableView v(&db, QStringLiteral("v"), table);
        openSorted(db, v, column, stored);
        QCOMPARE(listed(v, column), expected);
        v.setSort(column + QStringLiteral(" DESC"));
        QStringList reversed = expected;
        std::reverse(reversed.begin(), reversed.end());
        QCOMPARE(listed(v, column), reversed);
    }

    void ordinaryNamesKeepTheirKeys_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ownKey");
        QTest::newRow("single surname") << "李娜" << false;
        QTest::newRow("compound surname") << "欧阳娜娜" << false;
        QTest::newRow("polyphonic character later") << "李曾" << false;
        QTest::newRow("Latin") << "Zeng" << false;
        QTest::newRow("digits") << "110" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("polyphonic surname") << "曾小明" << true;
        QTest::newRow("polyphonic surname alone") << "曾" << true;
    }
    // Only a name starting with a surname of several readings has a key of its own; every
    // other name keeps the collation's key.
    void ordinaryNamesKeepTheirKeys()
    {
        QFETCH(QString, name);
        QFETCH(bool, ownKey);
        QCOMPARE(chinese_order::nameSortKey(name) != chinese_order::sortKey(name), ownKey);
    }

    // A file whose keys were made before names read their surnames gets the new keys when it
    // opens, as for another version of the collation.
    void keysOfThePreviousFormatAreComputedAgain()
    {
        QString version;
        {
            Database db;
            db.open(m_dir->dataFile(), kKey);
            for (const char *n : {"张伟", "曾小明", "李娜"})
                db.exec("INSERT INTO 通讯录 (姓名, 分组) VALUES (?, 1)", {QString::fromUtf8(n)});
            // The keys as the previous format made them: the collation's, for names too.
            db.exec("UPDATE 通讯录 SET 姓名_排序键 = qelvar_sort_key(姓名)");
            version = db.scalar("SELECT 排序规则 FROM 初始化").toString();
            QString previous = version;
            previous.replace(QRegularExpression(QStringLiteral(", \\d+$")), QStringLiteral(", 1"));
            QVERIFY2(previous != version, qPrintable(version));
            db.exec("UPDATE 初始化 SET 排序规则 = ?", {previous});
            TableView v(&db, QStringLiteral("v"), QStringLiteral("通讯录"));
            v.setSort(QStringLiteral("姓名 ASC"));
            v.open();
            QCOMPARE(listed(v, "姓名"), (QStringList{"曾小明", "李娜", "张伟"}));
        }
        Database db;
        db.open(m_dir->dataFile(), kKey);
        TableView v(&db, QStringLiteral("v"), QStringLiteral("通讯录"));
        v.setSort(QStringLiteral("姓名 ASC"));
        v.open();
        QCOMPARE(listed(v, "姓名"), (QStringList{"李娜", "曾小明", "张伟"}));
        QCOMPARE(db.scalar("SELECT 排序规则 FROM 初始化").toString(), version);
    }

    // Names changed through the view or by a statement of the program get new keys.
    void writesKeepTheKeys()
    {
        Database db;
        db.open(m_dir->dataFile(), kKey);
        for (const char *n : {"张伟", "李娜", "王芳"})
            db.exec("INSERT INTO 通讯录 (姓名, 分组) VALUES (?, 1)", {QString::fromUtf8(n)});
        TableView v(&db, QStringLiteral("v"), QStringLiteral("通讯录"));
        v.setSort(QStringLiteral("姓名 ASC"));
        v.open();
        QCOMPARE(listed(v, "姓名"), (QStringList{"李娜", "王芳", "张伟"}));
        v.last();
        v.setField(QStringLiteral("姓名"), QStringLiteral("艾伟"));
        v.post();
        v.insert();
        v.setField(QStringLiteral("姓名"), QStringLiteral("马丽"));
        v.post();
        db.exec("UPDATE 通讯录 SET 姓名 = '赵敏' WHERE 姓名 = '李娜'");
        v.refresh();
        QCOMPARE(listed(v, "姓名"), (QStringList{"艾伟", "马丽", "王芳", "赵敏"}));
        // A name emptied to NULL has no key and sorts first, as NULL did before.
        db.exec("UPDATE 通讯录 SET 姓名 = NULL WHERE 姓名 = '王芳'");
        v.refresh();
        QCOMPARE(listed(v, "姓名"), (QStringList{"", "艾伟", "马丽", "赵敏"}));
    }

    // A title click's sort, of all records or of a group, walks an index: no sort of the rows.
    void sortsUseAnIndex_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("order");
        QTest::newRow("all") << ""
                             << "姓名";
        QTest::newRow("all descending") << ""
                                        << "姓名 DESC";
        QTest::newRow("group") << "WHERE 分组 = 1"
                               << "备注";
        QTest::newRow("group descending") << "WHERE 分组 = 1"
                                          << "手机 DESC";
    }
    void sortsUseAnIndex()
    {
        QFETCH(QString, where);
        QFETCH(QString, order);
        Database db;
        db.open(m_dir->dataFile(), kKey);
        const QStringList parts = order.split(' ');
        const QString sql =
            QStringLiteral("EXPLAIN QUERY PLAN SELECT rowid FROM 通讯录 %1 ORDER BY \"%2\" %3, rowid")
                .arg(where, schema::sortKeyColumn(parts.first()), parts.value(1));
        QString plan;
        for (const QVariantList &row : db.query(sql))
            plan += row.last().toString() + QLatin1Char('\n');
        QVERIFY2(plan.contains(QStringLiteral("INDEX")), qPrintable(plan));
        // A descending walk may still order the ties by row id afterwards, but never the whole.
        QVERIFY2(!plan.contains(QStringLiteral("TEMP B-TREE FOR ORDER BY")), qPrintable(plan));
    }

    // A file written before the keys gets them, with their indexes, when it opens; the
    // case-blind indexes go. The shell still reads, counts and writes every table.
    void anOlderFileGetsItsKeysWhenItOpens()
    {
        const QStringList names{"张伟", "李娜", "欧阳娜娜", "王芳"};
        writeOlderFile(m_dir->dataFile(), names);
        QList<qint64> progress;
        chinese_order::setProgressHandler([&](qint64 done, qint64 total) {
            QVERIFY(done <= total);
            progress << done * 100 / total;
        });
        {
            Database db;
            db.open(m_dir->dataFile(), kKey);
            chinese_order::setProgressHandler({});
            QVERIFY(!progress.isEmpty());
            QCOMPARE(progress.last(), qint64(100));
            TableView v(&db, QStringLiteral("v"), QStringLiteral("通讯录"));
            v.setSort(QStringLiteral("姓名 ASC"));
            v.open();
            QCOMPARE(listed(v, "姓名"), (QStringList{"李娜", "欧阳娜娜", "王芳", "张伟"}));
            TableView memos(&db, QStringLiteral("m"), QStringLiteral("备忘录"));
            memos.setSort(QStringLiteral("标题 DESC"));
            memos.open();
            QCOMPARE(listed(memos, "标题"), (QStringList{"张伟", "王芳", "欧阳娜娜", "李娜"}));
            QStringList indexes;
            for (const QVariantList &row : db.query("SELECT name FROM sqlite_master WHERE type='index'"))
                indexes << row.at(0).toString();
            QVERIFY(!indexes.contains(QStringLiteral("ix_通讯录_by_姓名")));
            QVERIFY(!indexes.contains(QStringLiteral("ix_通讯录_group_by_姓名")));
            QVERIFY(indexes.contains(QStringLiteral("ix_通讯录_key_姓名")));
            QVERIFY(indexes.contains(QStringLiteral("ix_通讯录_group_key_姓名")));
        }
        // The second opening has nothing to do.
        progress.clear();
        chinese_order::setProgressHandler([&](qint64 done, qint64) { progress << done; });
        {
            Database db;
            db.open(m_dir->dataFile(), kKey);
        }
        chinese_order::setProgressHandler({});
        QVERIFY(progress.isEmpty());

        Shell shell(m_dir->dataFile());
        QCOMPARE(shell.column("SELECT 姓名 FROM 通讯录 ORDER BY rowid"), names);
        QCOMPARE(shell.column("SELECT count(*) FROM 通讯录"), QStringList{"4"});
        QCOMPARE(shell.column("SELECT count(*) FROM 备忘录 WHERE 标题 > ''"), QStringList{"4"});
        for (const TableDef &t : schema::tables())
            QVERIFY(!shell.column(QStringLiteral("SELECT * FROM \"%1\"").arg(t.name))
                         .value(0)
                         .startsWith("error"));
        QCOMPARE(shell.exec("INSERT INTO 通讯录 (姓名, 分组) VALUES ('安', 1)"), QString());
        QCOMPARE(shell.exec("UPDATE 通讯录 SET 姓名 = '白' WHERE 姓名 = '张伟'"), QString());
        QCOMPARE(shell.exec("DELETE FROM 通讯录 WHERE 姓名 = '李娜'"), QString());
        QCOMPARE(shell.column("PRAGMA integrity_check"), QStringList{"ok"});
    }

    // Keys of another collation version, or written by another program, are computed
    // again when the version in the settings row does not match.
    void keysAreComputedAgainWhenTheVersionChanges()
    {
        {
            Database db;
            db.open(m_dir->dataFile(), kKey);
            for (const char *n : {"张伟", "李娜"})
                db.exec("INSERT INTO 通讯录 (姓名, 分组) VALUES (?, 1)", {QString::fromUtf8(n)});
        }
        {
            // Another program renames without keys and leaves a version of its own.
            Shell shell(m_dir->dataFile());
            QCOMPARE(shell.exec("UPDATE 通讯录 SET 姓名 = '艾伟' WHERE 姓名 = '张伟'"), QString());
            QCOMPARE(shell.exec("UPDATE 初始化 SET 排序规则 = 'other'"), QString());
        }
        Database db;
        db.open(m_dir->dataFile(), kKey);
        TableView v(&db, QStringLiteral("v"), QStringLiteral("通讯录"));
        v.setSort(QStringLiteral("姓名 ASC"));
        v.open();
        QCOMPARE(listed(v, "姓名"), (QStringList{"艾伟", "李娜"}));
        QVERIFY(db.scalar("SELECT 排序规则 FROM 初始化").toString().startsWith(QStringLiteral("ICU ")));
    }

    // Rows another program inserted, or gave a name, without keys get them at the next
    // opening.
    void rowsWrittenWithoutKeysGetThemWhenTheFileOpens()
    {
        {
            Database db;
            db.open(m_dir->dataFile(), kKey);
            db.exec("INSERT INTO 通讯录 (姓名, 分组) VALUES ('张伟', 1)");
            db.exec("INSERT INTO 通讯录 (分组) VALUES (1)");
        }
        {
            Shell shell(m_dir->dataFile());
            QCOMPARE(shell.exec("INSERT INTO 通讯录 (姓名, 分组) VALUES ('李娜', 1)"), QString());
            QCOMPARE(shell.exec("UPDATE 通讯录 SET 姓名 = '王芳' WHERE 姓名 IS NULL"), QString());
            // The partial index finds exactly the rows without keys.
            QCOMPARE(shell.column("SELECT 姓名 FROM 通讯录 INDEXED BY ix_通讯录_nokey_姓名 "
                                  "WHERE 姓名_排序键 IS NULL AND 姓名 IS NOT NULL ORDER BY rowid"),
                     (QStringList{"王芳", "李娜"}));
        }
        Database db;
        db.open(m_dir->dataFile(), kKey);
        TableView v(&db, QStringLiteral("v"), QStringLiteral("通讯录"));
        v.setSort(QStringLiteral("姓名 ASC"));
        v.open();
        QCOMPARE(listed(v, "姓名"), (QStringList{"李娜", "王芳", "张伟"}));
    }

    void sortKeysCompareAsTheCollation()
    {
        const QStringList texts{"百度", "新浪网", "Apple", "apple", "123", "曾", "单", "欧阳", ""};
        for (const QString &a : texts) {
            for (const QString &b : texts) {
                const int byKey = chinese_order::sortKey(a).compare(chinese_order::sortKey(b));
                const int byCollation = chinese_order::compare(a, b);
                QCOMPARE(byKey < 0, byCollation < 0);
                QCOMPARE(byKey == 0, byCollation == 0);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestChineseOrder)
#include "tst_chinese_order.moc"
