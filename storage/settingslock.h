// SPDX-License-Identifier: GPL-3.0-or-later
// The lock that each write of the settings file holds ("<file>.lock" beside it), so that two
// windows sharing the file never write it at once and each re-reads it under the lock.
#pragma once

#include "storage/filelock.h"

#include <QString>

namespace movaldo::storage {

class SettingsLock {
public:
    explicit SettingsLock(const QString& settingsFile);

    // False when another process kept it for too long, or when no lock can stand there: the
    // write must not go ahead.
    bool isLocked() const { return m_lock.isLocked(); }

    // False when the lock can never be taken (a folder stands at its name), so that the file
    // will not take any change.
    static bool canBeTaken(const QString& settingsFile);

private:
    FileLock m_lock;
};

} // namespace movaldo::storage
