// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/recoveryfile.h"

#include "storage/atomicfile.h"
#include "storage/localnames.h"
#include "storage/nativefile.h"
#include "storage/programfile.h"
#include "storage/wholefile.h"

#include <algorithm>
#include <filesystem>
#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace movaldo::storage {

namespace {

QString slotName(int slot, const char* extension)
{
    const QString number = slot > 1 ? QStringLiteral("-%1").arg(slot) : QString();
    return QStringLiteral("Zaruz-recuperation") + number + QLatin1String(extension);
}

// The folders other than the settings folder where a slot's lock, or its work at a signal,
// may stand: the user's runtime folder on Linux (elsewhere Qt's runtime folder is the home
// folder) and the temporary folder; both go with a restart of the machine and leave the
// settings folder as it was while a window is open. Each name there is prefixed with the
// settings folder's key, so that windows of other settings never meet.
QStringList sharedNames(const QString& settingsFile, int slot, const char* extension,
                        bool temporaryFirst)
{
    const QString folder = folderOf(settingsFile);
    QStringList shared;
#ifdef Q_OS_LINUX
    // Without XDG_RUNTIME_DIR (a session without login manager) Qt would warn on every start.
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        shared << QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
#endif
    if (temporaryFirst)
        shared.prepend(QDir::tempPath());
    else
        shared << QDir::tempPath();
    const QByteArray key =
        QCryptographicHash::hash(nativeFileName(folder), QCryptographicHash::Sha1).toHex().left(16);
    QStringList names;
    for (const QString& place : std::as_const(shared)) {
        if (!place.isEmpty() && place != folder) {
            const QString name = place + QStringLiteral("/movaldo-") + QString::fromLatin1(key) +
                                 u'-' + slotName(slot, extension);
            if (!names.contains(name))
                names << name;
        }
    }
    return names;
}

// Where a slot's lock may stand, the best first; the settings folder itself is the last
// resort, when no other takes a lock file.
QStringList slotLockNames(const QString& settingsFile, int slot)
{
    return sharedNames(settingsFile, slot, ".lock", false)
           << folderOf(settingsFile) + u'/' + slotName(slot, ".lock");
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

// A plain file of this user's, not a link: in a folder that others write to, only such a file
// is ours.
bool isOwnPlainFile(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat info {};
    return ::lstat(nativePath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_uid == ::geteuid();
#else
    std::error_code error;
    return std::filesystem::is_regular_file(
        std::filesystem::symlink_status(nativePath(path), error));
#endif
}

} // namespace

QString recoveryFilePath(const QString& settingsFile, int slot)
{
    if (settingsFile.isEmpty())
        return QString();
    return folderOf(settingsFile) + u'/' + slotName(slot, ".txt");
}

RecoverySlot::RecoverySlot(const QString& settingsFile, int slot, std::unique_ptr<FileLock> lock)
    : m_path(recoveryFilePath(settingsFile, slot)),
      // The temporary folder first: the runtime folder goes at the logout that may be what
      // sends the signal.
      m_fallbacks(sharedNames(settingsFile, slot, ".txt", true)), m_lock(std::move(lock))
{
}

bool RecoverySlot::readPlaces()
{
    bool usable = true;
    QStringList places = m_fallbacks;
    places.prepend(m_path);
    for (const QString& place : std::as_const(places)) {
        const bool shared = place != m_path;
        const RecoveryRead read = readRecovery(place, shared);
        switch (read.status) {
        case RecoveryRead::Status::None:
            break;
        case RecoveryRead::Status::Empty:
            removeEntry(place); // nothing to offer, nothing lost
            break;
        case RecoveryRead::Status::Unreadable:
            if (const auto aside = setAsideRecoveryFile(place))
                m_setAside.append({.from = place, .to = *aside, .reason = read.reason});
            else if (!shared)
                usable = false; // the window's writes would replace it
            break;
        case RecoveryRead::Status::Kept:
            // The newest: a signal's work in a fallback is younger than the timer's.
            if (!m_kept || m_kept->keptAt < read.work.keptAt)
                m_kept = read.work;
            break;
        }
    }
    return usable;
}

bool RecoverySlot::removeKept()
{
    bool removed = removeRecoveryFile(m_path);
    for (const QString& place : std::as_const(m_fallbacks)) {
        if (entryInfo(place).exists ||
            std::filesystem::is_symlink(std::filesystem::symlink_status(nativePath(place))))
            removed = removeRecoveryFile(place) && removed;
    }
    m_kept.reset();
    return removed;
}

std::unique_ptr<RecoverySlot> RecoverySlot::claimFree(const QString& settingsFile)
{
    if (settingsFile.isEmpty())
        return nullptr;
    for (int slot = 1; slot <= kSlots; ++slot) {
        if (auto lock = lockSlot(settingsFile, slot)) {
            std::unique_ptr<RecoverySlot> claimed(
                new RecoverySlot(settingsFile, slot, std::move(lock)));
            if (claimed->readPlaces())
                return claimed;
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
        const QStringList fallbacks = sharedNames(settingsFile, slot, ".txt", true);
        const bool any = entryInfo(path).exists ||
                         std::any_of(fallbacks.begin(), fallbacks.end(),
                                     [](const QString& f) { return entryInfo(f).exists; });
        if (!any)
            continue;
        if (auto lock = lockSlot(settingsFile, slot)) {
            std::unique_ptr<RecoverySlot> claimed(
                new RecoverySlot(settingsFile, slot, std::move(lock)));
            claimed->readPlaces();
            if (claimed->m_kept)
                return claimed;
        }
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

std::optional<QByteArray> recoveryFileBytes(const KeptWork& work)
{
    QByteArray bytes = recoveryBytes(work);
    if (bytes.size() > kMaxRecoveryBytes)
        return std::nullopt;
    return bytes;
}

RecoveryRead recoveryFromBytes(const QByteArray& bytes)
{
    RecoveryRead out;
    out.work = keptWorkFromBytes(bytes);
    out.status = out.work.text.isEmpty() ? RecoveryRead::Status::Empty : RecoveryRead::Status::Kept;
    return out;
}

WriteOutcome writeRecoveryFile(const QString& path, const KeptWork& work, bool shared)
{
    const std::optional<QByteArray> bytes = recoveryFileBytes(work);
    if (!bytes)
        return {.ok = false,
                .reason = QStringLiteral("Le programme est trop grand pour être gardé (plus de "
                                         "%1 Mo) : enregistrez-le.")
                              .arg(kMaxRecoveryBytes / (1024 * 1024))};
    return writeFileAtomically(path, *bytes, shared);
}

RecoveryRead readRecovery(const QString& path, bool shared)
{
    RecoveryRead out;
    if (path.isEmpty())
        return out;
    std::error_code error;
    const auto status = std::filesystem::symlink_status(nativePath(path), error);
    if (error || !std::filesystem::exists(status))
        return out;
    if (shared && !isOwnPlainFile(path))
        return out; // not ours to offer, nor to move
    if (!entryInfo(path).isFile) {
        out.status = RecoveryRead::Status::Unreadable;
        out.reason = QStringLiteral("ce n'est pas un fichier ordinaire");
        return out;
    }
    const WholeFile read = readWholeFile(path, kMaxRecoveryBytes);
    switch (read.status) {
    case WholeFile::Status::Read:
        return recoveryFromBytes(read.bytes);
    case WholeFile::Status::TooLarge:
        out.reason = QStringLiteral("il dépasse %1 Mo").arg(kMaxRecoveryBytes / (1024 * 1024));
        break;
    case WholeFile::Status::NoPermission:
        out.reason = QStringLiteral("accès refusé");
        break;
    default:
        out.reason = QStringLiteral("erreur de lecture");
        break;
    }
    out.status = RecoveryRead::Status::Unreadable;
    return out;
}

std::optional<KeptWork> readRecoveryFile(const QString& path)
{
    RecoveryRead read = readRecovery(path);
    if (read.status != RecoveryRead::Status::Kept)
        return std::nullopt;
    return std::move(read.work);
}

std::optional<QString> setAsideRecoveryFile(const QString& path)
{
    const QString folder = folderOf(path);
    QString base = nameOfPath(nativePath(path).filename());
    if (base.endsWith(QLatin1String(".txt")))
        base.chop(4);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n <= 100; ++n) {
        const QString name = folder + u'/' + base + QStringLiteral("-illisible-") + stamp +
                             (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) +
                             QStringLiteral(".txt");
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::symlink_status(nativePath(name), error)))
            continue;
        // The entry itself moves, a link as a link: nothing it leads to is touched.
        std::filesystem::rename(nativePath(path), nativePath(name), error);
        if (!error)
            return name;
        return std::nullopt;
    }
    return std::nullopt;
}

bool removeRecoveryFile(const QString& path)
{
    return path.isEmpty() || removeEntry(path);
}

} // namespace movaldo::storage
