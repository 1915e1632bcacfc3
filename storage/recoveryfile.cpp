// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/recoveryfile.h"

#include "storage/atomicfile.h"
#include "storage/localnames.h"
#include "storage/nativefile.h"
#include "storage/programfile.h"
#include "storage/wholefile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

namespace movaldo::storage {

namespace {

QString slotName(int slot, const char* extension)
{
    const QString number = slot > 1 ? QStringLiteral("-%1").arg(slot) : QString();
    return QStringLiteral("Zaruz-recuperation") + number + QLatin1String(extension);
}

// In the user's runtime folder (the temporary folder elsewhere than on Linux, where the runtime
// one is the home folder), named after the settings folder, so that the settings folder holds
// nothing more while a window is open and no lock outlives a restart of the machine.
QString slotLockName(const QString& settingsFile, int slot)
{
    const QString folder = folderOf(settingsFile);
#ifdef Q_OS_LINUX
    // Without XDG_RUNTIME_DIR (a session without login manager) Qt would warn on every start.
    const QString runtime = qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")
                                ? QDir::tempPath()
                                : QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
#else
    const QString runtime = QDir::tempPath();
#endif
    if (runtime.isEmpty())
        return folder + u'/' + slotName(slot, ".lock");
    const QByteArray key =
        QCryptographicHash::hash(nativeFileName(folder), QCryptographicHash::Sha1).toHex().left(16);
    return runtime + QStringLiteral("/movaldo-") + QString::fromLatin1(key) + u'-' +
           slotName(slot, ".lock");
}

std::unique_ptr<FileLock> lockSlot(const QString& settingsFile, int slot)
{
    auto lock = std::make_unique<FileLock>(slotLockName(settingsFile, slot), 0, 0);
    return lock->isLocked() ? std::move(lock) : nullptr;
}

} // namespace

QString recoveryFilePath(const QString& settingsFile, int slot)
{
    if (settingsFile.isEmpty())
        return QString();
    return folderOf(settingsFile) + u'/' + slotName(slot, ".txt");
}

RecoverySlot::RecoverySlot(const QString& path, std::unique_ptr<FileLock> lock)
    : m_path(path), m_lock(std::move(lock))
{
}

std::unique_ptr<RecoverySlot> RecoverySlot::claimFree(const QString& settingsFile)
{
    if (settingsFile.isEmpty())
        return nullptr;
    for (int slot = 1; slot <= kSlots; ++slot) {
        if (auto lock = lockSlot(settingsFile, slot)) {
            return std::unique_ptr<RecoverySlot>(
                new RecoverySlot(recoveryFilePath(settingsFile, slot), std::move(lock)));
        }
    }
    return nullptr;
}

std::unique_ptr<RecoverySlot> RecoverySlot::claimKept(const QString& settingsFile)
{
    if (settingsFile.isEmpty())
        return nullptr;
    for (int slot = 1; slot <= kSlots; ++slot) {
        const QString path = recoveryFilePath(settingsFile, slot);
        if (!entryInfo(path).isFile)
            continue;
        if (auto lock = lockSlot(settingsFile, slot))
            return std::unique_ptr<RecoverySlot>(new RecoverySlot(path, std::move(lock)));
    }
    return nullptr;
}

bool writeRecoveryFile(const QString& path, const QString& text)
{
    return !path.isEmpty() && writeFileAtomically(path, text.toUtf8()).ok;
}

std::optional<QString> readRecoveryFile(const QString& path)
{
    if (!entryInfo(path).isFile)
        return std::nullopt;
    const WholeFile read = readWholeFile(path, kMaxProgramBytes * 4);
    if (read.status != WholeFile::Status::Read)
        return std::nullopt;
    return QString::fromUtf8(read.bytes);
}

bool removeRecoveryFile(const QString& path)
{
    return path.isEmpty() || removeEntry(path);
}

} // namespace movaldo::storage
