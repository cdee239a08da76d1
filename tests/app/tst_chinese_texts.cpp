#include "startup/startup.h"
#include "support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QTest>

// Qt's own dialogs in Chinese: its translation, and the texts the program supplies where
// the translation lacks them.

class TestChineseTexts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installChineseTexts(); }

    void qtTexts_data()
    {
        QTest::addColumn<QByteArray>("context");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QString>("chinese");
        // From Qt's own translation.
        QTest::newRow("file dialog's open") << QByteArray("QFileDialog") << QByteArray("Look in:")
                                            << QStringLiteral("查找范围：");
        // Missing from it.
        QTest::newRow("folder") << QByteArray("QAbstractFileIconProvider") << QByteArray("Folder")
                                << QStringLiteral("文件夹");
        QTest::newRow("drive") << QByteArray("QAbstractFileIconProvider") << QByteArray("Drive")
                               << QStringLiteral("驱动器");
    }
    void qtTexts()
    {
        QFETCH(QByteArray, context);
        QFETCH(QByteArray, source);
        QFETCH(QString, chinese);
        QCOMPARE(QCoreApplication::translate(context.constData(), source.constData()), chinese);
    }

    // The file dialog's list names a folder's kind as the user reads it.
    void fileDialogListsFoldersInChinese()
    {
        TestDir dir;
        QVERIFY(QDir().mkpath(dir.path(QStringLiteral("资料"))));
        QFileSystemModel model;
        const QModelIndex root = model.setRootPath(dir.path(QString()));
        QTRY_COMPARE(model.rowCount(root), 1);
        const QModelIndex folder = model.index(0, 2, root);
        QCOMPARE(model.data(folder).toString(), QStringLiteral("文件夹"));
    }
};

QTEST_MAIN(TestChineseTexts)
#include "tst_chinese_texts.moc"
