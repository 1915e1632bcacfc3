// SPDX-License-Identifier: GPL-3.0-or-later
// The recovery file's form on random bytes: whatever it reads, written again and read back it
// gives the same work (text, name and time) and the same offer (an empty text is never
// offered), and the writer takes every file the reader takes, so a window never offers
// something else than it kept, nor keeps what it cannot offer.
#include "storage/recoveryfile.h"

#include <cstdlib>
#include <optional>
#include <QByteArray>

using namespace movaldo::storage;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const KeptWork read = keptWorkFromBytes(bytes);
    const QByteArray written = recoveryBytes(read);
    if (!(keptWorkFromBytes(written) == read))
        std::abort();
    // The text comes after the head, whole.
    if (!written.endsWith(read.text.toUtf8()))
        std::abort();
    const RecoveryRead offered = recoveryFromBytes(bytes);
    if (!(offered.work == read) ||
        (offered.status == RecoveryRead::Status::Kept) == read.text.isEmpty())
        std::abort();
    const std::optional<QByteArray> kept = recoveryFileBytes(read);
    if (kept.has_value() != (written.size() <= kMaxRecoveryBytes) || (kept && *kept != written))
        std::abort();
    if (kept && recoveryFromBytes(*kept).status != offered.status)
        std::abort();
    return 0;
}
