// SPDX-License-Identifier: GPL-3.0-or-later
// Where MIDI control changes come from: the ALSA sequencer, or a test's own source. Events are
// delivered on the thread that owns the source, from its event loop.
#pragma once

#include <QObject>
#include <QString>

namespace movaldo::midi {

class MidiSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts listening; false when there is no MIDI system, and fault() says why.
    virtual bool open() = 0;
    virtual bool isOpen() const = 0;
    // One French sentence: why open() failed; "" when it did not.
    virtual QString fault() const = 0;

Q_SIGNALS:
    // channel 0-15, controller 0-127, value 0-127.
    void controlChanged(int channel, int controller, int value);
};

} // namespace movaldo::midi
