// SPDX-License-Identifier: GPL-3.0-or-later
// The test disk.
#include "testing/testdisk.h"

#include <QFile>

#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace movaldo::testing {

namespace {

// Once per process: mounts made afterwards are seen by this process and its children only.
bool ownMountNamespace()
{
    static const bool own = [] {
        if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0)
            return false;
        return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    return own;
}

} // namespace

TestDisk::TestDisk()
{
    const QByteArray path = QFile::encodeName(m_dir.path());
    m_mounted = m_dir.isValid() && ownMountNamespace() &&
                ::mount("tmpfs", path.constData(), "tmpfs", 0, "size=64k,mode=0700") == 0;
}

TestDisk::~TestDisk()
{
    if (m_limited) {
        ::setrlimit(RLIMIT_FSIZE, &m_oldLimit);
        std::signal(SIGXFSZ, SIG_DFL);
    }
    setReadOnly(false);
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

void TestDisk::setReadOnly(bool readOnly)
{
    const QByteArray path = QFile::encodeName(m_dir.path());
    if (m_mounted) {
        ::mount(nullptr, path.constData(), nullptr,
                MS_REMOUNT | (readOnly ? static_cast<unsigned long>(MS_RDONLY) : 0UL),
                "size=64k,mode=0700");
    } else {
        ::chmod(path.constData(), readOnly ? 0500 : 0700);
    }
}

void TestDisk::fill()
{
    if (!m_mounted) {
        // Writing past 16 bytes then fails as on a full disk (the signal that would end the
        // process is ignored, so the write just fails).
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_oldLimit);
        rlimit tiny = m_oldLimit;
        tiny.rlim_cur = 16;
        ::setrlimit(RLIMIT_FSIZE, &tiny);
        m_limited = true;
        return;
    }
    const int fd = ::open(QFile::encodeName(filePath(QStringLiteral("filler"))).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const QByteArray block(4096, 'x');
    while (::write(fd, block.constData(), std::size_t(block.size())) > 0) {
    }
    // The last partial page too.
    while (::write(fd, "x", 1) > 0) {
    }
    ::close(fd);
}

} // namespace movaldo::testing
