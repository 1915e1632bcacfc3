// SPDX-License-Identifier: GPL-3.0-or-later
// RUN through the real main window on the simulated card, its "Carte simulée" window open:
// how much a DELAYMS wait between two frames overshoots, measured at the card (the time
// between the frames' arrivals, less the wait), median and 99th percentile; and the same
// with the card window hidden and with the bare driver, to tell the shares apart. Offscreen
// unless QT_QPA_PLATFORM says otherwise.
#include "app/cardwindow.h"
#include "app/cardwindowlauncher.h"
#include "app/mainwindow.h"
#include "app/programview.h"
#include "app/runwiring.h"
#include "link/frame.h"
#include "link/simulatedline.h"
#include "link/switchingline.h"
#include "runner/delaytimer.h"
#include "testing/windowfixture.h"
#include "ui_form1.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <vector>

using namespace movaldo;

namespace {

constexpr int kWaitMs = 20;
constexpr int kIntervals = 300;

QString program()
{
    // The show's lines, then a long tail the run never reaches, as a real text has.
    QString text =
        QStringLiteral("START:\r\n 0  1  100\r\nDELAYMS %1\r\n 0  1  200\r\nDELAYMS %1\r\n"
                       "GOTO START\r\n")
            .arg(kWaitMs);
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral(" %1  %2  %3\r\nDELAYMS 100\r\n").arg(i % 8).arg(i % 7).arg(i + 4);
    return text + QStringLiteral("END\r\n");
}

struct Figures {
    double median = 0;
    double p99 = 0;
    double max = 0;
};

Figures overshoots(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    if (ms.empty())
        return {};
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)], ms.back()};
}

// Runs the program in the window until kIntervals waits are measured at the card.
Figures measureWindow(app::MainWindow& window, link::SimulatedLine& card)
{
    std::vector<double> ms;
    common::Time last{-1};
    QEventLoop loop;
    auto connection = QObject::connect(
        &card, &link::SimulatedLine::frameReceived, &loop, [&](const card::ReceivedFrame& f) {
            if (last >= common::Time(0))
                ms.push_back(double((f.arrival - last).count()) / 1e6 - kWaitMs);
            last = f.arrival;
            if (ms.size() == kIntervals)
                loop.quit();
        });
    window.ui().Command8->click();
    loop.exec();
    QObject::disconnect(connection);

    window.ui().Command9->click();
    QEventLoop end;
    QTimer::singleShot(3 * kWaitMs, &end, &QEventLoop::quit);
    end.exec();
    return overshoots(ms);
}

Figures measureDriver(link::SimulatedLine& card)
{
    runner::FixedRunSettings settings;
    settings.beep = false;
    runner::RunDriver driver(settings);
    driver.setLocale(QLocale::c());
    QObject::connect(
        &driver, &runner::RunDriver::frameRequested, &card,
        [&card](int c, int s, int p) { card.write(link::commandFrame(c, s, p)->bytes); });
    std::vector<double> ms;
    common::Time last{-1};
    QEventLoop loop;
    QObject::connect(&card, &link::SimulatedLine::frameReceived, &loop,
                     [&](const card::ReceivedFrame& f) {
                         if (last >= common::Time(0))
                             ms.push_back(double((f.arrival - last).count()) / 1e6 - kWaitMs);
                         last = f.arrival;
                         if (ms.size() == kIntervals)
                             loop.quit();
                     });
    driver.run(program());
    loop.exec();
    return overshoots(ms);
}

// The cost of showing a running line, apart: the selection call, then the event processing
// that paints it; and the echo of a frame in LMess. A run makes the selection and the echo
// before its frame, and pays for their paint once its wait has begun.
void measureParts(app::MainWindow& window)
{
    std::vector<double> select;
    std::vector<double> paint;
    std::vector<double> echo;
    for (int i = 0; i < 400; ++i) {
        QElapsedTimer t;
        t.start();
        window.programView().setSelection(i % 2 ? 8 : 20, 12);
        select.push_back(double(t.nsecsElapsed()) / 1e6);
        t.start();
        QApplication::processEvents();
        paint.push_back(double(t.nsecsElapsed()) / 1e6);
        t.start();
        window.PutPositionServo(0, 1, i % 2 ? 100 : 200);
        QApplication::processEvents();
        echo.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    // The selection a run makes first after its wait: the process has slept for the wait,
    // and the same call costs more.
    std::vector<double> afterWait;
    for (int i = 0; i < 100; ++i) {
        QEventLoop wait;
        QTimer::singleShot(kWaitMs, Qt::PreciseTimer, &wait, &QEventLoop::quit);
        wait.exec();
        QElapsedTimer t;
        t.start();
        window.programView().setSelection(i % 2 ? 8 : 20, 12);
        afterWait.push_back(double(t.nsecsElapsed()) / 1e6);
        QApplication::processEvents();
    }
    const Figures s = overshoots(select);
    const Figures w = overshoots(afterWait);
    const Figures p = overshoots(paint);
    const Figures e = overshoots(echo);
    std::printf("  coût : sélection %.3f ms (%.3f ms juste après %d ms d'attente), puis son dessin "
                "%.3f ms ; écho d'une trame dessiné %.3f ms (médianes)\n",
                s.median, w.median, kWaitMs, p.median, e.median);
}

// One turn of the event loop, as a pump of the run takes it, with the windows of this
// process shown.
void measurePump()
{
    runner::DelayTimer timer;
    int n = 0;
    QElapsedTimer clock;
    QEventLoop loop;
    QObject::connect(&timer, &runner::DelayTimer::done, &loop, [&] {
        if (++n == 5000)
            loop.quit();
        else
            timer.start(0);
    });
    clock.start();
    timer.start(0);
    loop.exec();
    const double timerPump = double(clock.nsecsElapsed()) / 1e3 / n;
    n = 0;
    std::function<void()> next = [&] {
        if (++n == 5000)
            loop.quit();
        else
            QMetaObject::invokeMethod(&loop, next, Qt::QueuedConnection);
    };
    clock.start();
    QMetaObject::invokeMethod(&loop, next, Qt::QueuedConnection);
    loop.exec();
    std::printf("  un tour de boucle : %.1f µs par minuterie de 0 ms, %.1f µs par évènement "
                "posté\n",
                timerPump, double(clock.nsecsElapsed()) / 1e3 / n);
}

void print(const char* what, const Figures& f)
{
    std::printf("  %-44s médiane %6.3f ms   p99 %6.3f ms   max %6.3f ms\n", what, f.median, f.p99,
                f.max);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::WindowFixture fixture;
    app::MainWindow& window = *fixture.start(testing::WindowFixture::Options().withoutBeep());
    fixture.line().open(link::kSimulationDevice);
    link::SimulatedLine* card = fixture.line().simulation();
    window.programView().setText(program());
    QApplication::processEvents();

    std::printf("DELAYMS %d entre deux trames, dépassement mesuré à la carte (%d attentes, %s)\n",
                kWaitMs, kIntervals, qPrintable(QGuiApplication::platformName()));
    {
        app::CardWindow* cardWindow = window.cardWindows().window();
        const bool open = cardWindow && cardWindow->isVisible();
        print(open ? "fenêtre principale, « Carte simulée » ouverte"
                   : "fenêtre principale (« Carte simulée » absente)",
              measureWindow(window, *card));
        if (cardWindow) {
            cardWindow->hide();
            print("fenêtre principale, « Carte simulée » cachée", measureWindow(window, *card));
            cardWindow->show();
        }
    }
    measureParts(window);
    measurePump();
    link::SimulatedLine bare;
    bare.open(link::kSimulationDevice);
    print("pilote seul, sans fenêtre", measureDriver(bare));
    std::printf("Cible : 0,5 ms de médiane au plus par la fenêtre, la ligne en cours montrée.\n");
    return 0;
}
