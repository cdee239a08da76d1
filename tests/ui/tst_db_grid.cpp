/*
 * Exercises TableViewModel, which presents a TableView's rows to Qt's item views, and DBGrid, the
 * grid on top of it. The tests work from both ends: they change the view and look at the model or
 * grid, or they click and type in the grid and look at the view's row, state and fields.
 * storedTitles() reads the database itself, which shows when an edit was really posted. Every test
 * starts with three memos in an unsorted order and the view on the first.
 */
#include "bound/db_grid.h"
#include "bound/table_view_model.h"
#include "data/database.h"
#include "data/table_view.h"
#include "support/test_support.h"
#include "support/window_test_support.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QSet>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A model that notes every row the grid asks a cell of.
class CountingModel : public TableViewModel {
public:
    using TableViewModel::TableViewModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Only these two roles ask for a cell's value; questions about its look do not count as
        // reading the row.
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            rowsRead.insert(index.row());
        return TableViewModel::data(index, role);
    }
    // Mutable because data() is const in Qt's model interface and still has to note the row.
    mutable QSet<int> rowsRead;
};

// The widths 63 and 197 are the ones titlesCanBeSet() reads back from the grid.
const QList<GridColumn> memoColumns{{"日期", "日期", 63}, {"标题", "标题", 197}};

} // namespace

class TestDBGrid : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestDir> m_dir;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<TableView> m_memos;

    void addMemo(const QString &title, const QDate &date)
    {
        m_memos->insert();
        m_memos->setField("标题", title);
        m_memos->setField("日期", date);
        m_memos->setField("分组", 1);
        m_memos->post();
    }
    QStringList storedTitles() const
    {
        QStringList titles;
        // Ordered by rowid, so titles come in the order they were added, whatever sort or filter
        // the view has. first() is therefore the memo that began as 甲.
        for (const QVariantList &row : m_db->query("SELECT 标题 FROM 备忘录 ORDER BY rowid"))
            titles << row.at(0).toString();
        return titles;
    }
    static QPoint cellCentre(DBGrid &grid, int row, int column)
    {
        // In viewport coordinates, which is why the tests send their clicks to grid.viewport().
        return grid.visualRect(grid.model()->index(row, column)).center();
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<TestDir>();
        m_db = openDataFile(*m_dir);
        m_memos = std::make_unique<TableView>(m_db.get(), "ADOTable_bwl", "备忘录");
        m_memos->open();
        // The dates run 3, 1, 2, so sorting by date gives 乙, 丙, 甲 and cannot be mistaken for the
        // order of adding.
        addMemo("甲", QDate(2024, 1, 3));
        addMemo("乙", QDate(2024, 1, 1));
        addMemo("丙", QDate(2024, 1, 2));
        m_memos->first();
    }
    void cleanup()
    {
        // The view uses the database and the database was opened from the directory, so they are
        // released in that order.
        m_memos.reset();
        m_db.reset();
        m_dir.reset();
    }

    void modelStaysConsistentThroughViewChanges()
    {
        TableViewModel model(m_memos.get(), memoColumns);
        // Listens to the model's signals for the whole test and reports a test failure when they
        // do not fit its rows, for example a row that appears without being announced.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("2024-01-03"));
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("甲"));

        m_memos->setSort("日期 ASC");
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("乙"));
        m_memos->setFilter("标题<>'乙'");
        QCOMPARE(model.rowCount(), 2);
        // The new row counts from the moment it is begun, before any post: two filtered rows and
        // this one make 3. Its header has the * mark.
        m_memos->insert();
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.headerData(2, Qt::Vertical).toString(), QStringLiteral("*"));
        m_memos->setField("标题", "丁");
        QCOMPARE(model.data(model.index(2, 1)).toString(), QStringLiteral("丁"));
        m_memos->post();
        // Still 3, as posting only turns the * row into a stored one. It stays where it is and,
        // being current, gets the ▶ mark.
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.headerData(2, Qt::Vertical).toString(), QStringLiteral("▶"));
        m_memos->insert();
        m_memos->cancel();
        // The row added by insert() is taken away again by cancel().
        QCOMPARE(model.rowCount(), 3);
        // After the sort and the filter, the first row is 丙 and not 甲, so 丙 is the memo renamed
        // and removed below.
        m_memos->first();
        m_memos->setField("标题", "甲二");
        QCOMPARE(model.headerData(0, Qt::Vertical).toString(), QStringLiteral("I"));
        // Removes a record with an edit pending, so the model has to lose the row and the edit
        // mark together.
        m_memos->remove();
        QCOMPARE(model.rowCount(), 2);
        m_memos->setFilter("");
        // Without the filter 乙 comes back and joins 甲 and 丁; 丙 is gone for good.
        QCOMPARE(model.rowCount(), 3);
        m_memos->close();
        QCOMPARE(model.rowCount(), 0);
        m_memos->open();
        QCOMPARE(model.rowCount(), 3);
    }

    void cellEditsGoIntoTheCurrentRecord()
    {
        TableViewModel model(m_memos.get(), memoColumns);
        // Handing back an untouched cell starts no edit.
        QVERIFY(model.setData(model.index(0, 1), "甲"));
        // setData() still answers true in this case, since the cell already has the value asked
        // for.
        QCOMPARE(m_memos->state(), TableView::State::Browse);
        // A cell of another row moves the view there first.
        QVERIFY(model.setData(model.index(1, 1), "乙二"));
        QCOMPARE(m_memos->currentRow(), 1);
        QCOMPARE(m_memos->field("标题").toString(), QStringLiteral("乙二"));
        // A date typed halfway is not written; a whole one is, as a date.
        QVERIFY(!model.setData(model.index(1, 0), "2024-0"));
        // The refused text leaves the old date in place and does not clear it.
        QCOMPARE(m_memos->field("日期").toDate(), QDate(2024, 1, 1));
        QVERIFY(model.setData(model.index(1, 0), "2025-12-31"));
        QCOMPARE(m_memos->field("日期").toDate(), QDate(2025, 12, 31));
        QVERIFY(model.setData(model.index(1, 0), ""));
        // Empty text is the one input that is no date and is still accepted: it clears the field
        // to null.
        QVERIFY(m_memos->field("日期").isNull());
    }

    void titlesCanBeSet()
    {
        DBGrid grid(m_memos.get(), memoColumns);
        QCOMPARE(grid.columnCount(), 2);
        QCOMPARE(grid.columnName(1), QStringLiteral("标题"));
        QCOMPARE(grid.columnWidth(0), 63);
        QCOMPARE(grid.columnWidth(1), 197);
        grid.setColumnTitle(1, "标题 ▲");
        // The caption is separate from the column name, so a sort arrow can be added to the title
        // while columnName() goes on giving the plain name.
        QCOMPARE(grid.columnTitle(1), QStringLiteral("标题 ▲"));
        QCOMPARE(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("标题 ▲"));
        // A new row set keeps the captions.
        m_memos->setSort("标题 ASC");
        QCOMPARE(grid.columnTitle(1), QStringLiteral("标题 ▲"));
        QCOMPARE(grid.columnName(1), QStringLiteral("标题"));
    }

    void gridFollowsTheView()
    {
        DBGrid grid(m_memos.get(), memoColumns);
        grid.resize(300, 200);
        grid.show();
        QCOMPARE(grid.currentIndex().row(), 0);
        m_memos->moveTo(2);
        QCOMPARE(grid.currentIndex().row(), 2);
        QCOMPARE(grid.model()->headerData(2, Qt::Vertical).toString(), QStringLiteral("▶"));
        QCOMPARE(grid.model()->headerData(0, Qt::Vertical).toString(), QString());
        m_memos->setFilter("标题='乙'");
        // 乙 was at row 1 and is now the only row, so the grid's current cell has to move to row 0
        // with it.
        QCOMPARE(grid.currentIndex().row(), 0);
        m_memos->setFilter("标题='无'");
        // With no rows left there is no current record, and the grid must not keep an index to a
        // row that is gone.
        QVERIFY(!grid.currentIndex().isValid());
    }

    void clickAndKeysMoveTheView()
    {
        DBGrid grid(m_memos.get(), memoColumns);
        grid.resize(300, 200);
        grid.show();
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(grid, 1, 1));
        // One click sets two things: the view's record from the row, and the grid's selected
        // column from the column.
        QCOMPARE(m_memos->currentRow(), 1);
        QCOMPARE(grid.selectedColumn(), 1);
        QTest::keyClick(&grid, Qt::Key_Down);
        QCOMPARE(m_memos->currentRow(), 2);
        // No row is added from the keyboard.
        QTest::keyClick(&grid, Qt::Key_Down);
        QTest::keyClick(&grid, Qt::Key_Insert);
        // The view was on the last row, so a Down that added a row would show here as the Insert
        // state and a fourth row.
        QCOMPARE(m_memos->state(), TableView::State::Browse);
        QCOMPARE(m_memos->displayRowCount(), 3);
        QCOMPARE(m_memos->currentRow(), 2);
        // Tab moves between cells.
        QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(grid.currentIndex(), grid.model()->index(0, 0));
        QTest::keyClick(&grid, Qt::Key_Tab);
        QCOMPARE(grid.currentIndex(), grid.model()->index(0, 1));
        // Tab changed the column only, so the view must stay on the same record.
        QCOMPARE(m_memos->currentRow(), 0);
    }

    void typingInACellEditsAndAMovePosts()
    {
        DBGrid grid(m_memos.get(), memoColumns);
        grid.resize(300, 200);
        grid.show();
        // Picks the title column, since F2 edits the current cell and would otherwise depend on
        // which column the grid starts in.
        grid.setSelectedColumn(1);
        grid.setFocus();
        QTest::keyClick(&grid, Qt::Key_F2);
        // The editor is a child of the grid only while a cell is being edited, so it is looked up
        // after F2.
        auto *editor = grid.findChild<QLineEdit *>();
        QVERIFY(editor);
        // Drops any selection the editor opened with, so that typing adds to 甲 and does not
        // replace it.
        QTest::keyClick(editor, Qt::Key_End);
        typeText(editor, "一");
        // Each keystroke is in the record already, so a save now would take it.
        QCOMPARE(m_memos->state(), TableView::State::Edit);
        QCOMPARE(m_memos->field("标题").toString(), QStringLiteral("甲一"));
        typeText(editor, "二");
        // The first character has already gone into the record and come back as a change of the
        // view. The editor must not be reloaded by that, or the second character could land in the
        // wrong place.
        QCOMPARE(editor->text(), QStringLiteral("甲一二"));
        QCOMPARE(storedTitles().first(), QStringLiteral("甲"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The click moves the view from row 0 to row 2, and that move posts the edit.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(grid, 2, 1));
        QCOMPARE(m_memos->currentRow(), 2);
        QCOMPARE(storedTitles().first(), QStringLiteral("甲一二"));
        QCOMPARE(m_memos->state(), TableView::State::Browse);
    }

    void aClickWhosePostRereadsTheRowsEndsOnTheViewsRecord()
    {
        // Like the re-marking after a save: the post reads the rows anew and the edited
        // record drops out of the view while the grid is still handling the click.
        m_memos->setFilter("标题<>'x'");
        // Reads the rows again inside the post itself, so the row numbers change before the click
        // that caused the post is finished.
        connect(m_memos.get(), &TableView::afterPost, m_memos.get(), &TableView::refresh);
        DBGrid grid(m_memos.get(), memoColumns);
        grid.resize(300, 200);
        grid.show();
        // Pending on row 0. Once it is posted, the filter no longer lets this record through.
        m_memos->setField("标题", "x");
        // Aims at row 2, but the post leaves only 乙 and 丙 at rows 0 and 1. The row clicked no
        // longer exists when the grid comes to select it.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(grid, 2, 1));
        QCOMPARE(storedTitles(), QStringList({"x", "乙", "丙"}));
        QCOMPARE(m_memos->recordCount(), 2);
        // Allows some events to run, as the grid may fall in line with the view only after the
        // click has been handled. Which record that is does not matter here, only that both agree.
        QTRY_COMPARE(grid.currentIndex().row(), m_memos->currentRow());
        QCOMPARE(grid.model()->rowCount(), 2);
    }

    void escapeInACellPutsTheTextBack()
    {
        DBGrid grid(m_memos.get(), memoColumns);
        grid.resize(300, 200);
        grid.show();
        grid.setSelectedColumn(1);
        QTest::keyClick(&grid, Qt::Key_F2);
        auto *editor = grid.findChild<QLineEdit *>();
        QVERIFY(editor);
        typeText(editor, "x");
        // Checks only that the text changed, since the editor may open with its text selected, and
        // "x" then replaces 甲 instead of joining it.
        QVERIFY(m_memos->field("标题").toString() != QStringLiteral("甲"));
        QTest::keyClick(editor, Qt::Key_Escape);
        QCOMPARE(m_memos->field("标题").toString(), QStringLiteral("甲"));
        // The move would post anything still pending, so the check below shows that Escape left
        // nothing behind in the record.
        m_memos->next();
        QCOMPARE(storedTitles().first(), QStringLiteral("甲"));
    }

    void titleClickSelectsTheColumn()
    {
        DBGrid grid(m_memos.get(), memoColumns);
        grid.resize(300, 200);
        grid.show();
        m_memos->moveTo(2);
        QSignalSpy clicked(&grid, &DBGrid::titleClicked);
        QHeaderView *titles = grid.horizontalHeader();
        // A point 20 pixels into the second title, well away from the border between the two,
        // where a press would begin a resize.
        const QPoint title(titles->sectionViewportPosition(1) + 20, titles->height() / 2);
        // Press and release are sent apart to show their separate effects: the press selects the
        // column, and only the release reports the click.
        QTest::mousePress(titles->viewport(), Qt::LeftButton, {}, title);
        QCOMPARE(grid.selectedColumn(), 1);
        QCOMPARE(clicked.count(), 0);
        QTest::mouseRelease(titles->viewport(), Qt::LeftButton, {}, title);
        QCOMPARE(clicked.count(), 1);
        // The signal's first argument is the column number.
        QCOMPARE(clicked.first().first().toInt(), 1);
        // The record stays; only the column changed.
        QCOMPARE(m_memos->currentRow(), 2);
        QCOMPARE(grid.currentIndex(), grid.model()->index(2, 1));
    }

    void ctrlDeleteAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("no") << int(QMessageBox::No) << QStringList{"甲", "乙", "丙"};
        QTest::newRow("yes") << int(QMessageBox::Yes) << QStringList{"甲", "丙"};
    }
    void ctrlDeleteAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, left);
        DBGrid grid(m_memos.get(), memoColumns);
        grid.show();
        m_memos->moveTo(1);
        QString question;
        // Set up before the key press, because the question keeps keyClick() from returning until
        // it is answered. It also takes down the question's text for the check below.
        answerNextBox(&question, QMessageBox::StandardButton(answer));
        QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(question, QStringLiteral("Delete record?"));
        // Read from the database, so "yes" must have deleted 乙, on row 1, for real, and "no" must
        // have left all three.
        QCOMPARE(storedTitles(), left);
        QCOMPARE(m_memos->recordCount(), left.size());
    }

    void ctrlDeleteOnAnEmptyGridAsksNothing()
    {
        m_memos->setFilter("标题='无'");
        DBGrid grid(m_memos.get(), memoColumns);
        grid.show();
        bool asked = false;
        // If a question did come up, it would block the key press for ever; the timer notes it and
        // closes it, so the test fails instead of hanging.
        QTimer::singleShot(0, [&asked] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                asked = true;
                box->reject();
            }
        });
        QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
        // With no box there was no event loop to fire the timer, so it gets its turn here, while
        // asked still exists.
        QCoreApplication::processEvents();
        QVERIFY(!asked);
        QCOMPARE(storedTitles().size(), 3);
    }

    void leavingTheGridIsReported()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *grid = new DBGrid(m_memos.get(), memoColumns);
        auto *other = new QLineEdit;
        layout->addWidget(grid);
        layout->addWidget(other);
        window.show();
        // A focus change takes effect only in the active window, so the window has to be active
        // before the steps below mean anything.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QSignalSpy exited(grid, &DBGrid::exited);

        grid->setFocus();
        // Into the grid's own cell editor: the grid still holds the focus.
        grid->setSelectedColumn(1);
        QTest::keyClick(grid, Qt::Key_F2);
        // The focus is now on the editor, a child of the grid. Leaving is judged by the grid and
        // its children together, so this does not count.
        QTRY_VERIFY(QApplication::focusWidget() && grid->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(exited.count(), 0);
        // Another window takes the focus for a while: not a leave.
        QWidget elsewhere;
        auto *elsewhereEdit = new QLineEdit(&elsewhere);
        elsewhere.show();
        QApplication::setActiveWindow(&elsewhere);
        elsewhereEdit->setFocus();
        // The focus really has left the grid at this point, but for another window, and coming
        // back must not report a leave either.
        QTRY_COMPARE(QApplication::focusWidget(), elsewhereEdit);
        QCOMPARE(exited.count(), 0);
        elsewhere.hide();
        QApplication::setActiveWindow(&window);
        QTRY_VERIFY(QApplication::focusWidget() && grid->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(exited.count(), 0);
        // Another control of the window: a leave, once.
        other->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), other);
        QCOMPARE(exited.count(), 1);
        grid->setFocus();
        other->setFocus();
        // A second stay in the grid ends in a second report, so the signal is not limited to the
        // first time.
        QCOMPARE(exited.count(), 2);
    }

    void leavingDropsAnUntouchedNewRow_data()
    {
        QTest::addColumn<bool>("touched");
        QTest::newRow("untouched") << false;
        QTest::newRow("touched") << true;
    }
    void leavingDropsAnUntouchedNewRow()
    {
        QFETCH(bool, touched);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *grid = new DBGrid(m_memos.get(), memoColumns);
        auto *other = new QLineEdit;
        layout->addWidget(grid);
        layout->addWidget(other);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        grid->setFocus();
        m_memos->insert();
        // The new row comes after the three stored ones, at index 3, and the grid follows the view
        // to it.
        QCOMPARE(grid->currentIndex().row(), 3);
        if (touched)
            m_memos->setField("标题", "新");
        QSignalSpy exited(grid, &DBGrid::exited);
        other->setFocus();
        QCOMPARE(exited.count(), 1);
        // An untouched new row is cancelled on leaving. One with a title is kept as it is, still
        // in the Insert state: leaving neither posts it nor throws it away.
        QCOMPARE(m_memos->state(), touched ? TableView::State::Insert : TableView::State::Browse);
        QCOMPARE(m_memos->displayRowCount(), touched ? 4 : 3);
    }

    void readsOnlyTheRowsItShows()
    {
        // One recursive statement adds 20000 memos behind the view's back, which is why the view
        // needs a refresh() to see them. With the three from init() that makes 20003.
        m_db->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                   "INSERT INTO 备忘录 (标题, 日期, 分组) SELECT 'm' || i, '2024-02-01', 1 FROM n");
        m_memos->refresh();
        QCOMPARE(m_memos->recordCount(), 20003);
        DBGrid grid;
        auto *model = new CountingModel(m_memos.get(), memoColumns);
        // Puts the counting model in the grid, so every cell value the grid asks for goes through
        // it.
        grid.setTableModel(model);
        grid.resize(300, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // Makes the grid paint now, and painting is what reads the cells.
        grid.grab();
        // The division drops a row that is only partly visible, and the 1 puts it back. A viewport
        // 270 pixels high with rows of 20 gives 13 + 1 = 14.
        const int visibleRows = grid.viewport()->height() / grid.rowHeight(0) + 1;
        QVERIFY(!model->rowsRead.isEmpty());
        QVERIFY2(*std::max_element(model->rowsRead.cbegin(), model->rowsRead.cend()) <= visibleRows,
                 "rows below the visible ones were read");

        // Forgets the rows read at the top, so that what follows counts only the jump and the
        // repaint after it.
        model->rowsRead.clear();
        m_memos->moveTo(15000);
        grid.grab();
        QCOMPARE(grid.currentIndex().row(), 15000);
        QVERIFY(model->rowsRead.contains(15000));
        // The test does not fix where on the screen row 15000 ends up. At the top, the rows shown
        // run on below it; at the bottom, they lie above it. So up to one screenful on either side
        // is allowed.
        for (int row : std::as_const(model->rowsRead))
            QVERIFY2(qAbs(row - 15000) <= visibleRows, qPrintable(QString::number(row)));
    }
};

QTEST_MAIN(TestDBGrid)
#include "tst_db_grid.moc"
