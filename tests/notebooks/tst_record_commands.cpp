/*
 * Presses the add, delete and save controls of the notebook pages, Ctrl+S, Ctrl+Delete and the
 * column titles, and compares the view, the stored table, the tooltips and the focus afterwards.
 * Where a test needs records, it writes them to a fresh data file before opening the window. The
 * window is a local of the test function, so it is gone before cleanup() removes the folder. The
 * date is fixed for the whole run, which gives a new memo a known 日期. Table-driven tests repeat
 * the same steps for several notebooks, taking table, column and control names from each
 * notebook's descriptor.
 */
#include "app/clock.h"
#include "support/window_fixture.h"

#include <QPushButton>

using namespace fixture;

// Lets NotebookId be stored in a QVariant, and so be a column type for addColumn() and QFETCH.
Q_DECLARE_METATYPE(NotebookId)

// Add, delete and save on the notebook pages, Ctrl+S, and sorting by the column titles;
// all through the main window on a temporary data file.
class TestRecordCommands : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestDir> m_dir;

    // Finds the button by its object name, so renaming a button in the window breaks the tests
    // that use it.
    static QPushButton *button(TForm_qvr &w, const QString &name) { return w.findChild<QPushButton *>(name); }
    static const NotebookDescriptor &nb(NotebookId id) { return notebook(id); }
    // Counts the whole table, whatever group or search the view is showing. Comparing this with
    // the view's recordCount() tells a stored record from one that is merely listed.
    static int storedCount(TForm_qvr &w, NotebookId id)
    {
        return w.database()
            ->scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(nb(id).recordTable))
            .toInt();
    }
    // Fills the naming column and the group; the other columns keep what the table gives them by
    // default.
    static void insertRecord(Database &db, NotebookId id, int group, const QString &text)
    {
        db.exec(QStringLiteral("INSERT INTO \"%1\" (\"%2\", 分组) VALUES (?, ?)")
                    .arg(nb(id).recordTable, nb(id).placeholderColumn),
                {text, group});
    }

    // 增加, and the memo page's 天数, which adds a memo dated ahead.
    static QList<QWidget *> addControls(TForm_qvr &w, NotebookId id)
    {
        QList<QWidget *> controls{button(w, nb(id).addButton)};
        if (id == NotebookId::Memos)
            controls << w.findChild<QWidget *>(QStringLiteral("Label_bwl_tsh"));
        return controls;
    }
    // The tooltip a control has while adding works: the 天数 label keeps its own hint.
    static QString readyTip(QWidget *control)
    {
        return control->objectName() == QLatin1String("Label_bwl_tsh") ? QStringLiteral("用模板生成")
                                                                       : QString();
    }

private slots:
    // addSetsExactlyItsColumns expects a new memo to be dated 2024-05-06, so the test must not
    // depend on the day it runs.
    void initTestCase() { appclock::setFixedDate(QDate(2024, 5, 6)); }
    void cleanupTestCase() { appclock::setFixedDate(QDate()); }
    void init() { m_dir = std::make_unique<TestDir>(); }
    void cleanup() { m_dir.reset(); }

    void addRefused_data()
    {
        QTest::addColumn<NotebookId>("id");
        QTest::addColumn<bool>("allGroups"); // else: after a search with text
        // Two rows for each notebook, one for each reason to refuse an add, since the two reasons
        // have different tooltips.
        for (NotebookId id : {NotebookId::Memos, NotebookId::Contacts, NotebookId::Tips, NotebookId::Sites}) {
            QTest::addRow("%s under 全部", qPrintable(nb(id).abbr)) << id << true;
            QTest::addRow("%s after a search", qPrintable(nb(id).abbr)) << id << false;
        }
    }
    void addRefused()
    {
        QFETCH(NotebookId, id);
        QFETCH(bool, allGroups);
        // The record's text is the text searched for below, so the search lists a record and the
        // refusal does not come from an empty result.
        seedDataFile(m_dir->dataFile(), [&](Database &db) { insertRecord(db, id, 1, QStringLiteral("x")); });
        auto w = openWindow(m_dir->dataFile());
        selectPage(*w, id);
        NotebookController *c = w->notebook(id);
        if (allGroups) {
            chooseEntry(c->groupSelector(), kAllGroups);
            // Choosing "全部" leaves the flag as it was: the name alone refuses.
            QVERIFY(c->groupViewFlag());
        } else {
            // Here the group stays the one the window opened with; the search alone is what turns
            // the flag off.
            retype(w->findChild<DBEdit *>(nb(id).searchLine), QStringLiteral("x"));
            QTest::keyClick(w->findChild<DBEdit *>(nb(id).searchLine), Qt::Key_Return);
            QVERIFY(!c->groupViewFlag());
        }
        const int listed = c->records()->recordCount();
        // click() does nothing on a disabled button, so the stored count, the listed count and the
        // state must all stay as they were.
        button(*w, nb(id).addButton)->click();
        QCOMPARE(storedCount(*w, id), 1);
        QCOMPARE(c->records()->recordCount(), listed);
        QCOMPARE(c->records()->state(), TableView::State::Browse);
        // The refusal shows: the add controls are disabled and say what to do.
        const QString refusal =
            allGroups ? QStringLiteral("请先在分组中选择一个分组") : QStringLiteral("请先清空搜索或选择分组");
        // For memos this covers the 天数 label as well as the button, as both add a record.
        for (QWidget *control : addControls(*w, id)) {
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
            QCOMPARE(control->toolTip(), refusal);
        }

        // Choosing a named group, or an empty search, makes add work again.
        if (allGroups) {
            chooseEntry(c->groupSelector(), QStringLiteral("默认分组"));
        } else {
            // Return on an empty line ends the search, and that is enough: no group has to be
            // chosen again.
            retype(w->findChild<DBEdit *>(nb(id).searchLine), QString());
            QTest::keyClick(w->findChild<DBEdit *>(nb(id).searchLine), Qt::Key_Return);
        }
        for (QWidget *control : addControls(*w, id)) {
            QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
            QCOMPARE(control->toolTip(), readyTip(control));
        }
        // The same button that was refused now adds, which takes the stored count from 1 to 2.
        button(*w, nb(id).addButton)->click();
        QCOMPARE(storedCount(*w, id), 2);
    }

    // A search under 全部 leaves no group to add to; the search text is not the reason.
    void addRefusedAfterASearchUnderAllGroups()
    {
        auto w = openWindow(m_dir->dataFile());
        selectPage(*w, NotebookId::Memos);
        NotebookController *c = w->notebook(NotebookId::Memos);
        chooseEntry(c->groupSelector(), kAllGroups);
        auto *line = w->findChild<DBEdit *>(nb(NotebookId::Memos).searchLine);
        retype(line, QStringLiteral("x"));
        QTest::keyClick(line, Qt::Key_Return);
        for (QWidget *control : addControls(*w, NotebookId::Memos)) {
            QVERIFY(!control->isEnabled());
            // Both reasons hold at this point, and the group's one is shown: clearing the text
            // would still leave no group to put the record in.
            QCOMPARE(control->toolTip(), QStringLiteral("请先在分组中选择一个分组"));
        }
        // Choosing a group leaves the search's view: adding works again.
        chooseEntry(c->groupSelector(), QStringLiteral("默认分组"));
        QVERIFY(button(*w, nb(NotebookId::Memos).addButton)->isEnabled());
    }

    // Each notebook keeps its own flag. After a search in Contacts its add stores nothing, while
    // the other three notebooks still add one record each to their empty tables.
    void searchClearsOnlyItsOwnNotebooksFlag()
    {
        auto w = openWindow(m_dir->dataFile());
        selectPage(*w, NotebookId::Contacts);
        auto *line = w->findChild<DBEdit *>(QStringLiteral("DBEdit_txl_ssnr"));
        retype(line, QStringLiteral("张"));
        QTest::keyClick(line, Qt::Key_Return);
        button(*w, QStringLiteral("Button_txlzj"))->click();
        QCOMPARE(storedCount(*w, NotebookId::Contacts), 0);
        for (NotebookId other : {NotebookId::Memos, NotebookId::Tips, NotebookId::Sites}) {
            selectPage(*w, other);
            button(*w, nb(other).addButton)->click();
            QCOMPARE(storedCount(*w, other), 1);
        }
    }

    // The values name the columns an add has to fill; a column that is not named must come out
    // NULL. selectedColumn is 1 for memos because their grid shows 日期 before 标题, and 0 for the
    // others.
    void addSetsExactlyItsColumns_data()
    {
        QTest::addColumn<NotebookId>("id");
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<int>("selectedColumn");
        QTest::newRow("memo") << NotebookId::Memos
                              << QVariantMap{{"日期", QDate(2024, 5, 6)}, {"标题", "标题"}, {"分组", 1}} << 1;
        QTest::newRow("contact") << NotebookId::Contacts << QVariantMap{{"姓名", "姓名"}, {"分组", 1}} << 0;
        QTest::newRow("tip") << NotebookId::Tips << QVariantMap{{"标题", "标题"}, {"分组", 1}} << 0;
        QTest::newRow("site") << NotebookId::Sites
                              << QVariantMap{{"网站", "网站"}, {"是否生成收藏夹", true}, {"分组", 1}} << 0;
    }
    void addSetsExactlyItsColumns()
    {
        QFETCH(NotebookId, id);
        QFETCH(QVariantMap, values);
        QFETCH(int, selectedColumn);
        seedDataFile(m_dir->dataFile(), [&](Database &db) {
            // The new record goes into the chosen group, whatever its number.
            db.exec(QStringLiteral("INSERT INTO \"%1\" (fz, 分组) VALUES (7, '七')").arg(nb(id).groupTable));
            // A record in group 1 lets the query below show that the new record went to group 7
            // and not to the first group.
            insertRecord(db, id, 1, QStringLiteral("old"));
        });
        auto w = openWindow(m_dir->dataFile());
        selectPage(*w, id);
        NotebookController *c = w->notebook(id);
        chooseEntry(c->groupSelector(), QStringLiteral("七"));
        // Replaces the group 1 of the data row with the group chosen here.
        values[QStringLiteral("分组")] = 7;
        button(*w, nb(id).addButton)->click();

        TableView *v = c->records();
        // Pairs names with values by position, so columnNames() has to follow the column order of
        // SELECT *.
        const QStringList columns = v->columnNames();
        // The row is found in the database while the view is still in Edit state: adding stores
        // the record at once, and the edit that follows is a change to a stored row.
        const QList<QVariantList> rows = w->database()->query(
            QStringLiteral("SELECT * FROM \"%1\" WHERE 分组 = 7").arg(nb(id).recordTable));
        QCOMPARE(rows.size(), 1);
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant actual = rows.at(0).at(i);
            // value() gives an invalid QVariant for a column that is not in the map, which stands
            // for "must be NULL". Booleans are compared as such, since a true QVariant reads
            // "true" as text while a stored 1 reads "1". Dates compare as ISO text, "2024-05-06".
            const QVariant expected = values.value(columns.at(i));
            if (!expected.isValid())
                QVERIFY2(actual.isNull(), qPrintable(columns.at(i) + ": " + actual.toString()));
            else if (expected.typeId() == QMetaType::Bool)
                QVERIFY2(!actual.isNull() && actual.toBool() == expected.toBool(), qPrintable(columns.at(i)));
            else
                QCOMPARE(actual.toString(), expected.toString());
        }
        // The new record is current and in edit state, the focus on its named cell.
        QCOMPARE(v->state(), TableView::State::Edit);
        // The placeholder text is the column's own name: a new tip has 标题 in its column 标题.
        QCOMPARE(current(v, nb(id).placeholderColumn), nb(id).placeholderColumn);
        DBGrid *grid = c->grid();
        QCOMPARE(grid->selectedColumn(), selectedColumn);
        QCOMPARE(grid->columnName(grid->selectedColumn()), nb(id).placeholderColumn);
        QCOMPARE(QApplication::focusWidget(), grid);
        // The grid's current cell and the view's current record have to be the same row, or typing
        // would change another record.
        QCOMPARE(grid->currentIndex().row(), v->currentRow());
    }

    void deleteRemovesTheCurrentRecordWithoutAsking()
    {
        seedDataFile(m_dir->dataFile(), [&](Database &db) {
            for (const char *t : {"a", "b", "c"})
                insertRecord(db, NotebookId::Tips, 1, QString::fromUtf8(t));
            // A group without records, for the second half of the test.
            db.exec(QStringLiteral("INSERT INTO 葵花宝典分组 (fz, 分组) VALUES (2, '空')"));
        });
        auto w = openWindow(m_dir->dataFile());
        selectPage(*w, NotebookId::Tips);
        NotebookController *c = w->notebook(NotebookId::Tips);
        TableView *v = c->records();
        // Positions count from 0, so this is "b". After the delete the record that followed it,
        // "c", becomes current.
        v->moveTo(1);
        button(*w, QStringLiteral("Button_khbdshch"))->click();
        QCOMPARE(column(v, QStringLiteral("标题")), QStringList({"a", "c"}));
        QCOMPARE(current(v, QStringLiteral("标题")), QStringLiteral("c"));
        QCOMPARE(storedCount(*w, NotebookId::Tips), 2);

        // An empty group: nothing to delete, nothing said.
        chooseEntry(c->groupSelector(), QStringLiteral("空"));
        QCOMPARE(v->recordCount(), 0);
        button(*w, QStringLiteral("Button_khbdshch"))->click();
        QCOMPARE(storedCount(*w, NotebookId::Tips), 2);
    }

    // Unlike the delete button, the key in the grid asks for confirmation. The same record is used
    // for both answers: No keeps it, Yes then removes it.
    void ctrlDeleteInTheGridAsksFirst()
    {
        seedDataFile(m_dir->dataFile(),
                     [&](Database &db) { insertRecord(db, NotebookId::Contacts, 1, "a"); });
        auto w = openWindow(m_dir->dataFile());
        DBGrid *grid = w->notebook(NotebookId::Contacts)->grid();
        grid->setFocus();
        QString asked;
        // The answer is arranged before the key press, because the box opens while keyClick() is
        // still running.
        answerNextBox(&asked, QMessageBox::No);
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(asked, QStringLiteral("Delete record?"));
        QCOMPARE(storedCount(*w, NotebookId::Contacts), 1);
        answerNextBox(&asked, QMessageBox::Yes);
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(storedCount(*w, NotebookId::Contacts), 0);
    }

    void savePostsAPendingEditAndFocusesTheGrid_data()
    {
        QTest::addColumn<bool>("pending");
        QTest::newRow("pending edit") << true;
        QTest::newRow("nothing pending") << false;
    }
    // With an edit pending, the button has to post it once; with none, it must not post at all. In
    // both cases the grid gets the focus.
    void savePostsAPendingEditAndFocusesTheGrid()
    {
        QFETCH(bool, pending);
        seedDataFile(m_dir->dataFile(), [&](Database &db) { insertRecord(db, NotebookId::Sites, 1, "a"); });
        auto w = openWindow(m_dir->dataFile());
        selectPage(*w, NotebookId::Sites);
        TableView *v = w->notebook(NotebookId::Sites)->records();
        auto *address = w->findChild<QWidget *>(QStringLiteral("DBMemo_sites_wzh"));
        QVERIFY(address);
        // Both branches put the focus outside the grid first, so the last check shows that saving
        // moved it.
        if (pending)
            retype(address, QStringLiteral("example.org"));
        else
            w->findChild<DBEdit *>(QStringLiteral("DBEdit_sites_ssnr"))->setFocus();
        // Created after the typing, so it counts just the posts that the button causes.
        QSignalSpy posts(v, &TableView::afterPost);
        button(*w, QStringLiteral("Button_sitesbc"))->click();
        QCOMPARE(posts.size(), pending ? 1 : 0);
        QCOMPARE(v->state(), TableView::State::Browse);
        // With nothing pending 网址 was never filled, and its NULL reads as an empty string.
        QCOMPARE(w->database()->scalar("SELECT 网址 FROM 网站收藏").toString(),
                 pending ? QStringLiteral("example.org") : QString());
        QCOMPARE(QApplication::focusWidget(), w->notebook(NotebookId::Sites)->grid());
    }

    void ctrlSSavesThePageShownOnly()
    {
        seedDataFile(m_dir->dataFile(), [&](Database &db) {
            insertRecord(db, NotebookId::Memos, 1, "m");
            insertRecord(db, NotebookId::Contacts, 1, "c");
        });
        auto w = openWindow(m_dir->dataFile());
        TableView *memos = w->notebook(NotebookId::Memos)->records();
        TableView *contacts = w->notebook(NotebookId::Contacts)->records();
        // Both notebooks get a pending edit before the page changes, so a save that reached beyond
        // the page shown would be noticed.
        memos->setField(QStringLiteral("标题"), QStringLiteral("m2"));
        contacts->setField(QStringLiteral("姓名"), QStringLiteral("c2"));
        selectPage(*w, NotebookId::Contacts);
        w->notebook(NotebookId::Contacts)->grid()->setFocus();
        // The key goes to the widget with the focus, as it would from the keyboard.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(contacts->state(), TableView::State::Browse);
        QCOMPARE(w->database()->scalar("SELECT 姓名 FROM 通讯录").toString(), QStringLiteral("c2"));
        // The memo's edit is neither saved nor dropped: the view still holds it, and the table
        // still has the old title "m".
        QCOMPARE(memos->state(), TableView::State::Edit);
        QCOMPARE(w->database()->scalar("SELECT 标题 FROM 备忘录").toString(), QStringLiteral("m"));
    }

    // Each step: the clicked column, then the sort text, the titles and the listed order
    // after the click ("|" between items). Step -1 is the state after opening.
    void titleClicks_data()
    {
        QTest::addColumn<NotebookId>("id");
        QTest::addColumn<QString>("storedSort");
        // The clicks, sorts, titles and orders of a row are read by the same step index, so the
        // four lists need the same length.
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QStringList>("sorts");
        QTest::addColumn<QStringList>("titles");
        // For memos, sorting by 日期 gives b (01-01), a (01-02), c (01-03), so the bare sort and the
        // ascending one list the same order and differ in the title's arrow.
        QTest::addColumn<QStringList>("orders");
        // Memos: 标题 a (01-02), c (01-03), b (01-01).
        QTest::newRow("memos") << NotebookId::Memos << "日期" << QList<int>{-1, 0, 0, 1}
                               << QStringList{"日期", "日期 ASC", "日期 DESC", "标题 ASC"}
                               << QStringList{"日期|标题", "日期 ▲|标题", "日期 ▼|标题", "日期|标题 ▲"}
                               << QStringList{"b|a|c", "b|a|c", "c|a|b", "a|b|c"};
        // Tips: stored b, c, a.
        QTest::newRow("tips from stored order") << NotebookId::Tips << "" << QList<int>{-1, 0, 0, 0, 0}
                                                << QStringList{"", "标题 ASC", "标题 DESC", "", "标题 ASC"}
                                                << QStringList{"标题", "标题 ▲", "标题 ▼", "标题", "标题 ▲"}
                                                << QStringList{"b|c|a", "a|b|c", "c|b|a", "b|c|a", "a|b|c"};
        // A bare "标题" already shows the arrow here, and clicks leave it as it is. From an empty
        // sort, as in the row above, clicks go round instead: ascending, descending, none,
        // ascending.
        QTest::newRow("tips bare column")
            << NotebookId::Tips << "标题" << QList<int>{-1, 0, 0} << QStringList{"标题", "标题", "标题"}
            << QStringList{"标题 ▲", "标题 ▲", "标题 ▲"} << QStringList{"a|b|c", "a|b|c", "a|b|c"};
        QTest::newRow("sites ascending")
            << NotebookId::Sites << "网站 ASC" << QList<int>{-1, 0} << QStringList{"网站 ASC", "网站 DESC"}
            << QStringList{"网站 ▲", "网站 ▼"} << QStringList{"a|b|c", "c|b|a"};
        // In Sites a bare column sorts the records but shows no arrow, and the first click turns
        // it into an explicit ASC. Tips treats the same kind of stored sort differently.
        QTest::newRow("sites bare column")
            << NotebookId::Sites << "网站" << QList<int>{-1, 0} << QStringList{"网站", "网站 ASC"}
            << QStringList{"网站", "网站 ▲"} << QStringList{"a|b|c", "a|b|c"};
    }
    void titleClicks()
    {
        QFETCH(NotebookId, id);
        QFETCH(QString, storedSort);
        QFETCH(QList<int>, clicks);
        QFETCH(QStringList, sorts);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, orders);
        seedDataFile(m_dir->dataFile(), [&](Database &db) {
            // The stored sort has to be in the file before the window opens, since step -1 checks
            // the state right after opening.
            db.exec(QStringLiteral("UPDATE 初始化 SET \"%1\" = ?").arg(nb(id).settingsSort()), {storedSort});
            // Memos need dates of their own, in an order that differs from that of the titles, so
            // that the two sorts can be told apart.
            if (id == NotebookId::Memos) {
                db.exec("INSERT INTO 备忘录 (日期, 标题, 分组) VALUES ('2024-01-02', 'a', 1), "
                        "('2024-01-03', 'c', 1), ('2024-01-01', 'b', 1)");
            } else {
                // Stored as b, c, a, which is neither ascending nor descending, so the unsorted
                // order is recognizable.
                for (const char *t : {"b", "c", "a"})
                    insertRecord(db, id, 1, QString::fromUtf8(t));
            }
        });
        auto w = openWindow(m_dir->dataFile());
        selectPage(*w, id);
        TableView *v = w->notebook(id)->records();
        DBGrid *grid = w->notebook(id)->grid();
        for (int step = 0; step < clicks.size(); ++step) {
            // A negative entry checks without clicking.
            if (clicks.at(step) >= 0)
                clickTitle(grid, clicks.at(step));
            QStringList shown;
            for (int c = 0; c < grid->columnCount(); ++c)
                shown << grid->columnTitle(c);
            const QString at = QStringLiteral("step %1").arg(step);
            // QVERIFY2 carries the step number and the actual text, so a failure tells which click
            // went wrong.
            QVERIFY2(v->sort() == sorts.at(step), qPrintable(at + ": " + v->sort()));
            QVERIFY2(shown.join('|') == titles.at(step), qPrintable(at + ": " + shown.join('|')));
            QVERIFY2(column(v, nb(id).placeholderColumn).join('|') == orders.at(step),
                     qPrintable(at + ": " + column(v, nb(id).placeholderColumn).join('|')));
            // The title must also reach the header through the model, not just through
            // columnTitle().
            QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), shown.at(0));
        }
    }
};

// Provides main() with an application object; the moc output has to follow the class it belongs
// to.
QTEST_MAIN(TestRecordCommands)
#include "tst_record_commands.moc"
