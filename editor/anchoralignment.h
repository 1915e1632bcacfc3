// SPDX-License-Identifier: GPL-3.0-or-later
// Brings anchors that no longer frame whole lines of the current text (kept by a preset, a
// load, typing or UnDo while the text under them changed) back onto line boundaries.
#pragma once

#include <QStringView>

namespace movaldo::editor {

struct Anchors {
    qsizetype LineStart = 0;
    qsizetype LineEnd = 0;
    friend bool operator==(const Anchors&, const Anchors&) = default;
};

// The commands cut just after offset LineStart and remove up to LineEnd. Anchors that frame
// whole lines of `text` come back unchanged: a cut just after an LF, or at or beyond the end
// of the text; a LineEnd equal to that cut (the single LF of a caret at a line start), just
// after the LF that ends the line at the cut, or not beyond LineStart (nothing framed).
// Otherwise a cut inside a line moves back to the start of that line (forward past the first
// line break when it lies in the first line), and LineEnd is set to the end of the line that
// then begins at the cut; a LineEnd not beyond LineStart keeps its distance to LineStart, so
// the commands still append at the end or refuse exactly as before.
Anchors alignAnchors(QStringView text, Anchors anchors);

} // namespace movaldo::editor
