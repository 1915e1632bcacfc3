// SPDX-License-Identifier: GPL-3.0-or-later
// The run on the virtual clock: frames with the virtual time they were written, the same
// sequence as on the real timers, STOP in virtual time, a line model's arrival times, and
// programs that never let time pass.
#include "link/frame.h"
#include "link/simulatedline.h"
#include "runner/runmessages.h"
#include "runner/timerscheduler.h"
#include "runner/virtualrun.h"
#include "testing/testhelpers.h"

#include <QElapsedTimer>
#include <QTest>

using namespace movaldo;
using namespace std::chrono_literals;
using runner::TimedFrame;
using runner::VirtualRun;
using runner::VirtualRunResult;
using testing::servoLines;

namespace {

// "2 5 200 @20" for a frame written at 20 ms; "@20.5" when not whole.
QString describe(const TimedFrame& f)
{
    const double ms = f.written.count() / 1e6;
    QString text = QStringLiteral("%1 %2 %3 @%4").arg(f.card).arg(f.servo).arg(f.position).arg(ms);
    if (f.arrival)
        text += QStringLiteral(" >%1").arg(f.arrival->count() / 1e6);
    return text;
}

QStringList describe(const std::vector<TimedFrame>& frames)
{
    QStringList out;
    for (const TimedFrame& f : frames)
        out << describe(f);
    return out;
}

const QString kLoop = QStringLiteral("START:\r\n 2  5  200\r\nDELAYMS 20\r\n 7  7  255\r\n"
                                     "GOTO START\r\n");

} // namespace

class TestVirtualRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void framesAtTheirVirtualTimes_data();
    void framesAtTheirVirtualTimes();
    void sameSequenceAsOnTheRealTimers();
    void stopDuringAVirtualWait();
    void messageEndsTheRun();
    void neverWaiting_data();
    void neverWaiting();
    void stopsAtItsEventLimit();
    void lineModelGivesArrivals();
    void streamedFrames();
    void pacedOnTheSimulatedLine_data();
    void pacedOnTheSimulatedLine();
    void stopDuringAWaitSaysHowLong_data();
    void stopDuringAWaitSaysHowLong();
    void lateTimersDoNotAddUpInARamp();
    void rampStepsAreSlopes();
    void pinsOnTheVirtualClock();
    void pollingGoesOnToTheNextChange();
    void stopEndsAnEndlessWait();
    void stopEndsASampledWait();
    void aSampledSourceIsDebounced();
};

void TestVirtualRun::framesAtTheirVirtualTimes_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("beep");
    QTest::addColumn<QString>("pause"); // empty: no pause after each line
    QTest::addColumn<int>("limitMs");
    QTest::addColumn<QStringList>("frames");

    QTest::newRow("a loop with one wait")
        << kLoop << false << QString() << 45
        << QStringList{"2 5 200 @0", "7 7 255 @20", "2 5 200 @20", "7 7 255 @40", "2 5 200 @40"};
    QTest::newRow("the start beep takes 100 ms")
        << kLoop << true << QString() << 225
        << QStringList{"2 5 200 @100", "7 7 255 @120", "2 5 200 @220"};
    // The pause follows every ordinary line and the GOTO that jumped, never the label.
    QTest::newRow("the pause after each line")
        << kLoop << false << QStringLiteral("30") << 200
        << QStringList{"2 5 200 @0", "7 7 255 @80", "2 5 200 @140"};
    QTest::newRow("seconds with a fraction")
        << QStringLiteral("DELAYSEC 1.5\r\n 0  1  4\r\n") << false << QString() << 4000
        << QStringList{"0 1 4 @1500", "0 1 4 @3000"};
    QTest::newRow("the limit falls inside a wait")
        << QStringLiteral(" 1  2  3\r\nDELAYSEC 10\r\n") << false << QString() << 9999
        << QStringList{"1 2 3 @0"};
}

void TestVirtualRun::framesAtTheirVirtualTimes()
{
    QFETCH(QString, program);
    QFETCH(bool, beep);
    QFETCH(QString, pause);
    QFETCH(int, limitMs);
    QFETCH(QStringList, frames);
    runner::FixedRunSettings settings;
    settings.beep = beep;
    settings.delay = !pause.isEmpty();
    settings.pause = pause;
    VirtualRun run(settings, QLocale::c());
    const VirtualRunResult result = run.run(program, std::chrono::milliseconds(limitMs));
    QCOMPARE(describe(result.frames), frames);
    QCOMPARE(result.end, VirtualRunResult::End::Limit);
    QCOMPARE(result.time, std::chrono::milliseconds(limitMs));
    QCOMPARE(result.frameCount, qint64(frames.size()));
    QVERIFY(run.driver().isRunning());
}

// The same frames in the same order; a real timer is never early, so each real time is at
// least the virtual one.
void TestVirtualRun::sameSequenceAsOnTheRealTimers()
{
    const QString program = QStringLiteral("START:\r\n 2  5  200\r\nDELAYMS 15\r\n 7  7  255\r\n"
                                           "CALL MOVE\r\nGOTO START\r\nMOVE:\r\n 0  0  9\r\n"
                                           "DELAYMS 7\r\nRETURN\r\n");
    runner::FixedRunSettings settings;
    settings.beep = false;
    settings.delay = true;
    settings.pause = QStringLiteral("3");
    constexpr qsizetype kFrames = 12;

    runner::TimerScheduler timers;
    runner::RunDriver real(settings, timers);
    real.setLocale(QLocale::c());
    std::vector<TimedFrame> realFrames;
    common::Time origin{0};
    connect(&real, &runner::RunDriver::frameRequested, &real, [&](int c, int s, int p) {
        realFrames.push_back({c, s, p, timers.clock().now() - origin, std::nullopt});
        if (qsizetype(realFrames.size()) == kFrames)
            real.stop();
    });
    origin = timers.clock().now();
    QVERIFY(real.run(program));
    QTRY_VERIFY_WITH_TIMEOUT(!real.isRunning(), 10000);

    VirtualRun simulated(settings, QLocale::c());
    std::vector<TimedFrame> virtualFrames;
    simulated.setFrameHandler([&](const TimedFrame& f) {
        virtualFrames.push_back(f);
        if (qsizetype(virtualFrames.size()) == kFrames)
            simulated.driver().stop();
    });
    QCOMPARE(simulated.run(program, 60s).end, VirtualRunResult::End::Ended);

    QCOMPARE(qsizetype(virtualFrames.size()), kFrames);
    QCOMPARE(qsizetype(realFrames.size()), kFrames);
    for (qsizetype i = 0; i < kFrames; ++i) {
        const TimedFrame& r = realFrames[size_t(i)];
        const TimedFrame& v = virtualFrames[size_t(i)];
        QCOMPARE(QList<int>({r.card, r.servo, r.position}),
                 QList<int>({v.card, v.servo, v.position}));
        QVERIFY2(r.written >= v.written, qPrintable(describe(r) + " / " + describe(v)));
    }
    QCOMPARE(virtualFrames[1].written, 3ms + 15ms + 3ms); // pause, wait, pause
}

// STOP during a wait, in virtual time: the run ends when the wait and the pause have run out.
void TestVirtualRun::stopDuringAVirtualWait()
{
    runner::FixedRunSettings settings;
    settings.beep = false;
    settings.delay = true;
    settings.pause = QStringLiteral("150");
    VirtualRun run(settings, QLocale::c());
    QCOMPARE(run.run(QStringLiteral("DELAYSEC 10\r\n 1  1  100\r\n"), 100ms).end,
             VirtualRunResult::End::Limit);
    run.driver().stop();
    QVERIFY(!run.driver().lampGreen());
    const VirtualRunResult result = run.runUntil(3600s);
    QCOMPARE(result.end, VirtualRunResult::End::Ended);
    QCOMPARE(result.time, 10150ms);
    QCOMPARE(result.frameCount, qint64(0));
}

void TestVirtualRun::messageEndsTheRun()
{
    runner::FixedRunSettings settings;
    settings.beep = false;
    VirtualRun run(settings, QLocale::c());
    const VirtualRunResult result =
        run.run(QStringLiteral("START:\r\nCALL PROC1\r\nPROC1:\r\n 3  4  5\r\nDELAYMS 40\r\n"
                               "RETURN\r\n"),
                60s);
    QCOMPARE(result.end, VirtualRunResult::End::Ended);
    QCOMPARE(result.messages, QStringList{runner::kStackCrash});
    QCOMPARE(describe(result.frames), (QStringList{"3 4 5 @0", "3 4 5 @40"}));
    QCOMPARE(result.time, 80ms);
    QVERIFY(!run.driver().isRunning());
}

void TestVirtualRun::neverWaiting_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("the start-up program without its beep") << QStringLiteral("START:\r\nEND\r\n");
    QTest::newRow("frames and no line to pace them") << QStringLiteral(" 1  1  1\r\n");
    QTest::newRow("waits of 0 ms") << QStringLiteral("DELAYMS 0\r\n");
}

// Such a program holds the virtual clock: the run says so instead of spinning for ever.
void TestVirtualRun::neverWaiting()
{
    QFETCH(QString, program);
    runner::FixedRunSettings settings;
    settings.beep = false;
    VirtualRun run(settings, QLocale::c());
    run.setFrameHandler([](const TimedFrame&) {});
    const VirtualRunResult result = run.run(program, 600s);
    QCOMPARE(result.end, VirtualRunResult::End::Stalled);
    QCOMPARE(result.time, 0ns);
}

// A caller that must answer soon bounds the work: the run stops where the events ran out,
// with the frames up to there, and goes no further when asked again.
void TestVirtualRun::stopsAtItsEventLimit()
{
    runner::FixedRunSettings settings;
    settings.beep = false;
    VirtualRun run(settings, QLocale::c());
    run.setEventLimit(1000);
    const VirtualRunResult result =
        run.run(QStringLiteral("START:\r\n 1  2  3\r\nDELAYMS 10\r\nGOTO START\r\n"), 600s);
    QCOMPARE(result.end, VirtualRunResult::End::WorkLimit);
    QCOMPARE(run.events(), qint64(1000));
    QVERIFY(result.time > 1s && result.time < 600s);
    // One frame a pass of 10 ms, the pass under way counted or not.
    const qint64 passes = result.time / 10ms;
    QVERIFY(result.frameCount == passes || result.frameCount == passes + 1);
    const VirtualRunResult again = run.runUntil(600s);
    QCOMPARE(again.end, VirtualRunResult::End::WorkLimit);
    QCOMPARE(again.time, result.time);
    QCOMPARE(run.events(), qint64(1000));
}

// A line model the test stands in for: each frame occupies the line 16.67 ms behind those
// still on it.
void TestVirtualRun::lineModelGivesArrivals()
{
    runner::FixedRunSettings settings;
    settings.beep = false;
    VirtualRun run(settings, QLocale::c());
    common::Time lineFree{0};
    run.setLine([&](int, int, int, common::Time written) {
        lineFree = std::max(lineFree, written) + common::Time(4 * 1'000'000'000LL / 240);
        return std::optional(lineFree);
    });
    const VirtualRunResult result =
        run.run(QStringLiteral(" 1  1  10\r\n 1  2  20\r\nDELAYMS 100\r\n"), 150ms);
    QCOMPARE(describe(result.frames),
             (QStringList{"1 1 10 @0 >16.6667", "1 2 20 @0 >33.3333", "1 1 10 @100 >116.667",
                          "1 2 20 @100 >133.333"}));
}

// With a handler, frames are handed over as they come and none is kept.
void TestVirtualRun::streamedFrames()
{
    runner::FixedRunSettings settings;
    settings.beep = false;
    VirtualRun run(settings, QLocale::c());
    qint64 seen = 0;
    common::Time last{-1};
    run.setFrameHandler([&](const TimedFrame& f) {
        QVERIFY(f.written > last);
        last = f.written;
        ++seen;
    });
    const VirtualRunResult result = run.run(QStringLiteral(" 1  1  10\r\nDELAYMS 10\r\n"), 60s);
    QCOMPARE(result.end, VirtualRunResult::End::Limit);
    QCOMPARE(seen, qint64(6001));
    QCOMPARE(result.frameCount, seen);
    QVERIFY(result.frames.empty());
}

void TestVirtualRun::pacedOnTheSimulatedLine_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("seconds");
    // Frames that reached the cards by then (give or take one).
    QTest::addColumn<int>("delivered");
    // How often the program's first frame is written, in ms (give or take 1); 0: not looked at.
    QTest::addColumn<int>("cycleMs");
    // What the notice says of the slowdown; empty: the run was never held, nor told.
    QTest::addColumn<QString>("told");
    // The slowdown it gives (give or take 2 %); 0: not looked at.
    QTest::addColumn<double>("slowdown");

    // 80 bytes, a third of a second of line, go out together and reach the cards within the
    // wait: the run keeps its own time.
    QTest::newRow("a 20-line burst, then a second's wait")
        << servoLines(20) + QStringLiteral("DELAYMS 1000\r\n") << 10 << 200 << 1000 << QString()
        << 0.0;
    // 800 bytes a cycle, more than the buffer holds and more than the line carries in it.
    QTest::newRow("more than the line carries, for 10 s")
        << servoLines(200) + QStringLiteral("DELAYMS 1000\r\n") << 10 << 600 << 0
        << QStringLiteral("fois moins vite") << 0.0;
    QTest::newRow("400 bytes a second, for two minutes")
        << QStringLiteral("START:\r\n 0  1  100\r\nDELAYMS 10\r\n 0  1  200\r\nDELAYMS 10\r\n"
                          "GOTO START\r\n")
        << 120 << 120 * 60 << 0 << QStringLiteral("1,7 fois moins vite") << 400.0 / 240;
    QTest::newRow("frames without waits: the line sets the pace")
        << QStringLiteral(" 1  1  10\r\n") << 10 << 10 * 60 << 0 << QStringLiteral("sans attendre")
        << 0.0;
}

// A program on the simulated 2400-baud line in virtual time: a burst that fits in the send
// buffer leaves at once, whatever the line still carries, and changes no time of the run;
// beyond the buffer, frames wait for room. Either way nothing is refused or lost, the queue
// never goes beyond the buffer, each frame reaches the card within the buffer's line time,
// and a run held by the line is told once.
void TestVirtualRun::pacedOnTheSimulatedLine()
{
    QFETCH(QString, program);
    QFETCH(int, seconds);
    QFETCH(int, delivered);
    QFETCH(int, cycleMs);
    QFETCH(QString, told);
    QFETCH(double, slowdown);
    runner::FixedRunSettings settings;
    settings.beep = false;
    VirtualRun run(settings, QLocale::c());
    link::SimulatedLine line(run.clock());
    QVERIFY(line.open(link::kSimulationDevice));
    run.driver().setLineBacklog([&line] { return line.bytesWaiting(); });
    qint64 largestQueue = 0;
    bool refused = false;
    run.setLine([&](int card, int servo, int position, common::Time) {
        refused = refused || !line.write(link::commandFrame(card, servo, position)->bytes);
        largestQueue = std::max(largestQueue, line.bytesWaiting());
        return std::optional(line.lineModel().idleAt());
    });
    common::Time longestTrip{0};
    std::optional<TimedFrame> first;
    QList<common::Time> cycles;
    run.setFrameHandler([&](const TimedFrame& f) {
        longestTrip = std::max(longestTrip, *f.arrival - f.written);
        if (!first)
            first = f;
        else if (f.card == first->card && f.servo == first->servo && f.position == first->position)
            cycles << f.written;
    });
    qint64 received = 0;
    connect(&line, &link::SimulatedLine::frameReceived, &line, [&] { ++received; });
    QList<runner::LineSaturation> saturations;
    connect(&run.driver(), &runner::RunDriver::lineSaturated, &run.driver(),
            [&](const runner::LineSaturation& figures) { saturations << figures; });

    const VirtualRunResult result = run.run(program, std::chrono::seconds(seconds));
    line.poll();

    QCOMPARE(result.end, VirtualRunResult::End::Limit);
    QVERIFY(!refused);
    // A frame partly on the line counts as waiting.
    QCOMPARE(received + (line.bytesWaiting() + 3) / 4, result.frameCount);
    QVERIFY2(std::abs(received - delivered) <= 1, qPrintable(QString::number(received)));
    QVERIFY2(largestQueue <= runner::kSendBufferBytes, qPrintable(QString::number(largestQueue)));
    // Give or take the nanosecond that byte times are rounded to.
    QVERIFY2(longestTrip <= runner::lineTime(runner::kSendBufferBytes) + 1ns,
             qPrintable(QString::number(longestTrip.count())));
    if (cycleMs > 0) {
        QVERIFY(!cycles.isEmpty());
        common::Time previous = first->written;
        for (const common::Time at : cycles) {
            const double ms = double((at - previous).count()) / 1e6;
            QVERIFY2(std::abs(ms - cycleMs) <= 1, qPrintable(QString::number(ms)));
            previous = at;
        }
    }
    QCOMPARE(run.driver().wasHeldByTheLine(), !told.isEmpty());
    if (told.isEmpty()) {
        QVERIFY(saturations.isEmpty());
        return;
    }
    // Told once, while the run goes on.
    QCOMPARE(saturations.size(), 1);
    const QString notice = runner::saturationMessage(saturations.first());
    QVERIFY(notice.startsWith(u"Ligne saturée : "));
    QVERIFY2(notice.contains(told), qPrintable(notice));
    if (slowdown > 0)
        QVERIFY2(std::abs(saturations.first().slowdown() / slowdown - 1) < 0.02,
                 qPrintable(QString::number(saturations.first().slowdown())));
}

void TestVirtualRun::stopDuringAWaitSaysHowLong_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("pause"); // empty: no pause after each line
    QTest::addColumn<int>("stopAtMs");
    QTest::addColumn<int>("waitLeftMs");
    QTest::addColumn<int>("untilStopMs");
    QTest::addColumn<bool>("told");
    const QString tenSeconds = QStringLiteral("DELAYSEC 10\r\n 1  1  100\r\n");
    QTest::newRow("during DELAYSEC 10") << tenSeconds << QString() << 2000 << 8000 << 8000 << true;
    QTest::newRow("during DELAYSEC 10, the pause to come")
        << tenSeconds << QStringLiteral("150") << 2000 << 8000 << 8150 << true;
    QTest::newRow("during the pause itself")
        << tenSeconds << QStringLiteral("3000") << 11000 << 2000 << 2000 << true;
    // One step of 16.7 ms each, 180 of them: the group lasts 3000 ms, as a DELAYMS 3000.
    const QString ramp = QStringLiteral("RAMP 1 1 200 3000\r\n 1  1  100\r\n");
    QTest::newRow("during a RAMP group") << ramp << QString() << 1010 << 1990 << 1990 << true;
    QTest::newRow("during a RAMP group, one pause after it")
        << ramp << QStringLiteral("150") << 1010 << 1990 << 2140 << true;
    QTest::newRow("a short wait is not told")
        << QStringLiteral("DELAYMS 300\r\n") << QString() << 100 << 200 << 200 << false;
}

// STOP during a wait: the run says how long it still has, and RUN meanwhile is refused with
// that reason; the run then ends exactly when it said.
void TestVirtualRun::stopDuringAWaitSaysHowLong()
{
    QFETCH(QString, program);
    QFETCH(QString, pause);
    QFETCH(int, stopAtMs);
    QFETCH(int, waitLeftMs);
    QFETCH(int, untilStopMs);
    QFETCH(bool, told);
    runner::FixedRunSettings settings;
    settings.beep = false;
    settings.delay = !pause.isEmpty();
    settings.pause = pause;
    VirtualRun run(settings, QLocale::c());
    runner::RunDriver& driver = run.driver();
    QList<qint64> deferred;
    connect(&driver, &runner::RunDriver::stopDeferred, &driver, [&](qint64 ms) { deferred << ms; });
    QStringList refusals;
    connect(&driver, &runner::RunDriver::runRefused, &driver,
            [&](const QString& why) { refusals << why; });

    QCOMPARE(run.run(program, std::chrono::milliseconds(stopAtMs)).end,
             VirtualRunResult::End::Limit);
    QVERIFY(driver.runRefusal().contains(u"STOP"));
    QCOMPARE(driver.remainingUntilStopMs(), 0); // not stopping
    driver.stop();
    QVERIFY(driver.isStopping());
    QCOMPARE(driver.remainingWaitMs(), waitLeftMs);
    QCOMPARE(driver.remainingUntilStopMs(), untilStopMs);
    QCOMPARE(deferred, told ? QList<qint64>{untilStopMs} : QList<qint64>{});
    QVERIFY(!driver.run(program));
    const QString expected = runner::stopDeferredMessage(untilStopMs);
    QCOMPARE(refusals,
             QStringList{QStringLiteral("RUN attend le programme en cours : %1.").arg(expected)});

    const VirtualRunResult result = run.runUntil(3600s);
    QCOMPARE(result.end, VirtualRunResult::End::Ended);
    QCOMPARE(result.time, std::chrono::milliseconds(stopAtMs + untilStopMs));
    QCOMPARE(driver.remainingWaitMs(), 0);
    QVERIFY(driver.runRefusal().isEmpty());
    QCOMPARE(runner::stopDeferredMessage(8150),
             QStringLiteral("arrêt à la fin de l'attente (encore 9 s)"));
}

namespace {

// Every wait ends 3 ms late, as a loaded machine's timers may.
class LateScheduler : public runner::VirtualScheduler {
public:
    using VirtualScheduler::VirtualScheduler;
    void startWait(common::Time length) override
    {
        VirtualScheduler::startWait(length > common::Time(0) ? length + 3ms : length);
    }
};

} // namespace

// A ramp's steps are timed from the group's start: a late wait is made up at the next step,
// where DELAYMS lines add their lateness up.
void TestVirtualRun::lateTimersDoNotAddUpInARamp()
{
    runner::FixedRunSettings settings;
    settings.beep = false;
    LateScheduler scheduler;
    runner::RunDriver driver(settings, scheduler);
    driver.setLocale(QLocale::c());
    QList<double> written;
    connect(&driver, &runner::RunDriver::frameRequested, &driver,
            [&](int, int, int) { written << double(scheduler.clock().now().count()) / 1e6; });
    // 1000 ms: 60 steps, the 60th at 983.3 ms; the line after at 1000 ms.
    QVERIFY(driver.run(QStringLiteral(" 0  0  10\r\nRAMP 0 0 70 1000\r\n 0  0  5\r\n"
                                      "DELAYMS 20\r\nDELAYMS 20\r\n 0  0  6\r\n")));
    scheduler.runUntil(1100ms);
    QVERIFY(written.size() >= 1 + 60 + 2); // the program then starts again
    QCOMPARE(written[1], 0.0);
    for (int step = 2; step <= 60; ++step)
        QVERIFY2(std::abs(written[step] - ((step - 1) * 50.0 / 3 + 3)) < 1e-5,
                 qPrintable(QStringLiteral("step %1 at %2 ms").arg(step).arg(written[step])));
    QVERIFY(std::abs(written[61] - 1003) < 1e-5);
    // Two DELAYMS 20, each 3 ms late.
    QVERIFY(std::abs(written[62] - (1003 + 2 * 23)) < 1e-5);
}

// A chart joins a ramp's steps in a slope: every step but the first, and not for a member
// with no start, which only ever sends its target.
void TestVirtualRun::rampStepsAreSlopes()
{
    runner::FixedRunSettings settings;
    settings.beep = false;
    VirtualRun run(settings, QLocale::c());
    const VirtualRunResult result =
        run.run(QStringLiteral(" 0  0  10\r\nRAMP 0 0 70 100\r\nRAMP 0 1 70 100\r\n"
                               "DELAYSEC 9\r\n"),
                1s);
    QStringList slopes;
    for (const TimedFrame& f : result.frames)
        slopes << QStringLiteral("%1%2").arg(f.servo).arg(f.slope ? "/" : "-");
    QCOMPARE(slopes, (QStringList{"0-", "0-", "1-", "0/", "1-", "0/", "1-"}));
}

namespace {

QStringList describe(const std::vector<runner::TimedOutput>& outputs)
{
    QStringList out;
    for (const runner::TimedOutput& o : outputs)
        out << QStringLiteral("GP%1=%2 @%3").arg(o.pin).arg(o.level).arg(o.at.count() / 1e6);
    return out;
}

// Inputs the user moves: read as they are now, nothing known ahead.
class MovedPins final : public runner::PinSource {
public:
    std::array<int, 6> levels{};
    int level(int pin, common::Time) const override { return levels[std::size_t(pin)]; }
    bool knowsAhead() const override { return false; }
    std::optional<common::Time> waitEnd(int, int, common::Time) const override
    {
        return std::nullopt;
    }
};

} // namespace

// Outputs' changes at their times, the rest levels (GP2 at 1, GP4 at 0) not counted as
// changes; an ATTENDRE on the script; and one that nothing satisfies stops the run there.
void TestVirtualRun::pinsOnTheVirtualClock()
{
    runner::FixedRunSettings settings;
    settings.beep = false;
    VirtualRun run(settings, QLocale::c());
    const runner::PinScript pins({{3, 0, 0}, {3, 1, 1000}, {3, 0, 1005}, {3, 1, 1100}});
    run.setPinSource(&pins);
    const VirtualRunResult result =
        run.run(QStringLiteral("SORTIE GP4 0\r\nATTENDRE GP3 1\r\nIMPULSION GP2 0 50\r\n"
                               " 1  2  100\r\nSORTIE GP4 1\r\nATTENDRE GP1 0\r\n"),
                60s);
    QCOMPARE(describe(result.outputs), (QStringList{"GP2=0 @1120", "GP2=1 @1170", "GP4=1 @1170"}));
    QCOMPARE(describe(result.frames), QStringList{"1 2 100 @1170"});
    QCOMPARE(result.end, VirtualRunResult::End::Ended);
    QCOMPARE(result.awaited, (runner::PinAwaited{1, 0}));
    QCOMPARE(result.time, 1170ms);
    QVERIFY(run.driver().isRunning());
}

// SI polling its pin lets no virtual time pass: the run goes on to the script's next change,
// and is stalled only once none is to come.
void TestVirtualRun::pollingGoesOnToTheNextChange()
{
    runner::FixedRunSettings settings;
    settings.beep = false;
    const QString poll = QStringLiteral("START:\r\nSI GP5 0 GOTO GO\r\nGOTO START\r\nGO:\r\n"
                                        " 0  2  7\r\nDELAYMS 100\r\nGOTO GO\r\n");
    VirtualRun released(settings, QLocale::c());
    const runner::PinScript pins({{5, 0, 2000}});
    released.setPinSource(&pins);
    const VirtualRunResult result = released.run(poll, 2150ms);
    QCOMPARE(result.end, VirtualRunResult::End::Limit);
    QCOMPARE(describe(result.frames), (QStringList{"0 2 7 @2000", "0 2 7 @2100"}));
    VirtualRun never(settings, QLocale::c());
    const runner::PinScript none;
    never.setPinSource(&none);
    QCOMPARE(never.run(poll, 60s).end, VirtualRunResult::End::Stalled);
}

void TestVirtualRun::stopEndsAnEndlessWait()
{
    runner::FixedRunSettings settings;
    settings.beep = false;
    VirtualRun run(settings, QLocale::c());
    // No source: every input reads 1, as if open, for ever.
    const VirtualRunResult waiting =
        run.run(QStringLiteral("DELAYMS 30\r\nATTENDRE GP1 0\r\n 1  1  1\r\n"), 60s);
    QCOMPARE(waiting.awaited, (runner::PinAwaited{1, 0}));
    QCOMPARE(waiting.time, 30ms);
    run.driver().stop();
    const VirtualRunResult ended = run.runUntil(60s);
    QVERIFY(!run.driver().isRunning());
    QCOMPARE(ended.time, 30ms);
    QCOMPARE(ended.frameCount, qint64(0));
}

// STOP during a sampled wait that its pin never satisfies: the run ends before the next line,
// a later ATTENDRE included.
void TestVirtualRun::stopEndsASampledWait()
{
    runner::FixedRunSettings settings;
    settings.beep = false;
    VirtualRun run(settings, QLocale::c());
    MovedPins pins;
    run.setPinSource(&pins);
    QCOMPARE(run.run(QStringLiteral("ATTENDRE GP1 1\r\nATTENDRE GP5 1\r\n 1  1  1\r\n"), 100ms)
                 .frameCount,
             qint64(0));
    run.driver().stop();
    const VirtualRunResult ended = run.runUntil(10s);
    QVERIFY(!run.driver().isRunning());
    QCOMPARE(ended.frameCount, qint64(0));
}

// A source read as it is: sampled every millisecond, a level held 20 ms goes on, a change in
// between starts the count again.
void TestVirtualRun::aSampledSourceIsDebounced()
{
    runner::FixedRunSettings settings;
    settings.beep = false;
    VirtualRun run(settings, QLocale::c());
    MovedPins pins;
    run.setPinSource(&pins);
    QCOMPARE(run.run(QStringLiteral("ATTENDRE GP5 1\r\n 1  1  1\r\n"), 100ms).frameCount,
             qint64(0));
    pins.levels[5] = 1;
    QCOMPARE(run.runUntil(110ms).frameCount, qint64(0));
    pins.levels[5] = 0;
    QCOMPARE(run.runUntil(111ms).frameCount, qint64(0));
    pins.levels[5] = 1;
    QCOMPARE(run.runUntil(130ms).frameCount, qint64(0));
    const VirtualRunResult result = run.runUntil(140ms);
    QCOMPARE(describe(result.frames), QStringList{"1 1 1 @132"});
}

QTEST_GUILESS_MAIN(TestVirtualRun)
#include "tst_virtualrun.moc"
