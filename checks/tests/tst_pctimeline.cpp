// SPDX-License-Identifier: GPL-3.0-or-later
// The PC's timeline: frame times on the waits' clock, the repeating pass laid out to the end,
// and the message that ends a run.
#include "checks/pctimeline.h"
#include "runner/pinsource.h"
#include "runner/runsettings.h"
#include "testing/nestedprocedures.h"
#include "testing/testhelpers.h"

#include <QRegularExpression>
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

QStringList sounds(const PcTimeline& t)
{
    QStringList out;
    for (const PcSound& s : t.sounds)
        out << QStringLiteral("%1 L%2 %3").arg(s.ms).arg(s.line).arg(s.path).trimmed();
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
    void rampPassesRepeatFromTheSameStarts();
    void inputsFromTheScript();
    void soundsWhereTheLinesAreReached_data();
    void soundsWhereTheLinesAreReached();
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

// A pass repeats only once every ramped servo starts from where it did: the first pass here
// starts from nothing known, the later ones from 110.
void TestPcTimeline::rampPassesRepeatFromTheSameStarts()
{
    runner::FixedRunSettings settings;
    settings.beep = false;
    const PcTimeline t = pcTimeline(
        program({"START:", "RAMP 0 1 200 50", "DELAYMS 10", "RAMP 0 1 110 50", "GOTO START"}),
        settings, QLocale::c(), 330);
    QStringList positions;
    for (const PcFrame& f : t.frames)
        positions << QStringLiteral("%1 L%2").arg(f.position).arg(f.line);
    const QStringList later{"140 L2", "170 L2", "200 L2", "170 L4", "140 L4", "110 L4"};
    QCOMPARE(positions, QStringList({"200 L2", "200 L2", "200 L2", "170 L4", "140 L4", "110 L4"}) +
                            later + later);
    QVERIFY(t.loop.has_value());
    QCOMPARE(t.loop->startMs, 110.0);
    QCOMPARE(t.loop->periodMs, 110.0);
    QCOMPARE(t.loop->firstFrame, qsizetype(6));
    // Steps of 16.7 ms from each group's start; the second group after DELAYMS 10.
    QVERIFY(qAbs(t.frames[1].ms - 50.0 / 3) < 1e-9);
    QVERIFY(qAbs(t.frames[5].ms - (60 + 100.0 / 3)) < 1e-9);
    QVERIFY(qAbs(t.frames[17].ms - (220 + 60 + 100.0 / 3)) < 1e-9);
    QCOMPARE(t.unknownStarts.size(), std::size_t(1));
    QCOMPARE(t.unknownStarts.front().line, 2);
}

// ATTENDRE and SI read the script on the timeline's clock; the loop is looked for only once the
// inputs have stopped changing; an ATTENDRE that nothing satisfies ends the timeline.
void TestPcTimeline::inputsFromTheScript()
{
    runner::FixedRunSettings settings;
    settings.beep = false;
    const QString text =
        program({"START:", "ATTENDRE GP3 1", " 0  1  100", "SI GP1 1 GOTO B", "DELAYMS 100",
                 "GOTO START", "B:", " 0  1  200", "DELAYMS 50", "GOTO START"});
    const runner::PinScript pins({{3, 0, 0}, {1, 0, 0}, {3, 1, 1000}, {1, 1, 1300}});
    const PcTimeline t = pcTimeline(text, settings, QLocale::c(), 1500, false, &pins);
    QCOMPARE(frames(t).mid(0, 6),
             (QStringList{"1020 0,1,100 L3", "1140 0,1,100 L3", "1260 0,1,100 L3",
                          "1380 0,1,100 L3", "1380 0,1,200 L8", "1450 0,1,100 L3"}));
    QVERIFY(t.loop.has_value());
    QCOMPARE(t.loop->startMs, 1360.0); // the first pass that starts after GP1 changed
    QCOMPARE(t.loop->periodMs, 70.0);
    QVERIFY(t.waitNote.isEmpty());

    const runner::PinScript low({{3, 0, 0}});
    const PcTimeline waiting = pcTimeline(text, settings, QLocale::c(), 5000, false, &low);
    QVERIFY(waiting.frames.empty());
    QCOMPARE(waiting.waitNote, QStringLiteral("attend GP3 = 1"));
    QCOMPARE(waiting.waitLine, 2);
    QCOMPARE(waiting.endMs, 0.0);

    // SI polling its pin until a change minutes away: in no time a pass, or 10 ms with the
    // pause; the passes before the change are laid out at once, not run one by one.
    const QString poll = program({"START:", "SI GP5 0 GOTO GO", "GOTO START", "GO:", " 0  2  7",
                                  "DELAYMS 100", "GOTO START"});
    const runner::PinScript later({{5, 0, 300000}});
    for (const QString& pause : {QString(), QStringLiteral("10")}) {
        runner::FixedRunSettings paced = settings;
        paced.delay = !pause.isEmpty();
        paced.pause = pause;
        const PcTimeline polled = pcTimeline(poll, paced, QLocale::c(), 301000, false, &later);
        QCOMPARE(polled.stoppedAtLine, 0);
        QVERIFY(!polled.frames.empty());
        QVERIFY2(polled.frames.front().ms >= 300000 && polled.frames.front().ms < 300040,
                 qPrintable(QString::number(polled.frames.front().ms)));
        QVERIFY(polled.loop.has_value());
    }
}

void TestPcTimeline::soundsWhereTheLinesAreReached_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("beep");
    QTest::addColumn<QString>("pause"); // "delay exec" ticked with this pause; empty: not ticked
    QTest::addColumn<double>("horizon");
    QTest::addColumn<QStringList>("expected");
    const QStringList loop{"START:", "SON porte.wav", " 2  5  130", "DELAYMS 500", "GOTO START"};
    QTest::newRow("at each pass of a loop")
        << loop << false << QString() << 1600.0
        << QStringList{"0 L2 porte.wav", "500 L2 porte.wav", "1000 L2 porte.wav",
                       "1500 L2 porte.wav"};
    QTest::newRow("after the start beep")
        << loop << true << QString() << 1600.0
        << QStringList{"100 L2 porte.wav", "700 L2 porte.wav", "1300 L2 porte.wav"};
    QTest::newRow("SON alone stops, a later one replaces")
        << QStringList{"SON a.wav", "DELAYMS 200", "SON", "DELAYMS 300", "SON b c.wav"} << false
        << QString() << 501.0
        << QStringList{"0 L1 a.wav", "200 L3", "500 L5 b c.wav", "500 L1 a.wav"};
    QTest::newRow("no time of its own, the pause follows")
        << QStringList{"SON a.wav", " 1  1  100", "SON"} << false << QStringLiteral("50") << 101.0
        << QStringList{"0 L1 a.wav", "100 L3"};
    QTest::newRow("no SON line") << QStringList{" 1  1  100", "DELAYMS 10"} << false << QString()
                                 << 10000.0 << QStringList{};
}

void TestPcTimeline::soundsWhereTheLinesAreReached()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, beep);
    QFETCH(QString, pause);
    QFETCH(double, horizon);
    QFETCH(QStringList, expected);
    runner::FixedRunSettings settings;
    settings.beep = beep;
    settings.delay = !pause.isEmpty();
    if (settings.delay)
        settings.pause = pause;
    const PcTimeline t = pcTimeline(program(lines), settings, QLocale::c(), horizon);
    QCOMPARE(sounds(t), expected);
    // The frames are where they were without the SON lines' entries.
    QStringList withoutSounds = lines;
    withoutSounds.replaceInStrings(QRegularExpression(QStringLiteral("^SON.*")),
                                   QStringLiteral("REM"));
    if (pause.isEmpty())
        QCOMPARE(frames(t),
                 frames(pcTimeline(program(withoutSounds), settings, QLocale::c(), horizon)));
}

QTEST_GUILESS_MAIN(TestPcTimeline)
#include "tst_pctimeline.moc"
