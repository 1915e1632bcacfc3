// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/jawanalysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <numbers>

namespace movaldo::sound {

namespace {

// One second-order section (direct form I), as the audio EQ cookbook designs it.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    double run(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

Biquad section(bool highPass, double hz, double q, int rate)
{
    const double w = 2 * std::numbers::pi * hz / rate;
    const double alpha = std::sin(w) / (2 * q);
    const double c = std::cos(w);
    const double a0 = 1 + alpha;
    Biquad s;
    if (highPass) {
        s.b0 = (1 + c) / 2 / a0;
        s.b1 = -(1 + c) / a0;
    } else {
        s.b0 = (1 - c) / 2 / a0;
        s.b1 = (1 - c) / a0;
    }
    s.b2 = s.b0;
    s.a1 = -2 * c / a0;
    s.a2 = (1 - alpha) / a0;
    return s;
}

// Butterworth: a sixth-order high-pass (mains hum at 50 Hz is 90 dB down) and a fourth-order
// low-pass, each as sections of these Q.
constexpr std::array kHighQ{0.51764, 0.70711, 1.93185};
constexpr std::array kLowQ{0.54120, 1.30656};

constexpr double kFadeMs = 20;
constexpr double kFinestStepMs = 0.1;
constexpr float kSoundingShare = 0.01f;

double coefficient(double ms, int rate)
{
    return ms > 0 ? std::exp(-1000.0 / (ms * rate)) : 0.0;
}

} // namespace

struct JawAnalyser::Filters {
    std::vector<Biquad> sections;
};

JawAnalyser::JawAnalyser(int sampleRate, const JawParameters& parameters)
    : m_parameters(parameters), m_sampleRate(std::max(sampleRate, 1)),
      m_filters(std::make_unique<Filters>())
{
    // A band edge at or past the Nyquist frequency is no edge: that side is left open.
    const double nyquist = 0.45 * m_sampleRate;
    if (parameters.lowHz > 0 && parameters.lowHz < nyquist) {
        for (const double q : kHighQ)
            m_filters->sections.push_back(section(true, parameters.lowHz, q, m_sampleRate));
    }
    if (parameters.highHz > 0 && parameters.highHz < nyquist) {
        for (const double q : kLowQ)
            m_filters->sections.push_back(section(false, parameters.highHz, q, m_sampleRate));
    }
    m_attack = coefficient(parameters.attackMs, m_sampleRate);
    m_release = coefficient(parameters.releaseMs, m_sampleRate);
    m_framesPerStep =
        std::max(1.0, std::max(parameters.stepMs, kFinestStepMs) * m_sampleRate / 1000.0);
    m_fadeFrames = kFadeMs * m_sampleRate / 1000.0;
}

JawAnalyser::~JawAnalyser() = default;

void JawAnalyser::add(std::span<const float> samples)
{
    std::vector<Biquad>& sections = m_filters->sections;
    for (const float sample : samples) {
        double y = sample;
        // A sound that starts at once (hum, a cut) would ring through the filters as a click
        // that no voice makes: it fades in over its first few milliseconds.
        if (double(m_frames) < m_fadeFrames)
            y *= 0.5 - 0.5 * std::cos(std::numbers::pi * double(m_frames) / m_fadeFrames);
        for (Biquad& s : sections)
            y = s.run(y);
        const double level = std::abs(y);
        const double k = level > m_follower ? m_attack : m_release;
        m_follower = level + k * (m_follower - level);
        m_stepPeak = std::max(m_stepPeak, float(m_follower));
        ++m_frames;
        if (double(m_frames) >= double(m_envelope.size() + 1) * m_framesPerStep) {
            m_envelope.push_back(m_stepPeak);
            m_stepPeak = 0;
        }
    }
}

JawTrack JawAnalyser::finish()
{
    if (double(m_frames) > double(m_envelope.size()) * m_framesPerStep)
        m_envelope.push_back(m_stepPeak);
    m_stepPeak = 0;
    return jawTrack(m_envelope, 1000.0 * double(m_frames) / m_sampleRate, m_parameters);
}

JawTrack jawTrack(const std::vector<float>& envelope, double soundMs,
                  const JawParameters& parameters)
{
    JawTrack track;
    track.stepMs = std::max(parameters.stepMs, kFinestStepMs);
    track.soundMs = soundMs;
    const int closed = std::clamp(parameters.closed, 0, 255);
    const int open = std::clamp(parameters.open, 0, 255);
    // The loudness of what sounds: a minute of silence around one word leaves the word open.
    // What sounds is what comes within 40 dB of the loudest, whatever the file's level.
    const float loudest =
        envelope.empty() ? 0.0f : *std::max_element(envelope.begin(), envelope.end());
    std::vector<float> sounding;
    std::copy_if(envelope.begin(), envelope.end(), std::back_inserter(sounding),
                 [&](float v) { return v >= kSoundingShare * loudest && v > 0; });
    if (!sounding.empty()) {
        const double p = std::clamp(parameters.percentile, 0.0, 100.0) / 100.0;
        const auto at = sounding.begin() + std::ptrdiff_t(p * double(sounding.size() - 1));
        std::nth_element(sounding.begin(), at, sounding.end());
        track.level = *at;
    }
    track.silent = !(track.level >= kJawSilence);
    if (track.silent) {
        track.positions = {std::uint8_t(closed)};
        return track;
    }
    const double gate = std::clamp(parameters.gate, 0.0, 0.999);
    // Value k is the largest of the step [k, k + 1): read at the step's middle.
    const auto envelopeAt = [&](double ms) {
        const double x = ms / track.stepMs - 0.5;
        if (x < 0)
            return double(envelope.front());
        const auto k = std::size_t(x);
        if (k + 1 >= envelope.size())
            return k < envelope.size() ? double(envelope[k]) : 0.0;
        const double f = x - double(k);
        return envelope[k] * (1 - f) + envelope[k + 1] * f;
    };
    const double lookahead = std::max(parameters.lookaheadMs, 0.0);
    const auto steps = std::size_t(std::ceil(soundMs / track.stepMs)) + 1;
    track.positions.reserve(steps + 1);
    std::size_t lastOpen = 0;
    bool opened = false;
    for (std::size_t i = 0; i < steps; ++i) {
        const double share = envelopeAt(double(i) * track.stepMs + lookahead) / track.level;
        const double openness = std::clamp((share - gate) / (1 - gate), 0.0, 1.0);
        const int position = int(std::lround(closed + openness * (open - closed)));
        track.positions.push_back(std::uint8_t(position));
        if (position != closed) {
            lastOpen = i;
            opened = true;
        }
    }
    if (!opened) {
        track.silent = true;
        track.positions = {std::uint8_t(closed)};
        return track;
    }
    // Closed one step after the last sound, and nothing after.
    track.positions.resize(lastOpen + 1);
    track.positions.push_back(std::uint8_t(closed));
    return track;
}

JawResult analyseJawFile(const QString& path, const JawParameters& parameters,
                         const DecodeControl& control, const SoundLimits& limits)
{
    std::unique_ptr<JawAnalyser> analyser;
    DecodeControl own = control;
    own.started = [&](const SoundFormat& format) {
        analyser = std::make_unique<JawAnalyser>(format.sampleRate, parameters);
        if (control.started)
            control.started(format);
    };
    JawResult result;
    const DecodeResult decoded = decodeSoundFile(
        path,
        [&](std::span<const float> samples) {
            if (analyser)
                analyser->add(samples);
        },
        own, limits);
    result.fault = decoded.fault;
    result.format = decoded.format;
    if (!result.fault && analyser)
        result.track = analyser->finish();
    return result;
}

} // namespace movaldo::sound
