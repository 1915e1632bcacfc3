// SPDX-License-Identifier: GPL-3.0-or-later
// Anchors back onto line boundaries.
#include "editor/anchoralignment.h"

#include <limits>

namespace movaldo::editor {

namespace {

// Just after the LF that ends the line beginning at `from`, or the end of the text.
qsizetype endOfLine(QStringView text, qsizetype from)
{
    const qsizetype lf = text.indexOf(u'\n', from);
    return lf < 0 ? text.size() : lf + 1;
}

// newStart - (LineStart - LineEnd), held at the ends of the range: anchors from outside may
// be anything.
qsizetype keepDistance(qsizetype newStart, qsizetype LineStart, qsizetype LineEnd)
{
    constexpr qsizetype kMin = std::numeric_limits<qsizetype>::min();
    qsizetype distance = 0;
    qsizetype result = 0;
    if (__builtin_sub_overflow(LineStart, LineEnd, &distance) ||
        __builtin_sub_overflow(newStart, distance, &result))
        return kMin;
    return result;
}

} // namespace

Anchors alignAnchors(QStringView text, Anchors anchors)
{
    const qsizetype length = text.size();
    // A cut at or beyond the end splits nothing.
    if (anchors.LineStart >= length - 1)
        return anchors;

    // cut: the number of characters kept before the insertion point.
    const qsizetype cut = anchors.LineStart < 0 ? 0 : anchors.LineStart + 1;
    const bool cutOnBoundary = cut >= 1 && text[cut - 1] == u'\n';
    qsizetype newCut = cut;
    if (!cutOnBoundary) {
        const qsizetype before = cut >= 2 ? text.lastIndexOf(u'\n', cut - 2) : -1;
        if (before >= 0) {
            newCut = before + 1;
        } else {
            // Inside the first line: nothing goes before it or into it.
            const qsizetype after = text.indexOf(u'\n', cut);
            newCut = after < 0 ? length : after + 1;
        }
    }
    const qsizetype newStart = newCut - 1;

    if (anchors.LineEnd <= anchors.LineStart) {
        anchors.LineEnd = keepDistance(newStart, anchors.LineStart, anchors.LineEnd);
        anchors.LineStart = newStart;
        return anchors;
    }
    const qsizetype lineEnd = endOfLine(text, newCut);
    const bool endOnBoundary =
        cutOnBoundary && (anchors.LineEnd == newCut || anchors.LineEnd == lineEnd);
    anchors.LineStart = newStart;
    if (!endOnBoundary)
        anchors.LineEnd = lineEnd;
    return anchors;
}

} // namespace movaldo::editor
