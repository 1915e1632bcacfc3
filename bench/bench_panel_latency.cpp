// SPDX-License-Identifier: GPL-3.0-or-later
// Latency from a slider change on the real window to the 4 bytes readable at the far end
// of a pseudo-terminal: median and 99th percentile over 1000 changes.
#include "app/mainwindow.h"
#include "testing/pseudoterminal.h"
#include "testing/windowfixture.h"
#include "ui_form1.h"

#include <algorithm>
#include <cstdio>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <vector>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    movaldo::testing::WindowFixture fixture;
    movaldo::app::MainWindow& window =
        *fixture.start(movaldo::testing::WindowFixture::Options().withPty());
    movaldo::testing::PseudoTerminal& pty = fixture.pty();
    if (!window.line().isOpen()) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(pty.deviceName()));
        return 0;
    }
    QScrollBar* slider = window.ui().HScroll1_0;
    slider->setValue(100); // the servo is on from here: one frame per change
    pty.readPumping(8, 2000);

    constexpr int kChanges = 1000;
    std::vector<double> microseconds;
    microseconds.reserve(kChanges);
    for (int i = 0; i < kChanges; ++i) {
        QElapsedTimer timer;
        timer.start();
        slider->setValue(i % 2 ? 101 : 102);
        // QSerialPort writes from its notifier: let the event loop run until the bytes arrive.
        const QByteArray bytes = pty.readPumping(4, 2000);
        const qint64 ns = timer.nsecsElapsed();
        if (bytes.size() != 4) {
            std::fprintf(stderr, "frame %d: %lld bytes\n", i, static_cast<long long>(bytes.size()));
            return 0;
        }
        microseconds.push_back(double(ns) / 1000.0);
    }
    std::sort(microseconds.begin(), microseconds.end());
    const double median = microseconds[kChanges / 2];
    const double p99 = microseconds[kChanges * 99 / 100];
    std::printf("slider change -> 4 bytes at the pty master, %d changes\n", kChanges);
    std::printf("  median %.3f ms   p99 %.3f ms   max %.3f ms\n", median / 1000.0, p99 / 1000.0,
                microseconds.back() / 1000.0);
    return 0;
}
