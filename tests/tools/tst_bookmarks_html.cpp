/*
 * Checks the reading and writing of Netscape bookmark files: readBookmarksHtml turns bytes into a
 * list of bookmarks with slash-separated folder paths, plus counts of what it skipped or found too
 * deep, and bookmarksToHtml goes the other way. Some tests read a fixture or markup built in
 * place, others write bookmarks and read the result back. Qt Test runs a slot that has a _data
 * partner once for each row of the partner's table. The slots share no state, so none depends on
 * another having run.
 */
#include "data/data_error.h"
#include "tools/bookmarks_html.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTextCodec>

class TestBookmarksHtml : public QObject {
    Q_OBJECT

private slots:
    void readsABrowsersFile();
    void roundTrip();
    void writesOneFolderPerGroup();
    void writesNestedFolders_data();
    void writesNestedFolders();
    void deepFolders_data();
    void deepFolders();
    void foldersAreShared();
    void entities_data();
    void entities();
    void charsets_data();
    void charsets();
    void rejectsOtherFiles();
};

namespace {

QByteArray fixture(const QString &name)
{
    // QELVAR_FIXTURES is joined to the next literal while compiling, so the build must define it
    // as quoted text.
    QFile f(QStringLiteral(QELVAR_FIXTURES "/io/") + name);
    // qFatal ends the whole run. QVERIFY is no use here: on failure it returns without a value,
    // and this function has to return the bytes.
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return f.readAll();
}

// The values go into Bookmark by position, so the order here must follow the order of its fields.
// All texts are taken as UTF-8, and description and date are empty unless given.
Bookmark mark(const char *folder, const char *title, const char *url, const char *description = "",
              const char *addDate = "")
{
    return {QString::fromUtf8(folder), QString::fromUtf8(title), QString::fromUtf8(url),
            QString::fromUtf8(description), QString::fromUtf8(addDate)};
}

// A bookmark file of folders nested in one another, named by `names` from the outside in,
// with the link "deep" in the innermost; after `closeTo` of them are closed again, the link
// "back"; at the top, after all are closed, the link "top".
QByteArray nestedFile(const QStringList &names, qsizetype closeTo)
{
    QString html = QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n");
    for (const QString &name : names)
        html += QStringLiteral("<DT><H3>%1</H3>\n<DL><p>\n").arg(name);
    html += QStringLiteral("<DT><A HREF=\"http://deep/\">deep</A>\n");
    // Counts the folders still open. With 150 names and closeTo 50, a hundred folders are closed
    // before "back" is written, so it lies in the 50th. With closeTo 0 no "back" is written at
    // all.
    for (qsizetype level = names.size(); level > 0; --level) {
        if (level == closeTo)
            html += QStringLiteral("<DT><A HREF=\"http://back/\">back</A>\n");
        html += QStringLiteral("</DL><p>\n");
    }
    html += QStringLiteral("<DT><A HREF=\"http://top/\">top</A>\n</DL>\n");
    return html.toUtf8();
}

// `count` folder names of one character each, so that 100 levels fit in a group name.
QStringList oneCharNames(int count)
{
    // A hundred of these names joined by slashes take 100 + 99 = 199 characters, below the 255 at
    // which the long-name rows expect a cut. The names all differ, so a path with the wrong level
    // dropped does not compare equal.
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QString(QChar(0x4E00 + i));
    return names;
}

// Keeps the order of the bookmarks, so that comparing the result checks both where each bookmark
// landed and in what sequence.
QStringList folders(const QList<Bookmark> &bookmarks)
{
    QStringList out;
    for (const Bookmark &b : bookmarks)
        out << b.folder;
    return out;
}

} // namespace

void TestBookmarksHtml::readsABrowsersFile()
{
    const BookmarkFile file = readBookmarksHtml(fixture(QStringLiteral("bookmarks_firefox.html")));
    // The sequence is part of the check: the fourth bookmark is back in the toolbar folder after
    // its subfolder has closed, and the fifth is back at the top.
    const QList<Bookmark> expected = {
        mark("", "Debian & friends", "https://www.debian.org/", "The universal operating system",
             "1700000000"),
        mark("书签工具栏", "Qt 6 文档", "https://doc.qt.io/qt-6/", "", "1700000003"),
        mark("书签工具栏/开发", "SQL As Understood By SQLite", "https://www.sqlite.org/lang.html",
             "语句<参考>\n第二行", "1700000005"),
        mark("书签工具栏", "汉典", "https://www.zdic.net/", "", "1700000006"),
        mark("", "Example \"quoted\"", "https://www.example.com/?a=1&b=2"),
    };
    QCOMPARE(file.bookmarks, expected);
    QCOMPARE(file.skipped, 2); // the bookmarklet and the place: query
}

void TestBookmarksHtml::roundTrip()
{
    // The texts hold what escaping can damage: a literal "&amp;" that must not come back as "&",
    // both kinds of quotes, a quoted date, mixed line ends and leading and trailing blanks.
    const QList<Bookmark> bookmarks = {
        mark("工作", "A <b>&amp;</b>", "http://a.example/?x=1&y=\"2\"", "第一行\n第二行\r\n'单引号'",
             "1700000000"),
        mark("", "顶层", "https://top.example/"),
        mark("工作/项目", "B", "https://b.example/", "  前后空格  ", "\"1\" & 2"),
        mark("工作", "C", "ftp://c.example/"),
    };
    const BookmarkFile back = readBookmarksHtml(bookmarksToHtml(bookmarks));
    QCOMPARE(back.skipped, 0);
    // The folder 工作 where its first bookmark is, holding its bookmarks and its folder 项目
    // in their order.
    QCOMPARE(back.bookmarks.size(), 4);
    // The writer groups by folder, so the input order 0, 1, 2, 3 comes back as 0, 2, 3, 1:
    // bookmark 1 sits at the top, after the whole of 工作.
    QCOMPARE(back.bookmarks.at(0), bookmarks.at(0));
    QCOMPARE(back.bookmarks.at(1), bookmarks.at(2));
    QCOMPARE(back.bookmarks.at(2), bookmarks.at(3));
    QCOMPARE(back.bookmarks.at(3), bookmarks.at(1));
}

void TestBookmarksHtml::writesOneFolderPerGroup()
{
    const QString html = QString::fromUtf8(bookmarksToHtml(
        {mark("甲", "1", "http://1/"), mark("乙", "2", "http://2/"), mark("甲", "3", "http://3/", "说明")}));
    QVERIFY(html.startsWith(QLatin1String("<!DOCTYPE NETSCAPE-Bookmark-file-1>")));
    QCOMPARE(html.count(QStringLiteral("<H3>甲</H3>")), 1);
    QCOMPARE(html.count(QStringLiteral("<H3>乙</H3>")), 1);
    QVERIFY(html.contains(QStringLiteral("<DD>说明\n")));
    // One list for the file itself and one for each of the two folders. Bookmark 3 goes into the 甲
    // already begun, so a fourth list would mean that folder was written twice.
    QCOMPARE(html.count(QStringLiteral("<DL><p>")), 3);
    QCOMPARE(html.count(QStringLiteral("</DL><p>")), 3);
}

void TestBookmarksHtml::writesNestedFolders_data()
{
    QTest::addColumn<QStringList>("groups"); // the folder of bookmark i, whose address is http://i/
    QTest::addColumn<QStringList>("headings");
    QTest::addColumn<QStringList>("readBack");
    const QStringList barWork{QStringLiteral("书签栏"), QStringLiteral("书签栏/工作")};
    QTest::newRow("a group and its subgroup share its folder")
        << barWork << QStringList{QStringLiteral("书签栏"), QStringLiteral("工作")} << barWork;
    // The outer folder has to be written for its subfolder's sake before it has a bookmark of its
    // own, and the later bookmark must then join it instead of starting a second one.
    QTest::newRow("the subgroup first")
        << QStringList{QStringLiteral("书签栏/工作"), QStringLiteral("书签栏")}
        << QStringList{QStringLiteral("书签栏"), QStringLiteral("工作")}
        << QStringList{QStringLiteral("书签栏/工作"), QStringLiteral("书签栏")};
    const QStringList tree{QStringLiteral("a/b/c"), QStringLiteral("a/d"), QString(), QStringLiteral("e"),
                           QStringLiteral("a/b")};
    // Bookmark 4, of a/b, joins the b that bookmark 0 brought into being. It therefore comes back
    // second, after the subfolder c and before a/d, although it was last in the input.
    QTest::newRow("a tree, with a bookmark at the top")
        << tree << QStringList{"a", "b", "c", "d", "e"} << QStringList{"a/b/c", "a/b", "a/d", QString(), "e"};
    // Leading, doubled and trailing slashes make no unnamed folders: "/x//y/" gives two headings
    // and is read back as "x/y".
    QTest::newRow("empty parts left out") << QStringList{QStringLiteral("/x//y/")} << QStringList{"x", "y"}
                                          << QStringList{QStringLiteral("x/y")};
}

void TestBookmarksHtml::writesNestedFolders()
{
    QFETCH(QStringList, groups);
    QFETCH(QStringList, headings);
    QFETCH(QStringList, readBack);
    QList<Bookmark> bookmarks;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        // The address doubles as the title and carries the index, which tells the bookmarks apart
        // in the written file.
        const QString url = QStringLiteral("http://%1/").arg(i);
        bookmarks.append({groups.at(i), url, url, QString(), QString()});
    }
    const QByteArray html = bookmarksToHtml(bookmarks);
    // Collects the headings in file order, so a folder written twice or in the wrong place changes
    // the list.
    static const QRegularExpression heading(QStringLiteral("<H3>([^<]*)</H3>"));
    QStringList written;
    for (const QRegularExpressionMatch &m : heading.globalMatch(QString::fromUtf8(html)))
        written << m.captured(1);
    QCOMPARE(written, headings);
    // The bookmarks have an empty date, for which the attribute must be left out and not written
    // empty.
    QVERIFY(!html.contains("ADD_DATE"));
    QCOMPARE(folders(readBookmarksHtml(html).bookmarks), readBack);
}

void TestBookmarksHtml::deepFolders_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("closeTo");
    QTest::addColumn<QStringList>("expected"); // the folders of deep, back and top
    QTest::addColumn<int>("deepFolders");
    const QStringList levels = oneCharNames(150);
    // The 50 innermost folders are over the limit, and "deep" is put in the last folder kept.
    // Their closing tags still have to be matched: a hundred folders close before "back", so
    // taking each close off the kept path would leave it empty instead of 50 levels long.
    QTest::newRow("150 levels") << levels << 50
                                << QStringList{levels.mid(0, kMaxFolderDepth).join('/'),
                                               levels.mid(0, 50).join('/'), QString()}
                                << 50;
    // Exactly 100 levels are still kept whole, so nothing is counted as too deep.
    QTest::newRow("100 levels") << levels.mid(0, 100) << 1
                                << QStringList{levels.mid(0, 100).join('/'), levels.at(0), QString()}
                                << 0;
    const QString longName(200, QChar(0x957F)); // 长
    // The second name would make the path 200 + 1 + 200 = 401 characters. It is cut to 255, which
    // leaves 54 of that name and nothing of the third. Cutting does not count as too deep, and
    // "back" must get the outer name whole again.
    QTest::newRow("long names") << QStringList{longName, longName, longName} << 1
                                << QStringList{longName + '/' + longName.left(54), longName, QString()} << 0;
    const QString a(254, QLatin1Char('a'));
    // The path would be 254 + 1 + 1 = 256 characters. A cut at 255 ends just after the slash, and
    // the slash has to go too, or the path would end in an empty part.
    QTest::newRow("cut after a part")
        << QStringList{a, QStringLiteral("b")} << 1 << QStringList{a, a, QString()} << 0;
    // Each of these characters takes two UTF-16 units, 400 in all. A cut at 255 would keep half of
    // the 128th, so 254 units are expected, which is 127 whole characters.
    QString smiles;
    for (int i = 0; i < 200; ++i)
        smiles += QStringLiteral("\U0001F600");
    QTest::newRow("cut inside a surrogate pair")
        << QStringList{smiles} << 1 << QStringList{smiles.left(254), smiles.left(254), QString()} << 0;
}

void TestBookmarksHtml::deepFolders()
{
    QFETCH(QStringList, names);
    QFETCH(int, closeTo);
    QFETCH(QStringList, expected);
    QFETCH(int, deepFolders);
    const BookmarkFile file = readBookmarksHtml(nestedFile(names, closeTo));
    QCOMPARE(folders(file.bookmarks), expected);
    QCOMPARE(file.deepFolders, deepFolders);
}

void TestBookmarksHtml::foldersAreShared()
{
    // Every bookmark of a folder holds the same path, not a copy of its own.
    const QByteArray html =
        "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><p><DT><H3>a</H3><DL><p>"
        "<DT><H3>b</H3><DL><p><DT><A HREF=\"http://1/\">1</A><DT><A HREF=\"http://2/\">2</A>"
        "</DL><p><DT><A HREF=\"http://3/\">3</A><DT><A HREF=\"http://4/\">4</A></DL></DL>";
    const QList<Bookmark> read = readBookmarksHtml(html).bookmarks;
    QCOMPARE(folders(read), (QStringList{"a/b", "a/b", "a", "a"}));
    // Compares addresses, not texts. constData() does not detach, so equal pointers mean that both
    // strings share one buffer.
    QCOMPARE(read.at(0).folder.constData(), read.at(1).folder.constData());
    QCOMPARE(read.at(2).folder.constData(), read.at(3).folder.constData());
}

void TestBookmarksHtml::entities_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Names are matched whatever their case, as &QUOT; shows.
    QTest::newRow("named") << "&lt;a&gt; &amp;&QUOT;&apos;&nbsp;"
                           << "<a> &\"' ";
    // Decimal and hexadecimal, with a small or a capital x. The last number lies above U+FFFF and
    // becomes a surrogate pair.
    QTest::newRow("numbers") << "&#65;&#x42;&#X43;&#x1F600;" << QStringLiteral("ABC\U0001F600");
    // Zero, a number above U+10FFFF and lone surrogates stay as written. Decoded one by one, the
    // last two would join into U+10200, a character the file never named.
    QTest::newRow("outside the characters") << "&#0;&#x110000;&#xD800;&#xDE00;"
                                            << "&#0;&#x110000;&#xD800;&#xDE00;";
    QTest::newRow("many & without ;") << "a && b &&& c &"
                                      << "a && b &&& c &";
    // The first three & stand for themselves and the fourth begins the reference: 3 + 1 + the last
    // one makes five.
    QTest::newRow("a reference after a run of &") << "&&&&amp;&"
                                                  << "&&&&&";
    // The long run is left as text, but the search must go on behind it, so the &amp; that follows
    // is still decoded.
    QTest::newRow("; too far away") << "&abcdefghijk;&amp;"
                                    << "&abcdefghijk;&";
    QTest::newRow("unknown name") << "&copy;&;"
                                  << "&copy;&;";
}

void TestBookmarksHtml::entities()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The same text goes into the title and the description, so both must be decoded alike. The x
    // keeps the title from being made of the tested text alone.
    const QByteArray html = "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><p><DT><A HREF=\"http://x/\">x" +
                            text.toUtf8() + "</A><DD>" + text.toUtf8() + "</DL>";
    const QList<Bookmark> read = readBookmarksHtml(html).bookmarks;
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.at(0).title, QLatin1Char('x') + expected);
    QCOMPARE(read.at(0).description, expected);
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
    // The declaration is believed and the bytes are then found not to fit it. The reader must
    // refuse them instead of returning damaged text.
    QTest::newRow("GBK bytes said to be UTF-8") << gbk->fromUnicode(page.arg(QStringLiteral("UTF-8")))
                                                << QStringLiteral("书签文件的文字不是 UTF-8 编码");
    // The message gives the charset's name in capitals, however the file spells it.
    QTest::newRow("unknown charset") << page.arg(QStringLiteral("x-nosuch")).toUtf8()
                                     << QStringLiteral("书签文件声明了不认识的字符集“X-NOSUCH”");
}

void TestBookmarksHtml::charsets()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    try {
        const BookmarkFile file = readBookmarksHtml(bytes);
        // Reached only if nothing was thrown, so a row that expects an error fails here. A row
        // that expects none fails in the handler if the reader throws, as the message is compared
        // with an empty text.
        QVERIFY2(error.isEmpty(), "no error");
        // value(0) gives an empty bookmark for an empty list, so the comparison fails where at(0)
        // would stop the run.
        QCOMPARE(file.bookmarks.value(0).title, QStringLiteral("中文"));
    } catch (const DataError &e) {
        QCOMPARE(e.message(), error);
    }
}

void TestBookmarksHtml::rejectsOtherFiles()
{
    // A web page, a vCard and no bytes at all: each must throw, not come back as an empty list of
    // bookmarks.
    for (const QByteArray &bytes : {fixture(QStringLiteral("broken_not_bookmarks.html")),
                                    fixture(QStringLiteral("rfc2426_example.vcf")), QByteArray()}) {
        QVERIFY_THROWS_EXCEPTION(DataError, readBookmarksHtml(bytes));
    }
}

// Runs without a GUI application, so nothing tested here may need widgets.
QTEST_GUILESS_MAIN(TestBookmarksHtml)
#include "tst_bookmarks_html.moc"
