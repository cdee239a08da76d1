#include "data/data_error.h"
#include "data/database.h"
#include "data/filter.h"
#include "data/marking.h"
#include "data/schema.h"
#include "data/search_index.h"
#include "data/table_view.h"
#include "notebooks/search.h"
#include "support/test_support.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cstring>
#include <string>

// The in-memory search index answers exactly what the engine answers for the same
// condition: random records and random search texts through both.
class TestSearchIndex : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestDir> m_dir;
    std::unique_ptr<Database> m_db;
    const NotebookDescriptor &contacts = notebook(NotebookId::Contacts);

    // Pieces that meet the edges of the matchers: wildcards and escapes of like, quotes,
    // ASCII case, pinyin, several scripts, a 4-byte character, spaces.
    const QStringList pieces{"王", "张伟", "李娜", "曾", "a",    "A",   "zh", "ZW", "wang",
                             "li", "%",    "_",    "\\", "'",    " ",   "1",  "13", "é",
                             "É",  "😀",    "男",   "女", "ab%c", "x_y", "张"};

    QString randomText(QRandomGenerator &rng, int most)
    {
        QString out;
        const int n = int(rng.bounded(most + 1));
        for (int i = 0; i < n; ++i)
            out += pieces.at(int(rng.bounded(qsizetype(pieces.size()))));
        return out;
    }

    // A value of a text column: NULL, empty, or some pieces.
    QVariant randomValue(QRandomGenerator &rng, int most)
    {
        switch (rng.bounded(6)) {
        case 0:
            return QVariant();
        case 1:
            return QString();
        default:
            return randomText(rng, most);
        }
    }

    void fill(QRandomGenerator &rng, int rows)
    {
        const QStringList columns{"姓名", "性别", "婚否", "血型", "手机", "公司", "其它", "电邮", "备注"};
        for (const QString &c : columns)
            QVERIFY2(schema::table("通讯录")->columns.size() && columnIndex(c) >= 0, qPrintable(c));
        m_db->transaction([&] {
            for (int r = 0; r < rows; ++r) {
                QVariantList values;
                QStringList names;
                for (const QString &c : columns) {
                    names << QStringLiteral("[%1]").arg(c);
                    values << randomValue(rng, c == QLatin1String("其它") ? 6 : 2);
                }
                names << QStringLiteral("分组");
                values << int(rng.bounded(4));
                QStringList marks;
                for (int i = 0; i < values.size(); ++i)
                    marks << QStringLiteral("?");
                m_db->exec(QStringLiteral("INSERT INTO 通讯录 (%1) VALUES (%2)")
                               .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                           values);
            }
        });
    }

    int columnIndex(const QString &name)
    {
        const TableDef *def = schema::table("通讯录");
        for (int i = 0; i < def->columns.size(); ++i) {
            if (def->columns.at(i).name == name)
                return i;
        }
        return -1;
    }

    // What the engine answers for the filter, in row id order or after the order given
    // (an ORDER BY list ending in a comma).
    std::vector<qint64> engine(const CompiledFilter &f, const QString &order = QString())
    {
        std::vector<qint64> ids;
        const QString where = f.where.isEmpty() ? QStringLiteral("1") : f.where;
        for (const QVariantList &row : m_db->query(
                 QStringLiteral("SELECT rowid FROM 通讯录 WHERE %1 ORDER BY %2rowid").arg(where, order),
                 f.params))
            ids.push_back(row.value(0).toLongLong());
        return ids;
    }

    // The index's answer must exist (the index is read) and equal the engine's.
    void compare(const QString &filterText)
    {
        const CompiledFilter f = compileFilter(filterText, *schema::table("通讯录"));
        QVERIFY(f.expr);
        m_db->waitForIndexes();
        const auto indexed = m_db->indexedMatches("通讯录", *f.expr);
        QVERIFY2(indexed.has_value(), qPrintable(filterText));
        QCOMPARE(*indexed, engine(f));
    }

    // A row id far up: the table counts as large and its index is read in a worker.
    void farRow() { m_db->exec("INSERT INTO 通讯录 (rowid, 姓名, 分组) VALUES (900000, '远处的王', 1)"); }

    void indexReady() { m_db->prepareSearchIndex("通讯录", search::indexedColumns(contacts, "姓名")); }

private slots:
    void init()
    {
        m_dir = std::make_unique<TestDir>();
        m_db = openDataFile(*m_dir);
    }
    void cleanup()
    {
        m_db.reset();
        m_dir.reset();
    }

    void answersAsTheEngine_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<QString>("read");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("texts");
        for (const quint32 seed : {1u, 2u, 3u, 20261217u}) {
            for (const char *read : {"at once", "worker", "two halves"})
                QTest::newRow(qPrintable(QString::number(seed) + " " + read))
                    << seed << QString::fromLatin1(read) << 300 << 60;
        }
        // Enough rows for the index to search each half of them on a thread of its own:
        // the halves meet at row 8,192.
        QTest::newRow("searched in halves") << 7u << QStringLiteral("large") << 16500 << 8;
    }
    void answersAsTheEngine()
    {
        QFETCH(quint32, seed);
        QFETCH(QString, read);
        QFETCH(int, rows);
        QFETCH(int, texts);
        QRandomGenerator rng(seed);
        fill(rng, rows);
        if (read == QLatin1String("worker")) {
            // Large enough for the worker, too small to be read in halves.
            m_db->exec("INSERT INTO 通讯录 (rowid, 姓名, 分组) VALUES (9000, '远处的王', 1)");
        } else if (read == QLatin1String("two halves")) {
            // Row ids up to 30,300: the halves meet at 15,150, with 137 rows below (not a
            // whole number of 64-row words) and 163 above.
            m_db->exec("UPDATE 通讯录 SET rowid = rowid + 30000 WHERE rowid > 137");
        }
        indexReady();
        const QStringList fields = contacts.searchItems;
        for (int i = 0; i < texts; ++i) {
            QString text = randomText(rng, 3);
            if (text.isEmpty())
                text = QStringLiteral("王");
            const int group = int(rng.bounded(4));
            for (const QString &field : fields) {
                compare(search::searchFilter(contacts, true, group, field, text));
                compare(search::searchFilter(contacts, false, group, field, text));
            }
            compare(search::markCondition(contacts, group, text));
            // Conditions the searches do not write, for SQL's NULLs: not, and, <>.
            const QString literal = filterLiteral(text);
            compare(QStringLiteral("not ([性别]=%1 or [姓名] like %2)")
                        .arg(literal, filterLiteral("%" + likeEscape(text) + "%")));
            compare(QStringLiteral("[血型]<>%1 and not [其它] pinyin %1").arg(literal));
            compare(QStringLiteral("not (分组<>'%1' and [手机] like '%%1%')").arg(group));
        }
    }

    // Rows added, changed and deleted after the index was read, by the view and by
    // statements, are found as they are now.
    void followsEveryChange()
    {
        QRandomGenerator rng(7);
        fill(rng, 200);
        farRow();
        indexReady();
        // Changes while the index is being read, and after.
        m_db->exec("UPDATE 通讯录 SET 姓名='王小明' WHERE rowid % 7 = 0");
        compare(search::combinedCondition(contacts, "王小"));
        TableView v(m_db.get(), "v", "通讯录");
        v.open();
        v.insert();
        v.setField("姓名", "张伟伟");
        v.setField("分组", 2);
        v.post();
        v.first();
        v.edit();
        v.setField("其它", "wangzhe %_ 王者");
        v.post();
        compare(search::combinedCondition(contacts, "张伟伟"));
        compare(search::combinedCondition(contacts, "%_"));
        compare(search::searchFilter(contacts, true, 0, "姓名", "zww"));
        m_db->exec("DELETE FROM 通讯录 WHERE rowid % 5 = 0");
        m_db->exec("UPDATE 通讯录 SET 分组=3 WHERE rowid % 3 = 0");
        for (const char *text : {"王", "张伟伟", "wangzhe", "a"}) {
            compare(search::combinedCondition(contacts, text));
            compare(search::markCondition(contacts, 3, text));
        }
        // A rolled back change leaves the rows as they were.
        try {
            m_db->transaction([&] {
                m_db->exec("UPDATE 通讯录 SET 姓名='回滚的名字'");
                throw DataError("回滚");
            });
        } catch (const DataError &) {
        }
        compare(search::combinedCondition(contacts, "回滚"));
        compare(search::combinedCondition(contacts, "王"));
    }

    // The views and the marking go through the index and list what the engine lists.
    void viewsAndMarksUseTheIndex()
    {
        QRandomGenerator rng(11);
        fill(rng, 200);
        auto listed = [&](const QString &filter) {
            TableView v(m_db.get(), "v", "通讯录");
            v.setSort("姓名 DESC");
            v.setFilter(filter);
            v.open();
            QList<qint64> ids;
            for (v.first(); !v.eof(); v.next())
                ids << v.currentRowId();
            return ids;
        };
        const QString filter = search::searchFilter(contacts, true, 0, kCombined, "王");
        const QList<qint64> byEngine = listed(filter);
        setFlagWhere(*m_db, "通讯录", "筛选", search::markCondition(contacts, 1, "a"));
        const QList<qint64> markedByEngine = listed(kMarkFilter);
        setFlagWhere(*m_db, "通讯录", "筛选", "分组=99");
        QVERIFY(listed(kMarkFilter).isEmpty());
        indexReady();
        QCOMPARE(listed(filter), byEngine);
        QVERIFY(!byEngine.isEmpty());
        setFlagWhere(*m_db, "通讯录", "筛选", search::markCondition(contacts, 1, "a"));
        QCOMPARE(listed(kMarkFilter), markedByEngine);
        QVERIFY(!markedByEngine.isEmpty());
        QCOMPARE(listed(search::searchFilter(contacts, true, 0, kCombined, "找不到的字")), QList<qint64>());
    }

    // The rows a search finds come in the view's order as the engine would give them: by
    // the sort key either way, missing keys first, equal keys by row id; the index puts
    // them in order itself, rows changed after it was read among them.
    void foundRowsInTheViewsOrder_data()
    {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("engineOrder");
        QTest::addColumn<bool>("descending");
        QTest::newRow("ascending") << "姓名 ASC"
                                   << "\"姓名_排序键\" ASC, " << false;
        QTest::newRow("descending") << "姓名 DESC"
                                    << "\"姓名_排序键\" DESC, " << true;
        QTest::newRow("no order") << ""
                                  << "" << false;
    }
    void foundRowsInTheViewsOrder()
    {
        QFETCH(QString, sort);
        QFETCH(QString, engineOrder);
        QFETCH(bool, descending);
        QRandomGenerator rng(5);
        fill(rng, 300);
        m_db->exec("UPDATE 通讯录 SET 姓名 = '张伟' WHERE rowid % 7 = 0");
        m_db->exec("UPDATE 通讯录 SET 姓名 = NULL WHERE rowid % 11 = 0");
        indexReady();
        TableView v(m_db.get(), "v", "通讯录");
        v.setSort(sort);
        v.open();
        const int name = v.columnIndex("姓名");
        auto check = [&] {
            for (const char *text : {"王", "张", "a", "1", "zw", "%"}) {
                for (const QString &field : {kCombined, QStringLiteral("姓名")}) {
                    const QString filter = search::searchFilter(contacts, true, 0, field, text);
                    v.setFilter(filter);
                    std::vector<qint64> listed;
                    for (v.first(); !v.eof(); v.next())
                        listed.push_back(v.currentRowId());
                    const CompiledFilter f = compileFilter(filter, *schema::table("通讯录"));
                    const std::vector<qint64> byEngine = engine(f, engineOrder);
                    QCOMPARE(listed, byEngine);
                    const auto found = m_db->indexedMatches("通讯录", *f.expr);
                    QVERIFY(found);
                    const auto ordered =
                        m_db->indexedOrder("通讯录", *found, search_index::sortKeyOf(name), descending);
                    QVERIFY(ordered);
                    if (!sort.isEmpty())
                        QCOMPARE(*ordered, byEngine);
                }
            }
        };
        check();
        // Rows changed after the index was read: other names, keys gone.
        m_db->exec("UPDATE 通讯录 SET 姓名 = '阿' || 姓名 WHERE rowid % 5 = 0");
        m_db->exec("UPDATE 通讯录 SET 姓名 = NULL WHERE rowid % 13 = 0");
        m_db->exec("UPDATE 通讯录 SET 姓名 = '张伟' WHERE rowid % 17 = 0");
        check();
    }

    // A search that comes while the index is being read is answered by the engine at once;
    // the read goes on, and once it is in the searches use it.
    void searchWhileTheIndexIsRead()
    {
        QRandomGenerator rng(17);
        fill(rng, 300);
        farRow();
        const QString text = QStringLiteral("王");
        const CompiledFilter f =
            compileFilter(search::combinedCondition(contacts, text), *schema::table("通讯录"));
        const std::vector<qint64> byEngine = engine(f);
        QVERIFY(!byEngine.empty());
        auto listed = [&] {
            TableView v(m_db.get(), "v", "通讯录");
            v.setFilter(search::searchFilter(contacts, true, 0, kCombined, text));
            v.open();
            std::vector<qint64> ids;
            for (v.first(); !v.eof(); v.next())
                ids.push_back(v.currentRowId());
            return ids;
        };
        // This connection's lock keeps the reader from the file until it is let go.
        m_db->exec("BEGIN EXCLUSIVE");
        indexReady();
        QVERIFY(!m_db->indexedMatches("通讯录", *f.expr).has_value());
        QCOMPARE(listed(), byEngine);
        QCOMPARE(m_db->searchIndexBytes(), size_t(0));
        m_db->exec("COMMIT");
        // No one waits for it: a later search finds it in.
        QTRY_VERIFY_WITH_TIMEOUT(m_db->indexedMatches("通讯录", *f.expr).has_value(), 20000);
        QCOMPARE(*m_db->indexedMatches("通讯录", *f.expr), byEngine);
        QCOMPARE(listed(), byEngine);
    }

    // While the window's connection does work the user waits for, the index is not read;
    // it is read once that work ends.
    void readWaitsForForegroundWork()
    {
        QRandomGenerator rng(19);
        fill(rng, 300);
        farRow();
        const CompiledFilter f =
            compileFilter(search::combinedCondition(contacts, "王"), *schema::table("通讯录"));
        {
            const Database::ForegroundWork busy(*m_db);
            indexReady();
            // Time enough to read 300 rows many times over.
            QTest::qWait(1500);
            QVERIFY(!m_db->indexedMatches("通讯录", *f.expr).has_value());
            QCOMPARE(m_db->searchIndexBytes(), size_t(0));
        }
        QTRY_VERIFY_WITH_TIMEOUT(m_db->indexedMatches("通讯录", *f.expr).has_value(), 20000);
        QCOMPARE(*m_db->indexedMatches("通讯录", *f.expr), engine(f));
    }

    // A value the engine stores as something else than text (a blob in a text column)
    // leaves its comparisons to the engine; the likes still agree.
    void otherStorageFallsBackToTheEngine()
    {
        m_db->exec("INSERT INTO 通讯录 (姓名, 性别, 分组) VALUES (X'E78E8B', '男', 0)");
        m_db->exec("INSERT INTO 通讯录 (姓名, 性别, 分组) VALUES ('王二', X'E794B7', 0)");
        indexReady();
        compare(search::searchFilter(contacts, true, 0, "姓名", "王"));
        compare(search::searchFilter(contacts, true, 0, "性别", "男"));
        for (const QString &text :
             {search::combinedCondition(contacts, "王"), QStringLiteral("[性别]='男'")}) {
            const CompiledFilter f = compileFilter(text, *schema::table("通讯录"));
            QVERIFY(!m_db->indexedMatches("通讯录", *f.expr).has_value());
        }
    }

    // A grid scrolled far gets its text columns from a copy in memory; edits, statements
    // and deletes show in it as they show through the engine.
    void gridCopyFollowsChanges()
    {
        QRandomGenerator rng(13);
        fill(rng, 600);
        TableView grid(m_db.get(), "grid", "通讯录");
        grid.setSort("姓名 ASC");
        grid.open();
        const QList<int> shown{columnIndex("姓名"), columnIndex("手机"), columnIndex("生日"),
                               columnIndex("分组")};
        auto cells = [&](TableView &v) {
            QList<QVariant> out;
            for (int r = 0; r < v.displayRowCount(); ++r) {
                for (const int c : shown)
                    out << v.displayValue(r, c);
            }
            return out;
        };
        // Another connection: its copies (it gets them too) follow changes made here when
        // its views read again.
        Database other;
        other.open(m_dir->dataFile(), kSettingsKey);
        auto byEngine = [&] {
            TableView v(&other, "v", "通讯录");
            v.setSort("姓名 ASC");
            v.open();
            return cells(v);
        };
        QCOMPARE(m_db->searchIndexBytes(), size_t(0));
        cells(grid);
        m_db->waitForIndexes();
        QVERIFY(m_db->searchIndexBytes() > 0);
        QCOMPARE(cells(grid), byEngine());
        m_db->exec("UPDATE 通讯录 SET 手机='13900000000', 生日='2001-02-03' WHERE rowid % 4 = 0");
        m_db->exec("DELETE FROM 通讯录 WHERE rowid % 9 = 0");

        grid.moveTo(100);
        grid.edit();
        grid.setField("姓名", "改过的名字");
        grid.post();
        grid.refresh();
        QCOMPARE(cells(grid), byEngine());
    }

    // The index goes with the file: after the file is opened again it is read again.
    // The index's text buffers: small ones in the heap, large ones in pages of their own
    // that grow, join and shrink without losing a byte.
    void bytesGrowJoinAndShrink_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::newRow("small into small") << 1000 << 3000;
        QTest::newRow("large into small") << 5000 << (9 << 20);
        QTest::newRow("small into large") << (3 << 20) << 100;
        QTest::newRow("large into large, several steps") << (3 << 20) << (9 << 20) + 12345;
        QTest::newRow("into empty") << 0 << (5 << 20);
    }
    void bytesGrowJoinAndShrink()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QRandomGenerator rng(7);
        auto fillBoth = [&](search_index::Bytes &bytes, std::string &expected, int n) {
            while (int(expected.size()) < n) {
                std::string piece(std::min<size_t>(size_t(n) - expected.size(), rng.bounded(1, 3000)), '\0');
                for (char &c : piece)
                    c = char(rng.bounded(256));
                bytes.append(piece.data(), piece.size());
                expected += piece;
            }
        };
        search_index::Bytes a, b;
        std::string expectedA, expectedB;
        fillBoth(a, expectedA, first);
        fillBoth(b, expectedB, second);
        a.appendReleasing(std::move(b));
        QCOMPARE(b.size(), size_t(0));
        QCOMPARE(a.size(), expectedA.size() + expectedB.size());
        a.shrink();
        QVERIFY(a.capacity() >= a.size());
        QVERIFY(a.size() == 0 || std::memcmp(a.data(), (expectedA + expectedB).data(), a.size()) == 0);
        // Still growing after the join.
        a.append("xyz", 3);
        QCOMPARE(std::string(a.data() + a.size() - 3, 3), std::string("xyz"));
    }

    void goesWithTheConnection()
    {
        QRandomGenerator rng(5);
        fill(rng, 50);
        indexReady();
        compare(search::combinedCondition(contacts, "王"));
        m_db->close();
        m_db->open(m_dir->dataFile(), kSettingsKey);
        const CompiledFilter f =
            compileFilter(search::combinedCondition(contacts, "王"), *schema::table("通讯录"));
        QVERIFY(!m_db->indexedMatches("通讯录", *f.expr).has_value());
        indexReady();
        compare(search::combinedCondition(contacts, "王"));
    }
};

QTEST_GUILESS_MAIN(TestSearchIndex)
#include "tst_search_index.moc"
