// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/filelock.h"

#include "storage/localnames.h"
#include "storage/nativefile.h"

#include <QLockFile>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace movaldo::storage {

FileLock::FileLock(const QString& lockFile, int waitMs, int staleMs)
{
    QString lockName = lockFile;
#ifdef Q_OS_LINUX
    // QLockFile cannot name a folder whose name is no UTF-8; the folder opened here can be
    // named through the descriptor instead.
    const QString folder = folderOf(lockFile);
    if (hasUndecodedBytes(folder)) {
        m_folder = ::open(nativeFileName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const QString fileName = nameOfPath(nativePath(lockName).filename());
        if (m_folder < 0 || hasUndecodedBytes(fileName))
            lockName.clear();
        else
            lockName = QStringLiteral("/proc/self/fd/%1/").arg(m_folder) + fileName;
    }
#endif
    m_lock = std::make_unique<QLockFile>(lockName);
    m_lock->setStaleLockTime(staleMs);
    // QLockFile would wait out its whole time on a folder it can never replace.
    if (lockName.isEmpty() || !canStand(lockName))
        return;
    if (m_lock->tryLock(waitMs))
        m_state = State::Locked;
    else if (m_lock->error() == QLockFile::LockFailedError)
        m_state = State::Held;
}

bool FileLock::canStand(const QString& lockFile)
{
    const EntryInfo info = entryInfo(lockFile);
    return !info.exists || info.isFile;
}

FileLock::~FileLock()
{
    // Unlocked before the folder it stands in is let go.
    m_lock.reset();
#ifdef Q_OS_LINUX
    if (m_folder >= 0)
        ::close(m_folder);
#endif
}

bool FileLock::isLocked() const
{
    return m_lock->isLocked();
}

} // namespace movaldo::storage
