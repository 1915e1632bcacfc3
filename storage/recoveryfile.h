// SPDX-License-Identifier: GPL-3.0-or-later
// The recovery file: unsaved program text kept beside the settings file, so that work ended
// by Quit or the close box can be offered back at the next start.
#pragma once

#include "storage/filelock.h"

#include "storage/atomicfile.h"

#include <memory>
#include <optional>
#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace movaldo::storage {

// Zaruz-recuperation.txt in the settings file's folder (slot 1), Zaruz-recuperation-2.txt and on
// for the windows open at the same time; empty when the settings file has none.
QString recoveryFilePath(const QString& settingsFile, int slot = 1);

// One recovery file held by a running window for as long as it lives (through a lock file in
// the user's runtime folder, else the temporary folder, else the settings folder), so that two
// windows open at once never write over each other's work.
class RecoverySlot {
public:
    // How many windows at once keep their work; beyond, a window keeps none.
    static constexpr int kSlots = 9;

    // The first slot that no running window holds: the window's own. nullptr when none is, or
    // when no folder takes a lock file.
    static std::unique_ptr<RecoverySlot> claimFree(const QString& settingsFile);
    // The first slot that no running window holds and that keeps a text: work left by a window
    // that has ended. nullptr when there is none.
    static std::unique_ptr<RecoverySlot> claimKept(const QString& settingsFile);

    QString path() const { return m_path; }

private:
    RecoverySlot(const QString& path, std::unique_ptr<FileLock> lock);

    QString m_path;
    std::unique_ptr<FileLock> m_lock;
};

// What a recovery file keeps.
struct KeptWork {
    QString text;     // Text1's text
    QString name;     // Text4's name as it was then; "" when the file does not say
    QDateTime keptAt; // when it was written; invalid when the file does not say
    bool operator==(const KeptWork&) const = default;
};

// The file's bytes: a first line that marks the form, the name (as the bytes of the file name,
// percent-encoded, so that a name that is no UTF-8 or holds a line end comes back whole), the
// time (ISO 8601 in UTC), an empty line, then the text in UTF-8 so that any character the
// editor holds survives.
QByteArray recoveryBytes(const KeptWork& work);
// Any bytes read back; a file without the first line is a text alone (as kept before names).
KeptWork keptWorkFromBytes(const QByteArray& bytes);

// Replaced all or nothing; the reason in French when it could not be written.
WriteOutcome writeRecoveryFile(const QString& path, const KeptWork& work);

// The kept work; nullopt when there is none (or it cannot be read as a whole).
std::optional<KeptWork> readRecoveryFile(const QString& path);

// True when no recovery file is left.
bool removeRecoveryFile(const QString& path);

} // namespace movaldo::storage
