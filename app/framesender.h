// SPDX-License-Identifier: GPL-3.0-or-later
// What the runner's wiring needs of the main window: PutPositionServo, with its echo in LMess;
// the two halves apart too, so that a run writes its frame at once and shows the echo once
// it waits.
#pragma once

namespace movaldo::app {

class FrameSender {
public:
    virtual ~FrameSender() = default;
    // Sends one command frame and shows its echo; false (and nothing sent) when a value lies
    // outside 0..255.
    virtual bool PutPositionServo(int AdrCarte, int NumServo, int Position) = 0;
    // The frame alone, as PutPositionServo sends it; LMess is left as it is.
    virtual bool writeFrame(int AdrCarte, int NumServo, int Position) = 0;
    // The echo PutPositionServo shows for these values.
    virtual void showEcho(int AdrCarte, int NumServo, int Position) = 0;
};

} // namespace movaldo::app
