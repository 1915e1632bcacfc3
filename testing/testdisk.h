// SPDX-License-Identifier: GPL-3.0-or-later
// A folder that a test can fill up or make read-only: a small tmpfs of its own where the test
// may mount one (as root, who writes through any permission, in a mount namespace that goes
// with the test), else a plain folder made read-only by its permissions and "filled" by a file
// size limit of a few bytes for this process.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace movaldo::testing {

class TestDisk {
public:
    // Owned by the user alone (mode 0700), as a runtime folder must be.
    TestDisk();
    ~TestDisk();
    TestDisk(const TestDisk&) = delete;
    TestDisk& operator=(const TestDisk&) = delete;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    bool isMounted() const { return m_mounted; }

    // No new file, no change: a read-only remount, or the write permission taken away.
    void setReadOnly(bool readOnly);
    // No room left for any write.
    void fill();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    bool m_limited = false;
    rlimit m_oldLimit{};
};

} // namespace movaldo::testing
