// SPDX-License-Identifier: GPL-3.0-or-later
// Reading RAMP lines and the arithmetic of a group's steps.
#include "editor/rampline.h"

#include <QTest>

using namespace movaldo::editor;

// Checks the reading of a RAMP line into card, servo, position and duration, and the arithmetic
// that turns a duration into steps and a step into a position. Reading has three outcomes: not a
// RAMP line, a RAMP line with values, or a RAMP line with a fault. The step rows take one step as
// members x 50/3 ms, and the position rows use such a step count to divide the way from start to
// target. Each table is filled by the _data slot of the slot that uses it.
class TestRampLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void read_data();
    void read();
    void steps_data();
    void steps();
    void positions_data();
    void positions();
};

void TestRampLine::read_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("isRamp");
    QTest::addColumn<QList<int>>("ramp"); // card, servo, position, ms; empty when none
    QTest::addColumn<int>("fault");       // -1 when none
    const int none = -1;
    QTest::newRow("plain") << "RAMP 0 5 200 1000" << true << QList<int>{0, 5, 200, 1000} << none;
    QTest::newRow("limits") << "RAMP 7 7 255 65535" << true << QList<int>{7, 7, 255, 65535} << none;
    QTest::newRow("lowest") << "RAMP 0 0 4 1" << true << QList<int>{0, 0, 4, 1} << none;
    // The value counts and not the number of digits: 0200 is 200, within the position limits.
    QTest::newRow("leading zeros are digits")
        << "RAMP 00 1 0200 01000" << true << QList<int>{0, 1, 200, 1000} << none;
    QTest::newRow("not a ramp") << " 0  1  100" << false << QList<int>{} << none;
    QTest::newRow("lower case is not RAMP") << "ramp 0 1 100 10" << false << QList<int>{} << none;
    QTest::newRow("two blanks") << "RAMP 0  1 100 10" << true << QList<int>{}
                                << int(RampFault::Form);
    QTest::newRow("trailing blank")
        << "RAMP 0 1 100 10 " << true << QList<int>{} << int(RampFault::Form);
    QTest::newRow("three numbers")
        << "RAMP 0 1 100" << true << QList<int>{} << int(RampFault::Form);
    QTest::newRow("a sign") << "RAMP 0 1 +100 10" << true << QList<int>{} << int(RampFault::Form);
    QTest::newRow("a tab") << "RAMP\t0 1 100 10" << true << QList<int>{} << int(RampFault::Form);
    // The first four letters alone make it a RAMP line, so the longer word is reported as a fault
    // of form and not passed over as some other line.
    QTest::newRow("longer keyword")
        << "RAMPE 0 1 100 10" << true << QList<int>{} << int(RampFault::Form);
    QTest::newRow("keyword alone") << "RAMP" << true << QList<int>{} << int(RampFault::Form);
    // In the range rows that follow, one number at a time is out of range, so they do not fix
    // which fault wins when several are.
    QTest::newRow("card 8") << "RAMP 8 1 100 10" << true << QList<int>{} << int(RampFault::Card);
    QTest::newRow("servo 8") << "RAMP 0 8 100 10" << true << QList<int>{} << int(RampFault::Servo);
    QTest::newRow("position 3") << "RAMP 0 1 3 10" << true << QList<int>{}
                                << int(RampFault::Position);
    QTest::newRow("position 0 is off, not a target")
        << "RAMP 0 1 0 10" << true << QList<int>{} << int(RampFault::Position);
    QTest::newRow("position 256") << "RAMP 0 1 256 10" << true << QList<int>{}
                                  << int(RampFault::Position);
    QTest::newRow("duration 0") << "RAMP 0 1 100 0" << true << QList<int>{}
                                << int(RampFault::Duration);
    QTest::newRow("duration 65536, read unsigned")
        << "RAMP 0 1 100 65536" << true << QList<int>{} << int(RampFault::Duration);
    // The number exceeds even 64 bits. It has to end as a duration fault and must not wrap round
    // into the valid range.
    QTest::newRow("twenty digits stay out of range")
        << "RAMP 0 1 100 99999999999999999999" << true << QList<int>{} << int(RampFault::Duration);
}

void TestRampLine::read()
{
    QFETCH(QString, line);
    QFETCH(bool, isRamp);
    QFETCH(QList<int>, ramp);
    QFETCH(int, fault);
    const RampReading reading = readRampLine(line);
    QCOMPARE(reading.isRamp, isRamp);
    // An empty list in the table stands for no values. The check also guards the indexing below,
    // which needs all four entries.
    QCOMPARE(reading.ramp.has_value(), !ramp.isEmpty());
    if (reading.ramp) {
        QCOMPARE(reading.ramp->card, ramp[0]);
        QCOMPARE(reading.ramp->servo, ramp[1]);
        QCOMPARE(reading.ramp->position, ramp[2]);
        QCOMPARE(reading.ramp->ms, ramp[3]);
    }
    // The optional fault is flattened to an int so that one column can hold both a fault and none.
    QCOMPARE(reading.fault ? int(*reading.fault) : -1, fault);
}

void TestRampLine::steps_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<int>("members");
    QTest::addColumn<qint64>("steps");
    QTest::newRow("one second, one servo: 60 frames") << 1000 << 1 << qint64(60);
    QTest::newRow("one second, two servos: 30 steps") << 1000 << 2 << qint64(30);
    // 5 x 3 / 50 = 0.3 would round to 0 steps; the minimum is 1, so the target is still sent.
    QTest::newRow("shorter than one step") << 5 << 1 << qint64(1);
    QTest::newRow("half a step goes up") << 25 << 1 << qint64(2);
    QTest::newRow("just under half a step goes down") << 24 << 1 << qint64(1);
    // 1000 x 3 / (50 x 8) = 7.5, another exact half that goes up.
    QTest::newRow("eight servos, one second") << 1000 << 8 << qint64(8);
    QTest::newRow("longest, beyond 255 steps") << 65535 << 1 << qint64(3932);
}

void TestRampLine::steps()
{
    QFETCH(int, ms);
    QFETCH(int, members);
    QFETCH(qint64, steps);
    QCOMPARE(rampSteps(ms, members), steps);
    // The group lasts n x k x 50/3 ms: within half a step of what was asked, for t >= a step.
    const double lasts = rampStepOffsetThirds(steps + 1, members) / 3.0;
    // Durations shorter than a step are left out because the minimum of one step can miss by more:
    // 5 ms becomes 16.67 ms. The 1e-9 is for exact halves such as 25 ms, which lasts 33.33 ms and
    // so sits right on the limit of 8.33 ms.
    if (ms >= members * 50 / 3)
        QVERIFY2(std::abs(lasts - ms) <= members * 50 / 6.0 + 1e-9,
                 qPrintable(QString::number(lasts)));
}

void TestRampLine::positions_data()
{
    QTest::addColumn<int>("start"); // -1: unknown
    QTest::addColumn<int>("target");
    QTest::addColumn<qint64>("steps");
    QTest::addColumn<QList<int>>("sent"); // step 1..n
    // Fractions are cut towards the start: 102.5 gives 102 and 107.5 gives 107.
    QTest::newRow("up") << 100 << 110 << qint64(4) << QList<int>{102, 105, 107, 110};
    // Going down, the same cut leaves the higher value: 107.5 gives 108 and 102.5 gives 103.
    QTest::newRow("down") << 110 << 100 << qint64(4) << QList<int>{108, 105, 103, 100};
    QTest::newRow("fewer positions than steps")
        << 100 << 102 << qint64(5) << QList<int>{100, 100, 101, 101, 102};
    QTest::newRow("already there") << 100 << 100 << qint64(3) << QList<int>{100, 100, 100};
    QTest::newRow("one step") << 4 << 255 << qint64(1) << QList<int>{255};
    QTest::newRow("unknown start") << -1 << 200 << qint64(3) << QList<int>{200, 200, 200};
    // A start of 0 is no place to move from, so the target is sent from the first step on, as with
    // an unknown start.
    QTest::newRow("last sent 0 (off)") << 0 << 200 << qint64(2) << QList<int>{200, 200};
}

void TestRampLine::positions()
{
    QFETCH(int, start);
    QFETCH(int, target);
    QFETCH(qint64, steps);
    QFETCH(QList<int>, sent);
    // Only the negative marker becomes an empty optional; 0 is passed on as a real value, which
    // the last row relies on.
    const std::optional<int> from = start < 0 ? std::nullopt : std::optional<int>(start);
    QList<int> got;
    // Steps count from 1, and step n must land exactly on the target.
    for (qint64 i = 1; i <= steps; ++i)
        got.append(rampPosition(from, target, i, steps));
    QCOMPARE(got, sent);
}

QTEST_GUILESS_MAIN(TestRampLine)
#include "tst_rampline.moc"
