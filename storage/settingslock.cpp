// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/settingslock.h"

namespace movaldo::storage {

namespace {

QString lockName(const QString& settingsFile)
{
    return settingsFile + QStringLiteral(".lock");
}

// A write holds the lock for a few milliseconds; a lock left by a process that died is
// taken over at once (QLockFile checks the process), one left by a hung one after this.
constexpr int kWaitMs = 2000;
constexpr int kStaleMs = 10000;

} // namespace

SettingsLock::SettingsLock(const QString& settingsFile)
    : m_lock(lockName(settingsFile), kWaitMs, kStaleMs)
{
}

bool SettingsLock::canBeTaken(const QString& settingsFile)
{
    return FileLock::canStand(lockName(settingsFile));
}

} // namespace movaldo::storage
