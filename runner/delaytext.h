// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the operands of DELAYMS and DELAYSEC, which are taken as a whole (not as a leading
// number), and turning a wait into whole milliseconds.
#pragma once

#include <optional>
#include <QLocale>
#include <QStringView>
#include <QtGlobal>

namespace movaldo::runner {

// The longest wait honoured, in ms (about 24.8 days): what one timer interval can hold.
inline constexpr qint64 kMaxWaitMs = 2147483647;

// The whole text as one number: blanks and tabs around it allowed, the decimal separator of
// `locale` or ".", no group separators, an exponent allowed. nullopt when it is not a number
// (empty, letters, infinities).
std::optional<double> delayOperand(QStringView text, const QLocale& locale);

// The nearest whole number of ms (halves to even); a wait of 0 or less comes out as 0;
// nullopt beyond kMaxWaitMs.
std::optional<qint64> waitMs(double ms);

} // namespace movaldo::runner
