// SPDX-License-Identifier: GPL-3.0-or-later
// A servo line whose numbers RUN finds (card in columns 1-2, servo in 4-5, position from 6 on)
// but the chip's code generator reads elsewhere (card in column 2, servo in 4-5, position
// from 8 on), as " 0 0 100" with single blanks: what each reads, and the line written as the
// panel writes it, which both read alike.
#pragma once

#include <optional>
#include <QString>

namespace movaldo::checks {

struct ServoColumns {
    int pcCard = 0;
    int pcServo = 0;
    int pcPosition = 0;
    int chipCard = 0;
    int chipServo = 0;
    int chipPosition = 0;
    QString fixed; // " 0  0  100"
};

// nullopt when both read the line alike, or when RUN reads no servo of a card there (a card
// or servo beyond 7, a number beyond 255): other findings tell of those.
std::optional<ServoColumns> misreadServoLine(const QString& line);

} // namespace movaldo::checks
