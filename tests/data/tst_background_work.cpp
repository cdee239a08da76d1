// Background work: its result and its errors come back on the receiver's thread, it stops
// when asked and is waited for when it goes; and a connection stays on the thread that
// opened it.
#include "base/background_work.h"
#include "data/data_error.h"
#include "data/database.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSemaphore>
#include <QTest>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <thread>

namespace {

// First argument of the child run; main() compares it before any test starts, and the data file's
// path follows it.
const QString kChildSwitch = QStringLiteral("--use-a-connection-on-another-thread");

// Spins until cancelled; what the work of a cancellable step looks like.
int untilCancelled(const std::atomic<bool> &cancelled)
{
    // The flag is set from another thread, hence the atomic. The short sleep keeps the loop from
    // taking a whole core.
    while (!cancelled)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A value of its own, so a test can tell a cancelled run from a finished one.
    return -1;
}

// The child of the thread check's test: opens a data file on this thread, then uses the
// connection from background work, which the check must stop.
int useAConnectionOnAnotherThread(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Database db;
    // argv[2] exists because main() comes here only with exactly three arguments.
    db.open(QString::fromLocal8Bit(argv[2]), kSettingsKey);
    // On the thread that opened it, the connection answers.
    std::printf("owner read %d\n", db.scalar(QStringLiteral("SELECT count(*) FROM 备忘录")).toInt());
    // Output to a pipe is buffered, and a program that is stopped abruptly loses what is still in
    // the buffer; the parent needs this line to know that the owner's read worked.
    std::fflush(stdout);
    // The parent looks for this name in the error text, so the two must change together.
    BackgroundWork<int> intruder(QStringLiteral("intruder"));
    intruder.start([&db](const std::atomic<bool> &) {
        return db.scalar(QStringLiteral("SELECT count(*) FROM 备忘录")).toInt();
    });
    // Reached only if the read on the other thread was let through; the parent fails if it finds
    // this line.
    std::printf("intruder read %d\n", intruder.take());
    std::fflush(stdout);
    return 0;
}

} // namespace

// Deliveries come through the receiver's event queue, so the tests wait with QTRY_VERIFY or qWait,
// which run the event loop. A plain sleep would let none arrive.
class TestBackgroundWork : public QObject {
    Q_OBJECT

private slots:
    void resultArrivesOnTheReceiversThread();
    void exceptionArrives_data();
    void exceptionArrives();
    void cancelStopsTheWork();
    void destroyingTheWorkStopsAndWaitsForIt();
    void nothingArrivesAfterTheReceiverIsGone();
    void nothingArrivesAfterTheWorkIsGone();
    void theOwnerTakesTheResultInstead();
    void aConnectionUsedOnAnotherThreadStopsTheProgram();
};

void TestBackgroundWork::resultArrivesOnTheReceiversThread()
{
    QObject receiver;
    BackgroundWork<int> work(QStringLiteral("answer"));
    QThread *workThread = nullptr;
    QThread *deliveredOn = nullptr;
    std::optional<int> delivered;
    work.start(
        [&](const std::atomic<bool> &) {
            workThread = QThread::currentThread();
            return 42;
        },
        &receiver,
        [&](BackgroundResult<int> result) {
            deliveredOn = QThread::currentThread();
            delivered = result.get();
        });
    // Runs the event loop until the delivery has come or the time limit passes.
    QTRY_VERIFY(delivered.has_value());
    QCOMPARE(*delivered, 42);
    QCOMPARE(deliveredOn, receiver.thread());
    QVERIFY(workThread != receiver.thread());
    // The name given to the work becomes its thread's object name.
    QCOMPARE(workThread->objectName(), QStringLiteral("answer"));
    QVERIFY(!work.isPending());
}

void TestBackgroundWork::exceptionArrives_data()
{
    // Each row pairs a function that throws with the text that the matching catch in
    // exceptionArrives() produces.
    QTest::addColumn<std::function<void()>>("thrower");
    QTest::addColumn<QString>("kind");
    QTest::newRow("data error") << std::function<void()>([] { throw DataError(QStringLiteral("读取失败")); })
                                << QStringLiteral("读取失败");
    QTest::newRow("out of memory") << std::function<void()>([] { throw std::bad_alloc(); })
                                   << QStringLiteral("bad_alloc");
    QTest::newRow("a library's error")
        << std::function<void()>([] { throw std::length_error("vector"); }) << QStringLiteral("vector");
    // An int has no std::exception base, so this row covers errors that a handler for standard
    // exceptions would miss.
    QTest::newRow("anything else") << std::function<void()>([] { throw 42; }) << QStringLiteral("42");
}

void TestBackgroundWork::exceptionArrives()
{
    QFETCH(std::function<void()>, thrower);
    QFETCH(QString, kind);
    QObject receiver;
    BackgroundWork<void> work(QStringLiteral("thrower"));
    std::optional<QString> caught;
    work.start([&](const std::atomic<bool> &) { thrower(); }, &receiver,
               [&](BackgroundResult<void> result) {
                   // On failure QVERIFY returns from this lambda only; caught then stays empty and
                   // the wait below fails the test.
                   QVERIFY(result.failed());
                   try {
                       result.get();
                       // Reached only if get() does not throw; the text matches no row, so the
                       // comparison fails.
                       caught = QStringLiteral("nothing");
                   } catch (const DataError &e) {
                       caught = e.message();
                   } catch (const std::bad_alloc &) {
                       // Stands before std::exception, its base class, which would otherwise catch
                       // it and give a what() text that differs between libraries.
                       caught = QStringLiteral("bad_alloc");
                   } catch (const std::exception &e) {
                       caught = QString::fromLatin1(e.what());
                   } catch (int n) {
                       caught = QString::number(n);
                   }
               });
    QTRY_VERIFY(caught.has_value());
    QCOMPARE(*caught, kind);
}

void TestBackgroundWork::cancelStopsTheWork()
{
    QObject receiver;
    BackgroundWork<int> work(QStringLiteral("endless"));
    std::optional<int> delivered;
    work.start(untilCancelled, &receiver, [&](BackgroundResult<int> result) { delivered = result.get(); });
    // Runs the event loop, so a result delivered before the cancel would be seen.
    QTest::qWait(20);
    QVERIFY(!delivered);
    QVERIFY(!work.wasCancelled());
    work.cancel();
    QVERIFY(work.wasCancelled());
    // Cancelling does not drop the delivery: the work returns -1 and that result still arrives.
    QTRY_VERIFY(delivered.has_value());
    QCOMPARE(*delivered, -1);
}

void TestBackgroundWork::destroyingTheWorkStopsAndWaitsForIt()
{
    // Declared outside the block, since the work writes to it while its owner is being destroyed.
    std::atomic<bool> ended{false};
    QObject receiver;
    bool delivered = false;
    {
        BackgroundWork<void> work(QStringLiteral("endless"));
        work.start(
            [&](const std::atomic<bool> &cancelled) {
                untilCancelled(cancelled);
                // Stretches the end of the work past the cancel; a destructor that only set the
                // flag would return with ended still false.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                ended = true;
            },
            &receiver, [&](BackgroundResult<void>) { delivered = true; });
        QTest::qWait(10);
    }
    // The destructor came back only once the work had ended.
    QVERIFY(ended);
    // Gives a delivery left in the queue the chance to run, so the check below means something.
    QTest::qWait(20);
    QVERIFY(!delivered);
}

void TestBackgroundWork::nothingArrivesAfterTheReceiverIsGone()
{
    BackgroundWork<int> work(QStringLiteral("late"));
    // Starts at zero, so the work blocks in acquire() until the receiver has been destroyed. That
    // fixes the order without relying on timing.
    QSemaphore go;
    bool delivered = false;
    {
        QObject receiver;
        work.start(
            [&](const std::atomic<bool> &) {
                go.acquire();
                return 1;
            },
            &receiver, [&](BackgroundResult<int>) { delivered = true; });
    }
    // Must come before wait(), which would otherwise wait for work that is itself still blocked.
    go.release();
    work.wait();
    QTest::qWait(20);
    QVERIFY(!delivered);
}

void TestBackgroundWork::nothingArrivesAfterTheWorkIsGone()
{
    QObject receiver;
    bool delivered = false;
    {
        BackgroundWork<int> work(QStringLiteral("quick"));
        work.start([](const std::atomic<bool> &) { return 1; }, &receiver,
                   [&](BackgroundResult<int>) { delivered = true; });
        // Finished, its delivery waiting in the event queue, when the work goes.
        work.wait();
        QVERIFY(work.isFinished());
    }
    QTest::qWait(20);
    QVERIFY(!delivered);
}

void TestBackgroundWork::theOwnerTakesTheResultInstead()
{
    BackgroundWork<QString> work(QStringLiteral("taken"));
    // Started without a receiver: take() waits for the work and hands its result over directly.
    work.start([](const std::atomic<bool> &) { return QStringLiteral("读完了"); });
    QCOMPARE(work.take(), QStringLiteral("读完了"));
    QVERIFY(!work.isPending());

    // A result waiting for its delivery is taken once: the delivery is dropped.
    QObject receiver;
    bool delivered = false;
    // The same object is started again once its first result has been taken.
    work.start([](const std::atomic<bool> &) -> QString { throw DataError(QStringLiteral("坏了")); },
               &receiver, [&](BackgroundResult<QString>) { delivered = true; });
    // take() rethrows the work's exception on the calling thread, and this counts as taking the
    // result.
    QVERIFY_THROWS_EXCEPTION(DataError, work.take());
    QTest::qWait(20);
    QVERIFY(!delivered);
}

void TestBackgroundWork::aConnectionUsedOnAnotherThreadStopsTheProgram()
{
#ifndef QELVAR_CHECK_THREADS
    QSKIP("The thread check is compiled in with QELVAR_CHECK_THREADS (on in the sanitizer build)");
#else
    TestDir dir;
    // Creates the file and lets go of the connection at once, so the child opens an existing file
    // with no rows in 备忘录, hence "owner read 0".
    openDataFile(dir).reset();
    QProcess child;
    // Starts this same executable; with the program name the two arguments make the argc of 3 that
    // main() tests for.
    child.start(QCoreApplication::applicationFilePath(), {kChildSwitch, dir.dataFile()});
    QVERIFY(child.waitForFinished(60000));
    const QByteArray out = child.readAllStandardOutput();
    const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
    QVERIFY2(out.contains("owner read 0"), out.constData());
    QVERIFY2(!out.contains("intruder read"), out.constData());
    // Depending on the platform a stopped program shows as a crash or as a nonzero exit code, so
    // either is accepted.
    QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
    QVERIFY2(errors.contains(dir.dataFile()), qPrintable(errors));
    QVERIFY2(errors.contains(QStringLiteral("thread intruder")), qPrintable(errors));
#endif
}

int main(int argc, char *argv[])
{
    // Written by hand because the child run must branch off before the test runner sees the
    // arguments, which it would try to read as its own.
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == kChildSwitch)
        return useAConnectionOnAnotherThread(argc, argv);
    QCoreApplication app(argc, argv);
    TestBackgroundWork test;
    // Tells Qt Test where the sources are, for finding test data; the ready-made main macros do
    // this themselves.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_background_work.moc"
