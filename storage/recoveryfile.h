// SPDX-License-Identifier: GPL-3.0-or-later
// The recovery file: unsaved program text kept beside the settings file, so that work ended
// by Quit or the close box can be offered back at the next start.
#pragma once

#include "storage/filelock.h"

#include <memory>
#include <optional>
#include <QString>

namespace movaldo::storage {

// Zaruz-recuperation.txt in the settings file's folder (slot 1), Zaruz-recuperation-2.txt and on
// for the windows open at the same time; empty when the settings file has none.
QString recoveryFilePath(const QString& settingsFile, int slot = 1);

// One recovery file held by a running window for as long as it lives (through a lock file in
// the user's runtime folder), so that two windows open at once never write over each other's
// work.
class RecoverySlot {
public:
    // How many windows at once keep their work; beyond, a window keeps none.
    static constexpr int kSlots = 9;

    // The first slot that no running window holds: the window's own. nullptr when none is.
    static std::unique_ptr<RecoverySlot> claimFree(const QString& settingsFile);
    // The first slot that no running window holds and that keeps a text: work left by a window
    // that has ended. nullptr when there is none.
    static std::unique_ptr<RecoverySlot> claimKept(const QString& settingsFile);

    QString path() const { return m_path; }

private:
    RecoverySlot(const QString& path, std::unique_ptr<FileLock> lock);

    QString m_path;
    std::unique_ptr<FileLock> m_lock;
};

// The text in UTF-8, so that any character the editor holds survives; replaced all or
// nothing. False when it could not be written.
bool writeRecoveryFile(const QString& path, const QString& text);

// The kept text; nullopt when there is none (or it cannot be read as a whole).
std::optional<QString> readRecoveryFile(const QString& path);

// True when no recovery file is left.
bool removeRecoveryFile(const QString& path);

} // namespace movaldo::storage
