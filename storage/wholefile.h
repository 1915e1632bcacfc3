// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a whole file, but never more than a limit: a file that is larger (or grows while it
// is read) is reported as such, never cut short and passed on as if complete.
#pragma once

#include <QByteArray>
#include <QString>

namespace movaldo::storage {

struct WholeFile {
    enum class Status { Read, CannotOpen, NoPermission, TooLarge, ReadError };
    Status status = Status::CannotOpen;
    QByteArray bytes; // the whole file when Read
};

WholeFile readWholeFile(const QString& path, qint64 limit);

} // namespace movaldo::storage
