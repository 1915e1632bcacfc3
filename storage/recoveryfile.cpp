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

// Where a slot's lock may stand, the best first: the user's runtime folder on Linux (elsewhere
// Qt's runtime folder is the home folder), then the temporary folder; both go with a restart
// of the machine and leave the settings folder as it was while a window is open. The settings
// folder itself is the last resort, when neither takes a lock file.
QStringList slotLockNames(const QString& settingsFile, int slot)
{
    const QString folder = folderOf(settingsFile);
    QStringList shared;
#ifdef Q_OS_LINUX
    // Without XDG_RUNTIME_DIR (a session without login manager) Qt would warn on every start.
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        shared << QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
#endif
    shared << QDir::tempPath();
    // Named after the settings folder there, so that windows of other settings never meet.
    const QByteArray key =
        QCryptographicHash::hash(nativeFileName(folder), QCryptographicHash::Sha1).toHex().left(16);
    QStringList names;
    for (const QString& place : std::as_const(shared)) {
        if (!place.isEmpty() && place != folder) {
            names << place + QStringLiteral("/movaldo-") + QString::fromLatin1(key) + u'-' +
                         slotName(slot, ".lock");
        }
    }
    names << folder + u'/' + slotName(slot, ".lock");
    return names;
}

// Tried in every place, so that windows that do not see the same places still never share a
// slot: held by another window in any, the slot is taken; else the first place that takes a
// lock file holds it.
std::unique_ptr<FileLock> lockSlot(const QString& settingsFile, int slot)
{
    std::unique_ptr<FileLock> ours;
    for (const QString& name : slotLockNames(settingsFile, slot)) {
        auto lock = std::make_unique<FileLock>(name, 0, 0);
        if (lock->state() == FileLock::State::Held)
            return nullptr;
        if (lock->state() == FileLock::State::Locked && !ours)
            ours = std::move(lock);
    }
    return ours;
}

// The first line of the form that keeps a name and a time.
constexpr QByteArrayView kFormLine = "Movaldo-recuperation 2\n";
constexpr QByteArrayView kNameKey = "nom=";
constexpr QByteArrayView kTimeKey = "garde=";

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

QByteArray recoveryBytes(const KeptWork& work)
{
    QByteArray bytes = kFormLine.toByteArray();
    bytes += kNameKey.toByteArray() + nativeFileName(work.name).toPercentEncoding() + '\n';
    if (work.keptAt.isValid())
        bytes += kTimeKey.toByteArray() +
                 work.keptAt.toUTC().toString(Qt::ISODateWithMs).toLatin1() + '\n';
    bytes += '\n';
    return bytes + work.text.toUtf8();
}

KeptWork keptWorkFromBytes(const QByteArray& bytes)
{
    KeptWork work;
    const qsizetype end = bytes.indexOf("\n\n", kFormLine.size() - 1);
    if (!bytes.startsWith(kFormLine) || end < 0) {
        work.text = QString::fromUtf8(bytes);
        return work;
    }
    const QByteArray head = bytes.mid(kFormLine.size(), end + 1 - kFormLine.size());
    for (const QByteArray& line : head.split('\n')) {
        if (line.startsWith(kNameKey))
            work.name =
                fileNameFromNative(QByteArray::fromPercentEncoding(line.mid(kNameKey.size())));
        else if (line.startsWith(kTimeKey))
            work.keptAt =
                QDateTime::fromString(QString::fromLatin1(line.mid(kTimeKey.size())), Qt::ISODate);
    }
    work.text = QString::fromUtf8(bytes.mid(end + 2));
    return work;
}

WriteOutcome writeRecoveryFile(const QString& path, const KeptWork& work)
{
    return writeFileAtomically(path, recoveryBytes(work));
}

std::optional<KeptWork> readRecoveryFile(const QString& path)
{
    if (!entryInfo(path).isFile)
        return std::nullopt;
    const WholeFile read = readWholeFile(path, kMaxProgramBytes * 4);
    if (read.status != WholeFile::Status::Read)
        return std::nullopt;
    return keptWorkFromBytes(read.bytes);
}

bool removeRecoveryFile(const QString& path)
{
    return path.isEmpty() || removeEntry(path);
}

} // namespace movaldo::storage
