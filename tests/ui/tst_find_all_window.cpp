/*
 * Drives the search over all notebooks through the main window, mostly by key presses, and checks
 * the results, the page a chosen record is shown on, and what must stay untouched. Each test
 * starts from the sample data with one memo altered; tests that need many records close the
 * window, add them to the file and open it again. The results form a tree: the top rows are the
 * notebooks' headings with their counts, and the lines found are their children. Since a search
 * runs after a pause in typing, the tests poll for its outcome before looking at single lines.
 */
#include "findall/find_all_model.h"
#include "findall/find_all_window.h"
#include "support/sample_data.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

// The window "搜索全部" on the main window: opened from 工具 and by its keys, searching as
// the user types, and showing a record on its page by the keyboard alone.
class TestFindAllWindow : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestDir> m_dir;
    std::unique_ptr<TForm_qvr> m_window;

    // Stops the whole test program when the control is missing, so callers can use the result
    // without checking it for null.
    template <class T> T *find(QWidget *in, const char *name) const
    {
        T *w = in->findChild<T *>(QString::fromUtf8(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    // Null as long as the main window has no such child; open() relies on that to notice that the
    // keys did nothing.
    FindAllWindow *searchWindow() const { return m_window->findChild<FindAllWindow *>("Form_findall"); }
    // Opens the window with Ctrl+Shift+F, as the user does.
    FindAllWindow *open()
    {
        // The keys go to the main window, so the shortcut itself is tested each time. The result
        // is null when the window isn't there, isn't exposed or doesn't become active, so callers
        // check it first.
        QTest::keyClick(m_window.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        FindAllWindow *w = searchWindow();
        if (!w || !QTest::qWaitForWindowExposed(w))
            return nullptr;
        // The offscreen platform activates a window only once it is exposed.
        w->activateWindow();
        if (!QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }))
            return nullptr;
        return w;
    }
    // The texts of the top rows in order, count included, such as 通讯录（1）. The list is empty before
    // the first search, so callers that poll use value(n), which gives an empty string where at(n)
    // would be out of range.
    QStringList headings(FindAllWindow *w) const
    {
        QStringList out;
        for (int g = 0; g < w->model()->rowCount(); ++g)
            out << w->model()->index(g, 0).data().toString();
        return out;
    }
    // The id doubles as the row of the notebook's heading, so the model must list the notebooks in
    // the order of NotebookId. The title must match the first column exactly; the index is invalid
    // when no line has it.
    QModelIndex lineOf(FindAllWindow *w, NotebookId id, const QString &title) const
    {
        const QModelIndex heading = w->model()->index(int(id), 0);
        for (int r = 0; r < w->model()->rowCount(heading); ++r) {
            const QModelIndex i = w->model()->index(r, 0, heading);
            if (i.data().toString() == title)
                return i;
        }
        return {};
    }
    NotebookController *controller(NotebookId id) const { return m_window->notebook(id); }

private slots:
    void init()
    {
        m_dir = std::make_unique<TestDir>();
        writeSampleDataFile(m_dir->dataFile());
        // Puts 北京 into one memo, so that a search for it finds something in two notebooks: this
        // memo and the contact whose school is 北京大学.
        seedDataFile(m_dir->dataFile(),
                     {{"UPDATE 备忘录 SET 内容 = 内容 || '在北京开会。' WHERE 标题 = '项目例会'"}});
        m_window = openWindow(m_dir->dataFile());
    }
    void cleanup()
    {
        // The window works on the data file in the directory, so it has to go first.
        m_window.reset();
        m_dir.reset();
    }

    void openedFromToolsMenuAndByItsKeys()
    {
        QAction *action = m_window->findChild<QAction *>("action_find_all");
        QVERIFY(action);
        QCOMPARE(action->text(), QStringLiteral("搜索全部…"));
        QVERIFY(m_window->toolsMenu()->actions().contains(action));
        QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));

        FindAllWindow *w = open();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("搜索全部"));
        QVERIFY(w->line()->hasFocus());
        // Not modal: the main window goes on taking input.
        QVERIFY(!w->isModal());
        QVERIFY(!QApplication::activeModalWidget());
        // Escape only hides the window: the same pointer is used again below, and Ctrl+F has to
        // bring that very window back.
        QTest::keyClick(w->line(), Qt::Key_Escape);
        QTRY_VERIFY(!w->isVisible());

        // Ctrl+F from the grid opens it; from a text box the key stays with the box.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_window->controls().page(NotebookId::Contacts).searchLine->setFocus();
        // Sent to whichever widget really has the focus, so the test follows the path a key press
        // takes from there.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(!w->isVisible());
        controller(NotebookId::Contacts)->grid()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(w->isVisible());
    }

    void typingSearchesEveryNotebookAfterAPause()
    {
        FindAllWindow *w = open();
        QVERIFY(w);
        typeText(w->line(), QStringLiteral("北京"));
        // Nothing before the pause is over, then every notebook's count.
        QCOMPARE(w->model()->rowCount(), 0);
        // The altered memo and the contact 张伟 give one each; the notebooks with nothing found
        // still keep their headings, with a count of 0.
        QTRY_COMPARE(headings(w),
                     QStringList({"备忘录（1）", "通讯录（1）", "葵花宝典（0）", "网站收藏（0）"}));
        const QModelIndex zhang = lineOf(w, NotebookId::Contacts, "张伟");
        QVERIFY(zhang.isValid());
        QCOMPARE(zhang.siblingAtColumn(FindAllModel::Group).data().toString(), QStringLiteral("同学"));
        QCOMPARE(zhang.siblingAtColumn(FindAllModel::MatchedColumn).data().toString(),
                 QStringLiteral("学校"));
        QCOMPARE(zhang.siblingAtColumn(FindAllModel::Piece).data().toString(), QStringLiteral("北京大学"));
        // 北京 takes up the first two characters of 北京大学, hence the single mark (0, 2).
        QCOMPARE(zhang.siblingAtColumn(FindAllModel::Piece).data(FindAllModel::MarksRole).toList(),
                 QVariantList({QPoint(0, 2)}));
        QCOMPARE(find<QLabel>(w, "findAllStatus")->text(), QStringLiteral("共找到 2 条记录。"));
        // Pinyin and two words.
        w->line()->clear();
        typeText(w->line(), QStringLiteral("zw 北京"));
        // A record must match both words, though not in the same column: zw are the initials of 张伟
        // and 北京 is in his school. The memo has only 北京, so its count falls from 1 to 0.
        QTRY_COMPARE(headings(w),
                     QStringList({"备忘录（0）", "通讯录（1）", "葵花宝典（0）", "网站收藏（0）"}));
        w->line()->clear();
        typeText(w->line(), QStringLiteral("没有这个"));
        QTRY_COMPARE(find<QLabel>(w, "findAllStatus")->text(), QStringLiteral("没有找到“没有这个”。"));
    }

    // Type, Down, Enter: the record on its page; the window stays for the next one.
    void keyboardAloneShowsARecordOnItsPage()
    {
        // The contacts page shows group 同事 and a search of its own, which hide 张伟.
        QVERIFY(showOnPage(*m_window, 0));
        m_window->controls().Page->setCurrentIndex(int(NotebookId::Contacts));
        QVERIFY(chooseGroup(*m_window, "DBLookupComboBox_txlfz", "同事"));
        searchFor(*m_window, "DBEdit_txl_ssnr", "王");
        TableView *contacts = controller(NotebookId::Contacts)->records();
        // Makes sure the page really is narrowed to one record, so that finding 张伟 there later
        // means the narrowing was lifted.
        QCOMPARE(contacts->recordCount(), 1);
        // Leaves the contacts page, so that the page check after Enter can't pass without a
        // switch.
        m_window->controls().Page->setCurrentIndex(int(NotebookId::Memos));

        FindAllWindow *w = open();
        QVERIFY(w);
        typeText(w->line(), QStringLiteral("zhangwei"));
        QTRY_COMPARE(headings(w).value(1), QStringLiteral("通讯录（1）"));
        // The focus is still in the search line, and no line was picked: Enter takes the first one
        // found.
        QTest::keyClick(w->line(), Qt::Key_Return);
        QCOMPARE(m_window->controls().Page->currentIndex(), int(NotebookId::Contacts));
        QCOMPARE(contacts->field("姓名").toString(), QStringLiteral("张伟"));
        // Both the group and the page's own search hid the record, so both are given up: all
        // groups are shown and the search line is empty.
        QCOMPARE(controller(NotebookId::Contacts)->groupName(), kAllGroups);
        QCOMPARE(m_window->controls().page(NotebookId::Contacts).searchLine->text(), QString());
        QVERIFY(w->isVisible());
        QVERIFY(w->line()->hasFocus());

        // The next one: Down to the second line of the results, Enter.
        w->line()->clear();
        typeText(w->line(), QStringLiteral("查"));
        QTRY_COMPARE(headings(w).value(3), QStringLiteral("网站收藏（2）"));
        // The first line found is current without any key, so one Down reaches the second.
        QCOMPARE(w->results()->currentIndex().data().toString(), QStringLiteral("国家图书馆"));
        // Down is pressed in the search line yet moves the current line in the results, so the
        // user need not leave the line.
        QTest::keyClick(w->line(), Qt::Key_Down);
        QCOMPARE(w->results()->currentIndex().data().toString(), QStringLiteral("中文维基百科"));
        QTest::keyClick(w->line(), Qt::Key_Return);
        QCOMPARE(m_window->controls().Page->currentIndex(), int(NotebookId::Sites));
        QCOMPARE(controller(NotebookId::Sites)->records()->field("网站").toString(),
                 QStringLiteral("中文维基百科"));
        // In the list itself too.
        w->results()->setFocus();
        // Back from the second line to the first, this time with the focus in the results, where
        // Enter and Escape must work as they do in the search line.
        QTest::keyClick(w->results(), Qt::Key_Up);
        QTest::keyClick(w->results(), Qt::Key_Return);
        QCOMPARE(controller(NotebookId::Sites)->records()->field("网站").toString(),
                 QStringLiteral("国家图书馆"));
        QTest::keyClick(w->results(), Qt::Key_Escape);
        QTRY_VERIFY(!w->isVisible());
    }

    // Here only the page's search for 李 hides 张伟; the group 同学 holds him. Showing him must
    // therefore leave the group alone, unlike the case above where the group had to give way.
    void aRecordInTheGroupShownKeepsTheGroup()
    {
        m_window->controls().Page->setCurrentIndex(int(NotebookId::Contacts));
        QVERIFY(chooseGroup(*m_window, "DBLookupComboBox_txlfz", "同学"));
        searchFor(*m_window, "DBEdit_txl_ssnr", "李");
        FindAllWindow *w = open();
        QVERIFY(w);
        typeText(w->line(), QStringLiteral("北京大学"));
        QTRY_VERIFY(lineOf(w, NotebookId::Contacts, "张伟").isValid());
        QVERIFY(w->showResult(lineOf(w, NotebookId::Contacts, "张伟")));
        QCOMPARE(controller(NotebookId::Contacts)->groupName(), QStringLiteral("同学"));
        QCOMPARE(controller(NotebookId::Contacts)->records()->field("姓名").toString(),
                 QStringLiteral("张伟"));
        QVERIFY(controller(NotebookId::Contacts)->groupViewFlag());
    }

    // A page's own search marks rows in the column 筛选 and filters by that mark. The search over
    // all notebooks must find its records without writing those marks, or the page behind it would
    // change its contents.
    void thePagesSearchesAndMarksStayAsTheyAre()
    {
        m_window->controls().Page->setCurrentIndex(int(NotebookId::Contacts));
        QVERIFY(chooseGroup(*m_window, "DBLookupComboBox_txlfz", "同学"));
        searchFor(*m_window, "DBEdit_txl_ssnr", "张");
        TableView *contacts = controller(NotebookId::Contacts)->records();
        const QString filter = contacts->filter();
        QCOMPARE(filter, kMarkFilter);
        // Joins the marks of all contacts into one value, so that a change to a single row shows
        // in the comparison further down.
        const QVariant marks = m_window->database()->scalar("SELECT group_concat(筛选) FROM 通讯录");
        FindAllWindow *w = open();
        QVERIFY(w);
        typeText(w->line(), QStringLiteral("李 上海"));
        QTRY_COMPARE(headings(w).value(1), QStringLiteral("通讯录（1）"));
        QCOMPARE(contacts->filter(), filter);
        // Still the one contact found by 张, although the other search has just found a different
        // one.
        QCOMPARE(contacts->recordCount(), 1);
        QCOMPARE(m_window->database()->scalar("SELECT group_concat(筛选) FROM 通讯录"), marks);
        QCOMPARE(m_window->controls().page(NotebookId::Contacts).searchLine->text(), QStringLiteral("张"));
    }

    void aRecordDeletedAfterTheResults()
    {
        FindAllWindow *w = open();
        QVERIFY(w);
        typeText(w->line(), QStringLiteral("茶"));
        QTRY_VERIFY(lineOf(w, NotebookId::Tips, "泡茶的水温").isValid());
        // The index is kept over the deletion: the line stays in its place and only its text
        // changes, so the same index can be read again below.
        const QModelIndex tea = lineOf(w, NotebookId::Tips, "泡茶的水温");
        // Deleted behind the results' back, which still list the record when it is asked for.
        m_window->database()->exec("DELETE FROM 葵花宝典 WHERE 标题 = '泡茶的水温'");
        QVERIFY(!w->showResult(tea));
        QCOMPARE(tea.data().toString(), QStringLiteral("（已删除）"));
        QCOMPARE(find<QLabel>(w, "findAllStatus")->text(), QStringLiteral("这条记录已经不在了。"));
        // Coming back to the window searches again: the line is gone.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTRY_COMPARE(headings(w).value(2), QStringLiteral("葵花宝典（0）"));
    }

    // A long list starts with 200 lines and one more that tells how many are left: 230 memos give
    // 201 rows, the last reading 230 - 200 = 30. Enter on that line replaces it with the remaining
    // records, so the count becomes 230 and not 231.
    void theRestOfAListOnRequest()
    {
        // Closed while the file is filled, so that the window opened afterwards starts with the
        // new records.
        m_window.reset();
        seedDataFile(m_dir->dataFile(), [](Database &db) {
            for (int i = 0; i < 230; ++i)
                db.exec(
                    "INSERT INTO 备忘录 (日期, 标题, 内容, 分组, 筛选) VALUES ('2020-01-01', ?, '', 1, 0)",
                    {QStringLiteral("周报%1").arg(i)});
        });
        m_window = openWindow(m_dir->dataFile());
        FindAllWindow *w = open();
        QVERIFY(w);
        typeText(w->line(), QStringLiteral("周报"));
        QTRY_COMPARE(headings(w).value(0), QStringLiteral("备忘录（230）"));
        const QModelIndex memos = w->model()->index(0, 0);
        QCOMPARE(w->model()->rowCount(memos), 201);
        // Rows count from 0, so row 200 is the one after the 200 records.
        const QModelIndex more = w->model()->index(200, 0, memos);
        QCOMPARE(more.data().toString(), QStringLiteral("还有 30 条"));
        w->results()->setCurrentIndex(more);
        w->results()->setFocus();
        QTest::keyClick(w->results(), Qt::Key_Return);
        QCOMPARE(w->model()->rowCount(memos), 230);
        QVERIFY(w->model()->index(229, 0, memos).data().toString().startsWith("周报"));
        // The current line keeps its place, where the first of the added records now stands.
        QCOMPARE(w->results()->currentIndex().row(), 200);
    }

    // A notebook too large to read at once: its index is read on threads of its own, and the
    // search waits for it with the window's thread free; Enter meanwhile shows the first line
    // once the results are in.
    void aSearchWaitsForTheIndexesBeingRead()
    {
        m_window.reset();
        seedDataFile(m_dir->dataFile(), [](Database &db) {
            // One transaction for all the rows; committing each of the 6000 inserts by itself
            // would make the test far slower.
            db.beginTransaction();
            for (int i = 0; i < 6000; ++i)
                db.exec("INSERT INTO 备忘录 (日期, 标题, 内容, 分组, 筛选) VALUES (?, ?, '本周完成', 1, 0)",
                        {QStringLiteral("2020-%1-01").arg(1 + i % 12, 2, 10, QChar(u'0')),
                         QStringLiteral("周报%1").arg(i)});
            db.commit();
        });
        m_window = openWindow(m_dir->dataFile());
        FindAllWindow *w = open();
        QVERIFY(w);
        // Sets the whole text at once, with Enter right behind it, so that the request comes in as
        // early as possible.
        w->line()->setText(QStringLiteral("周报"));
        QTest::keyClick(w->line(), Qt::Key_Return);
        // A quick machine may have finished by now, so the notice is checked only while the search
        // is still waiting.
        if (w->isPending())
            QCOMPARE(find<QLabel>(w, "findAllStatus")->text(), QStringLiteral("正在准备搜索……"));
        QTRY_VERIFY_WITH_TIMEOUT(!w->isPending(), 20000);
        QCOMPARE(headings(w).value(0), QStringLiteral("备忘录（6000）"));
        QCOMPARE(w->model()->rowCount(w->model()->index(0, 0)), 201);
        QCOMPARE(m_window->controls().Page->currentIndex(), int(NotebookId::Memos));
        // The record on the page must be the first line under the first heading, compared by row
        // id because titles alone would not prove it is the same record.
        QCOMPARE(controller(NotebookId::Memos)->records()->currentRowId(),
                 w->model()->rowid(w->model()->index(0, 0, w->model()->index(0, 0))));
        // The first in the notebook's order: the earliest date.
        QCOMPARE(controller(NotebookId::Memos)->records()->field("日期").toDate(), QDate(2020, 1, 1));
    }

    // Hiding the main window must hide the search window too and empty both its results and its
    // line. These are checked without polling, so it has to be done by the time hide() returns.
    void leavingTheMainWindowHidesWhatItFound()
    {
        FindAllWindow *w = open();
        QVERIFY(w);
        typeText(w->line(), QStringLiteral("北京"));
        // Waits for something to be found first; with an empty model the checks below would pass
        // without any clearing.
        QTRY_VERIFY(w->model()->total() > 0);
        m_window->hide();
        QVERIFY(!w->isVisible());
        QCOMPARE(w->model()->rowCount(), 0);
        QVERIFY(w->line()->text().isEmpty());
    }
};

QTEST_MAIN(TestFindAllWindow)
#include "tst_find_all_window.moc"
