// SPDX-License-Identifier: GPL-3.0-or-later
// movaldo-run: plays a program file on the card without the window, as RUN does, printing
// each frame as it is handed to the port. Ctrl-C stops as STOP; --duration, SIGTERM and a
// second Ctrl-C end at once. Before exiting it lets the frames queued for the line leave.
#include "checks/programchecks.h"
#include "cli/programinput.h"
#include "cli/runoptions.h"
#include "cli/runreport.h"
#include "cli/terminaltext.h"
#include "link/frame.h"
#include "link/switchingline.h"
#include "runner/rundriver.h"
#include "storage/localnames.h"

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

// Without a sound server the beep is silent; Qt says so on stderr, which is no news worth
// printing among the frames.
QtMessageHandler g_defaultHandler = nullptr;

void quietAudio(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && text.startsWith(u"PulseAudioService:"))
        return;
    g_defaultHandler(type, context, text);
}

// One run on a line, from RUN to the last queued byte leaving (or the bound on that wait).
class LinePlayer : public QObject {
public:
    LinePlayer(link::Line& line, const cli::RunOptions& options);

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
    std::optional<qint64> remainingWaitMs() const;

    link::Line& m_line;
    const cli::RunOptions& m_options;
    runner::FixedRunSettings m_settings;
    runner::RunDriver m_driver{m_settings};
    Phase m_phase = Phase::Running;
    int m_exitCode = 0;
    QElapsedTimer m_clock;
    cli::RecentFrames m_printed;

    QTimer m_drainTimer;
    qint64 m_drainDeadline = 0;
    qint64 m_lastWaiting = -1;
    qint64 m_lastProgress = 0;
};

LinePlayer::LinePlayer(link::Line& line, const cli::RunOptions& options)
    : m_line(line), m_options(options)
{
    m_settings.beep = options.beep;
    m_settings.delay = options.pauseMs.has_value();
    m_settings.pause = QString::number(options.pauseMs.value_or(0));
    m_drainTimer.setInterval(5);
    connect(&m_drainTimer, &QTimer::timeout, this, &LinePlayer::checkDrain);
    connect(&m_driver, &runner::RunDriver::frameRequested, this, &LinePlayer::onFrame);
    connect(&m_driver, &runner::RunDriver::messageRequested, this, [this](const QString& text) {
        cli::printError(QStringLiteral("Erreur : ") + text);
        m_exitCode = kFailed;
        m_driver.acknowledgeMessage();
    });
    connect(&m_driver, &runner::RunDriver::runningChanged, this, [this](bool running) {
        if (!running)
            endRun();
    });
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
    QTimer duration;
    if (m_options.durationSeconds) {
        duration.setSingleShot(true);
        duration.setTimerType(Qt::PreciseTimer);
        connect(&duration, &QTimer::timeout, this, &LinePlayer::endRun);
        duration.start(int(*m_options.durationSeconds * 1000));
    }

    m_clock.start();
    m_driver.run(text);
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
    // The time the frame is handed to the port; it reaches the card once the bytes queued
    // before it have left.
    const QString line =
        cli::frameLine(m_clock.nsecsElapsed() / 1e6, frame->card, frame->servo, frame->position);
    m_printed.add(line);
    cli::printOut(line + u'\n');
}

void LinePlayer::onSignal(int signal)
{
    switch (m_phase) {
    case Phase::Running:
        if (signal == SIGINT) {
            // STOP: the line under way finishes, its waits included.
            m_phase = Phase::Stopping;
            m_driver.stop();
            if (const auto remaining = remainingWaitMs())
                cli::printError(cli::stopAtEndOfWaitMessage(*remaining));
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

std::optional<qint64> LinePlayer::remainingWaitMs() const
{
    return std::nullopt;
}

void LinePlayer::endRun()
{
    if (m_phase == Phase::Draining || m_phase == Phase::Done)
        return;
    m_phase = Phase::Draining;
    m_driver.stop();
    const qint64 now = m_clock.elapsed();
    m_drainDeadline = now + cli::drainLimitMs(m_line.bytesWaiting());
    m_lastWaiting = -1;
    m_lastProgress = now;
    // Checked from the event loop, which also lets the port write what it holds.
    m_drainTimer.start(0);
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
    }
    QCoreApplication::exit(m_exitCode);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    g_defaultHandler = qInstallMessageHandler(quietAudio);
    const auto parsed = cli::parseRunOptions(
        // Decoded as file names are, so that a name that is no UTF-8 still opens.
        storage::commandLineArguments(argc, argv).mid(1));
    if (const auto* error = std::get_if<cli::UsageError>(&parsed))
        return cli::reportUsageError(cli::kRunProgram, *error);
    const cli::RunOptions& options = std::get<cli::RunOptions>(parsed);
    if (options.request == cli::Request::Help)
        return cli::printOut(cli::runHelpText()) ? 0 : kFailed;
    if (options.request == cli::Request::Version)
        return cli::printOut(cli::versionText(cli::kRunProgram) + u'\n') ? 0 : kFailed;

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
        const QString name = cli::programDisplayName(options.program);
        for (const checks::Diagnostic& d : checks::checkProgram(loaded.text, check))
            cli::printError(QStringLiteral("%1:%2: %3 : %4")
                                .arg(name)
                                .arg(d.line)
                                .arg(checks::severityText(d.severity), d.message));
    }
    // "simulation" is the simulated card on the machine's clock, any other name a serial port.
    link::SwitchingLine line;
    if (!line.open(options.port)) {
        cli::printError(QStringLiteral("Erreur : ") + line.statusText());
        return kFailed;
    }
    const int status = LinePlayer(line, options).play(loaded.text);
    line.close();
    return status;
}
