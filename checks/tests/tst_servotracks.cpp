// SPDX-License-Identifier: GPL-3.0-or-later
// The servo tracks of the chip preview: frames grouped by card and servo in time order, what a
// column of pixels shows of them, and the position in force at a time.
#include "checks/servotracks.h"

#include <QTest>

using namespace movaldo::checks;

class TestServoTracks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void groupedByServoInTimeOrder();
    void columns();
};

void TestServoTracks::groupedByServoInTimeOrder()
{
    const std::vector<ServoTrack> tracks =
        servoTracks({{30, 2, 5, 60}, {0, 2, 5, 130}, {10, 0, 7, 4}, {20, 2, 4, 9}});
    QCOMPARE(tracks.size(), std::size_t(3));
    QCOMPARE(std::pair(tracks[0].card, tracks[0].servo), std::pair(0, 7));
    QCOMPARE(std::pair(tracks[1].card, tracks[1].servo), std::pair(2, 4));
    QCOMPARE(std::pair(tracks[2].card, tracks[2].servo), std::pair(2, 5));
    QCOMPARE(tracks[2].points.front().position, 130);
    QCOMPARE(tracks[2].points.back().position, 60);
    QCOMPARE(positionAt(tracks[2], -1), -1);
    QCOMPARE(positionAt(tracks[2], 0), 130);
    QCOMPARE(positionAt(tracks[2], 29.9), 130);
    QCOMPARE(positionAt(tracks[2], 1e9), 60);
}

void TestServoTracks::columns()
{
    ServoTrack track;
    track.points = {{0, 0, 0, 10}, {1, 0, 0, 200}, {2, 0, 0, 50}, {15, 0, 0, 90}, {95, 0, 0, 7}};
    // 10 ms a column from 0: three frames in column 0, one in column 1, none past column 8.
    const std::vector<ColumnSpan> spans = columnSpans(track, 0, 10, 9);
    QCOMPARE(spans.size(), std::size_t(2));
    QCOMPARE(spans[0].column, 0);
    QCOMPARE(spans[0].low, 10);
    QCOMPARE(spans[0].high, 200);
    QCOMPARE(spans[0].last, 50);
    QCOMPARE(spans[1].column, 1);
    QCOMPARE(spans[1].last, 90);
    // From 10 ms on, the view starts after the first three.
    QCOMPARE(columnSpans(track, 10, 10, 10).size(), std::size_t(2));
    QVERIFY(columnSpans(track, 0, 0, 10).empty());
}

QTEST_GUILESS_MAIN(TestServoTracks)
#include "tst_servotracks.moc"
