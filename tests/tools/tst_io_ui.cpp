/*
 * Drives the vCard, bookmark and CSV commands through a real main window on a data file seeded for
 * the test. init() replaces the file and item choosers with functions that record what they were
 * offered and answer with m_path and m_item, so a test sets those before it triggers an action.
 * open() seeds the file first and then builds the window on it, which each test asks for itself
 * because the page differs. Results are judged by the texts of the message boxes, by rows in the
 * database and by the bytes of the exported file. cleanup() undoes the replacements, then drops
 * the window before the directory.
 */
#include "data/database.h"
#include "data/table_view.h"
#include "notebooks/notebook_ui.h"
#include "support/test_support.h"
#include "support/window_test_support.h"
#include "tools/io_ui.h"
#include "tools/vcard.h"
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// The import and export commands through the real window, with the file dialogs and the
// choice lists replaced.
class TestIoUi : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void addsTheCommands();
    void exportsContactsOfTheChosenScope_data();
    void exportsContactsOfTheChosenScope();
    void importsContactsAndShowsCounts();
    void brokenFileImportsNothing_data();
    void brokenFileImportsNothing();
    void cancelDoesNothing();
    void cancellingTheReadingImportsNothing();
    void importsAndExportsBookmarks();
    void deepFoldersAreCounted();
    void exportsTheCurrentViewAsCsv();

private:
    void open(int page);
    // Searches only the direct entries of the tools menu by object name and gives null when none
    // matches, so trigger() needs a name that the menu holds.
    QAction *action(const char *name) const
    {
        for (QAction *a : m_window->toolsMenu()->actions()) {
            if (a->objectName() == QLatin1String(name))
                return a;
        }
        return nullptr;
    }
    // The tests look at boxes, rows and files right after this returns, so they rely on the
    // command having run to its end by then.
    void trigger(const char *name) { action(name)->trigger(); }
    // The table name goes into the SQL text in double quotes because an identifier cannot be a
    // bound value.
    int count(const char *table) const
    {
        return m_window->database()
            ->scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(QString::fromUtf8(table)))
            .toInt();
    }
    // A file that cannot be opened gives an empty array, so a missing export shows up as a failed
    // comparison.
    QByteArray fileBytes(const QString &path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Declared before m_window, so the window is also destroyed first if both go with the test
    // object.
    std::unique_ptr<TestDir> m_dir;
    std::unique_ptr<TForm_qvr> m_window;
    // An empty path plays a cancelled file dialog, see cancelDoesNothing().
    QString m_path;            // what the file chooser answers
    // A zero-based index into the entries offered; without a value it plays a cancelled choice.
    std::optional<int> m_item; // what the item chooser answers
    QStringList m_items;       // the entries it was offered
    int m_current = -1;        // and the one it started on
    QList<FileRequest> m_requests;
};

void TestIoUi::init()
{
    m_dir = std::make_unique<TestDir>();
    // QTest runs every test function on this one object, and the chooser appends, so without
    // clearing, entry 0 could be a request of an earlier test.
    m_requests.clear();
    // The path is read when the command asks for it, not now, so a test can change m_path between
    // two triggers.
    setIoFileChooser([this](QWidget *, const FileRequest &r) {
        m_requests << r;
        return m_path;
    });
    setIoItemChooser(
        [this](QWidget *, const QString &, const QString &, const QStringList &items, int current) {
            m_items = items;
            m_current = current;
            return m_item;
        });
}

// Runs after a failed test too, so the delay of 0 set by cancellingTheReadingImportsNothing() does
// not reach the next test. The window has to go before the directory that holds its data file.
void TestIoUi::cleanup()
{
    setIoFileChooser({});
    setIoItemChooser({});
    setIoProgressDelay(500);
    m_window.reset();
    m_dir.reset();
}

// Later counts rest on these rows: 张三 and 李四 in group 1, 王五 in group 2, and one site. 李四 carries a
// comma and quotes in 其它 for the CSV quoting check. Group 1 is not inserted here, yet the tests
// meet it as 默认分组.
void TestIoUi::open(int page)
{
    seedDataFile(m_dir->dataFile(),
                 {{"INSERT INTO 通讯录分组 (fz, 分组) VALUES (2, '同事')"},
                  {"INSERT INTO 通讯录 (姓名, 手机, 分组) VALUES ('张三', '138', 1)"},
                  {"INSERT INTO 通讯录 (姓名, 手机, 其它, 分组) VALUES ('李四', '139', 'a,\"b\"', 1)"},
                  {"INSERT INTO 通讯录 (姓名, 手机, 分组) VALUES ('王五', '137', 2)"},
                  {"INSERT INTO 网站收藏 (网站, 网址, 备注, 分组, 是否生成收藏夹) VALUES ('汉典', "
                   "'https://www.zdic.net/', "
                   "'字典', 1, 1)"}});
    m_window = std::make_unique<TForm_qvr>(m_dir->dataFile());
    QVERIFY(showOnPage(*m_window, page));
}

void TestIoUi::addsTheCommands()
{
    open(1);
    // In the 工具 menu, in this order, whatever other commands the menu holds.
    QStringList names;
    for (QAction *a : m_window->toolsMenu()->actions()) {
        if (a->objectName().startsWith(QLatin1String("action_vcard")) ||
            a->objectName().startsWith(QLatin1String("action_bookmarks")) ||
            a->objectName() == "action_csv_export")
            names << a->objectName();
    }
    QCOMPARE(names, (QStringList{"action_vcard_export", "action_vcard_import", "action_bookmarks_export",
                                 "action_bookmarks_import", "action_csv_export"}));
    QVERIFY(m_window->findChild<QMenu *>("menu_gj") == m_window->toolsMenu());
}

void TestIoUi::exportsContactsOfTheChosenScope_data()
{
    // The item is the index in the list compared below: 0 the current view, 1 默认分组, 2 同事, 3 all
    // contacts.
    QTest::addColumn<int>("item");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("current view (默认分组)") << 0 << QStringList{"张三", "李四"};
    QTest::newRow("group 同事") << 2 << QStringList{"王五"};
    QTest::newRow("all") << 3 << QStringList{"张三", "李四", "王五"};
}

void TestIoUi::exportsContactsOfTheChosenScope()
{
    QFETCH(int, item);
    QFETCH(QStringList, names);
    open(1);
    m_path = m_dir->path("out.vcf");
    m_item = item;
    MessageBoxWatcher boxes;
    trigger("action_vcard_export");
    // The view counts 2 contacts, not 3, because the page opens on 默认分组 and 王五 is in 同事.
    QCOMPARE(m_items, (QStringList{"当前视图（2 个联系人）", "分组：默认分组", "分组：同事", "全部联系人"}));
    QCOMPARE(m_requests.value(0).suggestedName, QStringLiteral("联系人.vcf"));
    QStringList exported;
    // The file is read back with the program's own vCard reader, so this checks that the names
    // survive the way out and in, not the exact text.
    for (const VCard &card : readVCards(fileBytes(m_path)))
        exported << contactFromVCard(card).values.value("姓名");
    // Both lists are sorted, so the order of the cards in the file does not matter.
    exported.sort();
    names.sort();
    QCOMPARE(exported, names);
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("导出了 %1 个联系人到“out.vcf”。").arg(names.size())});
}

// Three imports in a row: two cards raise the view from 2 to 4 contacts, the same file then adds
// none, and a card from another file goes into 同事, a group that is not on show.
void TestIoUi::importsContactsAndShowsCounts()
{
    open(1);
    QFile::copy(QStringLiteral(QELVAR_FIXTURES "/io/phone21_utf8.vcf"), m_dir->path("phone.vcf"));
    QFile::copy(QStringLiteral(QELVAR_FIXTURES "/io/three_mobiles.vcf"), m_dir->path("three.vcf"));
    TableView *contacts = m_window->view("ADOTable_txl");
    QCOMPARE(contacts->recordCount(), 2);

    m_path = m_dir->path("phone.vcf");
    m_item = 1; // 默认分组, the group on show
    MessageBoxWatcher boxes;
    trigger("action_vcard_import");
    // One entry stands ahead of the groups, so 默认分组 is index 1 and 同事 index 2.
    QCOMPARE(m_items.value(1), QStringLiteral("默认分组"));
    QCOMPARE(m_current, 1);
    QCOMPARE(boxes.texts, QStringList{QStringLiteral(
                              "导入了 2 个联系人。\n1 项照片等图像、声音数据没有对应的栏目，没有导入。")});
    QCOMPARE(contacts->recordCount(), 4); // the view shows them at once

    // Again, with a new card in another file: the known ones are skipped.
    boxes.texts.clear();
    trigger("action_vcard_import");
    // The line about the picture appears again although neither card is stored this time.
    QCOMPARE(boxes.texts.value(0), QStringLiteral("导入了 0 个联系人，跳过 2 个已有的（姓名和手机相同）。\n"
                                                  "1 项照片等图像、声音数据没有对应的栏目，没有导入。"));
    m_path = m_dir->path("three.vcf");
    m_item = 2; // 同事
    boxes.texts.clear();
    trigger("action_vcard_import");
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("导入了 1 个联系人。")});
    // 王五 from open() and the card just imported.
    QCOMPARE(m_window->database()->scalar("SELECT count(*) FROM 通讯录 WHERE 分组 = 2").toInt(), 2);
}

void TestIoUi::brokenFileImportsNothing_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("fixture"); // empty: a sparse file of 50 MB
    QTest::addColumn<QString>("message");
    QTest::newRow("vCard without END")
        << "action_vcard_import"
        << "broken_no_end.vcf"
        << QStringLiteral("读取“in.file”出错，第 7 行：文件在 END:VCARD 之前结束"
                          "（名片从第 5 行起）。什么也没有导入。");
    // The size limit is tried on both import commands, which must give the same sentence.
    QTest::newRow("vCard of 50 MB") << "action_vcard_import"
                                    << ""
                                    << QStringLiteral("文件“in.file”太大（50.0 MB），导入的文件最多 32 MB。"
                                                      "什么也没有导入。");
    QTest::newRow("a page that is no bookmark file")
        << "action_bookmarks_import"
        << "broken_not_bookmarks.html"
        << QStringLiteral("读取“in.file”出错，不是浏览器的书签文件（缺少 NETSCAPE-Bookmark-file-1 "
                          "的书签列表）。什么也没有导入。");
    QTest::newRow("bookmarks of 50 MB")
        << "action_bookmarks_import"
        << ""
        << QStringLiteral("文件“in.file”太大（50.0 MB），导入的文件最多 32 MB。"
                          "什么也没有导入。");
}

// Each row must end in exactly one message and leave the counts that open() produced: 3 contacts,
// 1 site and 2 site groups. The group count matters because a bookmark import can create groups as
// well as sites.
void TestIoUi::brokenFileImportsNothing()
{
    QFETCH(QString, action);
    QFETCH(QString, fixture);
    QFETCH(QString, message);
    open(1);
    // Every row uses the same file name, so the expected messages can all quote “in.file”.
    m_path = m_dir->path("in.file");
    if (fixture.isEmpty()) {
        QFile f(m_path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // resize() extends the file without writing its content. 50 * 1024 * 1024 bytes is what
        // the message calls 50.0 MB.
        QVERIFY(f.resize(qint64(50) * 1024 * 1024));
    } else {
        QVERIFY(QFile::copy(QStringLiteral(QELVAR_FIXTURES "/io/") + fixture, m_path));
    }
    // A group is chosen, so a missing choice cannot be the reason that nothing is imported.
    m_item = 1;
    MessageBoxWatcher boxes;
    // The temporary byte array lives until the end of the whole statement, so the pointer stays
    // valid while the command runs.
    trigger(action.toLatin1().constData());
    QCOMPARE(boxes.texts, QStringList{message});
    QCOMPARE(count("通讯录"), 3);
    QCOMPARE(count("网站收藏"), 1);
    QCOMPARE(count("网站收藏分组"), 2);
}

void TestIoUi::cancelDoesNothing()
{
    open(1);
    MessageBoxWatcher boxes;
    m_path.clear();
    // With an item chosen, only the empty path can stop the commands in the loop.
    m_item = 3;
    for (const char *action : {"action_vcard_export", "action_vcard_import", "action_bookmarks_export",
                               "action_bookmarks_import", "action_csv_export"})
        trigger(action);
    // Cancelling the choice of what to export asks for no file.
    m_path = m_dir->path("x.vcf");
    // Now the path is valid and the item is missing, so going on by mistake would leave x.vcf
    // behind. The requests recorded by the loop are cleared so that the list shows only this
    // trigger.
    m_item.reset();
    m_requests.clear();
    trigger("action_vcard_export");
    QVERIFY(m_requests.isEmpty());
    QVERIFY(boxes.texts.isEmpty());
    QVERIFY(!QFile::exists(m_dir->path("x.vcf")));
    QCOMPARE(count("通讯录"), 3);
}

// A large file is read behind a progress dialog; its 取消 leaves the data file as it was.
void TestIoUi::cancellingTheReadingImportsNothing()
{
    open(1);
    QByteArray bytes;
    // Many cards make the reading last long enough for the timer to meet the dialog. A card takes
    // at most 86 bytes, so the file stays under 13 MB and below the 32 MB limit, which would
    // refuse it before any reading.
    for (int i = 0; i < 150000; ++i)
        bytes += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:联系人" + QByteArray::number(i) +
                 "\r\nTEL;TYPE=CELL:1380000" + QByteArray::number(i) + "\r\nEND:VCARD\r\n";
    QFile f(m_dir->path("many.vcf"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Closing writes out what is still buffered, so the import sees the complete file.
    f.close();
    m_path = f.fileName();
    m_item = 0;
    // With no delay the dialog need not wait for a slow read before it appears.
    setIoProgressDelay(0);
    const int before = count("通讯录");

    bool sawDialog = false;
    QTimer poll;
    poll.setInterval(1);
    // trigger() does not return until the command is over, so the click has to come from a timer
    // that fires while the command lets events through. A failed check in here leaves only this
    // function: it is recorded, and the button is not clicked on that tick.
    connect(&poll, &QTimer::timeout, this, [&] {
        if (auto *dialog = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget())) {
            sawDialog = true;
            QCOMPARE(dialog->windowTitle(), QStringLiteral("导入联系人"));
            QVERIFY(dialog->labelText().startsWith(QStringLiteral("正在读取“many.vcf”")));
            if (auto *button = dialog->findChild<QPushButton *>(); button && button->isVisible())
                button->click(); // 取消, as a user does
        }
    });
    poll.start();
    MessageBoxWatcher boxes;
    trigger("action_vcard_import");
    poll.stop();
    // Shows that the import was stopped at the dialog and did not end early for some other reason.
    QVERIFY(sawDialog);
    QCOMPARE(count("通讯录"), before);
    QCOMPARE(boxes.texts, QStringList());
}

// Imports a browser's file, exports everything, deletes the sites and imports the export again, so
// the second half tests that the program can read its own output without loss.
void TestIoUi::importsAndExportsBookmarks()
{
    open(3);
    QFile::copy(QStringLiteral(QELVAR_FIXTURES "/io/bookmarks_firefox.html"), m_dir->path("b.html"));
    TableView *groups = m_window->view("ADOTable_sitesfz");
    const int groupsBefore = groups->recordCount();
    m_path = m_dir->path("b.html");
    MessageBoxWatcher boxes;
    trigger("action_bookmarks_import");
    QCOMPARE(boxes.texts,
             QStringList{QStringLiteral("导入了 4 个网站，跳过 1 个已有的（网址相同）。\n"
                                        "新建分组：书签工具栏、书签工具栏/开发\n"
                                        "2 个书签不是网址（javascript:、place: 等），没有导入。")});
    // Each new folder is one group, a nested one named by its path with slashes, hence two more.
    QCOMPARE(groups->recordCount(), groupsBefore + 2);
    // The 4 imported sites and the one from open().
    QCOMPARE(count("网站收藏"), 5);

    m_path = m_dir->path("out.html");
    boxes.texts.clear();
    trigger("action_bookmarks_export");
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("导出了 5 个网站到“out.html”。")});
    const QString html = QString::fromUtf8(fileBytes(m_path));
    QCOMPARE(html.count(QStringLiteral("<H3>默认分组</H3>")), 1);
    // The group 书签工具栏/开发 as the folder 开发 inside 书签工具栏, with the dates read.
    QCOMPARE(html.count(QStringLiteral("<H3>书签工具栏</H3>")), 1);
    // The indentation shows the nesting: 开发 stands one level inside 书签工具栏, and its link one level
    // deeper.
    QVERIFY(
        html.contains(QStringLiteral("        <DT><H3>开发</H3>\n        <DL><p>\n            <DT><A "
                                     "HREF=\"https://www.sqlite.org/lang.html\" ADD_DATE=\"1700000005\">")));
    // The note becomes the DD line. There is no ADD_DATE because open() stored no date for this
    // site.
    QVERIFY(
        html.contains(QStringLiteral("<DT><A HREF=\"https://www.zdic.net/\">汉典</A>\n        <DD>字典\n")));

    // The exported file brings every site back into its group, with its date; no group is made.
    Database &db = *m_window->database();
    // Sorted by address, so the rows compare equal even if the second import stores them in
    // another order.
    const QString sites =
        QStringLiteral("SELECT \"网址\", \"分组\", \"添加日期\" FROM \"网站收藏\" ORDER BY 1");
    const QList<QVariantList> exported = db.query(sites);
    // Only the sites are deleted. The groups stay, so the import has to find them again by folder
    // name, and the expected message has no line about new groups.
    db.exec(QStringLiteral("DELETE FROM \"网站收藏\""));
    boxes.texts.clear();
    trigger("action_bookmarks_import");
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("导入了 5 个网站。")});
    QCOMPARE(db.query(sites), exported);
    QCOMPARE(groups->recordCount(), groupsBefore + 2);
}

// Nests 102 folders where 100 levels are kept. The two deepest are counted in the message, and the
// site inside them lands in the group of level 100.
void TestIoUi::deepFoldersAreCounted()
{
    open(3);
    QByteArray html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
    // Each level gets its own one-character name, U+4E01 to U+4E66, so the path below shows
    // exactly which levels were kept.
    for (int level = 1; level <= 102; ++level)
        html += "<DT><H3>" + QString(QChar(0x4E00 + level)).toUtf8() + "</H3>\n<DL><p>\n";
    // Each of the 102 spaces turns into one closing tag, and the last tag closes the outer list,
    // which makes 103 for the 103 lists opened.
    html += "<DT><A HREF=\"http://deep/\">deep</A>\n" + QByteArray(102, ' ').replace(" ", "</DL><p>\n") +
            "</DL>\n";
    m_path = m_dir->path("deep.html");
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(html) == html.size());
    file.close();
    MessageBoxWatcher boxes;
    trigger("action_bookmarks_import");
    QCOMPARE(boxes.texts.size(), 1);
    // Only the start and the end of the message are compared; what stands between them is left
    // open.
    QVERIFY2(boxes.texts.at(0).startsWith(QStringLiteral("导入了 1 个网站。")),
             qPrintable(boxes.texts.at(0)));
    QVERIFY2(boxes.texts.at(0).endsWith(
                 QStringLiteral("\n2 个文件夹嵌套超过 100 层，其中的网站放进了第 100 层的分组。")),
             qPrintable(boxes.texts.at(0)));
    QStringList levels;
    for (int level = 1; level <= 100; ++level)
        levels << QString(QChar(0x4E00 + level));
    // The group's name must be the first 100 names joined by slashes, without levels 101 and 102.
    QCOMPARE(
        m_window->database()
            ->scalar(QStringLiteral("SELECT g.\"分组\" FROM \"网站收藏\" s JOIN \"网站收藏分组\" g ON g.fz = "
                                    "s.\"分组\" WHERE s.\"网址\" = 'http://deep/'"))
            .toString(),
        levels.join('/'));
}

void TestIoUi::exportsTheCurrentViewAsCsv()
{
    open(1);
    m_path = m_dir->path("view.csv");
    MessageBoxWatcher boxes;
    trigger("action_csv_export");
    QCOMPARE(m_requests.value(0).suggestedName, QStringLiteral("通讯录.csv"));
    // Two records, since only the group on show is exported.
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("导出了 2 条记录到“view.csv”。")});
    const QByteArray bytes = fileBytes(m_path);
    // The file opens with the three-byte UTF-8 byte order mark, which mid(3) cuts off before the
    // text is split.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    QVERIFY(lines.value(0).startsWith(QStringLiteral("姓名,备注,手机,性别,")));
    QVERIFY2(lines.value(0).endsWith(QStringLiteral(",公司其它,分组,农历")), qPrintable(lines.value(0)));
    QCOMPARE(lines.size(), 4); // header, two contacts, the empty rest after the last CR LF
    // In the view's order (by 姓名), with the group's name.
    QVERIFY(lines.value(1).startsWith(QStringLiteral("张三,,138,")) ||
            lines.value(1).startsWith(QStringLiteral("李四,,139,")));
    // The stored text a,"b" holds a comma and quotes, so the field is enclosed in quotes and each
    // inner quote is doubled: "a,""b""".
    QVERIFY(lines.join('\n').contains(QStringLiteral(",\"a,\"\"b\"\"\",")));
    // The group's name, then the 农历 mark (not set).
    QVERIFY2(QRegularExpression(QStringLiteral(",默认分组,0?$")).match(lines.value(1)).hasMatch(),
             qPrintable(lines.value(1)));

    // The Sites page exports its own columns.
    QVERIFY(showOnPage(*m_window, 3));
    trigger("action_csv_export");
    const QStringList sites = QString::fromUtf8(fileBytes(m_path).mid(3)).split(QStringLiteral("\r\n"));
    QCOMPARE(sites.value(0), QStringLiteral("网站,网址,备注,分组,是否生成收藏夹,添加日期"));
    // The group appears by name instead of its number 1, and the line ends in a comma because the
    // site has no date.
    QCOMPARE(sites.value(1), QStringLiteral("汉典,https://www.zdic.net/,字典,默认分组,1,"));
}

// The window needs a QApplication, which this macro creates. The moc output is included below
// because the class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestIoUi)
#include "tst_io_ui.moc"
