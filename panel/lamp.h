// SPDX-License-Identifier: GPL-3.0-or-later
// Background colours of labels and lamps, given as the system's 0x00BBGGRR values.
#pragma once

#include <cstdint>
#include <QWidget>

namespace movaldo::panel {

// Paints the widget's background with a 0x00BBGGRR colour and repaints it at once.
void setBackground(QWidget* widget, std::uint32_t bgr);

// The background colour as a 0x00BBGGRR value (what setBackground last set).
std::uint32_t background(const QWidget* widget);

} // namespace movaldo::panel
