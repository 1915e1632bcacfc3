// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/programinput.h"

#include <cstdio>

namespace movaldo::cli {

namespace {

// Fetches a program's text, from standard input when the name is "-" and through
// storage::loadProgramFile() otherwise, so that callers handle one LoadResult either way. Standard
// input is read in a single call, and a read error is ruled out before the size is judged.
storage::LoadResult readStandardInput()
{
    storage::LoadResult result;
    // One byte beyond the limit tells a program that is too large from one that fits.
    QByteArray bytes(storage::kMaxProgramBytes + 1, Qt::Uninitialized);
    const std::size_t size = std::fread(bytes.data(), 1, std::size_t(bytes.size()), stdin);
    // A short count comes from the end of the input as well as from an error; ferror() tells them
    // apart.
    if (std::ferror(stdin)) {
        result.status = storage::LoadResult::Status::Unreadable;
        result.message = QStringLiteral("lecture impossible\r\nentrée standard");
        return result;
    }
    if (qint64(size) > storage::kMaxProgramBytes) {
        result.status = storage::LoadResult::Status::TooLarge;
        result.message = QStringLiteral("entrée standard trop grande\r\nUn programme est limité "
                                        "à %1 octets (4 Mo).")
                             .arg(storage::kMaxProgramBytes);
        return result;
    }
    // Drops the end of the buffer that fread() never filled, whose bytes are indeterminate.
    bytes.truncate(qsizetype(size));
    result.status = storage::LoadResult::Status::Loaded;
    result.text = storage::programTextFromBytes(bytes);
    return result;
}

} // namespace

storage::LoadResult loadProgram(const QString& name)
{
    return name == kStandardInput ? readStandardInput() : storage::loadProgramFile(name);
}

QString programDisplayName(const QString& name)
{
    return name == kStandardInput ? QStringLiteral("<entrée standard>") : name;
}

} // namespace movaldo::cli
