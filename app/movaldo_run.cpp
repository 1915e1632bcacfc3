// SPDX-License-Identifier: GPL-3.0-or-later
// movaldo-run: plays a program file on the card without the window, as RUN does, printing
// each frame as it is written; STOP comes from --duration or Ctrl-C.
#include "cli/programinput.h"
#include "cli/runoptions.h"
#include "cli/terminaltext.h"
#include "link/frame.h"
#include "link/link.h"
#include "runner/rundriver.h"

#include <memory>
#include <optional>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

using namespace movaldo;

namespace {

// Ctrl-C and SIGTERM reach the event loop through a socket pair: a signal handler may only
// write a byte.
int g_signalFd = -1;

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalFd, &byte, 1);
}

// Without a sound server the beep is silent; Qt says so on stderr, which is no news worth
// printing among the frames.
QtMessageHandler g_defaultHandler = nullptr;

void quietAudio(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && text.startsWith(u"PulseAudioService:"))
        return;
    g_defaultHandler(type, context, text);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    g_defaultHandler = qInstallMessageHandler(quietAudio);
    const auto parsed = cli::parseRunOptions(QCoreApplication::arguments().mid(1));
    if (const auto* error = std::get_if<cli::UsageError>(&parsed))
        return cli::reportUsageError(cli::kRunProgram, *error);
    const cli::RunOptions* options = &std::get<cli::RunOptions>(parsed);
    if (options->request == cli::Request::Help)
        return cli::printOut(cli::runHelpText()) ? 0 : 1;
    if (options->request == cli::Request::Version)
        return cli::printOut(cli::versionText(cli::kRunProgram) + u'\n') ? 0 : 1;

    const storage::LoadResult loaded = cli::loadProgram(options->program);
    if (!loaded.ok()) {
        cli::printError(QStringLiteral("Erreur : ") + loaded.message);
        return 1;
    }
    link::Link line;
    if (!line.open(options->port)) {
        cli::printError(QStringLiteral("Erreur : ") + line.statusText());
        return 1;
    }

    runner::FixedRunSettings settings;
    settings.beep = options->beep;
    settings.delay = options->pauseMs.has_value();
    settings.pause = QString::number(options->pauseMs.value_or(0));
    runner::RunDriver driver(settings);
    int exitCode = 0;
    QElapsedTimer clock;

    QObject::connect(&driver, &runner::RunDriver::frameRequested, &driver,
                     [&](int card, int servo, int position) {
                         const auto frame = link::commandFrame(card, servo, position);
                         if (!frame || !line.write(frame->bytes)) {
                             cli::printError(QStringLiteral("Erreur : ") + line.statusText());
                             exitCode = 1;
                             QCoreApplication::exit(1);
                             return;
                         }
                         const QString text = QStringLiteral("%1 ms  %2\n")
                                                  .arg(clock.nsecsElapsed() / 1e6, 7, 'f', 1)
                                                  .arg(link::echoText(*frame));
                         std::fputs(text.toLatin1().constData(), stdout);
                         std::fflush(stdout);
                     });
    QObject::connect(&driver, &runner::RunDriver::messageRequested, &driver,
                     [&](const QString& text) {
                         cli::printError(QStringLiteral("Erreur : ") + text);
                         exitCode = 1;
                         driver.acknowledgeMessage();
                     });
    QObject::connect(&driver, &runner::RunDriver::runningChanged, &driver, [&](bool running) {
        if (!running)
            QCoreApplication::exit(exitCode);
    });

    int pair[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> signalNotifier;
    int stops = 0;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0) {
        g_signalFd = pair[1];
        signalNotifier = std::make_unique<QSocketNotifier>(pair[0], QSocketNotifier::Read);
        QObject::connect(signalNotifier.get(), &QSocketNotifier::activated, &driver, [&] {
            char byte;
            [[maybe_unused]] const ssize_t n = ::read(pair[0], &byte, 1);
            if (++stops == 1) {
                driver.stop();
            } else {
                exitCode = 130;
                QCoreApplication::exit(130);
            }
        });
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
    }
    if (options->durationSeconds) {
        QTimer::singleShot(int(*options->durationSeconds * 1000), Qt::PreciseTimer, &driver,
                           [&driver] { driver.stop(); });
    }

    clock.start();
    driver.run(loaded.text);
    const int status = driver.isRunning() ? application.exec() : exitCode;
    line.close();
    return status;
}
