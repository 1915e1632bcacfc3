// SPDX-License-Identifier: GPL-3.0-or-later
// The start beep: its samples in the formats an output may ask for, the silent beep where
// there is no audio output, and the tone heard, from the Beeper and from its module; a SON
// line's sound readied, heard, and its played time read from the stream.
#include "beep/beeper.h"
#include "beep/pulsesound.h"
#include "beep/tone.h"
#include "runner/beeploader.h"
#include "runner/silentbeep.h"
#include "testing/privatepulse.h"

#include <QElapsedTimer>
#include <QMediaDevices>
#include <QProcess>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

using namespace movaldo::beep;
using namespace movaldo;

namespace {

double sampleAt(const QByteArray& data, const QAudioFormat& f, qint64 frame, int channel)
{
    const char* p = data.constData() + (frame * f.channelCount() + channel) * f.bytesPerSample();
    switch (f.sampleFormat()) {
    case QAudioFormat::UInt8:
        return (quint8(*p) - 128) / 127.0;
    case QAudioFormat::Int16: {
        qint16 v;
        std::memcpy(&v, p, 2);
        return v / 32767.0;
    }
    case QAudioFormat::Int32: {
        qint32 v;
        std::memcpy(&v, p, 4);
        return v / 2147483647.0;
    }
    case QAudioFormat::Float: {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    default:
        return 0;
    }
}

// A private PulseAudio server whose only output writes what it plays, in real time, to a
// pipe that the test reads: the beep is heard by the test itself.
class PulseServer {
public:
    static constexpr int kRate = 48000;

    bool start()
    {
        if (!m_dir.isValid())
            return false;
        const testing::PrivatePulse pulse =
            testing::startPrivatePulse(m_server, m_dir.path(), kRate, QStringLiteral("movaldo"));
        const QString& socket = pulse.socket;
        const QString& pipe = pulse.pipe;
        if (!m_server.waitForStarted(10000))
            return false;
        QElapsedTimer clock;
        clock.start();
        while (!(QFile::exists(socket) && QFile::exists(pipe)) && clock.elapsed() < 10000)
            QTest::qWait(20);
        m_fd = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
        if (m_fd < 0)
            return false;
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                         [this] { drain(); });
        qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
        return true;
    }

    ~PulseServer()
    {
        m_notifier.reset();
        if (m_fd >= 0)
            ::close(m_fd);
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
    }

    void clear()
    {
        drain();
        m_captured.clear();
    }
    const QByteArray& captured() const { return m_captured; }

private:
    void drain()
    {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            m_captured.append(buffer, n);
        }
    }

    QTemporaryDir m_dir;
    QProcess m_server;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QByteArray m_captured;
};

// A mono 16-bit WAV of `seconds` of silence with a click (a 2 ms square burst) at the start
// of each second.
QByteArray clicksWav(int rate, int seconds)
{
    const qint64 frames = qint64(rate) * seconds;
    QByteArray pcm(frames * 2, 0);
    auto* samples = reinterpret_cast<qint16*>(pcm.data());
    for (int s = 0; s < seconds; ++s) {
        for (int i = 0; i < rate / 500; ++i)
            samples[qint64(s) * rate + i] = (i / 10) % 2 ? -20000 : 20000;
    }
    QByteArray wav;
    auto u32 = [&wav](quint32 v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&wav](quint16 v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    wav += "RIFF";
    u32(quint32(36 + pcm.size()));
    wav += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(quint32(rate));
    u32(quint32(rate * 2));
    u16(2);
    u16(16);
    wav += "data";
    u32(quint32(pcm.size()));
    return wav + pcm;
}

// Where the clicks start in what the sink played, in samples.
std::vector<qsizetype> clicksIn(const QByteArray& data)
{
    const auto* samples = reinterpret_cast<const qint16*>(data.constData());
    std::vector<qsizetype> at;
    for (qsizetype i = 0; i < data.size() / 2; ++i) {
        if (std::abs(int(samples[i])) > 8000 &&
            (at.empty() || i - at.back() > PulseServer::kRate / 10))
            at.push_back(i);
    }
    return at;
}

} // namespace

class TestBeeper : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tone_data();
    void tone();
    void silentBeepLasts100Ms();
    void beepIsHeardOnAnAudioOutput_data();
    void beepIsHeardOnAnAudioOutput();
    void noSoundServerMeansNoOutput();
    void sonSoundIsHeardOnItsOwnTime();

private:
    std::unique_ptr<PulseServer> m_pulse;
};

void TestBeeper::tone_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QAudioFormat::SampleFormat>("sampleFormat");
    QTest::newRow("48 kHz mono 16-bit") << 48000 << 1 << QAudioFormat::Int16;
    QTest::newRow("44.1 kHz stereo float") << 44100 << 2 << QAudioFormat::Float;
    QTest::newRow("8 kHz mono 8-bit") << 8000 << 1 << QAudioFormat::UInt8;
    QTest::newRow("96 kHz 6 channels 32-bit") << 96000 << 6 << QAudioFormat::Int32;
}

// 100 ms of samples, every channel alike, twenty periods of 200 Hz (forty sign changes),
// loud enough to hear and never clipped.
void TestBeeper::tone()
{
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(QAudioFormat::SampleFormat, sampleFormat);
    QAudioFormat f;
    f.setSampleRate(rate);
    f.setChannelCount(channels);
    f.setSampleFormat(sampleFormat);
    const QByteArray data = toneSamples(f, Beeper::kFrequencyHz, Beeper::kDurationMs);
    const qint64 frames = qint64(rate) * Beeper::kDurationMs / 1000;
    QCOMPARE(data.size(), frames * channels * f.bytesPerSample());
    int signChanges = 0;
    double peak = 0;
    double previous = 0;
    for (qint64 i = 0; i < frames; ++i) {
        const double v = sampleAt(data, f, i, 0);
        for (int c = 1; c < channels; ++c)
            QCOMPARE(sampleAt(data, f, i, c), v);
        // A tiny threshold: samples at the zero crossings round to either side.
        if (std::abs(v) > 0.02) {
            if (previous != 0 && (v > 0) != (previous > 0))
                ++signChanges;
            previous = v;
        }
        peak = std::max(peak, std::abs(v));
    }
    QVERIFY2(signChanges >= 38 && signChanges <= 40, qPrintable(QString::number(signChanges)));
    QVERIFY(peak > 0.3 && peak < 0.9);
}

void TestBeeper::silentBeepLasts100Ms()
{
    Beeper beeper;
    beeper.setDevice(QAudioDevice());
    QSignalSpy finished(&beeper, &Beeper::finished);
    QElapsedTimer clock;
    clock.start();
    beeper.play();
    QVERIFY(beeper.isPlaying());
    QVERIFY(finished.wait(5000));
    QVERIFY(clock.elapsed() >= Beeper::kDurationMs);
    QVERIFY(!beeper.isPlaying());
    QVERIFY(!beeper.lastWasAudible());
    QTest::qWait(50);
    QCOMPARE(finished.count(), 1);
}

void TestBeeper::beepIsHeardOnAnAudioOutput_data()
{
    QTest::addColumn<bool>("throughModule");
    QTest::newRow("Beeper") << false;
    QTest::newRow("module loaded at the first beep") << true;
}

// The real path: Qt Multimedia on a sound server. What the output plays holds 100 ms of
// signal at 200 Hz, and the beep ends no sooner than its 100 ms.
void TestBeeper::beepIsHeardOnAnAudioOutput()
{
    // One server for every row: the process keeps talking to the first one it found.
    if (!m_pulse) {
        m_pulse = std::make_unique<PulseServer>();
        QVERIFY2(m_pulse->start(), "pulseaudio could not be started");
        QTRY_VERIFY_WITH_TIMEOUT(!QMediaDevices::defaultAudioOutput().isNull(), 10000);
        QTest::qWait(200);
    }
    PulseServer& server = *m_pulse;
    server.clear();

    QFETCH(bool, throughModule);
    QElapsedTimer clock;
    if (throughModule) {
        // As a run sounds it: the module found and loaded at the first beep.
        QVERIFY(!movaldo::runner::beepModulePath().isEmpty());
        const std::unique_ptr<movaldo::runner::BeepOutput> output =
            movaldo::runner::loadBeepOutput();
        QVERIFY(!dynamic_cast<movaldo::runner::SilentBeep*>(output.get()));
        int finished = 0;
        clock.start();
        output->play([&finished] { ++finished; });
        QTRY_VERIFY_WITH_TIMEOUT(finished > 0, 5000);
        QVERIFY(clock.elapsed() >= Beeper::kDurationMs);
        QTest::qWait(1000); // what was played reaches the pipe in real time
        QCOMPARE(finished, 1);
    } else {
        Beeper beeper;
        QSignalSpy finished(&beeper, &Beeper::finished);
        clock.start();
        beeper.play();
        QVERIFY(finished.wait(5000));
        QVERIFY(clock.elapsed() >= Beeper::kDurationMs);
        QVERIFY(beeper.lastWasAudible());
        QTest::qWait(1000); // what was played reaches the pipe in real time
    }

    const QByteArray& data = server.captured();
    const auto* samples = reinterpret_cast<const qint16*>(data.constData());
    const qsizetype n = data.size() / 2;
    qsizetype first = -1;
    qsizetype last = -1;
    int signChanges = 0;
    qint16 previous = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (std::abs(int(samples[i])) < 3000)
            continue;
        if (first < 0)
            first = i;
        last = i;
        if (previous != 0 && (samples[i] > 0) != (previous > 0))
            ++signChanges;
        previous = samples[i];
    }
    QVERIFY2(first >= 0, "nothing was played");
    const double heardMs = (last - first) * 1000.0 / PulseServer::kRate;
    QVERIFY2(heardMs > 85 && heardMs < 115, qPrintable(QString::number(heardMs)));
    QVERIFY2(signChanges >= 36 && signChanges <= 42, qPrintable(QString::number(signChanges)));
}

// Before any server runs: RUN is told there is no output, soon, and nothing plays.
void TestBeeper::noSoundServerMeansNoOutput()
{
    QTemporaryDir dir;
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", ("unix:" + dir.filePath("none")).toLocal8Bit());
    {
        PulseSound sound;
        std::optional<bool> output;
        QElapsedTimer clock;
        clock.start();
        sound.prepare({dir.filePath("a.wav")},
                      [&output](movaldo::runner::SoundReadiness r) { output = r.output; });
        QTRY_VERIFY_WITH_TIMEOUT(output.has_value(), 2000);
        QVERIFY(!*output);
        sound.play(dir.filePath("a.wav"));
        QCOMPARE(sound.playback().state, movaldo::runner::SoundPlayback::State::Failed);
    }
    qputenv("PULSE_SERVER", saved);
}

// Through the module, as RUN plays it: the sound is ready before it starts, heard at once, and
// the played time that the run follows is the sink's, smooth, within a few ms of what leaves
// it; the sound ends.
void TestBeeper::sonSoundIsHeardOnItsOwnTime()
{
    using State = movaldo::runner::SoundPlayback::State;
    if (!m_pulse) {
        m_pulse = std::make_unique<PulseServer>();
        QVERIFY2(m_pulse->start(), "pulseaudio could not be started");
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("clics.wav");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(clicksWav(44100, 3));
    }
    std::unique_ptr<movaldo::runner::SoundOutput> sound = movaldo::runner::loadSoundOutput();
    QVERIFY(sound);
    std::optional<bool> output;
    sound->prepare({path, dir.filePath("absent.wav")},
                   [&output](movaldo::runner::SoundReadiness r) { output = r.output; });
    QTRY_VERIFY_WITH_TIMEOUT(output.has_value(), 2000);
    QVERIFY(*output);
    m_pulse->clear();

    sound->play(dir.filePath("absent.wav"));
    QCOMPARE(sound->playback().state, State::Failed);
    QVERIFY(sound->playback().fault.contains("absent.wav"));

    QElapsedTimer clock;
    clock.start();
    sound->play(path);
    // The played time, read every 5 ms: it never stands still 50 ms, and keeps to the system
    // clock (the sink is timed by it) within the stream's latency.
    qint64 lastChange = 0;
    common::Time last{0};
    qint64 longestStill = 0;
    double worstLag = 0;
    while (clock.elapsed() < 2500) {
        QTest::qWait(5);
        const auto p = sound->playback();
        QCOMPARE(p.state, State::Playing);
        if (p.played != last) {
            last = p.played;
            lastChange = clock.elapsed();
        }
        longestStill = std::max(longestStill, clock.elapsed() - lastChange);
        if (clock.elapsed() > 300)
            worstLag = std::max(worstLag, std::abs(clock.elapsed() - p.played.count() / 1e6));
    }
    qInfo("played time: still at most %lld ms, %.1f ms at most from the system clock", longestStill,
          worstLag);
    QVERIFY2(longestStill < 50, qPrintable(QString::number(longestStill)));
    QVERIFY2(worstLag < 60, qPrintable(QString::number(worstLag)));
    QTRY_COMPARE_WITH_TIMEOUT(sound->playback().state, State::Ended, 2000);
    QTest::qWait(300);
    const std::vector<qsizetype> clicks = clicksIn(m_pulse->captured());
    QCOMPARE(clicks.size(), std::size_t(3));
    for (std::size_t i = 1; i < clicks.size(); ++i) {
        const double gapMs = double(clicks[i] - clicks[i - 1]) * 1000 / PulseServer::kRate;
        QVERIFY2(std::abs(gapMs - 1000) < 2, qPrintable(QString::number(gapMs)));
    }
}

QTEST_GUILESS_MAIN(TestBeeper)
#include "tst_beeper.moc"
