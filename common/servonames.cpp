// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/servonames.h"

#include <algorithm>

namespace movaldo::common {

// Turns the names in a ServoTable into display text: servoWithName appends whatever nameSuffix
// returns, and since the table answers an unset or out-of-range servo with an empty profile, such
// a servo gets no suffix.
bool hasNames(const ServoTable& table)
{
    return std::ranges::any_of(table.profiles(),
                               [](const auto& entry) { return !entry.second.name.isEmpty(); });
}

QString nameSuffix(const ServoTable& table, int card, int servo)
{
    const QString name = table.name(card, servo);
    return name.isEmpty() ? QString() : QStringLiteral(" (« %1 »)").arg(name);
}

QString servoWithName(const ServoTable& table, int card, int servo, const QString& plain)
{
    return plain + nameSuffix(table, card, servo);
}

} // namespace movaldo::common
