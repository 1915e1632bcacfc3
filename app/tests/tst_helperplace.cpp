// SPDX-License-Identifier: GPL-3.0-or-later
// Where a helper window goes, from the screens and the frames already there; and when a kept
// place may be used.
#include "app/helperplace.h"

#include <QTest>

using namespace movaldo::app;

// Each test pairs a _data method, which fills a table, with a slot of the same base name that Qt
// Test runs once for each row. place checks where helperPlace puts a new window; onScreens checks
// liesOnScreens on its own.
class TestHelperPlace : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void place_data();
    void place();
    void onScreens_data();
    void onScreens();
};

void TestHelperPlace::place_data()
{
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<QList<QRect>>("avoid");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("expected");

    const QList<QRect> wide{QRect(0, 0, 1600, 1000)};
    const QList<QRect> small{QRect(0, 0, 1024, 768)};
    const QRect main(0, 0, 560, 450);
    QTest::newRow("room on the right, tops level")
        << wide << QRect(100, 50, 560, 450) << QList<QRect>() << QSize(600, 470)
        << QRect(668, 50, 600, 470);
    QTest::newRow("no room on the right: on the left")
        << wide << QRect(900, 50, 560, 450) << QList<QRect>() << QSize(600, 470)
        << QRect(292, 50, 600, 470);
    QTest::newRow("a window already on the right: below it")
        << wide << main << QList<QRect>{QRect(568, 0, 600, 480)} << QSize(536, 250)
        << QRect(568, 488, 536, 250);
    QTest::newRow("1024 x 768: reduced to the room on the right")
        << small << main << QList<QRect>() << QSize(596, 480) << QRect(568, 0, 456, 480);
    QTest::newRow("1024 x 768, the right taken: below the main window")
        << small << main << QList<QRect>{QRect(568, 0, 456, 480)} << QSize(536, 250)
        << QRect(0, 458, 536, 250);
    // As wide as the room left between the window below and the screen's edge.
    QTest::newRow("1024 x 768, right and below taken: narrowed, under the window on the right")
        << small << main << QList<QRect>{QRect(568, 0, 456, 480), QRect(0, 458, 536, 250)}
        << QSize(536, 250) << QRect(544, 488, 480, 250);
    QTest::newRow("main window at the bottom of a wide screen: the whole frame stays on it")
        << wide << QRect(100, 700, 560, 450) << QList<QRect>() << QSize(600, 470)
        << QRect(668, 530, 600, 470);
    QTest::newRow("too small a screen: at its least, over as little of the main window as can be")
        << QList<QRect>{QRect(0, 0, 640, 480)} << main << QList<QRect>() << QSize(600, 470)
        << QRect(340, 430, 300, 50);
    QTest::newRow("the main window on the second screen: beside it there")
        << QList<QRect>{QRect(0, 0, 1024, 768), QRect(1024, 0, 1280, 1024)}
        << QRect(1100, 100, 560, 450) << QList<QRect>() << QSize(600, 470)
        << QRect(1668, 100, 600, 470);
    QTest::newRow("screen not at the origin, main window off every screen: on the first")
        << QList<QRect>{QRect(0, 30, 1024, 738)} << QRect(-900, -900, 560, 450) << QList<QRect>()
        << QSize(600, 470) << QRect(0, 30, 600, 470);
}

void TestHelperPlace::place()
{
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, anchor);
    QFETCH(QList<QRect>, avoid);
    QFETCH(QSize, size);
    QFETCH(QRect, expected);
    // The last size is the least the helper may shrink to, the same for every row.
    const QRect placed = helperPlace({screens, anchor, avoid, size, QSize(300, 50)});
    QCOMPARE(placed, expected);
    QVERIFY(liesOnScreens(placed, screens));
}

void TestHelperPlace::onScreens_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<bool>("kept");
    QTest::newRow("whole on the first screen") << QRect(20, 30, 600, 470) << true;
    QTest::newRow("title bar above the screen") << QRect(20, -10, 600, 470) << false;
    QTest::newRow("past the right edge") << QRect(500, 30, 600, 470) << false;
    QTest::newRow("whole on the second screen") << QRect(1100, 500, 600, 470) << true;
    // Both screens together cover this frame, yet it is refused: one screen must hold it whole.
    QTest::newRow("across both screens") << QRect(900, 30, 600, 470) << false;
    QTest::newRow("where a screen no longer is") << QRect(2400, 30, 600, 470) << false;
}

void TestHelperPlace::onScreens()
{
    QFETCH(QRect, frame);
    QFETCH(bool, kept);
    QCOMPARE(liesOnScreens(frame, {QRect(0, 0, 1024, 768), QRect(1024, 0, 1280, 1024)}), kept);
}

QTEST_GUILESS_MAIN(TestHelperPlace)
#include "tst_helperplace.moc"
