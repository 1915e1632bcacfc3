// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/midisettings.h"

#include "storage/localnames.h"
#include "storage/moduleini.h"
#include "storage/profiletext.h"
#include "storage/servosettings.h"

#include <algorithm>
#include <set>

namespace movaldo::midi {

namespace {

// A whole number written with decimal digits only, within [low, high].
std::optional<int> fieldNumber(QStringView field, int low, int high)
{
    field = field.trimmed();
    if (field.isEmpty())
        return std::nullopt;
    int n = 0;
    for (const QChar c : field) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Once above the range, the number stays at high + 1 whatever digits follow. With high 16,
        // "999" goes 9, 17, 17 and is refused below; leading zeros do no harm, "007" being 7.
        n = std::min(n * 10 + (c.unicode() - u'0'), high + 1); // no overflow on long digits
    }
    if (n < low || n > high)
        return std::nullopt;
    return n;
}

QString entryFault(const QString& key, const QString& why)
{
    return QStringLiteral("[midi] %1 : %2").arg(key, why);
}

} // namespace

QString midiValue(const MidiControl& control)
{
    // Channels count from 0 in memory and from 1 in the text: channel 0, controller 7 is written
    // "1,7". parseMidiValue takes the 1 off again.
    return QStringLiteral("%1,%2").arg(control.channel + 1).arg(control.controller);
}

std::optional<MidiControl> parseMidiValue(QStringView value)
{
    const qsizetype comma = value.indexOf(u',');
    if (comma < 0)
        return std::nullopt;
    const auto channel = fieldNumber(value.first(comma), 1, kChannels);
    // The split is at the first comma, so a second one falls into this field and is refused as a
    // non-digit: "1,7,3" gives nothing, while "1 , 7" is read, each field being trimmed.
    const auto controller = fieldNumber(value.sliced(comma + 1), 0, kControllers - 1);
    if (!channel || !controller)
        return std::nullopt;
    return MidiControl{*channel - 1, *controller};
}

// Takes the entries from top to bottom, and the earlier line wins, for a servo as for a control. A
// refused line adds a fault and the reading goes on, so one bad line does not cost the others.
MidiMapRead midiMapOfText(QStringView text)
{
    MidiMapRead out;
    if (storage::profileSectionCount(text, kMidiSection) > 1)
        out.faults << QStringLiteral("la section [midi] revient plus bas : seule la première "
                                     "compte");
    std::set<std::pair<int, int>> seen;
    for (const storage::ProfileEntry& entry : storage::profileEntries(text, kMidiSection)) {
        const auto servo = storage::servoOfKey(entry.key);
        if (!servo) {
            out.faults << entryFault(entry.key, QStringLiteral("ne désigne aucun servo (c0s0 à "
                                                               "c7s7) : la ligne ne compte pas"));
            continue;
        }
        // The servo is marked as seen before its value is parsed: a first line with a bad value
        // still bars a later good one for the same servo.
        if (!seen.insert(*servo).second) {
            out.faults << entryFault(entry.key, QStringLiteral("le servo a déjà sa ligne plus "
                                                               "haut : celle-ci ne compte pas"));
            continue;
        }
        const auto control = parseMidiValue(entry.value);
        if (!control) {
            const QString written = entry.value.isEmpty()
                                        ? QStringLiteral("la valeur vide")
                                        : QStringLiteral("« %1 »").arg(entry.value);
            out.faults << entryFault(entry.key,
                                     QStringLiteral("%1 n'est pas « canal,commande » (canal de 1 "
                                                    "à 16, commande de 0 à 127) : le servo n'a "
                                                    "pas de commande MIDI")
                                         .arg(written));
            continue;
        }
        // Needed before set(), which would take the control away from the earlier servo and let
        // the later line win.
        if (const auto other = out.map.servo(*control)) {
            out.faults << entryFault(entry.key,
                                     QStringLiteral("la commande %1 mène déjà le servo %2 de "
                                                    "la carte %3 plus haut : la ligne ne "
                                                    "compte pas")
                                         .arg(entry.value)
                                         .arg(other->second)
                                         .arg(other->first));
            continue;
        }
        out.map.set(servo->first, servo->second, control);
    }
    return out;
}

MidiMapRead readMidiMap(const QString& file)
{
    const storage::SettingsRead read = storage::readSettingsFile(file);
    if (read.status == storage::SettingsRead::Status::Read)
        return midiMapOfText(read.text);
    // The map stays empty here, and the reason goes into unreadable, apart from the faults of
    // single lines.
    MidiMapRead out;
    out.unreadable = storage::settingsReadFault(read.status);
    return out;
}

// Edits the text in up to two steps, then reads the result back. A nullopt control takes the
// servo's line out; a nullopt result means that an edit failed or that the text would not read
// back as asked.
std::optional<QString> withMidiControl(QStringView text, int card, int servo,
                                       const std::optional<MidiControl>& control)
{
    std::optional<QString> out = text.toString();
    if (control) {
        // The control's earlier servo lets it go: one control, one servo. Only the servo the
        // control drives as the file is read: a line the reader refuses (a servo's second
        // line) names a control its servo does not have, and that servo keeps its own.
        const MidiMap before = midiMapOfText(text).map;
        // If "1,7" drives servo 0 of card 0 and is now given to servo 1, the line of servo 0 must
        // go: left above the new one, it would win and the new line would be refused.
        if (const auto other = before.servo(*control); other && *other != std::pair{card, servo}) {
            out = storage::withProfileKey(
                *out, kMidiSection, storage::servoKey(other->first, other->second), std::nullopt,
                [other](QStringView key) { return storage::servoOfKey(key) == other; });
            if (!out)
                return std::nullopt;
        }
    }
    const std::pair<int, int> wanted{card, servo};
    std::optional<QString> value;
    if (control)
        value = midiValue(*control);
    // The line to replace is found by the servo its key stands for, not by comparing the key's
    // text with servoKey().
    out = storage::withProfileKey(
        *out, kMidiSection, storage::servoKey(card, servo), value,
        [wanted](QStringView key) { return storage::servoOfKey(key) == wanted; });
    if (!out)
        return std::nullopt;
    // As the file will hold it, read as the reader reads it.
    const MidiMapRead read = midiMapOfText(storage::localText(storage::localBytes(*out)));
    // This also catches what was not checked on entry: channel 16 would be written as "17,…",
    // which the reader refuses, so the servo comes back without a control and the edit is given
    // up.
    if (read.map.control(card, servo) != control)
        return std::nullopt;
    return out;
}

bool writeMidiControl(const QString& file, int card, int servo,
                      const std::optional<MidiControl>& control)
{
    // The change is worked out on the text that rewriteSettings hands over, not on a map the
    // caller read earlier.
    return storage::rewriteSettings(
        file, [&](const QString& text) { return withMidiControl(text, card, servo, control); });
}

} // namespace movaldo::midi
