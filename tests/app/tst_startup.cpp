#include "app/app_settings.h"
#include "app/startup_ui.h"
#include "data/database.h"
#include "support/sample_data.h"
#include "support/test_support.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

// The program's start and end on a given data file, with its event loop.

namespace {

QByteArray hashOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Notes every message box that becomes the active modal widget and answers it; a main
// window that shows although it should not is closed, so the event loop always ends.
class BoxWatcher : public QObject {
public:
    BoxWatcher()
    {
        connect(&m_timer, &QTimer::timeout, this, &BoxWatcher::look);
        m_timer.start(10);
    }
    QStringList texts;
    QStringList titles;
    bool windowShown = false;

private:
    void look()
    {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            texts << box->text();
            titles << box->windowTitle();
            box->accept();
        }
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == "Form_qvr" && w->isVisible()) {
                windowShown = true;
                w->close();
            }
        }
    }
    QTimer m_timer;
};

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void unreadableDataFile_data();
    void unreadableDataFile();
    void startShowsWindowAndClosingSaves();
};

void TestStartup::unreadableDataFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("password"); // of the data file written, when not content

    QByteArray noise(8192, '\0');
    QRandomGenerator random(20240506);
    for (char &c : noise)
        c = char(random.bounded(256));
    QTest::newRow("random bytes") << noise << QString();
    QTest::newRow("empty file") << QByteArray() << QString();
    QTest::newRow("another password") << QByteArray() << "not the program's";
}

void TestStartup::unreadableDataFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, password);
    TestDir dir;
    const QString path = dir.dataFile();
    if (password.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    } else {
        Database other;
        other.open(path, password);
    }
    const QByteArray before = hashOf(path);
    const qint64 sizeBefore = QFileInfo(path).size();

    BoxWatcher watcher;
    const int result = runProgram(*qApp, path);

    QCOMPARE(result, 1);
    QCOMPARE(watcher.texts.size(), 1);
    QCOMPARE(watcher.titles.first(), QStringLiteral("信息"));
    QVERIFY2(watcher.texts.first().contains(path), qPrintable(watcher.texts.first()));
    // A reason follows the path.
    QVERIFY2(watcher.texts.first().size() > path.size() + 12, qPrintable(watcher.texts.first()));
    QVERIFY(!watcher.windowShown);
    QCOMPARE(hashOf(path), before);
    QCOMPARE(QFileInfo(path).size(), sizeBefore);
    QCOMPARE(QApplication::applicationDisplayName(), QStringLiteral("DunmoQelvar 2.0"));
}

void TestStartup::startShowsWindowAndClosingSaves()
{
    TestDir dir;
    writeSampleDataFile(dir.dataFile());

    // Once the window shows (no password is set), go to the Tips page and leave by 退出.
    bool shown = false;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *window = qobject_cast<TForm_qvr *>(w);
            if (!window || !window->isVisible() || shown)
                continue;
            shown = true;
            window->findChild<QTabWidget *>("Page")->setCurrentIndex(2);
            window->findChild<QPushButton *>("Button_tch")->click();
        }
    });
    timer.start(10);
    const int result = runProgram(*qApp, dir.dataFile());

    QCOMPARE(result, 0);
    QVERIFY(shown);
    Database db;
    db.open(dir.dataFile(), AppSettings(dir.dataFile()).dataFilePassword());
    QCOMPARE(db.scalar("SELECT 活动窗口 FROM 初始化").toInt(), 2);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
