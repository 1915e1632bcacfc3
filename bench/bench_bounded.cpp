// SPDX-License-Identifier: GPL-3.0-or-later
// The analyses on the programs that cost them most for their size (procedures nested to the
// chip's stack depth, with and without a GOTO inside the innermost one, and 20,000 lines of
// them), beside a dense show: the time and the peak memory of each, every case in a process
// of its own, and RUN on the virtual clock without a bound for comparison; then
// movaldo-compile's timeline of the dense show over the longest duration it takes.
#include "card/linemodel.h"
#include "checks/pctimeline.h"
#include "checks/programchecks.h"
#include "compiler/chiptimeline.h"
#include "compiler/codegenerator.h"
#include "link/frame.h"
#include "runner/runsettings.h"
#include "runner/virtualrun.h"
#include "testing/nestedprocedures.h"

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace movaldo;

// Runs `work` in a child process; prints its time, its peak resident memory and what it said.
void measure(const char* what, const std::function<QString()>& work)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        QElapsedTimer timer;
        timer.start();
        const QString said = work();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("%s\n  %.1f ms   pic %.1f Mo\n  %s\n", what, ms, double(usage.ru_maxrss) / 1024,
                    qPrintable(said));
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

// Runs movaldo-compile with `arguments`, its standard output thrown away; prints its time
// and its peak resident memory (what it says goes to stderr).
void measureTool(const char* what, const QStringList& arguments)
{
    std::vector<QByteArray> words{QByteArrayLiteral(MOVALDO_COMPILE_CLI)};
    for (const QString& argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    QElapsedTimer timer;
    timer.start();
    const pid_t child = fork();
    if (child == 0) {
        dup2(open("/dev/null", O_WRONLY), STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    std::printf("%s\n  %.1f ms   pic %.1f Mo   code de sortie %d\n", what,
                double(timer.nsecsElapsed()) / 1e6, double(usage.ru_maxrss) / 1024,
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

QString lastLines(const std::vector<checks::Diagnostic>& found)
{
    QStringList out;
    for (const checks::Diagnostic& d : found)
        out << QStringLiteral("%1 %2: %3")
                   .arg(d.line)
                   .arg(checks::severityText(d.severity), d.message);
    return out.join(QStringLiteral("\n  "));
}

} // namespace

int main()
{
    testing::NestedProcedures plain;
    testing::NestedProcedures withGoto;
    withGoto.gotoInside = true;
    testing::NestedProcedures wide; // 20,000 lines
    wide.callsPerLevel = 2854;
    testing::NestedProcedures wideGoto = wide;
    wideGoto.gotoInside = true;
    // For comparison, what a dense show costs: servo lines back to back, a frame every 16.5 ms.
    QString dense = QStringLiteral("START:\r\n");
    for (int i = 0; i < 180; ++i)
        dense += QStringLiteral(" %1  %2  %3\r\n").arg(i % 8).arg((i / 8) % 8).arg(4 + i);
    dense += QStringLiteral("GOTO START\r\nEND\r\n");
    const std::pair<const char*, QString> programs[] = {
        {"spectacle dense de servos (183 lignes)", dense},
        {"procédures imbriquées (774 lignes)", testing::nestedProcedures(plain)},
        {"les mêmes avec un GOTO dans la dernière", testing::nestedProcedures(withGoto)},
        {"procédures imbriquées de 20 000 lignes", testing::nestedProcedures(wide)},
        {"les mêmes avec un GOTO dans la dernière", testing::nestedProcedures(wideGoto)},
    };
    checks::CheckOptions options;
    options.startBeep = false;
    for (const auto& [name, text] : programs) {
        std::printf("== %s\n", name);
        measure("vérifications", [&] { return lastLines(checks::checkProgram(text, options)); });
        measure("chronologie de la puce, 600 s", [&] {
            const compiler::ChipTimeline chip = compiler::chipTimeline(
                compiler::GenerateCode(text), true, 600 * compiler::kCyclesPerSecond);
            return QStringLiteral("%1 trames ; %2")
                .arg(chip.frames.size())
                .arg(compiler::chipStopText(chip.stop));
        });
        measure("chronologie du PC, 600 s", [&] {
            const runner::FixedRunSettings settings;
            const checks::PcTimeline pc = checks::pcTimeline(text, settings, QLocale::c(), 600e3);
            return QStringLiteral("%1 trames ; %2")
                .arg(pc.frames.size())
                .arg(pc.stoppedAtLine ? checks::pcStopText(pc) : QString());
        });
        // The run driver itself on the virtual clock, as movaldo-run --simulate drives it
        // (the preview adds a line and a bound).
        measure("RUN sur l'horloge virtuelle, sans ligne ni borne, 600 s", [&] {
            const runner::FixedRunSettings settings;
            runner::VirtualRun run(settings, QLocale::c());
            const runner::VirtualRunResult result = run.run(text, std::chrono::seconds(600));
            return QStringLiteral("%1 trames, %2 s, %3 événements")
                .arg(result.frameCount)
                .arg(std::chrono::duration<double>(result.time).count())
                .arg(run.events());
        });
        // The same paced by the line and bounded, as the preview runs it.
        measure("RUN au rythme de la ligne, borné comme l'aperçu, 600 s", [&] {
            const runner::FixedRunSettings settings;
            runner::VirtualRun run(settings, QLocale::c());
            run.setEventLimit(1000000);
            card::LineModel line;
            run.setLine([&line](int card, int servo, int position,
                                common::Time written) -> std::optional<common::Time> {
                const auto frame = link::commandFrame(card, servo, position);
                if (!frame)
                    return std::nullopt;
                line.take(written);
                line.write(frame->bytes, written);
                return line.idleAt();
            });
            run.driver().setLineBacklog(
                [&line, &run] { return qint64(line.bytesWaiting(run.clock().now())); });
            const runner::VirtualRunResult result = run.run(text, std::chrono::seconds(600));
            return QStringLiteral("%1 trames, %2 s, %3 événements")
                .arg(result.frameCount)
                .arg(std::chrono::duration<double>(result.time).count())
                .arg(run.events());
        });
    }
    // The tool holds the chip's frames (a million at most), never its output.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("dense.aut"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(dense.toLatin1()) != dense.size())
        return 1;
    out.close();
    std::printf("== movaldo-compile, spectacle dense, 86 400 s\n");
    measureTool("--timeline", {file, QStringLiteral("--timeline"), QStringLiteral("-d"),
                               QStringLiteral("86400")});
    measureTool("--timeline --compare",
                {file, QStringLiteral("--timeline"), QStringLiteral("--compare"),
                 QStringLiteral("-d"), QStringLiteral("86400")});
    return 0;
}
