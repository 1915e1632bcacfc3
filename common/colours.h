// SPDX-License-Identifier: GPL-3.0-or-later
// The system's colours, as 0x00BBGGRR values (red in the lowest byte).
#pragma once

#include <cstdint>

namespace movaldo::common {

inline constexpr std::uint32_t kRed = 0x000000FF;        // 255
inline constexpr std::uint32_t kGreen = 0x0000FF00;      // 65280
inline constexpr std::uint32_t kOrange = 0x000080FF;     // 33023
inline constexpr std::uint32_t kWhite = 0x00FFFFFF;      // 16777215
inline constexpr std::uint32_t kLightGreen = 0x0080FF80; // 8454016
inline constexpr std::uint32_t kLightRed = 0x008080FF;   // 8421631
// Not one of the card's own colours: marks the simulated card, so that it is never taken for
// the green of a real port that is open.
inline constexpr std::uint32_t kLightBlue = 0x00FFC080; // 16760960

// 0x00BBGGRR to the 0x00RRGGBB order of most toolkits.
constexpr std::uint32_t rgbFromBgr(std::uint32_t bgr)
{
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

} // namespace movaldo::common
