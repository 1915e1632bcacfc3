// SPDX-License-Identifier: GPL-3.0-or-later
// The chip timeline on its own: frame times and bytes as the code words make them, the
// repeating pass, and each event that stops it with the line it comes from.
#include "compiler/chiptimeline.h"
#include "compiler/crc.h"
#include "compiler/firmware.h"
#include "compiler/picinstructions.h"
#include "compiler/pinwords.h"
#include "compiler/ramproutine.h"
#include "firmwaresim.h"
#include "testing/nestedprocedures.h"
#include "testing/testhelpers.h"

#include <QTest>

using namespace movaldo::compiler;

namespace {

QString program(const QStringList& lines)
{
    return movaldo::testing::crlfLines(lines);
}

ChipTimeline timeline(const QStringList& lines, bool sortieInversee = true,
                      qint64 horizon = 10 * kCyclesPerSecond)
{
    return chipTimeline(GenerateCode(program(lines)), sortieInversee, horizon);
}

QString kindName(ChipStopKind kind)
{
    switch (kind) {
    case ChipStopKind::Horizon:
        return QStringLiteral("Horizon");
    case ChipStopKind::StackOverflow:
        return QStringLiteral("StackOverflow");
    case ChipStopKind::ReturnWithoutCall:
        return QStringLiteral("ReturnWithoutCall");
    case ChipStopKind::PastEnd:
        return QStringLiteral("PastEnd");
    case ChipStopKind::SilentLoop:
        return QStringLiteral("SilentLoop");
    case ChipStopKind::UnknownWord:
        return QStringLiteral("UnknownWord");
    case ChipStopKind::WorkLimit:
        return QStringLiteral("WorkLimit");
    case ChipStopKind::Waiting:
        return QStringLiteral("Waiting");
    }
    return QString();
}

// The kind, and for PastEnd what the chip runs into when it is not blank words.
QString stopName(const ChipStop& stop)
{
    if (stop.kind == ChipStopKind::PastEnd && stop.pastEnd == ChipPastEnd::RampRoutine)
        return QStringLiteral("PastEnd into the ramp routine");
    if (stop.kind == ChipStopKind::PastEnd && stop.pastEnd == ChipPastEnd::ChainRoutine)
        return QStringLiteral("PastEnd into the chain routine");
    if (stop.kind == ChipStopKind::PastEnd && stop.pastEnd == ChipPastEnd::CalibrationWord)
        return QStringLiteral("PastEnd into the calibration word");
    return kindName(stop.kind);
}

// "START:", then `depth` nested procedures, the innermost holding `inner`.
QStringList nested(int depth, const QString& inner)
{
    QStringList lines{"START:", "CALL P1", "GOTO START"};
    for (int i = 1; i <= depth; ++i) {
        lines << QStringLiteral("P%1:").arg(i);
        lines << (i < depth ? QStringLiteral("CALL P%1").arg(i + 1) : inner);
        lines << "RETURN";
    }
    lines << "END";
    return lines;
}

constexpr qint64 kServoStatement = 3 + kFrameCallCycles; // MOVLW, MOVWF, MOVLW, then the CALL

} // namespace

class TestChipTimeline : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstFrame_data();
    void firstFrame();
    void statementLengths_data();
    void statementLengths();
    void bytesAsTheWordsHoldThem_data();
    void bytesAsTheWordsHoldThem();
    void repeatsToTheHorizon();
    void stops_data();
    void stops();
    void wordsNoStatementWritesStop_data();
    void wordsNoStatementWritesStop();
    void givesUpWithinItsBounds_data();
    void givesUpWithinItsBounds();
    void codeWordsReadTheRecords();
    void rampStartsArePartOfTheLoop();
    void chainPlaysAsItsGroups_data();
    void chainPlaysAsItsGroups();
    void soundTimes_data();
    void soundTimes();
    void pinStatements();
    void waitsForInputs();
};

void TestChipTimeline::firstFrame_data()
{
    QTest::addColumn<bool>("sortieInversee");
    // The expected cycle is the reset time plus the way from the start of the statement to its
    // start bit: 17 + 74 = 91 with the inverted output, 17 + 71 = 88 without.
    QTest::addColumn<qint64>("startCycle");
    QTest::addColumn<bool>("withoutEdge");
    QTest::newRow("Sortie Zarvane: start bit low, 74 cycles in") << true << qint64(17 + 74) << true;
    QTest::newRow("Sortie RS232 PC: start bit high, 71 cycles in")
        << false << qint64(17 + 71) << false;
}

void TestChipTimeline::firstFrame()
{
    QFETCH(bool, sortieInversee);
    QFETCH(qint64, startCycle);
    QFETCH(bool, withoutEdge);
    const ChipTimeline t = timeline({"START:", " 2  5  130", "GOTO START", "END"}, sortieInversee);
    QVERIFY(t.frames.size() > 2);
    QCOMPARE(t.frames[0].statementCycle, qint64(kResetCycles));
    QCOMPARE(t.frames[0].startCycle, startCycle);
    QCOMPARE(t.frames[0].line, 2);
    QCOMPARE(t.firstStartBitWithoutEdge(), withoutEdge);
    // The servo statement, then the GOTO.
    QCOMPARE(t.frames[1].startCycle - t.frames[0].startCycle, qint64(16458 + 2));
}

void TestChipTimeline::statementLengths_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<qint64>("cycles");
    QTest::newRow("DELAYMS 100") << "DELAYMS 100" << qint64(1282 * 100 + 8);
    // Only the low byte of a count reaches the chip: 300 - 256 = 44 units. A byte of 0 runs the
    // delay loop 256 times, so 0 and 256 take the same time. The 8 cycles are paid once a
    // statement.
    QTest::newRow("DELAYMS 300 is 44 units") << "DELAYMS 300" << qint64(1282 * 44 + 8);
    QTest::newRow("DELAYMS 0 is 256 units") << "DELAYMS 0" << qint64(1282 * 256 + 8);
    QTest::newRow("DELAYMS 256 is 256 units") << "DELAYMS 256" << qint64(1282 * 256 + 8);
    QTest::newRow("DELAYSEC 3") << "DELAYSEC 3" << qint64(1282146 * 3 + 8);
    // At 328,229,384 cycles, about 328 s, this is the longest pass of the table; the 700 s horizon
    // used below leaves room for two of them.
    QTest::newRow("DELAYSEC 0 is 256 passes") << "DELAYSEC 0" << qint64(1282146LL * 256 + 8);
    QTest::newRow("CALL and RETURN") << "CALL P" << qint64(2 + 2);
    QTest::newRow("a label takes no time") << "L:" << qint64(0);
    QTest::newRow("a servo line") << " 0  0  4" << qint64(16458);
}

// One pass of the loop with and without the statement in it.
void TestChipTimeline::statementLengths()
{
    QFETCH(QString, statement);
    QFETCH(qint64, cycles);
    // Reads the length of a pass from the loop the timeline found. Without a loop it gives -1,
    // which fails the check on the bare program.
    const auto period = [](const QStringList& lines) {
        const ChipTimeline t = timeline(lines, true, 700 * kCyclesPerSecond);
        return t.loop ? t.loop->periodCycles : -1;
    };
    const qint64 bare = period({"START:", " 1  2  3", "GOTO START", "P:", "RETURN", "END"});
    const qint64 with =
        period({"START:", " 1  2  3", statement, "GOTO START", "P:", "RETURN", "END"});
    QCOMPARE(bare, qint64(16458 + 2));
    QCOMPARE(with - bare, cycles);
}

void TestChipTimeline::bytesAsTheWordsHoldThem_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("bytes");
    // A frame is 255, card, servo, position. The chip holds card and servo in one byte, card × 8 +
    // servo, and sends its quotient and remainder by 8: card 3 servo 9 is 33, so it goes out as
    // card 4 servo 1.
    QTest::newRow("as written") << " 2  5  130"
                                << "255 2 5 130";
    QTest::newRow("position 2 goes out as 2") << " 0  1  2"
                                              << "255 0 1 2";
    QTest::newRow("position 0") << " 7  7  0"
                                << "255 7 7 0";
    QTest::newRow("position 300 modulo 256") << " 1  1  300"
                                             << "255 1 1 44";
    QTest::newRow("servo 9 carries into the card") << " 3  9  100"
                                                   << "255 4 1 100";
    QTest::newRow("card 9") << " 9  3  100"
                            << "255 9 3 100";
    QTest::newRow("card × 8 + servo modulo 256") << " 9  9  9"
                                                 << "255 10 1 9";
}

void TestChipTimeline::bytesAsTheWordsHoldThem()
{
    QFETCH(QString, line);
    QFETCH(QString, bytes);
    const ChipTimeline t = timeline({"START:", line, "GOTO START", "END"});
    QVERIFY(!t.frames.empty());
    const ChipFrame& f = t.frames[0];
    QCOMPARE(QStringLiteral("%1 %2 %3 %4")
                 .arg(f.bytes[0])
                 .arg(f.bytes[1])
                 .arg(f.bytes[2])
                 .arg(f.bytes[3]),
             bytes);
}

void TestChipTimeline::repeatsToTheHorizon()
{
    const QStringList lines{
        "START:",     " 2  5  130", "DELAYMS 100", " 2  5  60", "DELAYSEC 1", "CALL PROC1",
        "GOTO START", "PROC1:",     " 3  0  200",  "RETURN",    "END"};
    const qint64 horizon = 600 * kCyclesPerSecond;
    const ChipTimeline t = timeline(lines, true, horizon);
    QCOMPARE(t.stop.kind, ChipStopKind::Horizon);
    QVERIFY(t.loop.has_value());
    // Three servo lines, the two delays, then 2 cycles each for CALL, RETURN and GOTO: 1,459,742
    // cycles. The 600 s horizon holds about 411 such passes.
    const qint64 pass = 3 * 16458 + (1282 * 100 + 8) + (1282146 + 8) + 2 + 2 + 2;
    QCOMPARE(t.loop->periodCycles, pass);
    QCOMPARE(t.loop->framesPerPass, qsizetype(3));
    QCOMPARE(t.loop->line, 7);
    QCOMPARE(t.loop->firstFrame, qsizetype(0));
    QCOMPARE(t.maxStackDepth, 4); // CALL PROC1 and the frame routine's three
    QCOMPARE(t.maxStackLine, 9);
    // Every frame a pass later than its twin, up to the horizon and no further.
    QVERIFY(t.frames.size() > 3);
    // With three frames a pass, frames i and i - 3 come from the same servo line one pass apart.
    for (std::size_t i = 3; i < t.frames.size(); ++i) {
        QCOMPARE(t.frames[i].startCycle - t.frames[i - 3].startCycle, pass);
        QCOMPARE(t.frames[i].bytes, t.frames[i - 3].bytes);
        QCOMPARE(t.frames[i].line, t.frames[i - 3].line);
    }
    // These two checks pin down the end of the list: no frame starts at or after the horizon, and
    // the last one is within a pass of it, so the list was not cut short.
    QVERIFY(t.frames.back().startCycle < horizon);
    QVERIFY(t.frames.back().startCycle + pass >= horizon);
}

void TestChipTimeline::stops_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("frames"); // frames sent before the stop

    QTest::newRow("servo line in the 5th nested CALL fits")
        << nested(5, " 0  1  100") << "Horizon" << 0 << -1;
    QTest::newRow("servo line in the 6th nested CALL overflows")
        << nested(6, " 0  1  100") << "StackOverflow" << 20 << 0;
    QTest::newRow("DELAYSEC in the 6th nested CALL fits")
        << nested(6, "DELAYSEC 1") << "SilentLoop" << 3 << 0;
    QTest::newRow("DELAYSEC in the 7th nested CALL overflows")
        << nested(7, "DELAYSEC 1") << "StackOverflow" << 23 << 0;
    QTest::newRow("DELAYMS in the 7th nested CALL fits")
        << nested(7, "DELAYMS 1") << "SilentLoop" << 3 << 0;
    QTest::newRow("the 9th nested CALL overflows")
        << nested(9, "RETURN") << "StackOverflow" << 26 << 0;
    QTest::newRow("RETURN with no CALL")
        << QStringList{"START:", " 0  1  100", "RETURN", "END"} << "ReturnWithoutCall" << 3 << 1;
    QTest::newRow("a procedure run into after its CALL returned")
        << QStringList{"START:", "CALL PROC1", " 0  1  4", "PROC1:", " 0  2  4", "RETURN", "END"}
        << "ReturnWithoutCall" << 6 << 3;
    QTest::newRow("past END into blank words")
        << QStringList{"START:", " 0  1  100", "END"} << "PastEnd" << 3 << 1;
    QTest::newRow("no END: past the last line")
        << QStringList{"START:", " 0  1  100", "DELAYMS 5"} << "PastEnd" << 3 << 1;
    QTest::newRow("a GOTO to a label just before END")
        << QStringList{"START:", " 0  1  100", "GOTO L", "L:", "END"} << "PastEnd" << 5 << 1;
    // Code up to the last word of its room: what follows is the ramp routine's second half,
    // the chain routine or the calibration word, never a word of the program.
    using movaldo::compiler::testing::fullChipProgram;
    const QStringList rampHead{"START:", " 0  1  20", "RAMP 0 1 200 100", " 0  2  100"};
    const QStringList fullRamp = fullChipProgram(rampHead);
    QTest::newRow("a RAMP program that fills the chip runs into the routine")
        << fullRamp << "PastEnd into the ramp routine" << int(fullRamp.size()) << 8;
    QStringList shortRamp = fullRamp;
    shortRamp.remove(shortRamp.size() - 3, 2);
    QTest::newRow("a RAMP program a word short of full runs into a blank word")
        << shortRamp << "PastEnd" << int(shortRamp.size()) << 8;
    QStringList longRamp = fullRamp;
    longRamp.insert(longRamp.size() - 1, "DELAYMS 1");
    QTest::newRow("a RAMP program too long for the chip runs into the routine")
        << longRamp << "PastEnd into the ramp routine" << int(longRamp.size()) << 8;
    const QStringList fullChain =
        fullChipProgram({"START:", " 0  1  20", "RAMP 0 1 200 100", "RAMP 0 1 50 50"});
    QTest::newRow("a RAMP chain program that fills the chip runs into the chain routine")
        << fullChain << "PastEnd into the chain routine" << int(fullChain.size()) << 10;
    const QStringList full = fullChipProgram({"START:", " 0  1  100"});
    QTest::newRow("a program that fills the chip runs into the calibration word")
        << full << "PastEnd into the calibration word" << int(full.size()) << 1;
    QTest::newRow("FOREVER after the frames")
        << QStringList{"START:", " 0  1  100", "FOREVER:", "GOTO FOREVER", "END"} << "SilentLoop"
        << 4 << 1;
    QTest::newRow("a loop of delays only")
        << QStringList{"START:", "DELAYMS 10", "GOTO START", "END"} << "SilentLoop" << 3 << 0;
    QTest::newRow("a GOTO to no label stays on the spot")
        << QStringList{"START:", " 0  1  100", "GOTO NOWHERE", "END"} << "SilentLoop" << 3 << 1;
    QTest::newRow("a CALL to a label after END stays on the spot")
        << QStringList{"START:", "CALL L", "END", "L:"} << "StackOverflow" << 2 << 0;
    QTest::newRow("a loop that sends goes on to the horizon")
        << QStringList{"START:", " 0  1  100", "GOTO START", "END"} << "Horizon" << 0 << -1;
}

void TestChipTimeline::stops()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, kind);
    QFETCH(int, line);
    QFETCH(int, frames);
    const ChipTimeline t = timeline(lines);
    QCOMPARE(stopName(t.stop), kind);
    QCOMPARE(t.stop.line, line);
    if (frames >= 0)
        QCOMPARE(int(t.frames.size()), frames);
    QVERIFY(t.maxStackDepth <= kStackLevels + 1);
    if (t.stop.kind == ChipStopKind::StackOverflow) {
        QCOMPARE(t.stop.depth, kStackLevels + 1);
        QCOMPARE(t.maxStackLine, line);
    }
    QCOMPARE(chipStopText(t.stop).isEmpty(), t.stop.kind == ChipStopKind::Horizon);
}

void TestChipTimeline::wordsNoStatementWritesStop_data()
{
    QTest::addColumn<int>("word");
    for (const PicInstruction* instruction : kPicInstructions) {
        if (instruction == &kMovlw || instruction == &kMovwf || instruction == &kCall ||
            instruction == &kGoto || instruction == &kRetlw || instruction == &kClrf)
            continue;
        // The name comes as data() and size(), which promises no closing null, while newRow takes
        // a C string. The QByteArray copy adds the null.
        QTest::newRow(
            QByteArray(instruction->name.data(), qsizetype(instruction->name.size())).constData())
            << int(encode(*instruction, 0x21));
    }
}

// The table also holds what firmware routines are made of; met between statements, such a
// word is one the timeline does not foretell.
void TestChipTimeline::wordsNoStatementWritesStop()
{
    QFETCH(int, word);
    GeneratedCode code = GenerateCode(movaldo::testing::crlfLines({"START:", " 0  1  100", "END"}));
    // The first word (MOVLW 100) becomes the word under test.
    code.records.replace(9, 4,
                         hexDigits(unsigned(word) & 0xFF, 2) + hexDigits(unsigned(word) >> 8, 2));
    const ChipTimeline t = chipTimeline(code, true, 1000000);
    QCOMPARE(kindName(t.stop.kind), QStringLiteral("UnknownWord"));
    QCOMPARE(t.stop.line, 2);
    QVERIFY(t.frames.empty());
}

void TestChipTimeline::givesUpWithinItsBounds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<qint64>("horizonSeconds");
    QTest::addColumn<bool>("stopAtLoop");
    // The main loop's GOTO comes back after 108^7 passes of the innermost line.
    QTest::newRow("nested procedures: instructions")
        << movaldo::testing::nestedProcedures() << int(ChipLimit::Steps) << 24 * 3600LL << true;
    // Each GOTO comes with other pending CALLs: a new state every time.
    movaldo::testing::NestedProcedures withGoto;
    withGoto.gotoInside = true;
    QTest::newRow("a GOTO inside the innermost: states")
        << movaldo::testing::nestedProcedures(withGoto) << int(ChipLimit::States) << 600LL << false;
    // A frame every 16.5 ms: a million of them before 20,000 s.
    QTest::newRow("a loop of frames to a far horizon: frames")
        << program({"START:", " 0  1  100", " 0  2  100", "GOTO START", "END"})
        << int(ChipLimit::Frames) << 20000LL << false;
}

void TestChipTimeline::givesUpWithinItsBounds()
{
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(qint64, horizonSeconds);
    QFETCH(bool, stopAtLoop);
    const GeneratedCode code = GenerateCode(text);
    const ChipTimeline t = chipTimeline(code, false, horizonSeconds * kCyclesPerSecond, stopAtLoop);
    QCOMPARE(kindName(t.stop.kind), QStringLiteral("WorkLimit"));
    QCOMPARE(int(t.stop.limit), limit);
    QVERIFY(t.stop.steps <= kMaxChipSteps);
    QVERIFY(qsizetype(t.frames.size()) <= kMaxChipFrames);
    QVERIFY(t.stop.cycle > 0 && t.stop.cycle < horizonSeconds * kCyclesPerSecond);
    QVERIFY(t.stop.line >= 1 && t.stop.line <= text.count(QStringLiteral("\r\n")));
    // Only this limit fixes the size of the list. Two frames take 32,918 cycles, so 20,000 s would
    // hold about 1.2 million of them and the limit is met first.
    if (t.stop.limit == ChipLimit::Frames)
        QCOMPARE(qsizetype(t.frames.size()), kMaxChipFrames);
    const QString said = chipStopText(t.stop);
    QVERIFY2(said.startsWith(QStringLiteral("analyse arrêtée après ")), qPrintable(said));
    QVERIFY(!said.contains(u'\n'));
}

void TestChipTimeline::codeWordsReadTheRecords()
{
    const GeneratedCode code =
        GenerateCode(program({"START:", " 0  1  128", "CALL P", "DELAYMS 3", "DELAYSEC 4",
                              " 1  1  1", "P:", "RETURN", "GOTO START", "END"}));
    const std::vector<std::uint16_t> words = codeWords(code.records);
    // Code begins at word 0x100, so CALL P, 0x2000 + 0x10D, points at the fourteenth word, the
    // RETURN, and GOTO START is 0x2800 + 0x100. 0x3080 loads position 128 and 0x3009 the servo
    // byte 1 × 8 + 1.
    const std::vector<std::uint16_t> expected{
        0x3080, 0x00DF, 0x3001, 0x2012, 0x210D,          // servo line, CALL P (word 0x10D)
        0x3003, 0x2010, 0x3004, 0x2011,                  // DELAYMS 3, DELAYSEC 4
        0x3001, 0x00DF, 0x3009, 0x2012, 0x3400, 0x2900}; // servo line, RETURN, GOTO START
    QCOMPARE(words, expected);
    QCOMPARE(code.wordLines, (std::vector<int>{2, 2, 2, 2, 3, 4, 4, 5, 5, 6, 6, 6, 6, 8, 9}));
    QCOMPARE(code.endLine, 10);
}

// A pass that starts its ramps from where the pass before left them is no repeat of the first
// pass, whose starts were unknown: the loop begins with the second pass.
void TestChipTimeline::rampStartsArePartOfTheLoop()
{
    // Nothing jumps to BACK:. It separates the two RAMP lines, which side by side would form one
    // group and be rejected for naming the same servo twice.
    const GeneratedCode code = GenerateCode(movaldo::testing::crlfLines(
        {"START:", "RAMP 0 1 200 100", "BACK:", "RAMP 0 1 100 100", "GOTO START", "END"}));
    QVERIFY(code.ramps);
    const ChipTimeline t = chipTimeline(code, true, 3000000);
    QVERIFY(t.loop);
    // Frames 0 to 11 are the first pass, whose first ramp has no known start and sends 200 six
    // times. The second pass climbs from 100 to 200 and comes back, as each later one does.
    QCOMPARE(t.loop->firstFrame, qsizetype(12));
    QCOMPARE(t.loop->framesPerPass, qsizetype(12));
    QStringList positions;
    for (std::size_t i = 0; i < 24; ++i)
        positions << QString::number(t.frames[i].position());
    // Each ramp covers 100 positions in six frames, with the distance cut to a whole number: 16,
    // 33, 50, 66, 83, 100. Going down gives 200 - 16 = 184, going up 100 + 16 = 116, so the two
    // ways do not pass through the same values.
    QCOMPARE(positions.join(u' '), QStringLiteral("200 200 200 200 200 200 184 167 150 134 117 "
                                                  "100 116 133 150 166 183 200 184 167 150 134 "
                                                  "117 100"));
    QCOMPARE(t.maxStackDepth, kRampStackUse);
}

void TestChipTimeline::chainPlaysAsItsGroups_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("a jaw in a loop, a servo line after it") << QStringList{
        "START:",          " 0  1  100",     "LOOP:",     "RAMP 0 1 200 100", "RAMP 0 1 50 200",
        "RAMP 0 1 120 20", "RAMP 0 1 90 10", " 0  2  10", "GOTO LOOP",        "END"};
    QTest::newRow("split by a line of more than 255 steps, in a procedure")
        << QStringList{"START:",
                       " 0  3  50",
                       "CALL P",
                       "DELAYMS 2",
                       "GOTO START",
                       "P:",
                       "RAMP 0 3 100 50",
                       "RAMP 0 3 200 40",
                       "RAMP 0 3 255 4300",
                       "RAMP 0 3 10 50",
                       "RAMP 0 3 60 30",
                       "RETURN",
                       "END"};
}

// The same lines with a label between each two, which costs no word and no time: plain
// groups. The chain sends the same frames, a line's first frame 36 cycles later, its others 6
// later, and the code after the chain 33 later, whatever the line: nothing adds up along it.
void TestChipTimeline::chainPlaysAsItsGroups()
{
    QFETCH(QStringList, lines);
    QStringList apart;
    for (int i = 0; i < lines.size(); ++i) {
        apart << lines[i];
        if (lines[i].startsWith(u"RAMP") && i + 1 < lines.size() &&
            lines[i + 1].startsWith(u"RAMP"))
            apart << QStringLiteral("APART%1:").arg(i);
    }
    const GeneratedCode chained = GenerateCode(program(lines));
    const GeneratedCode groups = GenerateCode(program(apart));
    QVERIFY(!chained.chains.empty());
    QVERIFY(groups.chains.empty());
    QVERIFY(chained.diagnostics.empty());
    constexpr qint64 kHorizon = 12000000;
    const ChipTimeline a = chipTimeline(chained, true, kHorizon);
    const ChipTimeline b = chipTimeline(groups, true, kHorizon);
    QCOMPARE(a.maxStackDepth, b.maxStackDepth);
    const std::size_t n = std::min(a.frames.size(), b.frames.size());
    QVERIFY(n > 200);
    // What the chains passed so far have added: each 33 cycles, once.
    qint64 before = 0;
    bool wasInChain = false;
    int previousLine = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const ChipFrame& f = a.frames[i];
        const ChipFrame& g = b.frames[i];
        QCOMPARE(f.bytes, g.bytes);
        const bool inChain =
            std::any_of(chained.chains.begin(), chained.chains.end(), [&](const auto& c) {
                return f.line >= c.firstLine && f.line <= c.lastLine;
            });
        if (wasInChain && !inChain)
            before += 33;
        const qint64 expected = !inChain ? before : before + (f.line != previousLine ? 36 : 6);
        QVERIFY2(f.startCycle - g.startCycle == expected,
                 qPrintable(QStringLiteral("frame %1, line %2: %3 cycles later, not %4")
                                .arg(i)
                                .arg(f.line)
                                .arg(f.startCycle - g.startCycle)
                                .arg(expected)));
        previousLine = f.line;
        wasInChain = inChain;
    }
}

void TestChipTimeline::soundTimes_data()
{
    QTest::addColumn<QStringList>("lines");
    // Per SON met: its line, and the line of the frame whose statement begins at the same
    // cycle (the SON takes no time), or 0 for "the first frame's statement, a pass later".
    QTest::addColumn<QStringList>("sounds");

    QTest::newRow("each pass of a loop, where the next statement begins")
        << QStringList{"START:", "SON a.wav",  " 0  1  100", "DELAYMS 10",
                       "SON",    " 0  1  200", "GOTO START"}
        << QStringList{"2:3", "5:6", "2:3", "5:6", "2:3", "5:6"};
    QTest::newRow("a SON before the label a GOTO reaches is met once, one after it each pass")
        << QStringList{"START:",        " 0  0  10",  "SON avant.wav", "L:",
                       "SON après.wav", " 0  0  200", "DELAYMS 10",    "GOTO L"}
        << QStringList{"3:6", "5:6", "5:6", "5:6"};
    QTest::newRow("after a CALL, on the way back")
        << QStringList{"START:",     "CALL P", "SON a.wav", " 0  0  10",
                       "GOTO START", "P:",     " 0  0  20", "RETURN"}
        << QStringList{"3:4", "3:4"};
}

// A SON line comes when the chip reaches the word after it, a pass later in each pass.
void TestChipTimeline::soundTimes()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, sounds);
    const ChipTimeline t = timeline(lines, true, 2 * kCyclesPerSecond);
    QVERIFY(t.sounds.size() >= std::size_t(sounds.size()));
    QStringList found;
    for (std::size_t i = 0; i < std::size_t(sounds.size()); ++i) {
        const ChipSound& s = t.sounds[i];
        const auto at = std::find_if(t.frames.begin(), t.frames.end(), [&](const ChipFrame& f) {
            return f.statementCycle == s.cycle;
        });
        found << QStringLiteral("%1:%2").arg(s.line).arg(at == t.frames.end() ? 0 : at->line);
        if (i > 0)
            QVERIFY(s.cycle >= t.sounds[i - 1].cycle);
    }
    QCOMPARE(found, sounds);
    QVERIFY(t.sounds.back().cycle < t.horizonCycles);
}

// The words each pin statement takes, the power-up words, and the cycles SORTIE, SI and
// IMPULSION take whatever the pins read; a pulse lasts 1000 cycles a millisecond.
void TestChipTimeline::pinStatements()
{
    // GP1 an input (pull-up), GP2 and GP4 outputs: 5 + 3 + 2 + 2 x 2 power-up words.
    const QStringList lines{"X",
                            "START:",
                            "SI GP1 0 GOTO START",
                            "SORTIE GP4 1",
                            "IMPULSION GP2 0 65535",
                            "ATTENDRE GP1 1",
                            " 0  1  100",
                            "GOTO START",
                            "END"};
    const GeneratedCode code = GenerateCode(program(lines));
    QVERIFY(code.diagnostics.empty());
    QCOMPARE(code.pinPowerUpWords, 14);
    QCOMPARE(code.wordsNeeded, 14 + kIfWords + kOutputWords + kPulseWords + kWaitWords + 4 + 1);
    QCOMPARE(code.pinRestLevel[2], 1); // opposite to its first pulse
    QCOMPARE(code.pinRestLevel[4], 0);
    const ChipTimeline t = chipTimeline(code, true, 200 * kCyclesPerSecond, true);
    QCOMPARE(t.stop.kind, ChipStopKind::Horizon);
    QVERIFY(t.loop.has_value());
    const qint64 start = kResetCycles + 14;
    const qint64 output = start + kIfCycles;
    const qint64 pulse = output + kOutputCycles;
    // The first pass, then the second (GP4 already high): then the run repeats.
    QCOMPARE(t.pinEvents.size(), std::size_t(5));
    QCOMPARE(t.pinEvents[0].cycle, output);
    QCOMPARE(t.pinEvents[0].pin, 4);
    QCOMPARE(t.pinEvents[1].cycle, pulse + kPulseLeadCycles);
    QCOMPARE(t.pinEvents[1].level, 0);
    QCOMPARE(t.pinEvents[2].cycle - t.pinEvents[1].cycle, qint64(65535) * 1000);
    QCOMPARE(t.pinEvents[2].level, 1);
    // GP1, open, reads 1 throughout: the debounce and at most one pass after the pulse.
    const qint64 wait = pulse + pinStatementCycles(code.pinStatements[2].pin);
    QCOMPARE(t.frames.front().statementCycle - wait, kWaitSetupCycles + kWaitSampleCycle +
                                                         (kWaitPasses - 1) * kWaitPassCycles +
                                                         kWaitExitCycles);
    QCOMPARE(kWaitPasses * kWaitPassCycles, 20000);
    // The loop's pass as the statements add up.
    QCOMPARE(t.loop->periodCycles, t.frames.front().statementCycle + kFrameCallCycles + 5 - start);

    // Without pin lines, no power-up word.
    QCOMPARE(
        GenerateCode(program({"X", "START:", " 0  1  100", "GOTO START", "END"})).pinPowerUpWords,
        0);
}

// ATTENDRE against a script: a bounce shorter than the debounce starts it again, a change
// that nothing follows ends the timeline with a note; SI polls in a loop until a change
// minutes away without running out of steps.
void TestChipTimeline::waitsForInputs()
{
    const QStringList lines{
        "X", "START:", "ATTENDRE GP3 0", " 0  1  100", "ATTENDRE GP3 1", "GOTO START", "END"};
    const GeneratedCode code = GenerateCode(program(lines));
    const auto firstFrameAfter = [&](const std::vector<ChipInputChange>& inputs) {
        // The sensor at rest high, as its pull-up holds it.
        const ChipTimeline t = chipTimeline(code, true, 10 * kCyclesPerSecond, false, inputs);
        return t.frames.empty() ? qint64(-1) : t.frames.front().statementCycle;
    };
    const qint64 wait = kResetCycles + code.pinPowerUpWords;
    const qint64 firstReading = wait + kWaitSetupCycles + kWaitSampleCycle;
    const qint64 debounce = (kWaitPasses - 1) * kWaitPassCycles + kWaitExitCycles;
    // A change on a reading is seen by it; one cycle later, by the next.
    const qint64 reading = firstReading + 50 * kWaitPassCycles;
    QCOMPARE(firstFrameAfter({{3, 0, reading}}), reading + debounce);
    QCOMPARE(firstFrameAfter({{3, 0, reading + 1}}), reading + kWaitPassCycles + debounce);
    // Back to 1 for 19 ms: the count starts again once it reads 0 again.
    QCOMPARE(firstFrameAfter({{3, 0, reading}, {3, 1, reading + 1000}, {3, 0, reading + 20000}}),
             reading + 20000 + debounce);
    QCOMPARE(firstFrameAfter({}), qint64(-1));
    const ChipTimeline never = chipTimeline(code, true, 10 * kCyclesPerSecond, false);
    QCOMPARE(never.stop.kind, ChipStopKind::Waiting);
    QCOMPARE(never.stop.line, 3);
    QCOMPARE(chipStopText(never.stop), QStringLiteral("attend GP3 = 0"));
    // The second ATTENDRE: a 0 held to the end.
    const ChipTimeline once =
        chipTimeline(code, true, 10 * kCyclesPerSecond, false, {{3, 0, 1000}});
    QCOMPARE(once.stop.kind, ChipStopKind::Waiting);
    QCOMPARE(once.stop.line, 5);
    QCOMPARE(once.frames.size(), std::size_t(1));

    // SI in a tight loop (5 cycles a pass) until GP5 goes low five minutes on.
    const GeneratedCode poll = GenerateCode(program(
        {"X", "START:", "SI GP5 0 GOTO GO", "GOTO START", "GO:", " 0  2  7", "GOTO START", "END"}));
    const qint64 change = 300 * kCyclesPerSecond + 3;
    const ChipTimeline polled =
        chipTimeline(poll, true, 301 * kCyclesPerSecond, false, {{5, 0, change}});
    QCOMPARE(polled.stop.kind, ChipStopKind::Horizon);
    QVERIFY(!polled.frames.empty());
    const qint64 sinceChange = polled.frames.front().statementCycle - change;
    QVERIFY2(sinceChange >= 0 && sinceChange < 2 * (kIfCycles + 2),
             qPrintable(QString::number(sinceChange)));
    QVERIFY(polled.loop.has_value());
}

QTEST_GUILESS_MAIN(TestChipTimeline)
#include "tst_chiptimeline.moc"
