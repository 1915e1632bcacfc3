// SPDX-License-Identifier: GPL-3.0-or-later
// The envelope against a brute-force reduction of the same samples: every level, ranges and
// drawing columns, whatever the blocks the samples came in.
#include "sound/envelope.h"

#include <algorithm>
#include <cmath>
#include <QRandomGenerator>
#include <QTest>

using namespace movaldo::sound;

namespace {

// The generator is seeded, so the same frames and seed give the same samples and a failing row can
// be run again. Zero frames give an empty vector.
std::vector<float> noise(qint64 frames, quint32 seed)
{
    QRandomGenerator random(seed);
    std::vector<float> samples(static_cast<std::size_t>(frames));
    // bounded(3.0) gives 0 to 3, so the samples run from -1.5 to 1.5 and about a third of them
    // have to be clipped by peakValue().
    for (float& sample : samples)
        sample = float(random.bounded(3.0) - 1.5); // beyond full scale too
    // A few loud spikes and silences, as speech has.
    for (std::size_t i = 0; i < samples.size(); i += 997)
        samples[i] = (i / 997) % 2 ? 0.999f : -0.999f;
    return samples;
}

// Reduces the half-open range [first, end). Both bounds are clamped to the samples, so callers may
// pass a bucket that runs past the end. The extremes are found as floats and converted afterwards,
// which gives the same peak as converting each sample first as long as peakValue() keeps their
// order.
Peak bruteForce(const std::vector<float>& samples, qint64 first, qint64 end)
{
    first = std::max<qint64>(first, 0);
    end = std::min<qint64>(end, qint64(samples.size()));
    if (first >= end)
        return Envelope::kEmpty;
    // The two iterators are dereferenced just below, so the range must hold at least one sample;
    // the return above sees to that.
    const auto [low, high] = std::minmax_element(samples.begin() + first, samples.begin() + end);
    return Peak{peakValue(*low), peakValue(*high)};
}

// Fed in blocks of varied sizes, as the decoder hands them out.
Envelope build(const std::vector<float>& samples, int rate, quint32 seed)
{
    EnvelopeBuilder builder(rate);
    QRandomGenerator random(seed);
    std::size_t at = 0;
    while (at < samples.size()) {
        // 1 + bounded(5000) is 1 to 5000, never 0, so the loop always advances. The minimum trims
        // the last block to what is left. With no samples the loop is skipped and finish() is
        // called on a builder that was never fed.
        const std::size_t block =
            std::min<std::size_t>(samples.size() - at, 1 + random.bounded(5000u));
        builder.add(std::span<const float>(samples.data() + at, block));
        at += block;
    }
    return builder.finish();
}

QString text(Peak peak)
{
    return QStringLiteral("[%1, %2]").arg(peak.low).arg(peak.high);
}

} // namespace

class TestEnvelope : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void baseBucket_data();
    void baseBucket();
    void peakValues_data();
    void peakValues();
    void levels_data();
    void levels();
    void ranges();
    void columns_data();
    void columns();
    void builderStartsAgain();
};

void TestEnvelope::baseBucket_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<qint64>("frames");
    QTest::newRow("1 Hz") << 1 << qint64(1);
    QTest::newRow("8 kHz: 0.5 ms") << 8000 << qint64(4);
    QTest::newRow("22.05 kHz") << 22050 << qint64(8);
    QTest::newRow("44.1 kHz: 0.36 ms") << 44100 << qint64(16);
    QTest::newRow("48 kHz: 0.33 ms") << 48000 << qint64(16);
    QTest::newRow("64 kHz: exactly 0.5 ms") << 64000 << qint64(32);
    QTest::newRow("96 kHz") << 96000 << qint64(32);
    QTest::newRow("768 kHz") << 768000 << qint64(256);
}

// The table holds the exact bucket sizes. The last check states the rule behind them in whole
// numbers.
void TestEnvelope::baseBucket()
{
    QFETCH(int, rate);
    QFETCH(qint64, frames);
    QCOMPARE(EnvelopeBuilder::baseFramesFor(rate), frames);
    // The bucket lasts at most 0.5 ms, or one frame when the rate is under 2000 Hz. At 48000 Hz,
    // 16 * 2000 = 32000 fits, while 32 * 2000 = 64000 would not. At 64000 Hz, 32 frames meet the
    // bound exactly.
    QVERIFY(frames * 2000 <= std::max(rate, 2000));
}

void TestEnvelope::peakValues_data()
{
    QTest::addColumn<float>("sample");
    QTest::addColumn<int>("value");
    QTest::newRow("zero") << 0.0f << 0;
    QTest::newRow("full scale") << 1.0f << 32767;
    // Full scale is symmetric: -1 gives -32767, not -32768, and clipping stops at the same two
    // values.
    QTest::newRow("minus full scale") << -1.0f << -32767;
    // 0.5 * 32767 = 16383.5, which must round up and not be cut to 16383.
    QTest::newRow("half, rounded") << 0.5f << 16384;
    QTest::newRow("beyond, clipped") << 7.0f << 32767;
    QTest::newRow("below, clipped") << -7.0f << -32767;
    QTest::newRow("infinity") << float(INFINITY) << 32767;
    // A NaN fails every ordered comparison, so clipping by comparison alone would not settle it;
    // it has to come out as 0.
    QTest::newRow("no number") << float(NAN) << 0;
}

void TestEnvelope::peakValues()
{
    QFETCH(float, sample);
    QFETCH(int, value);
    QCOMPARE(int(peakValue(sample)), value);
}

void TestEnvelope::levels_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<qint64>("frames");
    QTest::newRow("no sample") << 48000 << qint64(0);
    QTest::newRow("one sample") << 48000 << qint64(1);
    // The base bucket at 48 kHz is 16 frames, so 15, 16 and 17 frames stand on either side of its
    // edge: they need 1, 1 and 2 peaks at level 0.
    QTest::newRow("one bucket short") << 48000 << qint64(15);
    QTest::newRow("one bucket") << 48000 << qint64(16);
    QTest::newRow("one bucket and a sample") << 48000 << qint64(17);
    QTest::newRow("four buckets: two levels") << 48000 << qint64(64);
    // 100003 = 6250 * 16 + 3, so level 0 has 6251 peaks and the last one covers only 3 frames.
    QTest::newRow("odd length at 44.1 kHz") << 44100 << qint64(100003);
    QTest::newRow("1 Hz, a peak per sample") << 1 << qint64(3600);
    QTest::newRow("ten seconds at 48 kHz") << 48000 << qint64(480000);
}

void TestEnvelope::levels()
{
    QFETCH(int, rate);
    QFETCH(qint64, frames);
    const std::vector<float> samples = noise(frames, quint32(frames));
    const Envelope envelope = build(samples, rate, 7);
    QCOMPARE(envelope.frames(), frames);
    QCOMPARE(envelope.sampleRate(), rate);
    // Without samples there is no level at all, so the check of the top level below would ask for
    // level -1. A range over nothing must still answer with the empty peak.
    if (frames == 0) {
        QCOMPARE(envelope.levelCount(), 0);
        QVERIFY(Envelope::isEmpty(envelope.peakOver(0, 100)));
        return;
    }
    // The levels end when one peak covers the whole sound.
    QCOMPARE(envelope.level(envelope.levelCount() - 1).size(), std::size_t(1));
    for (int l = 0; l < envelope.levelCount(); ++l) {
        const qint64 bucket = envelope.bucketFrames(l);
        const std::span<const Peak> level = envelope.level(l);
        // Rounded up, since a partly filled last bucket still has its peak.
        QCOMPARE(qint64(level.size()), (frames + bucket - 1) / bucket);
        for (std::size_t i = 0; i < level.size(); ++i) {
            // The end of the last bucket may lie past the last frame; bruteForce() cuts it back,
            // so a partial bucket is compared with only the samples it has.
            const Peak expected = bruteForce(samples, qint64(i) * bucket, qint64(i + 1) * bucket);
            if (!(level[i] == expected))
                QFAIL(qPrintable(QStringLiteral("level %1 peak %2: %3, brute force %4")
                                     .arg(l)
                                     .arg(i)
                                     .arg(text(level[i]), text(expected))));
        }
    }
}

void TestEnvelope::ranges()
{
    // Random ranges of every size, each against the samples of its whole base buckets.
    const int rate = 44100;
    // 3 * 44100 + 123 = 132423 frames, or 8276 buckets of 16 and 7 frames more, so ranges near the
    // end meet a partial bucket.
    const qint64 frames = 3 * rate + 123;
    const std::vector<float> samples = noise(frames, 11);
    const Envelope envelope = build(samples, rate, 3);
    const qint64 base = envelope.bucketFrames(0);
    QRandomGenerator random(5);
    for (int i = 0; i < 20000; ++i) {
        // Starts run from -20 to frames + 29, so some ranges begin before the sound and others
        // wholly after it.
        const qint64 first = qint64(random.bounded(quint64(frames + 50))) - 20;
        // One range in 40 may be nearly as long as the sound, which brings in the coarser levels;
        // the others stay under 2000 frames. A length of 0 is possible and must give the empty
        // peak.
        const qint64 length = qint64(random.bounded(quint64(i % 40 == 0 ? frames : 2000)));
        const qint64 end = first + length;
        // The start is rounded down and the end up to whole base buckets, the finest detail the
        // envelope keeps. With buckets of 16, frames 100 to 130 are answered from 96 to 144.
        const qint64 from = std::max<qint64>(first, 0) / base * base;
        const qint64 to = (std::min(end, frames) + base - 1) / base * base;
        // The empty and outside cases are decided on the range as asked, before rounding. An empty
        // range at frame 20 would otherwise be widened to 16 to 32 and get a peak.
        const Peak expected = first < end && first < frames && end > 0
                                  ? bruteForce(samples, from, to)
                                  : Envelope::kEmpty;
        const Peak got = envelope.peakOver(first, end);
        if (!(got == expected))
            QFAIL(qPrintable(QStringLiteral("frames %1 to %2: %3, brute force %4")
                                 .arg(first)
                                 .arg(end)
                                 .arg(text(got), text(expected))));
    }
    QVERIFY(envelope.peakOver(0, frames) == bruteForce(samples, 0, frames));
}

void TestEnvelope::columns_data()
{
    QTest::addColumn<double>("firstFrame");
    QTest::addColumn<double>("framesPerColumn");
    QTest::addColumn<int>("count");
    QTest::newRow("1 ms a column at 48 kHz") << 12345.0 << 48.0 << 800;
    QTest::newRow("1 ms a column at 48 kHz, between frames") << 12345.5 << 48.0 << 800;
    // At 4.8 frames a column, a bucket of 16 frames serves about three columns in a row.
    QTest::newRow("0.1 ms a column: one bucket several times") << 1000.0 << 4.8 << 300;
    // Ten columns fall within one frame here, so the rule that a column spans at least one frame
    // decides every one of them.
    QTest::newRow("a tenth of a frame a column") << 1000.25 << 0.1 << 40;
    QTest::newRow("the whole sound in 1000 columns") << 0.0 << 480.0 << 1000;
    // The first 80 columns end at or before frame 0 (80 * 1200 = 96000) and those from 480 on
    // start at or after frame 480000. Both groups must be empty peaks.
    QTest::newRow("from before the start to past the end") << -96000.0 << 1200.0 << 600;
    QTest::newRow("wholly past the end") << 600000.0 << 100.0 << 10;
}

void TestEnvelope::columns()
{
    QFETCH(double, firstFrame);
    QFETCH(double, framesPerColumn);
    QFETCH(int, count);
    const qint64 frames = 480000;
    const std::vector<float> samples = noise(frames, 17);
    const Envelope envelope = build(samples, 48000, 9);
    const qint64 base = envelope.bucketFrames(0);
    const std::vector<Peak> columns = envelope.columns(firstFrame, framesPerColumn, count);
    // Columns outside the sound are returned too, as empty peaks, so an index is always a drawing
    // position.
    QCOMPARE(int(columns.size()), count);
    for (int i = 0; i < count; ++i) {
        // Each bound is worked out from the column's index and not by adding up steps, which would
        // let rounding errors grow along the row. floor() also rounds down before frame 0, where a
        // plain cast would round towards it.
        const auto first = qint64(std::floor(firstFrame + i * framesPerColumn));
        // A column ends where the next begins, but never before first + 1. From 1000 at 4.8
        // frames, column 0 is 1000 to 1004 and column 1 is 1004 to 1009. From 1000.25 at 0.1, both
        // floors are 1000 and the end becomes 1001.
        const qint64 end =
            std::max(qint64(std::floor(firstFrame + (i + 1) * framesPerColumn)), first + 1);
        Peak expected = Envelope::kEmpty;
        if (end > 0 && first < frames)
            expected = bruteForce(samples, std::max<qint64>(first, 0) / base * base,
                                  (std::min(end, frames) + base - 1) / base * base);
        if (!(columns[std::size_t(i)] == expected))
            QFAIL(qPrintable(QStringLiteral("column %1: %2, brute force %3")
                                 .arg(i)
                                 .arg(text(columns[std::size_t(i)]), text(expected))));
    }
}

// finish() hands over the envelope and leaves the builder empty at the same rate, so one builder
// can serve several sounds in turn.
void TestEnvelope::builderStartsAgain()
{
    EnvelopeBuilder builder(8000);
    const std::vector<float> loud(100, 0.9f);
    const std::vector<float> quiet(10, 0.1f);
    builder.add(loud);
    QCOMPARE(builder.finish().frames(), qint64(100));
    builder.add(quiet);
    const Envelope second = builder.finish();
    QCOMPARE(second.frames(), qint64(10));
    QCOMPARE(second.sampleRate(), 8000);
    // Low and high are both the quiet value: a loud sample left from the first sound would raise
    // the high, and a leftover zero would pull down the low.
    QVERIFY(second.peakOver(0, 10) == (Peak{peakValue(0.1f), peakValue(0.1f)}));
}

// Runs the private slots as tests without needing a display. The .moc include after it is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestEnvelope)
#include "tst_envelope.moc"
