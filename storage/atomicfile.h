// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a whole file so that it is either replaced completely or left as it was: the bytes
// go to a temporary file beside it, which is renamed over the old one only once complete.
// The temporary file is named "<file>.movaldo-XXXXXX" (six letters or digits), so that one
// left by a kill can be told from anything else and removed at a later write.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace movaldo::storage {

struct WriteOutcome {
    bool ok = false;
    QString reason; // French sentence when not ok
};

// Checked before anything is written: an empty name, a directory, a device or a pipe, a
// missing folder, a file marked read-only (refused even for an administrator, who could
// otherwise replace it).
WriteOutcome checkReplaceable(const QString& path);

// Writes through links to the file they lead to, keeping its permissions. `ownerOnly`: in a
// folder that others write to, a link is refused, not followed, and the file is readable and
// writable by its owner alone from its first byte.
WriteOutcome writeFileAtomically(const QString& path, const QByteArray& bytes,
                                 bool ownerOnly = false);

// True when `entry` (a name in the folder) is a temporary file of ours for `fileName`.
bool isTemporaryFor(QStringView entry, QStringView fileName);

// Removes our temporary files for `path` that are older than a minute (a younger one may
// belong to a write under way in another window). Returns how many were removed.
int removeStaleTemporaries(const QString& path);

} // namespace movaldo::storage
