// SPDX-License-Identifier: GPL-3.0-or-later
// The program text (the model, CR LF line ends) against what the editor box holds: one
// paragraph break for each CR LF and for each other break character, every other character
// as it is. Offsets in the model and positions in the box both count UTF-16 units from 0.
#pragma once

#include <QString>
#include <QStringView>

namespace movaldo::editor {

// The box's line break character.
inline constexpr QChar kWidgetBreak = QChar::ParagraphSeparator;

// Whether the box shows this model character as a line break: CR, LF, and the characters the
// box itself takes for paragraph or frame breaks (U+2029, U+FDD0, U+FDD1).
bool isBreakCharacter(QChar c);

// What the box holds for a model text.
QString widgetText(QStringView model);

// A model offset that falls between the CR and the LF of a pair has no place of its own in
// the box: it goes before that line break or after it.
enum class PairRounding { Before, After };

// The box position of a model offset (clipped to the text).
qsizetype widgetPosition(QStringView model, qsizetype offset,
                         PairRounding rounding = PairRounding::Before);

// The model offset of a box position (clipped to the text); never between a CR and its LF.
qsizetype modelOffset(QStringView model, qsizetype position);

// The model after an edit the box reports: `removed` box characters at `position` replaced by
// `added` (box characters). The report is first narrowed to the characters that really
// differ, so whatever the edit did not touch (a lone LF or CR of a loaded text) keeps its
// model form; each line break typed becomes CR LF. A removal that brings a lone CR next to a
// lone LF gives the CR its own LF, so the model keeps the two line breaks the box shows.
QString applyWidgetEdit(QStringView model, qsizetype position, qsizetype removed,
                        QStringView added);

} // namespace movaldo::editor
