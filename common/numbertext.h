// SPDX-License-Identifier: GPL-3.0-or-later
// The number-text rule: zero and positive numbers are written with one leading blank.
#pragma once

#include <QString>

namespace movaldo::common {

// " 12", " 0", "-3": the system's text form of a whole number.
QString numberText(long long n);

// The text form without its leading blank ("12", "-3"): what the delay arguments, the
// procedure numbers, the echo of a frame and the panel's labels write.
QString plainNumberText(long long n);

// "0 octet", "1 octet", "2 octets": a count and its noun, singular below 2 as French has it.
QString countText(long long n, const QString& singular, const QString& plural);

} // namespace movaldo::common
