// SPDX-License-Identifier: GPL-3.0-or-later
// The preview's sound lane: each SON line's waveform where the PC and the chip reach the line,
// fine to the millisecond, made off the window's thread; markers dropped while playing.
#include "app/chippreview.h"
#include "app/previewdata.h"
#include "app/programfindings.h"
#include "app/programsource.h"
#include "app/soundlane.h"
#include "compiler/chiptimeline.h"
#include "compiler/codegenerator.h"
#include "link/line.h"
#include "runner/soundoutput.h"
#include "sound/envelopecache.h"
#include "sound/tests/soundfixtures.h"
#include "testing/testhelpers.h"

#include <algorithm>
#include <cmath>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace movaldo;
using namespace movaldo::app;

namespace {

// 48 whole frames make one millisecond at this rate, which is what lets
// drawnAtOneMillisecondFromTheSamples() match a one-millisecond column to an exact run of samples.
constexpr int kRate = 48000;
constexpr int kSeconds = 3;
// The chart's label column: the plot starts there.
constexpr int kLabelWidth = 154;

QString program(const QStringList& lines)
{
    return movaldo::testing::crlfLines(lines);
}

// A voice-like sound: a 300 Hz tone whose level swells and falls five times a second.
std::vector<std::int16_t> voice()
{
    // 144000 samples, so the sound outlasts every wait in the looped programs and is cut short
    // only by the next SON line.
    std::vector<std::int16_t> samples(std::size_t(kRate * kSeconds));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / kRate;
        const double level = 0.9 * std::abs(std::sin(M_PI * 5 * t));
        // The level is zero at each multiple of 200 ms and peaks at 0.9, so no sample goes beyond
        // about 29490 and the cast to 16 bits cannot overflow.
        samples[i] = std::int16_t(std::lround(32767 * level * std::sin(2 * M_PI * 300 * t)));
    }
    return samples;
}

// A line that is always open and takes every write, so that playing needs no card. It counts the
// frames sent and notes when each one went.
class NullLine : public link::Line {
public:
    bool open(const QString&) override { return true; }
    void close() override {}
    State state() const override { return State::Open; }
    QString deviceName() const override { return QStringLiteral("essai"); }
    QString statusText() const override { return QString(); }
    QString shortStatus() const override { return QString(); }
    bool write(const QByteArray&) override
    {
        ++writes;
        // In milliseconds on `clock`. Only playHoldsTheFramesBackByTheLatency() reads these times,
        // and it starts the clock just before play().
        writtenAt << clock.nsecsElapsed() / 1e6;
        return true;
    }
    qint64 bytesWaiting() const override { return 0; }
    int writes = 0;
    QElapsedTimer clock; // started by the test
    QList<double> writtenAt;
};

// An output that keeps each call with the preview's play time, and whose played time runs
// `rate` times the system's; readied within prepare() unless held.
class RecordingSound : public runner::SoundOutput {
public:
    explicit RecordingSound(ChipPreviewWindow* preview) : m_preview(preview) {}

    struct Call {
        QString what; // the file played, or "stop"
        double playMs = 0;
        double wallMs = 0; // on `wall`, when set
    };
    // Not owned. Left null, play() records 0 as its wall time; stop() leaves that field at 0 in
    // either case.
    const QElapsedTimer* wall = nullptr;
    double rate = 1;
    // The answer readyNow() gives to the preview. False stands for a machine where the output
    // exists but nothing can be heard.
    bool output = true;
    bool holdReady = false;
    QStringList prepared;
    QList<Call> calls;
    // The preview's callback, kept from prepare() until readyNow() calls it.
    std::function<void(runner::SoundReadiness)> pending;

    void prepare(const QStringList& paths,
                 std::function<void(runner::SoundReadiness)> ready) override
    {
        prepared = paths;
        pending = std::move(ready);
        if (!holdReady)
            readyNow();
    }
    void readyNow()
    {
        // Emptied before it is called, so a second readyNow() does nothing, and a prepare() made
        // from within the callback can store a new one without it being wiped afterwards.
        if (auto ready = std::exchange(pending, nullptr))
            ready({output});
    }
    void play(const QString& path) override
    {
        calls << Call{path, m_preview->playTime(), wall ? wall->nsecsElapsed() / 1e6 : 0};
        // Each play starts the played time again from zero, also when a sound is already under
        // way.
        m_started.start();
    }
    void stop() override
    {
        calls << Call{QStringLiteral("stop"), m_preview->playTime()};
        // From here playback() gives its default answer, which tells the preview that there is no
        // sound to follow any more.
        m_started.invalidate();
    }
    runner::SoundPlayback playback() const override
    {
        if (!m_started.isValid())
            return {};
        // Played time is the system's nanoseconds scaled: at rate 0.5, 100 ms on the system clock
        // are reported as 50 ms played. The state stays Playing until stop(), whatever the length
        // of the file.
        return {runner::SoundPlayback::State::Playing,
                common::Time(qint64(double(m_started.nsecsElapsed()) * rate)),
                {}};
    }

private:
    // Not owned; read at each call to stamp it with the play time. The preview must therefore
    // still be there whenever the output is used.
    ChipPreviewWindow* m_preview;
    QElapsedTimer m_started;
};

// The program, its file name, the card line and the settings name handed to a preview without a
// main window. The preview is given a reference and cardLine() points inside this object, so each
// test declares its Source before the preview and it is destroyed after it.
struct Source : ProgramSource {
    QString text;
    QString file;
    NullLine line;
    QString programText() const override { return text; }
    QString programFileName() const override { return file; }
    link::Line* cardLine() override { return &line; }
    QString settingsFileName() const override { return settings; }
    QString settings;
};

// Whether the lane's side draws sound at `ms`, read at one millisecond a column.
bool heard(ChipChart& chart, bool chip, double ms)
{
    // The view starts 10 ms early and spans as many milliseconds as the plot has pixels, so the
    // column index is a plain difference: 850 ms gives a view from 840 and column 10. Below 10 ms
    // the view starts at 0 and the index is the time itself. The chart is left on this view.
    const double from = std::max(0.0, ms - 10);
    chart.setView(from, from + chart.width() - kLabelWidth);
    const std::vector<sound::Peak> columns = chart.soundColumns(chip);
    return !sound::Envelope::isEmpty(columns[std::size_t(ms - from)]);
}

} // namespace

// The tests share one sound file, its samples and one envelope cache, set up once by
// initTestCase(). The chart tests go through made() and check what is placed and drawn; the
// playing tests put a RecordingSound and a NullLine around a real preview window and compare the
// recorded calls and writes with the chip's times. The last test takes the threaded way through
// ProgramFindings instead of made().
class TestSoundLane : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void placedOnBothSides_data();
    void placedOnBothSides();
    void drawnAtOneMillisecondFromTheSamples();
    void markersDroppedWhilePlayingAndCopied();
    void playStartsTheSoundsAtTheChipTimes_data();
    void playStartsTheSoundsAtTheChipTimes();
    void playHoldsTheFramesBackByTheLatency_data();
    void playHoldsTheFramesBackByTheLatency();
    void playGoesOnWithoutAudioOutput_data();
    void playGoesOnWithoutAudioOutput();
    void madeOffTheWindowsThread();

private:
    PreviewData made(const QString& text);

    QTemporaryDir m_dir;
    QString m_programFile;
    std::vector<std::int16_t> m_samples;
    sound::EnvelopeCache m_cache;
};

void TestSoundLane::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Only the name is used: no program is written there. Its folder is where the SON lines'
    // relative file names are looked for, so the sound is written beside it.
    m_programFile = m_dir.filePath(QStringLiteral("crâne.aut"));
    m_samples = voice();
    QVERIFY(sound::testing::writeSound(m_dir.filePath(QStringLiteral("voix 1.wav")),
                                       sound::testing::Fixture::Wav16, kRate, 1, m_samples));
}

PreviewData TestSoundLane::made(const QString& text)
{
    // Makes the data in the calling thread, so a test has the finished lane as soon as this
    // returns. The cache is passed by address and belongs to the test object.
    PreviewSoundSource sounds;
    sounds.programFile = m_programFile;
    sounds.homeFolder = QDir::homePath();
    sounds.cache = &m_cache;
    return makePreviewData(text, compiler::HexChoices(), {}, {}, sounds);
}

void TestSoundLane::placedOnBothSides_data()
{
    // Worked times for the PC. In the loop, the beep puts the first SON at 100 ms; 200 ms of wait
    // and the next beep bring it round at 400, then 700. With a lone SON, the sound starts at 100
    // and stops at 300; 250 ms of wait and a 100 ms beep lead to the next start at 650 and stop at
    // 850. The silent times include the beep, 550 to 650.
    QTest::addColumn<QStringList>("lines");
    // The PC's first SON times (the start beep lasts 100 ms, at each pass), and where its lane is
    // heard or silent; the chip's are its timeline's.
    QTest::addColumn<QList<double>>("pcFirst");
    QTest::addColumn<QList<double>>("pcHeard");
    QTest::addColumn<QList<double>>("pcSilent");
    QTest::newRow("restarted at each pass of a loop")
        << QStringList{"START:", "SON voix 1.wav", " 0  0  100", "DELAYMS 200", "GOTO START"}
        << QList<double>{100, 400, 700} << QList<double>{101, 399, 401, 5000}
        << QList<double>{50, 99};
    QTest::newRow("stopped by SON alone")
        << QStringList{"START:", "SON voix 1.wav", "DELAYMS 200",
                       "SON",    "DELAYMS 250",    "GOTO START"}
        << QList<double>{100, 300, 650, 850} << QList<double>{150, 299, 700}
        << QList<double>{50, 301, 550, 649};
    QTest::newRow("no SON line") << QStringList{"START:", " 0  0  100", "DELAYMS 500", "GOTO START"}
                                 << QList<double>{} << QList<double>{} << QList<double>{};
}

void TestSoundLane::placedOnBothSides()
{
    QFETCH(QStringList, lines);
    QFETCH(QList<double>, pcFirst);
    QFETCH(QList<double>, pcHeard);
    QFETCH(QList<double>, pcSilent);
    const QString text = program(lines);
    PreviewData data = made(text);
    QList<double> pc;
    for (const PlacedSound& s : data.sounds.pc)
        pc << s.ms;
    // Only the first times are compared, since a loop goes on placing sounds beyond those listed.
    // With no time expected this holds for any list; the chart checks below cover that row.
    QCOMPARE(pc.mid(0, pcFirst.size()), pcFirst);
    // The timeline is computed here on its own, up to the same horizon as the data. The horizon is
    // widened to 64 bits before it is multiplied, so the cycle count does not overflow an int.
    const compiler::ChipTimeline chip =
        compiler::chipTimeline(compiler::GenerateCode(text), true,
                               qint64(data.horizonMs) * compiler::kCyclesPerSecond / 1000);
    QList<double> chipMs;
    // A thousand cycles are one millisecond. The division is done in floating point to keep the
    // fraction, as the placed times must be equal to these.
    for (const compiler::ChipSound& s : chip.sounds)
        chipMs << double(s.cycle) / 1000;
    QList<double> chipPlaced;
    for (const PlacedSound& s : data.sounds.chip)
        chipPlaced << s.ms;
    QCOMPARE(chipPlaced, chipMs);

    ChipChart chart;
    chart.resize(kLabelWidth + 1000, 400);
    const QSize plain = [&] {
        ChipChart without;
        without.setTracks(data.pcTracks, data.chipTracks, data.horizonMs);
        return QSize(without.minimumWidth(), without.minimumHeight());
    }();
    ChipChart without;
    without.resize(chart.size());
    without.setTracks(data.pcTracks, data.chipTracks, data.horizonMs);
    // The data is moved out only now: both charts without sounds, `plain` and `without`, had to
    // copy the same tracks first, and the placed times have already been read.
    chart.setTracks(std::move(data.pcTracks), std::move(data.chipTracks), data.horizonMs);
    chart.setSounds(std::move(data.sounds));
    if (pcFirst.isEmpty()) {
        // Drawn exactly as without a lane.
        QVERIFY(!chart.hasSoundLane());
        QCOMPARE(QSize(chart.minimumWidth(), chart.minimumHeight()), plain);
        QImage a(chart.size(), QImage::Format_ARGB32);
        QImage b(chart.size(), QImage::Format_ARGB32);
        chart.render(&a);
        without.render(&b);
        QCOMPARE(a, b);
        return;
    }
    QVERIFY(chart.hasSoundLane());
    // A lane more under the servos' (22 pixels of time axis, 80 a lane).
    QCOMPARE(chart.minimumHeight(), 22 + 80 * (chart.laneCount() + 1));
    for (const double ms : pcHeard)
        QVERIFY2(heard(chart, false, ms), qPrintable(QString::number(ms)));
    for (const double ms : pcSilent)
        QVERIFY2(!heard(chart, false, ms), qPrintable(QString::number(ms)));
    // The chip's side from its own time: silent just before its first SON, heard just after;
    // a SON alone silences it there too.
    if (chipMs[0] >= 2)
        QVERIFY(!heard(chart, true, std::floor(chipMs[0]) - 2));
    QVERIFY(heard(chart, true, std::ceil(chipMs[0]) + 2));
    // The list is searched for a whole line equal to "SON", so "SON voix 1.wav" does not count. In
    // that program the second chip event is the stop, hence index 1.
    if (lines.contains(QStringLiteral("SON")))
        QVERIFY(!heard(chart, true, std::ceil(chipMs[1]) + 2));
}

void TestSoundLane::drawnAtOneMillisecondFromTheSamples()
{
    // The five-second wait keeps the sound from being restarted, so the part viewed, 1100 to 1500
    // ms, comes from a single run of it.
    PreviewData data = made(program({"START:", "SON voix 1.wav", "DELAYSEC 5", "GOTO START"}));
    // The sample positions below subtract this start from the chart's time.
    QCOMPARE(data.sounds.pc.front().ms, 100.0);
    ChipChart chart;
    chart.resize(kLabelWidth + 400, 200);
    chart.setTracks(std::move(data.pcTracks), std::move(data.chipTracks), data.horizonMs);
    chart.setSounds(std::move(data.sounds));
    // A syllable a second into the sound, one millisecond a pixel.
    const double from = 1100;
    chart.setView(from, from + 400);
    QCOMPARE(chart.viewTo() - chart.viewFrom(), 400.0);
    const std::vector<sound::Peak> columns = chart.soundColumns(false);
    QCOMPARE(columns.size(), std::size_t(400));
    QImage image(chart.size(), QImage::Format_ARGB32);
    chart.render(&image);
    const QRectF area = chart.soundArea(false);
    const QColor blue(0x1f, 0x5f, 0xbf);
    for (int c = 0; c < 400; ++c) {
        // 48 frames a column: three whole level-0 buckets, so the column holds exactly the
        // lowest and highest sample of its millisecond (±1 for the float round trip).
        const std::size_t first = std::size_t((from - 100 + c) * kRate / 1000);
        // For column 0 the time is 1100 ms, 1000 ms into the sound, so the range is samples 48000
        // to 48047; the last column starts at sample 67152, well inside the file.
        const auto [low, high] =
            std::minmax_element(m_samples.begin() + qsizetype(first),
                                m_samples.begin() + qsizetype(first + kRate / 1000));
        QVERIFY2(std::abs(columns[std::size_t(c)].low - *low) <= 1, qPrintable(QString::number(c)));
        QVERIFY2(std::abs(columns[std::size_t(c)].high - *high) <= 1,
                 qPrintable(QString::number(c)));
        // Drawn from its highest to its lowest sample, nothing above.
        const int x = kLabelWidth + c;
        // A full-scale sample reaches to 2 pixels from the edge of the half lane. Pixel rows count
        // downwards, so the highest sample is subtracted from the centre to find the top of the
        // stroke.
        const double scale = (area.height() / 2 - 2) / 32767.0;
        const int top = int(std::floor(area.center().y() - columns[std::size_t(c)].high * scale));
        QCOMPARE(image.pixelColor(x, top), blue);
        // Skipped where the pixel above would fall on or outside the lane's edge.
        if (top - 1 > area.top())
            QVERIFY(image.pixelColor(x, top - 1) != blue);
    }
}

void TestSoundLane::markersDroppedWhilePlayingAndCopied()
{
    Source source;
    source.text = program({"START:", "SON voix 1.wav", " 0  0  100", "DELAYMS 500", "GOTO START"});
    source.file = m_programFile;
    ChipPreviewWindow preview(source);
    // Markers on the system clock, whatever sound server the machine has.
    preview.setSoundOutputMaker([] { return nullptr; });
    preview.setData(made(source.text));
    preview.resize(900, 500);
    preview.show();
    QVERIFY(preview.summary().contains(QStringLiteral("M pose un repère")));
    // Not playing: M drops nothing.
    QTest::keyClick(&preview, Qt::Key_M);
    QVERIFY(preview.chart().markers().times().empty());
    preview.play();
    QVERIFY(preview.isPlaying());
    // Pressed where the keys go while it plays.
    QWidget* focus = preview.focusWidget();
    QVERIFY(focus && preview.isAncestorOf(focus));
    QTest::qWait(40);
    QTest::keyClick(focus, Qt::Key_M);
    QTest::qWait(40);
    // Read before the second key press, so it is a lower bound for that marker's time. The checks
    // set no upper bound, as a busy machine may deliver the key late.
    const double before = preview.playTime();
    QTest::keyClick(focus, Qt::Key_M);
    preview.stop();
    // Read after stop(): the markers have to outlive the play for the user to copy them.
    const std::vector<double> times = preview.chart().markers().times();
    QCOMPARE(times.size(), std::size_t(2));
    QVERIFY(times[0] >= 40 && times[1] >= before && times[1] - times[0] >= 40);

    auto* copy = preview.chart().findChild<QAction*>(QStringLiteral("copyMarkers"));
    QVERIFY(copy);
    QVERIFY(preview.chart().actions().contains(copy));
    copy->trigger();
    // One whole millisecond a line, rounded, with a line end after the last too: markers at 41.6
    // and 83.2 give "42", then "83".
    QCOMPARE(QApplication::clipboard()->text(),
             QStringLiteral("%1\n%2\n").arg(qRound64(times[0])).arg(qRound64(times[1])));
    // Each marker drawn across the chart where its time is.
    ChipChart& chart = preview.chart();
    // A fixed view from the start, so that the early markers fall inside the plot and xAt() gives
    // a column of the image.
    chart.setView(0, 1000);
    QImage image(chart.size(), QImage::Format_ARGB32);
    chart.render(&image);
    QCOMPARE(image.pixelColor(int(chart.xAt(times[0])), chart.height() / 2),
             QColor(0x7a, 0x1f, 0xa2));
    chart.findChild<QAction*>(QStringLiteral("clearMarkers"))->trigger();
    QVERIFY(chart.markers().times().empty());
}

void TestSoundLane::playStartsTheSoundsAtTheChipTimes_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<bool>("holdReady");
    QTest::newRow("ready at once") << 1.0 << false;
    QTest::newRow("readied later") << 1.0 << true;
    // The play follows the sound's played time, not the system clock.
    QTest::newRow("a sound card at half speed") << 0.5 << false;
}

void TestSoundLane::playStartsTheSoundsAtTheChipTimes()
{
    QFETCH(double, rate);
    QFETCH(bool, holdReady);
    Source source;
    source.text = program({"START:", "SON voix 1.wav", " 0  0  100", "DELAYMS 150", "SON",
                           " 0  0  120", "DELAYMS 150", "GOTO START"});
    source.file = m_programFile;
    ChipPreviewWindow preview(source);
    RecordingSound* sound = nullptr;
    int made = 0;
    // The preview owns the output; `sound` only watches it and is valid while the preview keeps
    // it. `made` counts how often an output was asked for.
    preview.setSoundOutputMaker([&] {
        ++made;
        auto output = std::make_unique<RecordingSound>(&preview);
        output->rate = rate;
        output->holdReady = holdReady;
        sound = output.get();
        return output;
    });
    // Written with `this->` because the local counter hides the method of the same name.
    preview.setData(this->made(source.text));
    const std::vector<PlacedSound> chip = preview.chart().sounds().chip;
    // The start, the lone SON and the start at the next pass are all needed by the checks below.
    QVERIFY(chip.size() >= 3);
    preview.show();

    QElapsedTimer system;
    system.start();
    preview.play();
    QVERIFY(preview.isPlaying());
    QCOMPARE(made, 1);
    const QString voice = m_dir.filePath(QStringLiteral("voix 1.wav"));
    QCOMPARE(sound->prepared, QStringList{voice});
    if (holdReady) {
        // Nothing goes out until the sounds are ready, and the user is told why.
        QCOMPARE(preview.soundNotice(),
                 QStringLiteral("Préparation du son : la lecture démarre dans 2 s au plus."));
        QTest::qWait(50);
        QCOMPARE(source.line.writes, 0);
        QVERIFY(sound->calls.isEmpty());
        // The time spent held back must not count in `stoppedAt`, so the clock starts again as the
        // sounds become ready.
        system.restart();
        sound->readyNow();
    }
    QVERIFY(preview.soundNotice().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(sound->calls.size() >= 3, 5000);
    const double stoppedAt = double(system.nsecsElapsed()) / 1e6;
    // Counted before the click, so the stop it causes is the one call more.
    const qsizetype beforeStop = sound->calls.size();
    QTest::mouseClick(preview.findChild<QPushButton*>(QStringLiteral("stopPlaying")),
                      Qt::LeftButton);
    QVERIFY(!preview.isPlaying());
    QVERIFY(source.line.writes >= 2);
    // Each SON in the chip's order at its chip time, the lone SON a stop; « Arrêter » stops
    // the sound under way.
    const QList<RecordingSound::Call> calls = sound->calls;
    QCOMPARE(calls.size(), beforeStop + 1);
    QCOMPARE(calls[0].what, voice);
    QCOMPARE(calls[1].what, QStringLiteral("stop"));
    QCOMPARE(calls[2].what, voice);
    QCOMPARE(calls.back().what, QStringLiteral("stop"));
    // A call may never be early, and may be up to 30 ms late, measured on the preview's own play
    // time.
    for (int i = 0; i < 3; ++i) {
        const double late = calls[i].playMs - chip[std::size_t(i)].ms;
        QVERIFY2(late >= 0 && late < 30, qPrintable(QStringLiteral("%1: %2").arg(i).arg(late)));
    }
    // At half speed the sound's 209 ms took twice as long on the system clock.
    const double expected = chip[0].ms + (chip[1].ms - chip[0].ms) / rate + chip[2].ms - chip[1].ms;
    // Only the span between the first SON and the stop is divided by the rate, as only then is
    // there a sound to follow: 209 ms at rate 0.5 count as 418. The waits before and after run on
    // the system clock.
    QVERIFY2(stoppedAt > expected - 10 && stoppedAt < expected + 200,
             qPrintable(QStringLiteral("%1 %2").arg(stoppedAt).arg(expected)));
    // Played again, the sounds are readied again on the same output.
    if (!holdReady) {
        // `calls` is a copy from the first play, so its size marks where the second play's calls
        // begin. A held output would need another readyNow(), which is why that row is left out.
        preview.play();
        QCOMPARE(made, 1);
        QTRY_VERIFY_WITH_TIMEOUT(sound->calls.size() > calls.size(), 5000);
        QCOMPARE(sound->calls[calls.size()].what, voice);
        preview.stop();
    }
}

void TestSoundLane::playHoldsTheFramesBackByTheLatency_data()
{
    QTest::addColumn<int>("latency");
    QTest::newRow("none") << 0;
    QTest::newRow("a Bluetooth speaker") << 300;
}

// The frames after a wait on the sound go that much later than the sound has played, as RUN's.
void TestSoundLane::playHoldsTheFramesBackByTheLatency()
{
    QFETCH(int, latency);
    Source source;
    source.text =
        program({"START:", "SON voix 1.wav", " 0  0  100", "DELAYMS 117", " 0  0  120", "END"});
    source.file = m_programFile;
    // A file for each row, so one latency cannot be read by the other.
    source.settings = m_dir.filePath(QStringLiteral("Zaruz-%1.ini").arg(latency));
    QFile ini(source.settings);
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[son]\r\nlatence=%1\r\n").arg(latency).toLatin1());
    // Closed before the preview exists, so the whole text is on disk whenever the settings are
    // read.
    ini.close();
    ChipPreviewWindow preview(source);
    RecordingSound* sound = nullptr;
    preview.setSoundOutputMaker([&] {
        auto output = std::make_unique<RecordingSound>(&preview);
        // The sound and the line are stamped on the same clock, so their times can be subtracted.
        output->wall = &source.line.clock;
        sound = output.get();
        return output;
    });
    preview.setData(this->made(source.text));
    preview.show();
    source.line.clock.start();
    preview.play();
    QTRY_VERIFY_WITH_TIMEOUT(source.line.writes >= 2, 5000);
    preview.stop();
    QVERIFY(sound && !sound->calls.isEmpty());
    // Each frame goes at its chip time on the sound plus the latency, the one right after the
    // SON line too (DELAYMS 117 is 150 ms on the chip).
    const std::vector<compiler::ChipFrame>& frames = preview.chipTimeline().frames;
    const double sonMs = preview.chart().sounds().chip.at(0).ms;
    for (int i = 0; i < 2; ++i) {
        // With a latency of 300, a frame that starts 150 ms after the SON line on the chip is due
        // 450 ms after the sound was started; written at 460 it is 10 late and passes. The few
        // milliseconds allowed below zero cover timing jitter.
        const double late = source.line.writtenAt[i] - sound->calls[0].wallMs -
                            (double(frames[std::size_t(i)].startCycle) / 1000 - sonMs) - latency;
        QVERIFY2(late >= -5 && late < 60, qPrintable(QStringLiteral("%1: %2").arg(i).arg(late)));
    }
}

void TestSoundLane::playGoesOnWithoutAudioOutput_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("module");
    QTest::addColumn<QString>("notice");
    const QStringList withSon{"START:", "SON voix 1.wav", " 0  0  100", "DELAYMS 50", "GOTO START"};
    const QString none = QStringLiteral("Pas de sortie audio : la lecture se fait sans son.");
    // Two ways to have no sound, with the same notice: here the maker returns no output at all,
    // while in the next row it returns one whose readiness says there is nothing to play on.
    QTest::newRow("no sound module") << withSon << false << none;
    QTest::newRow("no sound server") << withSon << true << none;
    // Without SON lines the output is never looked for.
    QTest::newRow("no SON line") << QStringList{"START:", " 0  0  100", "DELAYMS 50", "GOTO START"}
                                 << true << QString();
}

void TestSoundLane::playGoesOnWithoutAudioOutput()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, module);
    QFETCH(QString, notice);
    Source source;
    source.text = program(lines);
    source.file = m_programFile;
    ChipPreviewWindow preview(source);
    RecordingSound* sound = nullptr;
    int made = 0;
    // The return type is spelled out because the two returns, a null pointer and a RecordingSound,
    // have different types and none could be deduced.
    preview.setSoundOutputMaker([&]() -> std::unique_ptr<runner::SoundOutput> {
        ++made;
        if (!module)
            return nullptr;
        auto output = std::make_unique<RecordingSound>(&preview);
        output->output = false;
        sound = output.get();
        return output;
    });
    preview.setData(this->made(source.text));
    preview.show();
    // The second pass shows that an output found missing is not asked for again, and that the
    // notice is still there. Three more frames in each pass prove that the play really goes on.
    for (int pass = 0; pass < 2; ++pass) {
        const int before = source.line.writes;
        preview.play();
        QVERIFY(preview.isPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(source.line.writes >= before + 3, 5000);
        preview.stop();
        QCOMPARE(preview.soundNotice(), notice);
        QCOMPARE(preview.findChild<QLabel*>(QStringLiteral("soundNotice"))->isVisibleTo(&preview),
                 !notice.isEmpty());
    }
    // Over both plays: asked for once when there are SON lines, not at all otherwise.
    QCOMPARE(made, notice.isEmpty() ? 0 : 1);
    // Nothing is played on an output that is not there.
    if (sound)
        QVERIFY(sound->calls.isEmpty());
}

void TestSoundLane::madeOffTheWindowsThread()
{
    Source source;
    source.text = program({"START:", "SON voix 1.wav", " 0  0  100", "DELAYMS 500", "GOTO START"});
    source.file = m_programFile;
    QWidget owner;
    ProgramFindings findings(source, &owner);
    // The window comes back while its data may still be in the making, so nothing of the lane is
    // checked before the wait below.
    ChipPreviewWindow* preview = findings.openPreview(compiler::HexChoices());
    // The wait runs the event loop, which the window's thread needs to take in results made
    // elsewhere.
    QVERIFY(QTest::qWaitFor([&] { return !findings.isMaking(); }, 20000));
    QVERIFY(preview->chart().hasSoundLane());
    const SoundLaneData& lane = preview->chart().sounds();
    // The loop plays the sound many times, but the file is held once.
    QCOMPARE(lane.files.size(), std::size_t(1));
    const SoundFile& file = lane.files.begin()->second;
    QCOMPARE(file.name, QStringLiteral("voix 1.wav"));
    QVERIFY(file.envelope);
    // One sample is one frame here, so a full envelope counts all 144000.
    QCOMPARE(file.envelope->frames(), qint64(m_samples.size()));
    QVERIFY(preview->soundProgress().isEmpty());
}

QTEST_MAIN(TestSoundLane)
#include "tst_soundlane.moc"
