// SPDX-License-Identifier: GPL-3.0-or-later
// LeadingNumber on any text: never undefined behaviour, never NaN, and its 16-bit use is
// either the value rounded half to even or "does not fit".
#include "common/leadingnumber.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Latin-1 covers every byte; a second reading as UTF-16 brings characters beyond it.
    const QString latin1 =
        QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString utf16 =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(data), qsizetype(size / 2));
    for (const QString& text : {latin1, utf16}) {
        const double value = movaldo::common::LeadingNumber(text);
        if (std::isnan(value))
            std::abort();
        const auto rounded = movaldo::common::toInt16(value);
        const double nearest = std::nearbyint(value);
        const bool fits = std::isfinite(value) && nearest >= -32768.0 && nearest <= 32767.0;
        if (rounded.has_value() != fits)
            std::abort();
        if (rounded) {
            if (double(*rounded) != nearest || std::fabs(double(*rounded) - value) > 0.5)
                std::abort();
            // Exactly halfway goes to the even neighbour.
            if (std::fabs(double(*rounded) - value) == 0.5 && (*rounded % 2) != 0)
                std::abort();
        }
        // Blanks, tabs and line feeds never change the value, wherever they stand.
        QString spaced;
        spaced.reserve(text.size() * 4);
        for (const QChar c : text) {
            spaced.append(u' ');
            spaced.append(u'\t');
            spaced.append(c);
            spaced.append(u'\n');
        }
        const double again = movaldo::common::LeadingNumber(spaced);
        if (!(again == value || (std::isinf(again) && std::isinf(value))))
            std::abort();
    }
    return 0;
}
