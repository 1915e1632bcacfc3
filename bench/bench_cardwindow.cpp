// SPDX-License-Identifier: GPL-3.0-or-later
// What the "Carte simulée" window costs: the time of one paint of the 64 servos, and during
// a dense run (the line kept busy for 3 s) the paints and refreshes per second and the CPU
// share of the whole process. Offscreen unless QT_QPA_PLATFORM says otherwise (xcb under Xvfb
// for a real window system).
#include "app/cardview.h"
#include "app/cardwindow.h"
#include "app/framelogmodel.h"
#include "link/frame.h"
#include "link/simulatedline.h"

#include <algorithm>
#include <cstdio>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <sys/resource.h>
#include <vector>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Lets the event loop run, asleep between events.
void runFor(qint64 ms)
{
    QEventLoop loop;
    QTimer::singleShot(int(ms), &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QWidget owner;
    owner.resize(540, 413);
    owner.show();
    movaldo::link::SimulatedLine line;
    line.open(movaldo::link::kSimulationDevice);
    movaldo::app::CardWindow window(line, QString(), &owner);
    window.show();
    QApplication::processEvents();

    // Every servo on, at spread positions, so that each paint draws 64 horns.
    QByteArray all;
    for (int card = 0; card < 8; ++card)
        for (int servo = 0; servo < 8; ++servo)
            all += movaldo::link::commandFrame(card, servo, 4 + (card * 8 + servo) * 3)->bytes;
    line.write(all);
    runFor(line.bytesWaiting() * 1000 / 240 + 200);

    constexpr int kPaints = 500;
    std::vector<double> ms;
    for (int i = 0; i < kPaints; ++i) {
        QElapsedTimer timer;
        timer.start();
        window.view().repaint();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("card window, %dx%d drawing: one paint of the 64 servos, %d paints\n",
                window.view().width(), window.view().height(), kPaints);
    std::printf("  median %.3f ms   p99 %.3f ms\n", ms[kPaints / 2], ms[kPaints * 99 / 100]);

    // The common case: two cards in use drawn large, each servo's position written beside it,
    // the six others as tiles.
    {
        movaldo::link::SimulatedLine two;
        two.open(movaldo::link::kSimulationDevice);
        movaldo::app::CardWindow large(two, QString(), &owner);
        large.show();
        QByteArray frames;
        for (const int card : {0, 2})
            for (int servo = 0; servo < 8; ++servo)
                frames += movaldo::link::commandFrame(card, servo, 10 + servo * 30)->bytes;
        two.write(frames);
        runFor(two.bytesWaiting() * 1000 / 240 + 200);
        large.resize(window.size()); // the first window's size, whatever room the screen left
        runFor(100);
        std::vector<double> largeMs;
        for (int i = 0; i < kPaints; ++i) {
            QElapsedTimer timer;
            timer.start();
            large.view().repaint();
            largeMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::sort(largeMs.begin(), largeMs.end());
        std::printf("two cards in use, %dx%d drawing (radius %.1f, positions %s): %d paints\n",
                    large.view().width(), large.view().height(), large.view().layout().radius,
                    large.view().layout().showsValues ? "shown" : "not shown", kPaints);
        std::printf("  median %.3f ms   p99 %.3f ms\n", largeMs[kPaints / 2],
                    largeMs[kPaints * 99 / 100]);
        large.hide();
    }

    // Dense run: a frame written whenever less than one frame waits, for 3 s; once with the
    // window shown, once hidden, so that the difference is what the window costs.
    int n = 0;
    QTimer writer;
    QObject::connect(&writer, &QTimer::timeout, &line, [&line, &n] {
        while (line.bytesWaiting() < 8) {
            line.write(movaldo::link::commandFrame(n % 8, (n / 8) % 8, 4 + (n * 7) % 252)->bytes);
            ++n;
        }
    });
    double shownCpu = 0;
    for (const bool shown : {true, false}) {
        window.setVisible(shown);
        const qint64 paintsBefore = window.view().paints();
        const int framesBefore = n;
        const double cpuBefore = cpuSeconds();
        writer.start(5);
        QElapsedTimer run;
        run.start();
        runFor(3000);
        writer.stop();
        const double seconds = double(run.nsecsElapsed()) / 1e9;
        const double cpu = 100.0 * (cpuSeconds() - cpuBefore) / seconds;
        const qint64 paints = window.view().paints() - paintsBefore;
        std::printf("dense run, window %s, %.1f s: %.1f frames/s written, %.1f paints/s, "
                    "CPU %.1f %% of one core (whole process)\n",
                    shown ? "shown" : "hidden", seconds, (n - framesBefore) / seconds,
                    double(paints) / seconds, cpu);
        if (shown)
            shownCpu = cpu;
        else
            std::printf("  the window's share: %.1f %% of one core (refresh every %d ms at "
                        "most)\n",
                        shownCpu - cpu, window.refreshInterval());
    }
    return 0;
}
