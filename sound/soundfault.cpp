// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/soundfault.h"

namespace movaldo::sound {

// Chooses a French sentence for the fault, with %1 where the file's name goes, and fills in the
// name once, after the switch. The hour and the 1 Go are fixed words that match the defaults in
// SoundLimits, so a change of those defaults needs a change here.
QString soundFaultMessage(SoundFault fault, QStringView shownName)
{
    QString text;
    switch (fault) {
    case SoundFault::Missing:
        text = QStringLiteral("Le fichier son « %1 » est introuvable.");
        break;
    case SoundFault::Unreadable:
        text = QStringLiteral("Le fichier son « %1 » ne peut pas être lu.");
        break;
    case SoundFault::UnknownFormat:
        text = QStringLiteral("Le fichier son « %1 » n'est pas d'un format connu "
                              "(WAV, AIFF, FLAC, Ogg Vorbis ou MP3).");
        break;
    case SoundFault::TooLong:
        text = QStringLiteral("Le son « %1 » dure plus d'une heure.");
        break;
    case SoundFault::TooLarge:
        text = QStringLiteral("Le fichier son « %1 » dépasse 1 Go.");
        break;
    case SoundFault::Cancelled:
        text = QStringLiteral("La lecture du son « %1 » a été arrêtée.");
        break;
    }
    // A single pass: a name that itself contains "%1" is inserted as it stands and not expanded
    // again.
    return text.arg(shownName);
}

} // namespace movaldo::sound
