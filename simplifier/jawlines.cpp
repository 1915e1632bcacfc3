// SPDX-License-Identifier: GPL-3.0-or-later
// A sound's jaw made into program lines, and their cost on the chip.
#include "simplifier/jawlines.h"

#include "compiler/codegenerator.h"
#include "compiler/firmware.h"
#include "editor/editingcommands.h"

namespace movaldo::simplifier {

// Turns a sound file into servo lines and prices them in program words. jawEnds() picks the closed
// and open positions from the servo's limits. makeJawLines() analyses the sound, lays its evenly
// spaced positions out as a track and simplifies that. costInProgram() compiles the program
// without and with the lines to compare their sizes.
JawEnds jawEnds(const common::ServoProfile& profile, bool closedAtMax, JawEnds fallback)
{
    if (closedAtMax)
        return {profile.max.value_or(fallback.closed), profile.min.value_or(fallback.open)};
    return {profile.min.value_or(fallback.closed), profile.max.value_or(fallback.open)};
}

Track jawTrackOf(const sound::JawTrack& jaw, int card, int servo,
                 const common::ServoProfile& profile)
{
    Track track{card, servo, {}, profile.min, profile.max};
    track.points.reserve(jaw.positions.size());
    // Positions carry no times of their own: with a step of 20 ms, the third lands at 40 ms.
    for (std::size_t i = 0; i < jaw.positions.size(); ++i)
        track.points.push_back({double(i) * jaw.stepMs, jaw.positions[i]});
    return track;
}

JawLines makeJawLines(const QString& path, int card, int servo, const common::ServoProfile& profile,
                      const sound::JawParameters& parameters, const SimplifyOptions& options,
                      const sound::DecodeControl& control)
{
    JawLines made;
    sound::JawResult analysed = sound::analyseJawFile(path, parameters, control);
    if (analysed.fault) {
        made.fault = analysed.fault;
        return made;
    }
    made.jaw = std::move(analysed.track);
    made.track = jawTrackOf(made.jaw, card, servo, profile);
    made.lines = simplifyTrack(made.track, options);
    return made;
}

double secondsInWords(const Simplified& lines, int words)
{
    // Lines of 6000 ms that take 120 words give 15 s for 300 words. Without words on either side
    // the result is 0, which also avoids dividing by zero.
    return lines.words > 0 && words > 0 ? lines.ms / 1000 * words / lines.words : 0;
}

ProgramCost costInProgram(QStringView program, int line, QStringView from, const QStringList& lines,
                          const common::ServoTable& servos)
{
    ProgramCost cost;
    const auto with = editor::insertAfterLine(program, {}, line, from, lines);
    if (!with)
        return cost;
    cost.placed = true;
    cost.programWords = int(compiler::GenerateCode(program, servos).wordsNeeded);
    const compiler::GeneratedCode code = compiler::GenerateCode(with->text, servos);
    cost.withLines = int(code.wordsNeeded);
    // The limit is a word position, not a count, hence the start is taken off.
    cost.room = code.codeLimitWord - compiler::kCodeStartWord;
    return cost;
}

} // namespace movaldo::simplifier
