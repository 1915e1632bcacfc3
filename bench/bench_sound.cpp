// SPDX-License-Identifier: GPL-3.0-or-later
// A 10-minute sound decoded and reduced to its envelope, as the preview asks for it: a WAV
// (44.1 kHz stereo 16 bits, then 48 kHz mono) and an MP3, the files in the system's cache.
#include "sound/envelopecache.h"
#include "sound/sounddecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <sndfile.h>
#include <vector>

namespace {

constexpr int kSeconds = 600;

// Tones that come and go over a little noise: what a show's track looks like to a decoder.
bool writeShow(const QString& path, int format, int rate, int channels)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    QRandomGenerator random(1);
    std::vector<float> block(std::size_t(rate * channels));
    bool ok = true;
    for (int second = 0; second < kSeconds && ok; ++second) {
        const double level = 0.1 + 0.4 * (second % 7) / 6.0;
        for (int i = 0; i < rate; ++i) {
            const double t = second + double(i) / rate;
            const double noise = (random.generateDouble() - 0.5) * 0.05;
            for (int c = 0; c < channels; ++c)
                block[std::size_t(i * channels + c)] =
                    float(level * std::sin(2 * M_PI * (220.0 + 110.0 * c) * t) *
                              (0.5 + 0.5 * std::sin(2 * M_PI * 3.0 * t)) +
                          noise);
        }
        ok = sf_writef_float(file, block.data(), rate) == rate;
    }
    return sf_close(file) == 0 && ok;
}

void measure(const char* name, const QString& path)
{
    constexpr int kRuns = 7;
    std::vector<double> ms;
    std::size_t bytes = 0;
    qint64 frames = 0;
    for (int run = 0; run < kRuns; ++run) {
        // A cache of its own each run: every run decodes, from the system's warm file cache.
        movaldo::sound::EnvelopeCache cache;
        QElapsedTimer timer;
        timer.start();
        const movaldo::sound::EnvelopeLookup lookup = cache.envelopeOf(path);
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (!lookup.envelope) {
            std::printf("%s: %s\n", name,
                        qPrintable(movaldo::sound::soundFaultMessage(*lookup.fault, path)));
            return;
        }
        bytes = lookup.envelope->bytes();
        frames = lookup.envelope->frames();
    }
    // The second ask of the same cache: found, not decoded.
    movaldo::sound::EnvelopeCache cache;
    cache.envelopeOf(path);
    QElapsedTimer timer;
    timer.start();
    cache.envelopeOf(path);
    const double hit = double(timer.nsecsElapsed()) / 1e6;
    // What a lane 1200 pixels wide asks for: the whole sound, then 1 ms a pixel.
    const std::shared_ptr<const movaldo::sound::Envelope> envelope =
        cache.envelopeOf(path).envelope;
    const double rate = envelope->sampleRate();
    QElapsedTimer columns;
    columns.start();
    const auto whole = envelope->columns(0.0, double(frames) / 1200.0, 1200);
    const double wholeMs = double(columns.nsecsElapsed()) / 1e6;
    columns.restart();
    const auto zoomed = envelope->columns(rate * 300.0, rate / 1000.0, 1200);
    const double zoomedMs = double(columns.nsecsElapsed()) / 1e6;
    std::sort(ms.begin(), ms.end());
    std::printf("%s (%.1f MB, %lld frames): median %.1f ms, best %.1f, worst %.1f over %d runs; "
                "envelope %.1f MB; found in the cache %.3f ms\n",
                name, double(QFileInfo(path).size()) / 1e6, static_cast<long long>(frames),
                ms[kRuns / 2], ms.front(), ms.back(), kRuns, double(bytes) / 1e6, hit);
    std::printf("  1200 columns: the whole sound %.3f ms, 1 ms a column %.3f ms (%zu, %zu)\n",
                wholeMs, zoomedMs, whole.size(), zoomed.size());
}

} // namespace

int main()
{
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("spectacle.wav"));
    const QString mono = dir.filePath(QStringLiteral("spectacle-mono.wav"));
    const QString mp3 = dir.filePath(QStringLiteral("spectacle.mp3"));
    if (!writeShow(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2) ||
        !writeShow(mono, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1) ||
        !writeShow(mp3, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2)) {
        std::fprintf(stderr, "the benchmark's sound files could not be written\n");
        return 0;
    }
    std::printf("10 minutes of sound decoded and reduced to its envelope\n");
    measure("WAV 44.1 kHz stereo 16 bits", wav);
    measure("WAV 48 kHz mono 16 bits", mono);
    measure("MP3 44.1 kHz stereo", mp3);
    return 0;
}
