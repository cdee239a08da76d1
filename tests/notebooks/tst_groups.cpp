/*
 * Drives the group dialog through the main window, on a data file made for the test, and looks for
 * the result in the table view shared by window and dialog, in rows read back by SQL, and in the
 * two combo boxes of the page. Extra rows are seeded before the window opens; selectPage() then
 * decides which group table the dialog edits, and the steps run in a lambda given to
 * withGroupDialog(). What the page's lists show is checked after that call, once the dialog is
 * closed. The last test works the record group picker without the dialog.
 */
#include "notebooks/group_dialog.h"
#include "support/window_fixture.h"

#include <QLineEdit>
#include <QPushButton>

using namespace fixture;

// The group dialog opened from the main window's 分组 button, and the two group lists of
// a page: the selector and the record group picker.
class TestGroups : public QObject {
    Q_OBJECT
private:
    // Made anew by init() and dropped by cleanup(). The windows are locals of the test functions,
    // so they are gone before the directory that holds their data file.
    std::unique_ptr<TestDir> m_dir;

    // Null if the dialog has no child of that name. dialogLooksAsItShould() checks the six names;
    // the other tests use the result directly.
    static QPushButton *button(TForm_fz *d, const char *name)
    {
        return d->findChild<QPushButton *>(QString::fromUtf8(name));
    }
    // The grid of the dialog shows this same view, so moveTo() on it picks the row the dialog's
    // buttons act on, and recNo() tells where a move in the dialog has put the row.
    static TableView *groups(TForm_qvr &w) { return w.view(QStringLiteral("ADOTable_fz")); }
    // Reads the table by SQL and not through the view, so a name that is typed but not posted does
    // not show up here. The order is that of the rowids, which is what the move buttons change; a
    // row comes out as "2 工作". The table name goes in by arg() because SQL cannot bind an
    // identifier.
    static QStringList storedGroups(TForm_qvr &w, const QString &table)
    {
        QStringList out;
        for (const QVariantList &row :
             w.database()->query(QStringLiteral("SELECT fz, 分组 FROM \"%1\" ORDER BY rowid").arg(table)))
            out << row.at(0).toString() + QLatin1Char(' ') + row.at(1).toString();
        return out;
    }
    // Types a new name into the current row of the dialog's grid, without saving it.
    static void typeName(TForm_fz *d, const QString &name)
    {
        typeInCell(d->findChild<DBGrid *>(QStringLiteral("DBGrid_fz")), 0, name);
    }
    // Rows are stored in the order of the list, behind the two groups a new data file has. {{5,
    // "A"}, {3, "B"}} puts A at row 2 and B at row 3, counted from 0, whatever their numbers.
    static void addGroups(Database &db, const char *table,
                          std::initializer_list<std::pair<int, const char *>> rows)
    {
        for (const auto &[n, name] : rows)
            db.exec(
                QStringLiteral("INSERT INTO \"%1\" (fz, 分组) VALUES (?, ?)").arg(QString::fromUtf8(table)),
                {n, QString::fromUtf8(name)});
    }

private slots:
    // Qt Test calls init() and cleanup() around each test function and around each of its data
    // rows, so no row sees groups left by another.
    void init() { m_dir = std::make_unique<TestDir>(); }
    void cleanup() { m_dir.reset(); }

    void dialogLooksAsItShould()
    {
        auto w = openWindow(m_dir->dataFile());
        selectPage(*w, NotebookId::Tips);
        // A failed QCOMPARE or QVERIFY returns from the function it stands in, here the lambda.
        // The statements after withGroupDialog() still run then, so one fault in the dialog can
        // report more than one failure.
        withGroupDialog(*w, [&](TForm_fz *d) {
            QCOMPARE(d->objectName(), QStringLiteral("Form_fz"));
            QCOMPARE(d->windowTitle(), QStringLiteral("分组"));
            QVERIFY(d->isModal());
            // Equal minimum and maximum sizes are what keeps the user from resizing the dialog.
            QCOMPARE(d->minimumSize(), d->maximumSize());
            QVERIFY(d->windowFlags() & Qt::WindowCloseButtonHint);
            QVERIFY(!(d->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
            // Centred over the main window. The two pixels allow for center() rounding to whole
            // pixels when a width or height is even in one window and odd in the other.
            QVERIFY((d->frameGeometry().center() - w->frameGeometry().center()).manhattanLength() <= 2);
            auto *grid = d->findChild<DBGrid *>(QStringLiteral("DBGrid_fz"));
            QCOMPARE(grid->dataView(), groups(*w));
            QCOMPARE(grid->columnCount(), 1);
            QCOMPARE(grid->columnTitle(0), QStringLiteral("分组"));
            QCOMPARE(grid->columnWidth(0), 78);
            // The page shown decides the table; its first row is current.
            QCOMPARE(groups(*w)->tableName(), QStringLiteral("葵花宝典分组"));
            QCOMPARE(current(groups(*w), "分组"), kAllGroups);
            // Buttons to the right of the grid, top to bottom.
            int y = -1;
            const char *names[] = {"Button_zj", "Button_shch", "Button_sy",
                                   "Button_xy", "Button_bc",   "Button_fh"};
            const char *captions[] = {"增加", "删除", "上移", "下移", "保存", "返回"};
            for (int i = 0; i < 6; ++i) {
                QPushButton *b = button(d, names[i]);
                QVERIFY2(b, names[i]);
                QCOMPARE(b->text(), QString::fromUtf8(captions[i]));
                QVERIFY(b->x() >= grid->geometry().right());
                // Strictly below the button before, so two buttons at the same height fail.
                // Starting from -1 lets the first one sit at 0.
                QVERIFY(b->y() > y);
                y = b->y();
            }
            // Nothing has been typed yet, so there is nothing to save;
            // saveButtonFollowsAPendingRename() covers the change to enabled.
            QVERIFY(!button(d, "Button_bc")->isEnabled());
        });
    }

    void addTakesTheLowestFreeNumber_data()
    {
        QTest::addColumn<QList<int>>("used"); // besides 0 "全部" and 1 "默认分组"
        QTest::addColumn<QList<int>>("given");
        // With 0, 1, 2 and 5 taken, the gaps 3 and 4 are filled first, and the third add goes past
        // 5 to 6.
        QTest::newRow("2 and 5 used") << QList<int>{2, 5} << QList<int>{3, 4, 6};
        // Numbers run from 0 to 255. 300 and -1 are stored in the table but block nothing, so the
        // adds get 2 and 3.
        QTest::newRow("out of range ignored") << QList<int>{300, -1} << QList<int>{2, 3};
        QTest::newRow("a gap after a deletion") << QList<int>{3} << QList<int>{2, 4};
    }
    void addTakesTheLowestFreeNumber()
    {
        QFETCH(QList<int>, used);
        QFETCH(QList<int>, given);
        seedDataFile(m_dir->dataFile(), [&](Database &db) {
            for (int n : used)
                db.exec("INSERT INTO 通讯录分组 (fz, 分组) VALUES (?, ?)", {n, QString::number(n)});
        });
        auto w = openWindow(m_dir->dataFile());
        selectPage(*w, NotebookId::Contacts);
        withGroupDialog(*w, [&](TForm_fz *d) {
            // 0 means no number has been given yet in this dialog; after an add it holds the
            // number just given.
            QCOMPARE(d->freeNumber(), 0);
            for (int n : given) {
                button(d, "Button_zj")->click();
                QCOMPARE(d->freeNumber(), n);
                // The new row is current, named after the column, and stored at once.
                QCOMPARE(groups(*w)->field("fz").toInt(), n);
                QCOMPARE(current(groups(*w), "分组"), QStringLiteral("分组"));
                QCOMPARE(groups(*w)->state(), TableView::State::Browse);
                QCOMPARE(w->database()->scalar("SELECT 分组 FROM 通讯录分组 WHERE fz = ?", {n}).toString(),
                         QStringLiteral("分组"));
            }
        });
        // The lists of the page know the new groups once the dialog is closed.
        auto *selector = w->notebook(NotebookId::Contacts)->groupSelector();
        // The 2 stands for "全部" and "默认分组". For the first data row this makes 2 + 2 + 3 = 7.
        // Groups with a number out of range are listed and counted too.
        QCOMPARE(selector->count(), 2 + used.size() + given.size());
        QCOMPARE(selector->currentText(), QStringLiteral("默认分组"));
    }

    void addWithAllNumbersTakenSaysSoAndAddsNothing()
    {
        seedDataFile(m_dir->dataFile(), [&](Database &db) {
            // 2 to 255 are 254 rows; with 0 and 1 already there, all 256 numbers are in use.
            for (int n = 2; n < 256; ++n)
                db.exec("INSERT INTO 备忘录分组 (fz, 分组) VALUES (?, ?)", {n, QString::number(n)});
        });
        auto w = openWindow(m_dir->dataFile());
        selectPage(*w, NotebookId::Memos);
        withGroupDialog(*w, [&](TForm_fz *d) {
            QString said;
            // Has to come before the click: the box opens while click() is running, and no later
            // line of the test could answer it.
            answerNextBox(&said);
            button(d, "Button_zj")->click();
            QVERIFY2(said.contains(QStringLiteral("256")), qPrintable(said));
            QCOMPARE(groups(*w)->recordCount(), 256);
            QCOMPARE(groups(*w)->state(), TableView::State::Browse);
        });
        QCOMPARE(w->database()->scalar("SELECT count(*) FROM 备忘录分组").toInt(), 256);
        // The row count alone would still be right if a group had been replaced by one with a
        // number used twice; the distinct count rules that out.
        QCOMPARE(w->database()->scalar("SELECT count(DISTINCT fz) FROM 备忘录分组").toInt(), 256);
    }

    void deleteSparesAllGroups_data()
    {
        QTest::addColumn<bool>("byKey"); // Ctrl+Delete in the grid, else the 删除 button
        QTest::newRow("删除") << false;
        QTest::newRow("Ctrl+Delete") << true;
    }
    void deleteSparesAllGroups()
    {
        QFETCH(bool, byKey);
        seedDataFile(m_dir->dataFile(), [&](Database &db) {
            addGroups(db, "网站收藏分组", {{2, "工作"}});
            // A record in the group to be deleted, to show at the end that the deletion does not
            // touch records.
            db.exec("INSERT INTO 网站收藏 (网站, 分组) VALUES ('s', 2)");
        });
        auto w = openWindow(m_dir->dataFile());
        selectPage(*w, NotebookId::Sites);
        withGroupDialog(*w, [&](TForm_fz *d) {
            auto *grid = d->findChild<DBGrid *>(QStringLiteral("DBGrid_fz"));
            // Deletes the current row in one of two ways. The grid's key asks first and gets a
            // Yes; for the button no answer is prepared, and asked stays as it was.
            auto remove = [&](QString *asked) {
                if (byKey) {
                    answerNextBox(asked, QMessageBox::Yes);
                    grid->setFocus();
                    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
                    // Lets pending events run, so that asked is filled in before the caller looks
                    // at it, also when no box came up.
                    QTest::qWait(0);
                } else {
                    button(d, "Button_shch")->click();
                }
            };
            // "全部" stays, and nothing is asked.
            QString asked;
            remove(&asked);
            QCOMPARE(storedGroups(*w, "网站收藏分组"), QStringList({"0 全部", "1 默认分组", "2 工作"}));
            if (byKey)
                QCOMPARE(asked, QStringLiteral("<no box>"));
            // Rows count from 0, so this is "工作", behind the two built-in groups.
            groups(*w)->moveTo(2);
            remove(&asked);
            QCOMPARE(storedGroups(*w, "网站收藏分组"), QStringList({"0 全部", "1 默认分组"}));
            if (byKey)
                QCOMPARE(asked, QStringLiteral("Delete record?"));
        });
        // The records of the deleted group keep its number.
        QCOMPARE(w->database()->scalar("SELECT 分组 FROM 网站收藏").toInt(), 2);
    }

    void moveUpAndDownExchangeWholeRows()
    {
        seedDataFile(m_dir->dataFile(), [&](Database &db) {
            // A with the higher number stands above B with the lower one, so an order by number
            // cannot pass for the order of the rows.
            addGroups(db, "通讯录分组", {{5, "A"}, {3, "B"}});
        });
        auto w = openWindow(m_dir->dataFile());
        selectPage(*w, NotebookId::Contacts);
        withGroupDialog(*w, [&](TForm_fz *d) {
            TableView *g = groups(*w);
            auto *grid = d->findChild<DBGrid *>(QStringLiteral("DBGrid_fz"));
            g->moveTo(3); // B
            button(d, "Button_sy")->click();
            // Number and name travel together: B keeps 3 and A keeps 5. Records refer to a group
            // by its number, so they stay in their group when the rows change places.
            QCOMPARE(storedGroups(*w, "通讯录分组"), QStringList({"0 全部", "1 默认分组", "3 B", "5 A"}));
            QCOMPARE(current(g, "分组"), QStringLiteral("B"));
            QCOMPARE(g->recNo(), 3);
            // The grid counts rows from 0 and recNo() from 1: B is row 2 and record 3. The
            // selection has to follow the moved row, or the next click would move another group.
            QCOMPARE(grid->currentIndex().row(), 2);
            button(d, "Button_xy")->click();
            QCOMPARE(storedGroups(*w, "通讯录分组"), QStringList({"0 全部", "1 默认分组", "5 A", "3 B"}));
            QCOMPARE(current(g, "分组"), QStringLiteral("B"));
            QCOMPARE(g->recNo(), 4);
            // The last row goes no further down, the first no further up.
            button(d, "Button_xy")->click();
            QCOMPARE(storedGroups(*w, "通讯录分组"), QStringList({"0 全部", "1 默认分组", "5 A", "3 B"}));
            g->first();
            button(d, "Button_sy")->click();
            QCOMPARE(storedGroups(*w, "通讯录分组"), QStringList({"0 全部", "1 默认分组", "5 A", "3 B"}));
            QCOMPARE(g->recNo(), 1);
        });
        // The selector lists the groups in their new order.
        QCOMPARE(entries(w->notebook(NotebookId::Contacts)->groupSelector()),
                 QStringList({"全部", "默认分组", "A", "B"}));
    }

    void saveButtonFollowsAPendingRename()
    {
        auto w = openWindow(m_dir->dataFile());
        selectPage(*w, NotebookId::Memos);
        withGroupDialog(*w, [&](TForm_fz *d) {
            groups(*w)->moveTo(1);
            QVERIFY(!button(d, "Button_bc")->isEnabled());
            typeName(d, QStringLiteral("日记"));
            QVERIFY(button(d, "Button_bc")->isEnabled());
            button(d, "Button_bc")->click();
            QVERIFY(!button(d, "Button_bc")->isEnabled());
            QCOMPARE(storedGroups(*w, "备忘录分组"), QStringList({"0 全部", "1 日记"}));
        });
        // The selector shows the new name for the group it had chosen. The picker leaves out "全部",
        // so its entry 0 is group 1, the one renamed.
        QCOMPARE(w->notebook(NotebookId::Memos)->groupSelector()->currentText(), QStringLiteral("日记"));
        QCOMPARE(w->findChild<QComboBox *>(QStringLiteral("DBLookupComboBox_bwlzhdfz"))->itemText(0),
                 QStringLiteral("日记"));
    }

    void closingDropsAPendingRename_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("返回") << "button";
        QTest::newRow("close box") << "close";
        QTest::newRow("Escape") << "escape";
    }
    void closingDropsAPendingRename()
    {
        QFETCH(QString, how);
        // Gives the picker a record in group 1, whose group name is compared after the dialog is
        // closed.
        seedDataFile(m_dir->dataFile(),
                     [&](Database &db) { db.exec("INSERT INTO 葵花宝典 (标题, 分组) VALUES ('t', 1)"); });
        auto w = openWindow(m_dir->dataFile());
        selectPage(*w, NotebookId::Tips);
        withGroupDialog(*w, [&](TForm_fz *d) {
            groups(*w)->moveTo(1);
            typeName(d, QStringLiteral("新名字"));
            // The view shows the new name before anything is stored, so the checks below prove
            // that closing takes back a real pending edit.
            QCOMPARE(current(groups(*w), "分组"), QStringLiteral("新名字"));
            if (how == "button")
                button(d, "Button_fh")->click();
            else if (how == "close")
                d->close();
            else
                QTest::keyClick(d, Qt::Key_Escape);
            QVERIFY(!d->isVisible());
        });
        // The view lives on in the main window after the dialog is gone, so an edit not cancelled
        // on closing would still be pending here.
        QCOMPARE(groups(*w)->state(), TableView::State::Browse);
        QCOMPARE(storedGroups(*w, "葵花宝典分组"), QStringList({"0 全部", "1 默认分组"}));
        QCOMPARE(w->notebook(NotebookId::Tips)->groupSelector()->currentText(), QStringLiteral("默认分组"));
        QCOMPARE(w->findChild<QComboBox *>(QStringLiteral("DBLookupComboBox_khbdzhdfz"))->currentText(),
                 QStringLiteral("默认分组"));
        // Opening the dialog again finds the old name and writes nothing.
        withGroupDialog(*w, [](TForm_fz *) {});
        QCOMPARE(storedGroups(*w, "葵花宝典分组"), QStringList({"0 全部", "1 默认分组"}));
    }

    // The meaning "all groups" hangs on the name "全部" and not on number 0. The test moves that
    // name to group 2 and checks the delete button, the selector and the picker against it.
    void aGroupRenamedAllGroupsActsAsAllGroups()
    {
        seedDataFile(m_dir->dataFile(), [&](Database &db) {
            addGroups(db, "通讯录分组", {{2, "朋友"}});
            db.exec("INSERT INTO 通讯录 (姓名, 分组) VALUES ('a', 1), ('b', 2)");
        });
        auto w = openWindow(m_dir->dataFile());
        selectPage(*w, NotebookId::Contacts);
        NotebookController *c = w->notebook(NotebookId::Contacts);
        withGroupDialog(*w, [&](TForm_fz *d) {
            // The old "全部" loses its meaning, "朋友" takes it.
            typeName(d, QStringLiteral("旧"));
            // Leaving the row posts the pending rename: Save is clicked only after the second name
            // is typed, yet "0 旧" is stored as well.
            groups(*w)->moveTo(2);
            typeName(d, kAllGroups);
            button(d, "Button_bc")->click();
            // The current row is group 2, now named "全部", so the delete does nothing and three
            // rows remain. Below, number 0 has lost the name and can be deleted.
            button(d, "Button_shch")->click();
            QCOMPARE(storedGroups(*w, "通讯录分组"), QStringList({"0 旧", "1 默认分组", "2 全部"}));
            groups(*w)->first();
            button(d, "Button_shch")->click();
            QCOMPARE(storedGroups(*w, "通讯录分组"), QStringList({"1 默认分组", "2 全部"}));
        });
        chooseEntry(c->groupSelector(), kAllGroups);
        // Choosing group 2 by its new name gives an empty filter, not a condition on 2, so the
        // records of groups 1 and 2 are both listed.
        QCOMPARE(c->records()->filter(), QString());
        QCOMPARE(c->records()->recordCount(), 2);
        QCOMPARE(entries(w->findChild<QComboBox *>(QStringLiteral("DBLookupComboBox_txlzhdfz"))),
                 QStringList({"默认分组"}));
    }

    void deletingTheChosenGroupLeavesTheViewAndItsNumber()
    {
        seedDataFile(m_dir->dataFile(), [&](Database &db) {
            addGroups(db, "备忘录分组", {{6, "旧"}});
            // The group chosen for the memo page is kept in 初始化; the window opened below starts
            // with it, as the check of the selector shows.
            db.exec("UPDATE 初始化 SET 备忘录分组 = 6");
            db.exec("INSERT INTO 备忘录 (标题, 分组) VALUES ('m', 6), ('n', 1)");
        });
        auto w = openWindow(m_dir->dataFile());
        selectPage(*w, NotebookId::Memos);
        NotebookController *c = w->notebook(NotebookId::Memos);
        QCOMPARE(c->groupSelector()->currentText(), QStringLiteral("旧"));
        withGroupDialog(*w, [&](TForm_fz *d) {
            groups(*w)->moveTo(2);
            button(d, "Button_shch")->click();
        });
        // The selector finds no name for its number; the view is left as it was.
        QCOMPARE(c->groupSelector()->currentText(), QString());
        // The filter still asks for 6 although no group has that number now: "m" stays listed and
        // "n" in group 1 stays out.
        QCOMPARE(c->records()->filter(), QStringLiteral("分组='6'"));
        QCOMPARE(column(c->records(), "标题"), QStringList({"m"}));
        // A memo added now joins the records listed, not group 0.
        w->findChild<QPushButton *>(QStringLiteral("Button_bwlzj"))->click();
        // "m" and the memo just added make 2. With the number taken from the empty selector text,
        // the new memo would not be counted here.
        QCOMPARE(w->database()->scalar("SELECT count(*) FROM 备忘录 WHERE 分组 = 6").toInt(), 2);
    }

    void pickerSavesTheRecordInTheChosenGroupAtOnce()
    {
        seedDataFile(m_dir->dataFile(), [&](Database &db) {
            addGroups(db, "备忘录分组", {{4, "工作"}, {2, "家"}});
            db.exec("INSERT INTO 备忘录 (标题, 分组) VALUES ('m', 1)");
        });
        auto w = openWindow(m_dir->dataFile());
        selectPage(*w, NotebookId::Memos);
        auto *picker = w->findChild<QComboBox *>(QStringLiteral("DBLookupComboBox_bwlzhdfz"));
        // "全部" is not offered, since a record belongs to one group. The others keep the order of
        // the table, 4 before 2.
        QCOMPARE(entries(picker), QStringList({"默认分组", "工作", "家"}));
        TableView *v = w->notebook(NotebookId::Memos)->records();
        // Starts an edit in another field, so that choosing a group has to post the whole record
        // and not just its group number.
        v->setField(QStringLiteral("内容"), QStringLiteral("typed"));
        chooseEntry(picker, QStringLiteral("家"));
        QCOMPARE(v->state(), TableView::State::Browse);
        const QVariantList stored = w->database()->query("SELECT 分组, 内容 FROM 备忘录").at(0);
        QCOMPARE(stored.at(0).toInt(), 2);
        QCOMPARE(stored.at(1).toString(), QStringLiteral("typed"));
        // The record stays listed until the view is read again; the selector is untouched.
        QCOMPARE(w->notebook(NotebookId::Memos)->groupSelector()->currentText(), QStringLiteral("默认分组"));
    }
};

// Supplies main() for the test program. The .moc file is included after it because the Q_OBJECT
// class is declared in this source file and not in a header.
QTEST_MAIN(TestGroups)
#include "tst_groups.moc"
