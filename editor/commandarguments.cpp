// SPDX-License-Identifier: GPL-3.0-or-later
// Arguments of the editing commands.
#include "editor/commandarguments.h"

#include "common/leadingnumber.h"
#include "common/numbertext.h"

namespace movaldo::editor {

namespace {

// Turns raw window text into checked command arguments: blanks are trimmed, then the text either
// passes whole or gives nullopt. The functions keep no state, so callers can test an argument
// before they change anything.
QStringView trimmedBlanks(QStringView text)
{
    const auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

} // namespace

std::optional<QString> cappedDelayText(QStringView text2)
{
    if (common::LeadingNumber(text2) > kDelayMax)
        return QStringLiteral("255");
    return std::nullopt;
}

std::optional<QString> delayArgument(QStringView text2)
{
    const QStringView digits = trimmedBlanks(text2);
    if (digits.isEmpty())
        return std::nullopt;
    int value = 0;
    for (const QChar c : digits) {
        // Comparing with '0' and '9' admits ASCII digits only; QChar::isDigit would let other
        // scripts' digits through.
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        // Checking inside the loop keeps value at 2559 or less (255 * 10 + 9), so a long row of
        // digits cannot overflow it.
        if (value > kDelayMax)
            return std::nullopt;
    }
    return common::plainNumberText(value);
}

std::optional<int> cardAddress(QStringView combo1Text)
{
    const QStringView card = trimmedBlanks(combo1Text);
    // The size test comes first because card[0] needs a character.
    if (card.size() != 1 || card[0] < u'0' || card[0] > u'7')
        return std::nullopt;
    return card[0].unicode() - u'0';
}

QString servoLine(int card, int servo, int position)
{
    return common::numberText(card) + u' ' + common::numberText(servo) + u' ' +
           common::numberText(position);
}

} // namespace movaldo::editor
