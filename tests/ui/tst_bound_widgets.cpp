/*
 * Exercises the widgets that show one column of a TableView and write the user's input back into
 * it. Each test begins in init(), which stores two groups and three contacts and puts m_contacts
 * on the first one; the test then binds a widget, drives either the view or the widget, and checks
 * the other side. Input passes through three places: the widget's text, the view's pending field
 * and the stored row. m_contacts->field() reads the second and storedName() the third, so a test
 * can tell an edit under way from a posted one.
 */
#include "bound/db_combo_box.h"
#include "bound/db_edit.h"
#include "bound/db_lookup_combo_box.h"
#include "bound/db_memo.h"
#include "data/database.h"
#include "data/table_view.h"
#include "support/test_support.h"
#include "support/window_test_support.h"

#include <QAbstractItemView>
#include <QMessageBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

namespace {

// OneLine is no class of its own: it is a DBMemo after setOneLine(true), bound to the name column
// instead of the longer text column.
enum class Kind { Edit, Memo, OneLine, Combo, Lookup };

} // namespace
// Has to stand at global scope, after the unnamed namespace is closed. The test tables need it to
// hold a Kind in addColumn() and QFETCH().
Q_DECLARE_METATYPE(Kind)

class TestBoundWidgets : public QObject {
    Q_OBJECT
private:
    // Members are destroyed in reverse order of declaration, so the views would go before the
    // database and the database before its directory, the same order cleanup() uses.
    std::unique_ptr<TestDir> m_dir;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<TableView> m_contacts;
    // The list behind the lookup box: it turns the number in a contact's 分组 into a name.
    std::unique_ptr<TableView> m_groups;

    // Adds a contact through the view, as the program does.
    void addContact(const QString &name, const QString &blood, int group, const QString &other = {})
    {
        // The fields go into a pending new record; only post() stores it.
        m_contacts->insert();
        m_contacts->setField("姓名", name);
        m_contacts->setField("血型", blood);
        m_contacts->setField("分组", group);
        m_contacts->setField("其它", other);
        m_contacts->post();
    }
    QString storedName(int rowid)
    {
        // Asks the database and not the view, so an edit that is not yet posted does not show
        // here. Rowid 1 is 张三, the first contact init() adds.
        return m_db->scalar("SELECT 姓名 FROM 通讯录 WHERE rowid = ?", {rowid}).toString();
    }

    // A widget of the given kind bound to the column most natural for it.
    QWidget *makeWidget(Kind kind, QWidget *parent)
    {
        switch (kind) {
        case Kind::Edit:
            return new DBEdit(m_contacts.get(), "姓名", parent);
        case Kind::Memo:
            return new DBMemo(m_contacts.get(), "其它", parent);
        case Kind::OneLine: {
            auto *memo = new DBMemo(m_contacts.get(), "姓名", parent);
            memo->setOneLine(true);
            return memo;
        }
        case Kind::Combo:
            // The first entry is a full-width space, not an empty string, so an empty
            // currentText() can only mean that no entry is chosen.
            return new DBComboBox(m_contacts.get(), "血型", {"　", "A", "B", "O", "AB", "RH"}, parent);
        case Kind::Lookup:
            return new DBLookupComboBox(m_contacts.get(), "分组", m_groups.get(), parent);
        }
        return nullptr;
    }
    static QString shownText(QWidget *w)
    {
        // Goes by the Qt base class, so one function serves every kind. The last cast is not
        // checked: w has to be a widget that makeWidget() returned.
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            return edit->text();
        // toPlainText() separates lines with \n, whatever the field holds. That is why expected
        // texts here have \n where the record has \r\n.
        if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
            return memo->toPlainText();
        return qobject_cast<QComboBox *>(w)->currentText();
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<TestDir>();
        m_db = openDataFile(*m_dir);
        // The numbers do not follow the row order: 同事 is 5 and comes before 家人, which is 2. A
        // lookup that mixed up a group's number with its row would show the wrong name.
        m_db->exec("INSERT INTO 通讯录分组 (fz, 分组) VALUES (5, '同事'), (2, '家人')");
        m_groups = std::make_unique<TableView>(m_db.get(), "ADOTable_txlzhdfz", "通讯录分组");
        m_groups->open();
        m_contacts = std::make_unique<TableView>(m_db.get(), "ADOTable_txl", "通讯录");
        m_contacts->open();
        // 张三 has a two-line text for the memo tests, and a blood type and group that both exist in
        // their lists.
        addContact("张三", "A", 5, "第一行\r\n第二行");
        addContact("李四", "AB", 2, "李");
        // Blood type "x" is not in the pick list and 77 is no group's number, so this record
        // covers values that the combo boxes cannot show.
        addContact("王五", "x", 77, "");
        // Adding records moves the view, and the tests count on starting at 张三.
        m_contacts->first();
    }
    void cleanup()
    {
        // The views work through a raw pointer to the database, and the database was opened from
        // the directory, so each goes before what it depends on.
        m_contacts.reset();
        m_groups.reset();
        m_db.reset();
        m_dir.reset();
    }

    void showsCurrentRecordWithoutEditing_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QStringList>("shown"); // on rows 1, 2, 3
        QTest::newRow("edit") << Kind::Edit << QStringList{"张三", "李四", "王五"};
        QTest::newRow("memo") << Kind::Memo << QStringList{"第一行\n第二行", "李", ""};
        QTest::newRow("one-line box") << Kind::OneLine << QStringList{"张三", "李四", "王五"};
        // A stored text that is no entry shows no entry.
        QTest::newRow("pick list") << Kind::Combo << QStringList{"A", "AB", ""};
        // A number that names no group shows no name.
        QTest::newRow("lookup") << Kind::Lookup << QStringList{"同事", "家人", ""};
    }
    void showsCurrentRecordWithoutEditing()
    {
        QFETCH(Kind, kind);
        QFETCH(QStringList, shown);
        QWidget window;
        QWidget *w = makeWidget(kind, &window);
        window.show();
        // Row 0 is where the view already stands, so the first pass checks what the widget loaded
        // when it was made, and the later ones check what a move loads. The state is checked on
        // every row because filling a widget changes its text, which must not be taken for typing.
        for (int row = 0; row < shown.size(); ++row) {
            m_contacts->moveTo(row);
            QCOMPARE(shownText(w), shown.at(row));
            QCOMPARE(m_contacts->state(), TableView::State::Browse);
        }
        // Closing and reopening the view reloads the first record, still without an edit.
        m_contacts->close();
        // With the view closed there is no record, and every kind must go blank instead of keeping
        // the last text.
        QCOMPARE(shownText(w), QString());
        m_contacts->open();
        QCOMPARE(shownText(w), shown.first());
        QCOMPARE(m_contacts->state(), TableView::State::Browse);
        // Checked beside the state, so that a change noted without an edit being started would be
        // caught too.
        QVERIFY(!m_contacts->isModified());
    }

    void followsChangesMadeByTheProgram_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("edit") << Kind::Edit << "姓名" << QVariant("赵六") << "赵六";
        QTest::newRow("memo") << Kind::Memo << "其它" << QVariant("x\r\ny") << "x\ny";
        QTest::newRow("pick list") << Kind::Combo << "血型" << QVariant("O") << "O";
        // The value set is the group's number, the text expected is its name: 2 gives 家人.
        QTest::newRow("lookup") << Kind::Lookup << "分组" << QVariant(2) << "家人";
    }
    void followsChangesMadeByTheProgram()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        QWidget window;
        QWidget *w = makeWidget(kind, &window);
        window.show();
        const QString before = shownText(w);
        // No edit is started by hand and nothing is posted, so the widget has to follow the
        // pending value itself.
        m_contacts->setField(column, value);
        QCOMPARE(shownText(w), shown);
        m_contacts->cancel();
        // cancel() drops the pending value, and the widget must go back to the text it had. For
        // the lookup that is 同事, then 家人, then 同事 again.
        QCOMPARE(shownText(w), before);
        QCOMPARE(m_contacts->state(), TableView::State::Browse);
    }

    void typingEditsTheRecordAndAMovePostsIt_data()
    {
        QTest::addColumn<Kind>("kind");
        // Both kinds are bound to 姓名, which lets one test body check the same field and the same
        // stored name for either.
        QTest::newRow("edit") << Kind::Edit;
        QTest::newRow("one-line box") << Kind::OneLine;
    }
    void typingEditsTheRecordAndAMovePostsIt()
    {
        QFETCH(Kind, kind);
        QWidget window;
        QWidget *w = makeWidget(kind, &window);
        window.show();
        w->setFocus();
        // Puts the cursor behind the last character, so that 丰 is added to 张三 and does not go in
        // before it or replace a selection.
        QTest::keyClick(w, Qt::Key_End, Qt::ControlModifier);
        typeText(w, "丰");
        QCOMPARE(m_contacts->state(), TableView::State::Edit);
        QCOMPARE(m_contacts->field("姓名").toString(), QStringLiteral("张三丰"));
        // The pending field already has the new name while the stored row keeps the old one. This
        // is what makes the check after next() show that the move did the storing.
        QCOMPARE(storedName(1), QStringLiteral("张三"));
        m_contacts->next();
        QCOMPARE(storedName(1), QStringLiteral("张三丰"));
        QCOMPARE(shownText(w), QStringLiteral("李四"));
        QCOMPARE(m_contacts->state(), TableView::State::Browse);
    }

    void typingKeepsTheCursorWhereItIs()
    {
        DBEdit edit(m_contacts.get(), "姓名");
        edit.show();
        edit.setFocus();
        // Between 张 and 三. Each typed character goes into the field, and the view's change comes
        // back to the box. If the box then set its text afresh, the cursor would jump to the end,
        // and 大 would give 张小三大 instead of 张小大三.
        edit.setCursorPosition(1);
        typeText(&edit, "小");
        typeText(&edit, "大");
        QCOMPARE(edit.text(), QStringLiteral("张小大三"));
        QCOMPARE(m_contacts->field("姓名").toString(), QStringLiteral("张小大三"));
    }

    void memoStoresLineBreaksAsCrLf()
    {
        DBMemo memo(m_contacts.get(), "姓名");
        memo.setOneLine(true);
        memo.show();
        memo.setFocus();
        QTest::keyClick(&memo, Qt::Key_End);
        // The one-line look does not stop Return from breaking the line, so even this box has to
        // convert its line breaks.
        QTest::keyClick(&memo, Qt::Key_Return);
        QTest::keyClicks(&memo, "x");
        QCOMPARE(memo.toPlainText(), QStringLiteral("张三\nx"));
        // The box holds 张三, \n, x while the record gets 张三, \r\n, x. The last check makes sure
        // that posting does not bring the \r into the box.
        QCOMPARE(m_contacts->field("姓名").toString(), QStringLiteral("张三\r\nx"));
        m_contacts->post();
        QCOMPARE(storedName(1), QStringLiteral("张三\r\nx"));
        QCOMPARE(memo.toPlainText(), QStringLiteral("张三\nx"));
    }

    // Another record's text shows from its start: the cursor there, nothing selected, not
    // scrolled, nothing to undo, painted as a box given the text afresh paints it;
    // whatever was done in the box before.
    void anotherRecordShowsFromItsStart_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("before");
        for (const auto &[kind, name] :
             {std::pair{Kind::Memo, "memo"}, std::pair{Kind::OneLine, "one-line box"}}) {
            // These texts are both part of the row's label and the value the test compares
            // against, so the wording here and in the test body has to stay the same.
            for (const char *before : {"nothing", "an empty text", "typed at the end", "all selected",
                                       "at the end of a long text"})
                QTest::addRow("%s, %s", name, before) << kind << QString::fromLatin1(before);
        }
    }
    void anotherRecordShowsFromItsStart()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, before);
        // The columns makeWidget() binds these two kinds to; the text prepared below must go into
        // the one the box shows.
        const QString column = kind == Kind::Memo ? "其它" : "姓名";
        QStringList lines;
        for (int i = 0; i < 40; ++i)
            lines << QStringLiteral("第%1行，长长长长长长长长长长长长长长长长长长长长").arg(i);
        // Row 2 is the record the box starts from. It gets its long or empty text before the box
        // exists, so the box loads it as an ordinary stored value.
        m_contacts->moveTo(2);
        m_contacts->setField(column, before == "an empty text" ? QString() : lines.join("\r\n"));
        m_contacts->post();

        QWidget window;
        window.resize(300, 200);
        auto *box = static_cast<DBMemo *>(makeWidget(kind, &window));
        // Far too small for forty long lines, so either kind has something to scroll: the memo is
        // 60 pixels high, the one-line box 21.
        const QSize size(120, kind == Kind::Memo ? 60 : 21);
        box->setGeometry(QRect(QPoint(0, 0), size));
        // The reference for the pictures: a DBMemo bound to no view, with the same look and size,
        // which gets its text through setPlainText() alone.
        auto *afresh = new DBMemo(&window);
        afresh->setOneLine(kind == Kind::OneLine);
        afresh->setGeometry(QRect(QPoint(150, 0), size));
        window.show();
        // Scroll ranges and painting are only settled once the window is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        box->setFocus();
        if (before == "typed at the end") {
            QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
            // Starts an edit on row 2, so the later move to row 0 also has to post. The other
            // cases move from an unchanged record.
            typeText(box, "丰");
        } else if (before == "all selected") {
            box->selectAll();
        } else if (before == "at the end of a long text") {
            QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
            // Makes sure the box did scroll. Otherwise the later checks for 0 would pass without
            // showing anything. Either bar will do, as the two kinds need not scroll the same way.
            QVERIFY(box->horizontalScrollBar()->value() > 0 || box->verticalScrollBar()->value() > 0);
        }
        // A box with the focus paints a cursor, and the reference never has the focus, so the
        // pictures could not match otherwise.
        box->clearFocus();
        m_contacts->moveTo(0);

        const QString text = kind == Kind::Memo ? "第一行\n第二行" : "张三";
        QCOMPARE(box->toPlainText(), text);
        QCOMPARE(box->textCursor().position(), 0);
        QVERIFY(!box->textCursor().hasSelection());
        QCOMPARE(box->horizontalScrollBar()->value(), 0);
        QCOMPARE(box->verticalScrollBar()->value(), 0);
        // An undo step left over would let the user bring the previous record's text into this
        // one.
        QVERIFY(!box->document()->isUndoAvailable());
        QCOMPARE(m_contacts->state(), TableView::State::Browse);
        afresh->setPlainText(text);
        // Tries again for a while, because a repaint or a scroll may still be waiting in the event
        // loop when the move returns.
        QTRY_COMPARE(box->grab().toImage(), afresh->grab().toImage());
        // And the next move, from a box at rest.
        m_contacts->moveTo(1);
        // The expected text is taken from the box itself, so this step checks only how it is
        // painted, not what it says.
        afresh->setPlainText(shownText(box));
        QTRY_COMPARE(box->grab().toImage(), afresh->grab().toImage());
        QVERIFY(!box->document()->isUndoAvailable());
        // What the user types goes in at the start.
        box->setFocus();
        typeText(box, "丰");
        // On row 1 the memo must give 丰李 and the one-line box 丰李四. Neither text has a line break,
        // so the field and the box text can be compared as they are.
        QCOMPARE(m_contacts->field(column).toString(), "丰" + afresh->toPlainText());
    }

    void oneLineBoxHasNoScrollBars()
    {
        DBMemo memo(m_contacts.get(), "其它");
        // Confirms the ordinary setting first, so that the checks below show a change made by
        // setOneLine().
        QCOMPARE(memo.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        memo.setOneLine(true);
        QCOMPARE(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // A change of look is no change of text.
        QCOMPARE(m_contacts->state(), TableView::State::Browse);
    }

    void dateShowsAsIsoText()
    {
        // Declared before the edit that uses it, so the edit is destroyed first.
        TableView memos(m_db.get(), "ADOTable_bwl", "备忘录");
        memos.open();
        memos.insert();
        memos.setField("日期", QDate(2024, 5, 6));
        memos.post();
        DBEdit edit(&memos, "日期");
        // Month and day are padded to two digits: 6 May shows as 05-06.
        QCOMPARE(edit.text(), QStringLiteral("2024-05-06"));
    }

    void nothingToEditWithoutARecord_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("edit") << Kind::Edit;
        QTest::newRow("memo") << Kind::Memo;
        QTest::newRow("pick list") << Kind::Combo;
        QTest::newRow("lookup") << Kind::Lookup;
    }
    void nothingToEditWithoutARecord()
    {
        QFETCH(Kind, kind);
        // No contact has this name, so the view stays open but has no current record, unlike a
        // closed one.
        m_contacts->setFilter("姓名='nobody'");
        QCOMPARE(m_contacts->recordCount(), 0);
        QWidget window;
        QWidget *w = makeWidget(kind, &window);
        window.show();
        w->setFocus();
        QTest::keyClicks(w, "abc");
        // Letters would change a text box, and Down would pick the next entry of a combo box, so
        // between them the keys try every kind.
        QTest::keyClick(w, Qt::Key_Down);
        QCOMPARE(m_contacts->state(), TableView::State::Browse);
        QCOMPARE(shownText(w), QString());
    }

    void pickListWritesTheChosenEntry()
    {
        DBComboBox combo(m_contacts.get(), "血型", {"　", "A", "B", "O", "AB", "RH"});
        QCOMPARE(combo.maxVisibleItems(), 49);
        combo.show();
        QSignalSpy picked(&combo, &DBComboBox::picked);
        // The record has blood type A, and the entry after it is B. One key press must both write
        // the field and report one pick.
        QTest::keyClick(&combo, Qt::Key_Down);
        QCOMPARE(combo.currentText(), QStringLiteral("B"));
        QCOMPARE(m_contacts->state(), TableView::State::Edit);
        QCOMPARE(m_contacts->field("血型").toString(), QStringLiteral("B"));
        QCOMPARE(picked.count(), 1);
        // An exact match only: "AB" is not "A".
        m_contacts->next();
        QCOMPARE(combo.currentText(), QStringLiteral("AB"));
        // The move to the next record posted the pick, so the stored row has it without an
        // explicit post().
        QCOMPARE(m_db->scalar("SELECT 血型 FROM 通讯录 WHERE rowid = 1").toString(), QStringLiteral("B"));
    }

    void lookupStoresTheNumberOfTheChosenName()
    {
        DBLookupComboBox lookup(m_contacts.get(), "分组", m_groups.get());
        lookup.show();
        QCOMPARE(lookup.maxVisibleItems(), 49);
        QStringList names;
        for (int i = 0; i < lookup.count(); ++i)
            names << lookup.itemText(i);
        // init() adds only the last two names; the first two are in the new data file already. So
        // 同事 is at row 2 with number 5, and 家人 at row 3 with number 2.
        QCOMPARE(names, QStringList({"全部", "默认分组", "同事", "家人"}));
        QCOMPARE(lookup.displayText(), QStringLiteral("同事"));
        QCOMPARE(lookup.keyValue().toInt(), 5);
        // The list view's current row follows the name shown.
        QCOMPARE(m_groups->field("fz").toInt(), 5);

        QSignalSpy clicked(&lookup, &DBLookupComboBox::clicked);
        // From row 2 to row 3. The contact must get the number 2, not the row 3, and the list view
        // must move to that row as well.
        QTest::keyClick(&lookup, Qt::Key_Down);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(lookup.displayText(), QStringLiteral("家人"));
        QCOMPARE(m_contacts->state(), TableView::State::Edit);
        QCOMPARE(m_contacts->field("分组").toInt(), 2);
        QCOMPARE(m_groups->currentRow(), 3);
        QCOMPARE(m_groups->field("fz").toInt(), 2);

        // With the mouse, from the list that drops down.
        lookup.showPopup();
        QAbstractItemView *list = lookup.view();
        // The list may open only after some events have run, and a click before that would hit
        // nothing.
        QTRY_VERIFY(list->isVisible());
        // Row 1 is 默认分组. The rectangle is in the coordinates of the list's viewport, so the click
        // goes there.
        const QRect item = list->visualRect(list->model()->index(1, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
        QTRY_COMPARE(clicked.count(), 2);
        QCOMPARE(lookup.displayText(), QStringLiteral("默认分组"));
        QCOMPARE(m_contacts->field("分组").toInt(), 1);
        QCOMPARE(m_groups->currentRow(), 1);
        m_contacts->post();
        QCOMPARE(m_db->scalar("SELECT 分组 FROM 通讯录 WHERE rowid = 1").toInt(), 1);
    }

    void lookupKeepsTheNameWhenTheListReopens()
    {
        DBLookupComboBox lookup(m_contacts.get(), "分组", m_groups.get());
        m_groups->close();
        m_db->exec("UPDATE 通讯录分组 SET 分组 = '老同事' WHERE fz = 5");
        m_db->exec("INSERT INTO 通讯录分组 (fz, 分组) VALUES (3, '朋友')");
        m_groups->setFilter("分组<>'全部'");
        m_groups->open();
        // The filter takes out 全部, which leaves 默认分组, 同事 under its new name, 家人 and the added 朋友.
        QCOMPARE(lookup.count(), 4);
        QCOMPARE(lookup.itemText(0), QStringLiteral("默认分组"));
        // Number 5 has moved from row 2 to row 1 and has a new name. The box has to find it again
        // by number; keeping the row or the old text would fail.
        QCOMPARE(lookup.displayText(), QStringLiteral("老同事"));
        QCOMPARE(m_groups->field("fz").toInt(), 5);
        // Refilling the list changes the box's current entry, which must not be taken for a choice
        // by the user.
        QCOMPARE(m_contacts->state(), TableView::State::Browse);
        // A name renamed through the list view shows at once.
        m_groups->setField("分组", "旧同事");
        QCOMPARE(lookup.displayText(), QStringLiteral("旧同事"));
    }

    void clickAndDoubleClick()
    {
        DBEdit edit(m_contacts.get(), "姓名");
        edit.setSelectAllOnDoubleClick(true);
        edit.show();
        QSignalSpy clicked(&edit, &DBEdit::clicked);
        QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(clicked.count(), 1);
        // A double-click as the window system delivers it: press, release, double-click,
        // release. Its first click counts, the second not.
        QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseDClick(&edit, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(&edit, Qt::LeftButton, {}, QPoint(5, 5));
        // Both characters of the name are selected, and the state check below makes sure that
        // selecting is no edit.
        QCOMPARE(edit.selectedText(), QStringLiteral("张三"));
        QCOMPARE(clicked.count(), 2);
        QCOMPARE(m_contacts->state(), TableView::State::Browse);

        DBMemo memo(m_contacts.get(), "其它");
        memo.setSelectAllOnDoubleClick(true);
        memo.show();
        QSignalSpy memoClicked(&memo, &DBMemo::clicked);
        QSignalSpy memoDoubleClicked(&memo, &DBMemo::doubleClicked);
        // A text box of this kind is a scroll area, and its mouse events arrive at the viewport,
        // not at the widget itself.
        QTest::mouseClick(memo.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseDClick(memo.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(memo.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        // selectedText() separates lines with the Unicode paragraph separator, not with \n, so the
        // expected text is put together with it.
        QCOMPARE(memo.textCursor().selectedText(),
                 QStringLiteral("第一行") + QChar::ParagraphSeparator + "第二行");
        QCOMPARE(memoClicked.count(), 1);
        // Press and release counted as one click, the double-click only as a double-click.
        QCOMPARE(memoDoubleClicked.count(), 1);
    }

    void refusedValueIsShownAndUndone()
    {
        // 分组 is an integer: text is refused by the view, and the box shows the value again.
        DBEdit edit(m_contacts.get(), "分组");
        edit.show();
        edit.setFocus();
        // Set up before typing, because a modal message box would hold up keyClicks() until it is
        // closed. The timer then fires inside the box's own event loop and accepts it.
        QTimer::singleShot(0, this, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->accept();
        });
        QTest::keyClicks(&edit, "x");
        // 张三's group number 5 is back in the box, and the "x" is neither shown nor kept in the
        // field.
        QCOMPARE(edit.text(), QStringLiteral("5"));
        QCOMPARE(m_contacts->field("分组").toInt(), 5);
    }
};

// The include after it brings in the moc code, which a Q_OBJECT class defined in a .cpp file needs
// in order to link.
QTEST_MAIN(TestBoundWidgets)
#include "tst_bound_widgets.moc"
