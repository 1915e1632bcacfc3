// SPDX-License-Identifier: GPL-3.0-or-later
#include "beep/beepplugin.h"

#include "beep/beeper.h"
#include "beep/pulsesound.h"

#include <utility>

namespace movaldo::beep {

namespace {

// Wraps a Beeper as a run's beep output that calls the latest play()'s callback once when the beep
// has ended, and makes this output and a PulseSound for whoever loads the module.
class BeeperOutput : public runner::BeepOutput {
public:
    BeeperOutput()
    {
        QObject::connect(&m_beeper, &Beeper::finished, &m_beeper, [this] {
            // Emptied before the call, so that the callback may itself start the next play().
            if (const auto finished = std::exchange(m_finished, nullptr))
                finished();
        });
    }

    void play(std::function<void()> finished) override
    {
        m_finished = std::move(finished);
        m_beeper.play();
    }

private:
    Beeper m_beeper;
    std::function<void()> m_finished;
};

} // namespace

std::unique_ptr<runner::BeepOutput> BeepPlugin::createBeepOutput()
{
    return std::make_unique<BeeperOutput>();
}

std::unique_ptr<runner::SoundOutput> BeepPlugin::createSoundOutput()
{
    return std::make_unique<PulseSound>();
}

} // namespace movaldo::beep
