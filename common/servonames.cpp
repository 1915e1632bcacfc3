// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/servonames.h"

namespace movaldo::common {

void ServoNames::setName(int card, int servo, const QString& name)
{
    if (name.isEmpty())
        m_names.erase({card, servo});
    else
        m_names[{card, servo}] = name;
}

QString ServoNames::nameOf(int card, int servo) const
{
    const auto found = m_names.find({card, servo});
    return found == m_names.end() ? QString() : found->second;
}

QString servoWithName(const ServoNames& names, int card, int servo, const QString& plain)
{
    const QString name = names.nameOf(card, servo);
    return name.isEmpty() ? plain : plain + QStringLiteral(" (« %1 »)").arg(name);
}

} // namespace movaldo::common
