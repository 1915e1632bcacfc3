// SPDX-License-Identifier: GPL-3.0-or-later
// Sound files made by the tests themselves with libsndfile's writers, and the mono samples the
// decoder should read back from them.
#pragma once

#include <cstdint>
#include <QByteArray>
#include <QString>
#include <vector>

namespace movaldo::sound::testing {

// libsndfile's format word (major | sub), spelled by the tests' own names.
enum class Fixture {
    Wav16,
    Wav24,
    WavFloat,
    WavEx16,
    Rf64_16,
    Aiff16,
    Flac16,
    OggVorbis,
    OggOpus,
    Mp3,
    Au16
};

int sndfileFormat(Fixture fixture);
bool isLossless(Fixture fixture);

// Interleaved 16-bit samples: a 440 Hz tone at half scale on channel 0, other channels at
// other pitches and levels, with the extremes -32768 and 32767 near the start.
std::vector<std::int16_t> testTone(int rate, int channels, std::int64_t frames);

// What the decoder reads from 16-bit samples: the mean of the channels of x / 32768.
std::vector<float> monoOf(const std::vector<std::int16_t>& interleaved, int channels);

// Writes the samples in the fixture's format; true when libsndfile wrote them all.
bool writeSound(const QString& path, Fixture fixture, int rate, int channels,
                const std::vector<std::int16_t>& interleaved);
bool writeFloatWav(const QString& path, int rate, const std::vector<float>& mono);

// The whole file in memory, in the fixture's format.
QByteArray soundBytes(Fixture fixture, int rate, int channels,
                      const std::vector<std::int16_t>& interleaved);

// A canonical 44-byte WAV header for 8-bit mono PCM: `dataBytes` of samples said to follow.
QByteArray wavHeader8(int rate, std::uint32_t dataBytes);

} // namespace movaldo::sound::testing
