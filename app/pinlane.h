// SPDX-License-Identifier: GPL-3.0-or-later
// The preview's pin lane: a row for each pin the program uses, an input's level as the script
// of input changes sets it (placed with the mouse), an output's levels on the PC above and on
// the chip below, and an ATTENDRE that nothing satisfies drawn where it waits.
#pragma once

#include "editor/pinline.h"
#include "runner/pinsource.h"

#include <array>
#include <optional>
#include <QString>
#include <vector>

class QColor;
class QPainter;
class QRectF;

namespace movaldo::app {

// A pin taking a level at a time (ms since RUN on the PC, since power-up on the chip).
struct PinLevelAt {
    int pin = 0;
    int level = 0;
    double ms = 0;
    friend bool operator==(const PinLevelAt&, const PinLevelAt&) = default;
};

struct PinLaneData {
    std::array<editor::PinDirection, editor::kPinCount> direction{};
    std::array<int, editor::kPinCount> restLevel{}; // the outputs'
    std::vector<runner::PinChange> inputs;          // the script both sides read, in time order
    std::vector<PinLevelAt> pcOutputs;              // each output's changes, in time order
    std::vector<PinLevelAt> chipOutputs;
    // An ATTENDRE that nothing satisfies: the pin and level waited for, from when.
    std::optional<PinLevelAt> pcWait;
    std::optional<PinLevelAt> chipWait;

    // The pins with a row, GP1 to GP5 in order.
    std::vector<int> rows() const;
    bool isInput(int pin) const
    {
        return pin > 0 && pin < editor::kPinCount &&
               direction[std::size_t(pin)] == editor::PinDirection::Input;
    }
};

// The level of `pin` at `ms`: an input as the script sets it, an output as `outputs` does
// from its rest level.
int inputLevelAt(const std::vector<runner::PinChange>& inputs, int pin, double ms);
int outputLevelAt(const PinLaneData& data, const std::vector<PinLevelAt>& outputs, int pin,
                  double ms);

// A click at `ms` in input `pin`'s row: a change of that pin within `nearMs` is taken away,
// else the pin's level is turned over from `ms` on. Each pin's changes come back alternating
// from its rest level, in time order, at whole ms.
std::vector<runner::PinChange> toggledInputs(const std::vector<runner::PinChange>& inputs, int pin,
                                             double ms, double nearMs);
// The change of `pin` nearest `ms` taken away, when one lies within `nearMs`; else unchanged.
std::vector<runner::PinChange> removedInput(const std::vector<runner::PinChange>& inputs, int pin,
                                            double ms, double nearMs);

// What the pointer at `ms` in `pin`'s row is told.
QString pinRowText(const PinLaneData& data, int pin, double ms);

// The row's title and, for an output, the names of its halves, in the label column
// (`nameWidth` for the title, `trackWidth` for "PC" and "puce" beside it).
void drawPinLabel(QPainter& painter, const PinLaneData& data, int pin, const QRectF& row,
                  double nameWidth, double trackWidth, const QColor& text, const QColor& pc,
                  const QColor& chip);
// Pin `pin`'s row over `plot` (the row's part right of the labels), `fromMs` to `toMs`.
void drawPinRow(QPainter& painter, const PinLaneData& data, int pin, const QRectF& plot,
                double fromMs, double toMs, const QColor& input, const QColor& pc,
                const QColor& chip);

} // namespace movaldo::app
