/*
 * Seeds a temporary data file with a few records in each notebook and compares the results of the
 * search with lists worked out by hand. init opens the file and calls fixture; tests add records
 * through the insert helpers, and some change or delete records after a search to see what a later
 * description says. The engine answers until the indexes are prepared, which one test does in
 * order to compare both ways on the same data. The expected lists depend on the exact fixture
 * texts and on the order of the records.
 */
#include "data/database.h"
#include "notebooks/find_all.h"
#include "support/test_support.h"

#include <QtTest>

// The search over all four notebooks, on a real data file: what it finds, in which order,
// what a line shows, and the same answers from the engine and from the search indexes.
class TestFindAll : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestDir> m_dir;
    // Open on a file inside m_dir, so it has to be closed before the directory goes. cleanup does
    // so, and the order of the two members gives the same order on destruction.
    std::unique_ptr<Database> m_db;

    // The group is the fz number of a row in 备忘录分组, not a name. The row id is read straight after
    // the insert, before another insert can replace it.
    qint64 memo(const QString &date, const QString &title, const QString &text, int group = 1)
    {
        m_db->exec("INSERT INTO 备忘录 (日期, 标题, 内容, 分组, 筛选) VALUES (?, ?, ?, ?, 0)",
                   {date, title, text, group});
        return m_db->lastInsertRowId();
    }
    // 姓名, 分组 and 筛选 are set here, so the map must not name them again. Its keys become column
    // names and its values are bound.
    qint64 contact(const QString &name, const QVariantMap &columns = {}, int group = 1)
    {
        QStringList names{"姓名", "分组", "筛选"};
        QVariantList values{name, group, 0};
        for (auto it = columns.begin(); it != columns.end(); ++it) {
            names << QStringLiteral("[%1]").arg(it.key());
            values << it.value();
        }
        // The placeholders are counted from the names, so names and values must grow together: one
        // extra column makes four names, four question marks and four values.
        m_db->exec(QStringLiteral("INSERT INTO 通讯录 (%1) VALUES (%2)")
                       .arg(names.join(", "), QStringList(names.size(), "?").join(", ")),
                   values);
        return m_db->lastInsertRowId();
    }
    qint64 tip(const QString &title, const QString &text, int group = 1)
    {
        m_db->exec("INSERT INTO 葵花宝典 (标题, 内容, 分组, 筛选) VALUES (?, ?, ?, 0)", {title, text, group});
        return m_db->lastInsertRowId();
    }
    qint64 site(const QString &name, const QString &url, const QString &remark, int group = 1)
    {
        m_db->exec(
            "INSERT INTO 网站收藏 (网站, 网址, 备注, 分组, 筛选, 是否生成收藏夹) VALUES (?, ?, ?, ?, 0, 1)",
            {name, url, remark, group});
        return m_db->lastInsertRowId();
    }

    // A small file with all four notebooks.
    void fixture()
    {
        // Words recur across the records, and many expected lists rest on that: 北京 stands in all
        // four notebooks, and 张 in a name, in 王强's remark and in a memo. A new record with one of
        // these words changes several tests.
        m_db->exec("INSERT INTO 通讯录分组 (fz, 分组) VALUES (2, '同学'), (3, '同事')");
        m_db->exec("INSERT INTO 备忘录分组 (fz, 分组) VALUES (2, '工作')");
        memo("2024-03-01", "项目例会", "周一上午在北京开项目例会。\r\n带上电脑。", 2);
        memo("2023-06-01", "交电费", "电费单在抽屉里，张师傅会来抄表。");
        memo("2024-01-15", "儿童节", "给孩子买礼物。");
        contact("张伟",
                {{"备注", "大学同学"},
                 {"手机", "13812345678"},
                 {"性别", "男"},
                 {"地址", "北京市海淀区颐和园路5号"},
                 {"学校", "北京大学"},
                 {"其它", "喜欢爬山。\r\n每年春天一起去香山。"}},
                2);
        contact("李娜", {{"备注", "邻居"}, {"性别", "女"}, {"地址", "上海市徐汇区天平路1号"}});
        contact("王强", {{"备注", "张伟的同事"}, {"性别", "男"}, {"公司", "北京星辰科技"}}, 3);
        contact("曾小明", {{"备注", "表弟"}});
        tip("备份数据文件", "每周把数据文件复制到北京的服务器上，密码提示：猫的名字。");
        tip("泡茶的水温", "绿茶八十度，红茶一百度。");
        site("中文维基百科", "https://zh.wikipedia.org/", "查资料，北京话词条很全。");
        site("国家图书馆", "http://www.nlc.cn/", "借书证号 100%有效");
    }

    static const findall::NotebookResult &of(const QList<findall::NotebookResult> &r, NotebookId id)
    {
        // The results stand in the order of the NotebookId values. The reference points into the
        // list passed in, so a caller that passes a temporary has to copy what it keeps.
        return r.at(int(id));
    }
    static QStringList titles(const findall::NotebookResult &r)
    {
        QStringList out;
        for (const findall::Hit &h : r.hits)
            out << h.title;
        return out;
    }
    // The text a mark covers.
    static QStringList marked(const QString &text, const QList<findall::Mark> &marks)
    {
        // Marks count from the start of the text they were made for, so a piece goes with marks
        // and a title with titleMarks.
        QStringList out;
        for (const findall::Mark &m : marks)
            out << text.mid(m.start, m.length);
        return out;
    }
    static QString line(const findall::Hit &h)
    {
        // Gives lines such as "王强|同事|性别|男". One arg() call with four texts fills all places at
        // once, so a percent sign in a text is not taken for a place.
        return QStringLiteral("%1|%2|%3|%4").arg(h.title, h.groupName, h.column, h.piece);
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<TestDir>();
        m_db = openDataFile(*m_dir);
        fixture();
    }
    void cleanup()
    {
        m_db.reset();
        m_dir.reset();
    }

    // The text mixes plain spaces, a tab and the wide Chinese space. 张 is typed twice but returned
    // once, at its first place.
    void wordsSplitAtAnySpace()
    {
        QCOMPARE(findall::words(QStringLiteral(" 张 \t北京　zhang  张 ")),
                 QStringList({"张", "北京", "zhang"}));
        QVERIFY(findall::words(QStringLiteral(" 　 ")).isEmpty());
    }

    void findsInEveryNotebook_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("memos");
        QTest::addColumn<QStringList>("contacts");
        QTest::addColumn<QStringList>("tips");
        QTest::addColumn<QStringList>("sites");
        // Neither contact has 北京 in the name, so the two follow the order of the names: wang
        // before zhang.
        QTest::newRow("a text in every notebook, several columns")
            << "北京" << QStringList{"项目例会"} << QStringList{"王强", "张伟"} << QStringList{"备份数据文件"}
            << QStringList{"中文维基百科"};
        QTest::newRow("pinyin of a name")
            << "zhangwei" << QStringList{} << QStringList{"张伟"} << QStringList{} << QStringList{};
        // The letters z and w start the syllables of 张伟 and of 中文 in the site's name. 王强 is not
        // found although his remark holds 张伟, as pinyin does not count there.
        QTest::newRow("initials") << "zw" << QStringList{} << QStringList{"张伟"} << QStringList{}
                                  << QStringList{"中文维基百科"};
        QTest::newRow("a polyphonic surname, either reading")
            << "ceng" << QStringList{} << QStringList{"曾小明"} << QStringList{} << QStringList{};
        QTest::newRow("pinyin words, each in the name")
            << "zhang wei" << QStringList{} << QStringList{"张伟"} << QStringList{} << QStringList{};
        // 张伟 comes first here because his name holds one of the words, while 王强 has 张 in the
        // remark and 北京 in the company.
        QTest::newRow("two words in two columns of one record")
            << "张 北京" << QStringList{} << QStringList{"张伟", "王强"} << QStringList{} << QStringList{};
        QTest::newRow("two words no record holds both")
            << "张 上海" << QStringList{} << QStringList{} << QStringList{} << QStringList{};
        QTest::newRow("the sex is compared whole")
            << "男" << QStringList{} << QStringList{"王强", "张伟"} << QStringList{} << QStringList{};
        QTest::newRow("ASCII case does not count")
            << "WIKIPEDIA" << QStringList{} << QStringList{} << QStringList{} << QStringList{"中文维基百科"};
        // In SQL the percent sign is a LIKE wildcard and the apostrophe ends a string, so neither
        // may reach a statement with that meaning.
        QTest::newRow("% and ' are plain characters")
            << "100%" << QStringList{} << QStringList{} << QStringList{} << QStringList{"国家图书馆"};
        QTest::newRow("a quote") << "'" << QStringList{} << QStringList{} << QStringList{} << QStringList{};
    }
    void findsInEveryNotebook()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, memos);
        QFETCH(QStringList, contacts);
        QFETCH(QStringList, tips);
        QFETCH(QStringList, sites);
        const auto results = findall::find(*m_db, text);
        // A notebook without a match still has its entry, which keeps the index in of() valid.
        QCOMPARE(results.size(), 4);
        QCOMPARE(titles(of(results, NotebookId::Memos)), memos);
        QCOMPARE(titles(of(results, NotebookId::Contacts)), contacts);
        QCOMPARE(titles(of(results, NotebookId::Tips)), tips);
        QCOMPARE(titles(of(results, NotebookId::Sites)), sites);
        for (const auto &r : results) {
            // The fixture stays far below the number described per notebook, so here each id found
            // has a hit.
            QCOMPARE(r.total(), int(r.hits.size()));
            for (const findall::Hit &h : r.hits)
                QVERIFY(h.matches);
        }
    }

    void aLineShowsTitleGroupColumnAndPiece_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("notebook");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("marks");
        // The title is shown anyway, so the piece comes from 内容 although both columns match, and
        // columns still names both.
        QTest::newRow("contents over the title, line breaks as a space")
            << "例会" << int(NotebookId::Memos) << "项目例会"
            << "项目例会|工作|内容|周一上午在北京开项目例会。 带上电脑。" << QStringList{"标题", "内容"}
            << QStringList{"例会"};
        QTest::newRow("the first matching column after the title")
            << "北京" << int(NotebookId::Contacts) << "张伟"
            << "张伟|同学|学校|北京大学" << QStringList{"学校", "地址"} << QStringList{"北京"};
        // Typed letters have no place of their own in the Chinese text, so the mark covers the
        // whole of 张伟.
        QTest::newRow("a pinyin match in the title only")
            << "zw" << int(NotebookId::Contacts) << "张伟"
            << "张伟|同学|姓名|张伟" << QStringList{"姓名"} << QStringList{"张伟"};
        // 张 matches in 姓名 and 同学 in 备注. The piece is taken from 备注, so its marks hold only 同学,
        // while the mark for 张 belongs to the title.
        QTest::newRow("two words, each marked where it is")
            << "张 同学" << int(NotebookId::Contacts) << "张伟"
            << "张伟|同学|备注|大学同学" << QStringList{"姓名", "备注"} << QStringList{"同学"};
        QTest::newRow("the sex whole") << "男" << int(NotebookId::Contacts) << "王强"
                                       << "王强|同事|性别|男" << QStringList{"性别"} << QStringList{"男"};
    }
    void aLineShowsTitleGroupColumnAndPiece()
    {
        QFETCH(QString, text);
        QFETCH(int, notebook);
        QFETCH(QString, title);
        QFETCH(QString, line);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, marks);
        const auto hits = of(findall::find(*m_db, text), NotebookId(notebook)).hits;
        // Looked up by title because a search may give several hits: 男 finds both 王强 and 张伟.
        const auto h =
            std::find_if(hits.begin(), hits.end(), [&](const findall::Hit &x) { return x.title == title; });
        QVERIFY(h != hits.end());
        // The fetched variables line and notebook hide the method and the global function of the
        // same names, hence this-> here and :: below.
        QCOMPARE(this->line(*h), line);
        QCOMPARE(h->columns, columns);
        QCOMPARE(marked(h->piece, h->marks), marks);
        // The title's marks, when a word matched there.
        QCOMPARE(!h->titleMarks.isEmpty(),
                 columns.contains(::notebook(NotebookId(notebook)).placeholderColumn));
    }

    // The text has 100 + 6 + 100 = 206 characters and the piece at most 50, so it is cut on both
    // sides and has an ellipsis at each end.
    void aLongTextIsCutAroundTheMatch()
    {
        const QString before(100, QChar(u'前'));
        const QString after(100, QChar(u'后'));
        tip("长文", before + "钥匙在花盆下" + after);
        // value(0) gives an empty hit when nothing was found, so the checks below fail in place of
        // a crash.
        const findall::Hit h = of(findall::find(*m_db, "钥匙"), NotebookId::Tips).hits.value(0);
        QVERIFY2(h.piece.startsWith("…前") && h.piece.endsWith("后…"), qPrintable(h.piece));
        QVERIFY(h.piece.size() <= 50);
        // Also proves that there is a mark before first() is used. Its start counts within the cut
        // piece, ellipsis included.
        QCOMPARE(marked(h.piece, h.marks), QStringList({"钥匙"}));
        // Some text before the match shows too.
        QVERIFY(h.marks.first().start > 5);
    }

    void titleMatchesComeFirstThenTheNotebooksOrder()
    {
        // 通讯录 lists by 姓名 in the Chinese order; 备忘录 by 日期.
        contact("阿强", {{"备注", "认识王老师"}});
        // By name alone 阿强 would lead the list, but 王 stands only in that remark, so it goes last.
        // Among the memos 买书 of 2021 likewise comes after 王府井 of 2022.
        contact("王五", {{"备注", "王"}});
        contact("白王", {});
        memo("2022-01-01", "王府井", "逛街");
        memo("2021-01-01", "买书", "在王府井书店");
        memo("2020-01-01", "去王府井", "");
        const auto results = findall::find(*m_db, "王");
        QCOMPARE(titles(of(results, NotebookId::Contacts)), QStringList({"白王", "王强", "王五", "阿强"}));
        QCOMPARE(titles(of(results, NotebookId::Memos)), QStringList({"去王府井", "王府井", "买书"}));
        // More of the words in the title come before fewer.
        contact("张北京", {});
        // 张北京 has both words in the name, 张伟 one and 王强 none, and that order wins over the order
        // of the names.
        QCOMPARE(titles(of(findall::find(*m_db, "张 北京"), NotebookId::Contacts)),
                 QStringList({"张北京", "张伟", "王强"}));
    }

    void atMost200AreDescribedTheRestOnRequest()
    {
        // The day runs from 01 to 28 and starts again, so the dates are valid and many memos share
        // one.
        for (int i = 0; i < 250; ++i)
            memo(QStringLiteral("2020-01-%1").arg(1 + i % 28, 2, 10, QChar(u'0')),
                 QStringLiteral("周报%1").arg(i), "本周完成");
        const findall::NotebookResult r = of(findall::find(*m_db, "周报"), NotebookId::Memos);
        QCOMPARE(r.total(), 250);
        QCOMPARE(r.hits.size(), findall::kShownPerNotebook);
        QCOMPARE(r.more(), 50);
        // ids holds all 250 records while hits describes the first 200, so hit i must belong to id
        // i.
        for (int i = 0; i < r.hits.size(); ++i)
            QCOMPARE(r.hits.at(i).rowid, r.ids.at(size_t(i)));
        // The rest, described as the first were.
        findall::Describer d(*m_db, findall::words("周报"));
        const auto last = d.describe(NotebookId::Memos, r.ids.back());
        QVERIFY(last && last->matches && last->title.startsWith("周报"));
    }

    void aRecordChangedOrDeletedAfterTheResults()
    {
        const auto r = of(findall::find(*m_db, "北京"), NotebookId::Contacts);
        QCOMPARE(titles(r), QStringList({"王强", "张伟"}));
        const qint64 wang = r.hits.at(0).rowid, zhang = r.hits.at(1).rowid;
        // Takes 北京 out of both columns that held it and changes name and group too, so a
        // description made from the old results would show.
        m_db->exec("UPDATE 通讯录 SET 地址 = '天津', 学校 = '', 姓名 = '张大伟', 分组 = 3 WHERE rowid = ?",
                   {zhang});
        m_db->exec("DELETE FROM 通讯录 WHERE rowid = ?", {wang});
        findall::Describer d(*m_db, findall::words("北京"));
        const auto changed = d.describe(NotebookId::Contacts, zhang);
        // A record that still exists is described with its present values even when it no longer
        // matches; for a deleted one there is no description at all.
        QVERIFY(changed);
        QCOMPARE(changed->title, QStringLiteral("张大伟"));
        QCOMPARE(changed->groupName, QStringLiteral("同事"));
        QVERIFY(!changed->matches);
        QVERIFY(!d.describe(NotebookId::Contacts, wang));
        QVERIFY(of(findall::find(*m_db, "北京"), NotebookId::Contacts).ids.empty());
    }

    void theIndexAnswersAsTheEngine_data()
    {
        QTest::addColumn<QString>("text");
        for (const char *t : {"北京", "张 北京", "zw", "zhang wei", "男", "王", "100%", "周报", "a"})
            QTest::newRow(t) << QString::fromUtf8(t);
    }
    void theIndexAnswersAsTheEngine()
    {
        QFETCH(QString, text);
        // Odd numbers get 北京 and even ones 天津, so a word pair can split the new contacts. In the
        // memos below the year is 10 + (i * 37) % 89: 2010, 2047, 2084, 2032 and so on. As 37 and
        // 89 share no factor, each year comes up once in 89 memos, and the 260 memos give two or
        // three per year.
        for (int i = 0; i < 30; ++i)
            contact(QStringLiteral("王%1").arg(i), {{"地址", i % 2 ? "北京" : "天津"}, {"腾讯", "a"}});
        // More than a list shows, in an order other than the stored one.
        for (int i = 0; i < 260; ++i)
            memo(QStringLiteral("20%1-01-01").arg(10 + (i * 37) % 89), QStringLiteral("周报%1").arg(i), "a");
        // Has to run before the indexes are prepared, as later searches are answered from them.
        const auto engine = findall::find(*m_db, text);
        findall::prepareIndexes(*m_db);
        // Without the wait the next search could start before the indexes are read, and fromIndex
        // would not be certain.
        m_db->waitForIndexes();
        const auto indexed = findall::find(*m_db, text);
        for (int n = 0; n < 4; ++n) {
            QVERIFY(!engine.at(n).fromIndex);
            QVERIFY(indexed.at(n).fromIndex);
            // The first ones in the same order, then the same records.
            const int shown = std::min(engine.at(n).total(), findall::kShownPerNotebook);
            // ordered tells how many ids at the front are in list order. For 周报 with 260 memos
            // only the first 200 need be, so the full lists are compared after sorting both.
            QVERIFY(indexed.at(n).ordered >= shown);
            QVERIFY(std::equal(engine.at(n).ids.begin(), engine.at(n).ids.begin() + shown,
                               indexed.at(n).ids.begin()));
            auto a = engine.at(n).ids, b = indexed.at(n).ids;
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            QCOMPARE(b, a);
            QCOMPARE(titles(indexed.at(n)), titles(engine.at(n)));
            // All of them in order, asked for.
            const auto all = findall::findIn(*m_db, NotebookId(n), findall::words(text), -1, 0);
            // Asked for with -1, the whole list comes in order, so it must equal the engine's
            // without sorting.
            QCOMPARE(all.ids, engine.at(n).ids);
            QCOMPARE(all.ordered, all.total());
        }
        // A change made after the index was read is in the next answer.
        m_db->exec("UPDATE 通讯录 SET 姓名 = '北京张' WHERE 姓名 = '李娜'");
        // 李娜 is now 北京张, the only name that holds 北京, so it moves to the front. fromIndex shows
        // that the index took in the change and was not given up for the engine.
        const auto contacts = of(findall::find(*m_db, "北京"), NotebookId::Contacts);
        QVERIFY(contacts.fromIndex);
        QCOMPARE(titles(contacts).value(0), QStringLiteral("北京张"));
    }

    // A lone space gives no words. That must mean no match, not a search without conditions that
    // returns all records.
    void anEmptyTextFindsNothing()
    {
        const auto results = findall::find(*m_db, " ");
        QCOMPARE(results.size(), 4);
        for (const auto &r : results)
            QCOMPARE(r.total(), 0);
    }
};

// Nothing here needs a widget, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestFindAll)
#include "tst_find_all.moc"
