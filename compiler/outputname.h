// SPDX-License-Identifier: GPL-3.0-or-later
// The HEX file name that the Compile window and movaldo-compile derive from a program name.
#pragma once

#include <QString>

namespace movaldo::compiler {

inline constexpr const char16_t* kDefaultHexName = u"c:\\RiDozodu.hex";

// kDefaultHexName as this platform writes it (its drive is the home folder where there are
// no drives).
QString defaultHexName();

// Empty: the default name. Otherwise the file name (after the last "/" or "\") is cut after
// its first "." and "HEX" added, or ".HEX" added when it has none; dots in folder names and
// the leading dots of a hidden file's name do not count ("c:\ver1.2\prog.aut" gives
// "c:\ver1.2\prog.HEX", "./ok.aut" gives "./ok.HEX").
QString DeriveOutputName(const QString& programFileName);

} // namespace movaldo::compiler
