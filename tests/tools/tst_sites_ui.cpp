/*
 * Drives the Sites page of the real main window and checks its effects outside the page: addresses
 * handed to the desktop, shortcut files on disk and flags in the database. Before each test a
 * favourites folder is created in the test directory and named in the settings; open() then seeds
 * groups and sites and creates the window, so the settings must come first. The export is started
 * through its menu action, and its result is judged by listing the files found below the test
 * directory. Several tests also check that the view's filter and current record are as expected
 * afterwards.
 */
#include "common/click_label.h"
#include "data/database.h"
#include "data/table_view.h"
#include "notebooks/notebook_ui.h"
#include "notebooks/search.h"
#include "support/test_support.h"
#include "support/window_test_support.h"
#include "tools/text_files.h"
#include "ui/main_window.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>

// The Sites page: opening an address, the favourites flag and the export of shortcut
// files, through the real window.
class TestSitesUi : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensAddress_data();
    void opensAddress();
    void exportFromGroupView();
    void exportFromAllGroups();
    void exportFromSearchView();
    void exportKeepsOtherLines();
    void unsafeSiteNameRefused_data();
    void unsafeSiteNameRefused();
    void exportOfAllGroupsByName();
    void checkMarkFollowsSite();
    void flippingTwiceRestoresFlag_data();
    void flippingTwiceRestoresFlag();

private:
    // The flag is a variant so that a test can store NULL as well as true and false.
    struct Site {
        QString name, url;
        QVariant flag;
        int group;
    };
    void open(const QList<Site> &sites, const QList<QPair<int, QString>> &groups = {});
    // Without an argument this is the favourites folder itself, with a trailing slash.
    QString favorites(const QString &relative = QString()) const { return m_dir->path("fav/" + relative); }
    QString fileText(const QString &path) const;
    TableView *sites() const { return m_window->view("ADOTable_sites"); }
    QAction *menuItem(const char *name) const { return m_window->findChild<QAction *>(name); }
    void moveToSite(const QString &name);
    void exportSites() { menuItem("wzhshc_tjshcj")->trigger(); }
    QStringList exportedFiles() const;

    std::unique_ptr<TestDir> m_dir;
    std::unique_ptr<TForm_qvr> m_window;
};

void TestSitesUi::init()
{
    m_dir = std::make_unique<TestDir>();
    QVERIFY(QDir().mkpath(favorites()));
    // The setting has to be written before open() creates the window that uses it.
    setIniValue(m_dir->dataFile(), "favorites/folder", favorites());
}

void TestSitesUi::cleanup()
{
    m_window.reset();
    m_dir.reset();
}

// Group 1 needs no seed, as a new data file already has it; other group numbers used by a site are
// passed in groups.
void TestSitesUi::open(const QList<Site> &list, const QList<QPair<int, QString>> &groups)
{
    QList<Seed> seeds;
    for (const auto &[number, name] : groups)
        seeds << Seed{"INSERT INTO 网站收藏分组 (fz, 分组) VALUES (?, ?)", {number, name}};
    for (const Site &s : list)
        seeds << Seed{"INSERT INTO 网站收藏 (网站, 网址, 是否生成收藏夹, 分组) VALUES (?, ?, ?, ?)",
                      {s.name, s.url, s.flag, s.group}};
    seedDataFile(m_dir->dataFile(), seeds);
    m_window = std::make_unique<TForm_qvr>(m_dir->dataFile());
    QVERIFY(showOnPage(*m_window, 3));
}

// A file that can't be opened reads as empty text, so the comparison in the test fails and shows
// the difference. The bytes are decoded in the system's local encoding.
QString TestSitesUi::fileText(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return fromLocaleBytes(file.readAll());
}

void TestSitesUi::moveToSite(const QString &name)
{
    // Starts from the first record each time, so a test can go back to a site that lies before the
    // current one.
    for (sites()->first(); !sites()->eof(); sites()->next()) {
        if (sites()->field("网站").toString() == name)
            return;
    }
    QFAIL(qPrintable("no site " + name));
}

// Searches the whole test directory and not just the favourites folder, so a file written beside
// it is noticed too. Hidden files are included because a site without a name gives ".url", which
// Unix systems treat as hidden. The list is sorted, as expected lists are compared in order.
QStringList TestSitesUi::exportedFiles() const
{
    QStringList files;
    QDir root(m_dir->path(""));
    const QStringList filters{"*.url"};
    // A std::function, because the lambda has to call itself for the subfolders.
    std::function<void(const QString &)> walk = [&](const QString &folder) {
        QDir d(folder);
        for (const QString &f : d.entryList(filters, QDir::Files | QDir::Hidden))
            files << root.relativeFilePath(d.filePath(f));
        for (const QString &sub : d.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            walk(d.filePath(sub));
    };
    walk(root.path());
    files.sort();
    return files;
}

void TestSitesUi::opensAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("opened"); // empty: nothing handed to the desktop
    QTest::newRow("no scheme") << "www.example.com"
                               << "http://www.example.com";
    QTest::newRow("https") << "https://www.example.com/a"
                           << "https://www.example.com/a";
    QTest::newRow("ftp") << "ftp://files.example.com"
                         << "ftp://files.example.com";
    QTest::newRow("HTTP in capitals") << "HTTP://WWW.EXAMPLE.COM"
                                      << "http://HTTP://WWW.EXAMPLE.COM";
    QTest::newRow("empty") << "" << QString();
}

void TestSitesUi::opensAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, opened);
    open({{"站一", address, true, 1}});
    // In place before the click, so that the addresses are recorded and can be compared.
    UrlRecorder desktop;
    QTest::mouseClick(m_window->findChild<ClickLabel *>("Label_sites_wzh"), Qt::LeftButton);
    menuItem("wzhshc_dakai")->trigger();
    if (opened.isEmpty()) {
        QVERIFY(desktop.opened.isEmpty());
        return;
    }
    const QUrl expected(opened, QUrl::TolerantMode);
    // Two equal entries: one from clicking the label, one from the menu item, which must open the
    // same address.
    QCOMPARE(desktop.opened, (QList<QUrl>{expected, expected}));
}

void TestSitesUi::exportFromGroupView()
{
    // Only 站一 and 站五 qualify: 站三 has no flag, 站二 has it off, and 站四 is flagged but belongs to
    // group 3, which isn't shown.
    open({{"站一", "www.one.example", true, 1},
          {"站三", "ftp://three.example", QVariant(), 1},
          {"站二", "https://two.example", false, 1},
          {"站五", "http://five.example", true, 1},
          {"站四", "four.example", true, 3}},
         {{3, "三组"}});
    // Record 2 is made current so that the later check can tell whether the export returns to it;
    // record 1 would prove less.
    sites()->first();
    sites()->next();
    QCOMPARE(sites()->recNo(), 2);
    MessageBoxWatcher boxes;
    exportSites();
    QVERIFY(boxes.texts.isEmpty());
    QCOMPARE(exportedFiles(), (QStringList{"fav/1/站一.url", "fav/1/站五.url"}));
    // The address as stored: no "http://" completion.
    QCOMPARE(fileText(favorites("1/站一.url")), "[InternetShortcut]\r\nURL=www.one.example\r\n");
    QCOMPARE(sites()->recNo(), 2);
    QVERIFY(m_window->notebook(NotebookId::Sites)->groupViewFlag());

    // Once more gives the same files.
    exportSites();
    QCOMPARE(exportedFiles(), (QStringList{"fav/1/站一.url", "fav/1/站五.url"}));
    QCOMPARE(fileText(favorites("1/站五.url")), "[InternetShortcut]\r\nURL=http://five.example\r\n");
}

void TestSitesUi::exportFromAllGroups()
{
    open({{"站一", "one.example", true, 1},
          {"站二", "two.example", false, 1},
          {"站四", "four.example", true, 3},
          {"", "nameless.example", true, 3}},
         {{3, "三组"}});
    chooseGroup(*m_window, "DBLookupComboBox_sitesfz", "全部");
    QCOMPARE(sites()->recordCount(), 4);
    sites()->last();
    exportSites();
    // Each folder carries the number of the site's own group, even though the view shows the
    // groups together. The nameless site becomes ".url" and sorts before 站四.
    QCOMPARE(exportedFiles(), (QStringList{"fav/1/站一.url", "fav/3/.url", "fav/3/站四.url"}));
    QCOMPARE(fileText(favorites("3/.url")), "[InternetShortcut]\r\nURL=nameless.example\r\n");
    QCOMPARE(sites()->recordCount(), 4);
    QCOMPARE(sites()->recNo(), 4);
}

void TestSitesUi::exportFromSearchView()
{
    open({{"站一", "one.example", true, 1},
          {"站二", "two.example", true, 1},
          {"站三", "three-one.example", false, 1},
          {"站四", "one.example/four", true, 3}},
         {{3, "三组"}});
    searchFor(*m_window, "DBEdit_sites_ssnr", "one");
    QCOMPARE(sites()->recordCount(), 2); // 站一 and 站三 of the default group
    QVERIFY(!m_window->notebook(NotebookId::Sites)->groupViewFlag());
    exportSites();
    // 站二 is flagged and in the same group but doesn't match the search, so its absence shows that
    // the export covers the search result and not the group.
    QCOMPARE(exportedFiles(), (QStringList{"fav/1/站一.url"}));
    // The search view gives way to the group view.
    QCOMPARE(sites()->filter(), search::groupCondition(1));
    // Three records, since 站二 is visible again once the search condition is gone.
    QCOMPARE(sites()->recordCount(), 3);
    QVERIFY(m_window->notebook(NotebookId::Sites)->groupViewFlag());
}

void TestSitesUi::exportKeepsOtherLines()
{
    open({{"站一", "new.example", true, 1}});
    // The group folder and file are made by hand, so that the export meets a file that already has
    // content.
    QVERIFY(QDir().mkpath(favorites("1")));
    QFile file(favorites("1/站一.url"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[InternetShortcut]\r\nURL=old.example\r\nIconIndex=0\r\n[Other]\r\nX=1\r\n");
    file.close();
    exportSites();
    // Only the value of URL changes; the other key and the second section keep their text and
    // their place.
    QCOMPARE(fileText(favorites("1/站一.url")),
             "[InternetShortcut]\r\nURL=new.example\r\nIconIndex=0\r\n[Other]\r\nX=1\r\n");
}

// Each name contains a slash or a colon, so that with ".url" added it would not be a plain file
// name inside the group's folder.
void TestSitesUi::unsafeSiteNameRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent folder") << "../x";
    QTest::newRow("sub-folder") << "a/b";
    QTest::newRow("colon") << "c:x";
}

void TestSitesUi::unsafeSiteNameRefused()
{
    QFETCH(QString, name);
    // The unsafe name sorts first: the export ends on it, before zz (Chinese names sort
    // before Latin letters in the Chinese order).
    open({{name, "evil.example", true, 1}, {"zz", "one.example", true, 1}});
    // Starting on zz makes the last check meaningful: the current record must have moved to the
    // refused name.
    sites()->last();
    MessageBoxWatcher boxes;
    exportSites();
    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts.at(0).contains(name + ".url"), qPrintable(boxes.texts.at(0)));
    // zz has a usable name but isn't written either, because the export stops at the refusal.
    QCOMPARE(exportedFiles(), QStringList());
    QCOMPARE(sites()->field("网站").toString(), name);
}

void TestSitesUi::exportOfAllGroupsByName()
{
    // A group that is itself called <全部> switches the export to the sites of all groups. It holds
    // just 站二, which isn't flagged, so it gets no folder of its own.
    open({{"站一", "one.example", true, 1},
          {"站二", "two.example", false, 4},
          {"站四", "four.example", true, 3}},
         {{3, "三组"}, {4, "<全部>"}});
    chooseGroup(*m_window, "DBLookupComboBox_sitesfz", "<全部>");
    QCOMPARE(sites()->recordCount(), 1);
    exportSites();
    // Every flagged site of every group, in a folder named after its group.
    QCOMPARE(exportedFiles(), (QStringList{"fav/三组/站四.url", "fav/默认分组/站一.url"}));
    // Although the export went through other groups, the view is back on group 4 and its one site.
    QCOMPARE(sites()->filter(), search::groupCondition(4));
    QCOMPARE(sites()->field("网站").toString(), "站二");
}

void TestSitesUi::checkMarkFollowsSite()
{
    open({{"站一", "one.example", true, 1},
          {"站二", "two.example", false, 1},
          {"站三", "three.example", QVariant(), 1}});
    auto *menu = m_window->findChild<QMenu *>("PopupMenu_wzhshc");
    // 站一 is visited again after an unmarked site, so a mark left over from the previous record
    // would be caught in both directions. A NULL flag shows as unchecked.
    const QList<QPair<QString, bool>> expected{
        {"站一", true}, {"站二", false}, {"站一", true}, {"站三", false}};
    for (const auto &[name, checked] : expected) {
        moveToSite(name);
        // The signal is emitted directly, which updates the check mark without opening a popup
        // that would wait for input.
        emit menu->aboutToShow();
        QVERIFY(menuItem("menuitem_shcj")->isCheckable());
        QCOMPARE(menuItem("menuitem_shcj")->isChecked(), checked);
    }
}

void TestSitesUi::flippingTwiceRestoresFlag_data()
{
    QTest::addColumn<QVariant>("flag");
    // The state expected after the first flip; after the second the test expects its opposite.
    // NULL goes to true and then has to read as false.
    QTest::addColumn<bool>("flipped");
    QTest::newRow("true") << QVariant(true) << false;
    QTest::newRow("false") << QVariant(false) << true;
    QTest::newRow("null counts as false") << QVariant() << true;
}

void TestSitesUi::flippingTwiceRestoresFlag()
{
    QFETCH(QVariant, flag);
    QFETCH(bool, flipped);
    open({{"站一", "one.example", flag, 1}});
    auto *menu = m_window->findChild<QMenu *>("PopupMenu_wzhshc");
    // Asks the database and not the view, so a flip that stayed in the edit buffer would fail. No
    // condition is needed, as there is a single site.
    auto stored = [this] { return m_window->database()->scalar("SELECT 是否生成收藏夹 FROM 网站收藏"); };

    emit menu->aboutToShow();
    menuItem("menuitem_shcj")->trigger();
    QCOMPARE(sites()->state(), TableView::State::Browse);
    QCOMPARE(stored().toBool(), flipped);
    // Triggering a checkable action may toggle its mark by itself, so the menu is made to set it
    // from the record again before it is checked.
    emit menu->aboutToShow();
    QCOMPARE(menuItem("menuitem_shcj")->isChecked(), flipped);

    menuItem("menuitem_shcj")->trigger();
    QCOMPARE(stored().toBool(), !flipped);
    emit menu->aboutToShow();
    QCOMPARE(menuItem("menuitem_shcj")->isChecked(), !flipped);
}

// Widgets need a full QApplication, which this macro creates. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSitesUi)
#include "tst_sites_ui.moc"
