// SPDX-License-Identifier: GPL-3.0-or-later
// The names the user gave to servos (« mâchoire » for card 0, servo 5), as the places that
// show a servo look them up. Empty when no name is set: every text is then as without names.
#pragma once

#include <map>
#include <QString>
#include <utility>

namespace movaldo::common {

class ServoNames {
public:
    // An empty name removes the servo's name.
    void setName(int card, int servo, const QString& name);
    // The servo's name, or an empty string.
    QString nameOf(int card, int servo) const;
    bool isEmpty() const { return m_names.empty(); }
    friend bool operator==(const ServoNames&, const ServoNames&) = default;

private:
    std::map<std::pair<int, int>, QString> m_names;
};

// "carte 0, servo 5" followed by " (mâchoire)" when the servo has a name.
QString servoWithName(const ServoNames& names, int card, int servo, const QString& plain);

} // namespace movaldo::common
