// SPDX-License-Identifier: GPL-3.0-or-later
// The images run on a simulated PIC12F675 (gpsim, 4 MHz): GP0 carries the frames that the
// PC runner sends for the same program, the delays last what the firmware's routines make
// them last, and gpdasm and srec_info read every image.
#include "compiler/codegenerator.h"
#include "compiler/heximage.h"
#include "firmwaresim.h"
#include "link/frame.h"
#include "runner/interpreter.h"
#include "runner/runtables.h"
#include "testing/testhelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace movaldo;
using namespace movaldo::compiler;
using namespace movaldo::compiler::testing;
using movaldo::testing::crlfLines;

namespace {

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
    for (int step = 0; frames.size() < count && step < 1000000; ++step) {
        const runner::RunAction action = interpreter.next(settings);
        if (action.kind == runner::RunAction::Kind::Ended)
            break;
        if (action.kind == runner::RunAction::Kind::Frame) {
            const auto frame = link::commandFrame(action.card, action.servo, action.position);
            frames << (frame ? frame->bytes : QByteArray("?"));
        }
    }
    return frames;
}

struct ChipFrames {
    QList<QByteArray> frames;
    QList<qint64> starts; // cycle of each frame's first start edge
    QByteArray usart;
    QString error;
};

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
    result.error = decode.error;
    result.usart = simulation.usartBytes;
    for (std::size_t i = 0; i + 4 <= decode.bytes.size(); i += 4) {
        QByteArray frame;
        for (std::size_t j = i; j < i + 4; ++j)
            frame.append(char(decode.bytes[j].value));
        result.frames << frame;
        result.starts << decode.bytes[i].startCycle;
    }
    return result;
}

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
};

void TestFirmware::framesMatchTheRunner_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("sortieInversee");
    QTest::addColumn<qint64>("cycles");
    QTest::addColumn<int>("minimumFrames");

    const QStringList loop{"START:", " 0  1  128", "GOTO START", "END"};
    QTest::newRow("servo loop, Sortie Inversée") << loop << true << qint64(70000) << 4;
    QTest::newRow("servo loop, Sortie RS232 PC") << loop << false << qint64(70000) << 4;

    const QStringList procedures{"START:",     " 2  5  130", "CALL PROC1", " 0  7  4",
                                 "CALL PROC2", "GOTO START", "PROC1:",     " 3  0  200",
                                 "DELAYMS 2",  "RETURN",     "PROC2:",     " 7  3  255",
                                 "CALL PROC1", "RETURN",     "END"};
    QTest::newRow("nested calls and a delay") << procedures << true << qint64(200000) << 10;
    QTest::newRow("nested calls, Sortie RS232 PC") << procedures << false << qint64(100000) << 5;

    // GOTO and CALL across the pages of program memory, up to the last word below 0x3FF.
    QStringList full{"START:", " 0  0  4", "GOTO LAST"};
    for (int i = 0; i < 70; ++i)
        full << " 5  5  5";
    full << "MID:"
         << " 4  4  44"
         << "RETURN";
    for (int i = 0; i < 117; ++i)
        full << " 6  6  6";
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
    QVERIFY(GenerateCode(text).diagnostics.empty());

    const ChipFrames chip = chipFrames(compile(text, sortieInversee), cycles, sortieInversee);
    QVERIFY2(chip.error.isEmpty(), qPrintable(chip.error));
    QVERIFY2(chip.frames.size() >= minimumFrames, qPrintable(hexDump(chip.frames)));
    QCOMPARE(hexDump(chip.frames), hexDump(runnerFrames(text, chip.frames.size())));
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
    const qint64 withDelay =
        period({"START:", " 0  1  128", statement, "GOTO START", "END"}, 2 * bare + cycles + 100);
    QVERIFY(withDelay > 0);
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
    QTest::newRow("unknown label") << compile(crlfLines({"START:", "GOTO NOWHERE", "END"}), true);
    QTest::newRow("label after END") << compile(crlfLines({"START:", "CALL L", "END", "L:"}), true);
    QStringList tooLong{"START:"};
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
    file.close();
    const QString complaint = toolsComplaint(path);
    QVERIFY2(complaint.isEmpty(), qPrintable(complaint));
}

QTEST_GUILESS_MAIN(TestFirmware)
#include "tst_firmware.moc"
