// SPDX-License-Identifier: GPL-3.0-or-later
// Building the peak levels and reading a range from the coarsest levels that fit it.
#include "sound/envelope.h"

#include <algorithm>
#include <cmath>

namespace movaldo::sound {

namespace {

// Reduces a stream of samples to levels of low/high pairs and answers range queries from them. The
// builder fills level-0 buckets, carrying a partly filled one from block to block; finishing
// closes it and joins peaks in fours until one is left. Queries read the unaligned ends of a range
// at each level and climb with the middle. An empty peak changes nothing when joined, so every
// search can start from it.
Peak joined(Peak a, Peak b)
{
    return Peak{std::min(a.low, b.low), std::max(a.high, b.high)};
}

} // namespace

std::int16_t peakValue(float sample)
{
    // Only a NaN differs from itself; it would fail both range tests below and reach lrint, which
    // has no defined result for it.
    if (sample != sample)
        return 0;
    if (sample >= 1.0f)
        return 32767;
    if (sample <= -1.0f)
        return -32767;
    return std::int16_t(std::lrint(sample * 32767.0f));
}

std::size_t Envelope::bytes() const
{
    std::size_t total = sizeof(*this);
    for (const std::vector<Peak>& level : m_levels)
        total += level.capacity() * sizeof(Peak);
    return total;
}

Peak Envelope::peakOver(qint64 first, qint64 end) const
{
    first = std::max<qint64>(first, 0);
    end = std::min(end, m_frames);
    if (first >= end || m_levels.empty())
        return kEmpty;
    // Bucket indices at the current level; at each level the unaligned ends are read there and
    // the aligned middle is left to the level above.
    qint64 low = first / m_baseFrames;
    // Rounded up so that a partly covered bucket counts. With 16 frames per bucket, frames 20..399
    // give buckets 1..24: level 0 reads 1, 2, 3 and 24, level 1 reads 1 to 5, nine reads instead
    // of 24.
    qint64 high = (end + m_baseFrames - 1) / m_baseFrames;
    Peak peak = kEmpty;
    for (std::size_t l = 0; low < high; ++l) {
        const std::vector<Peak>& level = m_levels[l];
        // Nothing lies above the top level, so what is left is read here whatever its alignment.
        if (l + 1 == m_levels.size()) {
            for (qint64 i = low; i < high; ++i)
                peak = joined(peak, level[std::size_t(i)]);
            break;
        }
        while (low < high && low % kFanOut != 0)
            peak = joined(peak, level[std::size_t(low++)]);
        while (low < high && high % kFanOut != 0)
            peak = joined(peak, level[std::size_t(--high)]);
        low /= kFanOut;
        high /= kFanOut;
    }
    return peak;
}

std::vector<Peak> Envelope::columns(double firstFrame, double framesPerColumn, int count) const
{
    std::vector<Peak> out;
    out.reserve(std::size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        const double from = std::floor(firstFrame + i * framesPerColumn);
        // The same expression gives the next column's start, so neighbours meet without gap: 2.5
        // frames per column from 0 gives 0..2, 2..5, 5..7.
        const double to = std::floor(firstFrame + (i + 1) * framesPerColumn);
        // Outside the sound, or so far out that no frame number holds it.
        if (!(to > -1.0) || !(from < double(m_frames))) {
            out.push_back(kEmpty);
            continue;
        }
        // Clamped before the cast, which is undefined for a double out of range. The floor is -1,
        // not 0: a column that ends at frame 0 would otherwise be widened to show that frame.
        const auto a = qint64(std::max(from, -1.0));
        // A column narrower than a frame shows the frame it falls on.
        const qint64 b = std::max(qint64(std::min(to, double(m_frames))), a + 1);
        out.push_back(peakOver(a, b));
    }
    return out;
}

EnvelopeBuilder::EnvelopeBuilder(int sampleRate)
{
    m_envelope.m_sampleRate = sampleRate;
    m_envelope.m_baseFrames = baseFramesFor(sampleRate);
}

qint64 EnvelopeBuilder::baseFramesFor(int sampleRate)
{
    qint64 frames = 1;
    // At 48000 Hz, 8 frames pass (32000) and 16 stop the doubling (64000). Rates below 4000 keep
    // 1, so the bucket size is never zero as a divisor.
    while (frames * 2 * 2000 <= sampleRate)
        frames *= 2;
    return frames;
}

void EnvelopeBuilder::reserve(qint64 frames)
{
    if (frames > 0)
        m_base.reserve(
            std::size_t((frames + m_envelope.m_baseFrames - 1) / m_envelope.m_baseFrames));
}

// Leaves m_low and m_high stale: they count only while m_inBucket is above zero, and add sets both
// before it starts a new bucket.
void EnvelopeBuilder::closeBucket()
{
    m_base.push_back(Peak{peakValue(m_low), peakValue(m_high)});
    m_inBucket = 0;
}

void EnvelopeBuilder::add(std::span<const float> samples)
{
    const qint64 base = m_envelope.m_baseFrames;
    const float* s = samples.data();
    const auto n = qint64(samples.size());
    m_envelope.m_frames += n;
    qint64 i = 0;
    // The end of a bucket that the last block began.
    while (m_inBucket > 0 && i < n) {
        m_low = std::min(m_low, s[i]);
        m_high = std::max(m_high, s[i]);
        ++i;
        if (++m_inBucket == base)
            closeBucket();
    }
    // Either no bucket is open here or the block is used up. With 16-frame buckets and blocks of
    // 40, the first block leaves 8 samples over and the second completes them.
    for (; i + base <= n; i += base) {
        float low = s[i];
        float high = s[i];
        for (qint64 j = 1; j < base; ++j) {
            low = std::min(low, s[i + j]);
            high = std::max(high, s[i + j]);
        }
        m_base.push_back(Peak{peakValue(low), peakValue(high)});
    }
    if (i < n) {
        m_low = s[i];
        m_high = s[i];
        m_inBucket = 1;
        for (++i; i < n; ++i) {
            m_low = std::min(m_low, s[i]);
            m_high = std::max(m_high, s[i]);
            ++m_inBucket;
        }
    }
}

Envelope EnvelopeBuilder::finish()
{
    if (m_inBucket > 0)
        closeBucket();
    Envelope envelope = std::move(m_envelope);
    m_envelope = Envelope();
    m_envelope.m_sampleRate = envelope.m_sampleRate;
    m_envelope.m_baseFrames = envelope.m_baseFrames;
    if (m_base.empty())
        return envelope;
    // A header that said more frames than the file held left room unused.
    m_base.shrink_to_fit();
    envelope.m_levels.push_back(std::move(m_base));
    m_base = {};
    while (envelope.m_levels.back().size() > 1) {
        // This reference points into m_levels, so the new level is filled before push_back, which
        // may move the elements.
        const std::vector<Peak>& below = envelope.m_levels.back();
        std::vector<Peak> level((below.size() + Envelope::kFanOut - 1) / Envelope::kFanOut,
                                Envelope::kEmpty);
        for (std::size_t i = 0; i < below.size(); ++i)
            level[i / Envelope::kFanOut] = joined(level[i / Envelope::kFanOut], below[i]);
        envelope.m_levels.push_back(std::move(level));
    }
    return envelope;
}

} // namespace movaldo::sound
