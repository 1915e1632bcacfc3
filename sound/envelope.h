// SPDX-License-Identifier: GPL-3.0-or-later
// A sound reduced to what a lane draws: the lowest and highest sample of each short span, at
// several resolutions, so that a column of any width costs a few dozen reads.
#pragma once

#include <cstdint>
#include <QtGlobal>
#include <span>
#include <vector>

namespace movaldo::sound {

// The lowest and highest sample of a span, full scale -1..1 as -32767..32767 (beyond it clipped).
struct Peak {
    std::int16_t low = 0;
    std::int16_t high = 0;
    friend bool operator==(const Peak&, const Peak&) = default;
};

// Level 0 holds one peak per bucketFrames(0) frames: the largest power of two that is no longer
// than 0.5 ms at the sound's rate (16 frames at 44.1 and 48 kHz), fine enough to draw 1 ms per
// pixel. Each level above holds one peak per four of the level below; the last peak of a level
// may cover fewer frames. The top level has a single peak.
class Envelope {
public:
    static constexpr int kFanOut = 4;

    Envelope() = default;

    int sampleRate() const { return m_sampleRate; }
    qint64 frames() const { return m_frames; }
    int levelCount() const { return int(m_levels.size()); }
    qint64 bucketFrames(int level) const { return m_baseFrames << (2 * level); }
    std::span<const Peak> level(int level) const { return m_levels[std::size_t(level)]; }
    std::size_t bytes() const;

    // The peak of the frames first..end-1, widened to whole level-0 buckets (clipped to the
    // sound); low > high (an empty peak, see isEmpty) when no frame of the sound is in the range.
    Peak peakOver(qint64 first, qint64 end) const;

    // `count` columns of `framesPerColumn` frames each, the first from frame `firstFrame`
    // (either may fall between frames): column i covers [first + i x width, first + (i+1) x width).
    std::vector<Peak> columns(double firstFrame, double framesPerColumn, int count) const;

    static bool isEmpty(Peak peak) { return peak.low > peak.high; }
    static constexpr Peak kEmpty{32767, -32767};

private:
    friend class EnvelopeBuilder;
    int m_sampleRate = 0;
    qint64 m_frames = 0;
    qint64 m_baseFrames = 1;
    std::vector<std::vector<Peak>> m_levels;
};

// Builds an envelope from blocks of mono samples as the decoder hands them out.
class EnvelopeBuilder {
public:
    explicit EnvelopeBuilder(int sampleRate);

    // Room for a sound of `frames` frames, when its length is known.
    void reserve(qint64 frames);
    void add(std::span<const float> samples);
    // The envelope of everything added; the builder starts again empty.
    Envelope finish();

    // level-0 bucket for a rate: the largest power of two no longer than 0.5 ms, at least 1.
    static qint64 baseFramesFor(int sampleRate);

private:
    void closeBucket();

    Envelope m_envelope;
    std::vector<Peak> m_base;
    float m_low = 0.0f;
    float m_high = 0.0f;
    qint64 m_inBucket = 0;
};

// Full scale -1..1 to -32767..32767, rounded; beyond clipped, what is no number as 0.
std::int16_t peakValue(float sample);

} // namespace movaldo::sound
