// SPDX-License-Identifier: GPL-3.0-or-later
// BuildHexImage: the unfinished code records to the full Intel HEX image of the firmware:
// firmware rows, finished code records, configuration record, end record, CR LF each.
#pragma once

#include <QString>
#include <QStringView>

namespace movaldo::compiler {

// The three choices of the Compile window, as they stand when it opens by default.
struct HexChoices {
    bool quartz = false;        // "quartz" selected; otherwise "sans Qz" (internal oscillator)
    bool protect = false;       // "Pic protectégé" ticked: code and data memory protected
    bool sortieInversee = true; // "Sortie Inversée" ticked: GP0 carries the bits as they are
};

QString BuildHexImage(QStringView records, const HexChoices& choices);

} // namespace movaldo::compiler
