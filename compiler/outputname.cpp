// SPDX-License-Identifier: GPL-3.0-or-later
// The HEX file name derived from a program name.
#include "compiler/outputname.h"

#include "common/homedrive.h"

#include <algorithm>

namespace movaldo::compiler {

QString defaultHexName()
{
    return common::localDefaultPath(kDefaultHexName);
}

QString DeriveOutputName(const QString& programFileName)
{
    if (programFileName.isEmpty())
        return defaultHexName();
    // Both separators on every platform: the stored names are Windows paths.
    qsizetype from =
        std::max(programFileName.lastIndexOf(u'/'), programFileName.lastIndexOf(u'\\')) + 1;
    while (from < programFileName.size() && programFileName[from] == u'.')
        ++from;
    const qsizetype dot = programFileName.indexOf(u'.', from);
    if (dot < 0)
        return programFileName + QStringLiteral(".HEX");
    return programFileName.first(dot + 1) + QStringLiteral("HEX");
}

} // namespace movaldo::compiler
