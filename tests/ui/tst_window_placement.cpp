/*
 * Checks the rule that brings a window's rectangle back onto the screens, first as a plain
 * function over invented screen areas, then through a real window. The window test writes a place
 * into the settings row of a fresh data file, opens the window on that file and waits until its
 * frame lies within the primary screen. It then closes the window and compares the saved place
 * with the one shown.
 */
#include "support/test_support.h"
#include "support/window_fixture.h"
#include "ui/window_placement.h"

#include <QGuiApplication>
#include <QScreen>

// A stored window place that the screens no longer show: a monitor that is gone, or a
// larger scale factor. This suite runs at a scale factor of 2, as a laptop's high-density
// screen does: the tests' 1920 x 1080 screen is 960 x 540 to the window.

using namespace fixture;

class TestWindowPlacement : public QObject {
    Q_OBJECT

private slots:
    void fitOnScreens_data();
    void fitOnScreens();
    void restoredPlaceOffEveryScreenComesBack_data();
    void restoredPlaceOffEveryScreenComesBack();
};

void TestWindowPlacement::fitOnScreens_data()
{
    QTest::addColumn<QRect>("outer");
    QTest::addColumn<QList<QRect>>("areas");
    QTest::addColumn<QRect>("placed");

    const QRect laptop(0, 0, 1920, 1050);     // the task bar takes the bottom 30 pixels
    const QRect monitor(1920, 0, 2560, 1440); // a second one to its right
    QTest::newRow("on the screen") << QRect(241, 94, 965, 736) << QList<QRect>{laptop}
                                   << QRect(241, 94, 965, 736);
    // 1500 + 965 = 2465 crosses the seam at 1920, yet no part is hidden, so a window need not lie
    // within a single area to stay where it is.
    QTest::newRow("across two screens, wholly shown")
        << QRect(1500, 100, 965, 736) << QList<QRect>{laptop, monitor} << QRect(1500, 100, 965, 736);
    // Only the left edge moves, to 1920 - 965 = 955. The bottom at 300 + 736 = 1036 is still above
    // 1050.
    QTest::newRow("on a monitor that is gone")
        << QRect(2500, 300, 965, 736) << QList<QRect>{laptop} << QRect(955, 300, 965, 736);
    QTest::newRow("far off, above and left")
        << QRect(-5000, -4000, 700, 500) << QList<QRect>{laptop} << QRect(0, 0, 700, 500);
    // Both 965 > 960 and 736 > 525, so the window shrinks to the whole area as well as moving.
    QTest::newRow("past the right edge at scale 2")
        << QRect(241, 94, 965, 736) << QList<QRect>{QRect(0, 0, 960, 525)} << QRect(0, 0, 960, 525);
    QTest::newRow("past the bottom, the width fits")
        << QRect(100, 900, 700, 500) << QList<QRect>{laptop} << QRect(100, 550, 700, 500);
    QTest::newRow("behind the task bar")
        << QRect(100, 1040, 700, 500) << QList<QRect>{laptop} << QRect(100, 550, 700, 500);
    // The monitor ends at 1920 + 2560 = 4480, so the left edge becomes 4480 - 965 = 3515.
    QTest::newRow("mostly on the second screen goes there")
        << QRect(3900, 100, 965, 736) << QList<QRect>{laptop, monitor} << QRect(3515, 100, 965, 736);
    // This place touches neither area. On the laptop the left edge can stay at 200 and only the
    // top moves, to 1050 - 500 = 550.
    QTest::newRow("nearest of two screens")
        << QRect(200, 1500, 700, 500) << QList<QRect>{laptop, monitor} << QRect(200, 550, 700, 500);
    // With no area to fit into, the rectangle comes back unchanged.
    QTest::newRow("no screens known")
        << QRect(5000, 5000, 700, 500) << QList<QRect>{} << QRect(5000, 5000, 700, 500);
}

void TestWindowPlacement::fitOnScreens()
{
    QFETCH(QRect, outer);
    QFETCH(QList<QRect>, areas);
    QFETCH(QRect, placed);
    // The leading :: is needed, since the test slot of the same name hides the function under
    // test.
    QCOMPARE(::fitOnScreens(outer, areas), placed);
}

void TestWindowPlacement::restoredPlaceOffEveryScreenComesBack_data()
{
    QTest::addColumn<QRect>("stored");
    // False when the stored size is larger than the screen, so that at least one side has to be
    // cut to it.
    QTest::addColumn<bool>("sizeFits");
    // The first place and size, which run past the right edge of a 960-pixel screen.
    QTest::newRow("first place at scale 2") << QRect(241, 94, 965, 736) << false;
    QTest::newRow("monitor gone to the right") << QRect(3000, 200, 600, 400) << true;
    QTest::newRow("monitor gone above") << QRect(100, -2000, 600, 400) << true;
}

void TestWindowPlacement::restoredPlaceOffEveryScreenComesBack()
{
    QFETCH(QRect, stored);
    QFETCH(bool, sizeFits);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    if (area.width() < 600 || area.height() < 400)
        QSKIP("the screen is smaller than the window's smallest size");

    TestDir dir;
    {
        // The block ends the connection before the window opens the same file.
        auto db = openDataFile(dir.dataFile());
        setSettingsRow(*db, "left", stored.left());
        setSettingsRow(*db, "top", stored.top());
        setSettingsRow(*db, "width", stored.width());
        setSettingsRow(*db, "height", stored.height());
    }
    MessageBoxes boxes;
    TForm_qvr w(dir.dataFile());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Polled, as the frame may reach its final place only some time after the window is exposed.
    QTRY_VERIFY2(area.contains(w.frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4 on %5x%6")
                                                                  .arg(w.frameGeometry().left())
                                                                  .arg(w.frameGeometry().top())
                                                                  .arg(w.frameGeometry().width())
                                                                  .arg(w.frameGeometry().height())
                                                                  .arg(area.width())
                                                                  .arg(area.height())));
    if (sizeFits)
        QCOMPARE(w.frameGeometry().size(), stored.size());
    else
        QVERIFY(w.frameGeometry().width() == area.width() || w.frameGeometry().height() == area.height());
    // The place shown is the place saved.
    QVERIFY(w.close());
    // The closed window object still exists, so its frame can be compared with the row just
    // written.
    auto db = openDataFile(dir.dataFile());
    QCOMPARE(settingsRow(*db, "left").toInt(), w.frameGeometry().left());
    QCOMPARE(settingsRow(*db, "width").toInt(), w.frameGeometry().width());
    QVERIFY(boxes.texts.isEmpty());
}

int main(int argc, char *argv[])
{
    // Qt reads this variable while the application object is built, so it has to be set first.
    // QTEST_MAIN would leave no place for it.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestWindowPlacement test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_placement.moc"
