// SPDX-License-Identifier: GPL-3.0-or-later
// The ramp routine on an emulated core: every frame it sends is the ramp's position of that
// step, each frame comes when its timing says whatever the data, it keeps to its registers,
// and it fits where it sits.
#include "compiler/picemulator.h"
#include "compiler/picinstructions.h"
#include "compiler/ramproutine.h"
#include "editor/rampline.h"

#include <QRandomGenerator>
#include <QTest>
#include <set>

using namespace movaldo::compiler;

namespace {

// Runs the ramp routine in an emulator and checks its frames, its timing, its register use and its
// size. A Member describes one servo of a group, and runGroup() sets up memory, makes the calls in
// their required order and returns the chip with its recorded frames, cycles and RAM. The tests
// then read that chip: positions are compared with the editor's own ramp calculation, and call
// cycles with the routine's published timing figures. Each run starts from a new emulator, so the
// tests share no state.
struct Member {
    int block = 0;   // index in kRampBlocks
    int start = 0;   // 0 = unknown
    int target = 0;  // 4-255
    int address = 0; // card * 8 + servo
};

// Loads the routine and the members' blocks (RAM filled with `fill` elsewhere), runs one
// group the way the generated words call it and returns the emulator afterwards.
PicEmulator runGroup(const std::vector<Member>& members, int steps, std::uint8_t fill)
{
    const RampRoutine& routine = rampRoutine();
    PicEmulator chip;
    // The routine lies in two separate pieces of program memory, and both must be loaded before
    // the first call.
    chip.load(kRampHeadStart, routine.head);
    chip.load(routine.tailStart, routine.tail);
    // The fill comes first, so that the blocks written below stand out from it. Any register that
    // should stay untouched can later be compared with the fill.
    for (int r = 0x20; r < 0x60; ++r)
        chip.ram[std::size_t(r)] = fill;
    for (const Member& m : members) {
        const int b = kRampBlocks[std::size_t(m.block)];
        // A start as a servo line leaves it: position, sign cleared.
        chip.ram[std::size_t(b + kBlockPosition)] = std::uint8_t(m.start);
        chip.ram[std::size_t(b + kBlockSign)] = 0;
        chip.ram[std::size_t(b + kBlockAddress)] = std::uint8_t(m.address);
    }
    // The step count is handed over as its 16-bit negative: 60 steps give 65476 = 0xFFC4, with C4
    // stored in kRampNegLow and FF passed with the group call.
    const int negN = 65536 - steps;
    chip.ram[kRampNegLow] = std::uint8_t(negN & 0xFF);
    chip.call(routine.groupEntry, negN >> 8);
    for (std::size_t i = 0; i < members.size(); ++i) {
        // The target register is shared by all members, so it must be set anew before each call.
        chip.ram[kRampTarget] = std::uint8_t(members[i].target);
        // The last member goes through its own entry, and a group of one uses only that one.
        // Writing i + 1 < size avoids subtracting from an unsigned size.
        chip.call(i + 1 < members.size() ? routine.memberEntry : routine.lastEntry,
                  kRampBlocks[std::size_t(members[i].block)]);
    }
    return chip;
}

} // namespace

class TestRampRoutine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void framesFollowTheRamp_data();
    void framesFollowTheRamp();
    void timingDoesNotDependOnTheData();
    void keepsToItsRegisters();
    void fitsItsPlace();
};

void TestRampRoutine::framesFollowTheRamp_data()
{
    QTest::addColumn<std::vector<Member>>("members");
    QTest::addColumn<int>("steps");
    QTest::newRow("up") << std::vector<Member>{{0, 20, 200, 5}} << 60;
    QTest::newRow("down") << std::vector<Member>{{0, 200, 20, 5}} << 60;
    // Three positions spread over 50 steps: most frames repeat the one before.
    QTest::newRow("distance smaller than the steps") << std::vector<Member>{{0, 100, 103, 1}} << 50;
    QTest::newRow("one step") << std::vector<Member>{{0, 4, 255, 1}} << 1;
    QTest::newRow("unknown start") << std::vector<Member>{{0, 0, 90, 1}} << 5;
    QTest::newRow("no move") << std::vector<Member>{{0, 90, 90, 1}} << 5;
    // This row and the next two cross the point where the step count outgrows one byte: the
    // negatives are 0xFF01, 0xFF00 and 0xFEFF, so the low byte passes through 0.
    QTest::newRow("n = 255") << std::vector<Member>{{0, 4, 255, 1}} << 255;
    QTest::newRow("n = 256") << std::vector<Member>{{0, 255, 4, 1}} << 256;
    QTest::newRow("n = 257") << std::vector<Member>{{0, 4, 255, 1}} << 257;
    QTest::newRow("longest") << std::vector<Member>{{0, 4, 255, 1}} << 3932;
    // The blocks are used in the order 2, 0, 3, 1, so the frames must follow the order of the
    // calls and not that of the blocks. Address 63 is card 7, servo 7.
    QTest::newRow("group of four")
        << std::vector<Member>{{2, 10, 250, 63}, {0, 250, 10, 0}, {3, 0, 128, 9}, {1, 128, 129, 17}}
        << 37;
}

void TestRampRoutine::framesFollowTheRamp()
{
    QFETCH(std::vector<Member>, members);
    QFETCH(int, steps);
    const PicEmulator chip = runGroup(members, steps, 0xA5);
    QVERIFY(!chip.fault);
    // The exact count is checked before the loop, which indexes the frames without further tests.
    QCOMPARE(chip.frames.size(), std::size_t(steps) * members.size());
    for (int step = 1; step <= steps; ++step) {
        for (std::size_t m = 0; m < members.size(); ++m) {
            // Frames come step by step, with all members in each step: in a group of four, member
            // 1 of step 2 is frame 1 x 4 + 1 = 5.
            const EmulatedFrame& f = chip.frames[std::size_t(step - 1) * members.size() + m];
            const Member& member = members[m];
            // A start of 0 means unknown, which rampPosition() takes as an empty optional.
            const std::optional<int> start =
                member.start ? std::optional(member.start) : std::nullopt;
            QCOMPARE(f.address, member.address);
            QCOMPARE(f.position, movaldo::editor::rampPosition(start, member.target, step, steps));
        }
    }
    // What the block keeps as the start of the next ramp: the target.
    for (const Member& m : members) {
        const int b = kRampBlocks[std::size_t(m.block)];
        // The block holds the position combined with its sign byte, so the two are put together by
        // XOR. With sign 0 the position is the plain value, as a servo line leaves it.
        QCOMPARE(chip.ram[std::size_t(b + kBlockPosition)] ^ chip.ram[std::size_t(b + kBlockSign)],
                 m.target);
    }
}

void TestRampRoutine::timingDoesNotDependOnTheData()
{
    const RampTiming& t = rampRoutine().timing;
    // The fixed seed gives the same trials on each run, so a failure can be repeated.
    QRandomGenerator random(20261225);
    for (int trial = 0; trial < 200; ++trial) {
        const int k = 1 + int(random.bounded(4));
        // The first hundred trials stay at 1 to 8 steps, so that the one-step case with its own
        // return time comes up often. The others go up to 400, past the one-byte limit.
        const int steps = 1 + int(random.bounded(trial < 100 ? 8 : 400));
        std::vector<Member> members;
        for (int m = 0; m < k; ++m) {
            // About one start in five is unknown; otherwise starts and targets lie from 4 to 255.
            // Values in braces are evaluated from left to right, which keeps the random sequence
            // the same for every compiler.
            members.push_back({m, random.bounded(5) == 0 ? 0 : 4 + int(random.bounded(252)),
                               4 + int(random.bounded(252)), int(random.bounded(64))});
        }
        const PicEmulator chip = runGroup(members, steps, std::uint8_t(random.bounded(256)));
        QVERIFY(!chip.fault);
        // The frames' CALLs as the timing lays them out from the first one.
        std::int64_t at = chip.frames.front().callCycle;
        std::size_t i = 0;
        for (int step = 1; step <= steps; ++step) {
            for (int m = 0; m < k; ++m, ++i) {
                QCOMPARE(chip.frames[i].callCycle, at);
                // The gap after the last member leads to the next step and has its own length. For
                // two members the gaps run memberFirstStep, stepEndFirstStep, member, stepEnd, and
                // then the last two repeat.
                const bool last = m == k - 1;
                if (step == 1)
                    at += last ? t.stepEndFirstStep : t.memberFirstStep;
                else
                    at += last ? t.stepEnd : t.member;
            }
        }
        // The time from the last frame's call to the routine's return, which the loop above
        // doesn't cover.
        QCOMPARE(chip.cycles - chip.frames.back().callCycle,
                 std::int64_t(steps == 1 ? t.lastFrameToReturnFirstStep : t.lastFrameToReturn));
    }
}

void TestRampRoutine::keepsToItsRegisters()
{
    // Whatever the routine may write: its own registers, the list and the blocks.
    std::set<int> own = {kRampNegLow,       kRampNegHigh,    kRampListEnd, kRampListWalk,
                         kRampStepsLow,     kRampStepsHigh,  kRampTemp,    kRampDivisorComplement,
                         kRampRemainder,    kRampCount,      kRampPad,     kRampTarget,
                         kPositionRegister, kStatusRegister, kFsrRegister};
    for (int i = 0; i < kRampMaxGroup; ++i)
        own.insert(kRampList + i);
    for (int b : kRampBlocks) {
        for (int o = 0; o < kRampBlockSize; ++o)
            own.insert(b + o);
    }
    // Four members use every block and fill the whole list, with moves up and down and one unknown
    // start.
    const std::vector<Member> members{{0, 10, 250, 1}, {1, 250, 10, 2}, {2, 0, 9, 3}, {3, 5, 6, 4}};
    const PicEmulator chip = runGroup(members, 20, 0x5A);
    QVERIFY(!chip.fault);
    for (int r = 0x20; r < 0x60; ++r) {
        // The run filled RAM with 0x5A, so a different value here shows a write outside the
        // routine's registers.
        if (!own.contains(r))
            QVERIFY2(chip.ram[std::size_t(r)] == 0x5A, qPrintable(QString::number(r, 16)));
        // This compares the two register maps and not the run: the routine and the firmware may
        // have only the position register in common.
        QVERIFY2(!own.contains(r) || !firmwareUsesRegister(r) || r == kPositionRegister,
                 qPrintable(QString::number(r, 16)));
    }
}

void TestRampRoutine::fitsItsPlace()
{
    const RampRoutine& r = rampRoutine();
    QCOMPARE(int(r.head.size()), kRampHeadWords);
    // The tail must end exactly one word below the calibration word: one word more would overwrite
    // it, one less would leave a gap.
    QCOMPARE(r.tailStart + int(r.tail.size()), kCalibrationWord);
    // Each word must decode to an instruction that the emulator knows, including words that no
    // test run reaches.
    for (const std::uint16_t word : r.head)
        QVERIFY(decode(word));
    for (const std::uint16_t word : r.tail)
        QVERIFY(decode(word));
    // Printed for information only; nothing here can fail. The figures show how a change to the
    // routine alters its size and timing.
    qInfo("ramp routine: %d words (%d below 0x100, %d from 0x%X)", r.words(), int(r.head.size()),
          int(r.tail.size()), r.tailStart);
    const RampTiming& t = r.timing;
    qInfo("timing: group %d, member %d, last to first frame %d, step 1 %d/%d, steps %d/%d, "
          "return %d",
          t.groupCall, t.memberCall, t.lastToFirstFrame, t.memberFirstStep, t.stepEndFirstStep,
          t.member, t.stepEnd, t.lastFrameToReturn);
}

// No application object is created, as the emulator runs within the test and needs no event loop.
QTEST_APPLESS_MAIN(TestRampRoutine)
#include "tst_ramproutine.moc"
