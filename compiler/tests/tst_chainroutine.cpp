// SPDX-License-Identifier: GPL-3.0-or-later
// The chain routine on an emulated core: a chain sends the frames its lines send as plain
// one-member groups, each a fixed number of cycles from where the group puts it, whatever the
// data; it keeps to its registers and its stack, and fits where it sits.
#include "compiler/chainroutine.h"
#include "compiler/picemulator.h"
#include "compiler/picinstructions.h"
#include "compiler/ramproutine.h"

#include <QRandomGenerator>
#include <QTest>
#include <set>

using namespace movaldo::compiler;

namespace {

struct Line {
    int steps = 1;  // 1-255
    int target = 4; // 4-255
};

constexpr int kTable = 0x240;
constexpr int kAddress = 13; // card 1, servo 5

PicEmulator loaded(std::uint8_t fill, int start)
{
    const RampRoutine& ramp = rampRoutine();
    const ChainRoutine& chain = chainRoutine();
    PicEmulator chip;
    chip.load(kRampHeadStart, ramp.head);
    chip.load(ramp.tailStart, ramp.tail);
    chip.load(chain.start, chain.words);
    for (int r = 0x20; r < 0x60; ++r)
        chip.ram[std::size_t(r)] = fill;
    const int block = kRampBlocks[2];
    chip.ram[std::size_t(block + kBlockAddress)] = kAddress;
    chip.ram[std::size_t(block + kBlockPosition)] = std::uint8_t(start);
    chip.ram[std::size_t(block + kBlockSign)] = 0;
    return chip;
}

// The chain's words run from its GOTO: the table at kTable, the code going on after it.
PicEmulator runChain(const std::vector<Line>& lines, std::uint8_t fill, int start)
{
    PicEmulator chip = loaded(fill, start);
    std::vector<std::uint16_t> table;
    for (const Line& l : lines)
        table.insert(table.end(),
                     {encode(kRetlw, chainStepsWord(l.steps)), encode(kRetlw, l.target)});
    table.push_back(encode(kRetlw, 0));
    chip.load(kTable, table);
    chip.ram[kChainTableLow] = kTable & 0xFF;
    chip.ram[kChainTableHigh] = kTable >> 8;
    chip.jump(chainRoutine().entry, kRampBlocks[2]);
    if (chip.pc != kTable + int(table.size()))
        chip.fault = true;
    return chip;
}

// The same lines as one-member groups, each written as the code generator writes one:
// MOVLW, MOVWF, MOVLW, CALL group; MOVLW, MOVWF, MOVLW, CALL last.
PicEmulator runGroups(const std::vector<Line>& lines, std::uint8_t fill, int start,
                      std::vector<std::int64_t>& lineStarts)
{
    const RampRoutine& ramp = rampRoutine();
    PicEmulator chip = loaded(fill, start);
    for (const Line& l : lines) {
        lineStarts.push_back(chip.cycles);
        const int negN = 65536 - l.steps;
        chip.ram[kRampNegLow] = std::uint8_t(negN & 0xFF);
        chip.cycles += 3;
        chip.call(ramp.groupEntry, negN >> 8);
        chip.ram[kRampTarget] = std::uint8_t(l.target);
        chip.cycles += 3;
        chip.call(ramp.lastEntry, kRampBlocks[2]);
    }
    lineStarts.push_back(chip.cycles);
    return chip;
}

std::vector<Line> randomLines(QRandomGenerator& random, int count, int maxSteps)
{
    std::vector<Line> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back({1 + int(random.bounded(maxSteps)), 4 + int(random.bounded(252))});
    return lines;
}

// How much later a chain's frames come than its groups': a line's first frame, its later
// ones (step 1 is shorter, to make up for the cost of reading the line), and the code after
// the chain.
constexpr std::int64_t kFirstFrameDelay = 36;
constexpr std::int64_t kLaterFrameDelay = 6;
constexpr std::int64_t kExitDelay = 33;

} // namespace

class TestChainRoutine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void playsAsItsGroups_data();
    void playsAsItsGroups();
    void timingDoesNotDependOnTheData();
    void keepsToItsRegistersAndStack();
    void fitsItsPlace();
};

void TestChainRoutine::playsAsItsGroups_data()
{
    QTest::addColumn<std::vector<Line>>("lines");
    QTest::addColumn<int>("start"); // 0 = unknown
    QTest::newRow("two lines up and down") << std::vector<Line>{{6, 200}, {6, 100}} << 100;
    QTest::newRow("one step each") << std::vector<Line>{{1, 10}, {1, 250}, {1, 10}} << 128;
    QTest::newRow("n = 255 then 1") << std::vector<Line>{{255, 4}, {1, 255}, {255, 4}} << 255;
    QTest::newRow("unknown start") << std::vector<Line>{{3, 90}, {4, 180}} << 0;
    QTest::newRow("no move, then a distance smaller than n")
        << std::vector<Line>{{5, 90}, {50, 93}} << 90;
    QRandomGenerator random(20270104);
    QTest::newRow("a jaw: 40 lines of 1 to 12 steps")
        << randomLines(random, 40, 12) << 4 + int(random.bounded(252));
}

// The same frames as the groups, byte for byte, each a fixed few cycles later, and the code
// after the chain too: nothing adds up along the chain.
void TestChainRoutine::playsAsItsGroups()
{
    QFETCH(std::vector<Line>, lines);
    QFETCH(int, start);
    for (const std::uint8_t fill : {std::uint8_t(0), std::uint8_t(0xA7)}) {
        const PicEmulator chain = runChain(lines, fill, start);
        std::vector<std::int64_t> lineStarts;
        const PicEmulator groups = runGroups(lines, fill, start, lineStarts);
        QVERIFY(!chain.fault);
        QVERIFY(!groups.fault);
        QCOMPARE(chain.frames.size(), groups.frames.size());
        // The groups' first word begins at cycle 0, the chain's GOTO after 5 words.
        constexpr std::int64_t kSetUp = 5;
        std::size_t i = 0;
        for (std::size_t l = 0; l < lines.size(); ++l) {
            for (int s = 0; s < lines[l].steps; ++s, ++i) {
                const EmulatedFrame& c = chain.frames[i];
                const EmulatedFrame& g = groups.frames[i];
                QCOMPARE(c.address, g.address);
                QCOMPARE(c.position, g.position);
                QCOMPARE(c.callCycle + kSetUp - g.callCycle,
                         s == 0 ? kFirstFrameDelay : kLaterFrameDelay);
                QCOMPARE(c.tableWord, kTable + 2 * int(l) + 1);
            }
        }
        QCOMPARE(chain.cycles + kSetUp - groups.cycles, kExitDelay);
        const int block = kRampBlocks[2];
        QCOMPARE(chain.ram[std::size_t(block + kBlockPosition)],
                 groups.ram[std::size_t(block + kBlockPosition)]);
        QCOMPARE(chain.ram[std::size_t(block + kBlockSign)],
                 groups.ram[std::size_t(block + kBlockSign)]);
    }
}

void TestChainRoutine::timingDoesNotDependOnTheData()
{
    const ChainTiming& t = chainRoutine().timing;
    QRandomGenerator random(20270105);
    for (int trial = 0; trial < 100; ++trial) {
        const std::vector<Line> lines =
            randomLines(random, 1 + int(random.bounded(6)), trial < 50 ? 4 : 255);
        const int start = random.bounded(4) == 0 ? 0 : 4 + int(random.bounded(252));
        const PicEmulator chip = runChain(lines, std::uint8_t(random.bounded(256)), start);
        QVERIFY(!chip.fault);
        std::int64_t at = t.entryToFirstFrame;
        std::size_t i = 0;
        for (std::size_t l = 0; l < lines.size(); ++l) {
            const int n = lines[l].steps;
            for (int s = 1; s <= n; ++s, ++i) {
                QCOMPARE(chip.frames[i].callCycle, at);
                if (s < n)
                    at += s == 1 ? t.firstStep : t.step;
                else if (l + 1 < lines.size())
                    at += n == 1 ? t.lineToLineFirstStep : t.lineToLine;
                else
                    at += n == 1 ? t.lastToExitFirstStep : t.lastToExit;
            }
        }
        QCOMPARE(chip.cycles, at);
    }
}

void TestChainRoutine::keepsToItsRegistersAndStack()
{
    std::set<int> own = {kRampNegLow,     kRampNegHigh,    kRampListEnd,    kRampListWalk,
                         kRampStepsLow,   kRampStepsHigh,  kRampTemp,       kRampDivisorComplement,
                         kRampRemainder,  kRampCount,      kRampPad,        kRampTarget,
                         kChainBlock,     kChainTableLow,  kChainTableHigh, kPositionRegister,
                         kStatusRegister, kPclathRegister, kFsrRegister};
    for (int o = 0; o < kRampBlockSize; ++o)
        own.insert(kRampBlocks[2] + o);
    const PicEmulator chip = runChain({{3, 200}, {1, 20}, {2, 90}}, 0x5A, 100);
    QVERIFY(!chip.fault);
    for (int r = 0x20; r < 0x60; ++r) {
        if (!own.contains(r))
            QVERIFY2(chip.ram[std::size_t(r)] == 0x5A, qPrintable(QString::number(r, 16)));
        QVERIFY2(!own.contains(r) || !firmwareUsesRegister(r) || r == kPositionRegister,
                 qPrintable(QString::number(r, 16)));
    }
    // Entered by GOTO: the ramp routine's steps and the frame routine, nothing more.
    QCOMPARE(chip.maxDepth, kChainStackUse);
}

void TestChainRoutine::fitsItsPlace()
{
    const ChainRoutine& c = chainRoutine();
    QCOMPARE(c.start + int(c.words.size()), rampRoutine().tailStart);
    for (const std::uint16_t word : c.words)
        QVERIFY(decode(word));
    const ChainTiming& t = c.timing;
    QVERIFY(t.firstStep > 0);
    qInfo("chain routine: %d words from 0x%X, entry 0x%X", int(c.words.size()), c.start, c.entry);
    qInfo("timing: entry to first frame %d, step 1 %d, steps %d, line to line %d (%d after one "
          "step), last frame to the code after %d (%d)",
          t.entryToFirstFrame, t.firstStep, t.step, t.lineToLine, t.lineToLineFirstStep,
          t.lastToExit, t.lastToExitFirstStep);
}

QTEST_APPLESS_MAIN(TestChainRoutine)
#include "tst_chainroutine.moc"
