// SPDX-License-Identifier: GPL-3.0-or-later
// A program that asks the line for about 400 bytes a second when 2400 baud carry 240: ten
// minutes in virtual time on the simulated line, then a few seconds for real on a
// pseudo-terminal read at exactly 240 bytes a second. Frames written and delivered, the
// largest queue, and how much the run was slowed.
#include "link/frame.h"
#include "link/link.h"
#include "link/simulatedline.h"
#include "runner/virtualrun.h"
#include "testing/pacedreader.h"
#include "testing/pseudoterminal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

using namespace movaldo;
using namespace std::chrono_literals;

namespace {

// One pass sends two four-byte frames and waits 20 ms, so it asks for 8 / 0.020 = 400 bytes a
// second. The final GOTO makes it endless: only the time limit or a stop ends a run.
const QString kProgram = QStringLiteral("START:\r\n 0  1  100\r\nDELAYMS 10\r\n 0  1  200\r\n"
                                        "DELAYMS 10\r\nGOTO START\r\n");

// The line takes its time from the run's clock, so the 600 s pass as fast as they can be computed
// and no event loop is needed.
void virtualTenMinutes()
{
    // With the beep on, each START: would add 100 ms of virtual time: 8 bytes per 120 ms, about 67
    // a second, would no longer saturate the line.
    runner::FixedRunSettings settings;
    settings.beep = false;
    runner::VirtualRun run(settings, QLocale::c());
    link::SimulatedLine line(run.clock());
    line.open(link::kSimulationDevice);
    run.driver().setLineBacklog([&line] { return line.bytesWaiting(); });
    qint64 largest = 0;
    qint64 refused = 0;
    // The queue is measured before the write, so the largest figure leaves out the frame about to
    // join it. The returned time is when the line will have sent everything it holds.
    run.setLine([&](int card, int servo, int position, common::Time) {
        largest = std::max(largest, line.bytesWaiting());
        refused += line.write(link::commandFrame(card, servo, position)->bytes) ? 0 : 1;
        return std::optional(line.lineModel().idleAt());
    });
    run.setFrameHandler([](const runner::TimedFrame&) {});
    qint64 delivered = 0;
    QObject::connect(&line, &link::SimulatedLine::frameReceived, &line, [&] { ++delivered; });
    QElapsedTimer wall;
    wall.start();
    const runner::VirtualRunResult result = run.run(kProgram, 600s);
    // Takes in the bytes that reached the cards by the end of the run, so that they count as
    // delivered and not as still queued.
    line.poll();
    const runner::LineSaturation& s = run.driver().saturation();
    std::printf("virtuel, 600 s : %lld trames écrites, %lld livrées + %lld en file, %lld "
                "refusées ; file max %lld octets ; demande %.0f octets/s ; ralenti %.2f fois ; "
                "calcul %.1f ms\n",
                static_cast<long long>(result.frameCount), static_cast<long long>(delivered),
                static_cast<long long>(line.bytesWaiting() / 4), static_cast<long long>(refused),
                static_cast<long long>(largest), s.demandBytesPerSecond(), s.slowdown(),
                double(wall.nsecsElapsed()) / 1e6);
}

// Runs on the event loop in real time: the driver's signals feed the line while the paced reader
// empties the other end.
void realPty(int seconds)
{
    testing::PseudoTerminal pty;
    link::Link line;
    if (!line.open(pty.deviceName())) {
        std::printf("pty : %s\n", qPrintable(line.statusText()));
        return;
    }
    testing::PacedReader card(pty, 240);
    runner::FixedRunSettings settings;
    settings.beep = false;
    runner::RunDriver driver(settings);
    driver.setLocale(QLocale::c());
    driver.setLineBacklog([&line] { return line.bytesWaiting(); });
    qint64 written = 0;
    qint64 refused = 0;
    qint64 largest = 0;
    // Every requested frame adds to the written count, a refused one included.
    QObject::connect(&driver, &runner::RunDriver::frameRequested, &line, [&](int c, int s, int p) {
        largest = std::max(largest, line.bytesWaiting());
        refused += line.write(link::commandFrame(c, s, p)->bytes) ? 0 : 1;
        ++written;
    });
    int stuck = 0;
    // Connected after the line is open, so only failures during the show are counted.
    QObject::connect(&line, &link::Line::statusChanged, &line,
                     [&] { stuck += line.state() == link::Line::State::Failed; });
    driver.run(kProgram);
    QTimer::singleShot(seconds * 1000, &driver, [&driver] { driver.stop(); });
    // Stopping the driver is what leads to the quit, and so to the end of exec() below. With 480
    // bytes waiting, the quit comes after 2000 + 500 = 2500 ms.
    QObject::connect(&driver, &runner::RunDriver::runningChanged, &driver, [&line](bool running) {
        // Let the send buffer drain (up to 2.1 s of line), and a little more.
        if (!running)
            QTimer::singleShot(int(line.bytesWaiting() * 1000 / 240) + 500, qApp,
                               &QCoreApplication::quit);
    });
    QCoreApplication::exec();
    const runner::LineSaturation& s = driver.saturation();
    std::printf("pty lu à 240 octets/s, %d s : %lld trames écrites, %lld reçues, %lld refusées, "
                "%d fois bloqué ; file max %lld octets ; demande %.0f octets/s ; ralenti %.2f "
                "fois\n",
                seconds, static_cast<long long>(written), static_cast<long long>(card.count() / 4),
                static_cast<long long>(refused), stuck, static_cast<long long>(largest),
                s.demandBytesPerSecond(), s.slowdown());
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    std::printf("Ligne saturée : « 0 1 100 / DELAYMS 10 / 0 1 200 / DELAYMS 10 / GOTO START »\n");
    virtualTenMinutes();
    // An argument that is not a number gives 0, which stops the show as soon as the event loop
    // runs.
    realPty(argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10);
    return 0;
}
