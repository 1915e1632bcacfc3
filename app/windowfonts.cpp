// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/windowfonts.h"

#include <QStringList>

namespace movaldo::app {

// Gives Qt an ordered list of families for each font, and the first one installed is used, so a
// missing family only moves the choice down the list.
QFont sansSerif(qreal points, bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("DejaVu Sans")});
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QFont monospace(qreal points)
{
    QFont font;
    font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                      QStringLiteral("DejaVu Sans Mono")});
    // Steers Qt to a fixed-pitch substitute when none of the three families is installed.
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(points);
    return font;
}

} // namespace movaldo::app
