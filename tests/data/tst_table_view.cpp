/*
 * Exercises TableView on a new data file for each test, covering cursor movement, editing,
 * filtering, sorting, deletion and how rows are read. Tests seed rows with plain SQL through the
 * Database, act through the view, then compare what the view shows with what a query on the stored
 * table returns. Memos get row ids from 1 in the order they are added, while displayValue() and
 * moveTo() count rows from 0 and recNo() from 1, so one memo can appear under two different
 * numbers in the same test.
 */
#include "data/data_error.h"
#include "data/database.h"
#include "data/table_view.h"
#include "support/test_support.h"

#include <QSignalSpy>
#include <QtTest>

class TestTableView : public QObject {
    Q_OBJECT
private:
    // Declared before m_db because members are destroyed in reverse order: the connection has to
    // go before the directory that holds its file.
    std::unique_ptr<TestDir> m_dir;
    std::unique_ptr<Database> m_db;

    // Memos titled by the given texts, stored in that order.
    void addMemos(const QStringList &titles, int group = 1)
    {
        // One statement per title keeps row ids in list order. 内容 and 筛选 are not given, and
        // fieldsByNameIgnoreCaseAndReadEmptyAsNull relies on 内容 staying NULL.
        for (const QString &t : titles)
            m_db->exec("INSERT INTO 备忘录 (标题, 分组, 日期) VALUES (?, ?, '2024-01-01')", {t, group});
    }
    QStringList titles(TableView &v)
    {
        // Reads by row index instead of stepping with next(), so the view's current record and any
        // edit in progress are left alone.
        QStringList out;
        for (int i = 0; i < v.recordCount(); ++i)
            out << v.displayValue(i, v.columnIndex("标题")).toString();
        return out;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<TestDir>();
        m_db = openDataFile(*m_dir);
    }
    void cleanup()
    {
        // The connection closes first. On Windows a file that is still open cannot be deleted, so
        // the directory would stay behind.
        m_db.reset();
        m_dir.reset();
    }

    void cursorStopsAtBothEnds()
    {
        addMemos({"a", "b", "c"});
        TableView v(m_db.get(), "v", "备忘录");
        v.open();
        // A newly opened view stands on its first record and already reports bof, without a
        // prior() having failed.
        QCOMPARE(v.recNo(), 1);
        QVERIFY(v.bof());
        v.prior();
        QCOMPARE(v.recNo(), 1);
        QVERIFY(v.bof());
        // From record 1 this asks for record 11. The move is cut to the last record, 3, and
        // because it ran past the end eof is set.
        v.moveBy(10);
        QCOMPARE(v.recNo(), 3);
        QVERIFY(v.eof());
        v.next();
        QCOMPARE(v.recNo(), 3);
        // Stepping back from 3 to 2 also clears eof, so the middle record reports neither end.
        v.moveBy(-1);
        QCOMPARE(v.field("标题").toString(), QStringLiteral("b"));
        QVERIFY(!v.eof() && !v.bof());
        v.moveBy(-50);
        QCOMPARE(v.recNo(), 1);
        // A walk with next() visits every record once and ends on eof.
        v.first();
        QStringList seen;
        // Standing on the last record is not yet eof; only the next() that fails to leave it sets
        // the flag. If eof came true on arrival, the loop would stop before adding "c".
        while (!v.eof()) {
            seen << v.field("标题").toString();
            v.next();
        }
        QCOMPARE(seen, QStringList({"a", "b", "c"}));
    }

    void recNoIsMinusOneWhenEmptyOrInserting()
    {
        TableView v(m_db.get(), "v", "备忘录");
        v.open();
        QCOMPARE(v.recNo(), -1);
        QCOMPARE(v.recordCount(), 0);
        QVERIFY(v.eof() && v.bof());
        // A record being inserted has no number until it is posted, so recNo() gives -1 here just
        // as it does for an empty view. Code that must tell the two apart has to look at state().
        v.insert();
        QCOMPARE(v.recNo(), -1);
        QCOMPARE(v.state(), TableView::State::Insert);
        v.setField("标题", "new");
        v.post();
        QCOMPARE(v.recNo(), 1);
        QCOMPARE(v.recordCount(), 1);
        // This row is written past the view, which counts it only after refresh().
        addMemos({"x"});
        v.refresh();
        v.last();
        v.insert();
        QCOMPARE(v.recNo(), -1);
        // Two stored records plus the unsaved one being inserted make three rows to draw.
        QCOMPARE(v.displayRowCount(), 3);
        // Cancelling goes back to the record that was current before insert(), here the last one,
        // number 2.
        v.cancel();
        QCOMPARE(v.recNo(), 2);
    }

    void fieldsByNameIgnoreCaseAndReadEmptyAsNull()
    {
        TableView v(m_db.get(), "v", "初始化");
        v.open();
        QCOMPARE(v.field("HEIGHT").toInt(), 736);
        QCOMPARE(v.field("Height").toInt(), v.field("height").toInt());
        QCOMPARE(v.field("自动换行").toBool(), true);
        // An unknown name throws instead of reading as null, so a misspelt column cannot pass for
        // an empty one.
        QVERIFY_THROWS_EXCEPTION(DataError, v.field("nosuch"));
        TableView m(m_db.get(), "m", "备忘录");
        addMemos({"a"});
        m.open();
        // A NULL column can be told from an empty text with isNull(), yet still converts to a
        // plain default: an empty string here, false for 筛选 below.
        QVERIFY(m.field("内容").isNull());
        QCOMPARE(m.field("内容").toString(), QString());
        QCOMPARE(m.field("筛选").toBool(), false);
        QCOMPARE(m.field("日期").toDate(), QDate(2024, 1, 1));
    }

    void moveAndFilterPostChangedRecordAndDropUnchangedEdit()
    {
        addMemos({"a", "b"});
        TableView v(m_db.get(), "v", "备忘录");
        v.open();
        QSignalSpy posts(&v, &TableView::afterPost);
        // setField() on a browsing view starts the edit itself; no edit() call is needed first.
        v.setField("标题", "a2");
        QCOMPARE(v.state(), TableView::State::Edit);
        // Leaving a changed record posts it. The spy and the direct query together show that the
        // signal went out and that the row was really written.
        v.next();
        QCOMPARE(v.state(), TableView::State::Browse);
        QCOMPARE(posts.count(), 1);
        QCOMPARE(m_db->scalar("SELECT 标题 FROM 备忘录 WHERE rowid=1").toString(), QStringLiteral("a2"));

        v.edit();
        v.prior(); // unchanged edit: dropped, nothing posted
        QCOMPARE(posts.count(), 1);
        QCOMPARE(v.state(), TableView::State::Browse);

        v.setField("标题", "a3");
        // The edited title "a3" does not match 'b%', so the record drops out of the view. The post
        // has to happen before the filter takes effect, or the change would be lost with it.
        v.setFilter("标题 like 'b%'");
        QCOMPARE(posts.count(), 2);
        QCOMPARE(m_db->scalar("SELECT 标题 FROM 备忘录 WHERE rowid=1").toString(), QStringLiteral("a3"));
        QCOMPARE(titles(v), QStringList({"b"}));
    }

    void sameFilterAgainChangesNothing()
    {
        addMemos({"a", "b", "c"});
        TableView v(m_db.get(), "v", "备忘录");
        v.open();
        v.setFilter("分组='1'");
        v.moveBy(2);
        // Created after the first filter and the move, so it counts only resets caused by the
        // repeated call.
        QSignalSpy resets(&v, &TableView::rowsReset);
        v.setFilter("分组='1'");
        QCOMPARE(resets.count(), 0);
        // The cursor staying on record 3 matters as much as the missing reset: applying a filter
        // anew would put it back on 1, as the last check of this test shows.
        QCOMPARE(v.recNo(), 3);
        v.setFilter("分组='2'");
        QCOMPARE(v.recordCount(), 0);
        v.setFilter(QString());
        QCOMPARE(v.recordCount(), 3);
        QCOMPARE(v.recNo(), 1);
    }

    void filterHoldsAcrossCloseAndOpen()
    {
        addMemos({"a"}, 1);
        addMemos({"b"}, 2);
        TableView v(m_db.get(), "v", "备忘录");
        // Set while the view is closed: the filter is stored and applied by open(), and close()
        // does not clear it.
        v.setFilter("分组='2'");
        v.open();
        QCOMPARE(titles(v), QStringList({"b"}));
        v.close();
        v.open();
        QCOMPARE(titles(v), QStringList({"b"}));
    }

    void sortTexts_data()
    {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QStringList>("order");
        // Each row gives a sort text and the titles expected from memos stored as b, c, A. The
        // stored order differs from both sorted orders, so a sort that was ignored would show.
        QTest::newRow("asc") << "标题 ASC" << QStringList{"A", "b", "c"};
        QTest::newRow("desc") << "标题 DESC" << QStringList{"c", "b", "A"};
        QTest::newRow("bare name") << "标题" << QStringList{"A", "b", "c"};
        QTest::newRow("empty: stored order") << "" << QStringList{"b", "c", "A"};
    }
    void sortTexts()
    {
        QFETCH(QString, sort);
        QFETCH(QStringList, order);
        addMemos({"b", "c", "A"});
        TableView v(m_db.get(), "v", "备忘录");
        // Starts from a descending sort so that the empty text has something to undo: the titles
        // must go from c, b, A back to b, c, A.
        v.setSort("标题 DESC");
        v.open();
        v.setSort(sort);
        QCOMPARE(v.sort(), sort);
        QCOMPARE(titles(v), order);
        // The sort belongs to the view and not to one opening, so the same order must come back
        // after a reopen.
        v.close();
        v.open();
        QCOMPARE(titles(v), order);
    }

    void badSortIsRefused()
    {
        TableView v(m_db.get(), "v", "备忘录");
        v.open();
        // The error comes from the call that sets the text, not from a later read.
        QVERIFY_THROWS_EXCEPTION(DataError, v.setSort("nosuch ASC"));
        QVERIFY_THROWS_EXCEPTION(DataError, v.setFilter("nosuch='1'"));
        // A refused filter is not kept: filter() still gives the empty text that was there before.
        QCOMPARE(v.filter(), QString());
    }

    void identicalRowsAreNeverConfused()
    {
        // The three rows are equal in every column, so only the row id tells them apart. A save or
        // delete that searched by old values could hit the wrong row or all three.
        addMemos({"same", "same", "same"});
        TableView v(m_db.get(), "v", "备忘录");
        v.open();
        v.next();
        v.setField("标题", "changed");
        v.post();
        QCOMPARE(m_db->query("SELECT 标题 FROM 备忘录 ORDER BY rowid").size(), 3);
        // The inner query fixes the row id order before group_concat joins the titles, so one
        // string shows both which row changed and that its neighbours did not.
        QCOMPARE(m_db->scalar("SELECT group_concat(标题) FROM (SELECT 标题 FROM 备忘录 ORDER BY rowid)")
                     .toString(),
                 QStringLiteral("same,changed,same"));
        v.first();
        v.remove();
        QCOMPARE(m_db->scalar("SELECT group_concat(rowid) FROM (SELECT rowid FROM 备忘录 ORDER BY rowid)")
                     .toString(),
                 QStringLiteral("2,3"));
        // Row 1 is gone, so the record after it, row 2 with the changed title, is now current.
        QCOMPARE(v.field("标题").toString(), QStringLiteral("changed"));
    }

    void removeMakesNextCurrentOrLast()
    {
        addMemos({"a", "b", "c"});
        TableView v(m_db.get(), "v", "备忘录");
        v.open();
        v.next();
        // Removes b, and c moves up into its place. Removing c then leaves nothing after it, so
        // the cursor falls back to a, the new last record.
        v.remove();
        QCOMPARE(v.field("标题").toString(), QStringLiteral("c"));
        v.remove();
        QCOMPARE(v.field("标题").toString(), QStringLiteral("a"));
        v.remove();
        QCOMPARE(v.recNo(), -1);
        v.remove(); // nothing left: nothing happens
        QCOMPARE(v.recordCount(), 0);
    }

    void afterPostFollowsEveryPost()
    {
        addMemos({"a"});
        TableView v(m_db.get(), "v", "备忘录");
        v.open();
        QSignalSpy posts(&v, &TableView::afterPost);
        // This differs from moving away from an unchanged edit, which drops it without a signal:
        // an explicit post() emits afterPost even when no field was touched.
        v.edit();
        v.post(); // an unchanged edit posted explicitly still counts as a post
        QCOMPARE(posts.count(), 1);
        v.insert();
        v.setField("标题", "n");
        v.post();
        QCOMPARE(posts.count(), 2);
        v.post(); // browsing: nothing to post
        QCOMPARE(posts.count(), 2);
        v.setField("标题", "m");
        // Settles a pending edit by posting it, so it emits the signal just as post() does.
        v.checkBrowseMode();
        QCOMPARE(posts.count(), 3);
    }

    void typedValuesAreStoredByColumnType()
    {
        TableView v(m_db.get(), "v", "网站收藏");
        v.open();
        v.insert();
        // A bool and the text "7" are both turned into integers to suit their columns. typeof()
        // gives "integer" for each, and the two joined make "integerinteger".
        v.setField("是否生成收藏夹", true);
        v.setField("分组", "7");
        v.post();
        QCOMPARE(m_db->scalar("SELECT typeof(分组) || typeof(是否生成收藏夹) FROM 网站收藏").toString(),
                 QStringLiteral("integerinteger"));
        // Text that is no number is refused when the field is set, before any post could store it.
        QVERIFY_THROWS_EXCEPTION(DataError, v.setField("分组", "abc"));
        TableView m(m_db.get(), "m", "备忘录");
        m.open();
        m.insert();
        // A date is stored as ISO text, year first, the same form the seeded rows use.
        m.setField("日期", QDate(2024, 5, 6));
        m.post();
        QCOMPARE(m_db->scalar("SELECT 日期 FROM 备忘录").toString(), QStringLiteral("2024-05-06"));
    }

    void largeViewReadsOnlyRowsAskedFor()
    {
        // One transaction around all the inserts; without it each of the 20000 statements would
        // commit on its own and the test would be very slow.
        m_db->beginTransaction();
        for (int i = 0; i < 20000; ++i)
            m_db->exec("INSERT INTO 备忘录 (标题) VALUES (?)", {QString::number(i)});
        m_db->commit();
        TableView v(m_db.get(), "v", "备忘录");
        v.open();
        QCOMPARE(v.recordCount(), 20000);
        // Values change behind the view; a row it never read comes fresh from the file.
        m_db->exec("UPDATE 备忘录 SET 标题 = 'late' WHERE rowid = 15000");
        // Row ids start at 1 and rows at 0, so row id 15000 is row 14999. Had open() loaded every
        // value, this would still read "14999" instead of "late".
        QCOMPARE(v.displayValue(14999, v.columnIndex("标题")).toString(), QStringLiteral("late"));
        QCOMPARE(v.displayValue(0, v.columnIndex("标题")).toString(), QStringLiteral("0"));
        QCOMPARE(v.displayValue(19999, v.columnIndex("标题")).toString(), QStringLiteral("19999"));
    }

    // The grid reads a few columns of many rows; the current record still shows and edits
    // every column, and a save writes only what changed.
    void gridReadsLeaveWholeRecords()
    {
        for (int i = 0; i < 200; ++i)
            m_db->exec("INSERT INTO 备忘录 (标题, 内容, 分组, 日期) VALUES (?, ?, 2, '2024-01-01')",
                       {QString::number(i), QStringLiteral("内容%1").arg(i)});
        TableView v(m_db.get(), "v", "备忘录");
        v.open();
        const int title = v.columnIndex("标题");
        // Reads a single column of all 200 rows first, so the view may hold these rows only in
        // part when the checks below ask for the other columns.
        for (int i = 0; i < v.recordCount(); ++i)
            QCOMPARE(v.displayValue(i, title).toString(), QString::number(i));
        // Row 150 counted from 0 has the title "150" and the row id 151, which is why the query
        // below asks for 151.
        v.moveTo(150);
        QCOMPARE(v.field("内容").toString(), QStringLiteral("内容150"));
        QCOMPARE(v.field("分组").toInt(), 2);
        QCOMPARE(v.displayValue(151, v.columnIndex("内容")).toString(), QStringLiteral("内容151"));
        v.setField("标题", "改");
        v.post();
        const QList<QVariantList> row =
            m_db->query("SELECT 标题, 内容, 分组, 日期 FROM 备忘录 WHERE rowid = 151");
        // Only the title differs. A save that wrote back columns it had not read would show here
        // as a lost 内容, 分组 or 日期.
        QCOMPARE(row.value(0), (QVariantList{"改", "内容150", 2, "2024-01-01"}));
        QCOMPARE(v.displayValue(150, title).toString(), QStringLiteral("改"));
        QCOMPARE(v.displayValue(150, v.columnIndex("内容")).toString(), QStringLiteral("内容150"));
    }

    // The connection's lists of each group's rows answer as the engine does after every
    // kind of change: the view filtered by a group against the engine's own answer.
    void groupListsFollowEveryChange_data()
    {
        QTest::addColumn<QString>("change");
        for (const char *change : {"nothing", "a post in the view", "a row moved to another group",
                                   "a delete", "a change rolled back", "another connection's change"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }
    void groupListsFollowEveryChange()
    {
        QFETCH(QString, change);
        // Titles are added out of alphabetical order so that row id order (d, b, a) differs from
        // the view's sort (a, b, d). A list of ids used without sorting would be noticed.
        addMemos({"d", "b", "a"}, 1);
        addMemos({"c", "e"}, 2);
        addMemos({"f"}, 3);
        m_db->exec("INSERT INTO 备忘录 (标题, 分组) VALUES ('no group', NULL)");
        TableView v(m_db.get(), "v", "备忘录");
        v.setSort("标题 ASC");
        v.open();
        // The same question written so that only the engine answers it.
        TableView engine(m_db.get(), "engine", "备忘录");
        engine.setSort("标题 ASC");
        engine.open();

        // In row id order: asked once, the engine answers; asked again, the lists are read.
        const int group = v.columnIndex("分组");
        auto rowids = [&](int g) {
            QList<qint64> ids;
            for (const QVariantList &row :
                 m_db->query("SELECT rowid FROM 备忘录 WHERE 分组 = ? ORDER BY rowid", {g}))
                ids << row.value(0).toLongLong();
            return ids;
        };
        // The first question gets no list at all, which is not the same as an empty one: group 9
        // below has no rows and its answer is an empty list.
        QVERIFY(!m_db->idsWithValue("备忘录", group, QString(), 1));
        QCOMPARE(m_db->idsWithValue("备忘录", group, QString(), 1), rowids(1));
        QCOMPARE(m_db->idsWithValue("备忘录", group, QString(), 2), rowids(2));
        QCOMPARE(m_db->idsWithValue("备忘录", group, QString(), 9), QList<qint64>());

        // A failing QCOMPARE in here returns only from the lambda. The test is marked as failed,
        // but the loops that call it go on.
        auto same = [&](int g) {
            v.setFilter(QStringLiteral("分组='%1'").arg(g));
            engine.setFilter(QStringLiteral("分组='%1' and 分组='%1'").arg(g));
            QCOMPARE(titles(v), titles(engine));
        };
        // The groups alternate because setting the same filter twice does nothing; this way each
        // group is really asked for twice.
        for (int g : {1, 2, 1, 2})
            same(g);
        QCOMPARE(titles(v), QStringList({"c", "e"}));

        if (change == QLatin1String("a post in the view")) {
            // The view is filtered to group 2 at this point, while the new record goes into group
            // 1. It must turn up there, and its title sorts ahead of the others.
            v.insert();
            v.setField("标题", "0 new");
            v.setField("分组", 1);
            v.post();
        } else if (change == QLatin1String("a row moved to another group")) {
            m_db->exec("UPDATE 备忘录 SET 分组 = 2 WHERE 标题 = 'a'");
        } else if (change == QLatin1String("a delete")) {
            m_db->exec("DELETE FROM 备忘录 WHERE 标题 = 'd'");
        } else if (change == QLatin1String("a change rolled back")) {
            m_db->beginTransaction();
            // Inside the transaction group 1 is empty and group 2 holds five rows. After the
            // rollback both must read as they did before.
            m_db->exec("UPDATE 备忘录 SET 分组 = 2 WHERE 分组 = 1");
            // Asked twice inside the transaction: nothing is read that the rollback undoes.
            same(1);
            same(2);
            m_db->rollback();
        } else if (change == QLatin1String("another connection's change")) {
            // Opens a second connection just for this statement. The change is not made through
            // m_db, so its lists must notice that the file itself has changed.
            openDataFile(*m_dir)->exec("UPDATE 备忘录 SET 分组 = 1 WHERE 标题 = 'e'");
        }
        // Asked once after the change the engine answers, then the lists read again.
        for (int g : {1, 2, 1, 2, 3})
            same(g);
    }

    void setTableNameOnlyWhileClosed()
    {
        TableView v(m_db.get(), "v", "备忘录分组");
        v.open();
        // An open view refuses another table; after close() the same call is accepted and open()
        // reads the new table.
        QVERIFY_THROWS_EXCEPTION(DataError, v.setTableName("通讯录分组"));
        v.close();
        v.setTableName("通讯录分组");
        v.open();
        QCOMPARE(v.tableName(), QStringLiteral("通讯录分组"));
        QCOMPARE(v.recordCount(), 2);
    }
};

// Runs with a QCoreApplication only, so these tests need no display and must not create widgets.
QTEST_GUILESS_MAIN(TestTableView)
#include "tst_table_view.moc"
