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
#include <QList>
#include <QString>
#include <QStringList>

namespace movaldo::storage {

// Zaruz-recuperation.txt in the settings file's folder (slot 1), Zaruz-recuperation-2.txt and on
// for the windows open at the same time; empty when the settings file has none.
QString recoveryFilePath(const QString& settingsFile, int slot = 1);

// The most a recovery file holds, head included: its writer refuses more, its reader reads
// no more, so that whatever is written is offered back.
inline constexpr qint64 kMaxRecoveryBytes = 16 * 1024 * 1024;

// What a recovery file keeps.
struct KeptWork {
    QString text;     // Text1's text
    QString name;     // Text4's name as it was then; "" when the file does not say
    QDateTime keptAt; // when it was written; invalid when the file does not say
    bool operator==(const KeptWork&) const = default;
};

// A recovery file as read: none, work to offer, an empty text (nothing to offer), or a file
// that cannot be read (too large, refused), which must be set aside, never written over.
struct RecoveryRead {
    enum class Status { None, Kept, Empty, Unreadable };
    Status status = Status::None;
    KeptWork work;  // when Kept
    QString reason; // French, when Unreadable
};

// A file that cannot be read, moved aside under a name of its own beside it:
// "Zaruz-recuperation-illisible-20270104-100200.txt". Its new name, or nullopt.
std::optional<QString> setAsideRecoveryFile(const QString& path);

struct SetAsideFile {
    QString from;   // the recovery file's name
    QString to;     // its name now
    QString reason; // why it could not be read, in French
};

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

    // Its file in the settings folder, where the work is kept.
    QString path() const { return m_path; }
    // Where the work goes when the settings folder takes none at a signal (a full disk, a
    // folder made read-only meanwhile): the temporary folder, then the runtime folder, as the
    // slot's locks; a restart of the machine may take it.
    QStringList fallbackPaths() const { return m_fallbacks; }
    // The newest work in any of its places when it was claimed; nullopt when none.
    const std::optional<KeptWork>& kept() const { return m_kept; }
    // The files found unreadable when it was claimed, as set aside.
    const QList<SetAsideFile>& setAside() const { return m_setAside; }
    // Removes its work from every place; true when none is left.
    bool removeKept();

private:
    RecoverySlot(const QString& settingsFile, int slot, std::unique_ptr<FileLock> lock);
    // Reads its places; false when its own file cannot be read nor set aside.
    bool readPlaces();

    QString m_path;
    QStringList m_fallbacks;
    std::unique_ptr<FileLock> m_lock;
    std::optional<KeptWork> m_kept;
    QList<SetAsideFile> m_setAside;
};

// The file's bytes: a first line that marks the form, the name (as the bytes of the file name,
// percent-encoded, so that a name that is no UTF-8 or holds a line end comes back whole), the
// time (ISO 8601 in UTC), an empty line, then the text in UTF-8 so that any character the
// editor holds survives.
QByteArray recoveryBytes(const KeptWork& work);
// Any bytes read back; a file without the first line is a text alone (as kept before names).
KeptWork keptWorkFromBytes(const QByteArray& bytes);
// The bytes the writer puts in the file; nullopt when they would pass kMaxRecoveryBytes.
std::optional<QByteArray> recoveryFileBytes(const KeptWork& work);
// What a file of these bytes offers: Kept or Empty.
RecoveryRead recoveryFromBytes(const QByteArray& bytes);

// Replaced all or nothing; the reason in French when it could not be written (a text whose
// file would pass kMaxRecoveryBytes among them). `shared`: a folder that other users write
// to as well, where the file is never written through a link and is readable by its owner
// alone.
WriteOutcome writeRecoveryFile(const QString& path, const KeptWork& work, bool shared = false);

// `shared` as above: a link, or a file of another user, is none of ours.
RecoveryRead readRecovery(const QString& path, bool shared = false);
// The kept work when there is some to offer; nullopt otherwise.
std::optional<KeptWork> readRecoveryFile(const QString& path);

// True when no recovery file is left.
bool removeRecoveryFile(const QString& path);

} // namespace movaldo::storage
