/*
 * Checks bookmarksToHtml and readBookmarksHtml, the writer and the reader of the bookmark format
 * that browsers exchange. Fixture files test the reader by itself, a round trip joins the two, and
 * a count of tags tests the writer's structure. Bytes that cannot be read as bookmarks must end in
 * a DataError, whose message is compared for the charset cases.
 */
#include "data/data_error.h"
#include "tools/bookmarks_html.h"

#include <QFile>
#include <QTest>
#include <QTextCodec>

class TestBookmarksHtml : public QObject {
    Q_OBJECT

private slots:
    void readsABrowsersFile();
    void roundTrip();
    void writesOneFolderPerGroup();
    void charsets_data();
    void charsets();
    void rejectsOtherFiles();
};

namespace {

// A missing file must stop the run. rejectsOtherFiles expects empty bytes to be refused, so a
// fixture that silently came back empty would still pass there.
QByteArray fixture(const QString &name)
{
    QFile f(QStringLiteral(QELVAR_FIXTURES "/io/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return f.readAll();
}

// The folder is a path joined with slashes, and an empty one means the top level. The literals are
// UTF-8, so Chinese text can be written directly.
Bookmark mark(const char *folder, const char *title, const char *url, const char *description = "")
{
    return {QString::fromUtf8(folder), QString::fromUtf8(title), QString::fromUtf8(url),
            QString::fromUtf8(description)};
}

} // namespace

void TestBookmarksHtml::readsABrowsersFile()
{
    // The expected list follows the order in the file, so 书签工具栏 appears again after its subfolder
    // 开发. Entities are decoded, and the line break inside a description is kept.
    const BookmarkFile file = readBookmarksHtml(fixture(QStringLiteral("bookmarks_firefox.html")));
    const QList<Bookmark> expected = {
        mark("", "Debian & friends", "https://www.debian.org/", "The universal operating system"),
        mark("书签工具栏", "Qt 6 文档", "https://doc.qt.io/qt-6/"),
        mark("书签工具栏/开发", "SQL As Understood By SQLite", "https://www.sqlite.org/lang.html",
             "语句<参考>\n第二行"),
        mark("书签工具栏", "汉典", "https://www.zdic.net/"),
        mark("", "Example \"quoted\"", "https://www.example.com/?a=1&b=2"),
    };
    QCOMPARE(file.bookmarks, expected);
    QCOMPARE(file.skipped, 2); // the bookmarklet and the place: query
}

void TestBookmarksHtml::roundTrip()
{
    // The values hold what HTML could damage: tags, an entity typed as text, both kinds of quotes,
    // mixed line ends and outer blanks. All must come back unchanged.
    const QList<Bookmark> bookmarks = {
        mark("工作", "A <b>&amp;</b>", "http://a.example/?x=1&y=\"2\"", "第一行\n第二行\r\n'单引号'"),
        mark("", "顶层", "https://top.example/"),
        mark("工作/项目", "B", "https://b.example/", "  前后空格  "),
        mark("工作", "C", "ftp://c.example/"),
    };
    const BookmarkFile back = readBookmarksHtml(bookmarksToHtml(bookmarks));
    QCOMPARE(back.skipped, 0);
    // Written folder by folder: the second 工作 bookmark follows the first.
    QCOMPARE(back.bookmarks.size(), 4);
    // Folders come out in the order of their first bookmark, so the input positions 0, 1, 2, 3
    // return as 0, 3, 1, 2.
    QCOMPARE(back.bookmarks.at(0), bookmarks.at(0));
    QCOMPARE(back.bookmarks.at(1), bookmarks.at(3));
    QCOMPARE(back.bookmarks.at(2), bookmarks.at(1));
    // A folder named with a slash is one folder on the way out and one group on the way in.
    QCOMPARE(back.bookmarks.at(3), bookmarks.at(2));
}

void TestBookmarksHtml::writesOneFolderPerGroup()
{
    const QString html = QString::fromUtf8(bookmarksToHtml(
        {mark("甲", "1", "http://1/"), mark("乙", "2", "http://2/"), mark("甲", "3", "http://3/", "说明")}));
    QVERIFY(html.startsWith(QLatin1String("<!DOCTYPE NETSCAPE-Bookmark-file-1>")));
    QCOMPARE(html.count(QStringLiteral("<H3>甲</H3>")), 1);
    QCOMPARE(html.count(QStringLiteral("<H3>乙</H3>")), 1);
    QVERIFY(html.contains(QStringLiteral("<DD>说明\n")));
    // One list encloses the whole file and each of the two folders adds its own, which makes three
    // opening and three closing tags.
    QCOMPARE(html.count(QStringLiteral("<DL><p>")), 3);
    QCOMPARE(html.count(QStringLiteral("</DL><p>")), 3);
}

void TestBookmarksHtml::charsets_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    const QString page =
        QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META CONTENT=\"text/html; charset=%1\">\n"
                       "<DL><p><DT><A HREF=\"http://x/\">中文</A></DL>");
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    QTest::newRow("declared GBK") << gbk->fromUnicode(page.arg(QStringLiteral("GBK"))) << QString();
    QTest::newRow("UTF-8 with a byte-order mark")
        << "\xEF\xBB\xBF" + page.arg(QStringLiteral("UTF-8")).toUtf8() << QString();
    // The declared charset decides how the bytes are decoded. GBK bytes for 中文 are not valid
    // UTF-8, so the false declaration is reported instead of giving garbled titles.
    QTest::newRow("GBK bytes said to be UTF-8") << gbk->fromUnicode(page.arg(QStringLiteral("UTF-8")))
                                                << QStringLiteral("书签文件的文字不是 UTF-8 编码");
    QTest::newRow("unknown charset") << page.arg(QStringLiteral("x-nosuch")).toUtf8()
                                     << QStringLiteral("书签文件声明了不认识的字符集“X-NOSUCH”");
}

void TestBookmarksHtml::charsets()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    try {
        const BookmarkFile file = readBookmarksHtml(bytes);
        // Getting here means nothing was thrown, so a row that expects an error fails. In the
        // other direction, an unexpected DataError fails below, where its message is compared with
        // an empty text.
        QVERIFY2(error.isEmpty(), "no error");
        QCOMPARE(file.bookmarks.value(0).title, QStringLiteral("中文"));
    } catch (const DataError &e) {
        QCOMPARE(e.message(), error);
    }
}

void TestBookmarksHtml::rejectsOtherFiles()
{
    for (const QByteArray &bytes : {fixture(QStringLiteral("broken_not_bookmarks.html")),
                                    fixture(QStringLiteral("rfc2426_example.vcf")), QByteArray()}) {
        QVERIFY_THROWS_EXCEPTION(DataError, readBookmarksHtml(bytes));
    }
}

QTEST_GUILESS_MAIN(TestBookmarksHtml)
#include "tst_bookmarks_html.moc"
