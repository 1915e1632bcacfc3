// SPDX-License-Identifier: GPL-3.0-or-later
// Reads a sound file (libsndfile) as mono float samples at the file's own rate, in blocks, so
// that a worker thread can show its progress, stop when asked and never hold the whole sound.
#pragma once

#include "sound/soundfault.h"

#include <atomic>
#include <functional>
#include <optional>
#include <QtGlobal>
#include <span>

class QIODevice;
class QString;

namespace movaldo::sound {

struct SoundLimits {
    qint64 maxBytes = qint64(1) << 30; // 1 GB on disk, checked before anything is decoded
    qint64 maxSeconds = 3600;          // an hour: the header's length, then the samples read
};

// What the file says of itself; the length is -1 when the format does not tell it.
struct SoundFormat {
    int sampleRate = 0; // frames per second
    int channels = 0;
    qint64 frames = -1;
};

struct SoundProbe {
    std::optional<SoundFault> fault;
    SoundFormat format; // set when there is no fault
};

struct DecodeResult {
    std::optional<SoundFault> fault;
    SoundFormat format;
    qint64 frames = 0; // frames handed to the sink, also when a fault stopped the reading
};

// The caller's hold on a reading, from any thread. `started` is called once the header is read,
// before the first block; `progress` after each block with the frames read so far and the
// file's length (-1 when unknown); `cancel` is polled before each block.
struct DecodeControl {
    std::function<void(const SoundFormat& format)> started;
    std::function<void(qint64 framesRead, qint64 framesExpected)> progress;
    const std::atomic<bool>* cancel = nullptr;
};

// Receives each block of mono samples (the mean of the channels; full scale is -1 to 1, and
// samples that are no number read as 0). The span lasts for the call only.
using SampleSink = std::function<void(std::span<const float> samples)>;

// The formats read: WAV (RIFF, RIFX, RF64), AIFF, FLAC, Ogg (Vorbis, Opus, FLAC) and MPEG audio
// (MP3). Other bytes are an unknown format before libsndfile sees them, so that its readers of
// rarer formats are never handed what a user names on a SON line.
SoundProbe probeSound(QIODevice& device, const SoundLimits& limits = {});
DecodeResult decodeSound(QIODevice& device, const SampleSink& sink,
                         const DecodeControl& control = {}, const SoundLimits& limits = {});

// The same on a file by name (storage's names: UTF-8, undecoded bytes kept). A missing name,
// something that is not a regular file (a folder, a pipe) and a file over the size limit are
// told apart before the file is opened.
SoundProbe probeSoundFile(const QString& path, const SoundLimits& limits = {});
DecodeResult decodeSoundFile(const QString& path, const SampleSink& sink,
                             const DecodeControl& control = {}, const SoundLimits& limits = {});

} // namespace movaldo::sound
