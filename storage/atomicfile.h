// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a whole file so that it is either replaced completely or left as it was: the bytes
// go to a temporary file beside it, which is renamed over the old one only once complete.
#pragma once

#include <QByteArray>
#include <QString>

namespace movaldo::storage {

struct WriteOutcome {
    bool ok = false;
    QString reason; // French sentence when not ok
};

// Checked before anything is written: an empty name, a directory, a device or a pipe, a
// missing folder, a file marked read-only (refused even for an administrator, who could
// otherwise replace it).
WriteOutcome checkReplaceable(const QString& path);

WriteOutcome writeFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace movaldo::storage
