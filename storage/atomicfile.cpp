// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/atomicfile.h"

#include "storage/nativefile.h"

#include <chrono>
#include <QDir>
#include <QRandomGenerator>

#ifdef Q_OS_WIN
#include <QFile>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace movaldo::storage {

namespace fs = std::filesystem;

namespace {

// Written by temporaryName() and looked for by isTemporaryFor(). A file left under an earlier mark
// would no longer be recognised, so never removed.
constexpr QStringView kMark = u".movaldo-";
constexpr int kRandomLength = 6;
// Counted from the file's last write, not from its creation, so a write that keeps adding bytes
// keeps its temporary file young.
constexpr auto kStaleAge = std::chrono::minutes(1);

WriteOutcome failure(const QString& reason)
{
    return WriteOutcome{false, reason};
}

// The suffix goes on the whole path, so the temporary file lies in the target's own folder and the
// later rename stays within one file system. For example, /a/b.ini gives /a/b.ini.movaldo-k3Xz9Q.
QString temporaryName(const fs::path& target)
{
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString name = nameOfPath(target) + kMark.toString();
    // The array's closing NUL is left out: 63 bytes less 1 gives draws from 0 to 61.
    for (int i = 0; i < kRandomLength; ++i)
        name += QChar(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))]);
    return name;
}

// The file a chain of links leads to (the link itself when the chain does not end).
fs::path finalTarget(const fs::path& path)
{
    fs::path target = path;
    std::error_code error;
    // The limit of 40 ends a loop of links. A name that does not exist is no link, so the walk
    // stops there too and a dangling link gives the missing file's path.
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(target, error)); ++hops) {
        const fs::path next = fs::read_symlink(target, error);
        if (error)
            break;
        // A relative link counts from the folder the link is in, not from the working directory:
        // /a/x leading to ../b/y gives /a/../b/y.
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

#ifndef Q_OS_WIN
QString reasonForErrno(int error, bool opening)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("Accès en écriture refusé.");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Plus de place sur le disque.");
    default:
        return opening ? QStringLiteral("Le fichier ne peut pas être créé dans ce dossier.")
                       : QStringLiteral("Erreur d'écriture (disque plein ?).");
    }
}

// Writes the temporary file whole and to the disk; its name is in `temporary`.
WriteOutcome writeTemporary(const fs::path& target, const QByteArray& bytes, QString& temporary,
                            bool ownerOnly)
{
    struct stat old {};
    // Stays false for a new file, whose mode then comes from open() and the umask.
    const bool replacing = !ownerOnly && ::stat(target.c_str(), &old) == 0;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = temporaryName(target);
        // O_EXCL refuses a name already taken, even by a link, so no existing file is opened or
        // cut short.
        fd = ::open(nativePath(temporary).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    ownerOnly ? 0600 : 0666);
        // Only a name collision is worth another draw; other errors end the attempt at once.
        if (fd < 0 && errno != EEXIST)
            return failure(reasonForErrno(errno, true));
    }
    if (fd < 0)
        return failure(reasonForErrno(EEXIST, true));
    // The umask can take bits away at open() but not here. The mask drops the file type: 0100644
    // becomes 0644. A refusal is ignored and the write goes on.
    if (replacing)
        static_cast<void>(::fchmod(fd, old.st_mode & 07777));
    const char* data = bytes.constData();
    std::size_t left = std::size_t(bytes.size());
    int error = 0;
    // write() may take only part: if 4096 of 10000 bytes go, the next turn starts 4096 further
    // with 5904 left. Empty content skips the loop and gives an empty file.
    while (left > 0 && error == 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A return of 0 sets no errno, so a full disk is reported rather than looping for
            // ever.
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        data += n;
        left -= std::size_t(n);
    }
    // The bytes must reach the disk before the caller renames, or a power cut could leave the new
    // name on incomplete content.
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    // Closed after a failure too, but the first error is the one reported.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        return failure(reasonForErrno(error, false));
    return WriteOutcome{true, QString()};
}
#else
WriteOutcome writeTemporary(const fs::path& target, const QByteArray& bytes, QString& temporary,
                            bool)
{
    QFile file;
    for (int attempt = 0; attempt < 16 && !file.isOpen(); ++attempt) {
        temporary = temporaryName(target);
        file.setFileName(temporary);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
            file.error() != QFileDevice::OpenError)
            break;
    }
    if (!file.isOpen())
        return failure(QStringLiteral("Le fichier ne peut pas être créé dans ce dossier."));
    // flush() empties QFile's buffer here because close() returns no result that would show a late
    // failure.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!written)
        return failure(QStringLiteral("Erreur d'écriture (disque plein ?)."));
    return WriteOutcome{true, QString()};
}
#endif

} // namespace

WriteOutcome checkReplaceable(const QString& path)
{
    if (path.isEmpty())
        return failure(QStringLiteral("Aucun nom de fichier n'est donné."));
    const EntryInfo info = entryInfo(path);
    if (info.isDir)
        return failure(QStringLiteral("C'est un dossier."));
    const QString folder = folderOf(path);
    if (folder.isEmpty() || !entryInfo(folder).isDir)
        return failure(QStringLiteral("Le dossier « %1 » n'existe pas.")
                           .arg(QDir::toNativeSeparators(folder)));
    // A device or a pipe would be replaced by a plain file.
    if (info.exists && !info.isFile)
        return failure(QStringLiteral("Ce n'est pas un fichier ordinaire."));
    // Replacing by rename depends on rights to the folder, not to the old file, so without these
    // tests a read-only file would be replaced.
    if (info.exists) {
        if (!info.anyWriteBit)
            return failure(QStringLiteral("Le fichier est en lecture seule."));
        if (!isWritableEntry(path))
            return failure(QStringLiteral("Accès en écriture refusé."));
    }
    return WriteOutcome{true, QString()};
}

WriteOutcome writeFileAtomically(const QString& path, const QByteArray& bytes, bool ownerOnly)
{
    std::error_code linkError;
    if (ownerOnly && fs::is_symlink(fs::symlink_status(nativePath(path), linkError)))
        return failure(QStringLiteral("Un lien porte déjà ce nom."));
    WriteOutcome check = checkReplaceable(path);
    if (!check.ok)
        return check;
    // Renaming over a link would replace the link itself, hence the resolved path.
    const fs::path target = ownerOnly ? nativePath(path) : finalTarget(nativePath(path));
    // Runs on the resolved target, since leftovers lie beside the real file and not beside a link
    // to it.
    removeStaleTemporaries(nameOfPath(target));
    QString temporary;
    const WriteOutcome written = writeTemporary(target, bytes, temporary, ownerOnly);
    std::error_code error;
    if (!written.ok) {
        if (!temporary.isEmpty())
            fs::remove(nativePath(temporary), error);
        return written;
    }
    // Until this step the old file is untouched under its name.
    fs::rename(nativePath(temporary), target, error);
    if (error) {
        fs::remove(nativePath(temporary), error);
        return failure(QStringLiteral("Le fichier ne peut pas être remplacé."));
    }
    return WriteOutcome{true, QString()};
}

bool isTemporaryFor(QStringView entry, QStringView fileName)
{
    // The length is tested first, which keeps the slices below in range: for "a.ini" it must be 5
    // + 9 + 6 = 20.
    if (fileName.isEmpty() || entry.size() != fileName.size() + kMark.size() + kRandomLength ||
        !entry.startsWith(fileName) || !entry.sliced(fileName.size()).startsWith(kMark))
        return false;
    for (const QChar c : entry.last(kRandomLength)) {
        // isLetterOrNumber() also accepts accented and non-Latin letters, which temporaryName()
        // never draws.
        if (c.unicode() > 0x7F || !c.isLetterOrNumber())
            return false;
    }
    return true;
}

int removeStaleTemporaries(const QString& path)
{
    std::error_code error;
    const fs::path target = nativePath(path);
    const QString fileName = nameOfPath(target.filename());
    // A bare file name has no parent path, and an empty path cannot be listed.
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = fs::path(".");
    const auto now = fs::file_time_type::clock::now();
    int removed = 0;
    // Stepped with error codes: a folder that cannot be read to its end throws nothing.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::directory_entry& entry = *it;
        if (!isTemporaryFor(nameOfPath(entry.path().filename()), fileName))
            continue;
        // Kept apart from `error`, which the loop tests: one unreadable entry is skipped without
        // ending the walk.
        std::error_code entryError;
        // Only plain files of ours; a link of that name is left alone.
        if (!fs::is_regular_file(entry.symlink_status(entryError)) || entryError)
            continue;
        const auto written = fs::last_write_time(entry.path(), entryError);
        // A time in the future gives a negative age, so that file is kept.
        if (entryError || now - written < kStaleAge)
            continue;
        // remove() returns false for a file already gone, so one that another process removed
        // first is not counted.
        if (fs::remove(entry.path(), entryError) && !entryError)
            ++removed;
    }
    return removed;
}

} // namespace movaldo::storage
