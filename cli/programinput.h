// SPDX-License-Identifier: GPL-3.0-or-later
// The PROGRAM argument of the programs: a program file read as the Load button reads it, or
// "-" for the program on standard input.
#pragma once

#include "storage/programfile.h"

#include <QString>

namespace movaldo::cli {

inline const QString kStandardInput = QStringLiteral("-");

// The program text (lone LFs made CR LF), or what the user is told, as the Load button.
storage::LoadResult loadProgram(const QString& name);

// The name in messages: the file's own, or "<entrée standard>".
QString programDisplayName(const QString& name);

// The program file whose folder holds the sounds its SON lines name: none for standard input,
// whose sounds are found from the current folder.
inline QString soundProgramFile(const QString& name)
{
    return name == kStandardInput ? QString() : name;
}

} // namespace movaldo::cli
