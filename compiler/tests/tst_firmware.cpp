// SPDX-License-Identifier: GPL-3.0-or-later
// The images run on a simulated PIC12F675 (gpsim, 4 MHz): GP0 carries the frames that the
// PC runner sends for the same program, the delays last what the firmware's routines make
// them last, and gpdasm and srec_info read every image.
#include "compiler/codegenerator.h"
#include "compiler/firmware.h"
#include "compiler/heximage.h"
#include "firmwaresim.h"
#include "link/frame.h"
#include "runner/interpreter.h"
#include "runner/runtables.h"
#include "testing/testfiles.h"
#include "testing/testhelpers.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace movaldo;
using namespace movaldo::compiler;
using namespace movaldo::compiler::testing;
using movaldo::testing::crlfLines;

namespace {

// Compares what compiled programs do on a simulated chip with what the PC side does for the same
// text. compile() turns program text into an image and drops the diagnostics, so a test that needs
// a faultless program must check them itself. chipFrames() runs an image and cuts the decoded
// serial bytes into frames, while runnerFrames() gets its frames from the interpreter. The delay
// test uses the start cycles from chipFrames(), and the remaining tests hand images to the
// external tools or walk through their disassembly.
QString compile(const QString& text, bool sortieInversee)
{
    const GeneratedCode code = GenerateCode(text);
    HexChoices choices;
    choices.sortieInversee = sortieInversee;
    return BuildHexImage(code.records, choices);
}

// The first `count` frames the runner sends for the program, as the link puts them on the line.
QList<QByteArray> runnerFrames(const QString& text, qsizetype count)
{
    runner::Interpreter interpreter(runner::buildRunTables(text), QLocale::c());
    runner::FixedRunSettings settings;
    settings.beep = false;
    QList<QByteArray> frames;
    // The step limit ends a program that loops without sending a frame, such as START: GOTO START.
    // The list can therefore be shorter than count, as it is when the program ends early.
    for (int step = 0; frames.size() < count && step < 1000000; ++step) {
        const runner::RunAction action = interpreter.next(settings);
        if (action.kind == runner::RunAction::Kind::Ended)
            break;
        // Actions of other kinds use up a step but add nothing, so only the order of the frames
        // counts here, not their timing.
        if (action.kind == runner::RunAction::Kind::Frame) {
            const auto frame = link::commandFrame(action.card, action.servo, action.position);
            // A command without a valid frame becomes a single "?", which can't equal a four-byte
            // frame from the chip, so the comparison fails visibly instead of reading an empty
            // result.
            frames << (frame ? frame->bytes : QByteArray("?"));
        }
    }
    return frames;
}

// One run's result. The lists frames and starts run in parallel, index by index. A non-empty error
// means that the simulation or the decoding failed.
struct ChipFrames {
    QList<QByteArray> frames;
    QList<qint64> starts; // cycle of each frame's first start edge
    QByteArray usart;
    QString error;
};

// The flag must be the one the image was compiled with, because it sets the idle level for both
// the simulation and the decoding.
ChipFrames chipFrames(const QString& image, qint64 cycles, bool sortieInversee)
{
    // "Sortie Inversée" ticked leaves the bits as they are: idle high, start bit low.
    const bool idleHigh = sortieInversee;
    ChipFrames result;
    const Simulation simulation = simulate(image, cycles, idleHigh);
    result.error = simulation.error;
    if (!result.error.isEmpty())
        return result;
    const SerialDecode decode = decodeSerial(simulation, idleHigh);
    // A decoding error doesn't stop the function: the frames decoded so far are still returned, so
    // that the caller can print them beside the error.
    result.error = decode.error;
    result.usart = simulation.usartBytes;
    // Bytes are grouped by four from the first one received. An incomplete group at the end, cut
    // off by the cycle limit, is dropped: ten bytes give two frames.
    for (std::size_t i = 0; i + 4 <= decode.bytes.size(); i += 4) {
        QByteArray frame;
        for (std::size_t j = i; j < i + 4; ++j)
            frame.append(char(decode.bytes[j].value));
        result.frames << frame;
        result.starts << decode.bytes[i].startCycle;
    }
    return result;
}

// Bytes are joined by commas and frames by blanks, so that a failed comparison of two dumps shows
// every byte in one readable line.
QString hexDump(const QList<QByteArray>& frames)
{
    QStringList out;
    for (const QByteArray& frame : frames)
        out << QString::fromLatin1(frame.toHex(','));
    return out.join(u' ');
}

} // namespace

class TestFirmware : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void framesMatchTheRunner_data();
    void framesMatchTheRunner();
    void delays_data();
    void delays();
    void toolsReadEveryImage_data();
    void toolsReadEveryImage();
    void registersTheFirmwareUses_data();
    void registersTheFirmwareUses();
};

void TestFirmware::framesMatchTheRunner_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("sortieInversee");
    QTest::addColumn<qint64>("cycles");
    QTest::addColumn<int>("minimumFrames");

    // The cycles are instruction cycles, one microsecond each at 4 MHz, so 70000 is 70 ms of chip
    // time.
    const QStringList loop{"START:", " 0  1  128", "GOTO START", "END"};
    QTest::newRow("servo loop, Sortie Inversée") << loop << true << qint64(70000) << 4;
    QTest::newRow("servo loop, Sortie RS232 PC") << loop << false << qint64(70000) << 4;

    // One pass sends five frames: 2/5/130, 3/0/200 from PROC1, 0/7/4, 7/3/255 from PROC2 and
    // 3/0/200 again from the PROC1 nested in it. The minimum of 10 below thus asks for two passes,
    // and 5 for one.
    const QStringList procedures{"START:",     " 2  5  130", "CALL PROC1", " 0  7  4",
                                 "CALL PROC2", "GOTO START", "PROC1:",     " 3  0  200",
                                 "DELAYMS 2",  "RETURN",     "PROC2:",     " 7  3  255",
                                 "CALL PROC1", "RETURN",     "END"};
    QTest::newRow("nested calls and a delay") << procedures << true << qint64(200000) << 10;
    QTest::newRow("nested calls, Sortie RS232 PC") << procedures << false << qint64(100000) << 5;

    // GOTO and CALL across the pages of program memory, up to the last word below 0x3FF.
    QStringList full{"START:", " 0  0  4", "GOTO LAST"};
    // These lines and the 6/6/6 lines below are jumped over and never sent, so a wrong jump target
    // shows up as a frame that the runner doesn't have. Their numbers also set where the code
    // ends: changing them moves the program away from the limit it is meant to reach.
    for (int i = 0; i < 70; ++i)
        full << " 5  5  5";
    full << "MID:"
         << " 4  4  44"
         << "RETURN";
    for (int i = 0; i < 117; ++i)
        full << " 6  6  6";
    // One pass sends 0/0/4, 7/7/250 and, from MID, 4/4/44. Eight frames therefore need both
    // backward jumps, CALL MID and GOTO START, to work more than once.
    full << "LAST:"
         << " 7  7  250"
         << "CALL MID"
         << "DELAYMS 1"
         << "GOTO START"
         << "END";
    QTest::newRow("code up to 0x3FE, jumps across pages") << full << true << qint64(160000) << 8;
}

void TestFirmware::framesMatchTheRunner()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, sortieInversee);
    QFETCH(qint64, cycles);
    QFETCH(int, minimumFrames);
    const QString text = crlfLines(lines);
    // compile() hides diagnostics, so they are checked here before the image is used.
    QVERIFY(GenerateCode(text).diagnostics.empty());

    const ChipFrames chip = chipFrames(compile(text, sortieInversee), cycles, sortieInversee);
    QVERIFY2(chip.error.isEmpty(), qPrintable(chip.error));
    // Without a minimum, a chip that sends nothing would pass, since the runner is then asked for
    // no frames either.
    QVERIFY2(chip.frames.size() >= minimumFrames, qPrintable(hexDump(chip.frames)));
    // The runner is asked for exactly as many frames as the chip completed, so the cycle limit
    // can't make the two lists differ in length.
    QCOMPARE(hexDump(chip.frames), hexDump(runnerFrames(text, chip.frames.size())));
    // Only the first four bytes per complete frame are compared, as the receiver may also have
    // heard part of a further one.
    if (sortieInversee) // gpsim's own receiver hears the same bytes
        QCOMPARE(chip.usart.left(4 * chip.frames.size()), chip.frames.join());
}

void TestFirmware::delays_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<qint64>("cycles");    // the statement's own length on the chip
    QTest::addColumn<qint64>("tolerance"); // cycles either way

    // MOVLW k, CALL 0x010: k passes of 256 x 5 cycles plus the loop's own, 1282 a unit.
    QTest::newRow("DELAYMS 1") << "DELAYMS 1" << qint64(1282 + 8) << qint64(0);
    QTest::newRow("DELAYMS 7") << "DELAYMS 7" << qint64(1282 * 7 + 8) << qint64(0);
    // A count of 0 runs through all 256 values of a byte: 1282 x 256 + 8 = 328200 cycles.
    QTest::newRow("DELAYMS 0 makes 256 units")
        << "DELAYMS 0" << qint64(1282 * 256 + 8) << qint64(0);
    // Each unit: ten calls of the millisecond routine with W = 100, and a little loop.
    QTest::newRow("DELAYSEC 1") << "DELAYSEC 1" << qint64(10 * (1282 * 100 + 8)) << qint64(200);
}

// The time from one frame's start to the next, with and without the statement in the loop.
void TestFirmware::delays()
{
    QFETCH(QString, statement);
    QFETCH(qint64, cycles);
    QFETCH(qint64, tolerance);
    // Returns -1 on failure and prints the reason, because QVERIFY contains a plain return and
    // can't be used in a lambda that returns a value.
    const auto period = [](const QStringList& lines, qint64 budget) -> qint64 {
        // Idle low: the first start edge is the first frame's own.
        const ChipFrames chip = chipFrames(compile(crlfLines(lines), false), budget, false);
        if (!chip.error.isEmpty() || chip.starts.size() < 2) {
            qWarning("%s", qPrintable(chip.error + u' ' + hexDump(chip.frames)));
            return -1;
        }
        return chip.starts[1] - chip.starts[0];
    };
    const qint64 bare = period({"START:", " 0  1  128", "GOTO START", "END"}, 40000);
    QVERIFY(bare > 0);
    // The limit has to cover the first frame, the delay and the whole second frame, since a start
    // is recorded only for a complete frame.
    const qint64 withDelay =
        period({"START:", " 0  1  128", statement, "GOTO START", "END"}, 2 * bare + cycles + 100);
    QVERIFY(withDelay > 0);
    // Subtracting the bare period removes the frame's own length and the GOTO, leaving the
    // statement alone. With tolerance 0 the count must match to the cycle.
    QVERIFY2(
        qAbs(withDelay - bare - cycles) <= tolerance,
        qPrintable(QStringLiteral("%1 cycles, expected %2").arg(withDelay - bare).arg(cycles)));
}

void TestFirmware::toolsReadEveryImage_data()
{
    QTest::addColumn<QString>("image");
    const QDir golden(QStringLiteral(MOVALDO_TEST_DIR "/golden"));
    for (const QString& name : golden.entryList({QStringLiteral("*.hex")}, QDir::Files)) {
        QFile file(golden.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QTest::newRow(qPrintable(QStringLiteral("golden ") + name))
            << QString::fromLatin1(file.readAll());
    }
    // This program and the next two are faulty on purpose: the image that still gets built must
    // remain a readable HEX file.
    QTest::newRow("unknown label") << compile(crlfLines({"START:", "GOTO NOWHERE", "END"}), true);
    QTest::newRow("label after END") << compile(crlfLines({"START:", "CALL L", "END", "L:"}), true);
    QStringList tooLong{"START:"};
    // The page-crossing program above fills the memory with 190 servo lines, so 200 of them can't
    // fit.
    for (int i = 0; i < 200; ++i)
        tooLong << " 1  1  100";
    QTest::newRow("program too long") << compile(crlfLines(tooLong), true);
}

void TestFirmware::toolsReadEveryImage()
{
    QFETCH(QString, image);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("image.hex"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(image.toLatin1());
    // Closing writes out the buffered text before the external tools open the file.
    file.close();
    const QString complaint = toolsComplaint(path);
    QVERIFY2(complaint.isEmpty(), qPrintable(complaint));
}

void TestFirmware::registersTheFirmwareUses_data()
{
    QTest::addColumn<bool>("sortieInversee");
    QTest::newRow("Sortie Inversée") << true;
    QTest::newRow("Sortie RS232 PC") << false;
}

// The general-purpose registers named by the firmware words that can run, from reset, the
// interrupt vector and the entry points, as gpdasm reads them: exactly the firmware's map.
void TestFirmware::registersTheFirmwareUses()
{
    QFETCH(bool, sortieInversee);
    // The smallest program will do, since the generated code is left out of the walk below.
    const QString image = compile(crlfLines({"START:", "END"}), sortieInversee);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("firmware.hex"));
    QVERIFY(movaldo::testing::writeBytes(path, image.toLatin1()));
    QString error;
    const QString listing = disassembly(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // One disassembled word: the mnemonic in lower case and up to two hex operands as numbers.
    struct Row {
        QString mnemonic;
        std::vector<int> operands;
    };
    QMap<int, Row> rows;
    // A line such as "0010:  00df  movwf  0x5f" gives address 0010, movwf and 5f. The multiline
    // option lets ^ match at each line of the listing, and operands that are not hex numbers, such
    // as a destination letter, are not captured.
    static const QRegularExpression row(
        QStringLiteral("^([0-9a-f]{4}):\\s+[0-9a-f]{4}\\s+(\\w+)(?:[ \\t]+0x([0-9a-f]+)(?:,\\s*0x("
                       "[0-9a-f]+))?)?"),
        QRegularExpression::MultilineOption);
    for (auto it = row.globalMatch(listing); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        Row r{m.captured(2).toLower(), {}};
        for (int i = 3; i <= 4; ++i) {
            if (m.hasCaptured(i))
                r.operands.push_back(m.captured(i).toInt(nullptr, 16));
        }
        rows.insert(m.captured(1).toInt(nullptr, 16), r);
    }
    // Shows that the listing was understood and reaches the last word before 0x0C0, the limit
    // checked at the end.
    QVERIFY(rows.contains(0x0BF));

    // Only these instructions have a register as first operand. The number in a movlw or a goto
    // may fall into the same range without naming a register.
    static const QSet<QString> fileForms{
        QStringLiteral("addwf"), QStringLiteral("andwf"),  QStringLiteral("clrf"),
        QStringLiteral("comf"),  QStringLiteral("decf"),   QStringLiteral("decfsz"),
        QStringLiteral("incf"),  QStringLiteral("incfsz"), QStringLiteral("iorwf"),
        QStringLiteral("movf"),  QStringLiteral("movwf"),  QStringLiteral("rlf"),
        QStringLiteral("rrf"),   QStringLiteral("subwf"),  QStringLiteral("swapf"),
        QStringLiteral("xorwf"), QStringLiteral("bcf"),    QStringLiteral("bsf"),
        QStringLiteral("btfsc"), QStringLiteral("btfss")};
    static const QSet<QString> skips{QStringLiteral("btfsc"), QStringLiteral("btfss"),
                                     QStringLiteral("decfsz"), QStringLiteral("incfsz")};
    static const QSet<QString> ends{QStringLiteral("return"), QStringLiteral("retlw"),
                                    QStringLiteral("retfie"), QStringLiteral("sleep")};
    // Words still to visit. The walk follows each possible path instead of reading all words in
    // order, so data or unused words don't count as register uses.
    std::vector<int> pending{0x000, 0x004, kDelayMsEntry, kDelaySecEntry, kFrameEntry};
    QSet<int> seen;
    QSet<int> used;
    while (!pending.empty()) {
        const int at = pending.back();
        pending.pop_back();
        // The calibration word and the generated code are not the firmware's.
        if (at >= kCodeStartWord || seen.contains(at))
            continue;
        seen.insert(at);
        QVERIFY2(rows.contains(at), qPrintable(QString::number(at, 16)));
        const Row& r = rows[at];
        if (fileForms.contains(r.mnemonic) && !r.operands.empty() &&
            r.operands[0] >= kFirstGeneralRegister && r.operands[0] <= kLastGeneralRegister)
            used.insert(r.operands[0]);
        // A goto has one successor, its target; the following word is reached only if something
        // else leads there.
        if (r.mnemonic == u"goto") {
            pending.push_back(r.operands.at(0));
            continue;
        }
        // A call continues in two places: in the routine, and at the following word once the
        // routine returns.
        if (r.mnemonic == u"call")
            pending.push_back(r.operands.at(0));
        if (ends.contains(r.mnemonic))
            continue;
        pending.push_back(at + 1);
        // A skip instruction may pass over the next word, so both at + 1 and at + 2 can run.
        if (skips.contains(r.mnemonic))
            pending.push_back(at + 2);
    }
    QStringList expected;
    QStringList found;
    // Both lists are built in address order, so their texts compare directly and a failure names
    // the registers that differ.
    for (int address = kFirstGeneralRegister; address <= kLastGeneralRegister; ++address) {
        if (firmwareUsesRegister(address))
            expected << QString::number(address, 16);
        if (used.contains(address))
            found << QString::number(address, 16);
    }
    QCOMPARE(found.join(u' '), expected.join(u' '));
    // Nothing of the firmware runs in words 0x0C0 to 0x0FF.
    for (const int address : std::as_const(seen))
        QVERIFY2(address < 0x0C0, qPrintable(QString::number(address, 16)));
}

QTEST_GUILESS_MAIN(TestFirmware)
#include "tst_firmware.moc"
