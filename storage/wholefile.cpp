// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/wholefile.h"

#include "storage/nativefile.h"

#include <QFile>

namespace movaldo::storage {

// Reads a file into memory and reports how that went. The size is compared with the limit before,
// during and after reading, and bytes is left filled only when the status is Read.
WholeFile readWholeFile(const QString& path, qint64 limit)
{
    WholeFile out;
    QFile file;
    bool denied = false;
    if (!openForReading(file, path, &denied)) {
        if (denied)
            out.status = WholeFile::Status::NoPermission;
        // Any other failure keeps the initial status, CannotOpen.
        return out;
    }
    if (file.size() > limit) {
        out.status = WholeFile::Status::TooLarge;
        return out;
    }
    // Sized by the file, not by the limit, with one byte more to notice a file that grew.
    out.bytes = file.read(file.size() + 1);
    // Goes on for files that grew or whose reported size is too small, such as 0 under /proc. At
    // most one block of 64 KiB is read past the limit before it stops.
    while (file.error() == QFileDevice::NoError && out.bytes.size() <= limit && !file.atEnd()) {
        const QByteArray more = file.read(64 * 1024);
        if (more.isEmpty())
            break;
        out.bytes += more;
    }
    if (file.error() != QFileDevice::NoError) {
        out.status = WholeFile::Status::ReadError;
        out.bytes.clear();
    } else if (out.bytes.size() > limit) {
        out.status = WholeFile::Status::TooLarge;
        out.bytes.clear();
    } else {
        out.status = WholeFile::Status::Read;
    }
    return out;
}

} // namespace movaldo::storage
