// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/numbertext.h"

namespace movaldo::common {

// Formats whole numbers through QString::number; only numberText adds the blank for the absent
// minus sign, and countText takes the singular for -1 as well.
QString numberText(long long n)
{
    const QString digits = QString::number(n);
    return n >= 0 ? QLatin1Char(' ') + digits : digits;
}

QString plainNumberText(long long n)
{
    return QString::number(n);
}

QString countText(long long n, const QString& singular, const QString& plural)
{
    return QString::number(n) + u' ' + (n < 2 && n > -2 ? singular : plural);
}

} // namespace movaldo::common
