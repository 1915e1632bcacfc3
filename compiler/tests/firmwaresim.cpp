// SPDX-License-Identifier: GPL-3.0-or-later
// Running images in gpsim and reading them with gpdasm and srec_info, for the tests.
#include "firmwaresim.h"
#include "compiler/codegenerator.h"
#include "compiler/firmware.h"

#include "testing/testfiles.h"
#include "testing/testhelpers.h"

#include <algorithm>
#include <cstring>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <string_view>

namespace movaldo::compiler::testing {

namespace {

// Kept as a double because a bit is seldom a whole number of cycles: at 2400 baud it lasts 1e6 /
// 2400 = 416.67, and rounding that would shift the later samples of a byte.
constexpr double kInstructionCyclesPerSecond = 1e6; // 4 MHz clock, 4 clocks a cycle
constexpr int kToolTimeoutMs = 120000;

// Runs a tool; empty on success, else its complaint.
QString runTool(const QString& program, const QStringList& arguments, QByteArray* out = nullptr,
                const QString& workDir = QString())
{
    QProcess process;
    // With the null device as its input, a tool that tries to read commands meets end of file
    // instead of waiting until the timeout.
    process.setStandardInputFile(QProcess::nullDevice());
    if (!workDir.isEmpty())
        process.setWorkingDirectory(workDir);
    process.start(program, arguments);
    // False as well when the program could not be started; errorString() tells the two apart. On a
    // timeout the QProcess destructor kills the tool as this returns.
    if (!process.waitForFinished(kToolTimeoutMs))
        return program + QStringLiteral(" did not finish: ") + process.errorString();
    const QByteArray stdOut = process.readAllStandardOutput();
    const QByteArray stdErr = process.readAllStandardError();
    // Filled before the exit code is checked, so the caller has the output of a failed run too;
    // after a timeout `out` is left as it was.
    if (out)
        *out = stdOut;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(" failed (%1): ").arg(process.exitCode()) +
               QString::fromLocal8Bit(stdErr + stdOut.right(500));
    return QString();
}

// The hexadecimal number at p (no prefix), up to the first other character.
qint64 hexAt(const char* p, const char* end)
{
    // "1F " gives 1, then 1 * 16 + 15 = 31, and stops at the space. With no digit at p the result
    // is 0, the same as for a written 0.
    qint64 value = 0;
    for (; p < end; ++p) {
        const char c = *p;
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                 : -1;
        if (digit < 0)
            break;
        value = value * 16 + digit;
    }
    return value;
}

bool startsWith(const char* p, const char* end, std::string_view prefix)
{
    // p must not lie beyond end: the difference is cast to an unsigned size, and a negative one
    // would pass the length test.
    return std::size_t(end - p) >= prefix.size() &&
           std::memcmp(p, prefix.data(), prefix.size()) == 0;
}

// The writes to GPIO and TRISIO in gpsim's log: an instruction line starts with its cycle
// count ("0x..."); the writes it made follow it ("  Wrote: 0x0001 to gpio(0x0005) was ...").
// The logs of a few seconds of frames are tens of megabytes: read them without copies.
void readLog(const QByteArray& data, bool idleHigh, Simulation& result)
{
    constexpr std::string_view wrote = "  Wrote: 0x";
    // Carried from an instruction line to the write lines below it, which have no cycle of their
    // own; `generated` is carried the same way.
    qint64 cycle = 0;
    bool input = true; // TRISIO bit 0 after reset
    bool latch = false;
    // Starting from the idle level means that gp0 gets real changes only: making GP0 an output
    // that drives the idle level adds no entry.
    bool level = idleHigh;
    int tris = 0x3F;
    int latches = 0;
    std::array<int, 6> driven{-1, -1, -1, -1, -1, -1}; // GPn's level while an output, else -1
    bool generated = false; // the instruction is one of the generated code's
    const char* p = data.constData();
    const char* const end = p + data.size();
    while (p < end) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
        if (!eol)
            eol = end;
        if (startsWith(p, eol, "0x")) {
            cycle = hexAt(p + 2, eol) + 1; // the pin changes as the instruction ends
            // "0x<cycle> p12f675 0x<pc> ...": the generated code's BSF and BCF on GPIO drive
            // other pins and write GP0's latch back as it is.
            const char* pc =
                static_cast<const char*>(std::memchr(p + 2, ' ', std::size_t(eol - p)));
            pc = pc ? static_cast<const char*>(std::memchr(pc + 1, ' ', std::size_t(eol - pc - 1)))
                    : nullptr;
            // `pc` is at the space before the address, so pc + 3 skips that space and "0x". A line
            // with fewer than two spaces counts as not generated.
            generated = pc && startsWith(pc + 1, eol, "0x") && hexAt(pc + 3, eol) >= kCodeStartWord;
        } else if (startsWith(p, eol, wrote)) {
            const char* value = p + wrote.size();
            const char* to = value;
            while (to < eol && *to != ' ')
                ++to;
            const bool gpio = startsWith(to, eol, " to gpio(");
            if (gpio || startsWith(to, eol, " to trisio(")) {
                // Either register's write updates its own copy, and the pins are then worked out
                // from both, since a level reaches a pin only while its TRISIO bit is 0.
                const int byte = int(hexAt(value, to));
                (gpio ? latches : tris) = byte;
                for (int pin = 1; pin < 6; ++pin) {
                    const int now = (tris >> pin & 1) ? -1 : (latches >> pin & 1);
                    // With tris 0x3B and latches 0x04, pin 2 is an output at high: now is 1, and
                    // if driven was -1 the edge is marked fromInput. Turning a pin back to an
                    // input adds no edge but resets driven to -1, so the next drive is recorded
                    // even at the old level.
                    if (now >= 0 && now != driven[std::size_t(pin)])
                        result.pins.push_back({pin, cycle, now == 1, driven[std::size_t(pin)] < 0});
                    driven[std::size_t(pin)] = now;
                }
                const bool bit0 = byte & 1;
                if (gpio)
                    latch = bit0;
                else
                    input = bit0;
                // Only GPIO writes count here. A TRISIO write that puts the latch on the line can
                // still show up in gp0 below, if the level changes.
                if (gpio && !input && !generated)
                    result.gp0Writes.push_back({cycle, latch});
                const bool now = input ? idleHigh : latch;
                if (now != level) {
                    result.gp0.push_back({cycle, now});
                    level = now;
                }
            }
        }
        // After a last line without a newline, p ends up past `end`, which is why the loop tests p
        // < end and not p != end.
        p = eol + 1;
    }
}

// GP0's level at a cycle: that of the last change at or before it.
bool lineLevel(const std::vector<PinChange>& changes, double cycle, bool idleHigh)
{
    // Needs the changes in time order, as readLog appends them. With a change to low at 100 and to
    // high at 517, cycle 516.7 finds the one at 517 and steps back to low, while cycle 517 itself
    // is already high.
    const auto it = std::upper_bound(
        changes.begin(), changes.end(), cycle,
        [](double c, const PinChange& change) { return c < double(change.cycle); });
    return it == changes.begin() ? idleHigh : std::prev(it)->high;
}

} // namespace

QString withCalibrationWord(const QString& image)
{
    QString copy = image;
    // HEX records carry byte addresses, twice the word address: 0x400E is the configuration word
    // at 0x2007, and the calibration record's 0x07FE is word 0x3FF.
    const qsizetype config = copy.indexOf(QStringLiteral(":02400E"));
    copy.insert(config < 0 ? copy.size() : config,
                QString::fromLatin1(kCalibrationRecord) + QStringLiteral("\r\n"));
    return copy;
}

int filledRamValue(int address)
{
    // The factor is odd, so addresses that differ in their low byte give different products modulo
    // 256. Register 0x20 gets 0xFA and 0x21 gets 0x67; the low byte that would give 0 is 0xA2, and
    // it gets 0xFF instead.
    const int value = ((address * 0x9D) ^ 0x5A) & 0xFF;
    return value == 0 ? 0xFF : value;
}

Simulation simulate(const QString& image, qint64 cycles, bool idleHigh, bool fillRam,
                    const std::vector<PinStimulus>& inputs)
{
    // Each failure returns at once with `error` set and the later fields not filled in, so callers
    // must look at `error` first. The HEX file, script and log live in `dir` and are deleted with
    // it on return.
    Simulation result;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        result.error = QStringLiteral("no temporary folder");
        return result;
    }
    const QString hexPath = dir.filePath(QStringLiteral("chip.hex"));
    QByteArray script = "processor p12f675\nload chip.hex\nfrequency 4000000\n";
    if (fillRam) {
        for (int address = kFirstGeneralRegister; address <= kLastGeneralRegister; ++address)
            script += "reg(0x" + QByteArray::number(address, 16) + ") = 0x" +
                      QByteArray::number(filledRamValue(address), 16) + "\n";
    }
    if (idleHigh) {
        script += "module library libgpsim_modules\nmodule load usart U1\nnode line\n"
                  "attach line gpio0 U1.RXPIN\nU1.rxbaud = 2400\nU1.console = true\n";
    }
    // GP0 is left out because it is the serial line; a stimulus for a pin outside 1 to 5 matches
    // no pass and has no effect.
    for (int pin = 1; pin < 6; ++pin) {
        bool used = false;
        bool initial = true;
        QByteArray changes;
        for (const PinStimulus& stimulus : inputs) {
            if (stimulus.pin != pin)
                continue;
            used = true;
            // For pin 2, low at cycle 0 and high at cycle 500 become initial_state 0 and the
            // change "499, 1". Changes are written in the order given, without sorting.
            if (stimulus.cycle <= 0) // the level from power-up
                initial = stimulus.high;
            else
                changes += (changes.isEmpty() ? "" : ", ") +
                           QByteArray::number(stimulus.cycle - 1) + (stimulus.high ? ", 1" : ", 0");
        }
        if (!used)
            continue;
        // A stimulus needs a change: a pin held throughout gets one to its own level.
        if (changes.isEmpty())
            changes = QByteArray::number(cycles + 1) + (initial ? ", 1" : ", 0");
        const QByteArray n = QByteArray::number(pin);
        // The pin number is part of the stimulus and node names, so that several driven pins can
        // stand in one script.
        script += "stimulus asynchronous_stimulus\ninitial_state " +
                  QByteArray(initial ? "1" : "0") + "\nstart_cycle 0\n{ " + changes +
                  " }\nname in" + n + "\nend\nnode pin" + n + "\nattach pin" + n + " gpio" + n +
                  " in" + n + "\n";
    }
    // Only writes to these two registers are logged, the ones readLog looks for. The break ends
    // `run`, so that the log is closed and gpsim quits by itself.
    script += "log w gpio\nlog w trisio\nlog on chip.log\nbreak c " + QByteArray::number(cycles) +
              "\nrun\nlog off\nquit\n";
    if (!movaldo::testing::writeBytes(hexPath, withCalibrationWord(image).toLatin1()) ||
        !movaldo::testing::writeBytes(dir.filePath(QStringLiteral("chip.stc")), script)) {
        result.error = QStringLiteral("cannot write the simulation files");
        return result;
    }
    // Checked before the run, so that a malformed image is reported as such and not as an odd
    // simulation.
    result.error = toolsComplaint(hexPath);
    if (!result.error.isEmpty())
        return result;
    QByteArray out;
    // Run inside the temporary folder because the script names chip.hex and chip.log without a
    // path.
    result.error = runTool(QStringLiteral("gpsim"),
                           {QStringLiteral("-i"), QStringLiteral("-c"), QStringLiteral("chip.stc")},
                           &out, dir.path());
    if (!result.error.isEmpty())
        return result;
    // gpsim reports a script line it cannot read and goes on without it.
    if (const qsizetype error = out.indexOf("***ERROR"); error >= 0) {
        result.error = QStringLiteral("gpsim: ") + QString::fromLatin1(out.mid(error, 300));
        return result;
    }
    const qsizetype from = out.indexOf("running...\n");
    // The last match, because the bytes printed by the usart console come before it and might
    // contain the same text. The test below also covers a missing break, where `to` is -1.
    const qsizetype to = out.lastIndexOf("cycle break: 0x");
    if (from < 0 || to < from) {
        result.error = QStringLiteral("gpsim did not reach its break: ") + QString::fromLatin1(out);
        return result;
    }
    // The usart console prints a byte as itself when printable, otherwise as "<XX>".
    const QByteArray console = out.mid(from + 11, to - from - 11);
    for (qsizetype i = 0; i < console.size(); ++i) {
        bool hex = false;
        // "<0A>" becomes the single byte 10, and i moves past all four characters. A '<' without
        // two hex digits and a '>' after it is taken as a received character.
        if (console[i] == '<' && i + 3 < console.size() && console[i + 3] == '>') {
            const int value = console.mid(i + 1, 2).toInt(&hex, 16);
            if (hex) {
                result.usartBytes.append(char(value));
                i += 3;
            }
        }
        if (!hex)
            result.usartBytes.append(console[i]);
    }
    // The decoders use this to tell a byte cut off by the end of the run from one with a missing
    // stop bit.
    result.cycles = cycles;

    QFile log(dir.filePath(QStringLiteral("chip.log")));
    if (!log.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("gpsim wrote no log");
        return result;
    }
    readLog(log.readAll(), idleHigh, result);
    return result;
}

SerialDecode decodeSerial(const Simulation& simulation, bool idleHigh, double baud)
{
    SerialDecode result;
    const std::vector<PinChange>& changes = simulation.gp0;
    const double bit = kInstructionCyclesPerSecond / baud;
    const auto levelAt = [&](double cycle) { return lineLevel(changes, cycle, idleHigh); };
    double ready = 0; // the receiver looks for a start edge after this cycle
    for (const PinChange& change : changes) {
        // Skips returns to the idle level and the edges between the data bits of the byte just
        // read.
        if (change.high == idleHigh || double(change.cycle) < ready)
            continue;
        const double start = double(change.cycle);
        // The changes are in time order, so no later byte can be complete either.
        if (start + 9.5 * bit > double(simulation.cycles))
            break;
        // A real start bit still holds half a bit after its edge, 208 cycles at 2400 baud; a
        // shorter pulse is reported and ends the decoding.
        if (levelAt(start + 0.5 * bit) == idleHigh) {
            result.error = QStringLiteral("start bit too short at cycle %1").arg(change.cycle);
            return result;
        }
        int value = 0;
        for (int i = 0; i < 8; ++i) {
            // Bit 0 is sampled 1.5 bits after the edge and bit 7 at 8.5 bits. The idle level
            // stands for 1 in either polarity, so the same test serves both lines.
            if (levelAt(start + (1.5 + i) * bit) == idleHigh)
                value |= 1 << i;
        }
        if (levelAt(start + 9.5 * bit) != idleHigh) {
            result.error = QStringLiteral("no stop bit after cycle %1").arg(change.cycle);
            return result;
        }
        result.bytes.push_back({change.cycle, value});
        // Ready from the middle of the stop bit, not its end, so a next start edge that comes up
        // to half a bit early is still found.
        ready = start + 9.5 * bit;
    }
    return result;
}

SerialDecode decodeWrites(const Simulation& simulation, bool idleHigh, double baud)
{
    SerialDecode result;
    const std::vector<PinChange>& changes = simulation.gp0;
    const double bit = kInstructionCyclesPerSecond / baud;
    const auto levelAt = [&](double cycle) { return lineLevel(changes, cycle, idleHigh); };
    double ready = 0;
    // The writes only say where a byte may begin; the bits are still sampled from the line's
    // changes in gp0. Repeated writes of the start level within a byte fall before `ready` and are
    // skipped.
    for (const PinChange& write : simulation.gp0Writes) {
        if (write.high == idleHigh || double(write.cycle) < ready)
            continue;
        const double start = double(write.cycle);
        if (start + 9.5 * bit > double(simulation.cycles))
            break;
        int value = 0;
        for (int i = 0; i < 8; ++i) {
            if (levelAt(start + (1.5 + i) * bit) == idleHigh)
                value |= 1 << i;
        }
        if (levelAt(start + 0.5 * bit) == idleHigh || levelAt(start + 9.5 * bit) != idleHigh) {
            result.error = QStringLiteral("no byte at cycle %1").arg(write.cycle);
            return result;
        }
        // The line took the start level here, or it already rested at it.
        const bool edge = levelAt(start - 0.5) != levelAt(start);
        // Changes lie on whole cycles, so half a cycle before `start` shows the level just before
        // this write.
        result.bytes.push_back({write.cycle, value, edge});
        ready = start + 9.5 * bit;
    }
    return result;
}

QString disassembly(const QString& hexPath, QString* error)
{
    // `error` must not be null: it is written on success too, where it becomes empty.
    QByteArray out;
    *error = runTool(QStringLiteral("gpdasm"),
                     {QStringLiteral("-p"), QStringLiteral("p12f675"), hexPath}, &out);
    return error->isEmpty() ? QString::fromLatin1(out) : QString();
}

QString toolsComplaint(const QString& hexPath)
{
    QString complaint = runTool(QStringLiteral("gpdasm"),
                                {QStringLiteral("-p"), QStringLiteral("p12f675"), hexPath});
    // srec_info runs only when gpdasm had no complaint, so the text comes from one tool, the first
    // that failed.
    if (complaint.isEmpty())
        complaint = runTool(QStringLiteral("srec_info"), {hexPath, QStringLiteral("-Intel")});
    return complaint;
}

QStringList fullChipProgram(const QStringList& head)
{
    QStringList lines = head;
    // The head is compiled once on its own, with an END, to learn how many words it takes before
    // the filling starts.
    const GeneratedCode code =
        GenerateCode(movaldo::testing::crlfLines(head + QStringList{QStringLiteral("END")}));
    // If the head needs 10 words and there is room for 20, n runs from 10 to 19 and adds ten
    // GOTOs, F10 to F19. A head that already fills the room gets none. The head must not define
    // these labels itself.
    for (qsizetype n = code.wordsNeeded; n < code.codeLimitWord - kCodeStartWord; ++n)
        lines << QStringLiteral("GOTO F%1").arg(n) << QStringLiteral("F%1:").arg(n);
    return lines << QStringLiteral("END");
}

} // namespace movaldo::compiler::testing
