// SPDX-License-Identifier: GPL-3.0-or-later
// The run timed on a sound's clock, in virtual time: frames follow a sound card that runs fast
// or slow, the latency shifts them, a played time that stands still or a sound that fails hands
// the run back to the system clock, and the sounds are readied before line 1.
#include "runner/runmessages.h"
#include "runner/virtualrun.h"

#include <cmath>
#include <QTest>

using namespace movaldo;
using namespace std::chrono_literals;
using common::Time;
using runner::SoundPlayback;

namespace {

// A sound card on the virtual clock: its played time runs `fastRate` times the system's for
// `fastFor`, then `slowRate` times; it can stand still or fail at a played time, and readies
// its files after `readyAfter` of virtual time (0: within prepare()).
class VirtualSound : public runner::SoundOutput {
public:
    VirtualSound(const common::Clock& clock) : m_clock(clock) {}

    double fastRate = 1;
    double slowRate = 1;
    Time fastFor = 1h;
    Time length = 1h;
    std::optional<Time> stallAt; // the played time stands there for `stallFor`
    Time stallFor{0};
    std::optional<Time> failAt;
    bool output = true;
    QStringList prepared;
    QStringList played;
    int stops = 0;
    std::function<void(runner::SoundReadiness)> pendingReady;

    void prepare(const QStringList& paths,
                 std::function<void(runner::SoundReadiness)> ready) override
    {
        prepared = paths;
        pendingReady = std::move(ready);
        if (!holdReady)
            readyNow();
    }
    void readyNow()
    {
        if (auto ready = std::exchange(pendingReady, nullptr))
            ready({output});
    }
    void play(const QString& path) override
    {
        played << path;
        m_start = m_clock.now();
    }
    void stop() override
    {
        ++stops;
        m_start.reset();
    }
    SoundPlayback playback() const override
    {
        if (!m_start)
            return {};
        const double e = double((m_clock.now() - *m_start).count());
        const double fast = double(fastFor.count());
        double p = e <= fast ? e * fastRate : fast * fastRate + (e - fast) * slowRate;
        // The output plays on, but what it says stands still, then jumps.
        if (stallAt && p > double(stallAt->count()) && p < double((*stallAt + stallFor).count()))
            p = double(stallAt->count());
        const Time played(qint64(std::llround(p)));
        if (failAt && played >= *failAt)
            return {SoundPlayback::State::Failed, *failAt, QStringLiteral("Le son s'est arrêté.")};
        if (played >= length)
            return {SoundPlayback::State::Ended, length, {}};
        return {SoundPlayback::State::Playing, played, {}};
    }

    bool holdReady = false;
    double rateNow() const
    {
        return m_start && m_clock.now() - *m_start > fastFor ? slowRate : fastRate;
    }

private:
    const common::Clock& m_clock;
    std::optional<Time> m_start;
};

// Ten minutes of a show: moves, waits and RAMP groups after a SON line.
const QString kShow = QStringLiteral("SON /sons/spectacle.wav\r\n"
                                     "BOUCLE:\r\n"
                                     " 1  1  100\r\n"
                                     "DELAYMS 437\r\n"
                                     "RAMP 1 1 200 1500\r\n"
                                     "RAMP 1 2 30 1500\r\n"
                                     " 1  3  90\r\n"
                                     "DELAYSEC 1,25\r\n"
                                     "RAMP 1 3 250 700\r\n"
                                     "GOTO BOUCLE\r\n");

struct Run {
    runner::FixedRunSettings settings;
    runner::VirtualRun run{settings, QLocale(QLocale::French)};
    VirtualSound* sound = nullptr;
    QStringList notices;

    Run(bool withSound, qint64 latencyMs = 0)
    {
        settings.beep = false;
        if (withSound) {
            auto output = std::make_unique<VirtualSound>(run.clock());
            sound = output.get();
            run.driver().setSoundOutput(std::move(output));
        }
        run.driver().setSoundLatency(latencyMs);
        QObject::connect(&run.driver(), &runner::RunDriver::soundNotice, &run.driver(),
                         [this](const QString& text) { notices << text; });
    }
};

// The written times of the first `count` frames, in ms (programs start again after their last
// line).
std::vector<double> frameTimes(const runner::VirtualRunResult& result, std::size_t count)
{
    std::vector<double> times;
    for (const runner::TimedFrame& f : result.frames)
        times.push_back(double(f.written.count()) / 1e6);
    times.resize(std::min(times.size(), count));
    return times;
}

} // namespace

class TestSoundTiming : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void framesFollowADriftingSoundClock_data();
    void framesFollowADriftingSoundClock();
    void latencyShiftsTheFrames_data();
    void latencyShiftsTheFrames();
    void theSystemClockTakesOver_data();
    void theSystemClockTakesOver();
    void soundsAreReadiedBeforeLineOne();
    void noOutputIsSaidOnceAndTheRunGoesOn();
};

void TestSoundTiming::framesFollowADriftingSoundClock_data()
{
    QTest::addColumn<double>("fastRate");
    QTest::addColumn<double>("slowRate");
    QTest::newRow("0.1 % fast, then 0.1 % slow") << 1.001 << 0.999;
    QTest::newRow("0.1 % slow, then 0.1 % fast") << 0.999 << 1.001;
}

// Over ten minutes, each frame leaves when the sound has played its time in the show, within
// one frame (16.67 ms), where the system clock alone would be 300 ms off at the turn.
void TestSoundTiming::framesFollowADriftingSoundClock()
{
    QFETCH(double, fastRate);
    QFETCH(double, slowRate);
    Run exact(false);
    const std::vector<double> nominal = frameTimes(exact.run.run(kShow, 600s), 1000000);

    Run drifting(true);
    drifting.sound->fastRate = fastRate;
    drifting.sound->slowRate = slowRate;
    drifting.sound->fastFor = 300s;
    std::vector<double> heard; // the sound's played time at each frame
    // The frame reaches the card 16.67 ms after it is written: the sound's time then.
    drifting.run.setFrameHandler([&](const runner::TimedFrame&) {
        heard.push_back(double(drifting.sound->playback().played.count()) / 1e6 +
                        drifting.sound->rateNow() * 1000.0 / 60);
    });
    drifting.run.run(kShow, 601s);
    QCOMPARE(drifting.sound->played, QStringList{"/sons/spectacle.wav"});
    QVERIFY(drifting.notices.isEmpty());
    QVERIFY2(nominal.size() > 2000, qPrintable(QString::number(nominal.size())));
    QVERIFY(heard.size() + 10 >= nominal.size());
    // The frame right after the SON line leaves with the sound's start: it reaches the card one
    // frame later (16.67 ms, on a clock 0.1 % fast). Every frame after a wait is on time.
    QVERIFY2(std::abs(heard[0] - nominal[0]) < 16.7, qPrintable(QString::number(heard[0])));
    double worst = 0;
    for (std::size_t i = 1; i < std::min(heard.size(), nominal.size()); ++i)
        worst = std::max(worst, std::abs(heard[i] - nominal[i]));
    QVERIFY2(worst <= 0.1, qPrintable(QString::number(worst)));
}

void TestSoundTiming::latencyShiftsTheFrames_data()
{
    QTest::addColumn<qint64>("latencyMs");
    QTest::newRow("none") << qint64(0);
    QTest::newRow("a Bluetooth speaker, 250 ms") << qint64(250);
    QTest::newRow("ahead by 120 ms") << qint64(-120);
}

// Every frame leaves `latency` later than the sound's time in the show, written ahead by the
// frame's time on the line; the frame right after the SON line waits for the sound to be
// heard, but never leaves before the sound starts.
void TestSoundTiming::latencyShiftsTheFrames()
{
    QFETCH(qint64, latencyMs);
    const QString program = QStringLiteral("SON /sons/porte.wav\r\n 1  1  5\r\nDELAYMS 500\r\n"
                                           " 1  1  10\r\nDELAYMS 1000\r\n 1  1  20\r\n");
    Run run(true, latencyMs);
    const std::vector<double> times = frameTimes(run.run.run(program, 10s), 3);
    QCOMPARE(times.size(), std::size_t(3));
    const double shift = double(latencyMs) - 1000.0 / 60;
    const double expected[] = {std::max(0.0, shift), 500.0 + shift, 1500.0 + shift};
    for (std::size_t i = 0; i < 3; ++i)
        QVERIFY2(std::abs(times[i] - expected[i]) < 1e-3,
                 qPrintable(QStringLiteral("%1: %2").arg(i).arg(times[i])));
}

void TestSoundTiming::theSystemClockTakesOver_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("notices");
    QTest::addColumn<QList<double>>("times");
    const QStringList none;
    const QString failed = runner::soundFailedMessage(QStringLiteral("Le son s'est arrêté."));
    // The sound runs 1 % slow; frames every second, written 16.67 ms of the sound ahead.
    QTest::newRow("the sound ends at 2 s of its own time")
        << "ends" << none << QList<double>{993.3, 2003.4, 3003.5, 4003.5};
    QTest::newRow("the sound fails at 2 s, said once")
        << "fails" << QStringList{failed} << QList<double>{993.3, 2003.4, 3003.5, 4003.5};
    QTest::newRow("SON alone stops it at 2.5 s of the show")
        << "stops" << none << QList<double>{993.3, 2003.4, 3008.4, 4008.4};
    QTest::newRow("what it says it played stands still for 2 s from 1.5 s")
        << "stalls" << none << QList<double>{993.3, 1998.5, 2998.5, 4023.6};
}

// Where the sound no longer times the run, the system clock carries it on from where it was:
// no jump, no wait lost.
void TestSoundTiming::theSystemClockTakesOver()
{
    QFETCH(QString, how);
    QFETCH(QStringList, notices);
    QFETCH(QList<double>, times);
    QString program = QStringLiteral("SON /sons/porte.wav\r\nDELAYMS 1000\r\n 1  1  10\r\n"
                                     "DELAYMS 1000\r\n 1  1  20\r\n");
    if (how == "stops")
        program += QStringLiteral("DELAYMS 500\r\nSON\r\nDELAYMS 500\r\n 1  1  30\r\n");
    else
        program += QStringLiteral("DELAYMS 1000\r\n 1  1  30\r\n");
    program += QStringLiteral("DELAYMS 1000\r\n 1  1  40\r\n");
    Run run(true);
    run.sound->fastRate = 0.99;
    if (how == "ends")
        run.sound->length = 2s;
    if (how == "fails")
        run.sound->failAt = 2s;
    if (how == "stalls") {
        run.sound->stallAt = 1500ms;
        run.sound->stallFor = 2s;
    }
    const std::vector<double> got =
        frameTimes(run.run.run(program, 10s), std::size_t(times.size()));
    QCOMPARE(run.notices, notices);
    QCOMPARE(got.size(), std::size_t(times.size()));
    // A sound is looked at every 20 ms: it hands over within one look, and a standstill is
    // seen after 50 ms.
    for (qsizetype i = 0; i < times.size(); ++i)
        QVERIFY2(std::abs(got[std::size_t(i)] - times[i]) <= 21,
                 qPrintable(QStringLiteral("frame %1 at %2, expected %3")
                                .arg(i)
                                .arg(got[std::size_t(i)])
                                .arg(times[i])));
    if (how == "stops")
        QCOMPARE(run.sound->stops, 2); // SON alone, then the run's end
}

// Every sound of the program is readied before line 1, which waits for it, 2 s at most.
void TestSoundTiming::soundsAreReadiedBeforeLineOne()
{
    const QString program = QStringLiteral(" 1  1  5\r\nSON /a.wav\r\nSON /b b.wav\r\nSON\r\n"
                                           "SON /a.wav\r\nDELAYMS 100\r\n 1  1  6\r\n");
    {
        Run run(true);
        run.sound->holdReady = true;
        runner::VirtualRunResult r = run.run.run(program, 1s);
        QCOMPARE(run.sound->prepared, (QStringList{"/a.wav", "/b b.wav"}));
        QCOMPARE(r.frames.size(), std::size_t(0)); // line 1 waits
        QCOMPARE(run.notices, QStringList{runner::soundPreparingMessage()});
        run.sound->readyNow();
        r = run.run.runUntil(5s);
        const std::vector<double> times = frameTimes(r, 2);
        QCOMPARE(times.size(), std::size_t(2));
        QCOMPARE(times[0], 1000.0);
        QVERIFY(std::abs(times[1] - (1100 - 1000.0 / 60)) < 1e-3); // on the sound
        QCOMPARE(run.sound->played.mid(0, 3), (QStringList{"/a.wav", "/b b.wav", "/a.wav"}));
    }
    {
        Run run(true);
        run.sound->holdReady = true;
        const runner::VirtualRunResult r = run.run.run(program, 5s);
        QCOMPARE(frameTimes(r, 2), (std::vector<double>{2000, 2100}));
        QCOMPARE(run.notices,
                 (QStringList{runner::soundPreparingMessage(), runner::soundNotReadyMessage()}));
        QVERIFY(run.sound->played.isEmpty());
    }
}

void TestSoundTiming::noOutputIsSaidOnceAndTheRunGoesOn()
{
    Run run(true);
    run.sound->output = false;
    const runner::VirtualRunResult r = run.run.run(
        QStringLiteral("SON /a.wav\r\nDELAYMS 100\r\n 1  1  6\r\nSON /a.wav\r\n 1  1  7\r\n"), 5s);
    QCOMPARE(frameTimes(r, 2), (std::vector<double>{100, 100}));
    QCOMPARE(run.notices, QStringList{runner::noSoundOutputMessage()});
    QVERIFY(run.sound->played.isEmpty());
}

QTEST_GUILESS_MAIN(TestSoundTiming)
#include "tst_soundtiming.moc"
