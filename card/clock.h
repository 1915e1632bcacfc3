// SPDX-License-Identifier: GPL-3.0-or-later
// Where the simulated line takes "now" from: the clock shared with the run driver, so that a
// preview in virtual time drains the line on the run's own clock.
#pragma once

#include "common/clock.h"

namespace movaldo::card {

using Time = common::Time;
using common::Clock;
using common::ManualClock;
using common::MonotonicClock;

} // namespace movaldo::card
