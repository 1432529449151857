// Sizing and placing windows on the available screen area, without a screen: the rectangles
// are given.
#include "qxWindowPlacement.h"

#include <QtTest>

class TestWindowPlacement : public QObject {
    Q_OBJECT
private slots:
    void fitWindowSize_data();
    void fitWindowSize();
    void moveOnScreen_data();
    void moveOnScreen();
    void placeBeside_data();
    void placeBeside();
};

void TestWindowPlacement::fitWindowSize_data()
{
    QTest::addColumn<QSize>("designed");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("room");
    QTest::addColumn<QSize>("expected");
    const QSize Designed(841, 466), Minimum(420, 360);
    QTest::newRow("room to spare") << Designed << Minimum << QSize(1916, 1076) << Designed;
    QTest::newRow("exactly the room") << Designed << Minimum << Designed << Designed;
    // Width and height are limited separately: 841 is cut to 796, while 466 fits into 596 and
    // stays.
    QTest::newRow("too wide") << Designed << Minimum << QSize(796, 596) << QSize(796, 466);
    // A scale factor of 2 on 1280 x 800 leaves 640 x 400 logical pixels.
    QTest::newRow("scale 2 on 1280x800") << Designed << Minimum << QSize(640, 400) << QSize(640, 400);
    QTest::newRow("too low") << Designed << Minimum << QSize(1000, 450) << QSize(841, 450);
    // The minimum wins over the room, so the result, 420 x 360, may be larger than the 300 x 200
    // there is.
    QTest::newRow("room below the minimum") << Designed << Minimum << QSize(300, 200) << Minimum;
    // A default QSize is -1 x -1 and the next row's is 0 x 0. Both mean that no room is known, and
    // the designed size is kept instead of being cut to the minimum.
    QTest::newRow("no screen") << Designed << Minimum << QSize() << Designed;
    QTest::newRow("empty screen") << Designed << Minimum << QSize(0, 0) << Designed;
}

void TestWindowPlacement::fitWindowSize()
{
    QFETCH(QSize, designed);
    QFETCH(QSize, minimum);
    QFETCH(QSize, room);
    QFETCH(QSize, expected);
    QCOMPARE(FitWindowSize(designed, minimum, room), expected);
}

void TestWindowPlacement::moveOnScreen_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("expected");
    const QRect Screen(0, 0, 640, 400);
    QTest::newRow("inside stays") << QRect(10, 20, 300, 200) << Screen << QRect(10, 20, 300, 200);
    // The right edge would be at 500 + 300 = 800, so x goes back to 640 - 300 = 340; likewise y
    // becomes 400 - 200 = 200. The size is unchanged.
    QTest::newRow("off the right and bottom") << QRect(500, 300, 300, 200) << Screen << QRect(340, 200, 300, 200);
    QTest::newRow("off the left and top") << QRect(-50, -30, 300, 200) << Screen << QRect(0, 0, 300, 200);
    // Lining up the right edges would put x at 640 - 845 = -205. The left and top edges take
    // precedence, so the frame starts at 0,0 and runs over on the right and at the bottom.
    QTest::newRow("larger than the screen keeps its top-left on it")
        << QRect(100, 100, 845, 470) << Screen << QRect(0, 0, 845, 470);
    // A second screen or a panel on the left: the area does not start at 0,0.
    QTest::newRow("area with an origin") << QRect(0, 0, 300, 200) << QRect(1280, 24, 1024, 744)
                                         << QRect(1280, 24, 300, 200);
    // An empty area sets no bounds, so even a negative position is kept.
    QTest::newRow("no screen leaves it") << QRect(-5, -5, 10, 10) << QRect() << QRect(-5, -5, 10, 10);
}

void TestWindowPlacement::moveOnScreen()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, available);
    QFETCH(QRect, expected);
    QCOMPARE(MoveOnScreen(frame, available), expected);
}

// The rows follow the order of choice: the right side, the left side, then the side with more
// room, where the dialog overlaps the anchor. After them come the vertical corrections and the
// unusual areas.
void TestWindowPlacement::placeBeside_data()
{
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("expected");
    const QRect Screen(0, 0, 1920, 1080);
    const QSize Dialog(600, 420);
    // The dialog starts where the anchor ends, 195 + 845 = 1040, and shares its top, 131.
    QTest::newRow("room on the right") << QRect(195, 131, 845, 470) << Dialog << Screen << QRect(1040, 131, 600, 420);
    // 1320 + 600 is exactly 1920: room equal to the dialog's width is enough.
    QTest::newRow("just room on the right") << QRect(0, 0, 1320, 470) << Dialog << Screen << QRect(1320, 0, 600, 420);
    // On the right 1920 - 1845 = 75 pixels are left, on the left 1000, so the dialog ends at the
    // anchor's left edge: 1000 - 600 = 400.
    QTest::newRow("room only on the left")
        << QRect(1000, 131, 845, 470) << Dialog << Screen << QRect(400, 131, 600, 420);
    // Neither 320 pixels on the right nor 100 on the left hold 600. The larger side is taken and
    // the dialog lined up with the screen's edge there: 1920 - 600 = 1320.
    QTest::newRow("no room, more on the right")
        << QRect(100, 50, 1500, 900) << Dialog << Screen << QRect(1320, 50, 600, 420);
    QTest::newRow("no room, more on the left")
        << QRect(400, 50, 1500, 900) << Dialog << Screen << QRect(0, 50, 600, 420);
    // At the anchor's top the dialog would end at 900 + 420 = 1320, below the screen, so y becomes
    // 1080 - 420 = 660.
    QTest::newRow("anchor low on the screen: moved up")
        << QRect(100, 900, 845, 170) << Dialog << Screen << QRect(945, 660, 600, 420);
    QTest::newRow("anchor above the screen: moved down")
        << QRect(100, -40, 845, 470) << Dialog << Screen << QRect(945, 0, 600, 420);
    // A scale factor of 2 on 1280 x 800: the main window fills the screen, the dialog covers
    // its right part, where the legend is, not the chart on the left.
    QTest::newRow("small screen") << QRect(0, 0, 640, 400) << QSize(500, 390) << QRect(0, 0, 640, 400)
                                  << QRect(140, 0, 500, 390);
    // Lined up on the right, x would be 640 - 700 = -60; it is brought back to 0 so that the
    // top-left corner stays on the screen. The dialog is not shrunk.
    QTest::newRow("dialog larger than the screen")
        << QRect(0, 0, 640, 400) << QSize(700, 450) << QRect(0, 0, 640, 400) << QRect(0, 0, 700, 450);
    // The area ends at 1280 + 1024 = 2304, so the dialog from 1700 to 2300 just fits. Taking the
    // width 1024 for the right edge would find no room.
    QTest::newRow("area with an origin") << QRect(1300, 40, 400, 300) << Dialog << QRect(1280, 24, 1024, 744)
                                         << QRect(1700, 40, 600, 420);
}

void TestWindowPlacement::placeBeside()
{
    QFETCH(QRect, anchor);
    QFETCH(QSize, size);
    QFETCH(QRect, available);
    QFETCH(QRect, expected);
    QCOMPARE(PlaceBeside(anchor, size, available), expected);
}

// Only rectangles are computed, so a core application without a display connection is enough.
QTEST_GUILESS_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
