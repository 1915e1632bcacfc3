// SPDX-License-Identifier: GPL-3.0-or-later
// The chip preview's timelines, worked out once per text.
#include "app/previewdata.h"

#include "checks/cardrun.h"
#include "checks/pctimeline.h"
#include "compiler/codegenerator.h"
#include "compiler/firmware.h"
#include "link/frame.h"
#include "runner/runsettings.h"
#include "runner/runtables.h"
#include "runner/virtualrun.h"
#include "sound/envelopecache.h"

#include <algorithm>
#include <chrono>
#include <QLocale>
#include <QStringList>

namespace movaldo::app {

namespace {

// The PC lane's run on the virtual clock: a tenth of a second of work at most, whatever
// the program (a 10-minute show of servo lines back to back takes some 110,000).
constexpr qint64 kMaxPcEvents = 1000000;

// Turns the script's milliseconds into chip cycles. The rest of the code divides cycles by 1000 to
// get milliseconds, so a change at 250 ms becomes cycle 250,000. Both chip timelines get their
// inputs through here, so the probe and the final one see the same changes.
std::vector<compiler::ChipInputChange> chipInputs(const runner::PinScript& inputs)
{
    std::vector<compiler::ChipInputChange> chip;
    for (const runner::PinChange& c : inputs.changes())
        chip.push_back({c.pin, c.level, c.ms * (compiler::kCyclesPerSecond / 1000)});
    return chip;
}

// How far the timelines go: a few passes of the longest loop, from 10 s to 10 minutes, and
// 10 s past the last input change, so that the next one can be placed.
double horizonMs(const QString& text, const compiler::GeneratedCode& code, bool sortieInversee,
                 const runner::PinScript& inputs)
{
    runner::FixedRunSettings settings;
    const checks::PcTimeline pc =
        checks::pcTimeline(text, settings, QLocale::system(), 3600e3, true, &inputs);
    // The chip is followed for the same hour as the PC above. The LL matters: 3600 s in cycles is
    // 3.6 thousand million, more than a 32-bit int holds.
    const compiler::ChipTimeline chip = compiler::chipTimeline(
        code, sortieInversee, 3600LL * compiler::kCyclesPerSecond, true, chipInputs(inputs));
    // Stays 0 when neither side loops or stops within the hour; the lower bound of 10 s then
    // applies unless the inputs ask for more.
    double period = 0;
    // The start is added so that what runs before the loop counts too: a loop entered at 2 s and
    // lasting 8 s gives 10 s, the end of its first pass.
    if (pc.loop)
        period = std::max(period, pc.loop->startMs + pc.loop->periodMs);
    if (chip.loop)
        period = std::max(period, double(chip.loop->startCycle + chip.loop->periodCycles) / 1000);
    // A chip that stops has no further pass to show, but its stopping point must fit in the chart,
    // so it competes with the loops.
    if (chip.stop.kind != compiler::ChipStopKind::Horizon)
        period = std::max(period, double(chip.stop.cycle) / 1000);
    // With a first pass ending at 7 s and a last input change at 25 s, the choice is between 21 s
    // and 35 s, so 35 s. The upper bound wins over both: a pass of 300 s asks for 900 s and gets
    // 600 s.
    return std::clamp(std::max(3 * period, double(inputs.lastChangeMs()) + 10e3), 10e3, 600e3);
}

// Each SON line's time on both sides, and the envelope of every file they name.
SoundLaneData soundLane(const QString& text, const compiler::ChipTimeline& chip, double horizon,
                        const common::ServoTable& servos, const PreviewSoundSource& source,
                        const runner::PinScript& inputs)
{
    SoundLaneData lane;
    runner::RunTables tables = runner::buildRunTables(text);
    if (tables.RunSounds.empty())
        return lane;
    // Must come before any path is read: the chip's marks, the PC's run and the envelope loop all
    // take their paths from these tables.
    tables.placeSounds(source.programFile, source.homeFolder);
    for (const compiler::ChipSound& s : chip.sounds) {
        const runner::RunSound* son = tables.sound(s.line - 1);
        lane.chip.push_back({double(s.cycle) / 1000, s.line, son ? son->path : QString()});
    }
    if (chip.stop.kind != compiler::ChipStopKind::Horizon)
        lane.chipEndMs = double(chip.stop.cycle) / 1000;
    // The tables are moved into the PC's run just below, so the envelope loop needs this copy of
    // them.
    const runner::RunTables placed = tables;
    runner::FixedRunSettings settings;
    const checks::PcTimeline pc = checks::pcTimeline(std::move(tables), settings, QLocale::system(),
                                                     horizon, false, servos, &inputs);
    for (const checks::PcSound& s : pc.sounds)
        lane.pc.push_back({s.ms, s.line, s.path});
    // Left unset when the run simply reached the horizon without a message, as the chip's end is
    // above.
    if (!pc.message.isEmpty() || pc.endMs < horizon)
        lane.pcEndMs = pc.endMs;
    if (!source.cache)
        return lane;
    for (const runner::RunSound& son : placed.RunSounds) {
        // Several SON lines may name one file: the first to come reads it and gives it its
        // displayed name, the others share the entry.
        if (son.path.isEmpty() || lane.files.count(son.path))
            continue;
        // The entry is made before the reading, so a file that can't be read still appears, with
        // its fault.
        SoundFile& file = lane.files[son.path];
        file.name = son.fileName;
        sound::DecodeControl control;
        control.cancel = source.cancel;
        if (source.reading) {
            // An unknown length reports 0, and a file longer than expected stops at 100: 150 read
            // of 120 expected would otherwise give 125.
            control.progress = [&source, &son](qint64 read, qint64 expected) {
                source.reading(son.fileName, expected > 0
                                                 ? int(std::min<qint64>(100, read * 100 / expected))
                                                 : 0);
            };
        }
        const sound::EnvelopeLookup found = source.cache->envelopeOf(son.path, control);
        file.envelope = found.envelope;
        file.fault = found.fault;
    }
    return lane;
}

// The pins the program uses, the outputs' levels on both sides and where a wait stays.
PinLaneData pinLane(const compiler::GeneratedCode& code, const compiler::ChipTimeline& chip,
                    const runner::VirtualRunResult& pc, const runner::PinScript& inputs)
{
    PinLaneData lane;
    lane.direction = code.pinDirection;
    lane.restLevel = code.pinRestLevel;
    // Asked only once the directions and rest levels are in place. Without a row, the inputs and
    // outputs are left out too.
    if (lane.rows().empty())
        return lane;
    lane.inputs = inputs.changes();
    const auto ms = [](common::Time t) {
        return std::chrono::duration<double, std::milli>(t).count();
    };
    for (const runner::TimedOutput& o : pc.outputs)
        lane.pcOutputs.push_back({o.pin, o.level, ms(o.at)});
    for (const compiler::ChipPinEvent& e : chip.pinEvents)
        lane.chipOutputs.push_back({e.pin, e.level, double(e.cycle) / 1000});
    // The run's final time is where the wait began to hold it, so the mark goes there.
    if (pc.awaited)
        lane.pcWait = PinLevelAt{pc.awaited->pin, pc.awaited->level, ms(pc.time)};
    if (chip.stop.kind == compiler::ChipStopKind::Waiting)
        lane.chipWait = PinLevelAt{chip.stop.pin, chip.stop.level, double(chip.stop.cycle) / 1000};
    return lane;
}

} // namespace

// The horizon comes first, since both runs and the sound lane stop at it. Each side's frames are
// then listed twice, by start for the tracks and by arrival for the comparison, and the lanes are
// made before the summary, which explains only those present.
PreviewData makePreviewData(const QString& programText, const compiler::HexChoices& choices,
                            const common::ServoTable& servos,
                            const std::vector<checks::Diagnostic>& findings,
                            const PreviewSoundSource& sounds,
                            const std::vector<runner::PinChange>& inputChanges)
{
    PreviewData data;
    // Declared before the run, which is given its address, so it is destroyed after it.
    const runner::PinScript inputs(inputChanges);
    // The image the Compile window writes, and a RUN that holds to the same limits.
    const compiler::GeneratedCode code = compiler::GenerateCode(programText, servos);
    data.horizonMs = horizonMs(programText, code, choices.sortieInversee, inputs);
    // Part milliseconds are dropped before the 64-bit multiplication: 12345.6 ms gives 12,345,000
    // cycles.
    data.chip = compiler::chipTimeline(code, choices.sortieInversee,
                                       qint64(data.horizonMs) * compiler::kCyclesPerSecond / 1000,
                                       false, chipInputs(inputs));

    // The PC's run on the run driver's virtual clock, with the settings of a fresh window, on
    // the simulated card as movaldo-run --simulate plays it.
    runner::FixedRunSettings settings;
    checks::CardRun run(settings);
    run.run().driver().setServoTable(servos);
    run.run().setEventLimit(kMaxPcEvents);
    run.run().setPinSource(&inputs);
    const runner::VirtualRunResult result =
        run.run().run(programText, std::chrono::duration_cast<common::Time>(
                                       std::chrono::duration<double, std::milli>(data.horizonMs)));
    // The tracks by when each frame is sent; the comparison by when it reaches the card, as
    // movaldo-compile --compare gives it.
    std::vector<checks::TimedPosition> pc;
    std::vector<checks::TimedPosition> pcArrived;
    pc.reserve(result.frames.size());
    for (const runner::TimedFrame& f : result.frames) {
        // A command that makes no frame is left out of both lists. The values stored are the
        // frame's own, not those asked for.
        if (const auto frame = link::commandFrame(f.card, f.servo, f.position)) {
            const auto ms = [](common::Time t) {
                return std::chrono::duration<double, std::milli>(t).count();
            };
            // Drawn where each frame begins on the line, as the port sends it.
            pc.push_back({f.arrival ? ms(*f.arrival) - checks::kFrameLineMs : ms(f.written),
                          frame->card, frame->servo, frame->position, f.slope});
            // Without a known arrival the time of writing stands in, so both lists then hold the
            // same time.
            pcArrived.push_back(
                {ms(f.arrival.value_or(f.written)), frame->card, frame->servo, frame->position});
        }
    }
    std::vector<checks::TimedPosition> chip;
    std::vector<checks::TimedPosition> chipArrived;
    chip.reserve(data.chip.frames.size());
    for (const compiler::ChipFrame& f : data.chip.frames) {
        chip.push_back(
            {double(f.startCycle) / 1000, f.card(), f.servo(), f.position(), f.rampSlope});
        // The chip's frame has arrived once its last byte has gone out, hence the length of all
        // its bytes added to the start.
        chipArrived.push_back(
            {double(f.startCycle + compiler::kFrameBytes * compiler::kByteCycles) / 1000, f.card(),
             f.servo(), f.position(), f.rampSlope});
    }

    QStringList lines;
    for (const checks::Diagnostic& d : findings) {
        // Picked by the opening words of the checks' messages: if those are reworded there, the
        // lines vanish from the summary without any error.
        if (d.message.startsWith(QStringLiteral("une boucle")) ||
            d.message.startsWith(QStringLiteral("boucle sans fin")) ||
            d.message.startsWith(QStringLiteral("analyse arrêtée après")))
            lines << QStringLiteral("Ligne %1 : %2").arg(d.line).arg(d.message);
    }
    if (result.end == runner::VirtualRunResult::End::WorkLimit) {
        lines << QStringLiteral("Bleu : analyse arrêtée après %1 s de RUN, la suite n'est pas "
                                "montrée")
                     .arg(
                         QLocale(QLocale::French)
                             .toString(std::chrono::duration<double>(result.time).count(), 'f', 1));
    }
    lines << QStringLiteral("Bleu : le PC (RUN) ; orange : la puce. Molette : zoom ; glisser : "
                            "se déplacer.");
    // Works out its own PC timeline and may read whole sound files, whereas the pin lane reuses
    // the run above.
    data.sounds = soundLane(programText, data.chip, data.horizonMs, servos, sounds, inputs);
    data.pins = pinLane(code, data.chip, result, inputs);
    if (!data.pins.rows().empty())
        lines << QStringLiteral("En bas, les broches. Clic dans la ligne d'une entrée : son niveau "
                                "change à partir de là ; clic droit (ou clic sur un point) : "
                                "le changement s'en va.");
    if (!data.sounds.empty())
        lines << QStringLiteral("En bas, le son de chaque ligne SON. Pendant la lecture, M pose "
                                "un repère (clic droit : « Copier les repères »).");
    data.summary = lines.join(u'\n');

    data.pcTracks = checks::servoTracks(pc);
    data.chipTracks = checks::servoTracks(chip);
    // Each flag is false when that side was still going at its time limit, which is not the same
    // as a program that ended there.
    data.comparison = checks::compareFrames(pcArrived, chipArrived,
                                            result.end != runner::VirtualRunResult::End::Limit,
                                            data.chip.stop.kind != compiler::ChipStopKind::Horizon);
    return data;
}

} // namespace movaldo::app
