// SPDX-License-Identifier: GPL-3.0-or-later
// The jaw from a sound: it opens ahead of a burst by the look-ahead and closes after it, mains
// hum never moves it, the file's level changes nothing, and the lines made from speech keep
// the PC's frames within E of the track.
#include "simplifier/playback.h"
#include "simplifier/simplifier.h"
#include "sound/jawanalysis.h"
#include "testing/jawsounds.h"

#include <algorithm>
#include <QTemporaryDir>
#include <QTest>

using namespace movaldo;
using namespace movaldo::sound;

namespace {

// The bursts last from 1000 to 1400 ms and from 2000 to 2300 ms. burstsOpenAheadAndClose() has
// 1400, 2000 and 2300 written into its bounds, so the two must be changed together.
const std::vector<testing::NoiseBurst> kBursts{{1000, 400, 0.5}, {2000, 300, 0.5}};

// A fault is printed and does not fail the test by itself; the track that came with it is
// returned, and the warning explains the check that fails afterwards.
JawTrack analysed(const QString& path, const JawParameters& parameters)
{
    const JawResult r = analyseJawFile(path, parameters);
    if (r.fault)
        qWarning("%s", qPrintable(soundFaultMessage(*r.fault, path)));
    return r.track;
}

// The first and last steps where the jaw is not closed; -1 when it never opens.
std::pair<double, double> openSpan(const JawTrack& t, int closed)
{
    // -1 cannot be mistaken for a time: a jaw that is open at the very first step gives 0.
    double first = -1;
    double last = -1;
    for (std::size_t i = 0; i < t.positions.size(); ++i) {
        if (t.positions[i] == closed)
            continue;
        if (first < 0)
            first = double(i) * t.stepMs;
        // Overwritten at every open step, so it ends as the last one. Closed stretches in between
        // are passed over and not reported.
        last = double(i) * t.stepMs;
    }
    return {first, last};
}

} // namespace

class TestJawAnalysis : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the other slots. The folder is shared by all of them, so a test that uses a
    // file name again overwrites the file.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void burstsOpenAheadAndClose_data();
    void burstsOpenAheadAndClose();
    void humAndSilenceKeepItClosed_data();
    void humAndSilenceKeepItClosed();
    void levelChangesNothing_data();
    void levelChangesNothing();
    void oneWordInSilenceOpensFully();
    void blocksChangeNothing();
    void speechLinesFollowTheTrack_data();
    void speechLinesFollowTheTrack();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestJawAnalysis::burstsOpenAheadAndClose_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<double>("lookahead");
    QTest::addColumn<int>("closed");
    QTest::addColumn<int>("open");
    QTest::newRow("60 ms, 22 050 Hz") << 22050 << 60.0 << 100 << 160;
    QTest::newRow("none, 48 000 Hz") << 48000 << 0.0 << 100 << 160;
    QTest::newRow("120 ms, 8 000 Hz") << 8000 << 120.0 << 100 << 160;
    // The closed position may be the larger number; the jaw then opens downwards, from 200 to 90.
    QTest::newRow("closed above open") << 44100 << 60.0 << 200 << 90;
}

void TestJawAnalysis::burstsOpenAheadAndClose()
{
    QFETCH(int, rate);
    QFETCH(double, lookahead);
    QFETCH(int, closed);
    QFETCH(int, open);
    const QString file = path(QStringLiteral("bursts%1.wav").arg(rate));
    // Hum as loud as the bursts: the band-pass must keep it out.
    QVERIFY(testing::writeWav(file, rate, testing::burstsSound(rate, 3000, kBursts, 0.5)));
    JawParameters parameters;
    parameters.lookaheadMs = lookahead;
    parameters.closed = closed;
    parameters.open = open;
    const JawTrack t = analysed(file, parameters);
    QVERIFY(!t.silent);
    QCOMPARE(t.stepMs, 5.0);
    QVERIFY(!t.positions.empty());

    // Opens at the burst minus the look-ahead, give or take a step and the first rise.
    const auto [first, last] = openSpan(t, closed);
    // With 60 ms of look-ahead the first open step must fall between 930 and 945 ms: up to 10 ms
    // early or 5 ms late around 1000 - 60 = 940.
    QVERIFY2(first >= 1000 - lookahead - 10 && first <= 1000 - lookahead + 5,
             qPrintable(QString::number(first)));
    // Closed between the bursts: the release (80 ms) falls under the gate within 200 ms.
    for (double ms = 1400 - lookahead + 250; ms < 2000 - lookahead - 10; ms += t.stepMs)
        QCOMPARE(int(t.positions[std::size_t(ms / t.stepMs)]), closed);
    // Closes after the last sound, and the track ends there, closed.
    QVERIFY2(last >= 2300 - lookahead && last <= 2300 - lookahead + 250,
             qPrintable(QString::number(last)));
    QCOMPARE(int(t.positions.back()), closed);
    // Exactly one closed step follows the last open one. If that is at 2400 ms, index 480, the
    // track has 482 positions and ends at 481 * 5 = 2405 ms.
    QCOMPARE(double(t.positions.size() - 1) * t.stepMs, last + t.stepMs);
    // Fully open at the loudest, never beyond either end.
    QVERIFY(std::find(t.positions.begin(), t.positions.end(), open) != t.positions.end());
    // The bounds go through min and max because of the row in which closed is above open.
    for (const int p : t.positions)
        QVERIFY(p >= std::min(open, closed) && p <= std::max(open, closed));
}

void TestJawAnalysis::humAndSilenceKeepItClosed_data()
{
    QTest::addColumn<double>("hum");
    QTest::newRow("loud hum") << 0.9;
    QTest::newRow("faint hum") << 0.01;
    QTest::newRow("silence") << 0.0;
}

// A sound with nothing in the speech band is reported as silent, and its track is not empty: it
// has a single position, the default closed one.
void TestJawAnalysis::humAndSilenceKeepItClosed()
{
    QFETCH(double, hum);
    const QString file = path(QStringLiteral("hum.wav"));
    // No bursts at all, only hum at the row's level, or nothing when that is 0.
    QVERIFY(testing::writeWav(file, 44100, testing::burstsSound(44100, 2000, {}, hum)));
    const JawTrack t = analysed(file, {});
    QVERIFY(t.silent);
    QCOMPARE(t.positions, std::vector<std::uint8_t>{100});
}

void TestJawAnalysis::levelChangesNothing_data()
{
    QTest::addColumn<bool>("speech");
    QTest::newRow("bursts") << false;
    QTest::newRow("speech") << true;
}

// The same samples are written twice, the second time at a tenth of the level, which is 20 dB
// lower. Both files go through the whole analysis with the default parameters.
void TestJawAnalysis::levelChangesNothing()
{
    QFETCH(bool, speech);
    const QString full = path(QStringLiteral("full.wav"));
    const QString quiet = path(QStringLiteral("quiet.wav"));
    if (speech) {
        // espeak-ng's own file, then the same samples 20 dB down.
        QVERIFY(testing::writeSpeech(full, testing::speechText(5)));
        std::vector<float> samples;
        int rate = 0;
        DecodeControl control;
        // The rate is known only once the headers are read, and the quieter copy must be written
        // at that same rate for the two tracks to match step by step.
        control.started = [&](const SoundFormat& f) { rate = f.sampleRate; };
        const DecodeResult read = decodeSoundFile(
            full,
            [&](std::span<const float> s) { samples.insert(samples.end(), s.begin(), s.end()); },
            control);
        QVERIFY(!read.fault);
        QVERIFY(testing::writeWav(quiet, rate, samples, 0.1));
    } else {
        const auto samples = testing::burstsSound(22050, 3000, kBursts, 0.2);
        QVERIFY(testing::writeWav(full, 22050, samples));
        QVERIFY(testing::writeWav(quiet, 22050, samples, 0.1));
    }
    const JawTrack loud = analysed(full, {});
    const JawTrack soft = analysed(quiet, {});
    QVERIFY(!loud.silent);
    QCOMPARE(soft.positions.size(), loud.positions.size());
    // One position of difference is allowed for rounding in the quieter file; the number of steps
    // must be equal.
    for (std::size_t i = 0; i < loud.positions.size(); ++i)
        QVERIFY2(std::abs(loud.positions[i] - soft.positions[i]) <= 1,
                 qPrintable(QStringLiteral("%1 ms : %2 contre %3")
                                .arg(double(i) * loud.stepMs)
                                .arg(loud.positions[i])
                                .arg(soft.positions[i])));
    // The reported level is linear and does follow the file: a tenth of the samples gives a tenth
    // of the level, within 0.01 on a ratio of 10.
    QVERIFY(std::abs(loud.level / soft.level - 10) < 0.01);
}

// The loudness is the sound's, not its silences': a burst alone in two minutes opens fully.
void TestJawAnalysis::oneWordInSilenceOpensFully()
{
    const QString file = path(QStringLiteral("seul.wav"));
    QVERIFY(testing::writeWav(file, 8000, testing::burstsSound(8000, 120000, {{60000, 300}}, 0)));
    const JawTrack t = analysed(file, {});
    QVERIFY(!t.silent);
    QCOMPARE(int(*std::max_element(t.positions.begin(), t.positions.end())), 160);
    // Without hum the opening is exact: 60000 ms less the default look-ahead of 60 ms, with no
    // leeway.
    QCOMPARE(openSpan(t, 100).first, 60000 - 60.0);
}

void TestJawAnalysis::blocksChangeNothing()
{
    const auto samples = testing::burstsSound(16000, 1500, {{300, 500, 0.7}}, 0.1);
    JawAnalyser whole(16000);
    whole.add(samples);
    // A step of 5 ms at 16000 Hz is 80 samples. Blocks of 1 and 7 leave steps unfinished between
    // calls, 7 never lining up with 80 until 560 samples, and 4096 spans many steps at once.
    for (const std::size_t block : {std::size_t(1), std::size_t(7), std::size_t(4096)}) {
        JawAnalyser pieces(16000);
        for (std::size_t i = 0; i < samples.size(); i += block)
            pieces.add(std::span(samples).subspan(i, std::min(block, samples.size() - i)));
        // Compared exactly, without tolerance: filters and half-filled steps must carry over from
        // one add() to the next.
        QCOMPARE(pieces.envelope(), whole.envelope());
    }
    // finish() is compared on a new analyser once the loop is over, since the loop needs the
    // envelope of whole in every round.
    JawAnalyser last(16000);
    for (std::size_t i = 0; i < samples.size(); i += 7)
        last.add(std::span(samples).subspan(i, std::min<std::size_t>(7, samples.size() - i)));
    QCOMPARE(last.finish().positions, whole.finish().positions);
}

void TestJawAnalysis::speechLinesFollowTheTrack_data()
{
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<int>("closed");
    QTest::addColumn<int>("open");
    QTest::newRow("E 8") << 8 << 100 << 160;
    QTest::newRow("E 3") << 3 << 100 << 160;
    // A range of 180 positions instead of 60 with the same tolerance, so the lines have to follow
    // steeper moves.
    QTest::newRow("E 8, closed above open, wide") << 8 << 220 << 40;
}

// Takes speech through the whole chain: analysis, simplification into lines, and playback of those
// lines. The deviation is measured on what the playback gives, against the track before
// simplification.
void TestJawAnalysis::speechLinesFollowTheTrack()
{
    QFETCH(int, tolerance);
    QFETCH(int, closed);
    QFETCH(int, open);
    const QString file = path(QStringLiteral("speech.wav"));
    QVERIFY(testing::writeSpeech(file, testing::speechText(8)));
    JawParameters parameters;
    parameters.closed = closed;
    parameters.open = open;
    const JawTrack t = analysed(file, parameters);
    QVERIFY(!t.silent);
    QCOMPARE(int(t.positions.back()), closed);
    QVERIFY(std::find(t.positions.begin(), t.positions.end(), open) != t.positions.end());

    // Only the points are filled in: one per step, with its time in ms and the jaw's position.
    simplifier::Track track{0, 3, {}, {}, {}};
    for (std::size_t i = 0; i < t.positions.size(); ++i)
        track.points.push_back({double(i) * t.stepMs, t.positions[i]});
    simplifier::SimplifyOptions options;
    options.tolerance = tolerance;
    const simplifier::Simplified r = simplifier::simplifyTrack(track, options);
    QVERIFY2(r.ok(), qPrintable(r.error));
    // The result must have been made with the tolerance asked for; the bound on the deviation
    // below means little if another one was used.
    QCOMPARE(r.tolerance, tolerance);
    const simplifier::Playback played = simplifier::playSimplified(r.lines, {track}, r.ms);
    QVERIFY2(played.error.isEmpty(), qPrintable(played.error));
    QVERIFY2(
        played.deviation <= tolerance,
        qPrintable(QStringLiteral("écart %1 à %2 ms").arg(played.deviation).arg(played.worstMs)));
    // Speech moves the jaw several times a second, yet far fewer lines than steps.
    QVERIFY(r.rampLines > int(t.soundMs / 1000));
    // At 5 ms a step there are 200 steps a second, so this allows fewer than 50 lines a second on
    // average.
    QVERIFY(r.rampLines < int(t.positions.size()) / 4);
}

QTEST_GUILESS_MAIN(TestJawAnalysis)
#include "tst_jawanalysis.moc"
