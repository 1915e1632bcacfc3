// SPDX-License-Identifier: GPL-3.0-or-later
// A jaw that follows a voice: a sound's speech band, its envelope, scaled by the sound's own
// loudness, to one servo's positions on a regular grid, read from the file block by block.
#pragma once

#include "sound/sounddecoder.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <QString>
#include <span>
#include <vector>

namespace movaldo::sound {

struct JawParameters {
    double lowHz = 300;       // the band kept: speech, without hum and rumble...
    double highHz = 3000;     // ...nor hiss
    double attackMs = 10;     // the envelope rises this fast...
    double releaseMs = 80;    // ...and falls this slowly
    double percentile = 99.5; // of the envelope within 40 dB of its peak: opens fully
    double gate = 0.10;       // below this share of that level the jaw is closed
    double lookaheadMs = 60;  // the jaw moves this much before the sound: a servo lags
    double stepMs = 5;        // the track's grid
    int closed = 100;         // 0-255; above or below `open`, as the servo is mounted
    int open = 160;
};

// Below this level in the band (full scale 1) the sound counts as silence, whatever its own
// loudness: a file of hum or hiss alone leaves the jaw closed.
inline constexpr double kJawSilence = 1e-3;

struct JawTrack {
    double stepMs = 5;
    // Position i at i x stepMs from the sound's start; ends one step after the jaw has closed
    // after the last sound.
    std::vector<std::uint8_t> positions;
    double level = 0;   // the envelope's level that opens fully (the percentile)
    double soundMs = 0; // the sound's length
    bool silent = true; // nothing above the gate: the jaw stays closed
};

// The envelope of the band, one value per grid step (the largest in the step), built from the
// decoder's blocks: a few hundred values a second, never the samples.
class JawAnalyser {
public:
    JawAnalyser(int sampleRate, const JawParameters& parameters = {});
    ~JawAnalyser();
    JawAnalyser(const JawAnalyser&) = delete;
    JawAnalyser& operator=(const JawAnalyser&) = delete;

    void add(std::span<const float> samples);
    JawTrack finish();

    const std::vector<float>& envelope() const { return m_envelope; }

private:
    struct Filters;

    JawParameters m_parameters;
    int m_sampleRate = 0;
    std::unique_ptr<Filters> m_filters;
    double m_follower = 0;
    double m_attack = 0;
    double m_release = 0;
    double m_framesPerStep = 1;
    double m_fadeFrames = 0;
    qint64 m_frames = 0;
    float m_stepPeak = 0;
    std::vector<float> m_envelope;
};

// The track from the envelope a JawAnalyser made.
JawTrack jawTrack(const std::vector<float>& envelope, double soundMs,
                  const JawParameters& parameters);

struct JawResult {
    std::optional<SoundFault> fault;
    SoundFormat format;
    JawTrack track;
};

// Decodes the file (storage's names) and analyses it.
JawResult analyseJawFile(const QString& path, const JawParameters& parameters = {},
                         const DecodeControl& control = {}, const SoundLimits& limits = {});

} // namespace movaldo::sound
