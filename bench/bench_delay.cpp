// SPDX-License-Identifier: GPL-3.0-or-later
// Delay accuracy: for waits of 1 to 1000 ms, the median and 99th percentile of the time
// beyond the request, and the CPU time the process uses per second of waiting.
#include "runner/delaytimer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// Measures waits one after another, driven by the timer's own signal: each completion records its
// overshoot, then starts the next wait, or prints the series and moves to the next one. The
// lambdas share the state held in main, which stays valid because the event loop runs inside main.
// CPU and wall time are taken over a whole series.
double cpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Series {
    int ms;
    int count;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    // Long waits get fewer samples to keep the run short: the requested waits total 35 s, 20 of
    // them for the last series.
    const std::vector<Series> series{{1, 500}, {5, 300}, {10, 300}, {100, 100}, {1000, 20}};
    movaldo::runner::DelayTimer delay;
    QElapsedTimer clock;
    std::vector<double> overshoot;
    std::size_t current = 0;
    int done = 0;
    double cpuStart = 0;
    QElapsedTimer wall;

    std::printf("Delay(tm), %s\n", "précision du temps d'attente et CPU pendant l'attente");
    std::printf("%8s %8s %12s %12s %12s %14s\n", "tm (ms)", "mesures", "médiane (ms)", "p99 (ms)",
                "max (ms)", "CPU (% cœur)");
    // The clock starts before the timer, so the cost of the start call counts as overshoot.
    const auto startOne = [&] {
        clock.start();
        delay.start(series[current].ms);
    };
    const auto startSeries = [&] {
        overshoot.clear();
        done = 0;
        cpuStart = cpuSeconds();
        wall.start();
        startOne();
    };
    QObject::connect(&delay, &movaldo::runner::DelayTimer::done, &application, [&] {
        // The clock is read before any other work. A wait that ended early would give a negative
        // value.
        overshoot.push_back(double(clock.nsecsElapsed()) / 1e6 - series[current].ms);
        if (++done < series[current].count) {
            startOne();
            return;
        }
        // Both readings come before the sort and the printing, which are therefore not charged to
        // the series.
        const double cpu = cpuSeconds() - cpuStart;
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        std::sort(overshoot.begin(), overshoot.end());
        const auto at = [&](double q) {
            // With 20 samples, 0.99 gives index 19, so p99 equals the maximum; with 500 it gives
            // 495. The bound keeps q = 1 inside the vector.
            return overshoot[std::min(overshoot.size() - 1, std::size_t(q * overshoot.size()))];
        };
        std::printf("%8d %8d %12.3f %12.3f %12.3f %14.3f\n", series[current].ms,
                    series[current].count, at(0.5), at(0.99), overshoot.back(),
                    100.0 * cpu / seconds);
        std::fflush(stdout);
        // The return after quit() matters: startSeries() would otherwise index past the last
        // series.
        if (++current == series.size()) {
            QCoreApplication::quit();
            return;
        }
        startSeries();
    });
    startSeries();
    return application.exec();
}
