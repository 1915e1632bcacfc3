// SPDX-License-Identifier: GPL-3.0-or-later
// The recovery file's form on random bytes: whatever it reads, written again and read back it
// gives the same work (text, name and time), so a window never offers something else than it
// kept.
#include "storage/recoveryfile.h"

#include <cstdlib>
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
    return 0;
}
