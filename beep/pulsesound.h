// SPDX-License-Identifier: GPL-3.0-or-later
// SON lines' sounds on PulseAudio: each file decoded (the sound core) on a thread of its own
// into memory, a corked stream per file filled and ready before line 1, so that a SON starts
// its sound at once; the played time is the stream's own, interpolated, its latency taken off.
#pragma once

#include "runner/soundoutput.h"

#include <memory>
#include <QObject>

namespace movaldo::beep {

class PulseSound : public runner::SoundOutput {
public:
    // The stream's target buffer: what is written ahead of the sound heard.
    static constexpr int kBufferMs = 20;

    PulseSound();
    ~PulseSound() override;

    void prepare(const QStringList& paths,
                 std::function<void(runner::SoundReadiness)> ready) override;
    void play(const QString& path) override;
    void stop() override;
    runner::SoundPlayback playback() const override;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace movaldo::beep
