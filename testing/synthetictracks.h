// SPDX-License-Identifier: GPL-3.0-or-later
// Tracks made up for the simplifier's tests and benchmark: steps, a sine, a speech-like jaw
// envelope and a hand's take on a slider (holds, smooth moves, a tremor), all repeatable.
#pragma once

#include "simplifier/simplifier.h"

#include <cstdint>

namespace movaldo::testing {

// Jumps between `levels` every `everyMs`, sampled at the jumps alone.
simplifier::Track stepsTrack(const std::vector<int>& levels, double everyMs);
// center + amplitude x sin(2 pi t / period), sampled every `sampleMs`.
simplifier::Track sineTrack(double durationMs, double periodMs, int center, int amplitude,
                            double sampleMs);
// A jaw following speech: syllables of 150-250 ms (about ten opening and closing moves a
// second), words apart by short gaps, phrases by pauses with the jaw closed; every 10 ms.
simplifier::Track speechTrack(double durationMs, std::uint32_t seed, int closed = 40,
                              int open = 200);
// A hand on a slider: holds, smooth moves to new places, a tremor of about `tremorUnits` at
// 8-11 Hz and the slider's own steps; samples 8 to 40 ms apart, as the panel reports them.
simplifier::Track handTrack(double durationMs, std::uint32_t seed, double tremorUnits = 4);

} // namespace movaldo::testing
