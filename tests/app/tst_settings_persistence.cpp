/*
 * Checks that what a user leaves in the main window is written to the data file on closing and put
 * back by the next window on that file. Before a test, init() makes a fresh seeded file and a
 * recorder for message boxes, and cleanup() drops both. The tests build TForm_qvr on the file,
 * change it, close it, and then look at a second window or read the settings row from the file.
 * One data-driven test goes the other way and spoils a column of that row before the window is
 * built. The file is the only link between two windows, so the order of writing, closing and
 * reopening matters.
 */
#include "bound/db_edit.h"
#include "bound/db_grid.h"
#include "bound/db_memo.h"
#include "notebooks/notebook_ui.h"
#include "support/test_support.h"
#include "support/window_fixture.h"
#include "ui/controls.h"
#include "ui/font_settings.h"

#include <QCheckBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>

using namespace fixture;

namespace {

// Memos: three in 默认分组 (1), five in 工作 (2), inserted out of title order.
// Contacts: four in 默认分组. Tips: two in 默认分组. Sites: two in 默认分组, one in 工具 (2).
void seedDataFile(Database &db)
{
    // Only group 2 is inserted in these two tables. The rows stored under group 1 count on a group
    // that the opened data file already has.
    db.exec("INSERT INTO 备忘录分组 (fz, 分组) VALUES (2, '工作')");
    db.exec("INSERT INTO 网站收藏分组 (fz, 分组) VALUES (2, '工具')");
    // The two memo loops make eight records, so a count of 3, 5 or 8 tells whether group 1, group
    // 2 or no group is in force.
    for (const char *title : {"d1", "d2", "d3"})
        db.exec("INSERT INTO 备忘录 (日期, 标题, 分组, 筛选) VALUES ('2024-01-01', ?, 1, 0)",
                {QString::fromUtf8(title)});
    // The third title stored is m1, the third by title is m3, so a position restored without its
    // sort can be told from a correct one.
    for (const char *title : {"m5", "m3", "m1", "m4", "m2"})
        db.exec("INSERT INTO 备忘录 (日期, 标题, 分组, 筛选) VALUES ('2024-02-02', ?, 2, 0)",
                {QString::fromUtf8(title)});
    for (const char *name : {"张三", "李四", "王五", "赵六"})
        db.exec("INSERT INTO 通讯录 (姓名, 分组, 筛选) VALUES (?, 1, 0)", {QString::fromUtf8(name)});
    for (const char *title : {"甲", "乙"})
        db.exec("INSERT INTO 葵花宝典 (标题, 内容, 分组, 筛选) VALUES (?, '', 1, 0)",
                {QString::fromUtf8(title)});
    for (const char *site : {"s1", "s2"})
        db.exec("INSERT INTO 网站收藏 (网站, 分组, 筛选, 是否生成收藏夹) VALUES (?, 1, 0, 1)",
                {QString::fromUtf8(site)});
    // The single site of group 2 makes "all groups" visible: 3 records, against 2 for group 1
    // alone.
    db.exec("INSERT INTO 网站收藏 (网站, 分组, 筛选, 是否生成收藏夹) VALUES ('s3', 2, 0, 1)");
}

// Gives the captions as displayed, sort arrow included, so one comparison covers both the column
// order and the sort mark.
QStringList titles(const TForm_qvr &w, const QString &grid)
{
    auto *g = child<DBGrid>(&w, grid);
    QStringList out;
    for (int i = 0; i < g->columnCount(); ++i)
        out << g->columnTitle(i);
    return out;
}

// Reads a column from the view's current record, which is how the tests see where a stored
// position has led.
QString current(const TForm_qvr &w, const QString &view, const QString &column)
{
    return w.view(view)->field(column).toString();
}

} // namespace

// Qt Test calls init() and cleanup() around each test function, and for a data-driven one around
// each row, so no test meets a file that another has changed.
class TestSettingsPersistence : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void roundTrip();
    void saveWritesTheRowAfterPendingEdits();
    void saveFailureKeepsTheWindowOpen();
    void maximisedWindowComesBackNormal();
    // Qt Test runs this first and then calls the function of the same name without _data once per
    // row.
    void restoreLeavesUnfitValuesAlone_data();
    void restoreLeavesUnfitValuesAlone();

private:
    // Owns the folder with the data file. It has to outlive the windows on that file, which holds
    // because the tests keep them as locals.
    std::unique_ptr<TestDir> m_dir;
    // Collects the message boxes of one test. A quiet run is checked by its texts being empty; the
    // failed save expects exactly one.
    std::unique_ptr<MessageBoxes> m_boxes;
};

void TestSettingsPersistence::init()
{
    m_dir = std::make_unique<TestDir>();
    // Seeding comes before any window exists, so a window finds these rows when it is built.
    seedDataFile(*openDataFile(m_dir->dataFile()));
    m_boxes = std::make_unique<MessageBoxes>();
}

void TestSettingsPersistence::cleanup()
{
    // The chooser set by roundTrip() is not tied to a window and would otherwise reach later
    // tests. Resetting it here also covers a test that returned early on a failed check.
    setFontChooser({});
    m_boxes.reset();
    m_dir.reset();
}

// The first window is moved away from its starting state, part by part, and closed; the second is
// compared with it, first hidden and then shown. A failed QVERIFY or QCOMPARE leaves the function
// at once, so the second half can rely on what the first half checked.
void TestSettingsPersistence::roundTrip()
{
    // Declared outside the block because the frame of the first window is compared after that
    // window is gone.
    QRect outer;
    {
        TForm_qvr w(m_dir->dataFile());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.move(90, 80);
        w.resize(700, 480);
        // The window system applies a resize in its own time, so the check is retried until the
        // size arrives.
        QTRY_COMPARE(w.size(), QSize(700, 480));

        // Memos: group 工作 by title, third record.
        w.findChild<QTabWidget *>("Page")->setCurrentIndex(0);
        QVERIFY(chooseGroup(w, "DBLookupComboBox_bwlfz", "工作"));
        // One click on column 1 sorts by 标题 ascending. Positions count from 0, so moveTo(2) in m1
        // to m5 stops at m3.
        w.DBGrid_bwl_bgTitleClick(1);
        w.view("ADOTable_bwl")->moveTo(2);
        QCOMPARE(current(w, "ADOTable_bwl", "标题"), QStringLiteral("m3"));
        // Contacts: by name descending (pinyin order), last record.
        w.DBGrid_txl_bgTitleClick(0);
        // Ascending pinyin order is 李四, 王五, 张三, 赵六, so the descending view ends with 李四. If the
        // position came back but the direction were lost, the current record would be 赵六.
        w.view("ADOTable_txl")->last();
        QCOMPARE(current(w, "ADOTable_txl", "姓名"), QStringLiteral("李四"));
        // Tips: stored order, and a search that finds nothing leaves the view empty.
        w.DBGrid_khbd_bgTitleClick(0);
        // The view starts with 标题 ASC. The first click makes it descending and this one takes the
        // sort away, so sort() is empty.
        w.DBGrid_khbd_bgTitleClick(0);
        QCOMPARE(w.view("ADOTable_khbd")->sort(), QString());
        auto *tipsSearch = child<DBEdit>(&w, "DBEdit_khbd_ssnr");
        tipsSearch->setFocus();
        typeText(tipsSearch, "zzz");
        QTest::keyClick(tipsSearch, Qt::Key_Return);
        QCOMPARE(w.view("ADOTable_khbd")->recordCount(), 0);
        // Sites: all groups, by name descending, second record.
        QVERIFY(chooseGroup(w, "DBLookupComboBox_sitesfz", "全部"));
        w.DBGrid_sites_bgTitleClick(0);
        // In descending order the sites are s3, s2, s1, so position 1 is s2.
        w.view("ADOTable_sites")->moveTo(1);
        QCOMPARE(current(w, "ADOTable_sites", "网站"), QStringLiteral("s2"));

        w.findChild<QTabWidget *>("Page")->setCurrentIndex(1);
        w.findChild<QTabWidget *>("PageControl_txl")->setCurrentIndex(2);
        // Word wrap is on at this point, so the click turns it off; the next click turns
        // stay-on-top on.
        child<QCheckBox>(&w, "CheckBox_zdhh")->click();
        child<QCheckBox>(&w, "CheckBox_qm")->click();
        QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
        // In Qt a change of window flags hides the window until it is shown again, so the test
        // waits for it to be on screen before measuring its frame.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Takes the place of the font dialog. It starts from the font it is given and changes four
        // properties, so italic and strike-out keep their initial values, and the second window is
        // checked for those too.
        setFontChooser([](const QFont &initial, QWidget *) {
            QFont f = initial;
            f.setFamily(QStringLiteral("Noto Sans CJK SC"));
            f.setPointSize(14);
            f.setBold(true);
            f.setUnderline(true);
            return std::optional<QFont>(f);
        });
        child<QPushButton>(&w, "Button_zt")->click();
        // Measured after the flag change and before close(), because closing is what saves the
        // place.
        outer = w.frameGeometry();
        QCOMPARE(outer.topLeft(), QPoint(90, 80));
        QVERIFY(w.close());
    }
    QVERIFY2(m_boxes->texts.isEmpty(), qPrintable(m_boxes->texts.join('\n')));
    // Between the runs one more tip is written into the group shown.
    openDataFile(m_dir->dataFile())->exec("INSERT INTO 葵花宝典 (标题, 分组, 筛选) VALUES ('丙', 1, 0)");

    // Built but not shown: the checks from here down to show() prove that the constructor alone
    // restores the state.
    TForm_qvr w(m_dir->dataFile());
    // Restoring the stay-on-top flag must not bring the window up by itself.
    QVERIFY(w.isHidden());
    auto *pages = w.findChild<QTabWidget *>("Page");
    QCOMPARE(pages->currentIndex(), 1);
    QCOMPARE(w.findChild<QTabWidget *>("PageControl_txl")->currentIndex(), 2);

    QCOMPARE(w.view("ADOTable_bwl")->sort(), QStringLiteral("标题 ASC"));
    QCOMPARE(titles(w, "DBGrid_bwl_bg"), QStringList({"日期", "标题 ▲"}));
    QCOMPARE(w.notebook(NotebookId::Memos)->groupName(), QStringLiteral("工作"));
    QCOMPARE(w.view("ADOTable_bwl")->recordCount(), 5);
    QCOMPARE(current(w, "ADOTable_bwl", "标题"), QStringLiteral("m3"));

    QCOMPARE(w.view("ADOTable_txl")->sort(), QStringLiteral("姓名 DESC"));
    QCOMPARE(titles(w, "DBGrid_txl_bg"), QStringList({"姓名 ▼", "备注", "手机"}));
    QCOMPARE(current(w, "ADOTable_txl", "姓名"), QStringLiteral("李四"));

    // The empty search result was stored as -2: the first record of the whole group.
    QCOMPARE(w.view("ADOTable_khbd")->sort(), QString());
    QCOMPARE(titles(w, "DBGrid_khbd_bg"), QStringList({"标题"}));
    // The search text comes back without being applied: the view holds 甲, 乙 and the added 丙, so 3
    // records and not 0.
    QCOMPARE(child<DBEdit>(&w, "DBEdit_khbd_ssnr")->text(), QStringLiteral("zzz"));
    QCOMPARE(w.view("ADOTable_khbd")->recordCount(), 3);
    QCOMPARE(w.view("ADOTable_khbd")->recNo(), 1);
    QCOMPARE(current(w, "ADOTable_khbd", "标题"), QStringLiteral("甲"));

    QCOMPARE(w.notebook(NotebookId::Sites)->groupName(), QStringLiteral("全部"));
    QCOMPARE(w.view("ADOTable_sites")->recordCount(), 3);
    QCOMPARE(titles(w, "DBGrid_sites_bg"), QStringList({"网站 ▼"}));
    QCOMPARE(current(w, "ADOTable_sites", "网站"), QStringLiteral("s2"));

    auto *wrap = child<QCheckBox>(&w, "CheckBox_zdhh");
    QVERIFY(!wrap->isChecked());
    QVERIFY(child<QCheckBox>(&w, "CheckBox_qm")->isChecked());
    QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
    // One stored font and one wrap setting serve all the areas in this list, so each of them is
    // checked.
    for (const QString &name : largeTextAreas()) {
        auto *area = child<DBMemo>(&w, name);
        QCOMPARE(area->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(area->font().family(), QStringLiteral("Noto Sans CJK SC"));
        QCOMPARE(area->font().pointSize(), 14);
        QVERIFY(area->font().bold());
        QVERIFY(area->font().underline());
        QVERIFY(!area->font().italic());
        QVERIFY(!area->font().strikeOut());
    }

    // The place and outer size come back once the window is framed.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_COMPARE(w.frameGeometry(), outer);
    QVERIFY2(m_boxes->texts.isEmpty(), qPrintable(m_boxes->texts.join('\n')));
}

// Covers closing with edits open in two places: a new tip in the Insert state and a search text in
// the settings row itself. The window is never shown; QWidget::close() sends its close event to a
// hidden window too, so the save still runs.
void TestSettingsPersistence::saveWritesTheRowAfterPendingEdits()
{
    TForm_qvr w(m_dir->dataFile());
    w.setGeometry(120, 130, 640, 420);
    w.findChild<QTabWidget *>("Page")->setCurrentIndex(2);
    w.findChild<QTabWidget *>("PageControl_txl")->setCurrentIndex(1);
    w.view("ADOTable_bwl")->moveTo(1);
    // A new sort keeps the current record, so the position saved for contacts is that record's
    // place in the new order: 0 before, 1 after.
    w.view("ADOTable_txl")->setSort("手机 DESC");
    // A new tip, typed and not saved: it has no record number until it is posted.
    TableView *tips = w.view("ADOTable_khbd");
    tips->insert();
    tips->setField("分组", 1);
    tips->setField("标题", "新");
    auto *text = child<DBMemo>(&w, "DBMemo_khbd_nr");
    typeText(text, "未保存的内容");
    QCOMPARE(tips->state(), TableView::State::Insert);
    // There is no position to store in this state. The value 2 expected further down can come
    // about only after the tip has been posted.
    QCOMPARE(tips->recNo(), -1);
    // A search text typed but not yet stored goes with the settings row.
    auto *search = child<DBEdit>(&w, "DBEdit_bwl_ssnr");
    typeText(search, "找");

    // Notes the order of the two posts. The tip has to go first because the settings row stores
    // its position.
    QStringList posts;
    connect(tips, &TableView::afterPost, this, [&] { posts << "khbd"; });
    connect(w.view("ADOTable_chshh"), &TableView::afterPost, this, [&] { posts << "chshh"; });
    const QRect outer = w.frameGeometry();
    QVERIFY(w.close());
    QCOMPARE(posts, QStringList({"khbd", "chshh"}));

    // Reads the file anew, so the comparisons below see what was written and not what the window
    // holds in memory.
    auto db = openDataFile(m_dir->dataFile());
    QCOMPARE(db->scalar("SELECT 内容 FROM 葵花宝典 WHERE 标题 = '新'").toString(),
             QStringLiteral("未保存的内容"));
    QCOMPARE(settingsRow(*db, "left").toInt(), outer.left());
    QCOMPARE(settingsRow(*db, "top").toInt(), outer.top());
    QCOMPARE(settingsRow(*db, "width").toInt(), outer.width());
    QCOMPARE(settingsRow(*db, "height").toInt(), outer.height());
    QCOMPARE(settingsRow(*db, "活动窗口").toInt(), 2);
    QCOMPARE(settingsRow(*db, "通讯录活动窗口").toInt(), 1);
    QCOMPARE(settingsRow(*db, "备忘录指针").toInt(), 1);
    // 李四, the first by name (pinyin order), stayed current through the new sort: the
    // second record in the stored order that 手机 DESC gives when every 手机 is empty.
    QCOMPARE(settingsRow(*db, "通讯录指针").toInt(), 1);
    // The posted tip is the third record of its view.
    QCOMPARE(settingsRow(*db, "葵花宝典指针").toInt(), 2);
    // Notebooks that were not touched are saved too: sites keep position 0 and their starting
    // sort.
    QCOMPARE(settingsRow(*db, "网站收藏指针").toInt(), 0);
    QCOMPARE(settingsRow(*db, "备忘录索引").toString(), QStringLiteral("日期 ASC"));
    QCOMPARE(settingsRow(*db, "通讯录索引").toString(), QStringLiteral("手机 DESC"));
    QCOMPARE(settingsRow(*db, "葵花宝典索引").toString(), QStringLiteral("标题 ASC"));
    QCOMPARE(settingsRow(*db, "网站收藏索引").toString(), QStringLiteral("网站 ASC"));
    QCOMPARE(settingsRow(*db, "备忘录搜索内容").toString(), QStringLiteral("找"));
    QVERIFY(m_boxes->texts.isEmpty());
}

// A refused post has to stop the save before it reaches the settings row. The page number is the
// sign: the row holds 1, the window is on page 3, and 3 may appear only after a close that
// succeeds.
void TestSettingsPersistence::saveFailureKeepsTheWindowOpen()
{
    TForm_qvr w(m_dir->dataFile());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The engine refuses the post of the pending memo: the save ends there, the reason
    // is shown, and the window stays open with the settings row unwritten.
    TableView *memos = w.view("ADOTable_bwl");
    // setField() leaves the memo changed but not posted, so the post falls to close().
    memos->setField("标题", "改过");
    w.findChild<QTabWidget *>("Page")->setCurrentIndex(3);
    // The trigger makes SQLite abort an update of the memo table. It is created after the window
    // has read its data, so the save is what runs into it.
    openDataFile(m_dir->dataFile())
        ->exec("CREATE TRIGGER refuse BEFORE UPDATE ON 备忘录 BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // QWidget::close() returns false when the close event was not accepted.
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QCOMPARE(m_boxes->texts.size(), 1);
    // A recorded box reads as its title, a bar and then its text.
    QVERIFY2(m_boxes->texts.first().startsWith("信息|") && m_boxes->texts.first().contains("refused"),
             qPrintable(m_boxes->texts.first()));
    QCOMPARE(settingsRow(m_dir->dataFile(), "活动窗口").toInt(), 1);

    // Nothing is typed again before the second close, yet 改过 is stored once: the failed save kept
    // the pending edit.
    openDataFile(m_dir->dataFile())->exec("DROP TRIGGER refuse");
    QVERIFY(w.close());
    QCOMPARE(
        openDataFile(m_dir->dataFile())->scalar("SELECT count(*) FROM 备忘录 WHERE 标题 = '改过'").toInt(),
        1);
    QCOMPARE(settingsRow(m_dir->dataFile(), "活动窗口").toInt(), 3);
}

// The maximised state is not carried over, but its rectangle is: the second window is a normal one
// with the same frame.
void TestSettingsPersistence::maximisedWindowComesBackNormal()
{
    QRect area;
    {
        TForm_qvr w(m_dir->dataFile());
        w.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY(w.isMaximized());
        area = w.frameGeometry();
        QVERIFY(w.close());
    }
    TForm_qvr w(m_dir->dataFile());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(!w.isMaximized());
    QTRY_COMPARE(w.frameGeometry(), area);
}

// Each row spoils one column of the settings row; the window starts all the same and the
// property that column stands for keeps the value it had before the restore.
void TestSettingsPersistence::restoreLeavesUnfitValuesAlone_data()
{
    // column and value say what to spoil, probe picks the property to read from the window, and
    // expected is that property as text. A new probe needs a branch in the test function, or its
    // QFAIL ends the row.
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("probe");
    QTest::addColumn<QString>("expected");

    const QVariant null;
    // The baseline stores page 2, so the expected 1 is the window's own page and cannot come from
    // the baseline.
    QTest::newRow("page 7") << "活动窗口" << QVariant(7) << "page"
                            << "1";
    QTest::newRow("page -1") << "活动窗口" << QVariant(-1) << "page"
                             << "1";
    QTest::newRow("page null") << "活动窗口" << null << "page"
                               << "1";
    QTest::newRow("sub-page 3") << "通讯录活动窗口" << QVariant(3) << "subpage"
                                << "0";
    // Columns are judged one by one: left keeps the window's 241 while top still takes the
    // baseline's 200.
    QTest::newRow("left null") << "left" << null << "place"
                               << "241,200";
    QTest::newRow("width null") << "width" << null << "size"
                                << "965x500";
    // A size that is too small is raised to the least allowed and not dropped: 10 gives 498, where
    // null gives 965.
    QTest::newRow("width below the smallest") << "width" << QVariant(10) << "size"
                                              << "498x500";
    QTest::newRow("height below the smallest") << "height" << QVariant(-40) << "size"
                                               << "700x309";
    QTest::newRow("word wrap null") << "自动换行" << null << "wrap"
                                    << "off/nowrap";
    QTest::newRow("on top null") << "最前面" << null << "ontop"
                                 << "off/normal";
    QTest::newRow("pitch fpOdd") << "Pitch" << QVariant("fpOdd") << "pitch"
                                 << "fpDefault/variable";
    // Case counts in these names, so FPFIXED is not taken for fpFixed.
    QTest::newRow("pitch in other case") << "Pitch" << QVariant("FPFIXED") << "pitch"
                                         << "fpDefault/variable";
    QTest::newRow("pitch null") << "Pitch" << null << "pitch"
                                << "fpDefault/variable";
    QTest::newRow("empty name") << "Name" << QVariant("") << "family"
                                << "Fixedsys";
    QTest::newRow("name null") << "Name" << null << "family"
                               << "Fixedsys";
    // QFont reports a point size of -1 when its size was set in pixels, so -1pt/16px is the
    // window's own font. A restored size shows in points, as roundTrip() checks.
    QTest::newRow("size null") << "Size" << null << "size in points"
                               << "-1pt/16px";
    QTest::newRow("size 0") << "Size" << QVariant(0) << "size in points"
                            << "-1pt/16px";
    QTest::newRow("charset 300") << "Charset" << QVariant(300) << "charset"
                                 << "134";
    // The baseline's 0x00336699 would print as 3368601, so it cannot be mistaken for the expected
    // value.
    QTest::newRow("colour null") << "Color" << null << "colour"
                                 << "-2147483640";
    QTest::newRow("bold in other case") << "fsBold" << QVariant("FSBOLD") << "bold"
                                        << "0";
    // Before the bar stands the view's sort, after it the grid's captions. Neither caption has an
    // arrow, whereas the baseline's 标题 DESC would put one on the second.
    QTest::newRow("sort naming no column") << "备忘录索引" << QVariant("nosuch ASC") << "memo sort"
                                           << "日期|日期,标题";
    QTest::newRow("sort with a stray word") << "备忘录索引" << QVariant("标题 DOWN") << "memo sort"
                                            << "日期|日期,标题";
    QTest::newRow("sort null") << "备忘录索引" << null << "memo sort"
                               << "日期|日期,标题";
    // Under 标题 DESC the memos of group 1 run d3, d2, d1. A position past the end gives the last of
    // them; one below zero, or null, gives the first.
    QTest::newRow("position beyond the end") << "备忘录指针" << QVariant(99) << "memo record"
                                             << "3/3 d1";
    QTest::newRow("position below zero") << "备忘录指针" << QVariant(-5) << "memo record"
                                         << "1/3 d3";
    QTest::newRow("position null") << "备忘录指针" << null << "memo record"
                                   << "1/3 d3";
    // Without a group all eight memos show, from m5 and m4 down to d1, so position 1 is m4, the
    // second of 8.
    QTest::newRow("group null") << "备忘录分组" << null << "memo record"
                                << "2/8 m4";
    // Writes the value that the baseline has already, which shows that a fit position, sort and
    // group really are restored: position 1 is d2.
    QTest::newRow("the baseline itself") << "备忘录指针" << QVariant(1) << "memo record"
                                         << "2/3 d2";
}

// Stores a fit baseline, spoils one column, builds the window without showing it, and turns the
// probed property into text for a single comparison.
void TestSettingsPersistence::restoreLeavesUnfitValuesAlone()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(QString, probe);
    QFETCH(QString, expected);

    {
        // Values unlike the window's own first ones, so that a property left alone shows.
        auto db = openDataFile(m_dir->dataFile());
        const QList<QPair<QString, QVariant>> baseline = {{"left", 300},
                                                          {"top", 200},
                                                          {"width", 700},
                                                          {"height", 500},
                                                          {"活动窗口", 2},
                                                          {"通讯录活动窗口", 1},
                                                          {"Name", "Noto Sans CJK SC"},
                                                          {"Size", 20},
                                                          {"Pitch", "fpFixed"},
                                                          {"Charset", 1},
                                                          {"Color", 0x00336699},
                                                          {"备忘录索引", "标题 DESC"},
                                                          {"备忘录指针", 1}};
        // The spoiled column is written after this loop because the baseline may set the same
        // column.
        for (const auto &[name, v] : baseline)
            setSettingsRow(*db, name, v);
        setSettingsRow(*db, column, value);
    }
    TForm_qvr w(m_dir->dataFile());
    const QFont font = child<DBMemo>(&w, "DBMemo_bwl_nr")->font();
    const QRect outer = w.frameGeometry();
    auto *wrap = child<QCheckBox>(&w, "CheckBox_zdhh");
    auto *memo = child<DBMemo>(&w, "DBMemo_khbd_nr");
    TableView *memos = w.view("ADOTable_bwl");
    QString shown;
    // Some probes join a control with its effect, as in off/nowrap, so a check box that disagrees
    // with the text area fails the row.
    if (probe == "page")
        shown = QString::number(w.findChild<QTabWidget *>("Page")->currentIndex());
    else if (probe == "subpage")
        shown = QString::number(w.findChild<QTabWidget *>("PageControl_txl")->currentIndex());
    else if (probe == "place")
        shown = QStringLiteral("%1,%2").arg(outer.left()).arg(outer.top());
    else if (probe == "size")
        shown = QStringLiteral("%1x%2").arg(outer.width()).arg(outer.height());
    else if (probe == "wrap")
        shown = QString(wrap->isChecked() ? "on" : "off") + "/" +
                (memo->lineWrapMode() == QPlainTextEdit::NoWrap ? "nowrap" : "wrap");
    else if (probe == "ontop")
        shown = QString(child<QCheckBox>(&w, "CheckBox_qm")->isChecked() ? "on" : "off") + "/" +
                (w.windowFlags() & Qt::WindowStaysOnTopHint ? "top" : "normal");
    else if (probe == "pitch")
        shown = w.storedFont().pitch + "/" + (font.fixedPitch() ? "fixed" : "variable");
    else if (probe == "family")
        shown = font.family();
    else if (probe == "size in points")
        shown = QStringLiteral("%1pt/%2px").arg(font.pointSize()).arg(font.pixelSize());
    else if (probe == "charset")
        shown = QString::number(w.storedFont().charset);
    else if (probe == "colour")
        shown = QString::number(w.storedFont().color);
    else if (probe == "bold")
        shown = QString::number(font.bold());
    else if (probe == "memo sort")
        shown = memos->sort() + "|" + titles(w, "DBGrid_bwl_bg").join(',');
    else if (probe == "memo record")
        shown = QStringLiteral("%1/%2 %3")
                    .arg(memos->recNo())
                    .arg(memos->recordCount())
                    .arg(current(w, "ADOTable_bwl", "标题"));
    else
        QFAIL("unknown probe");
    QCOMPARE(shown, expected);
    // Unfit values are passed over without a message to the user.
    QVERIFY2(m_boxes->texts.isEmpty(), qPrintable(m_boxes->texts.join('\n')));
    // The window goes on: a save works on the row as it was read.
    QVERIFY(w.close());
}

// The Q_OBJECT class stands in a .cpp file, so its moc output has to be included below, after the
// class.
QTEST_MAIN(TestSettingsPersistence)
#include "tst_settings_persistence.moc"
