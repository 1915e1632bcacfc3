// SPDX-License-Identifier: GPL-3.0-or-later
// Why a sound file gives no sound, and how the user is told.
#pragma once

#include <QString>
#include <QStringView>

namespace movaldo::sound {

enum class SoundFault {
    Missing,       // no file of that name
    Unreadable,    // not a regular file, refused, damaged, or no sound that can be played
    UnknownFormat, // none of the formats read here (WAV, AIFF, FLAC, Ogg, MP3)
    TooLong,       // more than an hour of sound
    TooLarge,      // more than 1 GB on disk
    Cancelled,     // the caller asked to stop
};

// One sentence in French that names the file as `shownName` (the caller escapes it for its view).
QString soundFaultMessage(SoundFault fault, QStringView shownName);

} // namespace movaldo::sound
