// SPDX-License-Identifier: GPL-3.0-or-later
// Where a window of ours stood and how large it was, kept in the settings file's section
// "fenetres" as "x,y,largeur,hauteur" under the window's key.
#pragma once

#include <optional>
#include <QRect>
#include <QString>
#include <QStringView>

namespace movaldo::storage {

inline constexpr QStringView kWindowsSection = u"fenetres";

// The place stored under `key`; nullopt when none is stored or it cannot be read as one.
std::optional<QRect> windowPlace(const QString& file, const QString& key);

// Stores the place. False when the file could not be written.
bool setWindowPlace(const QString& file, const QString& key, const QRect& place);

} // namespace movaldo::storage
