// SPDX-License-Identifier: GPL-3.0-or-later
// Ten minutes of show in virtual time, as the preview plays it: the same driver and
// interpreter as RUN, against the simulated 2400-baud line. Wall time and frames computed a
// second, for a dense show (frames back to back, the line always busy), a typical one and a
// show of RAMP groups (the one bench_chip plays on the chip).
#include "bench/rampshow.h"
#include "link/frame.h"
#include "link/simulatedline.h"
#include "runner/virtualrun.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace movaldo;
using namespace std::chrono_literals;

namespace {

struct Show {
    const char* name;
    QString program;
};

QString denseShow()
{
    // Eight servos of two cards swept with no wait: the line paces every frame.
    QString text = QStringLiteral("START:\r\n");
    for (int position = 4; position < 255; position += 10)
        for (int servo = 0; servo < 8; ++servo)
            text += QStringLiteral(" %1  %2  %3\r\n").arg(servo % 2).arg(servo).arg(position);
    return text + QStringLiteral("GOTO START\r\n");
}

QString typicalShow()
{
    // A few servos moved, then a pause, with a procedure for a repeated gesture.
    return QStringLiteral("START:\r\n 0  1  100\r\n 0  2  150\r\nDELAYMS 300\r\nCALL WAVE\r\n"
                          " 0  1  200\r\nDELAYMS 500\r\n 1  4  60\r\n 1  5  180\r\nDELAYSEC 1\r\n"
                          "CALL WAVE\r\nGOTO START\r\nWAVE:\r\n 2  0  40\r\nDELAYMS 120\r\n"
                          " 2  0  220\r\nDELAYMS 120\r\n 2  0  128\r\nRETURN\r\n");
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const Show shows[] = {
        {"dense", denseShow()}, {"typical", typicalShow()}, {"ramps", bench::rampShow()}};
    std::printf("Aperçu en temps virtuel (--simulate), 10 minutes de spectacle\n");
    std::printf("%-8s %10s %12s %14s %12s %14s\n", "show", "trames", "mur (ms)", "trames/s calc",
                "fin (s)", "ralenti (x)");
    for (const Show& show : shows) {
        for (int repeat = 0; repeat < 3; ++repeat) {
            runner::FixedRunSettings settings;
            settings.beep = true; // silent, 100 ms of virtual time at each START:
            runner::VirtualRun run(settings, QLocale::c());
            link::SimulatedLine line(run.clock());
            line.open(link::kSimulationDevice);
            run.driver().setLineBacklog([&line] { return line.bytesWaiting(); });
            run.setLine([&line](int card, int servo, int position, common::Time) {
                line.poll(); // the cards take what has reached them, as the preview shows it
                line.write(link::commandFrame(card, servo, position)->bytes);
                return std::optional(line.lineModel().idleAt());
            });
            qint64 arrivals = 0;
            run.setFrameHandler(
                [&arrivals](const runner::TimedFrame& f) { arrivals += f.arrival ? 1 : 0; });
            QElapsedTimer wall;
            wall.start();
            const runner::VirtualRunResult result = run.run(show.program, 600s);
            line.poll();
            const double slowdown = run.driver().saturation().slowdown();
            const double ms = double(wall.nsecsElapsed()) / 1e6;
            std::printf("%-8s %10lld %12.1f %14.0f %12.1f %14.2f\n", show.name,
                        static_cast<long long>(result.frameCount), ms,
                        double(result.frameCount) / (ms / 1000), result.time.count() / 1e9,
                        slowdown);
        }
    }
    std::printf("Cible : 100 ms au plus pour 10 minutes de spectacle.\n");
    return 0;
}
