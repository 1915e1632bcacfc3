// SPDX-License-Identifier: GPL-3.0-or-later
// Typing in a 2,000-line program with the findings window and the chip preview open: how long
// the window is blocked (each key, and the longest stall of its event loop), and how long
// after the last key the list and the preview describe the text again; then the checks and
// the preview alone, as the worker makes them.
#include "app/chippreview.h"
#include "app/compilelauncher.h"
#include "app/compilewindow.h"
#include "app/mainwindow.h"
#include "app/previewdata.h"
#include "app/programfindings.h"
#include "app/programview.h"
#include "app/runwiring.h"
#include "checks/programchecks.h"
#include "runner/rundriver.h"
#include "testing/nestedprocedures.h"
#include "testing/windowfixture.h"
#include "ui_form1.h"

#include <algorithm>
#include <cstdio>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <vector>

namespace {

using movaldo::app::MainWindow;

enum class Shape { Show, Dense, Nested, Unknown };

// 2,000 lines: a show of servo lines, waits and ramps in a loop with one line RUN passes over;
// servo lines back to back, paced by the line alone; or procedures nested to the chip's stack
// depth with a GOTO in the innermost, which the analyses give up on; or lines RUN passes over,
// a finding each.
QString program(Shape shape)
{
    if (shape == Shape::Unknown) {
        QString p = QStringLiteral("START:\r\n");
        for (int i = 1; i < 1999; ++i)
            p += QStringLiteral("delayms %1\r\n").arg(i);
        return p + QStringLiteral("END\r\n");
    }
    if (shape == Shape::Nested) {
        movaldo::testing::NestedProcedures nested;
        nested.gotoInside = true;
        nested.callsPerLevel = 285;
        return movaldo::testing::nestedProcedures(nested);
    }
    const bool dense = shape == Shape::Dense;
    QString p = QStringLiteral("START:\r\ndelayms 5\r\n");
    int lines = 2;
    for (int i = 0; lines < 1998; ++i) {
        if (dense) {
            p += QStringLiteral(" %1  %2  %3\r\n").arg(i % 8).arg((i / 8) % 8).arg(4 + i % 250);
            ++lines;
            continue;
        }
        p += QStringLiteral(" %1  %2  %3\r\nDELAYMS 20\r\nRAMP %1 %4 %5 300\r\nDELAYMS 10\r\n")
                 .arg(i % 4)
                 .arg(i % 8)
                 .arg(20 + i % 200)
                 .arg((i + 1) % 8)
                 .arg(30 + (i * 7) % 200);
        lines += 4;
    }
    return p + QStringLiteral("GOTO START\r\nEND\r\n");
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double maximum(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// The longest gap between the ticks of a 1 ms timer while it runs: a frozen window.
struct StallWatch {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
    QTimer tick;
    StallWatch()
    {
        clock.start();
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, &tick, [this] {
            const qint64 now = clock.nsecsElapsed();
            worst = std::max(worst, now - last);
            last = now;
        });
    }
    void start()
    {
        last = clock.nsecsElapsed();
        tick.start();
    }
    double stop()
    {
        tick.stop();
        const double ms = double(std::max(worst, clock.nsecsElapsed() - last)) / 1e6;
        worst = 0;
        return ms;
    }
};

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

namespace {

void measure(Shape shape)
{
    const QString text = program(shape);

    movaldo::testing::WindowFixture fixture;
    MainWindow& main = *fixture.start(movaldo::testing::WindowFixture::Options().withoutBeep());
    main.show();
    main.programView().setText(text);
    QTest::mouseClick(main.ui().Command8, Qt::LeftButton);
    QTest::mouseClick(main.ui().Command9, Qt::LeftButton);
    while (main.runWiring().driver().isRunning())
        spin(10);
    QTest::mouseClick(main.ui().Command14, Qt::LeftButton);
    movaldo::app::CompileWindow& compile = *main.compileLauncher().window();
    compile.Command1_Click();
    compile.ChipPreview_Click();
    movaldo::app::ProgramFindings& findings = main.findings();
    while (findings.isMaking())
        spin(10);

    // Bursts of keys 60 ms apart at the end of the first line, then a pause until both are
    // made again.
    constexpr int kBursts = 20;
    constexpr int kKeys = 5;
    std::vector<double> keyMs;
    std::vector<double> stallMs;
    std::vector<double> catchUpMs;
    QPlainTextEdit* box = main.ui().Text1;
    box->setFocus();
    StallWatch watch;
    for (int burst = 0; burst < kBursts; ++burst) {
        QTextCursor cursor = box->textCursor();
        cursor.setPosition(6);
        box->setTextCursor(cursor);
        QElapsedTimer since;
        for (int k = 0; k < kKeys; ++k) {
            QElapsedTimer key;
            key.start();
            QTest::keyClick(box, burst % 2 ? Qt::Key_Backspace : Qt::Key_X);
            keyMs.push_back(double(key.nsecsElapsed()) / 1e6);
            watch.start();
            spin(60);
            stallMs.push_back(watch.stop());
            since.start();
        }
        // The last key was typed `since` ago, 60 ms of it spent waiting above.
        watch.start();
        while (findings.isMaking() || findings.describedText() != main.programView().text())
            spin(1);
        stallMs.push_back(watch.stop());
        catchUpMs.push_back(double(since.nsecsElapsed()) / 1e6 + 60);
    }

    // The worker's part, on the same text: the checks, then the preview.
    std::vector<double> checksMs;
    std::vector<double> previewMs;
    const movaldo::checks::CheckOptions options = findings.currentOptions();
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        const auto found = movaldo::checks::checkProgram(text, options);
        checksMs.push_back(double(t.nsecsElapsed()) / 1e6);
        t.start();
        const movaldo::app::PreviewData data =
            movaldo::app::makePreviewData(text, options.choices, options.servos, found);
        previewMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }

    std::printf("typing in a %lld-line program (%s), findings window and chip preview open\n",
                static_cast<long long>(text.count(QStringLiteral("\r\n"))),
                shape == Shape::Show     ? "show of servo lines, waits and ramps"
                : shape == Shape::Dense  ? "servo lines back to back"
                : shape == Shape::Nested ? "nested procedures, GOTO inside"
                                         : "a finding on each line");
    std::printf("key handled:          median %6.2f ms, max %6.2f ms (%d keys)\n", median(keyMs),
                maximum(keyMs), kBursts * kKeys);
    std::printf("longest stall:        median %6.2f ms, max %6.2f ms (1 ms timer, per wait)\n",
                median(stallMs), maximum(stallMs));
    std::printf("both made again:      median %6.1f ms, max %6.1f ms after the last key\n",
                median(catchUpMs), maximum(catchUpMs));
    std::printf("worker, checks:       median %6.1f ms\n", median(checksMs));
    std::printf("worker, preview:      median %6.1f ms\n", median(previewMs));
    std::printf("(the remake waits %d ms after the last change)\n",
                movaldo::app::ProgramFindings::kDebounceMs);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    for (const Shape shape : {Shape::Show, Shape::Dense, Shape::Nested, Shape::Unknown})
        measure(shape);
    return 0;
}
