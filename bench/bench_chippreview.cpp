// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing "Aperçu de la puce" for a 10-minute show: one paint of the chart, whole and zoomed
// in, for a dense program (a frame every 16.5 ms on the chip) and a typical one; then opening
// the window (both timelines, the PC's run on the virtual clock, the checks) for those and for
// the programs that cost the analyses most, with the peak memory so far. The sound lane and
// the pin lane are measured beside the same chart without them.
#include "app/chippreview.h"
#include "app/programsource.h"
#include "checks/pctimeline.h"
#include "checks/servotracks.h"
#include "compiler/chiptimeline.h"
#include "compiler/codegenerator.h"
#include "runner/runsettings.h"
#include "sound/envelope.h"
#include "testing/nestedprocedures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <sys/resource.h>
#include <vector>

namespace {

using namespace movaldo;

// One pass of the loop is 180 servo lines with no wait between them. The first two numbers walk
// through all 64 pairs of 0 to 7 before repeating, so the chart gets many lanes, and the third
// climbs from 4 to 183. For i = 70 the line is " 6  0  74": 70 % 8 = 6, (70 / 8) % 8 = 0, 4 + 70 =
// 74.
QString denseShow()
{
    QString p = QStringLiteral("START:\r\n");
    for (int i = 0; i < 180; ++i)
        p += QStringLiteral(" %1  %2  %3\r\n").arg(i % 8).arg((i / 8) % 8).arg(4 + i);
    return p + QStringLiteral("GOTO START\r\nEND\r\n");
}

// Sparse counterpart of denseShow. Since i % 8 also fixes i % 4, only eight pairs occur, from 0 0
// and 1 1 to 3 7, so few lanes are drawn. The third number runs from 4 to 238 and the waits from
// 50 to 245 ms, which adds up to 5.9 s of waiting in each pass of the loop.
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

// The least a ChipPreviewWindow needs as its program source: it hands back the text it was given,
// with no editor behind it.
class Source : public app::ProgramSource {
public:
    QString text;
    QString programText() const override { return text; }
    QString programFileName() const override { return QString(); }
};

// Ten minutes of a voice-like sound at 44.1 kHz: a tone whose level swells five times a second.
std::shared_ptr<const sound::Envelope> tenMinutesOfVoice()
{
    constexpr int kRate = 44100;
    sound::EnvelopeBuilder builder(kRate);
    // One second of samples, overwritten on each pass, so the 26,460,000 samples of the ten
    // minutes are never gathered in one vector here.
    std::vector<float> block(kRate);
    for (int second = 0; second < 600; ++second) {
        for (int i = 0; i < kRate; ++i) {
            // Time counts from the start of the sound, not of the block, so both sines run on
            // without a jump where one block meets the next.
            const double t = second + double(i) / kRate;
            // The absolute value folds the 2.5 Hz sine into five humps a second, each 0.2 s long,
            // over a 300 Hz tone. The factor 0.9 keeps samples within -0.9 to 0.9.
            block[std::size_t(i)] =
                float(0.9 * std::abs(std::sin(M_PI * 5 * t)) * std::sin(2 * M_PI * 300 * t));
        }
        builder.add(block);
    }
    return std::make_shared<const sound::Envelope>(builder.finish());
}

// Paints the chart 30 times in the view it already has, so callers set the view first. The image
// is reused between runs and should have the chart's size, and its allocation stays out of the
// timing.
double medianPaint(app::ChipChart& chart, QImage& image)
{
    std::vector<double> ms;
    for (int run = 0; run < 30; ++run) {
        QElapsedTimer timer;
        timer.start();
        chart.render(&image);
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    // With 30 sorted runs this is index 15, the upper of the two middle values. A slow first paint
    // or a single hiccup hardly moves it.
    return ms[ms.size() / 2];
}

// The highest resident memory of the whole process so far. It can only grow, so a figure printed
// for one program also carries whatever the earlier steps used at their worst.
double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes, so one division by 1024 yields megabytes. Other systems
    // may use another unit.
    return double(usage.ru_maxrss) / 1024;
}

} // namespace

int main(int argc, char* argv[])
{
    // Must exist before the first chart or preview window, as Qt refuses to build a widget without
    // an application object.
    QApplication application(argc, argv);
    constexpr double kTenMinutesMs = 600e3;
    for (const auto& [name, text] :
         {std::pair{"dense", denseShow()}, std::pair{"typique", typicalShow()}}) {
        // The limit here is in chip cycles, at 1000 to the millisecond: 600,000 ms becomes
        // 600,000,000 cycles.
        const compiler::ChipTimeline chip = compiler::chipTimeline(
            compiler::GenerateCode(text), true, qint64(kTenMinutesMs) * 1000);
        runner::FixedRunSettings settings;
        const checks::PcTimeline pc =
            checks::pcTimeline(text, settings, QLocale::c(), kTenMinutesMs);
        std::vector<checks::TimedPosition> chipFrames;
        // Puts the chip's frames on the PC's time scale, so both sets of tracks share one axis: a
        // frame starting at cycle 16,500 lands at 16.5 ms.
        for (const compiler::ChipFrame& f : chip.frames)
            chipFrames.push_back({double(f.startCycle) / 1000, f.card(), f.servo(), f.position()});
        std::vector<checks::TimedPosition> pcFrames;
        for (const checks::PcFrame& f : pc.frames)
            pcFrames.push_back({f.ms, f.card, f.servo, f.position});
        app::ChipChart chart;
        chart.resize(1200, 900);
        chart.setTracks(checks::servoTracks(pcFrames), checks::servoTracks(chipFrames),
                        kTenMinutesMs);
        // The minimum height is read after the tracks are set, then the chart grows to it if 900
        // pixels are too few. This makes the first measurement cover the full height of the chart.
        chart.resize(1200, std::max(900, chart.minimumHeight()));
        // Created after the last resize, so that its size matches the chart's and render() has
        // room for all of it.
        QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
        // The whole show squeezes at least 500 ms into each pixel column, while the 10 s view
        // taken from the middle spreads far fewer frames over the same width.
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
            // What a window shows of it at once: the lanes scroll, only the part in view is
            // painted.
            QImage shown(QSize(1200, 560), QImage::Format_ARGB32_Premultiplied);
            std::vector<double> inView;
            for (int run = 0; run < 30; ++run) {
                QElapsedTimer timer;
                timer.start();
                // The region limits painting to the top 560 rows of the chart, and the empty point
                // puts them at the image's top left corner.
                chart.render(&shown, QPoint(), QRegion(0, 0, 1200, 560));
                inView.push_back(double(timer.nsecsElapsed()) / 1e6);
            }
            std::sort(inView.begin(), inView.end());
            std::printf("aperçu %s, 10 minutes (%zu trames puce, %zu trames PC, %d voies, "
                        "%d pixels de haut), vue %s : peinture médiane %.2f ms, max %.2f ms ; "
                        "les 560 pixels du haut : médiane %.2f ms\n",
                        name, chip.frames.size(), pc.frames.size(), chart.laneCount(),
                        chart.height(), view, ms[ms.size() / 2], ms.back(),
                        inView[inView.size() / 2]);
        }
    }
    // The sound lane under the typical show's lanes: one 10-minute sound from its SON line, on
    // the PC's side and the chip's; the same chart without it beside.
    {
        const QString text = typicalShow();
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
        // Both sides name the same path, which is also the key in files, so they share one entry
        // and one envelope. The envelope is built in memory by tenMinutesOfVoice.
        app::SoundLaneData lane;
        lane.pc.push_back({100, 2, QStringLiteral("/voix.wav")});
        lane.chip.push_back({0, 2, QStringLiteral("/voix.wav")});
        lane.files[QStringLiteral("/voix.wav")] = {QStringLiteral("voix.wav"), tenMinutesOfVoice(),
                                                   std::nullopt};
        app::ChipChart with;
        app::ChipChart without;
        for (app::ChipChart* chart : {&with, &without}) {
            chart->resize(1200, 600);
            chart->setTracks(checks::servoTracks(pcFrames), checks::servoTracks(chipFrames),
                             kTenMinutesMs);
        }
        // The lane is moved into the chart and must not be used afterwards. This comes before
        // minimumHeight() is read below, so the height is asked of a chart that already has its
        // sounds.
        with.setSounds(std::move(lane));
        // Both charts take the height of the one with the lane. They then fill the same image and
        // paint the same number of pixels, so the difference in cost comes from the lane and not
        // from the size.
        for (app::ChipChart* chart : {&with, &without})
            chart->resize(1200, with.minimumHeight());
        QImage image(with.size(), QImage::Format_ARGB32_Premultiplied);
        for (const auto& [view, from, to] :
             {std::tuple{"tout", 0.0, kTenMinutesMs}, std::tuple{"10 s", 300e3, 310e3},
              std::tuple{"1 ms par pixel", 300e3, 301046.0}}) {
            // Index 0 is the chart with the lane and index 1 the one without, the order in which
            // the printf below reads them.
            double cost[2];
            for (int i = 0; i < 2; ++i) {
                app::ChipChart& chart = i == 0 ? with : without;
                chart.setView(from, to);
                cost[i] = medianPaint(chart, image);
            }
            std::printf("voie du son, spectacle typique, 10 minutes de son (%d voies de servo, "
                        "1200 x %d pixels), vue %s : peinture médiane %.2f ms avec la voie, "
                        "%.2f ms sans\n",
                        with.laneCount(), with.height(), view, cost[0], cost[1]);
        }
    }
    // The pin lane under the typical show's lanes: a visitor on GP3 every 2 s for 10 minutes,
    // a pulse on GP2 and a lamp on GP4 at each visit on both sides, a wait at the end.
    {
        const QString text = typicalShow();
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
        app::PinLaneData pins;
        pins.direction[2] = editor::PinDirection::Output;
        pins.direction[3] = editor::PinDirection::Input;
        pins.direction[4] = editor::PinDirection::Output;
        // GP2 rests at 1, so its pulse in the loop below goes down to 0 first and then back up to
        // 1.
        pins.restLevel[2] = 1;
        // 300 visits 2 s apart fill the ten minutes, with 2 input changes each and 4 output
        // changes on each side: the 600 and 2400 that the printed text states as fixed figures.
        // Change them together.
        for (qint64 visit = 0; visit < 300; ++visit) {
            const qint64 at = 2000 * visit + 500;
            pins.inputs.push_back({3, 0, at});
            pins.inputs.push_back({3, 1, at + 800});
            for (std::vector<app::PinLevelAt>* outputs : {&pins.pcOutputs, &pins.chipOutputs}) {
                // The chip's outputs trail the PC's by 0.93 ms. On the first visit, at 500 ms, the
                // PC's GP2 falls at 520 and the chip's at 520.93.
                const double late = outputs == &pins.chipOutputs ? 0.93 : 0;
                outputs->push_back({2, 0, double(at) + 20 + late});
                outputs->push_back({4, 1, double(at) + 20 + late});
                outputs->push_back({2, 1, double(at) + 120 + late});
                // The lamp goes out 1500 ms after the visit starts, before the next one at 2000
                // ms, so each list stays in time order. For the last visit, at 598,500 ms, that is
                // 600,000 ms on the PC, right at the end of the show.
                outputs->push_back({4, 0, double(at) + 1500 + late});
            }
        }
        pins.pcWait = app::PinLevelAt{3, 0, 599990};
        pins.chipWait = app::PinLevelAt{3, 0, 599980};
        app::ChipChart with;
        app::ChipChart without;
        for (app::ChipChart* chart : {&with, &without}) {
            chart->resize(1200, 600);
            chart->setTracks(checks::servoTracks(pcFrames), checks::servoTracks(chipFrames),
                             kTenMinutesMs);
        }
        // As with the sounds, the pins are moved in before the common height is read, so both
        // charts are compared at equal size.
        with.setPins(std::move(pins));
        for (app::ChipChart* chart : {&with, &without})
            chart->resize(1200, with.minimumHeight());
        QImage image(with.size(), QImage::Format_ARGB32_Premultiplied);
        for (const auto& [view, from, to] :
             {std::tuple{"tout", 0.0, kTenMinutesMs}, std::tuple{"10 s", 300e3, 310e3}}) {
            double cost[2];
            for (int i = 0; i < 2; ++i) {
                app::ChipChart& chart = i == 0 ? with : without;
                chart.setView(from, to);
                cost[i] = medianPaint(chart, image);
            }
            std::printf("voie des broches, spectacle typique, 10 minutes, 600 changements "
                        "d'entrée, 2400 de sortie (%d voies de servo, 3 broches, 1200 x %d "
                        "pixels), vue %s : peinture médiane %.2f ms avec la voie, %.2f ms sans\n",
                        with.laneCount(), with.height(), view, cost[0], cost[1]);
        }
    }
    testing::NestedProcedures withGoto;
    // Only this option differs from the defaults, so the last two programs of the loop below show
    // what the GOTO alone changes.
    withGoto.gotoInside = true;
    for (const auto& [name, text] :
         {std::pair{"dense", denseShow()}, std::pair{"typique", typicalShow()},
          std::pair{"procédures imbriquées", testing::nestedProcedures()},
          std::pair{"procédures imbriquées avec GOTO", testing::nestedProcedures(withGoto)}}) {
        // Declared before the window, which receives it by reference, so it is destroyed after it.
        Source source;
        source.text = text;
        QElapsedTimer timer;
        timer.start();
        // Only the constructor is timed: the window is never shown, so no painting is counted, and
        // it is destroyed after the figures are printed.
        const app::ChipPreviewWindow window(text, compiler::HexChoices(), source);
        std::printf("ouverture de l'aperçu, %s : %.1f ms, pic de mémoire du banc %.1f Mo\n", name,
                    double(timer.nsecsElapsed()) / 1e6, peakMegabytes());
    }
    return 0;
}
