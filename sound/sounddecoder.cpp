// SPDX-License-Identifier: GPL-3.0-or-later
// libsndfile behind a virtual file over a QIODevice, and the mix down to one channel.
#include "sound/sounddecoder.h"

#include "storage/nativefile.h"

#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <QFile>
#include <QIODevice>
#include <sndfile.h>
#include <vector>

namespace movaldo::sound {

namespace {

// The highest rate in use (studio files at 768 kHz); anything above is a damaged header.
constexpr int kMaxSampleRate = 768000;
// One block: about half a megabyte of interleaved samples, whatever the channels.
constexpr qint64 kBlockSamples = qint64(1) << 17;
constexpr float kPcm16Scale = 1.0f / 32768.0f; // libsndfile's own, so both ways read alike

// The device as libsndfile's file: a position of our own, so that seeking past the end is
// allowed (as on a file) and reads there return nothing, whatever the device makes of it.
struct DeviceFile {
    QIODevice* device = nullptr;
    qint64 size = 0;
    qint64 position = 0;
};

sf_count_t deviceLength(void* user)
{
    return static_cast<DeviceFile*>(user)->size;
}

sf_count_t deviceSeek(sf_count_t offset, int whence, void* user)
{
    DeviceFile& file = *static_cast<DeviceFile*>(user);
    qint64 base = 0;
    if (whence == SEEK_CUR)
        base = file.position;
    else if (whence == SEEK_END)
        base = file.size;
    else if (whence != SEEK_SET)
        return -1;
    if ((offset < 0 && base + offset < 0) || (offset > 0 && base > LLONG_MAX - offset))
        return -1;
    file.position = base + offset;
    return file.position;
}

sf_count_t deviceRead(void* data, sf_count_t count, void* user)
{
    DeviceFile& file = *static_cast<DeviceFile*>(user);
    if (count <= 0 || file.position >= file.size)
        return 0;
    if (file.device->pos() != file.position && !file.device->seek(file.position))
        return 0;
    const qint64 got = file.device->read(static_cast<char*>(data),
                                         std::min<qint64>(count, file.size - file.position));
    if (got <= 0)
        return 0;
    file.position += got;
    return got;
}

sf_count_t deviceWrite(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t deviceTell(void* user)
{
    return static_cast<DeviceFile*>(user)->position;
}

struct CloseSndfile {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using Sndfile = std::unique_ptr<SNDFILE, CloseSndfile>;

// The first bytes of the formats read here. An ID3 tag may stand before any of them; libsndfile
// skips it and the format found is checked once the file is open.
bool hasKnownSignature(const std::array<unsigned char, 12>& head, qint64 length)
{
    const auto is = [&](int at, const char* tag) {
        return length >= at + 4 && std::memcmp(head.data() + at, tag, 4) == 0;
    };
    if ((is(0, "RIFF") || is(0, "RIFX") || is(0, "RF64")) && is(8, "WAVE"))
        return true;
    if (is(0, "FORM") && (is(8, "AIFF") || is(8, "AIFC")))
        return true;
    if (is(0, "fLaC") || is(0, "OggS"))
        return true;
    if (length >= 3 && std::memcmp(head.data(), "ID3", 3) == 0)
        return true;
    // An MPEG audio frame: eleven bits of sync, then a version and a layer that exist (AAC's
    // ADTS frames have the same sync and layer 0).
    return length >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0 &&
           ((head[1] >> 3) & 3) != 1 && ((head[1] >> 1) & 3) != 0;
}

bool isKnownMajorFormat(int format)
{
    switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64:
    case SF_FORMAT_AIFF:
    case SF_FORMAT_FLAC:
    case SF_FORMAT_OGG:
    case SF_FORMAT_MPEG:
        return true;
    default:
        return false;
    }
}

struct OpenSound {
    std::optional<SoundFault> fault;
    Sndfile file;
    SF_INFO info{};
    SoundFormat format;
};

// Opens the device as a sound and checks what its header says against the limits. `source`
// must outlive the returned file.
OpenSound openSound(QIODevice& device, DeviceFile& source, const SoundLimits& limits)
{
    OpenSound open;
    if (!device.isOpen() || !device.isReadable() || device.isSequential()) {
        open.fault = SoundFault::Unreadable;
        return open;
    }
    source.device = &device;
    source.size = device.size();
    source.position = 0;
    if (source.size > limits.maxBytes) {
        open.fault = SoundFault::TooLarge;
        return open;
    }
    std::array<unsigned char, 12> head{};
    const qint64 headLength = deviceRead(head.data(), sf_count_t(head.size()), &source);
    source.position = 0;
    if (headLength < 4) {
        open.fault = SoundFault::Unreadable;
        return open;
    }
    if (!hasKnownSignature(head, headLength)) {
        open.fault = SoundFault::UnknownFormat;
        return open;
    }
    SF_VIRTUAL_IO io{deviceLength, deviceSeek, deviceRead, deviceWrite, deviceTell};
    open.file.reset(sf_open_virtual(&io, SFM_READ, &open.info, &source));
    if (!open.file) {
        // A failed open leaves its error in one global of libsndfile's: two threads that open
        // bad files at once may swap which of the two faults they tell, never more.
        const int error = sf_error(nullptr);
        open.fault = error == SF_ERR_UNRECOGNISED_FORMAT || error == SF_ERR_UNSUPPORTED_ENCODING
                         ? SoundFault::UnknownFormat
                         : SoundFault::Unreadable;
        return open;
    }
    if (!isKnownMajorFormat(open.info.format)) {
        open.fault = SoundFault::UnknownFormat;
        return open;
    }
    if (open.info.channels < 1 || open.info.samplerate < 1 ||
        open.info.samplerate > kMaxSampleRate) {
        open.fault = SoundFault::Unreadable;
        return open;
    }
    open.format.sampleRate = open.info.samplerate;
    open.format.channels = open.info.channels;
    open.format.frames =
        open.info.frames >= 0 && open.info.frames != SF_COUNT_MAX ? open.info.frames : -1;
    if (open.format.frames > limits.maxSeconds * open.format.sampleRate)
        open.fault = SoundFault::TooLong;
    return open;
}

// The mean of the channels, each weighted before the sum so that no sum overflows; what is no
// number (a damaged float file) reads as silence.
void mixToMono(const float* interleaved, qint64 frames, int channels, float* mono)
{
    if (channels == 1) {
        for (qint64 i = 0; i < frames; ++i)
            mono[i] = interleaved[i];
    } else if (channels == 2) {
        for (qint64 i = 0; i < frames; ++i)
            mono[i] = interleaved[2 * i] * 0.5f + interleaved[2 * i + 1] * 0.5f;
    } else {
        const float weight = 1.0f / float(channels);
        for (qint64 i = 0; i < frames; ++i) {
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c)
                sum += interleaved[i * channels + c] * weight;
            mono[i] = sum;
        }
    }
    for (qint64 i = 0; i < frames; ++i) {
        const float x = mono[i];
        mono[i] = std::fabs(x) <= FLT_MAX ? x : 0.0f;
    }
}

std::int16_t swapped(std::int16_t v)
{
    const auto u = std::uint16_t(v);
    return std::int16_t(std::uint16_t((u >> 8) | (u << 8)));
}

// 16-bit PCM straight from the file's bytes: libsndfile's own conversion costs three times the
// reading. The same arithmetic as sf_readf_float then mixToMono, so both give the same samples.
void pcm16ToMono(std::int16_t* raw, qint64 frames, int channels, bool swap, float* interleaved,
                 float* mono)
{
    const qint64 count = frames * channels;
    if (swap) {
        for (qint64 i = 0; i < count; ++i)
            raw[i] = swapped(raw[i]);
    }
    if (channels == 1) {
        for (qint64 i = 0; i < frames; ++i)
            mono[i] = float(raw[i]) * kPcm16Scale;
    } else if (channels == 2) {
        for (qint64 i = 0; i < frames; ++i)
            mono[i] =
                float(raw[2 * i]) * kPcm16Scale * 0.5f + float(raw[2 * i + 1]) * kPcm16Scale * 0.5f;
    } else {
        for (qint64 i = 0; i < count; ++i)
            interleaved[i] = float(raw[i]) * kPcm16Scale;
        mixToMono(interleaved, frames, channels, mono);
    }
}

bool isRawPcm16(int format)
{
    switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64:
    case SF_FORMAT_AIFF:
        return (format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
    default:
        return false;
    }
}

bool cancelled(const DecodeControl& control)
{
    return control.cancel && control.cancel->load(std::memory_order_relaxed);
}

} // namespace

SoundProbe probeSound(QIODevice& device, const SoundLimits& limits)
{
    DeviceFile source;
    const OpenSound open = openSound(device, source, limits);
    SoundProbe probe;
    probe.fault = open.fault;
    if (!open.fault)
        probe.format = open.format;
    return probe;
}

DecodeResult decodeSound(QIODevice& device, const SampleSink& sink, const DecodeControl& control,
                         const SoundLimits& limits)
{
    DecodeResult result;
    DeviceFile source;
    OpenSound open = openSound(device, source, limits);
    if (open.fault) {
        result.fault = open.fault;
        return result;
    }
    result.format = open.format;
    if (control.started)
        control.started(open.format);
    const int channels = open.format.channels;
    const qint64 blockFrames = std::max<qint64>(1, kBlockSamples / channels);
    const qint64 maxFrames = limits.maxSeconds * open.format.sampleRate;
    const bool raw = isRawPcm16(open.info.format);
    const bool swap =
        raw && sf_command(open.file.get(), SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) == SF_TRUE;
    std::vector<float> interleaved(std::size_t(blockFrames * channels));
    std::vector<std::int16_t> pcm(raw ? std::size_t(blockFrames * channels) : 0);
    std::vector<float> mono(static_cast<std::size_t>(blockFrames));
    const qint64 frameBytes = qint64(channels) * 2;
    while (true) {
        if (cancelled(control)) {
            result.fault = SoundFault::Cancelled;
            return result;
        }
        qint64 frames = 0;
        if (raw) {
            frames =
                sf_read_raw(open.file.get(), pcm.data(), blockFrames * frameBytes) / frameBytes;
            if (frames > 0)
                pcm16ToMono(pcm.data(), frames, channels, swap, interleaved.data(), mono.data());
        } else {
            frames = sf_readf_float(open.file.get(), interleaved.data(), blockFrames);
            if (frames > 0)
                mixToMono(interleaved.data(), frames, channels, mono.data());
        }
        if (frames <= 0)
            break;
        if (result.frames + frames > maxFrames) {
            result.fault = SoundFault::TooLong;
            return result;
        }
        sink(std::span<const float>(mono.data(), std::size_t(frames)));
        result.frames += frames;
        if (control.progress)
            control.progress(result.frames, open.format.frames);
    }
    // A file cut short gives the sound it holds; a decoder that failed on the way says so.
    if (sf_error(open.file.get()) != SF_ERR_NO_ERROR)
        result.fault = SoundFault::Unreadable;
    return result;
}

namespace {

// What can be told of a file by its name before it is opened.
std::optional<SoundFault> entryFault(const QString& path, const SoundLimits& limits)
{
    if (path.isEmpty())
        return SoundFault::Missing;
    const storage::EntryInfo entry = storage::entryInfo(path);
    if (!entry.exists)
        return SoundFault::Missing;
    if (!entry.isFile)
        return SoundFault::Unreadable;
    if (entry.size > limits.maxBytes)
        return SoundFault::TooLarge;
    return std::nullopt;
}

std::optional<SoundFault> openFile(QFile& file, const QString& path, const SoundLimits& limits)
{
    if (const std::optional<SoundFault> fault = entryFault(path, limits))
        return fault;
    if (!storage::openForReading(file, path))
        return storage::entryInfo(path).exists ? SoundFault::Unreadable : SoundFault::Missing;
    return std::nullopt;
}

} // namespace

SoundProbe probeSoundFile(const QString& path, const SoundLimits& limits)
{
    QFile file;
    if (const std::optional<SoundFault> fault = openFile(file, path, limits))
        return SoundProbe{fault, {}};
    return probeSound(file, limits);
}

DecodeResult decodeSoundFile(const QString& path, const SampleSink& sink,
                             const DecodeControl& control, const SoundLimits& limits)
{
    QFile file;
    if (const std::optional<SoundFault> fault = openFile(file, path, limits)) {
        DecodeResult result;
        result.fault = fault;
        return result;
    }
    return decodeSound(file, sink, control, limits);
}

} // namespace movaldo::sound
