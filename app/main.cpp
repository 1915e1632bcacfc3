// SPDX-License-Identifier: GPL-3.0-or-later
// Movaldo: drives, programs and compiles for the 8-servo serial interface.
#include "app/endsignals.h"
#include "app/mainwindow.h"
#include "app/qtfrench.h"
#include "cli/startupnoise.h"
#include "cli/terminaltext.h"
#include "cli/windowoptions.h"
#include "link/switchingline.h"
#include "storage/localnames.h"
#include "storage/settings.h"

#include <QApplication>

namespace {

using namespace movaldo;

// The options as the user gave them, or the exit status once they have been answered.
std::variant<cli::WindowOptions, int> answer(int argc, char* argv[])
{
    // Decoded as file names are, so that a name that is no UTF-8 still opens.
    const auto parsed = cli::parseWindowOptions(storage::commandLineArguments(argc, argv).mid(1));
    if (const auto* error = std::get_if<cli::UsageError>(&parsed))
        return cli::reportUsageError(cli::kWindowProgram, *error);
    const cli::WindowOptions& options = std::get<cli::WindowOptions>(parsed);
    if (options.request == cli::Request::Help)
        return cli::printOutAs(cli::kWindowProgram, cli::windowHelpText()) ? 0 : 1;
    if (options.request == cli::Request::Version)
        return cli::printOutAs(cli::kWindowProgram, cli::versionText(cli::kWindowProgram) + u'\n')
                   ? 0
                   : 1;
    return options;
}

} // namespace

int main(int argc, char* argv[])
{
    cli::hideStartupNoise();
    // The help, the version and most usage errors need no display; the toolkit's own
    // options ("-style") are known only once it has taken them off the command line.
    if (!cli::mayHoldToolkitOptions(storage::commandLineArguments(argc, argv).mid(1))) {
        if (const auto early = answer(argc, argv); std::holds_alternative<int>(early))
            return std::get<int>(early);
    }
    QApplication application(argc, argv);
    // Lets the desktop (Wayland shells above all) match the window to its menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.movaldo.Movaldo"));
    app::installQtFrench(application);
    const auto answered = answer(argc, argv);
    if (const int* status = std::get_if<int>(&answered))
        return *status;
    const cli::WindowOptions& options = std::get<cli::WindowOptions>(answered);

    // A logout, a closed terminal or Ctrl+C ends the program as Quit does; caught before the
    // window is built, so that one sent meanwhile waits for the event loop.
    app::EndSignals endSignals;
    link::SwitchingLine line;
    app::MainWindow window(
        {.line = line, .settingsFile = storage::settingsFilePath(), .device = options.port});
    QObject::connect(&endSignals, &app::EndSignals::received, &window, [&window](int signal) {
        const storage::WriteOutcome kept = window.endOnSignal(signal);
        if (!kept.ok)
            cli::printError(QStringLiteral("movaldo : programme non enregistré perdu : ") +
                            kept.reason);
    });
    window.show();
    if (!options.program.isEmpty())
        window.openProgram(options.program);
    return application.exec();
}
