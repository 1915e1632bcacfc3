// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/tests/soundfixtures.h"

#include <cmath>
#include <QFile>
#include <QTemporaryDir>
#include <sndfile.h>

namespace movaldo::sound::testing {

// Builds sounds for tests and the samples expected back from them. A tone is generated as
// interleaved 16-bit samples, encoded by libsndfile in the format chosen here, and either left on
// disk or read back into memory through a temporary file. The expected mono is computed from the
// same samples, without the decoder. Two helpers bypass the tone: one stores floats directly, the
// other lays out a header byte by byte.
int sndfileFormat(Fixture fixture)
{
    switch (fixture) {
    case Fixture::Wav16:
        return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case Fixture::Wav24:
        return SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    case Fixture::WavFloat:
        return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    case Fixture::WavEx16:
        return SF_FORMAT_WAVEX | SF_FORMAT_PCM_16;
    case Fixture::Rf64_16:
        return SF_FORMAT_RF64 | SF_FORMAT_PCM_16;
    case Fixture::Aiff16:
        return SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
    case Fixture::Flac16:
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case Fixture::OggVorbis:
        return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case Fixture::OggOpus:
        return SF_FORMAT_OGG | SF_FORMAT_OPUS;
    case Fixture::Mp3:
        return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    // The decoder's signature check doesn't list AU, so this one serves as a real sound of an
    // unknown format.
    case Fixture::Au16:
        return SF_FORMAT_AU | SF_FORMAT_PCM_16;
    }
    return 0;
}

// Lossless for 16-bit input: 24-bit and float files hold those values exactly. A new lossy fixture
// must be added here, as it would otherwise count as lossless.
bool isLossless(Fixture fixture)
{
    return fixture != Fixture::OggVorbis && fixture != Fixture::OggOpus && fixture != Fixture::Mp3;
}

std::vector<std::int16_t> testTone(int rate, int channels, std::int64_t frames)
{
    std::vector<std::int16_t> samples(std::size_t(frames * channels));
    for (std::int64_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            // Each channel differs, so a wrong mix shows: channel 1 is 880 Hz at a quarter of full
            // scale.
            const double level = 0.5 / (c + 1);
            const double hz = 440.0 * (c + 1);
            samples[std::size_t(i * channels + c)] =
                std::int16_t(std::lrint(32767.0 * level * std::sin(2 * M_PI * hz * i / rate)));
        }
    }
    // Frame 20 must exist, so 20 frames or fewer get no extremes. Only channel 0 is overwritten.
    if (frames > 20) {
        samples[std::size_t(10 * channels)] = -32768;
        samples[std::size_t(20 * channels)] = 32767;
    }
    return samples;
}

std::vector<float> monoOf(const std::vector<std::int16_t>& interleaved, int channels)
{
    std::vector<float> mono(interleaved.size() / std::size_t(channels));
    // Weighted before the sum, in the decoder's order, so that float rounding agrees. In stereo,
    // -32768 and 0 give -1 x 0.5 + 0 = -0.5.
    const float weight = 1.0f / float(channels);
    for (std::size_t i = 0; i < mono.size(); ++i) {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c)
            sum += float(interleaved[i * std::size_t(channels) + std::size_t(c)]) / 32768.0f *
                   (channels == 1 ? 1.0f : weight);
        mono[i] = sum;
    }
    return mono;
}

bool writeSound(const QString& path, Fixture fixture, int rate, int channels,
                const std::vector<std::int16_t>& interleaved)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = sndfileFormat(fixture);
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    const sf_count_t frames = sf_count_t(interleaved.size()) / channels;
    bool ok = false;
    // Floats for a float file (shorts would be stored unscaled) and for MP3, whose writer of
    // 16-bit stereo copies half of each block in libsndfile 1.2.0.
    if (fixture == Fixture::WavFloat || fixture == Fixture::Mp3) {
        std::vector<float> scaled(interleaved.size());
        for (std::size_t i = 0; i < scaled.size(); ++i)
            scaled[i] = float(interleaved[i]) / 32768.0f;
        ok = sf_writef_float(file, scaled.data(), frames) == frames;
    } else {
        ok = sf_writef_short(file, interleaved.data(), frames) == frames;
    }
    // The close comes first so that it also runs after a short write; its own failure makes the
    // result false too.
    return sf_close(file) == 0 && ok;
}

// The values are stored as given, unscaled and unclipped, so a test can put NaN or levels beyond 1
// in the file.
bool writeFloatWav(const QString& path, int rate, const std::vector<float>& mono)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    const auto frames = sf_count_t(mono.size());
    const bool ok = sf_writef_float(file, mono.data(), frames) == frames;
    return sf_close(file) == 0 && ok;
}

QByteArray soundBytes(Fixture fixture, int rate, int channels,
                      const std::vector<std::int16_t>& interleaved)
{
    // Removed with its contents on return, hence the read into memory below. Any failure gives an
    // empty array.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("son"));
    if (!writeSound(path, fixture, rate, channels, interleaved))
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray wavHeader8(int rate, std::uint32_t dataBytes)
{
    QByteArray header;
    // Low byte first, whatever the host: 44100 (0xAC44) becomes 44 AC 00 00.
    const auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            header.append(char((v >> (8 * i)) & 0xFF));
    };
    const auto u16 = [&](std::uint16_t v) {
        header.append(char(v & 0xFF));
        header.append(char(v >> 8));
    };
    header.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data. No samples are
    // appended, so the header can announce more than follows.
    u32(36 + dataBytes);
    header.append("WAVEfmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(std::uint32_t(rate));
    u32(std::uint32_t(rate)); // bytes per second
    u16(1);                   // block
    u16(8);                   // bits
    header.append("data");
    u32(dataBytes);
    return header;
}

} // namespace movaldo::sound::testing
