// SPDX-License-Identifier: GPL-3.0-or-later
// Damaged sound files from memory through the decoder and the envelope: no crash, every sample
// a number, the envelope's peak of the whole sound the peak of its samples, the probe and the
// decoder agreeing on what the header says.
#include "sound/envelope.h"
#include "sound/sounddecoder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <QBuffer>
#include <QByteArray>

using namespace movaldo::sound;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// Enough for any header to be read and a few blocks decoded, not an hour of silence a run.
constexpr qint64 kMostSamples = qint64(1) << 21;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);

    // A limit of a few seconds, so that the length checks are met as often as passed.
    SoundLimits limits;
    limits.maxSeconds = 4;
    const SoundProbe probe = probeSound(buffer, limits);

    std::atomic<bool> cancel{false};
    std::optional<EnvelopeBuilder> builder;
    float low = 0.0f;
    float high = 0.0f;
    qint64 samples = 0;
    int starts = 0;
    DecodeControl control;
    control.cancel = &cancel;
    control.started = [&](const SoundFormat& format) {
        ++starts;
        check(format.sampleRate > 0 && format.channels > 0);
        builder.emplace(format.sampleRate);
    };
    qint64 lastProgress = 0;
    control.progress = [&](qint64 read, qint64) {
        check(read > lastProgress && read == samples);
        lastProgress = read;
    };
    const DecodeResult result = decodeSound(
        buffer,
        [&](std::span<const float> block) {
            check(!block.empty() && builder);
            for (const float sample : block) {
                check(std::isfinite(sample));
                low = samples == 0 ? sample : std::min(low, sample);
                high = samples == 0 ? sample : std::max(high, sample);
                ++samples;
            }
            builder->add(block);
            if (samples >= kMostSamples)
                cancel = true;
        },
        control, limits);

    check(result.frames == samples);
    check(starts == (result.format.sampleRate > 0 ? 1 : 0));
    // What the header says is said alike by the probe.
    if (probe.fault)
        check(result.fault == probe.fault && starts == 0);
    else
        check(starts == 1 && probe.format.sampleRate == result.format.sampleRate &&
              probe.format.channels == result.format.channels &&
              probe.format.frames == result.format.frames);
    if (starts == 1)
        check(samples <= limits.maxSeconds * result.format.sampleRate);
    if (builder) {
        const Envelope envelope = builder->finish();
        check(envelope.frames() == samples);
        const Peak whole = envelope.peakOver(0, samples);
        if (samples == 0)
            check(Envelope::isEmpty(whole));
        else
            check(whole.low == peakValue(low) && whole.high == peakValue(high));
    }
    return 0;
}
