// SPDX-License-Identifier: GPL-3.0-or-later
// The PC's timeline: frame times on the waits' clock, the repeating pass laid out to the end,
// and the message that ends a run.
#include "checks/pctimeline.h"
#include "runner/runsettings.h"
#include "testing/testhelpers.h"

#include <QTest>

using namespace movaldo;
using namespace movaldo::checks;

namespace {

QString program(const QStringList& lines)
{
    return movaldo::testing::crlfLines(lines);
}

QStringList frames(const PcTimeline& t)
{
    QStringList out;
    for (const PcFrame& f : t.frames)
        out << QStringLiteral("%1 %2,%3,%4 L%5")
                   .arg(f.ms)
                   .arg(f.card)
                   .arg(f.servo)
                   .arg(f.position)
                   .arg(f.line);
    return out;
}

} // namespace

class TestPcTimeline : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void framesOnTheWaitsClock_data();
    void framesOnTheWaitsClock();
    void endsWithTheRunsMessage();
};

void TestPcTimeline::framesOnTheWaitsClock_data()
{
    QTest::addColumn<bool>("beep");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<double>("period");
    QTest::newRow("without the beep")
        << false << QStringList{"0 2,5,130 L2",  "100 2,5,4 L4",    "1100 2,5,130 L2",
                                "1200 2,5,4 L4", "2200 2,5,130 L2", "2300 2,5,4 L4"}
        << 1100.0;
    QTest::newRow("the start beep lasts 100 ms")
        << true
        << QStringList{"100 2,5,130 L2", "200 2,5,4 L4", "1300 2,5,130 L2", "1400 2,5,4 L4",
                       "2500 2,5,130 L2"}
        << 1200.0;
}

void TestPcTimeline::framesOnTheWaitsClock()
{
    QFETCH(bool, beep);
    QFETCH(QStringList, expected);
    QFETCH(double, period);
    runner::FixedRunSettings settings;
    settings.beep = beep;
    const PcTimeline t = pcTimeline(
        program({"START:", " 2  5  130", "DELAYMS 100", " 2  5  3", "DELAYSEC 1", "GOTO START"}),
        settings, QLocale::c(), 2550);
    QCOMPARE(frames(t), expected);
    QVERIFY(t.loop.has_value());
    QCOMPARE(t.loop->periodMs, period);
    QCOMPARE(t.loop->framesPerPass, qsizetype(2));
    QCOMPARE(t.loop->line, 6);
    QVERIFY(t.message.isEmpty());
}

void TestPcTimeline::endsWithTheRunsMessage()
{
    runner::FixedRunSettings settings;
    settings.beep = false;
    const PcTimeline t = pcTimeline(program({"START:", " 0  1  9", "DELAYMS 40", "RETURN", "END"}),
                                    settings, QLocale::c(), 10000);
    QCOMPARE(frames(t), QStringList{"0 0,1,9 L2"});
    QCOMPARE(t.message, QStringLiteral("Stack crash"));
    QCOMPARE(t.messageLine, 4);
    QCOMPARE(t.endMs, 40.0);
    QVERIFY(!t.loop);
}

QTEST_GUILESS_MAIN(TestPcTimeline)
#include "tst_pctimeline.moc"
