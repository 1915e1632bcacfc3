// SPDX-License-Identifier: GPL-3.0-or-later
#include "runner/delaytext.h"

#include <algorithm>
#include <cmath>

namespace movaldo::runner {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

std::optional<double> strictNumber(const QString& text, QLocale locale)
{
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> delayOperand(QStringView text, const QLocale& locale)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isBlank(text[first]))
        ++first;
    while (last > first && isBlank(text[last - 1]))
        --last;
    const QStringView digits = text.sliced(first, last - first);
    if (digits.isEmpty())
        return std::nullopt;
    // Plain digits, as the editor writes them, read the same in every locale: no need to ask
    // the system's (which is slow, and RUN reads a wait at every line).
    if (digits.size() <= 15 &&
        std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        double value = 0;
        for (const QChar c : digits)
            value = value * 10 + (c.unicode() - u'0');
        return value;
    }
    const QString operand = digits.toString();
    // The user's own separator first; "." is understood everywhere as well, as in every
    // other number the program reads.
    if (const auto value = strictNumber(operand, locale))
        return value;
    return strictNumber(operand, QLocale::c());
}

std::optional<qint64> waitMs(double ms)
{
    if (std::isnan(ms))
        return std::nullopt;
    const double rounded = std::nearbyint(ms); // default rounding: half to even
    if (rounded <= 0)
        return 0;
    if (rounded > double(kMaxWaitMs))
        return std::nullopt;
    return qint64(rounded);
}

} // namespace movaldo::runner
