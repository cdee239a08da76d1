/*
 * Checks how a note becomes a text file: firstLine() cuts the first line from a text, and
 * writeTipsFile() writes a text to a file named after a title and returns its path. The file tests
 * work in temporary directories and compare raw bytes and directory listings, so wrong line
 * breaks, a wrong encoding or stray files show up.
 */
#include "data/data_error.h"
#include "tools/tips_tools.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>

class TestTipsTools : public QObject {
    Q_OBJECT

private slots:
    void firstLineOfText_data();
    void firstLineOfText();
    void fileBytes_data();
    void fileBytes();
    void emptyTitle();
    void replacesExistingFile();
    void localeEncoding();
    void unsafeTitles_data();
    void unsafeTitles();
    void workingFolderWhenNoFolderGiven();
};

// Opens without the Text flag, which could turn CR LF into LF and hide what was written. The
// <missing> marker tells an absent file from an empty one.
static QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

// Lists folders as well as files, at all depths. Hidden entries are included because an empty
// title gives .txt, hidden on Unix.
static QStringList entriesUnder(const QString &root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(root).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

// The break itself is not part of the line, so a text starting with CR LF gives an empty first
// line. Blanks at both ends stay.
void TestTipsTools::firstLineOfText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::newRow("one line") << "abc"
                              << "abc";
    QTest::newRow("CR LF") << "first\r\nsecond"
                           << "first";
    QTest::newRow("LF") << "first\nsecond"
                        << "first";
    QTest::newRow("paragraph separator") << QStringLiteral("first\u2029second") << "first";
    QTest::newRow("starts with a break") << "\r\nsecond"
                                         << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("blanks kept") << "  a b  \nc"
                                 << "  a b  ";
}

void TestTipsTools::firstLineOfText()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    QCOMPARE(firstLine(text), line);
}

void TestTipsTools::fileBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("LF becomes CR LF") << "a\nb\nc" << QByteArray("a\r\nb\r\nc");
    QTest::newRow("CR LF kept, not doubled") << "a\r\nb" << QByteArray("a\r\nb");
    QTest::newRow("lone CR") << "a\rb" << QByteArray("a\r\nb");
    QTest::newRow("final break kept, none added") << "a\n" << QByteArray("a\r\n");
    QTest::newRow("blank lines") << "\n\na" << QByteArray("\r\n\r\na");
    QTest::newRow("empty text, empty file") << "" << QByteArray();
    QTest::newRow("no byte-order mark") << QStringLiteral("中文") << QByteArray("\xe4\xb8\xad\xe6\x96\x87");
}

// Contents are written in the locale's encoding, so the rows are skipped unless that is UTF-8. 中文
// then takes six bytes, three per character, with no byte-order mark before them.
void TestTipsTools::fileBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    if (QTextCodec::codecForLocale()->mibEnum() != 106)
        QSKIP("the expected bytes are UTF-8, the locale's encoding in the test run");
    QTemporaryDir dir;
    const QString path = writeTipsFile(dir.path(), QStringLiteral("abc"), text);
    QCOMPARE(path, dir.filePath(QStringLiteral("abc.txt")));
    QCOMPARE(readAll(path), bytes);
}

void TestTipsTools::emptyTitle()
{
    QTemporaryDir dir;
    writeTipsFile(dir.path(), QString(), QStringLiteral("x"));
    QCOMPARE(entriesUnder(dir.path()), QStringList{QStringLiteral(".txt")});
    QCOMPARE(readAll(dir.filePath(QStringLiteral(".txt"))), QByteArray("x"));
}

// The second text is shorter on purpose: if the file were not cut down, the tail of the first
// would remain. The listing also shows that no temporary or backup file is left.
void TestTipsTools::replacesExistingFile()
{
    QTemporaryDir dir;
    writeTipsFile(dir.path(), QStringLiteral("abc"),
                  QStringLiteral("a much longer first version\nof the note"));
    writeTipsFile(dir.path(), QStringLiteral("abc"), QStringLiteral("short"));
    QCOMPARE(readAll(dir.filePath(QStringLiteral("abc.txt"))), QByteArray("short"));
    QCOMPARE(entriesUnder(dir.path()), QStringList{QStringLiteral("abc.txt")});
}

// The locale codec is shared by the whole process, so it is put back before the comparison, which
// returns early on failure. Exceptions are swallowed for the same reason: path then stays empty,
// readAll() gives <missing> and the comparison fails.
void TestTipsTools::localeEncoding()
{
    QTextCodec *original = QTextCodec::codecForLocale();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("GBK"));
    QTemporaryDir dir;
    QString path;
    try {
        path = writeTipsFile(dir.path(), QStringLiteral("笔记"), QStringLiteral("中文\n文"));
    } catch (...) {
    }
    QTextCodec::setCodecForLocale(original);
    // The file name is the system's business; the contents are GBK.
    QCOMPARE(readAll(path), QByteArray("\xd6\xd0\xce\xc4\r\n\xce\xc4"));
}

void TestTipsTools::unsafeTitles_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("../evil") << "../evil";
    QTest::newRow("a/b") << "a/b";
    QTest::newRow("a:b") << "a:b";
    QTest::newRow("question mark") << "why?";
    QTest::newRow("quote") << "say \"hi\"";
    QTest::newRow("pipe") << "a|b";
    QTest::newRow("star") << "a*";
    QTest::newRow("angle brackets") << "<x>";
    QTest::newRow("backslash") << "..\\evil";
    QTest::newRow("line break") << "a\nb";
    QTest::newRow("device name") << "NUL";
}

void TestTipsTools::unsafeTitles()
{
    QFETCH(QString, title);
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(folder));
    QString message;
    try {
        writeTipsFile(folder, title, QStringLiteral("text"));
    } catch (const DataError &e) {
        message = e.message();
    }
    QVERIFY2(message.contains(title + QStringLiteral(".txt")), qPrintable(message));
    QCOMPARE(entriesUnder(root.path()), QStringList{QStringLiteral("work")});
}

// The current directory belongs to the whole process, so it is restored before the checks. The
// returned path is relative, abc.txt, and no longer leads to the file by then; the reading goes
// through dir instead.
void TestTipsTools::workingFolderWhenNoFolderGiven()
{
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const QString path = writeTipsFile(QString(), QStringLiteral("abc"), QStringLiteral("x"));
    QDir::setCurrent(before);
    QCOMPARE(path, QStringLiteral("abc.txt"));
    QCOMPARE(readAll(dir.filePath(QStringLiteral("abc.txt"))), QByteArray("x"));
}

QTEST_GUILESS_MAIN(TestTipsTools)
#include "tst_tips_tools.moc"
