// SPDX-License-Identifier: GPL-3.0-or-later
// The recovery file: unsaved program text kept beside the settings file, so that work ended
// by Quit or the close box can be offered back at the next start.
#pragma once

#include <optional>
#include <QString>

namespace movaldo::storage {

// Zaruz-recuperation.txt in the settings file's folder; empty when the settings file has none.
QString recoveryFilePath(const QString& settingsFile);

// The text in UTF-8, so that any character the editor holds survives; replaced all or
// nothing. False when it could not be written.
bool writeRecoveryFile(const QString& path, const QString& text);

// The kept text; nullopt when there is none (or it cannot be read as a whole).
std::optional<QString> readRecoveryFile(const QString& path);

// True when no recovery file is left.
bool removeRecoveryFile(const QString& path);

} // namespace movaldo::storage
