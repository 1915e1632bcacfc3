// SPDX-License-Identifier: GPL-3.0-or-later
// Sounds for the jaw's tests and benchmark: speech spoken by espeak-ng, and bursts of
// speech-band noise over mains hum, written as WAV files.
#pragma once

#include <cstdint>
#include <QString>
#include <vector>

namespace movaldo::testing {

// French speech of about `seconds` (espeak-ng's own pace), a few sentences said in turn.
QString speechText(double seconds);
// Speaks `text` with espeak-ng into a WAV file (22 050 Hz, mono); false when it failed.
bool writeSpeech(const QString& path, const QString& text);

struct NoiseBurst {
    double startMs = 0;
    double ms = 0;
    double level = 0.5; // peak, full scale 1
};

// `ms` of sound at `rate`: 50 Hz hum of peak `humLevel` all through, and noise of many tones
// between 500 and 2500 Hz in each burst, starting and stopping at once.
std::vector<float> burstsSound(int rate, double ms, const std::vector<NoiseBurst>& bursts,
                               double humLevel, std::uint32_t seed = 1);
// The samples, times `gain`, as a mono 32-bit float WAV file.
bool writeWav(const QString& path, int rate, const std::vector<float>& mono, double gain = 1);

} // namespace movaldo::testing
