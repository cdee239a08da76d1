/*
 * Builds filter and marking conditions with the search functions and runs them as SQL on a
 * temporary data file, without a window. contact() fills the table, names() opens a view with a
 * given filter and returns the sorted names, and marked() does the same for the stored flag. A
 * test therefore judges a condition by the records it finds, not by its text. init() gives each
 * test a new file, so records and marks do not carry over.
 */
#include "data/database.h"
#include "data/marking.h"
#include "data/table_view.h"
#include "notebooks/search.h"
#include "support/test_support.h"

#include <QtTest>

// The search conditions, run on a real data file.
class TestSearch : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestDir> m_dir;
    std::unique_ptr<Database> m_db;
    const NotebookDescriptor &contacts = notebook(NotebookId::Contacts);
    const NotebookDescriptor &sites = notebook(NotebookId::Sites);

    // The optional column goes into the SQL text in brackets, because a name cannot be bound,
    // while its value is bound and may contain quotes.
    void contact(const QString &name, int group, const QString &column = {}, const QString &value = {})
    {
        if (column.isEmpty())
            m_db->exec("INSERT INTO 通讯录 (姓名, 分组) VALUES (?, ?)", {name, group});
        else
            m_db->exec(QStringLiteral("INSERT INTO 通讯录 (姓名, 分组, [%1]) VALUES (?, ?, ?)").arg(column),
                       {name, group, value});
    }
    // Uses a new view for each call, so no filter or position is left from the last one. The sort
    // makes the result independent of the order of insertion.
    QStringList names(const QString &filter)
    {
        TableView v(m_db.get(), "v", "通讯录");
        v.setSort("姓名 ASC");
        v.setFilter(filter);
        v.open();
        QStringList out;
        for (v.first(); !v.eof(); v.next())
            out << v.field("姓名").toString();
        return out;
    }
    QStringList marked() { return names(kMarkFilter); }

private slots:
    void init()
    {
        m_dir = std::make_unique<TestDir>();
        m_db = openDataFile(*m_dir);
    }
    void cleanup()
    {
        // The database is closed before the directory with its file is removed.
        m_db.reset();
        m_dir.reset();
    }

    // In the combined search these three columns must equal the text, while the names are searched
    // by contains. The filter takes a switch for all groups and then a group number, which the
    // tests give as 0 when the switch is on.
    void combinedComparesSexBloodAndMaritalStateWhole()
    {
        contact("a", 1, "性别", "男");
        contact("b", 2, "性别", "男");
        contact("c", 1, "性别", "女");
        contact("男人d", 1);
        contact("e", 1, "血型", "AB");
        // "男" equals 性别 "男" under a group and under all groups (listed in the Chinese
        // order: Chinese before Latin letters).
        QCOMPARE(names(search::searchFilter(contacts, false, 1, kCombined, "男")),
                 QStringList({"男人d", "a"}));
        QCOMPARE(names(search::searchFilter(contacts, true, 0, kCombined, "男")),
                 QStringList({"男人d", "a", "b"}));
        // "男人" is no 性别 "男"; it is in a name.
        QCOMPARE(names(search::searchFilter(contacts, true, 0, kCombined, "男人")), QStringList({"男人d"}));
        // Chosen singly, 性别 is searched by contains.
        QCOMPARE(names(search::searchFilter(contacts, true, 0, "性别", "男")), QStringList({"a", "b"}));
        // Equals ignores the case of ASCII letters, as contains does.
        QCOMPARE(names(search::searchFilter(contacts, true, 0, kCombined, "ab")), QStringList({"e"}));
        // "A" is contained in the name "a" but is not the blood group "AB".
        QCOMPARE(names(search::searchFilter(contacts, true, 0, kCombined, "A")), QStringList({"a"}));
    }

    void spaceIsOnlyFoundByCombined()
    {
        contact("a", 1, "空间", "qzone.example/abc");
        // Tries each single item in turn: none of them may reach the column 空间, which leaves "综合"
        // as the only way to find the record.
        for (const QString &item : contacts.searchItems) {
            if (item == kCombined)
                continue;
            QVERIFY2(names(search::searchFilter(contacts, true, 0, item, "qzone")).isEmpty(),
                     qPrintable(item));
        }
        QCOMPARE(names(search::searchFilter(contacts, true, 0, kCombined, "qzone")), QStringList({"a"}));
        // A field text that is not an item searches like "综合".
        QCOMPARE(names(search::searchFilter(contacts, true, 0, "不存在", "qzone")), QStringList({"a"}));
        // An empty field text is no item either and is treated the same way.
        QCOMPARE(names(search::searchFilter(contacts, true, 0, "", "qzone")), QStringList({"a"}));
    }

    void specialCharactersMatchThemselves_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("quote") << "it's" << QStringList{"quote"};
        // As a wildcard, % would also let "50%" find the "500 off" of the record "fifty".
        QTest::newRow("percent") << "50%" << QStringList{"percent"};
        // As a wildcard, _ would match one character of any kind and find "axb" as well.
        QTest::newRow("underscore") << "a_b" << QStringList{"underscore"};
        QTest::newRow("double quote") << "\"x\"" << QStringList{"dquote"};
        QTest::newRow("semicolon and comment") << "; --" << QStringList{"semi"};
        QTest::newRow("backslash") << "c:\\d" << QStringList{"backslash"};
        // A lone space is searched for and not trimmed away to an empty text; the six records
        // listed are those with a space in 备注.
        QTest::newRow("one space") << " "
                                   << QStringList{"dquote", "fifty", "percent", "quote", "semi", "space"};
        QTest::newRow("ascii case ignored") << "HELLO" << QStringList{"hello"};
    }
    void specialCharactersMatchThemselves()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        contact("quote", 1, "备注", "it's here");
        contact("percent", 1, "备注", "50% off");
        contact("fifty", 1, "备注", "500 off");
        contact("underscore", 1, "备注", "a_b");
        contact("axb", 1, "备注", "axb");
        contact("dquote", 1, "备注", "say \"x\"");
        contact("semi", 1, "备注", "a; -- b");
        contact("backslash", 1, "备注", "c:\\d");
        contact("space", 1, "备注", "a b");
        contact("hello", 1, "备注", "hello");
        QCOMPARE(names(search::searchFilter(contacts, true, 0, "备注", text)), found);
        // The combined search in group 1 must find the same records, so the names are chosen not
        // to add matches of their own.
        QCOMPARE(names(search::searchFilter(contacts, false, 1, kCombined, text)), found);
        // All ten records are still there, so no search text was run as a statement.
        QCOMPARE(m_db->scalar("SELECT count(*) FROM 通讯录").toInt(), 10);
    }

    void markingMarksExactlyTheGroupsMatches()
    {
        contact("a1", 1, "备注", "x");
        contact("a2", 1, "备注", "y");
        contact("b1", 2, "备注", "x");
        contact("n1", 1); // empty columns: not a match
        // Sets the flag where the condition holds and clears it elsewhere. a1 has the same 备注 but
        // is in group 1, so it stays unmarked.
        setFlagWhere(*m_db, "通讯录", "筛选", search::markCondition(contacts, 2, "x"));
        QCOMPARE(marked(), QStringList({"b1"}));
        // A marking in group 1 clears the marks of every other group.
        setFlagWhere(*m_db, "通讯录", "筛选", search::markCondition(contacts, 1, "x"));
        QCOMPARE(marked(), QStringList({"a1"}));
    }

    void markingRewritesOnlyChangedRows()
    {
        // Even numbers go to group 1 and odd ones to group 2, and 0 to 9 get "hit". Group 1
        // therefore has five matches: 0, 2, 4, 6 and 8.
        for (int i = 0; i < 50; ++i)
            contact(QString::number(i), i % 2 + 1, "备注", i < 10 ? "hit" : "miss");
        const QString cond = search::markCondition(contacts, 1, "hit");
        QCOMPARE(setFlagWhere(*m_db, "通讯录", "筛选", cond), 5);
        // The flags already agree with the condition, so the second run writes no row.
        QCOMPARE(setFlagWhere(*m_db, "通讯录", "筛选", cond), 0);
        m_db->exec("UPDATE 通讯录 SET 备注='miss' WHERE 姓名='0'");
        // Record 0 no longer matches, so just its flag is cleared, which leaves four marks.
        QCOMPARE(setFlagWhere(*m_db, "通讯录", "筛选", cond), 1);
        QCOMPARE(marked().size(), 4);
    }

    void sitesCombinedCoversItsThreeColumns()
    {
        m_db->exec("INSERT INTO 网站收藏 (网站, 网址, 备注, 分组) VALUES ('n', 'u', 'r', 1)");
        TableView v(m_db.get(), "v", "网站收藏");
        v.open();
        // Each letter stands in one column only, so every search depends on a different column
        // being covered.
        for (const char *t : {"n", "u", "r"}) {
            v.setFilter(search::searchFilter(sites, true, 0, kCombined, t));
            QCOMPARE(v.recordCount(), 1);
        }
        v.setFilter(search::searchFilter(sites, true, 0, kCombined, "zz"));
        QCOMPARE(v.recordCount(), 0);
    }
};

// No widgets are used here, so a main without a GUI application is enough.
QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
