/*
 * Drives the main window as a user would, to test how records are found by the pinyin of their
 * naming column and how names are ordered in Chinese. A test first writes its records to a
 * temporary data file, then opens the window on that file, then types into a notebook's search
 * line or clicks a grid title. Results are read back from the notebook's view, and in the marking
 * test from the database as well. Seeding has to come before opening. The window and its folder
 * are members, so that cleanup() can take them down in order even after a failed comparison.
 */
#include "data/chinese_order.h"
#include "notebooks/search.h"
#include "support/window_fixture.h"

#include <QCollator>

using namespace fixture;

// Pinyin search and the Chinese order, through the main window of every notebook.
class TestPinyinSearch : public QObject {
    Q_OBJECT
private:
    // Declared before the window: members are destroyed in reverse order, so the window goes
    // before its folder here too, as in cleanup().
    std::unique_ptr<TestDir> m_dir;
    std::unique_ptr<TForm_qvr> m_w;

    // Records of one notebook in group 1 "默认分组" and group 2 "朋友": naming column, group,
    // and a second column's value (备注 / 内容 / 网址).
    void seedRecords(NotebookId id, const QList<std::tuple<QString, int, QString>> &records)
    {
        const NotebookDescriptor &nb = notebook(id);
        seedDataFile(m_dir->dataFile(), [&](Database &db) {
            // Adds group 2 alone. Records of group 1 rely on the group "默认分组" being in the data
            // file already.
            db.exec(QStringLiteral("INSERT INTO \"%1\" (fz, 分组) VALUES (2, '朋友')").arg(nb.groupTable));
            const QString second = otherColumn(id);
            // An empty third item is stored as NULL, not as an empty text.
            for (const auto &[name, group, other] : records)
                db.exec(QStringLiteral("INSERT INTO \"%1\" (\"%2\", 分组, \"%3\") VALUES (?, ?, ?)")
                            .arg(nb.recordTable, search::pinyinColumn(nb), second),
                        {name, group, other.isEmpty() ? QVariant() : QVariant(other)});
        });
    }
    // Contacts leaves the switch by break and takes the final return, which also gives the
    // function a value for an id outside the enumerators.
    static QString otherColumn(NotebookId id)
    {
        switch (id) {
        case NotebookId::Memos:
        case NotebookId::Tips:
            return QStringLiteral("内容");
        case NotebookId::Sites:
            return QStringLiteral("网址");
        case NotebookId::Contacts:
            break;
        }
        return QStringLiteral("备注");
    }
    NotebookController *controller(NotebookId id) const { return m_w->notebook(id); }
    // Runs a search by hand: page, group, field, text, Return. The group has to be chosen before
    // Return, because choosing one afterwards leaves the search's view.
    void search(NotebookId id, const QString &group, const QString &item, const QString &text)
    {
        const NotebookDescriptor &nb = notebook(id);
        selectPage(*m_w, id);
        chooseEntry(controller(id)->groupSelector(), group);
        chooseEntry(m_w->findChild<QComboBox *>(nb.searchFieldList), item);
        auto *line = m_w->findChild<DBEdit *>(nb.searchLine);
        retype(line, text);
        QTest::keyClick(line, Qt::Key_Return);
    }
    // Reads the naming column through the view, so both its filter and its sort order show in the
    // result.
    QStringList listed(NotebookId id) const
    {
        return column(controller(id)->records(), search::pinyinColumn(notebook(id)));
    }
    // Reads the marks straight from the table, in rowid order and past the view, so that a wrong
    // mark can be told from a wrong filter.
    QStringList marked(NotebookId id) const
    {
        const NotebookDescriptor &nb = notebook(id);
        QStringList out;
        for (const QVariantList &row :
             m_w->database()->query(QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE 筛选 = 1 ORDER BY rowid")
                                        .arg(search::pinyinColumn(nb), nb.recordTable)))
            out << row.at(0).toString();
        return out;
    }

private slots:
    void init() { m_dir = std::make_unique<TestDir>(); }
    void cleanup()
    {
        // The window works on the data file inside the folder, so it has to go first.
        m_w.reset();
        m_dir.reset();
    }

    void searchFindsByPinyin_data()
    {
        // The notebook travels as an int and is cast back to NotebookId in the test.
        QTest::addColumn<int>("notebook");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        const int contacts = int(NotebookId::Contacts);
        // 张伟 reads zhang wei and 周文 reads zhou wen, so both give "zw". 王芳 has "zw" in 备注 but is
        // not expected, as the search is in 姓名.
        QTest::newRow("姓名 initials") << contacts << "全部"
                                       << "姓名"
                                       << "zw" << QStringList{"张伟", "周文"};
        QTest::newRow("姓名 full") << contacts << "全部"
                                   << "姓名"
                                   << "zhangwei" << QStringList{"张伟"};
        // 单 is commonly read dan, but shan as a surname; the surname reading has to match.
        QTest::newRow("姓名 polyphonic surname") << contacts << "全部"
                                                 << "姓名"
                                                 << "shanxiongxin" << QStringList{"单雄信"};
        // 周文 also reads "zw" but is in group 2, so it drops out.
        QTest::newRow("姓名 in a group") << contacts << "默认分组"
                                         << "姓名"
                                         << "zw" << QStringList{"张伟"};
        QTest::newRow("姓名 literal and pinyin") << contacts << "全部"
                                                 << "姓名"
                                                 << "tom" << QStringList{"Tom"};
        // The combined search joins two kinds of match: 张伟 and 周文 by the pinyin of their names, 王芳
        // by the literal "zw" in 备注.
        QTest::newRow("综合 all groups")
            << contacts << "全部" << kCombined << "zw" << QStringList{"张伟", "周文", "王芳"};
        QTest::newRow("备注 is not read in pinyin") << contacts << "全部"
                                                    << "备注"
                                                    << "zw" << QStringList{"王芳"};
        // The space keeps the text from being read as pinyin, and no name holds "z w" literally.
        QTest::newRow("not letters: literal only") << contacts << "全部"
                                                   << "姓名"
                                                   << "z w" << QStringList{};
        const int memos = int(NotebookId::Memos);
        QTest::newRow("备忘录 标题") << memos << "全部"
                                     << "标题"
                                     << "bjly" << QStringList{"北京旅游"};
        // 北京旅游 matches by its title's pinyin and 计划 by the literal "beijing" in its content. 上海
        // has the content 北京路, which would match only if contents were read in pinyin, so it stays
        // out.
        QTest::newRow("备忘录 综合") << memos << "全部" << kCombined << "beijing"
                                     << QStringList{"北京旅游", "计划"};
        QTest::newRow("备忘录 内容 is not read in pinyin") << memos << "全部"
                                                           << "内容"
                                                           << "bjly" << QStringList{};
        const int tips = int(NotebookId::Tips);
        // Part of the full reading is enough: 烹饪技巧 reads pengrenjiqiao.
        QTest::newRow("葵花宝典 标题") << tips << "全部"
                                       << "标题"
                                       << "pengren" << QStringList{"烹饪技巧"};
        QTest::newRow("葵花宝典 综合") << tips << "全部" << kCombined << "prjq" << QStringList{"烹饪技巧"};
        const int sites = int(NotebookId::Sites);
        QTest::newRow("网站收藏 网站") << sites << "全部"
                                       << "网站"
                                       << "bd" << QStringList{"百度"};
        QTest::newRow("网站收藏 综合") << sites << "全部" << kCombined << "xinlang" << QStringList{"新浪网"};
        // 百度 would match "bd" by its name, but its address holds "baidu" and no literal "bd".
        QTest::newRow("网站收藏 网址 is literal") << sites << "全部"
                                                  << "网址"
                                                  << "bd" << QStringList{};
    }
    void searchFindsByPinyin()
    {
        QFETCH(int, notebook);
        QFETCH(QString, group);
        QFETCH(QString, item);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        const auto id = NotebookId(notebook);
        switch (id) {
        case NotebookId::Contacts:
            seedRecords(id, {{"张伟", 1, ""},
                             {"李娜", 1, ""},
                             {"周文", 2, ""},
                             {"单雄信", 2, ""},
                             {"王芳", 1, "zw 同学"},
                             {"Tom", 1, ""}});
            break;
        case NotebookId::Memos:
            seedRecords(id, {{"北京旅游", 1, "三天"}, {"计划", 1, "去beijing"}, {"上海", 1, "北京路"}});
            break;
        case NotebookId::Tips:
            seedRecords(id, {{"烹饪技巧", 1, "火候"}, {"养花", 1, "浇水"}});
            break;
        case NotebookId::Sites:
            seedRecords(id, {{"百度", 1, "https://www.baidu.com"}, {"新浪网", 1, "https://www.sina.com.cn"}});
            break;
        }
        m_w = openWindow(m_dir->dataFile());
        // Without a sort the records come in stored order, which the expected lists follow. Sorted
        // by name, the combined "zw" search would list 王芳 before 张伟.
        controller(id)->records()->setSort(QString());
        search(id, group, item, text);
        QCOMPARE(listed(id), expected);
    }

    // The marking inside a named group marks pinyin matches like the other searches find
    // them, and the re-marking after a save follows a name that now reads differently.
    void markingMarksPinyinMatches()
    {
        seedRecords(NotebookId::Contacts,
                    {{"张伟", 1, ""}, {"李娜", 1, ""}, {"周文", 2, ""}, {"赵薇", 1, ""}});
        m_w = openWindow(m_dir->dataFile());
        TableView *v = controller(NotebookId::Contacts)->records();
        v->setSort(QString());
        search(NotebookId::Contacts, QStringLiteral("默认分组"), kCombined, QStringLiteral("zw"));
        // A search in a named group sets the mark column and filters the view by it. 周文 reads "zw"
        // too but is in group 2, so it is neither marked nor listed.
        QCOMPARE(v->filter(), kMarkFilter);
        QCOMPARE(marked(NotebookId::Contacts), (QStringList{"张伟", "赵薇"}));
        QCOMPARE(listed(NotebookId::Contacts), (QStringList{"张伟", "赵薇"}));
        // 张伟 renamed 李伟 no longer reads "zw": the save takes it out of the view.
        v->first();
        // 李伟 reads li wei, "lw", so the post has to clear the mark and the row leaves the view
        // without a new search.
        v->setField(QStringLiteral("姓名"), QStringLiteral("李伟"));
        v->post();
        QCOMPARE(listed(NotebookId::Contacts), (QStringList{"赵薇"}));
    }

    // A title click sorts by pinyin, as the Chinese collation orders; the order and the
    // pinyin search are the same after a restart.
    void orderAndMatchesSurviveARestart()
    {
        const QStringList names{"张伟", "李娜", "欧阳娜娜", "王芳"};
        seedDataFile(m_dir->dataFile(), [&](Database &db) {
            for (const QString &n : names)
                db.exec("INSERT INTO 通讯录 (姓名, 分组) VALUES (?, 1)", {n});
        });
        m_w = openWindow(m_dir->dataFile());
        selectPage(*m_w, NotebookId::Contacts);
        NotebookController *c = controller(NotebookId::Contacts);
        auto *grid = m_w->findChild<DBGrid *>(QStringLiteral("DBGrid_txl_bg"));
        // The fresh file opens sorted "姓名 ASC": a click makes it descending, one more ascending.
        clickTitle(grid, 0);
        clickTitle(grid, 0);
        QCOMPARE(c->records()->sort(), QStringLiteral("姓名 ASC"));
        const QStringList expected{"李娜", "欧阳娜娜", "王芳", "张伟"};
        QCOMPARE(column(c->records(), "姓名"), expected);
        // Sorts the same names with Qt's own Chinese collation, as a check on the expected list
        // that does not go through the view.
        QCollator zh(QLocale(QLocale::Chinese, QLocale::China));
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end(), zh);
        QCOMPARE(sorted, expected);
        // close() returns true only if the window accepts closing. The window is then destroyed
        // before a second one opens the same file.
        QVERIFY(m_w->close());
        m_w.reset();

        m_w = openWindow(m_dir->dataFile());
        c = controller(NotebookId::Contacts);
        QCOMPARE(c->records()->sort(), QStringLiteral("姓名 ASC"));
        QCOMPARE(column(c->records(), "姓名"), expected);
        // 欧阳娜娜 reads ou yang na na, one initial for each character.
        search(NotebookId::Contacts, kAllGroups, QStringLiteral("姓名"), QStringLiteral("oynn"));
        QCOMPARE(listed(NotebookId::Contacts), QStringList{"欧阳娜娜"});
        // A capital letter matches as well, and a match may start at a later character: 王芳 by
        // wang, 张伟 by wei.
        search(NotebookId::Contacts, kAllGroups, QStringLiteral("姓名"), QStringLiteral("W"));
        QCOMPARE(listed(NotebookId::Contacts), (QStringList{"王芳", "张伟"}));
    }

    // A name sorts by its surname's reading as a family name, after a title click and in a
    // search's results; the pinyin search still finds it by either reading.
    void namesSortByTheirSurnameReading()
    {
        seedRecords(
            NotebookId::Contacts,
            {{"张伟", 1, ""}, {"曾小明", 1, ""}, {"李娜", 1, ""}, {"单田芳", 1, ""}, {"邓超", 1, ""}});
        m_w = openWindow(m_dir->dataFile());
        NotebookController *c = controller(NotebookId::Contacts);
        auto *grid = m_w->findChild<DBGrid *>(QStringLiteral("DBGrid_txl_bg"));
        clickTitle(grid, 0);
        clickTitle(grid, 0);
        QCOMPARE(c->records()->sort(), QStringLiteral("姓名 ASC"));
        // The surname readings are deng, li, shan, zeng, zhang. With 曾 as ceng and 单 as dan, those
        // two would come first.
        QCOMPARE(column(c->records(), "姓名"), (QStringList{"邓超", "李娜", "单田芳", "曾小明", "张伟"}));
        // 单田芳 is found by the reading dan but still sorts as shan, so it follows 邓超; sorted as dan
        // it would come before.
        search(NotebookId::Contacts, kAllGroups, QStringLiteral("姓名"), QStringLiteral("d"));
        QCOMPARE(listed(NotebookId::Contacts), (QStringList{"邓超", "单田芳"}));
        for (const char *reading : {"zengxiaoming", "cengxiaoming"}) {
            search(NotebookId::Contacts, kAllGroups, QStringLiteral("姓名"), QString::fromLatin1(reading));
            QCOMPARE(listed(NotebookId::Contacts), QStringList{"曾小明"});
        }
    }
};

// Provides main() with an application object. The class is declared in a .cpp file, so its moc
// output is included below it.
QTEST_MAIN(TestPinyinSearch)
#include "tst_pinyin_search.moc"
