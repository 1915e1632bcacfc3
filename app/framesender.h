// SPDX-License-Identifier: GPL-3.0-or-later
// What the runner's wiring needs of the main window: PutPositionServo, with its echo in LMess.
#pragma once

namespace movaldo::app {

class FrameSender {
public:
    virtual ~FrameSender() = default;
    // Shows the frame's echo, then sends it; false (and nothing sent) when a value lies
    // outside 0..255.
    virtual bool PutPositionServo(int AdrCarte, int NumServo, int Position) = 0;
};

} // namespace movaldo::app
