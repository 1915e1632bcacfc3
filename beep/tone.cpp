// SPDX-License-Identifier: GPL-3.0-or-later
#include "beep/tone.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace movaldo::beep {

namespace {

// Computes the tone frame by frame as a double between -0.5 and 0.5, then converts it to the
// output's sample format and writes it once per channel, interleaved.
constexpr double kAmplitude = 0.5;
constexpr double kRampSeconds = 0.003;

template <typename T> void put(char* out, T value)
{
    std::memcpy(out, &value, sizeof value);
}

void writeSample(char* out, QAudioFormat::SampleFormat format, double v)
{
    switch (format) {
    case QAudioFormat::UInt8:
        // Unsigned samples are centred on 128: v = 0 gives 128, v = 0.5 gives 191.5, rounded to
        // 192.
        put<std::uint8_t>(out, std::uint8_t(std::lround(128 + v * 127)));
        break;
    case QAudioFormat::Int16:
        put<std::int16_t>(out, std::int16_t(std::lround(v * 32767)));
        break;
    case QAudioFormat::Int32:
        put<std::int32_t>(out, std::int32_t(std::llround(v * 2147483647.0)));
        break;
    case QAudioFormat::Float:
        put<float>(out, float(v));
        break;
    default:
        break;
    }
}

} // namespace

QByteArray toneSamples(const QAudioFormat& format, int hz, int ms)
{
    const int rate = format.sampleRate();
    const int channels = format.channelCount();
    const int bytesPerSample = format.bytesPerSample();
    if (rate <= 0 || channels <= 0 || bytesPerSample <= 0 || ms <= 0)
        return {};
    // Widened before multiplying, so that rate * ms cannot overflow an int; 44100 Hz for 100 ms
    // gives 4410 frames.
    const qint64 frames = qint64(rate) * ms / 1000;
    QByteArray data(frames * channels * bytesPerSample, '\0');
    char* out = data.data();
    for (qint64 i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        const double end = double(frames - 1 - i) / rate;
        // The nearer end sets the gain, capped at 1: at 48000 Hz a ramp spans 144 frames, so frame
        // 72 has gain 0.5. The first and last frames are exactly 0.
        const double ramp = std::min({1.0, t / kRampSeconds, end / kRampSeconds});
        const double v = kAmplitude * ramp * std::sin(2 * std::numbers::pi * hz * t);
        for (int c = 0; c < channels; ++c, out += bytesPerSample)
            writeSample(out, format.sampleFormat(), v);
    }
    return data;
}

} // namespace movaldo::beep
