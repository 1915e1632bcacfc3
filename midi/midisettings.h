// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI controls in the settings file: section "midi", one key "c<card>s<servo>" per servo
// driven by a control, value "<channel 1-16>,<control-change number 0-127>".
#pragma once

#include "midi/midimap.h"

#include <optional>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace movaldo::midi {

inline constexpr QStringView kMidiSection = u"midi";

// "1,7" for channel 0 (the user's 1), controller 7.
QString midiValue(const MidiControl& control);
// The control a value stands for, blanks around each field allowed; nullopt otherwise.
std::optional<MidiControl> parseMidiValue(QStringView value);

// The map a settings text holds, and one French line for each entry that does not count
// (never guessed at: such an entry drives nothing).
struct MidiMapRead {
    MidiMap map;
    QStringList faults;
    // Why a file that is there could not be read ("" when read or missing).
    QString unreadable;
};
MidiMapRead midiMapOfText(QStringView text);
MidiMapRead readMidiMap(const QString& file);

// The text with the servo driven by `control` (nullopt: by none), and any other servo's line
// for the same control removed; every other line kept. Nullopt when it would not read back so.
std::optional<QString> withMidiControl(QStringView text, int card, int servo,
                                       const std::optional<MidiControl>& control);
// The same in the file; false when the file could not be read, locked or written.
bool writeMidiControl(const QString& file, int card, int servo,
                      const std::optional<MidiControl>& control);

} // namespace movaldo::midi
