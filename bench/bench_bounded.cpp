// SPDX-License-Identifier: GPL-3.0-or-later
// The analyses on the programs that cost them most for their size (procedures nested to the
// chip's stack depth, with and without a GOTO inside the innermost one, and 20,000 lines of
// them): the time and the peak memory of each, every case in a process of its own.
#include "checks/pctimeline.h"
#include "checks/programchecks.h"
#include "compiler/chiptimeline.h"
#include "compiler/codegenerator.h"
#include "runner/runsettings.h"
#include "testing/nestedprocedures.h"

#include <cstdio>
#include <functional>
#include <QElapsedTimer>
#include <QString>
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
    const std::pair<const char*, QString> programs[] = {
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
    }
    return 0;
}
