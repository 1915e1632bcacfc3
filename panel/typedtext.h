// SPDX-License-Identifier: GPL-3.0-or-later
// Combo boxes whose edit field keeps what the user typed: neither Enter nor leaving the field
// adds the text to the list or chooses the item it names, and nothing completes the text.
// Only a choice from the list (or its arrow keys) chooses an item.
#pragma once

class QComboBox;

namespace movaldo::panel {

void keepTypedText(QComboBox* combo);

} // namespace movaldo::panel
