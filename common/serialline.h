// SPDX-License-Identifier: GPL-3.0-or-later
// The pace of the line to the cards, 2400 baud 8N1: a byte is 10 bit times, so the line
// carries 240 bytes a second for all cards together, and a 4-byte frame takes 16.67 ms.
#pragma once

#include "common/clock.h"

#include <cstdint>

namespace movaldo::common {

inline constexpr std::int64_t kLineBytesPerSecond = 240;
inline constexpr std::int64_t kFrameBytes = 4;

// The time `bytes` sent back to back occupy the line.
constexpr Time lineTime(std::int64_t bytes)
{
    return Time(bytes * 1'000'000'000 / kLineBytesPerSecond);
}

} // namespace movaldo::common
