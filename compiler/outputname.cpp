// SPDX-License-Identifier: GPL-3.0-or-later
// The HEX file name derived from a program name.
#include "compiler/outputname.h"

namespace movaldo::compiler {

QString DeriveOutputName(const QString& programFileName)
{
    if (programFileName.isEmpty())
        return QString::fromUtf16(kDefaultHexName);
    const qsizetype dot = programFileName.indexOf(u'.');
    if (dot < 0)
        return programFileName + QStringLiteral(".HEX");
    return programFileName.first(dot + 1) + QStringLiteral("HEX");
}

} // namespace movaldo::compiler
