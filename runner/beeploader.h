// SPDX-License-Identifier: GPL-3.0-or-later
// Finds the module that sounds the start beep and plays SON lines: beside the installed
// programs, else in the build tree. Without it the beep is the silent one, and SON is silent.
#pragma once

#include "runner/beepoutput.h"
#include "runner/soundoutput.h"

#include <memory>
#include <QString>

namespace movaldo::runner {

// The module's file, or an empty string when it is nowhere to be found.
QString beepModulePath();

// The beep on the audio output, or the silent beep when the module cannot be loaded.
std::unique_ptr<BeepOutput> loadBeepOutput();

// The output SON lines play on, or null when the module cannot be loaded.
std::unique_ptr<SoundOutput> loadSoundOutput();

} // namespace movaldo::runner
