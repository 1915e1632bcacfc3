// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/servosettings.h"

#include "storage/moduleini.h"
#include "storage/profiletext.h"

#include <QStringList>

namespace movaldo::storage {

using common::ServoProfile;
using common::ServoTable;

// Translates servo profiles to settings lines and back, one servo per line. Reading takes the
// file's text, walks the entries of the servos section and parses key and value separately, so one
// entry that cannot be read costs only itself. Writing builds a single key and value and leaves
// the file work to WriteIniKey. Nothing is remembered between calls, so each read starts again
// from the text.
QString servoKey(int card, int servo)
{
    return QStringLiteral("c%1s%2").arg(card).arg(servo);
}

// The length must be exactly four once trimmed and both digits lie in 0 to 7: " C0S5 " gives card
// 0, servo 5, while "c8s0" and "c0s10" give nullopt.
std::optional<std::pair<int, int>> servoOfKey(QStringView key)
{
    const QStringView k = key.trimmed();
    if (k.size() != 4 || (k[0] != u'c' && k[0] != u'C') || (k[2] != u's' && k[2] != u'S'))
        return std::nullopt;
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'7' ? c.unicode() - u'0' : -1; };
    const int card = digit(k[1]);
    const int servo = digit(k[3]);
    if (card < 0 || servo < 0)
        return std::nullopt;
    return std::pair{card, servo};
}

namespace {

// Empty is "none"; anything else must be a plain decimal number from 4 to 255.
bool readLimit(QStringView field, std::optional<int>& limit)
{
    const QStringView f = field.trimmed();
    if (f.isEmpty()) {
        limit.reset();
        return true;
    }
    // With three digits at most the value cannot pass 999, so toInt below cannot overflow. Leading
    // zeros pass: "012" is 12.
    if (f.size() > 3)
        return false;
    for (const QChar c : f)
        if (c < u'0' || c > u'9')
            return false;
    const int value = f.toInt();
    if (value < common::kProfileMinPosition || value > common::kProfileMaxPosition)
        return false;
    limit = value;
    return true;
}

} // namespace

std::optional<ServoProfile> parseServoValue(QStringView value)
{
    const qsizetype first = value.indexOf(u',');
    if (first < 0)
        return std::nullopt;
    // Only the first two commas split the value, so "10,200,bras, gauche" keeps "bras, gauche" as
    // its name.
    const qsizetype second = value.indexOf(u',', first + 1);
    if (second < 0)
        return std::nullopt;
    ServoProfile profile;
    if (!readLimit(value.first(first), profile.min) ||
        !readLimit(value.sliced(first + 1, second - first - 1), profile.max))
        return std::nullopt;
    // Compared only when both are given; equal limits are accepted.
    if (profile.min && profile.max && *profile.min > *profile.max)
        return std::nullopt;
    profile.name = value.sliced(second + 1).trimmed().toString();
    if (!isProfileValue(profile.name))
        return std::nullopt;
    return profile;
}

QString servoValue(const ServoProfile& profile)
{
    if (profile.isEmpty())
        return QString();
    const auto field = [](const std::optional<int>& limit) {
        return limit ? QString::number(*limit) : QString();
    };
    // Both commas are written even for absent limits, since parseServoValue counts on them: a
    // minimum of 10 alone gives "10,,bras".
    return field(profile.min) + u',' + field(profile.max) + u',' + profile.name;
}

ServoTable servoTableOfText(QStringView text)
{
    ServoTable table;
    for (const ProfileEntry& entry : profileEntries(text, kServosSection)) {
        const auto servo = servoOfKey(entry.key);
        if (!servo || !table.profile(servo->first, servo->second).isEmpty())
            continue; // the first line of a key is the one that counts, as everywhere
        if (const auto profile = parseServoValue(entry.value))
            table.setProfile(servo->first, servo->second, *profile);
    }
    return table;
}

ServoTable readServoTable(const QString& file)
{
    const std::optional<QString> text = readSettingsText(file);
    return text ? servoTableOfText(*text) : ServoTable{};
}

bool writeServoProfile(const QString& file, int card, int servo, const ServoProfile& profile)
{
    // Left absent for an empty profile, which removes the key; an empty string would keep the line
    // with nothing after the "=".
    std::optional<QString> value;
    if (!profile.isEmpty())
        value = servoValue(profile);
    return WriteIniKey(file, kServosSection.toString(), servoKey(card, servo), value);
}

} // namespace movaldo::storage
