// SPDX-License-Identifier: GPL-3.0-or-later
// The arguments the editing commands take from the window: the delay box Text2 with its cap,
// the card address from Combo1, and the servo line they build.
#pragma once

#include <optional>
#include <QString>
#include <QStringView>

namespace movaldo::editor {

inline constexpr int kDelayMax = 255;

// The change rule of Text2: "255" when the number at the start of the text is above 255,
// nullopt when the text stays as it is (letters and everything else are let through).
std::optional<QString> cappedDelayText(QStringView text2);

// The digits that "delayMs" and "DelaySec" write, without leading zeros: only for a text that
// is a whole number 0..255 in decimal digits, blanks around it allowed. Anything else (empty,
// letters, sign, fraction, exponent, hex) gives nullopt, and the command inserts nothing, so
// no argument is ever written that the runner and the compiler could read differently.
std::optional<QString> delayArgument(QStringView text2);

// The card of a servo line: Combo1's text must be a single digit 0..7 (blanks around it
// allowed); a servo line with anything else there is read differently by the two consumers.
std::optional<int> cardAddress(QStringView combo1Text);

// The servo line: card, servo and position each with the leading blank of the number text,
// joined by one blank (" 3  5  200").
QString servoLine(int card, int servo, int position);

} // namespace movaldo::editor
