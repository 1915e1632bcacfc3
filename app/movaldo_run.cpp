// SPDX-License-Identifier: GPL-3.0-or-later
// movaldo-run: plays a program file on the card without the window, as RUN does, printing
// each frame as it is handed to the port. Ctrl-C stops as STOP; --duration, SIGTERM and a
// second Ctrl-C end at once. Before exiting it lets the frames queued for the line leave.
#include "checks/cardrun.h"
#include "checks/pctimeline.h"
#include "checks/programchecks.h"
#include "cli/programinput.h"
#include "cli/runoptions.h"
#include "cli/runreport.h"
#include "cli/startupnoise.h"
#include "cli/terminaltext.h"
#include "link/frame.h"
#include "link/porttexts.h"
#include "link/switchingline.h"
#include "runner/pinsource.h"
#include "runner/rundriver.h"
#include "runner/runmessages.h"
#include "runner/virtualrun.h"
#include "storage/localnames.h"
#include "storage/soundlatency.h"

#include <chrono>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <utility>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

using namespace movaldo;

namespace {

constexpr int kFailed = 1;
constexpr int kInterrupted = 130; // the second Ctrl-C, as a shell reports SIGINT

// Ctrl-C and SIGTERM reach the event loop through a socket pair: a signal handler may only
// write a byte, here the signal's number.
int g_signalFd = -1;

void forwardSignal(int signal)
{
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_signalFd, &byte, 1);
}

runner::FixedRunSettings settingsFor(const cli::RunOptions& options)
{
    runner::FixedRunSettings settings;
    settings.beep = options.beep;
    settings.delay = options.pauseMs.has_value();
    settings.pause = QString::number(options.pauseMs.value_or(0));
    return settings;
}

// One run on a line, from RUN to the last queued byte leaving (or the bound on that wait).
class LinePlayer : public QObject {
public:
    LinePlayer(link::Line& line, const cli::RunOptions& options, const common::ServoTable& servos);

    // Runs the event loop until the run has ended and the queue has drained; the exit status.
    int play(const QString& text);

private:
    enum class Phase { Running, Stopping, Draining, Done };

    void onFrame(int card, int servo, int position);
    void onSignal(int signal);
    // The run is over at once, a wait under way cut short; the queue drains.
    void endRun();
    void checkDrain();
    void finish();
    void tellSaturation(const runner::LineSaturation& figures);

    link::Line& m_line;
    const cli::RunOptions& m_options;
    const common::ServoTable& m_servos;
    runner::FixedRunSettings m_settings;
    runner::RunDriver m_driver{m_settings};
    runner::PinScript m_inputs; // --entree: the visitor, the switch, counted from RUN
    Phase m_phase = Phase::Running;
    int m_exitCode = 0;
    QElapsedTimer m_clock;
    cli::RecentFrames m_printed;
    qint64 m_handedFrames = 0;
    bool m_saturationTold = false;

    QTimer m_drainTimer;
    qint64 m_drainDeadline = 0;
    qint64 m_lastWaiting = -1;
    qint64 m_lastProgress = 0;
};

LinePlayer::LinePlayer(link::Line& line, const cli::RunOptions& options,
                       const common::ServoTable& servos)
    : m_line(line), m_options(options), m_servos(servos)
{
    m_driver.setServoTable(servos); // the limits the run holds to
    m_driver.setProgramFile(cli::soundProgramFile(options.program), QDir::homePath());
    m_settings = settingsFor(options);
    m_driver.setSoundEnabled(options.sound);
    if (!options.inputs.empty()) {
        m_inputs = runner::PinScript(options.inputs);
        m_driver.setPinSource(&m_inputs);
    }
    // « Latence du son » from the settings file the tool reads, as RUN in the window does.
    if (const QString file = cli::settingsFileFor(options.settings); !file.isEmpty())
        m_driver.setSoundLatency(storage::readSoundLatency(file));
    connect(&m_driver, &runner::RunDriver::soundNotice, this,
            [](const QString& text) { cli::printError(text); });
    m_drainTimer.setInterval(5);
    connect(&m_drainTimer, &QTimer::timeout, this, &LinePlayer::checkDrain);
    connect(&m_driver, &runner::RunDriver::frameRequested, this, &LinePlayer::onFrame);
    connect(&m_driver, &runner::RunDriver::messageRequested, this, [this](const QString& text) {
        cli::printError(QStringLiteral("Erreur : ") + text);
        m_exitCode = kFailed;
        m_driver.acknowledgeMessage();
    });
    connect(&m_driver, &runner::RunDriver::stopDeferred, this, [this](qint64 remainingMs) {
        if (m_phase == Phase::Stopping) // not when the run is being ended at once
            cli::printError(runner::stopDeferredMessage(remainingMs));
    });
    connect(&m_driver, &runner::RunDriver::runningChanged, this, [this](bool running) {
        if (!running)
            endRun();
    });
    // Frames wait for room on the line rather than pile up; the user is told once.
    m_driver.setLineBacklog([this] { return m_line.isOpen() ? m_line.bytesWaiting() : 0; });
    connect(&m_driver, &runner::RunDriver::lineSaturated, this, &LinePlayer::tellSaturation);
}

int LinePlayer::play(const QString& text)
{
    int pair[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> signalNotifier;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0) {
        g_signalFd = pair[1];
        signalNotifier = std::make_unique<QSocketNotifier>(pair[0], QSocketNotifier::Read);
        connect(signalNotifier.get(), &QSocketNotifier::activated, this, [this, fd = pair[0]] {
            char byte = 0;
            if (::read(fd, &byte, 1) == 1)
                onSignal(byte);
        });
        std::signal(SIGINT, forwardSignal);
        std::signal(SIGTERM, forwardSignal);
    }
    m_clock.start();
    m_driver.run(text);
    // Counted from the run's start: building the tables of a big program takes time first.
    QTimer duration;
    if (m_options.durationSeconds) {
        duration.setSingleShot(true);
        duration.setTimerType(Qt::PreciseTimer);
        connect(&duration, &QTimer::timeout, this, &LinePlayer::endRun);
        duration.start(int(*m_options.durationSeconds * 1000));
    }
    if (m_phase != Phase::Done)
        QCoreApplication::exec();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    return m_exitCode;
}

void LinePlayer::onFrame(int card, int servo, int position)
{
    if (m_phase == Phase::Draining || m_phase == Phase::Done)
        return;
    const auto frame = link::commandFrame(card, servo, position);
    if (!frame || !m_line.write(frame->bytes)) {
        cli::printError(QStringLiteral("Erreur : ") + m_line.statusText());
        m_exitCode = kFailed;
        endRun();
        return;
    }
    ++m_handedFrames;
    // The time the frame is handed to the port; it reaches the card once the bytes queued
    // before it have left.
    const QString line = cli::namedFrameLine(
        cli::frameLine(m_clock.nsecsElapsed() / 1e6, frame->card, frame->servo, frame->position),
        cli::nameToPrint(m_options.settings, m_servos, frame->card, frame->servo));
    m_printed.add(line);
    // Frames sent but printed nowhere would leave no trace of the run: it ends here.
    if (!cli::printOutAs(cli::kRunProgram, line + u'\n')) {
        m_exitCode = kFailed;
        endRun();
    }
}

void LinePlayer::onSignal(int signal)
{
    switch (m_phase) {
    case Phase::Running:
        if (signal == SIGINT) {
            // STOP: the line under way finishes, its waits included.
            m_phase = Phase::Stopping;
            m_driver.stop(); // says how long the wait still runs, when it is long
            return;
        }
        endRun();
        return;
    case Phase::Stopping:
        if (signal == SIGINT)
            m_exitCode = std::max(m_exitCode, kInterrupted);
        endRun();
        return;
    case Phase::Draining:
        // Asked again while the queue drains: what has not left is reported now.
        finish();
        return;
    case Phase::Done:
        return;
    }
}

void LinePlayer::endRun()
{
    if (m_phase == Phase::Draining || m_phase == Phase::Done)
        return;
    m_phase = Phase::Draining;
    m_driver.stop();
    // A run ended before the driver told it was held back by the line is told now.
    if (m_driver.wasHeldByTheLine())
        tellSaturation(m_driver.saturation());
    const qint64 now = m_clock.elapsed();
    m_drainDeadline = now + cli::drainLimitMs(m_line.bytesWaiting());
    m_lastWaiting = -1;
    m_lastProgress = now;
    // Checked from the event loop, which also lets the port write what it holds.
    m_drainTimer.start(0);
}

void LinePlayer::tellSaturation(const runner::LineSaturation& figures)
{
    if (std::exchange(m_saturationTold, true))
        return;
    cli::printError(runner::saturationMessage(figures));
}

void LinePlayer::checkDrain()
{
    const qint64 waiting = m_line.bytesWaiting();
    const qint64 now = m_clock.elapsed();
    if (waiting != m_lastWaiting) {
        m_lastWaiting = waiting;
        m_lastProgress = now;
    }
    m_drainTimer.setInterval(5);
    // A port that took nothing for a second will take nothing more before the bound.
    if (waiting == 0 || now >= m_drainDeadline || now - m_lastProgress >= 1000)
        finish();
}

void LinePlayer::finish()
{
    if (m_phase == Phase::Done)
        return;
    m_phase = Phase::Done;
    m_drainTimer.stop();
    const qint64 waiting = m_line.bytesWaiting();
    if (waiting > 0) {
        cli::printError(cli::undeliveredMessage(waiting, m_printed));
        m_exitCode = kFailed;
    } else if (m_line.isOpen() && !m_line.isSimulated() && m_handedFrames > 0) {
        // A port's queue emptying says only that the system took the bytes (a pseudo-terminal
        // takes kilobytes that no one reads): what is known is told, no more. A port that
        // failed has said so already.
        cli::printError(cli::handedMessage(m_handedFrames, m_line.deviceName()));
    }
    QCoreApplication::exit(m_exitCode);
}

// --simulate: the same run on the simulated card in virtual time, at full speed. Each frame
// is printed with the time it reaches the card, so frames queued behind others show the
// line's own pace.
int simulate(const cli::RunOptions& options, const QString& text, const common::ServoTable& servos)
{
    const runner::FixedRunSettings settings = settingsFor(options);
    checks::CardRun cardRun(settings);
    runner::VirtualRun& run = cardRun.run();
    run.driver().setServoTable(servos);
    run.driver().setProgramFile(cli::soundProgramFile(options.program), QDir::homePath());
    const runner::PinScript inputs(options.inputs);
    run.setPinSource(&inputs);
    // A long show prints tens of thousands of lines: written in blocks, not one by one.
    QByteArray out;
    int exitCode = 0;
    bool outputFailed = false;
    const auto flush = [&] {
        if (outputFailed || out.isEmpty())
            return;
        const bool written = std::fwrite(out.constData(), 1, std::size_t(out.size()), stdout) ==
                                 std::size_t(out.size()) &&
                             std::fflush(stdout) == 0;
        out.clear();
        if (written)
            return;
        // The preview is all the user gets: without it there is nothing left to do.
        outputFailed = true;
        cli::reportOutputFailure(cli::kRunProgram);
        exitCode = kFailed;
        run.driver().stop();
    };
    bool saturationTold = false;
    QObject::connect(&run.driver(), &runner::RunDriver::lineSaturated, &run.driver(),
                     [&](const runner::LineSaturation& figures) {
                         flush();
                         saturationTold = true;
                         cli::printError(runner::saturationMessage(figures));
                     });
    // With --events, a frame's line waits until the run's clock has passed its arrival: a SON
    // that comes meanwhile is printed before it, each line in time order.
    std::deque<std::pair<double, QByteArray>> arriving;
    const auto nowMs = [&run] {
        return std::chrono::duration<double, std::milli>(run.clock().now()).count();
    };
    const auto printArrived = [&](double untilMs) {
        while (!arriving.empty() && arriving.front().first <= untilMs) {
            out += arriving.front().second;
            arriving.pop_front();
        }
        if (out.size() > 1 << 16)
            flush();
    };
    run.setFrameHandler([&](const runner::TimedFrame& timed) {
        const auto frame = link::commandFrame(timed.card, timed.servo, timed.position);
        if (!frame || outputFailed)
            return;
        const double ms =
            std::chrono::duration<double, std::milli>(timed.arrival.value_or(timed.written))
                .count();
        QByteArray line = cli::namedFrameLine(
                              cli::frameLine(ms, frame->card, frame->servo, frame->position),
                              cli::nameToPrint(options.settings, servos, frame->card, frame->servo))
                              .toLocal8Bit() +
                          '\n';
        if (options.events) {
            arriving.emplace_back(ms, std::move(line));
            printArrived(nowMs());
            return;
        }
        out += line;
        if (out.size() > 1 << 16)
            flush();
    });
    if (options.events) {
        QObject::connect(&run.driver(), &runner::RunDriver::soundRequested, &run.driver(), [&] {
            const runner::Interpreter* interpreter = run.driver().interpreter();
            const runner::RunSound* sound = interpreter ? interpreter->currentSound() : nullptr;
            if (!sound || outputFailed)
                return;
            const double ms = nowMs();
            printArrived(ms);
            out += cli::eventLine(ms, cli::soundEventText(sound->fileName)).toLocal8Bit() + '\n';
        });
        run.setOutputHandler([&](const runner::TimedOutput& output) {
            if (outputFailed)
                return;
            const double ms = std::chrono::duration<double, std::milli>(output.at).count();
            printArrived(ms);
            out +=
                cli::eventLine(ms, cli::outputEventText(output.pin, output.level)).toLocal8Bit() +
                '\n';
        });
    }
    QObject::connect(&run.driver(), &runner::RunDriver::messageRequested, &run.driver(),
                     [&](const QString& message) {
                         flush();
                         cli::printError(QStringLiteral("Erreur : ") + message);
                         exitCode = kFailed;
                     });
    const runner::VirtualRunResult result =
        run.run(text, std::chrono::round<common::Time>(
                          std::chrono::duration<double>(options.durationSeconds.value_or(0))));
    if (!outputFailed)
        printArrived(std::numeric_limits<double>::infinity());
    const double endMs = std::chrono::duration<double, std::milli>(result.time).count();
    if (result.awaited && options.events && !outputFailed)
        out +=
            cli::eventLine(endMs, checks::pinWaitNote(result.awaited->pin, result.awaited->level))
                .toLocal8Bit() +
            '\n';
    flush();
    if (result.awaited)
        cli::printError(QStringLiteral("À %1 ms, RUN %2 et rien ne le change : l'aperçu s'arrête.")
                            .arg(QString::number(endMs, 'f', 1).replace(u'.', u','),
                                 checks::pinWaitNote(result.awaited->pin, result.awaited->level)));
    if (!saturationTold && run.driver().wasHeldByTheLine())
        cli::printError(runner::saturationMessage(run.driver().saturation()));
    if (result.end == runner::VirtualRunResult::End::Stalled) {
        cli::printError(
            QStringLiteral("Erreur : à %1 ms, le programme tourne sans jamais laisser "
                           "passer de temps (ni attente ni bip) : l'aperçu s'arrête.")
                .arg(QString::number(std::chrono::duration<double, std::milli>(result.time).count(),
                                     'f', 1)
                         .replace(u'.', u',')));
        exitCode = kFailed;
    }
    return exitCode;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    cli::hideStartupNoise(); // a silent beep without a sound server is no news among frames
    const auto parsed = cli::parseRunOptions(
        // Decoded as file names are, so that a name that is no UTF-8 still opens.
        storage::commandLineArguments(argc, argv).mid(1));
    if (const auto* error = std::get_if<cli::UsageError>(&parsed))
        return cli::reportUsageError(cli::kRunProgram, *error);
    const cli::RunOptions& options = std::get<cli::RunOptions>(parsed);
    if (options.request == cli::Request::Help)
        return cli::printOutAs(cli::kRunProgram, cli::runHelpText()) ? 0 : kFailed;
    if (options.request == cli::Request::Version)
        return cli::printOutAs(cli::kRunProgram, cli::versionText(cli::kRunProgram) + u'\n')
                   ? 0
                   : kFailed;

    const auto table = cli::servoTableFor(options.settings);
    if (const auto* message = std::get_if<QString>(&table)) {
        cli::printError(QStringLiteral("Erreur : ") + *message);
        return kFailed;
    }
    const auto* servos = &std::get<common::ServoTable>(table);
    const storage::LoadResult loaded = cli::loadProgram(options.program);
    if (!loaded.ok()) {
        cli::printError(QStringLiteral("Erreur : ") + loaded.message);
        return kFailed;
    }
    // What the checks find, before the run starts; the run starts all the same.
    {
        checks::CheckOptions check;
        check.startBeep = options.beep;
        check.delayExec = options.pauseMs.has_value();
        check.pauseText = QString::number(options.pauseMs.value_or(0));
        check.servos = *servos;
        check.programFile = cli::soundProgramFile(options.program);
        check.homeFolder = QDir::homePath();
        check.inputs = options.inputs;
        const QString name = cli::programDisplayName(options.program);
        for (const checks::Diagnostic& d : checks::checkProgram(loaded.text, check))
            cli::printError(checks::reportLine(name, d));
    }
    // "simulation" is the simulated card on the machine's clock, any other name a serial port.
    if (options.simulate)
        return simulate(options, loaded.text, *servos);
    if (options.portByDefault) {
        cli::printError(QStringLiteral("Sans --port : le programme joue sur la carte simulée, au "
                                       "rythme d'une ligne à 2400 bauds (--port PÉRIPHÉRIQUE pour "
                                       "une vraie carte)."));
    }
    link::SwitchingLine line;
    // No Com button here: the port is given again on the command line.
    line.serialPort().setAdvice(link::PortAdvice::CommandLine);
    if (!line.open(options.port)) {
        cli::printError(QStringLiteral("Erreur : ") + line.statusText());
        return kFailed;
    }
    const int status = LinePlayer(line, options, *servos).play(loaded.text);
    line.close();
    return status;
}
