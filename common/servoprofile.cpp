// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/servoprofile.h"

#include <algorithm>

namespace movaldo::common {

int limitedPosition(const ServoProfile& profile, int position)
{
    if (position == 0)
        return 0;
    // Both limits are included: with a minimum of 10, 10 passes unchanged and 9 becomes 10. A
    // missing limit leaves its side open.
    if (profile.min && position < *profile.min)
        return *profile.min;
    if (profile.max && position > *profile.max)
        return *profile.max;
    return position;
}

bool limitChanges(const ServoProfile& profile, int position)
{
    const int sent = limitedPosition(profile, position);
    // The exception follows what the card does with 1 to 3. With a minimum of 4, position 2 goes
    // out as 4 and counts as unchanged; with a minimum of 10 it goes out as 10 and counts as
    // changed.
    return sent != position && !(position >= 1 && position <= 3 && sent == 4);
}

// The two optionals keep three answers apart: outer nullopt for a refused text, an empty inner one
// for no limit, a number for a limit. Callers test the outer one first.
std::optional<std::optional<int>> limitOfText(QStringView text)
{
    const QStringView f = text.trimmed();
    if (f.isEmpty())
        return std::optional<std::optional<int>>(std::in_place);
    // The cap at 10000 keeps a long run of digits from overflowing: the largest next sum is
    // 100009, which is cut back to 10000 and then refused by the range test.
    int value = 0;
    for (const QChar c : f) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Leading zeros are fine; past three digits of value it is out of range anyway.
        value = std::min(value * 10 + (c.unicode() - u'0'), 10000);
    }
    if (value < kProfileMinPosition || value > kProfileMaxPosition)
        return std::nullopt;
    return std::optional<int>(value);
}

ProfileFields servoProfileOfFields(const QString& name, const QString& min, const QString& max)
{
    ProfileFields result;
    const auto low = limitOfText(min);
    const auto high = limitOfText(max);
    if (!low || !high) {
        result.fault = QStringLiteral("Le minimum et le maximum vont de %1 à %2, ou restent vides.")
                           .arg(kProfileMinPosition)
                           .arg(kProfileMaxPosition);
        return result;
    }
    // Both outer optionals hold a value here, so reading through them is allowed. Equal limits
    // pass and pin the servo to one position.
    if (*low && *high && **low > **high) {
        result.fault = QStringLiteral("Le minimum dépasse le maximum.");
        return result;
    }
    // The length is tested after the cleaning, so blanks around the name and line breaks do not
    // count towards it.
    QString cleaned = name;
    cleaned.remove(u'\r').remove(u'\n');
    cleaned = cleaned.trimmed();
    if (cleaned.size() > kProfileMaxNameLength) {
        result.fault = QStringLiteral("Le nom a %1 caractères au plus.").arg(kProfileMaxNameLength);
        return result;
    }
    result.profile = ServoProfile{cleaned, *low, *high};
    return result;
}

namespace {

bool inRange(int card, int servo)
{
    return card >= 0 && card < kProfileCards && servo >= 0 && servo < kProfileServos;
}

} // namespace

ServoProfile ServoTable::profile(int card, int servo) const
{
    // find() adds no entry for a servo that was asked about, which keeps profiles() and isEmpty()
    // true to what was set.
    const auto found = m_profiles.find({card, servo});
    return found == m_profiles.end() ? ServoProfile{} : found->second;
}

void ServoTable::setProfile(int card, int servo, const ServoProfile& profile)
{
    if (!inRange(card, servo))
        return;
    // No empty profile is stored: isEmpty() and the comparison of two tables rely on it.
    if (profile.isEmpty())
        m_profiles.erase({card, servo});
    else
        m_profiles[{card, servo}] = profile;
    std::erase_if(m_faults, [card, servo](const ServoSettingFault& f) {
        return f.card == card && f.servo == servo;
    });
}

const ServoSettingFault* ServoTable::fault(int card, int servo) const
{
    const auto found = std::find_if(m_faults.begin(), m_faults.end(), [&](const auto& f) {
        return f.card == card && f.servo == servo;
    });
    // The pointer leads into m_faults, so it must not be kept across addFault() or setProfile(),
    // which can move the elements.
    return found == m_faults.end() ? nullptr : &*found;
}

bool ServoTable::hasLimits() const
{
    return std::any_of(m_profiles.begin(), m_profiles.end(),
                       [](const auto& entry) { return entry.second.isLimited(); });
}

} // namespace movaldo::common
