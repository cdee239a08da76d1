/*
 * Tests the export of site entries as .url files, from finding the favourites folder in the
 * settings to the bytes on disk. planFavoritesExport and favoritesShortcutFor turn entries into
 * ShortcutTarget values without writing, writeFavoritesShortcut writes one target, and
 * writeInternetShortcut is also tested on its own. Names that cannot be used and writes that fail
 * arrive as DataError, whose message must name the file or folder concerned. Tests that write
 * files do so in temporary directories and then compare contents and file lists, so leftovers show
 * up. Two tests change process-wide state, the locale codec and the file-size limit, and put it
 * back before their checks.
 */
#include "app/app_settings.h"
#include "data/data_error.h"
#include "support/test_support.h"
#include "tools/favorites.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>

#include <csignal>
#include <sys/resource.h>

using Plan = QList<ShortcutTarget>;
using Sites = QList<SiteEntry>;
// QTest::addColumn and QFETCH pass values through the meta-type system, so the list type has to be
// declared before plan_data uses it as a column.
Q_DECLARE_METATYPE(Sites)

class TestFavorites : public QObject {
    Q_OBJECT

private slots:
    void favoritesFolderFromSettings_data();
    void favoritesFolderFromSettings();
    void defaultFavoritesFolder();
    void shortcutFile_data();
    void shortcutFile();
    void shortcutInLocaleEncoding();
    void shortcutReplacesInOneStep();
    void plan_data();
    void plan();
    void namingFollowsTheSelector();
    void unsafeNamesWriteNothing_data();
    void unsafeNamesWriteNothing();
    void exportCreatesOneFolderLevel();
    void exportIntoMissingFavoritesFolderFails();
};

// A file that cannot be opened gives the text "<missing>" instead of empty bytes, so a comparison
// can tell an absent file from an empty one and the failure output shows which it was.
static QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

// WriteOnly truncates an existing file. The QFile destructor flushes and closes it, so the bytes
// can be read by other code once the helper returns.
static void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Paths come back relative to root and sorted, because QDirIterator promises no order. Hidden
// files are included so that a leftover temporary file with a leading dot is seen. Folders are not
// listed; a test that cares about an empty folder has to look for it separately, as
// unsafeNamesWriteNothing does.
static QStringList filesUnder(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

void TestFavorites::favoritesFolderFromSettings_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("folder");
    QTest::newRow("with separator") << "/data/fav/"
                                    << "/data/fav/";
    QTest::newRow("separator added") << "/data/fav"
                                     << "/data/fav/";
    // No separator is added to an empty setting: "/" would mean the root of the file system, while
    // "" keeps later paths relative to the working folder.
    QTest::newRow("empty means the working folder") << ""
                                                    << "";
}

void TestFavorites::favoritesFolderFromSettings()
{
    QFETCH(QString, setting);
    QFETCH(QString, folder);
    TestDir dir;
    AppSettings settings(dir.dataFile());
    {
        QSettings ini(settings.fileName(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("favorites/folder"), setting);
    }
    QCOMPARE(shcj_lujing(settings), folder);
}

// Nothing has been stored under favorites/folder here, so the result is the fallback below the
// home directory, already with its final separator.
void TestFavorites::defaultFavoritesFolder()
{
    TestDir dir;
    QCOMPARE(shcj_lujing(AppSettings(dir.dataFile())), QDir::homePath() + QStringLiteral("/Favorites/"));
}

void TestFavorites::shortcutFile_data()
{
    QTest::addColumn<QByteArray>("before"); // empty: no file yet
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("new file") << QByteArray() << "www.example.com"
                              << QByteArray("[InternetShortcut]\r\nURL=www.example.com\r\n");
    // Of all these lines just the URL entry inside [InternetShortcut] may change. BASEURL in
    // [DEFAULT] keeps the old address, and keys and sections that the writer does not use itself
    // must survive in place.
    QTest::newRow("browser entries kept")
        << QByteArray(
               "[DEFAULT]\r\nBASEURL=http://old.example/\r\n[InternetShortcut]\r\nURL=http://old.example/\r\n"
               "IDList=\r\nIconFile=http://old.example/favicon.ico\r\nIconIndex=1\r\n"
               "[{000214A0-0000-0000-C000-000000000046}]\r\nProp3=19,2\r\n")
        << "http://new.example/"
        << QByteArray(
               "[DEFAULT]\r\nBASEURL=http://old.example/\r\n[InternetShortcut]\r\nURL=http://new.example/\r\n"
               "IDList=\r\nIconFile=http://old.example/favicon.ico\r\nIconIndex=1\r\n"
               "[{000214A0-0000-0000-C000-000000000046}]\r\nProp3=19,2\r\n");
    QTest::newRow("same url again") << QByteArray("[InternetShortcut]\r\nURL=a\r\nIconIndex=1\r\n") << "a"
                                    << QByteArray("[InternetShortcut]\r\nURL=a\r\nIconIndex=1\r\n");
    QTest::newRow("LF line ends become CR LF")
        << QByteArray("[InternetShortcut]\nURL=old\nHotKey=0\n") << "new"
        << QByteArray("[InternetShortcut]\r\nURL=new\r\nHotKey=0\r\n");
    QTest::newRow("no final line break") << QByteArray("[InternetShortcut]\r\nURL=old") << "new"
                                         << QByteArray("[InternetShortcut]\r\nURL=new\r\n");
    // The matched entry is replaced as a whole line, so " url = old" turns into "URL=new" without
    // its blanks. The section header is only searched for and keeps its spelling.
    QTest::newRow("key and section compared without case")
        << QByteArray("[internetshortcut]\r\n url = old\r\n") << "new"
        << QByteArray("[internetshortcut]\r\nURL=new\r\n");
    // The new entry goes after the last entry of its section and before the blank line that
    // follows. The URL key under [Other] belongs to a different section and must not be taken for
    // the one to replace.
    QTest::newRow("key added to its section")
        << QByteArray("[InternetShortcut]\r\nIconIndex=0\r\n\r\n[Other]\r\nURL=other\r\n") << "new"
        << QByteArray("[InternetShortcut]\r\nIconIndex=0\r\nURL=new\r\n\r\n[Other]\r\nURL=other\r\n");
    QTest::newRow("section added")
        << QByteArray("; a note\r\n[Other]\r\nURL=other\r\n") << "new"
        << QByteArray("; a note\r\n[Other]\r\nURL=other\r\n[InternetShortcut]\r\nURL=new\r\n");
    // CR and LF are dropped from the address and the rest is joined, which leaves one URL line. If
    // they were kept, "[Other]" would open a section of its own in the file.
    QTest::newRow("line breaks in the address cannot add lines")
        << QByteArray() << "http://a.example/\r\n[Other]\nx=1"
        << QByteArray("[InternetShortcut]\r\nURL=http://a.example/[Other]x=1\r\n");
    QTest::newRow("empty address") << QByteArray() << "" << QByteArray("[InternetShortcut]\r\nURL=\r\n");
}

void TestFavorites::shortcutFile()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, url);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("site.url"));
    // With empty bytes no file is made, so the writer has to create it; otherwise it has to merge
    // the address into what is there.
    if (!before.isEmpty())
        writeBytes(path, before);
    writeInternetShortcut(path, url);
    QCOMPARE(readAll(path), after);
    // The shortcut must be the one file in the directory, so a temporary file left by the writer
    // fails the row.
    QCOMPARE(filesUnder(dir.path()), QStringList{QStringLiteral("site.url")});
}

// The bytes of the address depend on the locale's codec: with GBK set, 例子 has to be written as C0
// FD D7 D3. The Name entry was already in GBK and must come out with the same bytes, not converted
// a second time.
void TestFavorites::shortcutInLocaleEncoding()
{
    QTextCodec *original = QTextCodec::codecForLocale();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("GBK"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("站点.url"));
    // 中文 in GBK, kept as it was.
    writeBytes(path, QByteArray("[InternetShortcut]\r\nURL=x\r\nName=\xd6\xd0\xce\xc4\r\n"));
    writeInternetShortcut(path, QStringLiteral("http://例子.example/中文"));
    // The codec applies to the whole process. It is restored before QCOMPARE, which returns from
    // the function on a mismatch and would otherwise leave GBK set for the tests that follow.
    QTextCodec::setCodecForLocale(original);
    QCOMPARE(readAll(path),
             QByteArray("[InternetShortcut]\r\nURL=http://\xc0\xfd\xd7\xd3.example/\xd6\xd0\xce\xc4\r\n"
                        "Name=\xd6\xd0\xce\xc4\r\n"));
}

void TestFavorites::shortcutReplacesInOneStep()
{
    // A write that fails half way (here: the file-size limit of the process, which holds
    // for root as well) leaves the old file whole and no temporary file behind, and the
    // error names the file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("site.url"));
    const QByteArray old("[InternetShortcut]\r\nURL=old\r\n");
    writeBytes(path, old);

    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // A write beyond RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. With the
    // signal ignored, the write returns an error instead, which the writer can turn into a
    // DataError.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, so the process may raise it again afterwards. The old file
    // has 29 bytes and fits; the new one would need 249: 20 for the section line, 4 for "URL=",
    // 223 for the address and 2 for the line end.
    small.rlim_cur = 64;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString message;
    try {
        writeInternetShortcut(path,
                              QStringLiteral("http://www.example.com/") + QString(200, QLatin1Char('x')));
    } catch (const DataError &e) {
        message = e.message();
    }
    // Limit and handler go back before the checks, since a failing check returns at once and later
    // writes of this process would then still stop at 64 bytes.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    // When nothing was thrown, message is still empty and this check fails, so a write that
    // wrongly succeeds is caught as well.
    QVERIFY2(message.contains(QDir::toNativeSeparators(path)), qPrintable(message));
    QCOMPARE(readAll(path), old);
    QCOMPARE(filesUnder(dir.path()), QStringList{QStringLiteral("site.url")});
}

// The flag is a QVariant so that a row can hold a bool, a number or no value at all, three cases
// that plan_data tells apart.
static SiteEntry site(const QString &name, const QString &url, const QVariant &flag, int group,
                      const QString &groupName = QString())
{
    return SiteEntry{name, url, flag, group, groupName};
}

// The file path is plain concatenation, so folder has to end with a separator: "/fav/3/" and
// "a.url" give "/fav/3/a.url".
static ShortcutTarget target(const QString &folder, const QString &file, const QString &url)
{
    return ShortcutTarget{folder, folder + file, url};
}

void TestFavorites::plan_data()
{
    QTest::addColumn<Sites>("sites");
    QTest::addColumn<QString>("favorites");
    QTest::addColumn<bool>("byName");
    QTest::addColumn<Plan>("plan");

    // Flags of true and 1 select an entry; false, 0 and a null QVariant leave it out. Of the six
    // entries three remain, in their input order. The last has no name, and its file is therefore
    // just ".url".
    const Sites mixed = {
        site(QStringLiteral("新浪"), QStringLiteral("www.sina.example"), true, 3, QStringLiteral("新闻")),
        site(QStringLiteral("off"), QStringLiteral("x"), false, 3, QStringLiteral("新闻")),
        site(QStringLiteral("null"), QStringLiteral("x"), QVariant(), 3, QStringLiteral("新闻")),
        site(QStringLiteral("stored as 1"), QStringLiteral("ftp://f.example"), 1, 12, QStringLiteral("工具")),
        site(QStringLiteral("stored as 0"), QStringLiteral("y"), 0, 12, QStringLiteral("工具")),
        site(QString(), QStringLiteral("z"), true, 0, QStringLiteral("未分组")),
    };
    QTest::newRow("by group number") << mixed << "/fav/" << false
                                     << Plan{target(QStringLiteral("/fav/3/"), QStringLiteral("新浪.url"),
                                                    QStringLiteral("www.sina.example")),
                                             target(QStringLiteral("/fav/12/"),
                                                    QStringLiteral("stored as 1.url"),
                                                    QStringLiteral("ftp://f.example")),
                                             target(QStringLiteral("/fav/0/"), QStringLiteral(".url"),
                                                    QStringLiteral("z"))};
    QTest::newRow("by group name") << mixed << "/fav/" << true
                                   << Plan{target(QStringLiteral("/fav/新闻/"), QStringLiteral("新浪.url"),
                                                  QStringLiteral("www.sina.example")),
                                           target(QStringLiteral("/fav/工具/"),
                                                  QStringLiteral("stored as 1.url"),
                                                  QStringLiteral("ftp://f.example")),
                                           target(QStringLiteral("/fav/未分组/"), QStringLiteral(".url"),
                                                  QStringLiteral("z"))};
    // The group name is null here, so even with naming by group name the folder is "7" and not an
    // empty path part.
    QTest::newRow("a group without a name falls back to its number")
        << Sites{site(QStringLiteral("a"), QStringLiteral("u"), true, 7)} << "/fav/" << true
        << Plan{target(QStringLiteral("/fav/7/"), QStringLiteral("a.url"), QStringLiteral("u"))};
    QTest::newRow("empty favourites path: the working folder")
        << Sites{site(QStringLiteral("a"), QStringLiteral("u"), true, 3)} << "" << false
        << Plan{target(QStringLiteral("3/"), QStringLiteral("a.url"), QStringLiteral("u"))};
    QTest::newRow("same name twice: both planned, the later wins when written")
        << Sites{site(QStringLiteral("a"), QStringLiteral("first"), true, 3),
                 site(QStringLiteral("a"), QStringLiteral("second"), true, 3)}
        << "/fav/" << false
        << Plan{target(QStringLiteral("/fav/3/"), QStringLiteral("a.url"), QStringLiteral("first")),
                target(QStringLiteral("/fav/3/"), QStringLiteral("a.url"), QStringLiteral("second"))};
    // The suffix is added before the name is judged: ".." becomes "...url", an ordinary file name
    // and no step to the parent folder.
    QTest::newRow("a name of dots stays in its folder")
        << Sites{site(QStringLiteral(".."), QStringLiteral("u"), true, 3)} << "/fav/" << false
        << Plan{target(QStringLiteral("/fav/3/"), QStringLiteral("...url"), QStringLiteral("u"))};
}

void TestFavorites::plan()
{
    QFETCH(Sites, sites);
    QFETCH(QString, favorites);
    QFETCH(bool, byName);
    QFETCH(Plan, plan);
    const auto naming = byName ? FavoritesFolderNaming::GroupName : FavoritesFolderNaming::GroupNumber;
    QCOMPARE(planFavoritesExport(sites, favorites, naming), plan);
}

// Only the text with its angle brackets selects folders by group name. The same word without them
// counts as an ordinary group, like 新闻, and gives numbered folders.
void TestFavorites::namingFollowsTheSelector()
{
    QCOMPARE(favoritesFolderNaming(QStringLiteral("<全部>")), FavoritesFolderNaming::GroupName);
    QCOMPARE(favoritesFolderNaming(QStringLiteral("全部")), FavoritesFolderNaming::GroupNumber);
    QCOMPARE(favoritesFolderNaming(QStringLiteral("新闻")), FavoritesFolderNaming::GroupNumber);
}

void TestFavorites::unsafeNamesWriteNothing_data()
{
    QTest::addColumn<QString>("siteName");
    QTest::addColumn<QString>("groupName"); // used as the folder when not empty
    // For a refused site name this is the file name with its .url suffix; for a refused group it
    // is the folder name alone.
    QTest::addColumn<QString>("named");     // what the message must name
    QTest::newRow("../x") << "../x"
                          << ""
                          << "../x.url";
    QTest::newRow("a/b") << "a/b"
                         << ""
                         << "a/b.url";
    QTest::newRow("backslash") << "a\\b"
                               << ""
                               << "a\\b.url";
    QTest::newRow("a:b") << "a:b"
                         << ""
                         << "a:b.url";
    QTest::newRow("question mark") << "what?"
                                   << ""
                                   << "what?.url";
    // Windows reserves this name for a device, with or without an extension, so "con.url" has to
    // be refused although other systems would accept it.
    QTest::newRow("device name") << "con"
                                 << ""
                                 << "con.url";
    QTest::newRow("line break") << "a\r\nb"
                                << ""
                                << "a\r\nb.url";
    QTest::newRow("group ..") << "a"
                              << ".."
                              << "..";
    QTest::newRow("group with a slash") << "a"
                                        << "x/../.."
                                        << "x/../..";
    QTest::newRow("group <全部>") << "a"
                                  << "<全部>"
                                  << "<全部>";
}

void TestFavorites::unsafeNamesWriteNothing()
{
    QFETCH(QString, siteName);
    QFETCH(QString, groupName);
    QFETCH(QString, named);
    QTemporaryDir root;
    const QString favorites = root.filePath(QStringLiteral("fav/"));
    QVERIFY(QDir().mkpath(favorites));
    // An empty groupName column selects folders by number, here "3", so the site name is the one
    // possible cause of refusal. Otherwise the site is the ordinary "a" and the group name is the
    // cause.
    const auto naming =
        groupName.isEmpty() ? FavoritesFolderNaming::GroupNumber : FavoritesFolderNaming::GroupName;
    const SiteEntry entry = site(siteName, QStringLiteral("http://x.example"), true, 3, groupName);

    QString message;
    // Either call may throw; the test accepts a refusal at both points as long as nothing reaches
    // the disk.
    try {
        // The handler's order: the target first, then the write.
        const auto t = favoritesShortcutFor(entry, favorites, naming);
        QVERIFY(t);
        writeFavoritesShortcut(*t);
    } catch (const DataError &e) {
        message = e.message();
    }
    QVERIFY2(message.contains(named), qPrintable(message));
    QCOMPARE(filesUnder(root.path()), QStringList());
    // filesUnder lists files only, so this looks for a group folder that might have been created
    // before the refusal.
    QCOMPARE(QDir(favorites).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());

    // Planning the whole list must throw too, so that one bad entry stops an export before its
    // first file is written.
    QVERIFY_THROWS_EXCEPTION(DataError, planFavoritesExport({entry}, favorites, naming));
}

void TestFavorites::exportCreatesOneFolderLevel()
{
    QTemporaryDir root;
    const QString favorites = root.filePath(QStringLiteral("fav/"));
    QVERIFY(QDir().mkpath(favorites));
    const Sites sites = {site(QStringLiteral("a"), QStringLiteral("www.a.example"), true, 3),
                         site(QStringLiteral("b"), QStringLiteral("first"), true, 4),
                         site(QStringLiteral("b"), QStringLiteral("second"), true, 4)};
    // The second round meets the folders and files of the first and must end with the same result.
    // Each plan has three targets but two paths: both "b" entries go to 4/b.url, and the one
    // written later, "second", stays.
    for (int round = 0; round < 2; ++round) {
        for (const ShortcutTarget &t :
             planFavoritesExport(sites, favorites, FavoritesFolderNaming::GroupNumber))
            writeFavoritesShortcut(t);
    }
    QCOMPARE(filesUnder(root.path()),
             (QStringList{QStringLiteral("fav/3/a.url"), QStringLiteral("fav/4/b.url")}));
    QCOMPARE(readAll(favorites + QStringLiteral("3/a.url")),
             QByteArray("[InternetShortcut]\r\nURL=www.a.example\r\n"));
    QCOMPARE(readAll(favorites + QStringLiteral("4/b.url")),
             QByteArray("[InternetShortcut]\r\nURL=second\r\n"));
}

// The writer may create the group folder but not the favourites folder above it. If that one is
// missing, the write fails, and "missing/" must still be absent afterwards.
void TestFavorites::exportIntoMissingFavoritesFolderFails()
{
    QTemporaryDir root;
    const QString favorites = root.filePath(QStringLiteral("missing/"));
    // Working out the target does not need the folder to exist, so an absent favourites folder
    // shows up as an error only at the write.
    const auto t = favoritesShortcutFor(site(QStringLiteral("a"), QStringLiteral("u"), true, 3), favorites,
                                        FavoritesFolderNaming::GroupNumber);
    QVERIFY(t);
    QString message;
    try {
        writeFavoritesShortcut(*t);
    } catch (const DataError &e) {
        message = e.message();
    }
    QVERIFY2(message.contains(QDir::toNativeSeparators(favorites + QStringLiteral("3/a.url"))),
             qPrintable(message));
    QVERIFY(!QFileInfo::exists(favorites));
}

// The tests need no window system, so they run with a QCoreApplication.
QTEST_GUILESS_MAIN(TestFavorites)
#include "tst_favorites.moc"
