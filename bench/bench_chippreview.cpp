// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing "Aperçu de la puce" for a 10-minute show: one paint of the chart, whole and zoomed
// in, for a dense program (a frame every 16.5 ms on the chip) and a typical one.
#include "app/chippreview.h"
#include "checks/pctimeline.h"
#include "checks/servotracks.h"
#include "compiler/chiptimeline.h"
#include "compiler/codegenerator.h"
#include "runner/runsettings.h"

#include <algorithm>
#include <cstdio>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <vector>

namespace {

using namespace movaldo;

QString denseShow()
{
    QString p = QStringLiteral("START:\r\n");
    for (int i = 0; i < 180; ++i)
        p += QStringLiteral(" %1  %2  %3\r\n").arg(i % 8).arg((i / 8) % 8).arg(4 + i);
    return p + QStringLiteral("GOTO START\r\nEND\r\n");
}

QString typicalShow()
{
    QString p = QStringLiteral("START:\r\n");
    for (int i = 0; i < 40; ++i)
        p += QStringLiteral(" %1  %2  %3\r\nDELAYMS %4\r\n")
                 .arg(i % 4)
                 .arg(i % 8)
                 .arg(4 + 6 * i)
                 .arg(50 + 5 * i);
    return p + QStringLiteral("GOTO START\r\nEND\r\n");
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    constexpr double kTenMinutesMs = 600e3;
    for (const auto& [name, text] :
         {std::pair{"dense", denseShow()}, std::pair{"typique", typicalShow()}}) {
        const compiler::ChipTimeline chip = compiler::chipTimeline(
            compiler::GenerateCode(text), true, qint64(kTenMinutesMs) * 1000);
        runner::FixedRunSettings settings;
        const checks::PcTimeline pc =
            checks::pcTimeline(text, settings, QLocale::c(), kTenMinutesMs);
        std::vector<checks::TimedPosition> chipFrames;
        for (const compiler::ChipFrame& f : chip.frames)
            chipFrames.push_back({double(f.startCycle) / 1000, f.card(), f.servo(), f.position()});
        std::vector<checks::TimedPosition> pcFrames;
        for (const checks::PcFrame& f : pc.frames)
            pcFrames.push_back({f.ms, f.card, f.servo, f.position});
        app::ChipChart chart;
        chart.resize(1200, 900);
        chart.setTracks(checks::servoTracks(pcFrames), checks::servoTracks(chipFrames),
                        kTenMinutesMs);
        chart.resize(1200, std::max(900, chart.minimumHeight()));
        QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
        for (const auto& [view, from, to] :
             {std::tuple{"tout", 0.0, kTenMinutesMs}, std::tuple{"10 s", 300e3, 310e3}}) {
            chart.setView(from, to);
            std::vector<double> ms;
            for (int run = 0; run < 30; ++run) {
                QElapsedTimer timer;
                timer.start();
                chart.render(&image);
                ms.push_back(double(timer.nsecsElapsed()) / 1e6);
            }
            std::sort(ms.begin(), ms.end());
            std::printf("aperçu %s, 10 minutes (%zu trames puce, %zu trames PC, %d voies), vue "
                        "%s : peinture médiane %.2f ms, max %.2f ms\n",
                        name, chip.frames.size(), pc.frames.size(), chart.laneCount(), view,
                        ms[ms.size() / 2], ms.back());
        }
    }
    return 0;
}
