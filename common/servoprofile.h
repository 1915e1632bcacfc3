// SPDX-License-Identifier: GPL-3.0-or-later
// What the user set for each servo of his hardware: a name and a lowest and highest position.
// Nothing set is the default, and a servo with nothing set behaves as it always has.
#pragma once

#include <map>
#include <optional>
#include <QString>
#include <QStringView>
#include <utility>
#include <vector>

namespace movaldo::common {

inline constexpr int kProfileCards = 8;
inline constexpr int kProfileServos = 8;
inline constexpr int kProfileMinPosition = 4;
inline constexpr int kProfileMaxPosition = 255;
inline constexpr int kProfileMaxNameLength = 30;

struct ServoProfile {
    QString name;           // "" when none; never holds CR or LF
    std::optional<int> min; // 4-255 when set
    std::optional<int> max; // 4-255 when set, never below min

    bool isEmpty() const { return name.isEmpty() && !min && !max; }
    bool isLimited() const { return min.has_value() || max.has_value(); }
    bool operator==(const ServoProfile&) const = default;
};

// `position` brought within the profile's limits; 0 (off) is never limited.
int limitedPosition(const ServoProfile& profile, int position);
// Whether the limits change what the card gets for `position`: 1 to 3 reach it as 4 already,
// so a minimum of 4 changes nothing for them.
bool limitChanges(const ServoProfile& profile, int position);

// A limit as typed or as the settings file writes it: blanks around it are dropped; empty is
// none, else decimal digits for a number from 4 to 255. Nullopt when it is neither.
std::optional<std::optional<int>> limitOfText(QStringView text);

// What the user typed for a servo: the profile, or why it is refused (French, one line).
struct ProfileFields {
    std::optional<ServoProfile> profile;
    QString fault;
};
// The name is trimmed and its line breaks dropped; a limit is empty (none) or a whole number
// from 4 to 255, and the minimum is not above the maximum.
ProfileFields servoProfileOfFields(const QString& name, const QString& min, const QString& max);

// Something of the settings file's servos that could not be taken as written, kept so that the
// checks say it and the dialog shows the entry as it stands: no limit is lost without a word.
struct ServoSettingFault {
    QString file; // the settings file
    QString key;  // the key as written; "" for the file or the section as a whole
    QString why;  // one line of French
    // The servo whose entry this is (the line that counts for it), -1 when none; then the
    // entry's three fields as written.
    int card = -1;
    int servo = -1;
    QString min;
    QString max;
    QString name;

    bool operator==(const ServoSettingFault&) const = default;
};

// The profiles of the servos that have one, by card (0-7) and servo (0-7).
class ServoTable {
public:
    // The servo's profile; an empty one when nothing is set for it or it is out of range.
    ServoProfile profile(int card, int servo) const;
    // Sets the servo's profile; an empty profile removes it, and the fault of its entry is
    // dropped: what is set now is what counts. Out-of-range servos are ignored.
    void setProfile(int card, int servo, const ServoProfile& profile);

    // What the settings could not take as written, in file order.
    const std::vector<ServoSettingFault>& faults() const { return m_faults; }
    void addFault(ServoSettingFault fault) { m_faults.push_back(std::move(fault)); }
    // The fault of the servo's entry; null when its entry was read as written.
    const ServoSettingFault* fault(int card, int servo) const;

    QString name(int card, int servo) const { return profile(card, servo).name; }
    int limited(int card, int servo, int position) const
    {
        return limitedPosition(profile(card, servo), position);
    }

    bool isEmpty() const { return m_profiles.empty(); }
    bool hasLimits() const;
    // Card and servo of every profile, in card then servo order.
    const std::map<std::pair<int, int>, ServoProfile>& profiles() const { return m_profiles; }

    bool operator==(const ServoTable&) const = default;

private:
    std::map<std::pair<int, int>, ServoProfile> m_profiles;
    std::vector<ServoSettingFault> m_faults;
};

} // namespace movaldo::common
