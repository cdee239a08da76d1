/*
 * Checks two functions of titlesort: what sort text a click on a column title leads to, and which
 * titles a grid shows for a given sort text. Each test slot runs once per row of the table built
 * by the slot of the same name ending in _data, and gets its notebook through notebook(id). In
 * both functions an optional without a value means "leave it as it is", which is not the same as
 * an optional holding an empty string.
 */
#include "notebooks/title_sort.h"

#include <QtTest>

// The rules of a grid title click, without a window.
class TestTitleSort : public QObject {
    Q_OBJECT
private slots:
    void nextSort_data()
    {
        QTest::addColumn<NotebookId>("id");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<bool>("changes");
        QTest::addColumn<QString>("next");
        const auto memos = NotebookId::Memos;
        const auto tips = NotebookId::Tips;
        QTest::newRow("other column ascends") << memos << "标题"
                                              << "日期 ASC" << true << "标题 ASC";
        QTest::newRow("ascending turns") << memos << "日期"
                                         << "日期 ASC" << true << "日期 DESC";
        QTest::newRow("descending turns back") << memos << "日期"
                                               << "日期 DESC" << true << "日期 ASC";
        // An empty sort text is the stored order, so no column counts as sorted and the clicked
        // one starts ascending.
        QTest::newRow("stored order ascends") << memos << "日期"
                                              << "" << true << "日期 ASC";
        QTest::newRow("tips: stored order ascends") << tips << "标题"
                                                    << "" << true << "标题 ASC";
        QTest::newRow("tips: ascending turns") << tips << "标题"
                                               << "标题 ASC" << true << "标题 DESC";
        // Tips go through three states: "" to "标题 ASC" to "标题 DESC" and back to "". Memos turn
        // between ASC and DESC instead. The result here holds an empty string, so changes is true.
        QTest::newRow("tips: descending to stored") << tips << "标题"
                                                    << "标题 DESC" << true << "";
        // The sort text names a column other than the clicked one, yet tips keep it, unlike the
        // first memo row. The empty next is a filler that is not compared.
        QTest::newRow("tips: own sort text stays") << tips << "标题"
                                                   << "内容 ASC" << false << "";
    }
    void nextSort()
    {
        QFETCH(NotebookId, id);
        QFETCH(QString, column);
        QFETCH(QString, sort);
        QFETCH(bool, changes);
        QFETCH(QString, next);
        const std::optional<QString> result = titlesort::nextSort(notebook(id), column, sort);
        // A failed QCOMPARE leaves the function, so the result is read below only when it holds a
        // value.
        QCOMPARE(result.has_value(), changes);
        if (changes)
            QCOMPARE(*result, next);
    }

    void titles_data()
    {
        QTest::addColumn<NotebookId>("id");
        QTest::addColumn<QString>("sort");
        // "-" stands for a title left as it is.
        QTest::addColumn<QStringList>("expected");
        const auto contacts = NotebookId::Contacts;
        const auto tips = NotebookId::Tips;
        QTest::newRow("ascending") << contacts << "备注 ASC" << QStringList{"姓名", "备注 ▲", "手机"};
        QTest::newRow("descending") << contacts << "手机 DESC" << QStringList{"姓名", "备注", "手机 ▼"};
        // No title matches 电话, so all three come back plain, which also clears an older arrow. For
        // tips the last row expects the title to be left alone instead.
        QTest::newRow("unknown resets") << contacts << "电话 ASC" << QStringList{"姓名", "备注", "手机"};
        QTest::newRow("tips ascending") << tips << "标题 ASC" << QStringList{"标题 ▲"};
        QTest::newRow("tips descending") << tips << "标题 DESC" << QStringList{"标题 ▼"};
        QTest::newRow("tips stored order") << tips << "" << QStringList{"标题"};
        QTest::newRow("tips unknown stays") << tips << "内容 ASC" << QStringList{"-"};
    }
    void titles()
    {
        QFETCH(NotebookId, id);
        QFETCH(QString, sort);
        QFETCH(QStringList, expected);
        const NotebookDescriptor &nb = notebook(id);
        QStringList actual;
        // Turning a missing title into "-" lets one list comparison check the count, the order and
        // the untouched titles together.
        for (const std::optional<QString> &t : titlesort::titles(nb, nb.gridColumnNames(), sort))
            actual << t.value_or(QStringLiteral("-"));
        QCOMPARE(actual, expected);
    }
};

QTEST_GUILESS_MAIN(TestTitleSort)
#include "tst_title_sort.moc"
