#include "app/app_settings.h"
#include "app/paths.h"
#include "support/test_support.h"

#include <QFile>
#include <QtTest>

class TestPaths : public QObject {
    Q_OBJECT
private slots:
    void dataFileRule_data()
    {
        // The columns must be in the order in which the rows stream their values.
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("temp");
        QTest::newRow("windows exe") << "C:\\Apps\\pim.exe"
                                     << "C:\\Apps\\pim.dat"
                                     << "C:\\Apps\\pim.da_";
        QTest::newRow("tools folder") << "D:\\Tools\\pim.exe"
                                      << "D:\\Tools\\pim.dat"
                                      << "D:\\Tools\\pim.da_";
        QTest::newRow("no extension") << "/usr/bin/qelvar"
                                      << "/usr/bin/qelvar.dat"
                                      << "/usr/bin/qelvar.da_";
        // Only an ending of exactly three letters is replaced; with two or four the new ending is
        // added, so pim.sh becomes pim.sh.dat.
        QTest::newRow("two-letter extension") << "/opt/q/pim.sh"
                                              << "/opt/q/pim.sh.dat"
                                              << "/opt/q/pim.sh.da_";
        QTest::newRow("four-letter extension") << "/opt/q/pim.appx"
                                               << "/opt/q/pim.appx.dat"
                                               << "/opt/q/pim.appx.da_";
        // Dots in folder names do not count as the start of an ending.
        QTest::newRow("dotted folder, plain name") << "/home/a.b.c/qelvar"
                                                   << "/home/a.b.c/qelvar.dat"
                                                   << "/home/a.b.c/qelvar.da_";
        // A name that is nothing but an ending is kept whole, or no name would be left.
        QTest::newRow("hidden file") << "/home/u/.exe"
                                     << "/home/u/.exe.dat"
                                     << "/home/u/.exe.da_";
        QTest::newRow("chinese name") << "/程序/备忘.exe"
                                      << "/程序/备忘.dat"
                                      << "/程序/备忘.da_";
    }
    void dataFileRule()
    {
        QFETCH(QString, program);
        QFETCH(QString, data);
        QFETCH(QString, temp);
        QCOMPARE(paths::withEnding(program, QStringLiteral("dat")), data);
        // Derived from the data file's path, not the program's: pim.dat becomes pim.da_.
        QCOMPARE(paths::tempFilePath(data), temp);
    }

    void besideWritableProgram()
    {
        // The program file is not created; a writable folder is enough for the data file to go
        // beside it.
        TestDir dir;
        const QString program = dir.path(QStringLiteral("pim.exe"));
        QCOMPARE(paths::dataFilePath(program), dir.path(QStringLiteral("pim.dat")));
    }

    // Root can write into any folder, so the folder's check is stood in for.
    void userDataFolderWhenProgramFolderIsReadOnly()
    {
        // Moves the standard locations to test folders, away from the user's real ones. It stays
        // on for the rest of the process.
        QStandardPaths::setTestModeEnabled(true);
        QString asked;
        const QString result = paths::dataFilePath(QStringLiteral("/usr/bin/qelvar"), [&asked](const QString &folder) {
            asked = folder;
            return false;
        });
        // The question is about the program's folder, not the program file.
        QCOMPARE(asked, QStringLiteral("/usr/bin"));
        QCOMPARE(QFileInfo(result).fileName(), QStringLiteral("qelvar.dat"));
        QVERIFY(result.startsWith(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
    }

    void settingsDefaultsAndFile()
    {
        TestDir dir;
        const QString data = dir.dataFile();
        // Built before the ini file is written, so these are the defaults.
        AppSettings defaults(data);
        QCOMPARE(defaults.fileName(), dir.path(QStringLiteral("qelvar.ini")));
        QCOMPARE(defaults.dataFilePassword(), QStringLiteral("qplxtvoekranbucy"));
        QVERIFY(defaults.favoritesFolder().endsWith(QLatin1Char('/')));

        QFile ini(defaults.fileName());
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[data]\npassword=other\n[favorites]\nfolder=/tmp/fav\n");
        // Closing writes the buffered text out, so the settings built next can read it.
        ini.close();
        AppSettings custom(data);
        QCOMPARE(custom.dataFilePassword(), QStringLiteral("other"));
        // A missing slash at the end is added: /tmp/fav becomes /tmp/fav/, in line with the
        // default folder.
        QCOMPARE(custom.favoritesFolder(), QStringLiteral("/tmp/fav/"));
    }
};

// No widgets are used here, so the tests run without a display.
QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"
