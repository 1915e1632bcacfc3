// SPDX-License-Identifier: GPL-3.0-or-later
// The chip timeline against the chip: for a corpus of programs, both output polarities, every
// frame's bytes and start cycle as gpsim shows them on GP0; and the opcode table as gpdasm
// reads its words.
#include "compiler/chiptimeline.h"
#include "compiler/crc.h"
#include "compiler/firmware.h"
#include "compiler/heximage.h"
#include "compiler/picinstructions.h"
#include "firmwaresim.h"
#include "runner/interpreter.h"
#include "runner/runsettings.h"
#include "testing/testfiles.h"
#include "testing/testhelpers.h"

#include <future>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace movaldo::compiler;
using namespace movaldo::compiler::testing;

namespace {

QString program(const QStringList& lines)
{
    return movaldo::testing::crlfLines(lines);
}

struct Case {
    // The name becomes part of the key of the case's runs and of its test row, so two cases must
    // not share one.
    QString name;
    QStringList lines;
    qint64 cycles = 0; // chip time simulated
};

// A chain of `depth` procedures, with `inner` in the deepest in place of a further CALL. With
// depth 2, P1 calls P2, P2 runs `inner` and sends 2 2 2, then P1 sends 1 1 1: the frame after each
// CALL shows that the return came to the right place. START adds the first CALL, so `inner` runs
// with `depth` return addresses on the stack.
QStringList nested(int depth, const QString& inner)
{
    QStringList lines{"START:", " 1  0  50", "CALL P1", "GOTO START"};
    for (int i = 1; i <= depth; ++i) {
        lines << QStringLiteral("P%1:").arg(i);
        lines << (i < depth ? QStringLiteral("CALL P%1").arg(i + 1) : inner);
        lines << QStringLiteral(" %1  %1  %1").arg(i) << "RETURN";
    }
    lines << "END";
    return lines;
}

// One servo's RAMP lines in turn: A, A, A (a nodding head), then A, B, A and A, A, B, B, which
// make [A, B], [A], [A], [A, B], [B]; every group follows the one before at once.
const QStringList kServoAgain{"START:",
                              " 0  1  100",
                              " 0  2  200",
                              "RAMP 0 1 160 300",
                              "RAMP 0 1 80 450",
                              "RAMP 0 1 120 200",
                              "RAMP 0 1 150 200",
                              "RAMP 0 2 100 200",
                              "RAMP 0 1 100 100",
                              "RAMP 0 1 130 100",
                              "RAMP 0 1 90 200",
                              "RAMP 0 2 150 200",
                              "RAMP 0 2 180 100",
                              " 0  3  10",
                              "FOREVER:",
                              "GOTO FOREVER",
                              "END"};

std::vector<Case> corpus()
{
    std::vector<Case> cases;
    cases.push_back({"servo loop", {"START:", " 0  1  128", "GOTO START", "END"}, 250000});
    cases.push_back(
        {"procedures and delays",
         {"START:", " 2  5  130", "DELAYMS 100", " 2  5  60", "DELAYSEC 3", "CALL PROC1",
          "FOREVER:", "GOTO FOREVER", "PROC1:", " 3  0  200", "DELAYMS 250", "RETURN", "END"},
         4500000});
    cases.push_back({"DELAYMS values that wrap",
                     {"START:", " 1  1  10", "DELAYMS 300", " 1  1  20", "DELAYMS 0", " 1  1  30",
                      "DELAYMS 255", "GOTO START", "END"},
                     1600000});
    cases.push_back({"DELAYSEC 257 is 1",
                     {"START:", " 0  0  100", "DELAYSEC 257", " 0  0  200", "GOTO START", "END"},
                     2800000});
    cases.push_back({"bytes as the words hold them",
                     {"START:", " 0  1  2", " 3  9  300", " 9  9  9", " 7  7  0", " 0  0  255",
                      "GOTO START", "END"},
                     200000});
    cases.push_back({"eight stack levels", nested(5, " 5  6  7"), 400000});
    QStringList pages{"START:", " 0  0  4", "GOTO LAST"};
    for (int i = 0; i < 70; ++i)
        pages << " 5  5  5";
    pages << "MID:"
          << " 4  4  44"
          << "RETURN";
    for (int i = 0; i < 117; ++i)
        pages << " 6  6  6";
    pages << "LAST:"
          << " 7  7  250"
          << "CALL MID"
          << "DELAYMS 1"
          << "GOTO START"
          << "END";
    cases.push_back({"jumps across pages up to 0x3FE", pages, 160000});
    // RAMP groups: the routine's frames and their cycles, and the starts it keeps.
    cases.push_back({"ramp up and down in a loop",
                     {"START:", " 0  1  20", "RAMP 0 1 200 200", "DOWN:", "RAMP 0 1 20 100",
                      "GOTO START", "END"},
                     800000});
    cases.push_back({"a distance smaller than the steps, a ramp shorter than a step",
                     {"START:", " 0  2  100", "RAMP 0 2 103 300", "DELAYMS 1", "RAMP 0 2 90 5",
                      "DELAYMS 10", " 0  2  0", "FOREVER:", "GOTO FOREVER", "END"},
                     450000});
    cases.push_back({"groups of 2 and 4, starts unknown then known from the pass before",
                     {"START:", " 1  0  50", " 1  1  200", " 1  2  0", "RAMP 1 0 200 300",
                      "RAMP 1 1 50 300", "FOUR:", "RAMP 1 0 100 200", "RAMP 1 1 100 200",
                      "RAMP 1 2 150 200", "RAMP 1 3 60 100", "GOTO START", "END"},
                     1500000});
    cases.push_back({"a ramp under two CALLs",
                     {"START:", " 0  0  10", "CALL P1", "GOTO START", "P1:", "CALL P2", "RETURN",
                      "P2:", "RAMP 0 0 250 100", "RETURN", "END"},
                     400000});
    cases.push_back({"one servo's RAMP lines in turn", kServoAgain, 1800000});
    cases.push_back({"more than 256 steps",
                     {"START:", " 0  3  4", "RAMP 0 3 255 4300", "FOREVER:", "GOTO FOREVER", "END"},
                     4500000});
    // Chains: one servo's RAMP lines read from a table, starts kept from line to line.
    cases.push_back({"a chain in a loop whose passes start from different positions",
                     {"START:", " 0  1  100", "LOOP:", "RAMP 0 1 200 100", "RAMP 0 1 50 200",
                      "RAMP 0 1 120 20", " 0  2  10", "GOTO LOOP", "END"},
                     900000});
    cases.push_back({"a chain in a CALLed procedure, four CALLs deep",
                     {"START:",
                      " 0  2  60",
                      "CALL P1",
                      " 0  3  10",
                      "GOTO START",
                      "P1:",
                      "CALL P2",
                      "RETURN",
                      "P2:",
                      "CALL P3",
                      "RETURN",
                      "P3:",
                      "CALL P4",
                      "RETURN",
                      "P4:",
                      "RAMP 0 2 200 50",
                      "RAMP 0 2 100 30",
                      "RAMP 0 2 150 10",
                      "RETURN",
                      "END"},
                     450000});
    cases.push_back({"a line of more than 255 steps inside a chain, an unknown start",
                     {"START:", "RAMP 0 3 100 50", "RAMP 0 3 200 40", "RAMP 0 3 255 4300",
                      "RAMP 0 3 10 50", "RAMP 0 3 60 30", "FOREVER:", "GOTO FOREVER", "END"},
                     4800000});
    QStringList page{"START:", " 0  4  100"};
    for (int i = 0; i < 140; ++i)
        page << QStringLiteral("RAMP 0 4 %1 %2").arg(4 + (i * 37) % 252).arg(i % 3 == 0 ? 40 : 10);
    page << "FOREVER:"
         << "GOTO FOREVER"
         << "END";
    cases.push_back({"a chain whose table crosses a page of 256 words", page, 3300000});
    // The anomalies: gpsim agrees up to the stop; what comes after is not foretold.
    cases.push_back({"past END", {"START:", " 0  1  100", " 0  2  100", "END"}, 120000});
    cases.push_back(
        {"RETURN with no CALL", {"START:", " 0  1  100", "DELAYMS 2", "RETURN", "END"}, 120000});
    cases.push_back({"stack overflow", nested(6, " 5  6  7"), 150000});
    // Code to the last word of its room: the chip runs on into the ramp routine, or into the
    // calibration word.
    cases.push_back({"a RAMP program that fills the chip",
                     fullChipProgram({"START:", " 0  1  20", "RAMP 0 1 200 100", " 0  2  100"}),
                     300000});
    cases.push_back({"a RAMP chain program that fills the chip",
                     fullChipProgram({"START:", " 0  1  20", "RAMP 0 1 200 100", "RAMP 0 1 50 50"}),
                     300000});
    cases.push_back(
        {"a program that fills the chip", fullChipProgram({"START:", " 0  1  100"}), 120000});
    cases.push_back(
        {"silent loop after the frames",
         {"START:", " 0  1  100", "DELAYMS 1", " 0  2  100", "FOREVER:", "GOTO FOREVER", "END"},
         200000});
    return cases;
}

QString key(const QString& name, bool sortieInversee, bool fillRam);

struct ChipRun {
    QString error;
    std::vector<SerialByte> bytes;
    std::vector<PinEdge> pins;
    qint64 cycles = 0;
};

// Programs with pins and the inputs' script that gpsim plays as stimuli.
struct PinCase {
    QString name;
    QStringList lines;
    std::vector<ChipInputChange> inputs;
    qint64 cycles = 0;
};

std::vector<PinCase> pinCorpus()
{
    std::vector<PinCase> cases;
    // A visitor on GP3 (its sensor at rest high, as its pull-up holds it): a bounce shorter than
    // the debounce, then a step that stays; the sound module's trigger on GP2 (active low), a lamp
    // on GP4 through frames and a RAMP chain.
    cases.push_back({"a visitor starts the show",
                     {"X", "START:", "ATTENDRE GP3 0", "IMPULSION GP2 0 3", " 0  1  100",
                      "SORTIE GP4 1", "RAMP 0 1 200 3", "RAMP 0 1 90 2", " 0  2  50",
                      "SORTIE GP4 0", "ATTENDRE GP3 1", "GOTO START", "END"},
                     {{3, 0, 30001}, {3, 1, 40000}, {3, 0, 45037}, {3, 1, 300011}, {3, 0, 370099}},
                     600000});
    // SI in a loop: GP5 chooses the show; GP1, left to its pull-up, reads 1 throughout.
    cases.push_back({"a show chosen by SI in a loop",
                     {"X", "START:", "SI GP5 0 GOTO B", "SI GP1 0 GOTO B", " 0  1  50",
                      "SORTIE GP2 1", "GOTO START", "B:", " 0  1  200", "SORTIE GP2 0",
                      "IMPULSION GP4 1 1", "GOTO START", "END"},
                     {{5, 0, 50000}, {5, 1, 90017}},
                     200000});
    return cases;
}

// The stimuli of a script: a pin it changes is driven from power-up at the rest level, then
// as the script says; GP3, which has no weak pull-up, is held high as the board's pull-up
// holds it; the others are left to their weak pull-ups.
std::vector<PinStimulus> stimuli(const std::vector<ChipInputChange>& inputs)
{
    std::vector<PinStimulus> result;
    for (int pin = 1; pin < 6; ++pin) {
        std::vector<PinStimulus> own{{pin, 0, kInputRestLevel == 1}};
        for (const ChipInputChange& c : inputs) {
            if (c.pin == pin)
                own.push_back({c.pin, c.cycle, c.level == 1});
        }
        if (own.size() > 1 || pin == 3)
            result.insert(result.end(), own.begin(), own.end());
    }
    return result;
}

QString pinKey(const QString& name, bool sortieInversee, bool fillRam)
{
    return QStringLiteral("pins: ") + key(name, sortieInversee, fillRam);
}

// A frame must be whole within the simulated time: its last stop bit sampled.
constexpr qint64 kFrameTail = 3 * kByteCycles + 4000;

// A real chip's RAM holds anything at power-up: each case also runs with none of it 0.
QString key(const QString& name, bool sortieInversee, bool fillRam)
{
    // Both initTestCase() and framesAsOnGp0_data() build their names here: the test finds its run
    // by the row's tag, so the two must agree to the letter.
    return name +
           (sortieInversee ? QStringLiteral(", Sortie Zarvane")
                           : QStringLiteral(", Sortie RS232 PC")) +
           (fillRam ? QStringLiteral(", RAM filled") : QString());
}

QString image(const QStringList& lines, bool sortieInversee)
{
    // The other choices keep their defaults. framesAsOnGp0() generates the code again from the
    // same lines, so the timeline and the chip are given the same program.
    HexChoices choices;
    choices.sortieInversee = sortieInversee;
    return BuildHexImage(GenerateCode(program(lines)).records, choices);
}

// Frames are compared as text, so a failure shows the cycle and the four bytes side by side.
QString frameText(qint64 start, const std::array<int, 4>& bytes)
{
    return QStringLiteral("%1: %2 %3 %4 %5")
        .arg(start)
        .arg(bytes[0])
        .arg(bytes[1])
        .arg(bytes[2])
        .arg(bytes[3]);
}

} // namespace

class TestChipSim : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void framesAsOnGp0_data();
    void framesAsOnGp0();
    void servoAgainPlaysAsOnThePc();
    void pinsAsInGpsim_data();
    void pinsAsInGpsim();
    void tableAsGpdasmReadsIt_data();
    void tableAsGpdasmReadsIt();

private:
    // Filled by initTestCase(), which Qt Test calls once before the test functions, and only read
    // after that.
    std::map<QString, ChipRun> m_runs;
};

// gpsim takes a second or two for each run: run them all at once, a few at a time.
void TestChipSim::initTestCase()
{
    struct Job {
        QString key;
        QString image;
        qint64 cycles;
        bool idleHigh;
        bool fillRam;
        std::vector<PinStimulus> inputs;
    };
    std::vector<Job> jobs;
    for (const PinCase& c : pinCorpus()) {
        for (const bool sortieInversee : {true, false}) {
            for (const bool fillRam : {false, true})
                jobs.push_back({pinKey(c.name, sortieInversee, fillRam),
                                image(c.lines, sortieInversee), c.cycles, sortieInversee, fillRam,
                                stimuli(c.inputs)});
        }
    }
    for (const Case& c : corpus()) {
        for (const bool sortieInversee : {true, false}) {
            for (const bool fillRam : {false, true})
                jobs.push_back({key(c.name, sortieInversee, fillRam),
                                image(c.lines, sortieInversee),
                                c.cycles,
                                sortieInversee,
                                fillRam,
                                {}});
        }
    }
    constexpr std::size_t kParallel = 6;
    for (std::size_t first = 0; first < jobs.size(); first += kParallel) {
        std::vector<std::future<ChipRun>> running;
        for (std::size_t i = first; i < std::min(jobs.size(), first + kParallel); ++i) {
            const Job job = jobs[i];
            running.push_back(std::async(std::launch::async, [job] {
                ChipRun run;
                const Simulation simulation =
                    simulate(job.image, job.cycles, job.idleHigh, job.fillRam, job.inputs);
                run.error = simulation.error;
                run.cycles = simulation.cycles;
                run.pins = simulation.pins;
                if (run.error.isEmpty()) {
                    const SerialDecode decode = decodeWrites(simulation, job.idleHigh);
                    run.error = decode.error;
                    run.bytes = decode.bytes;
                }
                return run;
            }));
        }
        for (std::size_t i = 0; i < running.size(); ++i)
            m_runs[jobs[first + i].key] = running[i].get();
    }
}

void TestChipSim::framesAsOnGp0_data()
{
    // There is no column for the filled RAM: it is part of the tag that selects the run, and the
    // prediction must be the same with and without it.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("sortieInversee");
    for (const Case& c : corpus()) {
        for (const bool sortieInversee : {true, false}) {
            for (const bool fillRam : {false, true})
                QTest::newRow(qPrintable(key(c.name, sortieInversee, fillRam)))
                    << c.lines << sortieInversee;
        }
    }
}

void TestChipSim::framesAsOnGp0()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, sortieInversee);
    const ChipRun& run = m_runs.at(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY2(run.error.isEmpty(), qPrintable(run.error));

    // The horizon ends before the simulation does by the length of a frame's tail, so a frame
    // predicted just before it has been decoded in full.
    const ChipTimeline timeline =
        chipTimeline(GenerateCode(program(lines)), sortieInversee, run.cycles - kFrameTail);
    // What gpsim shows before the timeline's end (its horizon, or the stop it cannot see past).
    const qint64 until =
        timeline.stop.kind == ChipStopKind::Horizon ? timeline.horizonCycles : timeline.stop.cycle;
    QStringList onGp0;
    QStringList spacing;
    // A frame is four bytes, and an incomplete one at the end is left out: of 10 bytes, those from
    // 0 and 4 are read, as 8 + 4 exceeds 10. A frame that starts at `until` or later is not
    // compared.
    for (std::size_t i = 0; i + 4 <= run.bytes.size() && run.bytes[i].startCycle < until; i += 4) {
        std::array<int, 4> bytes{};
        for (std::size_t j = 0; j < 4; ++j) {
            bytes[j] = run.bytes[i + j].value;
            // Within a frame the bytes follow without a gap, start bit to start bit, exact to the
            // cycle.
            if (j > 0 &&
                run.bytes[i + j].startCycle - run.bytes[i + j - 1].startCycle != kByteCycles)
                spacing << QString::number(run.bytes[i + j].startCycle);
            // Only the very first byte may lack an edge. Later ones follow a stop bit, which
            // leaves the line idle, so their start bit has to change it.
            if ((i > 0 || j > 0) && !run.bytes[i + j].edge)
                spacing << QStringLiteral("no edge at %1").arg(run.bytes[i + j].startCycle);
        }
        onGp0 << frameText(run.bytes[i].startCycle, bytes);
    }
    QStringList predicted;
    for (const ChipFrame& f : timeline.frames)
        predicted << frameText(f.startCycle, {f.bytes[0], f.bytes[1], f.bytes[2], f.bytes[3]});
    // Two empty lists would compare as equal, so both sides must hold something; front() below
    // needs that as well.
    QVERIFY(!predicted.isEmpty());
    QVERIFY(!run.bytes.empty());
    QCOMPARE(onGp0.join(u'\n'), predicted.join(u'\n'));
    QVERIFY2(spacing.isEmpty(), qPrintable(spacing.join(u' ')));
    QCOMPARE(!run.bytes.front().edge, timeline.firstStartBitWithoutEdge());
    // The loop above ignores what comes after `until`. Comparing the count of all decoded bytes
    // catches a frame sent after the stop.
    if (timeline.stop.kind == ChipStopKind::SilentLoop) // nothing ever comes after it
        QCOMPARE(run.bytes.size(), 4 * timeline.frames.size());
}

// A program that moves one servo twice in what used to be one group: on GP0, the PC's frames
// in the PC's order, and each group lasting what it lasts on the PC.
void TestChipSim::servoAgainPlaysAsOnThePc()
{
    // The PC's frames and when each goes, in thirds of a ms from the first.
    struct PcFrame {
        QString text;
        qint64 thirds = 0;
        bool groupStart = false;
    };
    std::vector<PcFrame> pc;
    movaldo::runner::Interpreter interpreter(movaldo::runner::buildRunTables(program(kServoAgain)),
                                             QLocale::c());
    movaldo::runner::FixedRunSettings settings;
    settings.beep = false;
    qint64 now = 0;
    qint64 groupStart = 0;
    for (int i = 0; i < 2000 && pc.size() < 102; ++i) {
        using Kind = movaldo::runner::RunAction::Kind;
        const movaldo::runner::RunAction a = interpreter.next(settings);
        if (a.groupStart)
            groupStart = now;
        if (a.kind == Kind::Frame)
            pc.push_back({QStringLiteral("%1 %2 %3").arg(a.card).arg(a.servo).arg(a.position), now,
                          a.groupStart});
        else if (a.kind == Kind::Wait)
            now = a.groupThirds >= 0 ? std::max(now, groupStart + a.groupThirds) : now + a.ms * 3;
    }
    // 2 servo lines, 99 steps of one or two frames, the line after the last group.
    QCOMPARE(pc.size(), std::size_t(102));
    for (const bool sortieInversee : {true, false}) {
        const ChipRun& run =
            m_runs.at(key(QStringLiteral("one servo's RAMP lines in turn"), sortieInversee, true));
        QVERIFY2(run.error.isEmpty(), qPrintable(run.error));
        QCOMPARE(run.bytes.size(), 4 * pc.size());
        std::optional<std::size_t> previous;
        for (std::size_t f = 0; f < pc.size(); ++f) {
            const SerialByte* b = &run.bytes[4 * f];
            QCOMPARE(QStringLiteral("%1 %2 %3").arg(b[1].value).arg(b[2].value).arg(b[3].value),
                     pc[f].text);
            if (!pc[f].groupStart && f + 1 != pc.size())
                continue;
            // From one group's first frame to the next one's (or to the line after the last).
            if (previous) {
                const double pcMs = double(pc[f].thirds - pc[*previous].thirds) / 3;
                const double chipMs =
                    double(b[0].startCycle - run.bytes[4 * *previous].startCycle) / 1000;
                QVERIFY2(std::abs(chipMs - pcMs) <= pcMs / 100,
                         qPrintable(QStringLiteral("frame %1: %2 ms on the PC, %3 on the chip")
                                        .arg(f)
                                        .arg(pcMs)
                                        .arg(chipMs)));
            }
            previous = f;
        }
    }
}

void TestChipSim::pinsAsInGpsim_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("sortieInversee");
    QTest::addColumn<std::vector<ChipInputChange>>("inputs");
    for (const PinCase& c : pinCorpus()) {
        for (const bool sortieInversee : {true, false}) {
            for (const bool fillRam : {false, true})
                QTest::newRow(qPrintable(pinKey(c.name, sortieInversee, fillRam)))
                    << c.lines << sortieInversee << c.inputs;
        }
    }
}

// Pins driven by stimuli: the frames (the first after each ATTENDRE among them) and every
// output's edges at the cycles the timeline gives; each output at its rest level from power-up.
void TestChipSim::pinsAsInGpsim()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, sortieInversee);
    QFETCH(std::vector<ChipInputChange>, inputs);
    const ChipRun& run = m_runs.at(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY2(run.error.isEmpty(), qPrintable(run.error));

    const GeneratedCode code = GenerateCode(program(lines));
    QVERIFY(code.diagnostics.empty());
    const ChipTimeline timeline =
        chipTimeline(code, sortieInversee, run.cycles - kFrameTail, false, inputs);
    // The show ends on an ATTENDRE that no change satisfies, or goes on to the horizon.
    QVERIFY(timeline.stop.kind == ChipStopKind::Horizon ||
            timeline.stop.kind == ChipStopKind::Waiting);
    QStringList onGp0;
    for (std::size_t i = 0;
         i + 4 <= run.bytes.size() && run.bytes[i].startCycle < timeline.horizonCycles; i += 4)
        onGp0 << frameText(run.bytes[i].startCycle,
                           {run.bytes[i].value, run.bytes[i + 1].value, run.bytes[i + 2].value,
                            run.bytes[i + 3].value});
    QStringList predicted;
    for (const ChipFrame& f : timeline.frames)
        predicted << frameText(f.startCycle, {f.bytes[0], f.bytes[1], f.bytes[2], f.bytes[3]});
    QVERIFY(predicted.size() > 3);
    QCOMPARE(onGp0.join(u'\n'), predicted.join(u'\n'));

    QStringList edges;
    for (const PinEdge& e : run.pins) {
        if (e.fromInput) {
            QCOMPARE(int(e.high), code.pinRestLevel[std::size_t(e.pin)]);
            QVERIFY(e.cycle < 100);
        } else if (e.cycle < timeline.horizonCycles) {
            edges << QStringLiteral("%1: GP%2 = %3").arg(e.cycle).arg(e.pin).arg(int(e.high));
        }
    }
    QStringList predictedEdges;
    for (const ChipPinEvent& e : timeline.pinEvents)
        predictedEdges << QStringLiteral("%1: GP%2 = %3").arg(e.cycle).arg(e.pin).arg(e.level);
    QVERIFY(predictedEdges.size() >= 4);
    QCOMPARE(edges.join(u'\n'), predictedEdges.join(u'\n'));
}

void TestChipSim::tableAsGpdasmReadsIt_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("operand");
    for (int i = 0; i < int(kPicInstructions.size()); ++i) {
        const QString name =
            QString::fromLatin1(kPicInstructions[std::size_t(i)]->name.data(),
                                qsizetype(kPicInstructions[std::size_t(i)]->name.size()));
        // Two operands for each instruction: 0x12 is small, and 0x3FE has more bits than an
        // eight-bit field can hold.
        QTest::newRow(qPrintable(name + QStringLiteral(" small"))) << i << 0x12;
        QTest::newRow(qPrintable(name + QStringLiteral(" large"))) << i << 0x3FE;
    }
}

// One word of each instruction at 0x100, as gpdasm lists it: the same name and operand.
void TestChipSim::tableAsGpdasmReadsIt()
{
    QFETCH(int, index);
    QFETCH(int, operand);
    const PicInstruction& instruction = *kPicInstructions[std::size_t(index)];
    const std::uint16_t word = encode(instruction, operand);
    // The pointers are compared: the word must lead back to this very table entry, not just to one
    // with the same name.
    QCOMPARE(decode(word), &instruction);
    // Two data bytes at byte address 0x0200, which is word 0x100, with the low byte first.
    const QString record = FinishRecord(QStringLiteral(":02020000") + hexDigits(word & 0xFF, 2) +
                                        hexDigits(word >> 8, 2));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("word.hex"));
    QVERIFY(movaldo::testing::writeBytes(
        path, (record + QStringLiteral("\r\n:00000001FF\r\n")).toLatin1()));
    QString error;
    const QString listing = disassembly(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The captures are the word, the name and up to two operands. MultilineOption lets ^ and $
    // match at the ends of one line in the listing.
    static const QRegularExpression row(
        QStringLiteral(
            "^0100:\\s+([0-9a-f]{4})\\s+(\\w+)(?:[ \\t]+0x([0-9a-f]+)(?:,\\s*0x([0-9a-f]+))?)?"
            "[ \\t]*$"),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = row.match(listing);
    QVERIFY2(m.hasMatch(), qPrintable(listing));
    QCOMPARE(m.captured(1).toInt(nullptr, 16), int(word));
    QCOMPARE(m.captured(2).toUpper().toLatin1(),
             QByteArray(instruction.name.data(), qsizetype(instruction.name.size())));
    // gpdasm writes a register and its destination or bit as two operands.
    const int value = operandOf(instruction, word);
    // The expected operand is read back from the word, not taken from the test row, since a field
    // may be too narrow for the row's value.
    switch (instruction.operand) {
    case PicOperand::None:
        QVERIFY(!m.hasCaptured(3));
        break;
    case PicOperand::FileDest:
    case PicOperand::FileBit:
        // The register is the low seven bits and the rest is the destination or bit number: 0x3FE
        // in a ten-bit operand is register 0x7E, bit 7.
        QCOMPARE(m.captured(3).toInt(nullptr, 16), value & 0x7F);
        QCOMPARE(m.captured(4).toInt(nullptr, 16), value >> 7);
        break;
    default:
        QCOMPARE(m.captured(3).toInt(nullptr, 16), value);
        QVERIFY(!m.hasCaptured(4));
        break;
    }
}

QTEST_GUILESS_MAIN(TestChipSim)
#include "tst_chipsim.moc"
