// SPDX-License-Identifier: GPL-3.0-or-later
// The sound that SON lines play, as a run sees it: files readied at RUN, started and stopped
// at once, and the time the output says it has played, which the run's waits follow. The
// output on PulseAudio comes from the beep's module, loaded at the RUN of a program with SON.
#pragma once

#include "common/clock.h"

#include <functional>
#include <memory>
#include <QString>
#include <QStringList>
#include <QtPlugin>

namespace movaldo::runner {

// What the output says of the sound under way.
struct SoundPlayback {
    enum class State {
        Idle,    // none started, or stopped
        Playing, // `played` grows as it is heard
        Ended,   // every sample has been heard; `played` is its whole length
        Failed,  // it could not be opened or stopped playing; `fault` says why
    };
    State state = State::Idle;
    // How much of the sound has been heard, on the output's own clock (its latency taken off).
    common::Time played{0};
    QString fault; // French, one sentence, the file's name in it
};

struct SoundReadiness {
    bool output = true; // false: no audio output at all (no sound server)
};

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Opens every file of `paths` and makes the output ready to start any of them at once.
    // `ready` is called once, when that is done, from the event loop or within this call; a
    // file that cannot be read fails when it is played.
    virtual void prepare(const QStringList& paths, std::function<void(SoundReadiness)> ready) = 0;
    // Starts the file `path` (one of those prepared) from its start, replacing any sound.
    virtual void play(const QString& path) = 0;
    virtual void stop() = 0;
    virtual SoundPlayback playback() const = 0;
};

// What the module gives beside the beep.
class SoundOutputFactory {
public:
    virtual ~SoundOutputFactory() = default;
    virtual std::unique_ptr<SoundOutput> createSoundOutput() = 0;
};

} // namespace movaldo::runner

#define MOVALDO_SOUND_OUTPUT_FACTORY_IID "org.movaldo.SoundOutputFactory/1"
Q_DECLARE_INTERFACE(movaldo::runner::SoundOutputFactory, MOVALDO_SOUND_OUTPUT_FACTORY_IID)
