// SPDX-License-Identifier: GPL-3.0-or-later
// A take's parts on a virtual clock: where it starts and what it plays, the line shared in
// turns, the hand's record, a 60-second hand made into lines the PC plays within E, and a
// second take merged with the first.
#include "runner/runsettings.h"
#include "simplifier/playback.h"
#include "takes/framepacer.h"
#include "takes/takeplan.h"
#include "takes/takerecorder.h"
#include "takes/takesession.h"
#include "testing/synthetictracks.h"

#include <QTest>

using namespace movaldo;
using namespace movaldo::takes;

namespace {

QString program(const QStringList& lines)
{
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// The hand's track given to a recorder as a slider gives it: each value at its time.
TakeRecorder recorded(const simplifier::Track& hand, int card, int servo)
{
    TakeRecorder r;
    r.start(card, servo, 1000, hand.points.front().position);
    for (const simplifier::TrackPoint& p : hand.points)
        r.record(1000 + p.ms, p.position);
    r.finish(1000 + hand.points.back().ms);
    return r;
}

QString insertInto(const QString& text, const TakeLines& lines)
{
    QStringList all = text.split(QStringLiteral("\r\n"));
    all.removeLast();
    all.remove(lines.firstLine - 1, lines.replaced.size());
    for (qsizetype i = 0; i < lines.result.lines.size(); ++i)
        all.insert(lines.firstLine - 1 + i, lines.result.lines[i]);
    return program(all);
}

} // namespace

class TestTakes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startLine_data();
    void startLine();
    void planPlaysTheOtherServosFromTheSon();
    void pacerSharesTheLine();
    void recorderKeepsTheHandsTimes();
    void handBecomesLines_data();
    void handBecomesLines();
    void secondTakeMerges();
    void changedTextStandsAlone();
};

void TestTakes::startLine_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("expected"); // 0: none
    // 1 START:  2 SERVO  3 SON a  4 DELAYMS  5 SON:x (a label)  6 SON  7 END
    QTest::newRow("on the SON line") << 3 << 3;
    QTest::newRow("below it") << 4 << 3;
    QTest::newRow("a label that reads SON is no SON") << 5 << 3;
    QTest::newRow("SON alone stops: still a SON line") << 6 << 6;
    QTest::newRow("above every SON") << 2 << 0;
    QTest::newRow("past the end") << 99 << 6;
}

void TestTakes::startLine()
{
    QFETCH(int, current);
    QFETCH(int, expected);
    const QString text =
        program({"START:", " 0  1  100", "SON a.wav", "DELAYMS 100", "SON:x", "SON", "END"});
    QCOMPARE(takeStartLine(text, current).value_or(0), expected);
}

// From the SON line on, the other servos' frames at their times from it, where they stood
// before it first; the taken servo's own frames left out; the sound at 0.
void TestTakes::planPlaysTheOtherServosFromTheSon()
{
    const QString text = program({"START:", " 0  1  100", " 0  2  50", "DELAYMS 200",
                                  "SON /x/a.wav", " 0  2  70", "DELAYMS 100", " 0  1  120", "END"});
    runner::FixedRunSettings settings;
    settings.beep = false;
    const TakePlan plan = planTake(text, 5, 0, 2, settings, {}, u"/x/p.aut", u"/home");
    QVERIFY2(plan.error.isEmpty(), qPrintable(plan.error));
    QCOMPARE(plan.insertLine, 6);
    QCOMPARE(plan.takenAt.value_or(-1), 50); // the hand starts where the servo stands
    QVERIFY(plan.startMs >= 200);
    // The program starts again after its last line: the sound at each pass.
    QVERIFY(plan.sounds.size() > 1);
    QCOMPARE(plan.sounds[0].ms, 0.0);
    QCOMPARE(plan.sounds[0].path, QStringLiteral("/x/a.wav"));
    QVERIFY(plan.frames.size() > 2);
    QCOMPARE(plan.frames[0].ms, 0.0);
    QCOMPARE(plan.frames[0].servo, 1);
    QCOMPARE(plan.frames[0].position, 100);
    QCOMPARE(plan.frames[1].servo, 1);
    QCOMPARE(plan.frames[1].position, 120);
    QVERIFY(qAbs(plan.frames[1].ms - 100) < 1);
    for (const PlannedFrame& f : plan.frames)
        QVERIFY(f.servo != 2);
    QVERIFY(plan.endMs <= kMaxTakeMs);
    QVERIFY(plan.endMs > kMaxTakeMs - 1000);

    const TakePlan never = planTake(program({"START:", "GOTO START", "SON a.wav", "END"}), 3, 0, 0,
                                    settings, {}, u"/x/p.aut", u"/home");
    QVERIFY(!never.error.isEmpty());
    const TakePlan top = planTake(text, 0, 0, 2, settings, {}, u"/x/p.aut", u"/home");
    QCOMPARE(top.insertLine, 2); // after START:
    QCOMPARE(top.startMs, 0.0);
    QVERIFY(!top.takenAt);
}

// A playback servo and the hand share the line in turns, one frame a slot, each sending its
// latest position; a line left idle sends at once.
void TestTakes::pacerSharesTheLine()
{
    FramePacer pacer;
    std::vector<std::pair<double, PacedFrame>> sent;
    int hand = 100;
    for (double ms = 0; ms < 200; ms += 1) {
        if (int(ms) % 5 == 0)
            pacer.put(0, 3, ++hand); // the hand, every 5 ms
        if (int(ms) % 17 == 0)
            pacer.put(0, 1, int(ms)); // a chain of the playback
        if (const auto f = pacer.next(ms))
            sent.push_back({ms, *f});
    }
    QVERIFY(sent.size() >= 11 && sent.size() <= 13);
    for (std::size_t i = 1; i < sent.size(); ++i) {
        QVERIFY(sent[i].first - sent[i - 1].first >= kFrameSlotMs - 1e-9);
        QVERIFY(sent[i].first - sent[i - 1].first < kFrameSlotMs + 1);
        QVERIFY(sent[i].second.servo != sent[i - 1].second.servo); // in turns
    }
    // What the hand's frame carries is its latest position, not a queued one.
    for (const auto& [ms, f] : sent) {
        if (f.servo == 3)
            QCOMPARE(f.position, 101 + int(ms) / 5);
    }
    FramePacer idle;
    idle.put(1, 0, 9);
    QVERIFY(idle.next(1000));
    QVERIFY(!idle.next(1010));
    idle.put(1, 0, 10);
    QCOMPARE(idle.next(1017).value_or(PacedFrame{}), (PacedFrame{1, 0, 10}));
}

// Times from the take's start; a still slider that starts to move is held until just before;
// a take that ends holds its last position to the end; no motion is told apart.
void TestTakes::recorderKeepsTheHandsTimes()
{
    TakeRecorder r;
    r.start(2, 5, 500, 128);
    r.record(510, 128);
    QVERIFY(!r.moved());
    r.record(1500, 130);
    r.record(1510, 135);
    r.record(1505, 140); // a late time is the last one
    r.finish(3500);
    QVERIFY(r.moved());
    const simplifier::Track t = r.track(4, 250);
    QCOMPARE(t.card, 2);
    QCOMPARE(t.servo, 5);
    QCOMPARE(t.min.value_or(0), 4);
    const std::vector<std::pair<double, int>> expected{
        {0, 128},   {1000 - TakeRecorder::kMoveGapMs, 128}, {1000, 130}, {1010, 135}, {1010, 140},
        {3000, 140}};
    QCOMPARE(t.points.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(t.points[i].ms, expected[i].first);
        QCOMPARE(t.points[i].position, expected[i].second);
    }
    QCOMPARE(r.lengthMs(), 3000.0);
}

void TestTakes::handBecomesLines_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<double>("tremor");
    QTest::newRow("hand 7") << 7u << 4.0;
    QTest::newRow("hand 11") << 11u << 4.0;
    QTest::newRow("hand 3, strong tremor") << 3u << 6.0;
}

// A 60-second hand: at most 14 lines a second at E = 5, played by the PC within E of the take
// to its end, and at least 18 s of it fit on the chip.
void TestTakes::handBecomesLines()
{
    QFETCH(quint32, seed);
    QFETCH(double, tremor);
    const TakeRecorder r = recorded(testing::handTrack(60000, seed, tremor), 0, 3);
    const QString text = program({"START:", "SON a.wav", "END"});
    TakeSession session;
    const TakeLines lines = session.linesFor(text, 3, r.track(), kDefaultTakeTolerance);
    QVERIFY2(lines.ok(), qPrintable(lines.error));
    QVERIFY(lines.replaced.isEmpty());
    const ChipFit fit = chipFit(lines.result);
    QVERIFY2(fit.linesPerSecond <= 14, qPrintable(fitText(lines.result)));
    QVERIFY2(fit.secondsFit >= 18, qPrintable(fitText(lines.result)));
    const simplifier::Playback played =
        simplifier::playSimplified(lines.result.lines, lines.tracks, lines.result.ms);
    QVERIFY2(played.error.isEmpty(), qPrintable(played.error));
    QVERIFY(played.deviation <= kDefaultTakeTolerance);
    QVERIFY(lines.result.ms >= 60000);
}

// The eyes taken while the jaw's take plays: the window's lines of the first take are
// replaced by lines of both, each servo within E of its own take; a take of the same servo
// again replaces that servo's take only.
void TestTakes::secondTakeMerges()
{
    const QString text = program({"START:", "SON a.wav", "END"});
    TakeSession session;
    const TakeLines first =
        session.linesFor(text, 3, recorded(testing::handTrack(20000, 4), 0, 1).track(), 5);
    QVERIFY(first.ok());
    session.inserted(first);
    const QString once = insertInto(text, first);

    const TakeLines second =
        session.linesFor(once, 3, recorded(testing::handTrack(15000, 9), 0, 6).track(), 5);
    QVERIFY2(second.ok(), qPrintable(second.error));
    QCOMPARE(second.replaced, first.result.lines);
    QCOMPARE(second.tracks.size(), std::size_t(2));
    QVERIFY(second.result.groups > 0);
    const simplifier::Playback both =
        simplifier::playSimplified(second.result.lines, second.tracks, second.result.ms);
    QVERIFY2(both.error.isEmpty(), qPrintable(both.error));
    QVERIFY(both.deviation <= second.result.tolerance);
    QCOMPARE(second.result.tolerance, 5);
    session.inserted(second);
    const QString twice = insertInto(once, second);

    const TakeLines again =
        session.linesFor(twice, 3, recorded(testing::handTrack(10000, 2), 0, 6).track(), 5);
    QVERIFY(again.ok());
    QCOMPARE(again.tracks.size(), std::size_t(2));
    QCOMPARE(again.tracks[0].servo, 1);
    QVERIFY(again.tracks[1].points.back().ms <= 10000); // the new take, not the 15-second one
    QCOMPARE(again.replaced, second.result.lines);
}

// Once the user changed the lines a take inserted, or takes another line, the new take stands
// alone and replaces nothing.
void TestTakes::changedTextStandsAlone()
{
    const QString text = program({"START:", "SON a.wav", "END"});
    TakeSession session;
    const TakeLines first =
        session.linesFor(text, 3, recorded(testing::handTrack(5000, 4), 0, 1).track(), 5);
    session.inserted(first);
    QString edited = insertInto(text, first);
    edited.replace(first.result.lines[0], QStringLiteral(" 0  1  9"));
    const simplifier::Track take = recorded(testing::handTrack(5000, 5), 0, 2).track();
    for (const auto& [t, line] : {std::pair{edited, 3}, std::pair{insertInto(text, first), 2}}) {
        const TakeLines alone = session.linesFor(t, line, take, 5);
        QVERIFY(alone.ok());
        QVERIFY(alone.replaced.isEmpty());
        QCOMPARE(alone.tracks.size(), std::size_t(1));
    }
}

QTEST_GUILESS_MAIN(TestTakes)
#include "tst_takes.moc"
