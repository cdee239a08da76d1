// The commands' boundary: whatever a command throws ends it with a message in Chinese,
// never in the event loop.
#include "common/background_wait.h"
#include "common/run_command.h"
#include "data/data_error.h"
#include "support/window_test_support.h"

#include <QApplication>
#include <QProgressDialog>
#include <QTest>
#include <functional>
#include <new>
#include <stdexcept>

class TestRunCommand : public QObject {
    Q_OBJECT

private slots:
    void everyExceptionBecomesAMessage_data();
    void everyExceptionBecomesAMessage();
    void aCommandThatEndsShowsNothing();
    void backgroundWorksExceptionBecomesAMessage_data();
    void backgroundWorksExceptionBecomesAMessage();
};

// A DataError shows its own text. Another standard exception gets a fixed sentence with its what()
// in brackets, and a thrown int, which has no what(), the same sentence without them. bad_alloc is
// a std::exception too, so its own sentence appears only if it is told apart before the general
// case.
void TestRunCommand::everyExceptionBecomesAMessage_data()
{
    QTest::addColumn<std::function<void()>>("command");
    QTest::addColumn<QString>("message");
    QTest::newRow("data error") << std::function<void()>([] { throw DataError(QStringLiteral("保存失败")); })
                                << QStringLiteral("保存失败");
    QTest::newRow("out of memory") << std::function<void()>([] { throw std::bad_alloc(); })
                                   << QStringLiteral("内存不足，这个操作没有完成。");
    QTest::newRow("a library's error")
        << std::function<void()>([] { throw std::length_error("vector::_M_realloc_insert"); })
        << QStringLiteral("程序出了意外的错误，这个操作没有完成（vector::_M_realloc_insert）。");
    QTest::newRow("anything else") << std::function<void()>([] { throw 42; })
                                   << QStringLiteral("程序出了意外的错误，这个操作没有完成。");
}

void TestRunCommand::everyExceptionBecomesAMessage()
{
    QFETCH(std::function<void()>, command);
    QFETCH(QString, message);
    MessageBoxAnswerer boxes(QMessageBox::Ok, MessageBoxAnswerer::Note::TitleAndText);
    // Starts as true, so the check below passes only if runCommand itself returned false.
    bool ran = true;
    try {
        ran = runCommand(nullptr, command);
    } catch (...) {
        QFAIL("the exception left runCommand");
    }
    QVERIFY(!ran);
    // The answerer notes each box as title and text joined by a bar. Comparing with a list of one
    // also shows that no second box came up.
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("信息|") + message});
    QVERIFY(boxes.allInformation(QStringLiteral("信息")));
}

void TestRunCommand::aCommandThatEndsShowsNothing()
{
    MessageBoxAnswerer boxes;
    bool done = false;
    QVERIFY(runCommand(nullptr, [&] { done = true; }));
    QVERIFY(done);
    QVERIFY(boxes.texts.isEmpty());
}

void TestRunCommand::backgroundWorksExceptionBecomesAMessage_data()
{
    everyExceptionBecomesAMessage_data();
}

void TestRunCommand::backgroundWorksExceptionBecomesAMessage()
{
    // Whatever background work throws comes back on the window's thread, where the
    // command that handles it says it, both from a delivery and from a modal wait.
    QFETCH(std::function<void()>, command);
    QFETCH(QString, message);
    MessageBoxAnswerer boxes(QMessageBox::Ok, MessageBoxAnswerer::Note::TitleAndText);
    // Captures the command by copy, because the work runs it on another thread. The flag it is
    // handed is not used.
    const auto failing = [command](const std::atomic<bool> &) { command(); };

    QWidget receiver;
    BackgroundWork<void> work(QStringLiteral("failing"));
    // Empty until the result has been delivered, which tells "not yet" from a command that
    // returned false. QTRY_VERIFY keeps the event loop turning meanwhile.
    std::optional<bool> ran;
    work.start(failing, &receiver,
               [&](BackgroundResult<void> result) { ran = runCommand(&receiver, [&] { result.get(); }); });
    QTRY_VERIFY(ran.has_value());
    QVERIFY(!*ran);

    QProgressDialog dialog(QStringLiteral("正在读取"), QString(), 0, 0);
    try {
        ran =
            runCommand(nullptr, [&] { waitWithProgress<void>(dialog, QStringLiteral("failing"), failing); });
    } catch (...) {
        QFAIL("the exception left runCommand");
    }
    QVERIFY(!*ran);
    // Two equal texts, one from the delivery and one from the modal wait.
    QCOMPARE(boxes.texts, QStringList(2, QStringLiteral("信息|") + message));
}

QTEST_MAIN(TestRunCommand)
#include "tst_run_command.moc"
