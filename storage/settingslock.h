// SPDX-License-Identifier: GPL-3.0-or-later
// The lock that each write of the settings file holds ("<file>.lock" beside it), so that two
// windows sharing the file never write it at once and each re-reads it under the lock.
#pragma once

#include <memory>
#include <QString>

class QLockFile;

namespace movaldo::storage {

class SettingsLock {
public:
    explicit SettingsLock(const QString& settingsFile);
    ~SettingsLock();
    SettingsLock(const SettingsLock&) = delete;
    SettingsLock& operator=(const SettingsLock&) = delete;

    // False when another process kept it for too long: the write must not go ahead.
    bool isLocked() const;

private:
    std::unique_ptr<QLockFile> m_lock;
    int m_folder = -1; // the folder's descriptor when its name is no UTF-8
};

} // namespace movaldo::storage
