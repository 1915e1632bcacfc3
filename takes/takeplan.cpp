// SPDX-License-Identifier: GPL-3.0-or-later
// The take's playback, cut out of the PC's timeline.
#include "takes/takeplan.h"

#include "checks/pctimeline.h"
#include "editor/programtext.h"
#include "editor/sonline.h"
#include "runner/runsettings.h"
#include "runner/runtables.h"

#include <algorithm>
#include <map>

namespace movaldo::takes {

std::optional<int> takeStartLine(QStringView text, int currentLine)
{
    const std::vector<editor::ProgramLine> lines = editor::cutLines(text);
    for (int n = std::min(currentLine, int(lines.size())); n >= 1; --n) {
        const QString& line = lines[std::size_t(n - 1)].text;
        if (!editor::isLabel(line) && editor::isSonLine(line))
            return n;
    }
    return std::nullopt;
}

TakePlan planTake(QStringView text, int startLine, int card, int servo,
                  const runner::RunSettings& settings, const common::ServoTable& servos,
                  QStringView programFile, QStringView homeFolder)
{
    TakePlan plan;
    plan.startLine = startLine;
    const std::vector<editor::ProgramLine> lines = editor::cutLines(text);
    if (startLine > 0) {
        plan.insertLine = startLine + 1;
    } else {
        // Labels take no time of their own: the take's lines go after those opening the program.
        while (plan.insertLine <= int(lines.size()) &&
               editor::isLabel(lines[std::size_t(plan.insertLine - 1)].text))
            ++plan.insertLine;
    }
    runner::RunTables tables = runner::buildRunTables(text);
    tables.placeSounds(programFile, homeFolder);
    // The start may come late in the show: laid out far enough for it and a whole take.
    const double horizon = 2 * kMaxTakeMs;
    const checks::PcTimeline pc = checks::pcTimeline(
        std::move(tables), settings, QLocale(QLocale::French), horizon, false, servos);
    double start = 0;
    auto son = pc.sounds.begin();
    if (startLine > 0) {
        son = std::find_if(pc.sounds.begin(), pc.sounds.end(),
                           [&](const checks::PcSound& s) { return s.line == startLine; });
        if (son == pc.sounds.end()) {
            plan.error =
                QStringLiteral("La ligne %1 (SON) n'est jamais atteinte par RUN.").arg(startLine);
            return plan;
        }
        start = son->ms;
    }
    plan.startMs = start;
    const double end = start + kMaxTakeMs;
    std::map<std::pair<int, int>, int> before;
    for (const checks::PcFrame& f : pc.frames) {
        if (f.card == card && f.servo == servo) {
            if (f.ms < start)
                plan.takenAt = f.position;
            continue;
        }
        if (f.ms < start) {
            before[{f.card, f.servo}] = f.position;
            continue;
        }
        if (f.ms <= end)
            plan.frames.push_back({f.ms - start, f.card, f.servo, f.position});
    }
    // A loop's later passes are laid out from its first, each time shifted by whole periods:
    // frames of one time can come out a rounding apart, in either order.
    std::stable_sort(plan.frames.begin(), plan.frames.end(),
                     [](const PlannedFrame& a, const PlannedFrame& b) { return a.ms < b.ms; });
    std::vector<PlannedFrame> held;
    for (const auto& [key, position] : before)
        held.push_back({0, key.first, key.second, position});
    plan.frames.insert(plan.frames.begin(), held.begin(), held.end());
    for (; son != pc.sounds.end() && son->ms <= end; ++son)
        plan.sounds.push_back({son->ms - start, son->path});
    if (!plan.frames.empty())
        plan.endMs = plan.frames.back().ms;
    if (!plan.sounds.empty())
        plan.endMs = std::max(plan.endMs, plan.sounds.back().ms);
    return plan;
}

} // namespace movaldo::takes
