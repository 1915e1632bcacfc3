// SPDX-License-Identifier: GPL-3.0-or-later
// The start beep as a run sounds it, Beep(200, 100): the tone on an audio output comes from a
// module loaded at the first beep, so that Qt Multimedia costs nothing at start-up.
#pragma once

#include <functional>
#include <memory>
#include <QtPlugin>

namespace movaldo::runner {

inline constexpr int kBeepFrequencyHz = 200;
inline constexpr int kBeepDurationMs = 100;

class BeepOutput {
public:
    virtual ~BeepOutput() = default;
    // Starts the beep, cutting one under way; `finished` is called once, when it has ended,
    // never before its 100 ms.
    virtual void play(std::function<void()> finished) = 0;
};

// What the module gives: a beep on the system's audio output (silent where there is none).
class BeepOutputFactory {
public:
    virtual ~BeepOutputFactory() = default;
    virtual std::unique_ptr<BeepOutput> createBeepOutput() = 0;
};

} // namespace movaldo::runner

#define MOVALDO_BEEP_OUTPUT_FACTORY_IID "org.movaldo.BeepOutputFactory/1"
Q_DECLARE_INTERFACE(movaldo::runner::BeepOutputFactory, MOVALDO_BEEP_OUTPUT_FACTORY_IID)
