/*
 * Drives the real main window through its buttons, its menu action and key presses, and checks
 * after each delete and undo both what the views show and what the database holds. Each test works
 * on its own sample data file: init writes it, a test may seed more rows into it, and only then is
 * the window opened on it. The static helpers read the undo action and the stored rows straight
 * from the window, so that a view that only looks right does not pass.
 */
#include "notebooks/group_dialog.h"
#include "support/sample_data.h"
#include "support/window_fixture.h"
#include "support/window_test_support.h"

#include <QAction>
#include <QMenu>

using namespace fixture;

// Undo of a delete: 删除 in any notebook and 删除 in the group dialog are brought back by
// Ctrl+Z or the 工具 menu's 撤销删除, with every column, in their place.
class TestDeleteUndo : public QObject {
    Q_OBJECT
private:
    // QtTest calls init and cleanup around each data row as well, so a record deleted in one row
    // is back for the next.
    std::unique_ptr<TestDir> m_dir;

    // Found by object name below the tools menu. A missing action ends the run through qFatal, so
    // callers use the result without a null check.
    static QAction *undoAction(TForm_qvr &w)
    {
        auto *a = w.toolsMenu()->findChild<QAction *>(QStringLiteral("action_undo_delete"));
        if (!a)
            qFatal("no undo action");
        return a;
    }
    // The stored row, every column, with its row id.
    static QVariantList storedRow(TForm_qvr &w, const QString &table, qint64 rowId)
    {
        // A table name cannot be a bound parameter, so it goes in as text, while the row id is
        // bound. The rowid is named because * leaves out a hidden one.
        const QList<QVariantList> rows = w.database()->query(
            QStringLiteral("SELECT rowid, * FROM \"%1\" WHERE rowid = ?").arg(table), {rowId});
        // An empty list means that the row is not stored, which the delete check relies on.
        return rows.isEmpty() ? QVariantList() : rows.first();
    }
    // Entries look like "7 邻居", in rowid order, so comparing two lists checks the place of a group
    // in the table as well as its number and name.
    static QStringList storedGroups(TForm_qvr &w, const QString &table)
    {
        QStringList out;
        for (const QVariantList &row :
             w.database()->query(QStringLiteral("SELECT fz, 分组 FROM \"%1\" ORDER BY rowid").arg(table)))
            out << row.at(0).toString() + QLatin1Char(' ') + row.at(1).toString();
        return out;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<TestDir>();
        writeSampleDataFile(m_dir->dataFile());
    }
    void cleanup() { m_dir.reset(); }

    // Rows are counted from 0. Deleting the last contact leaves no record at position 2, so there
    // the undo has to set the position again and cannot merely keep it.
    void undoBringsBackEveryColumnInItsPlace_data()
    {
        QTest::addColumn<int>("notebook");
        QTest::addColumn<QString>("deleteButton");
        QTest::addColumn<int>("row");
        QTest::newRow("memos, middle") << int(NotebookId::Memos) << "Button_bwlshch" << 1;
        QTest::newRow("contacts, first") << int(NotebookId::Contacts) << "Button_txlshch" << 0;
        QTest::newRow("contacts, last") << int(NotebookId::Contacts) << "Button_txlshch" << 2;
        QTest::newRow("tips, sorted view") << int(NotebookId::Tips) << "Button_khbdshch" << 1;
        QTest::newRow("sites") << int(NotebookId::Sites) << "Button_sitesshch" << 0;
    }

    void undoBringsBackEveryColumnInItsPlace()
    {
        QFETCH(int, notebook);
        QFETCH(QString, deleteButton);
        QFETCH(int, row);
        // Every column of the contacts holds something, the mark and the dates included.
        seedDataFile(m_dir->dataFile(), [](Database &db) {
            db.exec("UPDATE 通讯录 SET 性别 = '女', 血型 = 'AB', 生日 = '1990-02-03', 其它 = '其它的话', "
                    "公司其它 = '第二行\r\n第三行', 筛选 = 1 WHERE 姓名 = '李娜'");
        });
        auto w = openWindow(m_dir->dataFile());
        const NotebookId id = NotebookId(notebook);
        selectPage(*w, id);
        NotebookController *c = w->notebook(id);
        TableView *v = c->records();
        QVERIFY(v->recordCount() > row);
        v->moveTo(row);
        // Row id, position, stored columns and list order are all read before the delete, because
        // afterwards the cursor is on another record or on none.
        const qint64 rowId = v->currentRowId();
        const int position = v->recNo();
        const int before = v->recordCount();
        const QString table = c->descriptor().recordTable;
        const QVariantList stored = storedRow(*w, table, rowId);
        const QStringList order = column(v, c->descriptor().placeholderColumn);
        QVERIFY(!undoAction(*w)->isEnabled());

        auto *button = w->findChild<QPushButton *>(deleteButton);
        // click() alone does not move the focus. With the focus put on the button first, the check
        // at the end shows that the undo moved it to the grid.
        button->setFocus();
        button->click();
        QCOMPARE(v->recordCount(), before - 1);
        QVERIFY(storedRow(*w, table, rowId).isEmpty());
        QVERIFY(undoAction(*w)->isEnabled());

        QTest::keyClick(button, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(storedRow(*w, table, rowId), stored);
        QCOMPARE(v->recordCount(), before);
        QCOMPARE(column(v, c->descriptor().placeholderColumn), order);
        QCOMPARE(v->recNo(), position);
        QCOMPARE(v->currentRowId(), rowId);
        // The focus may change only once events are processed, hence the waiting form. The cast
        // gives both sides the same pointer type, which the comparison needs.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(c->grid()));
        QVERIFY(!undoAction(*w)->isEnabled());
    }

    void severalDeletesComeBackNewestFirst()
    {
        auto w = openWindow(m_dir->dataFile());
        selectPage(*w, NotebookId::Memos);
        TableView *v = w->notebook(NotebookId::Memos)->records();
        const QStringList all = column(v, "标题");
        v->moveTo(0);
        auto *button = w->findChild<QPushButton *>(QStringLiteral("Button_bwlshch"));
        // Two clicks delete the first and then the second memo, as the cursor moves on to the next
        // record. Of three memos one is left; the first undo returns all.at(1), the second
        // all.at(0).
        button->click();
        button->click();
        QCOMPARE(v->recordCount(), 1);
        undoAction(*w)->trigger();
        QCOMPARE(v->recordCount(), 2);
        QCOMPARE(current(v, "标题"), all.at(1));
        undoAction(*w)->trigger();
        QCOMPARE(column(v, "标题"), all);
        QCOMPARE(current(v, "标题"), all.at(0));
        QVERIFY(!undoAction(*w)->isEnabled());
    }

    // A TEMP trigger exists on one connection only, so it is made through the window's own
    // database. RAISE(ABORT) fails the DELETE and the row stays.
    void failedDeleteLeavesNothingToUndo()
    {
        auto w = openWindow(m_dir->dataFile());
        selectPage(*w, NotebookId::Memos);
        TableView *v = w->notebook(NotebookId::Memos)->records();
        const int before = v->recordCount();
        // The engine refuses the delete, as a full disk or a held file would.
        w->database()->exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE DELETE ON \"备忘录\" "
                                           "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        v->moveTo(0);
        // Has to exist before the click, since the message comes up while click() is still
        // running.
        MessageBoxAnswerer boxes;
        w->findChild<QPushButton *>(QStringLiteral("Button_bwlshch"))->click();
        QCOMPARE(boxes.texts.size(), 1);
        QCOMPARE(v->recordCount(), before);
        QVERIFY(!undoAction(*w)->isEnabled());
        // An undo now would put a second copy of the row in the table.
        undoAction(*w)->trigger();
        QCOMPARE(w->database()->scalar(QStringLiteral("SELECT count(*) FROM \"备忘录\"")).toInt(), before);
    }

    void ctrlZInATextBoxUndoesTheTyping()
    {
        auto w = openWindow(m_dir->dataFile());
        selectPage(*w, NotebookId::Memos);
        TableView *v = w->notebook(NotebookId::Memos)->records();
        // The delete comes first so that the window has something to undo; otherwise Ctrl+Z in the
        // box could not be seen to leave it alone.
        w->findChild<QPushButton *>(QStringLiteral("Button_bwlshch"))->click();
        const int left = v->recordCount();
        auto *area = w->findChild<QPlainTextEdit *>(QStringLiteral("DBMemo_bwl_nr"));
        area->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(area));
        const QString text = area->toPlainText();
        commitText(area, QStringLiteral("加"));
        QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(area->toPlainText(), text);
        // The deleted memo stays deleted until the command is given outside the box.
        QCOMPARE(v->recordCount(), left);
        QVERIFY(undoAction(*w)->isEnabled());
    }

    void groupDeletedInTheDialogComesBackInItsPlace()
    {
        seedDataFile(m_dir->dataFile(), [](Database &db) {
            db.exec("INSERT INTO 通讯录分组 (fz, 分组) VALUES (7, '邻居'), (8, '球友')");
        });
        auto w = openWindow(m_dir->dataFile());
        selectPage(*w, NotebookId::Contacts);
        const QStringList before = storedGroups(*w, "通讯录分组");
        const int picked = int(before.indexOf("7 邻居"));
        // Rejects -1, a missing group, as well as the first place. With 8 球友 stored after it, a
        // group put back under a new, higher rowid would show up at the end of the list.
        QVERIFY(picked > 0);
        // A failed QVERIFY or QCOMPARE returns from the lambda only, so the lines after the dialog
        // still run.
        withGroupDialog(*w, [&](TForm_fz *d) {
            TableView *groups = w->view(QStringLiteral("ADOTable_fz"));
            groups->moveTo(picked);
            auto *button = d->findChild<QPushButton *>(QStringLiteral("Button_shch"));
            button->click();
            QVERIFY(!storedGroups(*w, "通讯录分组").contains("7 邻居"));
            // Ctrl+Z works in the dialog, and its grid shows the group again.
            d->activateWindow();
            // Qt matches a shortcut only in the active window, so the key has to wait until the
            // dialog is active.
            QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(d));
            QTest::keyClick(button, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(storedGroups(*w, "通讯录分组"), before);
            QCOMPARE(groups->field(QStringLiteral("分组")).toString(), QStringLiteral("邻居"));
        });
        // The page's group lists offer it again.
        auto *picker = w->findChild<DBLookupComboBox *>(QStringLiteral("DBLookupComboBox_txlzhdfz"));
        QVERIFY(entries(picker).contains(QStringLiteral("邻居")));
    }

    void groupWhoseNumberWasGivenAgainStaysDeleted()
    {
        seedDataFile(m_dir->dataFile(),
                     [](Database &db) { db.exec("INSERT INTO 备忘录分组 (fz, 分组) VALUES (2, '甲')"); });
        auto w = openWindow(m_dir->dataFile());
        selectPage(*w, NotebookId::Memos);
        withGroupDialog(*w, [&](TForm_fz *d) {
            TableView *groups = w->view(QStringLiteral("ADOTable_fz"));
            groups->last();
            d->findChild<QPushButton *>(QStringLiteral("Button_shch"))->click();
            // A new group takes the lowest free number: the deleted group's.
            d->findChild<QPushButton *>(QStringLiteral("Button_zj"))->click();
            d->findChild<QPushButton *>(QStringLiteral("Button_bc"))->click();
        });
        // Makes sure that number 2 really is in use again, by a new group with the name 分组.
        // Bringing 甲 back would then give two groups with one number, so the undo has to refuse
        // and name the group in its message.
        QCOMPARE(w->database()->scalar("SELECT 分组 FROM 备忘录分组 WHERE fz = 2").toString(),
                 QStringLiteral("分组"));
        const QStringList before = storedGroups(*w, "备忘录分组");
        MessageBoxAnswerer boxes;
        undoAction(*w)->trigger();
        QTRY_COMPARE(boxes.texts.size(), 1);
        QVERIFY2(boxes.texts.first().contains(QStringLiteral("甲")), qPrintable(boxes.texts.first()));
        QCOMPARE(storedGroups(*w, "备忘录分组"), before);
    }
};

QTEST_MAIN(TestDeleteUndo)
#include "tst_delete_undo.moc"
