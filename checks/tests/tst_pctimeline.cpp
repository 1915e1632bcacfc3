// SPDX-License-Identifier: GPL-3.0-or-later
// The PC's timeline: frame times on the waits' clock, the repeating pass laid out to the end,
// and the message that ends a run.
#include "checks/pctimeline.h"
#include "runner/runsettings.h"
#include "testing/nestedprocedures.h"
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
    void endsWithTheRunsMessage_data();
    void endsWithTheRunsMessage();
    void stopsEarlyOnNestedProcedures_data();
    void stopsEarlyOnNestedProcedures();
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

void TestPcTimeline::endsWithTheRunsMessage_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("pause"); // empty: no pause after each line
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("messageLine");
    QTest::addColumn<double>("endMs");
    QTest::newRow("RETURN with no CALL")
        << QStringList{"START:", " 0  1  9", "DELAYMS 40", "RETURN", "END"} << QString()
        << QStringList{"0 0,1,9 L2"} << 4 << 40.0;
    // The pause is refused after the line it follows, the last one here: the message is that
    // line's, not the one past the end the run has moved on to.
    QTest::newRow("a pause too long after the last line")
        << QStringList{"START:", " 0  1  9"} << QStringLiteral("9999999999")
        << QStringList{"0 0,1,9 L2"} << 2 << 0.0;
    QTest::newRow("a pause too long after a jump")
        << QStringList{"START:", "GOTO START"} << QStringLiteral("9999999999") << QStringList{} << 2
        << 0.0;
}

void TestPcTimeline::endsWithTheRunsMessage()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, pause);
    QFETCH(QStringList, expected);
    QFETCH(int, messageLine);
    QFETCH(double, endMs);
    runner::FixedRunSettings settings;
    settings.beep = false;
    settings.delay = !pause.isEmpty();
    settings.pause = pause;
    const PcTimeline t = pcTimeline(program(lines), settings, QLocale::c(), 10000);
    QCOMPARE(frames(t), expected);
    QVERIFY(!t.message.isEmpty());
    QCOMPARE(t.messageLine, messageLine);
    QCOMPARE(t.endMs, endMs);
    QVERIFY(!t.loop);
    QCOMPARE(t.stoppedAtLine, 0);
}

void TestPcTimeline::stopsEarlyOnNestedProcedures_data()
{
    QTest::addColumn<bool>("gotoInside");
    QTest::newRow("nested procedures") << false;
    QTest::newRow("with a GOTO inside the innermost") << true;
}

// The pending CALLs of a pass take billions of values: the timeline gives up, says where,
// and keeps what it found up to there.
void TestPcTimeline::stopsEarlyOnNestedProcedures()
{
    QFETCH(bool, gotoInside);
    testing::NestedProcedures shape;
    shape.gotoInside = gotoInside;
    shape.innermost = QStringLiteral(" 0  1  100");
    const QString text = testing::nestedProcedures(shape);
    runner::FixedRunSettings settings;
    const PcTimeline t = pcTimeline(text, settings, QLocale::c(), 600e3);
    QVERIFY(!t.loop);
    QVERIFY(t.message.isEmpty());
    QVERIFY(t.linesRun > 1000);
    QVERIFY(t.endMs < 600e3);
    const int lines = int(text.count(QStringLiteral("\r\n")));
    QVERIFY2(t.stoppedAtLine > 0 && t.stoppedAtLine <= lines,
             qPrintable(QString::number(t.stoppedAtLine)));
    // Each pass of the innermost procedure sends its frame, 16.7 ms of line apart at least.
    QVERIFY(qsizetype(t.frames.size()) > t.linesRun / 20);
    QVERIFY(pcStopText(t).startsWith(QStringLiteral("analyse arrêtée après ")));
}

QTEST_GUILESS_MAIN(TestPcTimeline)
#include "tst_pctimeline.moc"
