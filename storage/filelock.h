// SPDX-License-Identifier: GPL-3.0-or-later
// A lock between processes held through a lock file (QLockFile), also in a folder whose name is
// no UTF-8. Unlocked when it goes.
#pragma once

#include <memory>
#include <QString>

class QLockFile;

namespace movaldo::storage {

class FileLock {
public:
    enum class State {
        Locked,      // ours until the lock goes
        Held,        // by another process that runs
        Unavailable, // no lock file can stand there (a folder in its place, a folder that takes
                     // no new file): waiting would not help
    };

    // Tries for `waitMs` while another process holds it. A lock file left by a process that
    // died is taken over at once; one older than `staleMs` as well, unless `staleMs` is 0 (a
    // lock held for as long as a window is open is never too old).
    FileLock(const QString& lockFile, int waitMs, int staleMs);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool isLocked() const;
    State state() const { return m_state; }

    // False when no lock file can ever stand at that name (a folder, a device or a pipe is
    // there).
    static bool canStand(const QString& lockFile);

private:
    std::unique_ptr<QLockFile> m_lock;
    State m_state = State::Unavailable;
    int m_folder = -1; // the folder's descriptor when its name is no UTF-8
};

} // namespace movaldo::storage
