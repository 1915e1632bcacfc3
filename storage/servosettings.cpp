// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/servosettings.h"

#include "storage/localnames.h"
#include "storage/moduleini.h"
#include "storage/profiletext.h"

#include <set>

namespace movaldo::storage {

using common::ServoProfile;
using common::ServoSettingFault;
using common::ServoTable;

// Converts between the servo section of a settings text and a table of limits and names. Reading
// goes from file to text to entries, and each entry's key and value are parsed separately; what
// cannot be taken as written becomes a fault in the table instead of ending the read. Writing
// changes one servo's entry in the text, then runs the result through that same reader and gives
// it up unless the wanted profile comes back. A change to the value format therefore has to be
// made in both the reading and the writing functions.
QString servoKey(int card, int servo)
{
    return QStringLiteral("c%1s%2").arg(card).arg(servo);
}

std::optional<std::pair<int, int>> servoOfKey(QStringView key)
{
    const QStringView k = key.trimmed();
    // The size test comes first, so the indexing here and below stays in range. "C3S7" gives {3,
    // 7}; "c10s1" fails on its length and "c0s8" on its digit.
    if (k.size() != 4 || (k[0] != u'c' && k[0] != u'C') || (k[2] != u's' && k[2] != u'S'))
        return std::nullopt;
    // Only ASCII 0 to 7 count; -1 marks anything else, digits of other scripts included.
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'7' ? c.unicode() - u'0' : -1; };
    const int card = digit(k[1]);
    const int servo = digit(k[3]);
    if (card < 0 || servo < 0)
        return std::nullopt;
    return std::pair{card, servo};
}

namespace {

// A fault that names no servo's entry.
ServoSettingFault lineFault(const QString& file, const QString& key, const QString& why)
{
    ServoSettingFault fault;
    fault.file = file;
    fault.key = key;
    fault.why = why;
    return fault;
}

// A limit field: valid, it applies; else it gives none and says why.
std::optional<int> readLimit(const QString& field, const QString& what, QStringList& faults)
{
    if (const auto limit = common::limitOfText(field))
        return *limit;
    faults << QStringLiteral("le %1 « %2 » n'est pas un nombre de %3 à %4 : pas de %1")
                  .arg(what, field)
                  .arg(common::kProfileMinPosition)
                  .arg(common::kProfileMaxPosition);
    return std::nullopt;
}

} // namespace

ServoValue readServoValue(QStringView value)
{
    ServoValue out;
    // A blank value is an empty profile without a fault, unlike a value that lacks some of its
    // commas.
    if (value.trimmed().isEmpty())
        return out;
    // Only the first two commas separate fields: "10,90,bras, gauche" gives "10", "90" and the
    // name "bras, gauche".
    const qsizetype first = value.indexOf(u',');
    const qsizetype second = first < 0 ? -1 : value.indexOf(u',', first + 1);
    out.min = (first < 0 ? value : value.first(first)).trimmed().toString();
    if (first >= 0) {
        // With a single comma the maximum runs to the end of the value.
        const qsizetype end = second < 0 ? value.size() : second;
        out.max = value.sliced(first + 1, end - first - 1).trimmed().toString();
    }
    if (second >= 0)
        out.name = value.sliced(second + 1).trimmed().toString();
    // Read by place all the same: what is there still counts.
    if (first < 0)
        out.faults << QStringLiteral("la valeur n'a qu'un champ sur trois (minimum,maximum,nom)");
    else if (second < 0)
        out.faults << QStringLiteral(
            "la valeur n'a que deux champs sur trois (minimum,maximum,nom)");
    std::optional<int> low = readLimit(out.min, QStringLiteral("minimum"), out.faults);
    std::optional<int> high = readLimit(out.max, QStringLiteral("maximum"), out.faults);
    if (low && high && *low > *high) {
        // Either number may be the slip: between the two, each still guards one side.
        out.faults << QStringLiteral("le minimum %1 dépasse le maximum %2 : le servo est tenu "
                                     "de %2 à %1")
                          .arg(*low)
                          .arg(*high);
        // Swapped only after the fault is worded, since its text needs the numbers as written.
        // With 90 and 10 both valid, the profile holds 10 to 90 while out.min and out.max still
        // say "90" and "10".
        std::swap(low, high);
    }
    out.profile = ServoProfile{out.name, low, high};
    return out;
}

std::optional<ServoProfile> parseServoValue(QStringView value)
{
    ServoValue read = readServoValue(value);
    // Stricter than readServoValue: one fault rejects the whole value, even where some of its
    // fields would apply.
    if (!read.faults.isEmpty())
        return std::nullopt;
    return std::move(read.profile);
}

QString servoValue(const ServoProfile& profile)
{
    if (profile.isEmpty())
        return QString();
    // An absent limit becomes an empty field, never 0, which would read as a number.
    const auto field = [](const std::optional<int>& limit) {
        return limit ? QString::number(*limit) : QString();
    };
    // Both commas are written even around empty fields, because the reader goes by place: a lone
    // maximum of 90 gives ",90,".
    return field(profile.min) + u',' + field(profile.max) + u',' + profile.name;
}

ServoTable servoTableOfText(QStringView text, const QString& file)
{
    ServoTable table;
    if (profileSectionCount(text, kServosSection) > 1) {
        table.addFault(lineFault(file, QString(),
                                 QStringLiteral("la section [servos] revient plus bas : seule la "
                                                "première compte")));
    }
    // Holds the parsed pair, not the key's text, so "c0s1" and "C0S1" count as the same servo.
    std::set<std::pair<int, int>> seen;
    for (const ProfileEntry& entry : profileEntries(text, kServosSection)) {
        const auto servo = servoOfKey(entry.key);
        if (!servo) {
            table.addFault(lineFault(file, entry.key,
                                     QStringLiteral("ne désigne aucun servo (c0s0 à c7s7) : la "
                                                    "ligne ne compte pas")));
            continue;
        }
        // The pair is recorded before its value is read, so a first line with a faulty value still
        // shuts out a later correct one.
        if (!seen.insert(*servo).second) {
            // The first line of a key is the one that counts, as everywhere.
            table.addFault(lineFault(file, entry.key,
                                     QStringLiteral("le servo a déjà sa ligne plus haut : "
                                                    "celle-ci ne compte pas")));
            continue;
        }
        ServoValue read = readServoValue(entry.value);
        // Stored even when there are faults: the fields that could be read still apply.
        table.setProfile(servo->first, servo->second, read.profile);
        if (!read.faults.isEmpty()) {
            // Carries the card, the servo and the fields as written, which lineFault leaves unset.
            table.addFault(ServoSettingFault{file, entry.key,
                                             read.faults.join(QStringLiteral(" ; ")), servo->first,
                                             servo->second, read.min, read.max, read.name});
        }
    }
    return table;
}

ServoSettingsRead readServoSettings(const QString& file)
{
    ServoSettingsRead out;
    const SettingsRead read = readSettingsFile(file);
    if (read.status == SettingsRead::Status::Read) {
        out.table = servoTableOfText(read.text, file);
        return out;
    }
    out.unreadable = settingsReadFault(read.status);
    // An empty reason leaves the table empty and without a fault, as for a missing file.
    if (!out.unreadable.isEmpty()) {
        out.table.addFault(lineFault(file, QString(),
                                     out.unreadable + QStringLiteral(" : ni les noms ni les "
                                                                     "limites des servos n'en "
                                                                     "sont lus")));
    }
    return out;
}

ServoTable readServoTable(const QString& file)
{
    return readServoSettings(file).table;
}

std::optional<QString> withServoProfile(QStringView text, int card, int servo,
                                        const ServoProfile& profile)
{
    // Left as nullopt for an empty profile, which asks for the servo's lines to be removed rather
    // than given an empty value.
    std::optional<QString> value;
    if (!profile.isEmpty())
        value = servoValue(profile);
    const std::pair<int, int> wanted{card, servo};
    // Keys are matched through servoOfKey, so a handwritten "C0S5" is recognised as the line of
    // c0s5. A key that names no servo yields nullopt and never equals the wanted pair.
    const std::optional<QString> out =
        withProfileKey(text, kServosSection, servoKey(card, servo), value,
                       [wanted](QStringView key) { return servoOfKey(key) == wanted; });
    if (!out)
        return std::nullopt;
    // As the file will hold it, read as the reader reads it.
    const ServoTable read = servoTableOfText(localText(localBytes(*out)));
    // Refuses what the format cannot carry: a name with a leading space comes back trimmed, and a
    // minimum above the maximum comes back swapped and with a fault.
    if (read.profile(card, servo) != profile || read.fault(card, servo))
        return std::nullopt;
    return out;
}

ServoWrite writeServoProfile(const QString& file, int card, int servo, const ServoProfile& profile)
{
    // Set inside the callback to tell the two failures apart, as rewriteSettings returns only a
    // bool. If the callback is never reached it stays false, and the result is NotWritten.
    bool misread = false;
    const bool written = rewriteSettings(file, [&](const QString& text) {
        std::optional<QString> out = withServoProfile(text, card, servo, profile);
        misread = !out;
        return out;
    });
    if (written)
        return ServoWrite::Written;
    return misread ? ServoWrite::NotReadBack : ServoWrite::NotWritten;
}

} // namespace movaldo::storage
