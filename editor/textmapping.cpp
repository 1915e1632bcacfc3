// SPDX-License-Identifier: GPL-3.0-or-later
// Model offsets against box positions.
#include "editor/textmapping.h"

#include <algorithm>

namespace movaldo::editor {

namespace {

// The model characters that make up the box character starting at model offset i.
qsizetype unitLength(QStringView model, qsizetype i)
{
    return model[i] == u'\r' && i + 1 < model.size() && model[i + 1] == u'\n' ? 2 : 1;
}

QChar widgetCharacter(QChar c)
{
    return isBreakCharacter(c) ? kWidgetBreak : c;
}

} // namespace

bool isBreakCharacter(QChar c)
{
    return c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator || c == u'\uFDD0' ||
           c == u'\uFDD1';
}

QString widgetText(QStringView model)
{
    QString shown;
    shown.reserve(model.size());
    for (qsizetype i = 0; i < model.size(); i += unitLength(model, i))
        shown += widgetCharacter(model[i]);
    return shown;
}

qsizetype widgetPosition(QStringView model, qsizetype offset, PairRounding rounding)
{
    offset = std::clamp<qsizetype>(offset, 0, model.size());
    qsizetype position = 0;
    for (qsizetype i = 0; i < offset;) {
        const qsizetype unit = unitLength(model, i);
        if (i + unit > offset)
            return rounding == PairRounding::Before ? position : position + 1;
        i += unit;
        ++position;
    }
    return position;
}

qsizetype modelOffset(QStringView model, qsizetype position)
{
    qsizetype offset = 0;
    for (qsizetype p = 0; p < position && offset < model.size(); ++p)
        offset += unitLength(model, offset);
    return offset;
}

QString applyWidgetEdit(QStringView model, qsizetype position, qsizetype removed, QStringView added)
{
    const qsizetype start = modelOffset(model, std::max<qsizetype>(0, position));
    qsizetype end = start;
    for (qsizetype p = 0; p < removed && end < model.size(); ++p)
        end += unitLength(model, end);

    // Narrow the report: drop the box characters that the edit left as they were, from the
    // front and from the back, so that their model form survives.
    const QString before = widgetText(model.sliced(start, end - start));
    qsizetype prefix = 0;
    while (prefix < before.size() && prefix < added.size() && before[prefix] == added[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < before.size() - prefix && suffix < added.size() - prefix &&
           before[before.size() - 1 - suffix] == added[added.size() - 1 - suffix])
        ++suffix;

    const qsizetype keptStart = start + (modelOffset(model.sliced(start), prefix));
    qsizetype keptEnd = end;
    for (qsizetype s = 0; s < suffix; ++s)
        keptEnd -= (keptEnd >= 2 && model[keptEnd - 1] == u'\n' && model[keptEnd - 2] == u'\r' &&
                    keptEnd - 2 >= keptStart)
                       ? 2
                       : 1;

    QString replacement;
    replacement.reserve(added.size() - prefix - suffix);
    for (const QChar c : added.sliced(prefix, added.size() - prefix - suffix)) {
        if (isBreakCharacter(c))
            replacement += QStringLiteral("\r\n");
        else
            replacement += c;
    }
    // A removal that brings a lone CR next to a lone LF would make one pair of the two line
    // breaks the box still shows: the CR gets its own LF.
    if (replacement.isEmpty() && keptStart > 0 && model[keptStart - 1] == u'\r' &&
        keptEnd < model.size() && model[keptEnd] == u'\n')
        replacement = QStringLiteral("\n");
    QString result;
    result.reserve(keptStart + replacement.size() + model.size() - keptEnd);
    result.append(model.first(keptStart)).append(replacement).append(model.sliced(keptEnd));
    return result;
}

} // namespace movaldo::editor
