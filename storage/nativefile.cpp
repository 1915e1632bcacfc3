// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/nativefile.h"

#include "storage/localnames.h"

#ifdef Q_OS_WIN
#include <QFileInfo>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace movaldo::storage {

namespace fs = std::filesystem;

// Calls std::filesystem through error codes, so a failing system call becomes a plain result
// instead of an exception. Outside Windows a QString name is first turned into the bytes it stands
// for, and nameOfPath makes the way back. Nothing is cached between calls, so an answer can be out
// of date by the time the next call acts on it.
fs::path nativePath(const QString& name)
{
#ifdef Q_OS_WIN
    return fs::path(name.toStdWString());
#else
    const QByteArray bytes = nativeFileName(name);
    return fs::path(std::string(bytes.constData(), std::size_t(bytes.size())));
#endif
}

QString nameOfPath(const fs::path& path)
{
#ifdef Q_OS_WIN
    return QString::fromStdWString(path.native());
#else
    const std::string& bytes = path.native();
    return fileNameFromNative(QByteArray(bytes.data(), qsizetype(bytes.size())));
#endif
}

EntryInfo entryInfo(const QString& name)
{
    EntryInfo info;
    if (name.isEmpty())
        return info;
    std::error_code error;
    const fs::path path = nativePath(name);
    const fs::file_status status = fs::status(path, error);
    if (error || !fs::exists(status))
        return info;
    info.exists = true;
    info.isDir = fs::is_directory(status);
    info.isFile = fs::is_regular_file(status);
    constexpr auto anyWrite =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    info.anyWriteBit = (status.permissions() & anyWrite) != fs::perms::none;
    if (info.isFile) {
        // Size is asked for regular files alone. A failure here leaves size 0 while exists stays
        // true, so 0 does not prove an empty file.
        const std::uintmax_t size = fs::file_size(path, error);
        info.size = error ? 0 : qint64(size);
    }
    return info;
}

bool isWritableEntry(const QString& name)
{
#ifdef Q_OS_WIN
    return QFileInfo(name).isWritable();
#else
    return !name.isEmpty() && ::access(nativeFileName(name).constData(), W_OK) == 0;
#endif
}

QString folderOf(const QString& name)
{
    std::error_code error;
    const fs::path full = fs::absolute(nativePath(name), error);
    return error ? QString() : nameOfPath(full.parent_path());
}

bool openForReading(QFile& file, const QString& name, bool* denied)
{
#ifdef Q_OS_WIN
    file.setFileName(name);
    const bool ok = file.open(QIODevice::ReadOnly);
    if (denied)
        *denied = !ok && file.error() == QFileDevice::PermissionsError;
    return ok;
#else
    // Without O_NONBLOCK, opening a FIFO for reading would wait until a writer appears.
    const int fd = ::open(nativeFileName(name).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (denied)
        *denied = fd < 0 && (errno == EACCES || errno == EPERM);
    if (fd < 0)
        return false;
    // AutoCloseHandle hands the descriptor to the QFile; when this open fails, it is still ours to
    // close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
#endif
}

bool isSameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    std::error_code error;
    const bool same = fs::equivalent(nativePath(a), nativePath(b), error);
    return !error && same;
}

bool removeEntry(const QString& name)
{
    std::error_code error;
    fs::remove(nativePath(name), error);
    // symlink_status looks at the link itself, so a dangling link left behind counts as present. A
    // name that was missing from the start gives no error and returns true.
    return !error && !fs::exists(fs::symlink_status(nativePath(name), error));
}

bool makeFolders(const QString& folder)
{
    std::error_code error;
    const fs::path path = nativePath(folder);
    fs::create_directories(path, error);
    // The result rests on this test alone, which overwrites the error of the creation: a folder
    // that already existed succeeds.
    return fs::is_directory(path, error);
}

} // namespace movaldo::storage
