// SPDX-License-Identifier: GPL-3.0-or-later
// The HEX file name that the Compile window and movaldo-compile derive from a program name.
#pragma once

#include <QString>

namespace movaldo::compiler {

inline constexpr const char16_t* kDefaultHexName = u"c:\\RiDozodu.hex";

// Empty: the default name. Otherwise cut after the first "." and add "HEX", or add ".HEX"
// when there is no dot at all ("c:\ver1.2\prog.aut" gives "c:\ver1.HEX").
QString DeriveOutputName(const QString& programFileName);

} // namespace movaldo::compiler
