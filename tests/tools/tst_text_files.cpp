/*
 * Checks the helpers for writing text files through tables of inputs and expected results.
 * isSafeFileName() judges a bare name, safeFilePath() joins such a name to a folder or throws
 * DataError, and withCrLf() brings line breaks to CR LF. They are plain functions on strings, so
 * no test touches the disk or needs a window.
 */
#include "data/data_error.h"
#include "tools/text_files.h"

#include <QTest>

class TestTextFiles : public QObject {
    Q_OBJECT

private slots:
    void safeNames_data();
    void safeNames();
    void joinsFolderAndName_data();
    void joinsFolderAndName();
    void lineBreaks_data();
    void lineBreaks();
};

// The names . and .. are refused as a whole, while .url and ...url pass. Device names count
// regardless of case and with an extension, so con.url is refused, but console.txt passes because
// the part before the dot must match completely. COM9 is a device and COM0 is not.
void TestTextFiles::safeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("plain") << "abc.txt" << true;
    QTest::newRow("Chinese") << QStringLiteral("新浪网.url") << true;
    QTest::newRow("only an extension") << ".url" << true;
    QTest::newRow("dots before the extension") << "...url" << true;
    QTest::newRow("blanks") << " a b .txt" << true;
    QTest::newRow("brackets and such") << "a [1] (2) & #3 %.txt" << true;
    QTest::newRow("device name inside a longer name") << "console.txt" << true;
    QTest::newRow("COM0 is no device") << "COM0.txt" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow(".") << "." << false;
    QTest::newRow("..") << ".." << false;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("parent") << "../x" << false;
    QTest::newRow("backslash") << "a\\b" << false;
    QTest::newRow("colon") << "a:b" << false;
    QTest::newRow("less") << "a<b" << false;
    QTest::newRow("greater") << "a>b" << false;
    QTest::newRow("quote") << "a\"b" << false;
    QTest::newRow("pipe") << "a|b" << false;
    QTest::newRow("question") << "a?b" << false;
    QTest::newRow("star") << "a*b" << false;
    QTest::newRow("tab") << "a\tb" << false;
    // Built from pieces because a NUL inside a plain literal would end the string when converted
    // from const char *, leaving just a.
    QTest::newRow("NUL character") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << false;
    QTest::newRow("DEL character") << "a\x7f" << false;
    QTest::newRow("CON") << "CON" << false;
    QTest::newRow("con with extension") << "con.url" << false;
    QTest::newRow("lpt1") << "Lpt1.txt" << false;
    QTest::newRow("COM9") << "COM9" << false;
}

void TestTextFiles::safeNames()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(isSafeFileName(name), safe);
}

// A separator is added just where the folder lacks one, and a final backslash counts as one. An
// empty folder must give the bare name: a slash in front would turn a.txt in the working folder
// into /a.txt in the root.
void TestTextFiles::joinsFolderAndName_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path"); // empty: refused
    QTest::newRow("folder with separator") << "/fav/3/"
                                           << "a.url"
                                           << "/fav/3/a.url";
    QTest::newRow("folder without separator") << "/work"
                                              << "a.txt"
                                              << "/work/a.txt";
    QTest::newRow("Windows separator kept") << "C:\\fav\\"
                                            << "a.url"
                                            << "C:\\fav\\a.url";
    QTest::newRow("working folder") << ""
                                    << "a.txt"
                                    << "a.txt";
    QTest::newRow("refused") << "/work"
                             << "../a.txt"
                             << "";
}

void TestTextFiles::joinsFolderAndName()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, path);
    // The expected message holds the joined path as given, with .. not resolved. It is written out
    // for the single refused row, so another refused row needs its own text here. what() must
    // carry the same message in UTF-8, which fromStdString() decodes.
    if (path.isEmpty()) {
        try {
            safeFilePath(folder, name);
            QFAIL("no error");
        } catch (const DataError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("/work/../a.txt")), qPrintable(e.message()));
            QCOMPARE(QString::fromStdString(e.what()), e.message());
        }
        return;
    }
    QCOMPARE(safeFilePath(folder, name), path);
}

// CR LF counts as one break and is not doubled. In LF CR the LF is one break and the CR, with no
// LF after it, is another, which gives two CR LF pairs. A final break is kept, and none is added
// to abc.
void TestTextFiles::lineBreaks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("crlf");
    QTest::newRow("none") << "abc"
                          << "abc";
    QTest::newRow("LF") << "a\nb"
                        << "a\r\nb";
    QTest::newRow("CR LF") << "a\r\nb"
                           << "a\r\nb";
    QTest::newRow("CR") << "a\rb"
                        << "a\r\nb";
    QTest::newRow("LF CR is two breaks") << "a\n\rb"
                                         << "a\r\n\r\nb";
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << "a\r\nb";
    QTest::newRow("trailing") << "a\n"
                              << "a\r\n";
}

void TestTextFiles::lineBreaks()
{
    QFETCH(QString, text);
    QFETCH(QString, crlf);
    QCOMPARE(withCrLf(text), crlf);
}

QTEST_GUILESS_MAIN(TestTextFiles)
#include "tst_text_files.moc"
