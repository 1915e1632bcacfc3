// SPDX-License-Identifier: GPL-3.0-or-later
// movaldo-compile: the Compile window's image for a program file, from the command line.
#include "checks/cardrun.h"
#include "checks/framecomparison.h"
#include "checks/programchecks.h"
#include "cli/compileoptions.h"
#include "cli/programinput.h"
#include "cli/runreport.h"
#include "cli/terminaltext.h"
#include "compiler/chiptimeline.h"
#include "compiler/codegenerator.h"
#include "compiler/firmware.h"
#include "compiler/heximage.h"
#include "compiler/outputname.h"
#include "link/frame.h"
#include "runner/pinsource.h"
#include "runner/runsettings.h"
#include "runner/runtables.h"
#include "storage/atomicfile.h"
#include "storage/localnames.h"
#include "storage/nativefile.h"

#include <cstdio>
#include <limits>
#include <QCoreApplication>
#include <QDir>
#include <QStringList>

namespace {

using namespace movaldo;

constexpr int kOk = 0;
constexpr int kReported = 1;
constexpr int kFileFailure = 2;

// --check: every report, the compiler's and the checks', one a line on standard output.
int check(const QString& name, const QString& text, const compiler::GeneratedCode& code,
          const compiler::HexChoices& choices, const common::ServoTable& servos,
          const QString& settingsFile, const QString& programFile)
{
    checks::CheckOptions options;
    options.choices = choices;
    options.servos = servos;
    options.settingsFile = settingsFile;
    options.programFile = programFile;
    options.homeFolder = QDir::homePath();
    const std::vector<checks::Diagnostic> all = checks::checkProgram(text, code, options);
    QString out;
    // The name and the program's words as on stderr: an ESC in them reaches no terminal.
    for (const checks::Diagnostic& d : all)
        out += cli::shownLine(checks::reportLine(name, d)) + u'\n';
    if (!cli::printOutAs(cli::kCompileProgram, out))
        return kFileFailure;
    return checks::hasWarnings(all) ? kReported : kOk;
}

// Standard output in blocks: a timeline of any length is written as it is made, never held
// whole.
class BlockOutput {
public:
    // False once a write has failed (said on stderr then); later lines are dropped.
    bool line(const QString& text)
    {
        if (m_failed)
            return false;
        m_block += text.toLocal8Bit() + '\n';
        return m_block.size() < kBlockBytes || flush();
    }

    bool flush()
    {
        if (m_failed)
            return false;
        const bool written = std::fwrite(m_block.constData(), 1, std::size_t(m_block.size()),
                                         stdout) == std::size_t(m_block.size()) &&
                             std::fflush(stdout) == 0;
        m_block.clear();
        if (!written) {
            m_failed = true;
            cli::reportOutputFailure(cli::kCompileProgram);
        }
        return written;
    }

private:
    static constexpr qsizetype kBlockBytes = 1 << 16;
    QByteArray m_block;
    bool m_failed = false;
};

// --timeline: the chip's frames as movaldo-run --simulate prints the PC's: each at the time
// its last stop bit has reached the card, from power-up; what the chip does after the last
// frame goes to standard error, so that the frames alone can be compared.
int timeline(const QString& name, const QString& text, const compiler::GeneratedCode& code,
             const compiler::HexChoices& choices, double seconds, bool compare, bool events,
             const std::vector<runner::PinChange>& changes, const cli::SettingsChoice& settings,
             const common::ServoTable& servos)
{
    std::vector<compiler::ChipInputChange> inputs;
    for (const runner::PinChange& c : changes)
        inputs.push_back({c.pin, c.level, c.ms * 1000});
    compiler::ChipTimeline chip = compiler::chipTimeline(
        code, choices.sortieInversee, qint64(seconds * compiler::kCyclesPerSecond), false, inputs);
    const auto timed = [](const compiler::ChipFrame& f) {
        return checks::TimedPosition{
            double(f.startCycle + compiler::kFrameBytes * compiler::kByteCycles) / 1000, f.card(),
            f.servo(), f.position()};
    };
    const auto named = [&](const QString& line, const checks::TimedPosition& f) {
        return cli::namedFrameLine(line, cli::nameToPrint(settings, servos, f.card, f.servo));
    };
    BlockOutput out;
    if (compare) {
        std::vector<checks::TimedPosition> chipFrames;
        chipFrames.reserve(chip.frames.size());
        for (const compiler::ChipFrame& f : chip.frames)
            chipFrames.push_back(timed(f));
        std::vector<compiler::ChipFrame>().swap(chip.frames);
        // Giving up is no end of the chip's frames: those it did not foretell are not compared.
        const bool chipEnded = chip.stop.kind != compiler::ChipStopKind::Horizon &&
                               chip.stop.kind != compiler::ChipStopKind::WorkLimit;
        // The PC as movaldo-run --simulate plays it without options: a fresh window's RUN,
        // holding to the limits the image was written with. Each pair is printed as it comes,
        // with its servo's name as --timeline gives it.
        const runner::FixedRunSettings runSettings;
        checks::CardRun pc(runSettings);
        pc.run().driver().setServoTable(servos);
        // The same inputs on both sides, each from its own time origin.
        const runner::PinScript pcInputs(changes);
        pc.run().setPinSource(&pcInputs);
        out.line(checks::comparisonHeader());
        checks::FrameComparer comparer(
            chipFrames, chipEnded, [&](qsizetype index, const checks::FramePair& p) {
                if (!out.line(named(checks::comparisonLine(index, p), p.pc ? *p.pc : *p.chip)))
                    pc.run().driver().stop();
            });
        pc.run().setFrameHandler([&](const runner::TimedFrame& f) {
            const auto frame = link::commandFrame(f.card, f.servo, f.position);
            if (!frame)
                return;
            if (!comparer.wantsPc()) { // neither this frame nor any later one is compared
                pc.run().driver().stop();
                return;
            }
            comparer.addPc(
                {std::chrono::duration<double, std::milli>(f.arrival.value_or(f.written)).count(),
                 frame->card, frame->servo, frame->position});
        });
        const runner::VirtualRunResult ran = pc.run().run(
            text, std::chrono::round<common::Time>(std::chrono::duration<double>(seconds)));
        comparer.finish(ran.end != runner::VirtualRunResult::End::Limit);
        out.line(comparer.closingLine());
    } else {
        // With --events, each SON where the chip passes it and each output's change, before
        // the frames that reach the card later.
        const runner::RunTables tables =
            events ? runner::buildRunTables(text) : runner::RunTables();
        std::size_t s = 0;
        std::size_t o = 0;
        const auto soundsUntil = [&](double ms) {
            bool written = true;
            while (events && written) {
                const bool sound =
                    s < chip.sounds.size() && double(chip.sounds[s].cycle) / 1000 <= ms &&
                    (o >= chip.pinEvents.size() || chip.sounds[s].cycle <= chip.pinEvents[o].cycle);
                if (sound) {
                    const compiler::ChipSound& played = chip.sounds[s++];
                    const runner::RunSound* son = tables.sound(played.line - 1);
                    written = out.line(
                        cli::eventLine(double(played.cycle) / 1000,
                                       cli::soundEventText(son ? son->fileName : QString())));
                } else if (o < chip.pinEvents.size() &&
                           double(chip.pinEvents[o].cycle) / 1000 <= ms) {
                    const compiler::ChipPinEvent& e = chip.pinEvents[o++];
                    written = out.line(cli::eventLine(double(e.cycle) / 1000,
                                                      cli::outputEventText(e.pin, e.level)));
                } else {
                    break;
                }
            }
            return written;
        };
        bool written = true;
        for (const compiler::ChipFrame& f : chip.frames) {
            const checks::TimedPosition p = timed(f);
            written = soundsUntil(p.ms - 1e-9) &&
                      out.line(named(cli::frameLine(p.ms, p.card, p.servo, p.position), p));
            if (!written)
                break;
        }
        if (written)
            soundsUntil(std::numeric_limits<double>::infinity());
    }
    if (!out.flush())
        return kFileFailure;
    // Giving up is the analysis's own stop, not the chip's.
    if (chip.stop.kind == compiler::ChipStopKind::WorkLimit)
        cli::printError(QStringLiteral("%1:%2: note : %3")
                            .arg(name)
                            .arg(std::max(chip.stop.line, 1))
                            .arg(compiler::chipStopText(chip.stop)));
    else if (chip.stop.kind != compiler::ChipStopKind::Horizon)
        cli::printError(QStringLiteral("%1:%2: la puce s'arrête : %3")
                            .arg(name)
                            .arg(std::max(chip.stop.line, 1))
                            .arg(compiler::chipStopText(chip.stop)));
    return kOk;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const auto parsed = cli::parseCompileOptions(
        // Decoded as file names are, so that a name that is no UTF-8 still opens.
        storage::commandLineArguments(argc, argv).mid(1));
    if (const auto* error = std::get_if<cli::UsageError>(&parsed))
        return cli::reportUsageError(cli::kCompileProgram, *error);
    const cli::CompileOptions& options = std::get<cli::CompileOptions>(parsed);
    if (options.request == cli::Request::Help)
        return cli::printOutAs(cli::kCompileProgram, cli::compileHelpText()) ? kOk : kFileFailure;
    if (options.request == cli::Request::Version)
        return cli::printOutAs(cli::kCompileProgram, cli::versionText(cli::kCompileProgram) + u'\n')
                   ? kOk
                   : kFileFailure;

    const auto table = cli::servoTableFor(options.settings);
    if (const auto* message = std::get_if<QString>(&table)) {
        cli::printError(cli::kCompileProgram + QStringLiteral(" : ") + *message);
        return kFileFailure;
    }
    const common::ServoTable& servos = std::get<common::ServoTable>(table);
    const QString shownName = cli::programDisplayName(options.program);
    const storage::LoadResult program = cli::loadProgram(options.program);
    if (!program.ok()) {
        cli::printError(shownName + QStringLiteral(": ") + program.message);
        return kFileFailure;
    }
    compiler::HexChoices choices;
    choices.quartz = options.quartz;
    choices.protect = options.protect;
    choices.sortieInversee = !options.rs232;
    const compiler::GeneratedCode code = compiler::GenerateCode(program.text, servos);
    if (options.check)
        return check(shownName, program.text, code, choices, servos,
                     cli::settingsFileFor(options.settings),
                     cli::soundProgramFile(options.program));
    if (options.timeline)
        return timeline(shownName, program.text, code, choices, options.durationSeconds,
                        options.compare, options.events, options.inputs, options.settings, servos);
    const QByteArray image = compiler::BuildHexImage(code.records, choices).toLatin1();
    // The errors and warnings of --check, the notes left out: a chip that will not do what the
    // PC does is never made without a word.
    checks::CheckOptions checkOptions;
    checkOptions.choices = choices;
    checkOptions.servos = servos;
    checkOptions.settingsFile = cli::settingsFileFor(options.settings);
    checkOptions.programFile = cli::soundProgramFile(options.program);
    checkOptions.homeFolder = QDir::homePath();
    const std::vector<checks::Diagnostic> found =
        checks::checkProgram(program.text, code, checkOptions);
    for (const checks::Diagnostic& d : found) {
        if (d.severity != checks::Severity::Note)
            cli::printError(checks::reportLine(shownName, d));
    }

    // A program from standard input has no name to derive one from.
    const QString outputName = options.output.value_or(
        options.program == cli::kStandardInput ? QStringLiteral("-")
                                               : compiler::DeriveOutputName(options.program));
    if (outputName == u"-") {
        if (std::fwrite(image.constData(), 1, std::size_t(image.size()), stdout) !=
                std::size_t(image.size()) ||
            std::fflush(stdout) != 0) {
            cli::reportOutputFailure(cli::kCompileProgram);
            return kFileFailure;
        }
    } else if (storage::isSameFile(outputName, options.program)) {
        cli::printError(outputName + QStringLiteral(": c'est le programme lui-même ; rien n'est "
                                                    "écrit (choisissez un autre nom avec -o)."));
        return kFileFailure;
    } else {
        const storage::WriteOutcome outcome = storage::writeFileAtomically(outputName, image);
        if (!outcome.ok) {
            cli::printError(outputName + QStringLiteral(": ") + outcome.reason);
            return kFileFailure;
        }
    }
    // An image the chip will not play as the program says is written, and said so: 1.
    return checks::hasChipErrors(found) ? kReported : kOk;
}
