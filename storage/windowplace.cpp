// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/windowplace.h"

#include "storage/moduleini.h"

#include <QStringList>

namespace movaldo::storage {

// Keeps a window's rectangle as four comma-separated integers under its key. The reader gives a
// place only for four integers with a positive width and height.
std::optional<QRect> windowPlace(const QString& file, const QString& key)
{
    const QStringList fields =
        ReadIniKey(file, kWindowsSection.toString(), key).split(QLatin1Char(','));
    // A missing key reads as an empty string, which splits into one field and ends here.
    if (fields.size() != 4)
        return std::nullopt;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        // toInt() also clears ok for numbers too large for an int.
        values[i] = fields[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    const QRect place(values[0], values[1], values[2], values[3]);
    if (place.width() <= 0 || place.height() <= 0)
        return std::nullopt;
    return place;
}

bool setWindowPlace(const QString& file, const QString& key, const QRect& place)
{
    // Each arg() fills the lowest marker left, so the calls must follow the order the reader
    // expects.
    return WriteIniKey(file, kWindowsSection.toString(), key,
                       QStringLiteral("%1,%2,%3,%4")
                           .arg(place.x())
                           .arg(place.y())
                           .arg(place.width())
                           .arg(place.height()));
}

} // namespace movaldo::storage
