// SPDX-License-Identifier: GPL-3.0-or-later
// The show of RAMP groups that bench_simulate plays on the PC and bench_chip on the chip: two
// eyes, a jaw and a head, within what the chip's ramp routine takes (4 ramped servos, groups of
// at most 4).
#pragma once

#include <QString>

namespace movaldo::bench {

inline QString rampShow()
{
    // Eyes and jaw together, then the head with them, then the head alone (a servo already in
    // the group begins the next one): every frame after the servo lines comes from a RAMP.
    return QStringLiteral("START:\r\n 0  0  60\r\n 0  1  60\r\n 0  2  100\r\n 0  3  128\r\n"
                          "RAMP 0 0 200 1500\r\nRAMP 0 1 200 1500\r\nRAMP 0 2 160 800\r\n"
                          "DELAYMS 200\r\nRAMP 0 3 40 3000\r\nRAMP 0 0 60 1000\r\n"
                          "RAMP 0 1 60 1000\r\nRAMP 0 2 100 1000\r\nRAMP 0 3 128 2000\r\n"
                          "GOTO START\r\nEND\r\n");
}

} // namespace movaldo::bench
