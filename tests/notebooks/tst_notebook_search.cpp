/*
 * Seeds contacts, opens the main window on them, and runs searches by choosing a group and a
 * field, typing text and pressing Enter or clicking the search line. The combined search in a
 * named group marks matching records in the 筛选 column and filters on the marks; the other searches
 * put their condition straight into the view's filter. Tests therefore compare the names listed,
 * the filter in force and, where marks matter, the marked rows read by SQL. open() has to run
 * first in each test, since the helpers reach through the window and controller it sets.
 */
#include "notebooks/search.h"
#include "support/window_fixture.h"

using namespace fixture;

// The search line, the search-field list and the marking, driven through the main
// window's Contacts and Memos pages.
class TestNotebookSearch : public QObject {
    Q_OBJECT
private:
    // The window works on a file in this directory, so it has to go first. cleanup() does so, and
    // the reverse order of destruction of the members would too.
    std::unique_ptr<TestDir> m_dir;
    std::unique_ptr<TForm_qvr> m_w;
    // Borrowed from m_w and set by open(); valid until cleanup() destroys the window.
    NotebookController *m_c = nullptr;

    TableView *view() const { return m_c->records(); }
    DBEdit *line() const { return m_w->findChild<DBEdit *>(QStringLiteral("DBEdit_txl_ssnr")); }
    QComboBox *field() const { return m_w->findChild<QComboBox *>(QStringLiteral("DBComboBox_txlsszd")); }

    // Contacts in group 1 "默认分组" and group 2 "朋友"; rows: name, group, column, value.
    void open(const QList<std::tuple<QString, int, QString, QString>> &contacts)
    {
        seedDataFile(m_dir->dataFile(), [&](Database &db) {
            db.exec("INSERT INTO 通讯录分组 (fz, 分组) VALUES (2, '朋友')");
            for (const auto &[name, group, col, value] : contacts) {
                // An empty column name means a contact with just a name and a group. Otherwise the
                // column name is put into the statement as a quoted identifier, because SQL binds
                // values and not names; the value itself is bound.
                if (col.isEmpty())
                    db.exec("INSERT INTO 通讯录 (姓名, 分组) VALUES (?, ?)", {name, group});
                else
                    db.exec(
                        QStringLiteral("INSERT INTO 通讯录 (姓名, 分组, \"%1\") VALUES (?, ?, ?)").arg(col),
                        {name, group, value});
            }
        });
        m_w = openWindow(m_dir->dataFile());
        selectPage(*m_w, NotebookId::Contacts);
        m_c = m_w->notebook(NotebookId::Contacts);
    }
    // Chooses the group and the field, types the text and presses Enter.
    void search(const QString &group, const QString &item, const QString &text)
    {
        chooseEntry(m_c->groupSelector(), group);
        chooseEntry(field(), item);
        retype(line(), text);
        // Nothing is searched before this key: a new field or a changed text alone leaves the view
        // as it is.
        QTest::keyClick(line(), Qt::Key_Return);
    }
    // Names in the order of the view, so a comparison checks the sort as well as the filter.
    QStringList listed() const { return column(view(), QStringLiteral("姓名")); }
    // Asks the table directly and over all groups, so it also finds marks on records the view does
    // not list. Sorted by name, whatever order the view has.
    QStringList marked() const
    {
        QStringList out;
        for (const QVariantList &row :
             m_w->database()->query("SELECT 姓名 FROM 通讯录 WHERE 筛选 = 1 ORDER BY 姓名"))
            out << row.at(0).toString();
        return out;
    }

private slots:
    void init() { m_dir = std::make_unique<TestDir>(); }
    void cleanup()
    {
        m_w.reset();
        m_dir.reset();
    }

    void combinedComparesSexWhole_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QString>("filter"); // the view's condition afterwards
        // Under "全部" no marks are used; the view gets this condition itself. In a named group the
        // filter afterwards is kMarkFilter.
        const QString combinedAll =
            search::combinedCondition(notebook(NotebookId::Contacts), QStringLiteral("男"));
        // Listed by 姓名 in the Chinese order: Chinese before Latin letters.
        QTest::newRow("综合 男 in a group") << "默认分组"
                                            << "综合"
                                            << "男" << QStringList{"男人d", "a"} << kMarkFilter;
        // "b" is in group 2, so it joins only here. "e" has the sex "男的", which contains "男" but
        // is not equal to it, and the combined search passes it over.
        QTest::newRow("综合 男 under 全部") << "全部"
                                            << "综合"
                                            << "男" << QStringList{"男人d", "a", "b"} << combinedAll;
        // No sex equals "男人", so what is left is the contact whose name contains it.
        QTest::newRow("综合 男人 in a group") << "默认分组"
                                              << "综合"
                                              << "男人" << QStringList{"男人d"} << kMarkFilter;
        QTest::newRow("综合 男人 under 全部")
            << "全部"
            << "综合"
            << "男人" << QStringList{"男人d"}
            << search::combinedCondition(notebook(NotebookId::Contacts), QStringLiteral("男人"));
        // Searched alone, the field is compared by content, which brings in "e" with "男的". "男人d"
        // has no sex stored, and its name does not count here.
        QTest::newRow("性别 alone contains")
            << "全部"
            << "性别"
            << "男" << QStringList{"a", "b", "e"} << search::containsCondition("性别", "男");
        // A single field in a named group needs no marks: the group condition and the search
        // condition are joined, which drops "b" of group 2.
        QTest::newRow("性别 alone in a group")
            << "默认分组"
            << "性别"
            << "男" << QStringList{"a", "e"}
            << search::groupCondition(1) + " and " + search::containsCondition("性别", "男");
    }
    void combinedComparesSexWhole()
    {
        QFETCH(QString, group);
        QFETCH(QString, item);
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        QFETCH(QString, filter);
        open({{"a", 1, "性别", "男"},
              {"b", 2, "性别", "男"},
              {"c", 1, "性别", "女"},
              {"男人d", 1, "", ""},
              {"e", 1, "性别", "男的"}});
        search(group, item, text);
        QCOMPARE(listed(), found);
        QCOMPARE(view()->filter(), filter);
        // The flag says that the view shows a plain group; a search takes it down, with marks or
        // without.
        QVERIFY(!m_c->groupViewFlag());
    }

    void spaceIsFoundOnlyByCombined()
    {
        open({{"a", 1, "空间", "qzone.example/abc"}, {"b", 1, "主页", "home"}});
        // Goes through the list the program itself offers, so an item added later is tested too.
        // None of the single fields may find the text in 空间.
        const QStringList items = notebook(NotebookId::Contacts).searchItems;
        for (const QString &group : {QStringLiteral("全部"), QStringLiteral("默认分组")}) {
            for (const QString &item : items) {
                search(group, item, QStringLiteral("qzone"));
                const QStringList expected = item == kCombined ? QStringList{"a"} : QStringList{};
                QVERIFY2(listed() == expected, qPrintable(group + " " + item));
            }
        }
    }

    void markingClearsTheMarksOfEveryOtherGroup()
    {
        open(
            {{"a1", 1, "备注", "x"}, {"a2", 1, "备注", "y"}, {"b1", 2, "备注", "x"}, {"b2", 2, "备注", "x"}});
        search(QStringLiteral("朋友"), kCombined, QStringLiteral("x"));
        QCOMPARE(marked(), QStringList({"b1", "b2"}));
        // Group 2 is not the one searched now, yet its marks have to go. "a2" has "y" and gets
        // none, so "a1" is left as the single mark.
        search(QStringLiteral("默认分组"), kCombined, QStringLiteral("x"));
        QCOMPARE(marked(), QStringList({"a1"}));
        QCOMPARE(listed(), QStringList({"a1"}));
    }

    void aSavedRecordThatNoLongerMatchesLeavesTheMarkView_data()
    {
        QTest::addColumn<int>("edited"); // 0-based row of the view
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("currentAfter");
        // Rows are those of the descending list k4, k3, k2. Row 1 is k3; once it is gone, k2 moves
        // up to row 1 and is current.
        QTest::newRow("middle: the next takes its place") << 1 << QStringList{"k4", "k2"} << "k2";
        // Row 2 is k2 with nothing after it, so the current row falls back to k3, now the last.
        QTest::newRow("last: the last becomes current") << 2 << QStringList{"k4", "k3"} << "k3";
        QTest::newRow("first") << 0 << QStringList{"k3", "k2"} << "k3";
    }
    void aSavedRecordThatNoLongerMatchesLeavesTheMarkView()
    {
        QFETCH(int, edited);
        QFETCH(QStringList, left);
        QFETCH(QString, currentAfter);
        // k5 does not contain the text and k6 is in another group, so neither may turn up when the
        // save marks again.
        open({{"k2", 1, "备注", "hit"},
              {"k3", 1, "备注", "hit"},
              {"k4", 1, "备注", "hit"},
              {"k5", 1, "备注", "miss"},
              {"k6", 2, "备注", "hit"}});
        // Descending by name: the marking keeps the order in force.
        DBGrid *grid = m_c->grid();
        clickTitle(grid, 0);
        QCOMPARE(view()->sort(), QStringLiteral("姓名 DESC"));
        search(QStringLiteral("默认分组"), kCombined, QStringLiteral("hit"));
        QCOMPARE(view()->filter(), kMarkFilter);
        QCOMPARE(listed(), QStringList({"k4", "k3", "k2"}));
        QCOMPARE(view()->recNo(), 1);
        QCOMPARE(view()->sort(), QStringLiteral("姓名 DESC"));

        view()->moveTo(edited);
        // Overwrites the text the search had found. The record no longer matches, and saving it
        // runs the marking again, which takes it out of the list.
        typeInCell(grid, 1, QStringLiteral("gone"));
        m_w->findChild<QPushButton *>(QStringLiteral("Button_txlbc"))->click();
        QCOMPARE(listed(), left);
        QCOMPARE(current(view(), "姓名"), currentAfter);
        // The list has been read again with one row fewer; the selection in the grid and the
        // current row of the view have to agree, or the next edit would go to another record than
        // the one shown.
        QCOMPARE(grid->currentIndex().row(), view()->currentRow());
        QStringList stillMarked = left;
        // marked() sorts upwards by name while left is in descending order, for example k4, k2
        // against k2, k4.
        stillMarked.sort();
        QCOMPARE(marked(), stillMarked);
        QCOMPARE(grid->columnTitle(0), QStringLiteral("姓名 ▼"));
    }

    void reMarkingUsesTheTextNowInTheSearchLine()
    {
        open({{"k1", 1, "备注", "hit one"}, {"k2", 1, "备注", "hit two"}});
        search(QStringLiteral("默认分组"), kCombined, QStringLiteral("hit"));
        QCOMPARE(listed(), QStringList({"k1", "k2"}));
        // Changed but not run: the view stays.
        retype(line(), QStringLiteral("two"));
        QCOMPARE(listed(), QStringList({"k1", "k2"}));
        // The next save re-marks with "two".
        view()->first();
        // The edit touches neither the note nor the search text. "k1" leaves the list because "hit
        // one" does not contain "two".
        view()->setField(QStringLiteral("手机"), QStringLiteral("123"));
        m_w->findChild<QPushButton *>(QStringLiteral("Button_txlbc"))->click();
        QCOMPARE(listed(), QStringList({"k2"}));
        // "k1" is no longer listed, so its value is read from the table; the edit was stored
        // although the record dropped out of the view.
        QCOMPARE(w_db_value("SELECT 手机 FROM 通讯录 WHERE 姓名='k1'"), QStringLiteral("123"));
    }

    void aPendingEditIsSavedBeforeTheMarking()
    {
        open({{"k1", 1, "备注", "hit"}, {"k2", 1, "备注", "other"}});
        // The steps of search() are done singly here, because the edit has to start after the text
        // is typed and before the search runs.
        chooseEntry(field(), kCombined);
        retype(line(), QStringLiteral("hit"));
        view()->moveTo(1);
        // Typed into a box of the page, not the grid: nothing posts it before the search.
        retype(m_w->findChild<QWidget *>(QStringLiteral("DBMemo_gr_qt")), QStringLiteral("a hit now"));
        QCOMPARE(view()->state(), TableView::State::Edit);
        QTest::mouseClick(line(), Qt::LeftButton);
        QCOMPARE(view()->filter(), kMarkFilter);
        QCOMPARE(view()->state(), TableView::State::Browse);
        // The note of "k2" is "other"; it matches through the new text in 其它 alone. Marking before
        // the save would have missed it.
        QCOMPARE(listed(), QStringList({"k1", "k2"}));
        QCOMPARE(w_db_value("SELECT 其它 FROM 通讯录 WHERE 姓名='k2'"), QStringLiteral("a hit now"));
    }

    void specialCharactersMatchThemselves_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        // The seven notes are chosen so that each character occurs in one of them. If "%" or "_"
        // worked as a LIKE wildcard, the other contacts would be listed too.
        QTest::newRow("quote") << "'" << QStringList{"quote"};
        QTest::newRow("percent") << "%" << QStringList{"percent"};
        QTest::newRow("underscore") << "_" << QStringList{"underscore"};
        QTest::newRow("double quote") << "\"" << QStringList{"dquote"};
        QTest::newRow("semicolon") << ";" << QStringList{"semi"};
        // A single blank counts as a search text. Trimmed to nothing, it would bring back the
        // group view with all seven contacts.
        QTest::newRow("one space") << " " << QStringList{"space"};
        QTest::newRow("quote in a statement") << "'; DELETE FROM 通讯录; --" << QStringList{};
    }
    void specialCharactersMatchThemselves()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        open({{"quote", 1, "备注", "it's"},
              {"percent", 1, "备注", "50%"},
              {"underscore", 1, "备注", "a_b"},
              {"dquote", 1, "备注", "say\"x"},
              {"semi", 1, "备注", "a;b"},
              {"space", 1, "备注", "a b"},
              {"plain", 1, "备注", "axb"}});
        for (const QString &group : {QStringLiteral("全部"), QStringLiteral("默认分组")}) {
            for (const QString &item : {QStringLiteral("备注"), kCombined}) {
                QString box;
                // Set up before the search, so that a message box raised by a failing statement is
                // caught and its text reported. "<no box>" is the good outcome.
                answerNextBox(&box);
                search(group, item, text);
                QTest::qWait(1);
                QVERIFY2(box == QStringLiteral("<no box>"), qPrintable(box));
                QVERIFY2(listed() == found, qPrintable(group + " " + item + ": " + listed().join(',')));
            }
        }
        QCOMPARE(m_w->database()->scalar("SELECT count(*) FROM 通讯录").toInt(), 7);
    }

    void emptyTextBringsTheGroupViewBack_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("found");
        // The search for "x" lists "a"; emptying the line brings back "c" as well, and "b" stays
        // out because it is in group 2.
        QTest::newRow("named group") << "默认分组" << search::groupCondition(1) << QStringList{"a", "c"};
        QTest::newRow("全部") << "全部" << QString() << QStringList{"a", "b", "c"};
    }
    void emptyTextBringsTheGroupViewBack()
    {
        QFETCH(QString, group);
        QFETCH(QString, filter);
        QFETCH(QStringList, found);
        open({{"a", 1, "备注", "x"}, {"b", 2, "备注", "x"}, {"c", 1, "备注", "y"}});
        search(group, QStringLiteral("备注"), QStringLiteral("x"));
        QVERIFY(!m_c->groupViewFlag());
        retype(line(), QString());
        QTest::keyClick(line(), Qt::Key_Return);
        QCOMPARE(view()->filter(), filter);
        QCOMPARE(listed(), found);
        // Only a named group's view sets the flag again.
        QCOMPARE(m_c->groupViewFlag(), group != kAllGroups);
    }

    void choosingAnotherFieldChangesNothingUntilTheNextSearch()
    {
        open({{"a", 1, "备注", "x"}, {"b", 1, "手机", "x"}});
        search(QStringLiteral("默认分组"), QStringLiteral("备注"), QStringLiteral("x"));
        QCOMPARE(listed(), QStringList({"a"}));
        const QString before = view()->filter();
        chooseEntry(field(), QStringLiteral("手机"));
        QCOMPARE(view()->filter(), before);
        QCOMPARE(listed(), QStringList({"a"}));
        // The text is still "x", but the field is read when the search runs, so now "b" is found
        // by its 手机 and "a" is dropped.
        QTest::keyClick(line(), Qt::Key_Return);
        QCOMPARE(listed(), QStringList({"b"}));
    }

    void aClickInTheSearchLineRunsTheSearch()
    {
        open({{"a", 1, "备注", "x"}, {"b", 1, "备注", "y"}});
        chooseEntry(field(), QStringLiteral("备注"));
        retype(line(), QStringLiteral("y"));
        // Typing does not filter; both contacts are listed until the click. The click also leaves
        // the typed text in place.
        QCOMPARE(listed(), QStringList({"a", "b"}));
        QTest::mouseClick(line(), Qt::LeftButton);
        QCOMPARE(listed(), QStringList({"b"}));
        QCOMPARE(line()->text(), QStringLiteral("y"));
    }

    void aSearchInOneNotebookLeavesTheOthersAlone()
    {
        open({{"a", 1, "备注", "x"}});
        search(QStringLiteral("默认分组"), kCombined, QStringLiteral("x"));
        for (NotebookId other : {NotebookId::Memos, NotebookId::Tips, NotebookId::Sites}) {
            QVERIFY(m_w->notebook(other)->groupViewFlag());
            // The other pages still show their starting group 1, with the plain group condition
            // and their flag set.
            QCOMPARE(m_w->notebook(other)->records()->filter(), search::groupCondition(1));
        }
    }

private:
    // First value of a query, as text. It goes past the filter of the view, so it also reads
    // records that are no longer listed.
    QString w_db_value(const char *sql) const
    {
        return m_w->database()->scalar(QString::fromUtf8(sql)).toString();
    }
};

QTEST_MAIN(TestNotebookSearch)
#include "tst_notebook_search.moc"
