// SPDX-License-Identifier: GPL-3.0-or-later
// The code generator beyond the golden images: what it reports, the jumps it cannot resolve,
// long programs and the chip's memory limit.
#include "compiler/chainroutine.h"
#include "compiler/chiptimeline.h"
#include "compiler/codegenerator.h"
#include "compiler/firmware.h"
#include "compiler/picinstructions.h"
#include "compiler/ramproutine.h"
#include "testing/testhelpers.h"

#include <QRegularExpression>
#include <QTest>

using namespace movaldo::compiler;
using movaldo::testing::crlfLines;

namespace {

// Checks GenerateCode() by compiling short programs built line by line and comparing the reports,
// the hexadecimal records and the per-line bookkeeping it returns. A slot ending in _data lists
// programs with their expected results; the slot of the same name fetches a row, joins its lines
// with crlfLines() and compiles them. Small helpers turn a GeneratedCode into strings or numbers
// that can be compared: reports as "LINE Kind", words counted per line, the end address of the
// records. Tests share no state, so they can run alone. The generator skips a program's first line
// apart from a label on it, which is why the programs open with START: or a filler line.
QString kindName(Diagnostic::Kind kind)
{
    // With no default, a compiler that checks enum switches can warn when a kind is added. A kind
    // without a case falls through to the empty string, and summary() then shows a line number
    // with nothing after it.
    switch (kind) {
    case Diagnostic::Kind::UnknownForm:
        return QStringLiteral("UnknownForm");
    case Diagnostic::Kind::UnknownLabel:
        return QStringLiteral("UnknownLabel");
    case Diagnostic::Kind::UnplacedLabel:
        return QStringLiteral("UnplacedLabel");
    case Diagnostic::Kind::DuplicateLabel:
        return QStringLiteral("DuplicateLabel");
    case Diagnostic::Kind::MisplacedColon:
        return QStringLiteral("MisplacedColon");
    case Diagnostic::Kind::NumberTooLarge:
        return QStringLiteral("NumberTooLarge");
    case Diagnostic::Kind::ProgramTooLong:
        return QStringLiteral("ProgramTooLong");
    case Diagnostic::Kind::RampLimit:
        return QStringLiteral("RampLimit");
    }
    return QString();
}

// "LINE Kind" for each diagnostic, in the order reported.
QStringList summary(const GeneratedCode& code)
{
    // The order is kept as reported, not sorted here, so rows comparing this list also check the
    // order of the reports.
    QStringList out;
    for (const Diagnostic& d : code.diagnostics)
        out << QString::number(d.line) + u' ' + kindName(d.kind);
    return out;
}

// The servo line " c  s  p" of the editor.
QString servo(int card, int number, int position)
{
    // Card and number are expected to be one digit each, which keeps the position in its column:
    // servo(0, 1, 128) gives " 0  1  128".
    return QStringLiteral(" %1  %2  %3").arg(card).arg(number).arg(position);
}

// The byte address just past the last data byte of the records text.
int endOfCode(const QString& records)
{
    // The length comes from the text, not from the count field, which reads 10 even on short
    // records. ":10020000FF301020" has 17 characters, 9 of them before the data, so 4 bytes from
    // 0x200 end at 0x204. Taking the maximum makes the order of the records irrelevant; an empty
    // text gives 0.
    int end = 0;
    for (const QString& record : records.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        end = std::max(end, record.mid(3, 4).toInt(nullptr, 16) + int(record.size() - 9) / 2);
    return end;
}

} // namespace

// Qt Test runs the private slots as tests and pairs X_data() with X() by name, so both must be
// renamed together. A slot left out of this list is not run.
class TestCodeGenerator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void generate_data();
    void generate();
    void unknownFormMessage();
    void messageQuotesTheProgram_data();
    void messageQuotesTheProgram();
    void unknownLabelNamesLabelAndLine();
    void longProgramsHaveNoTableLimit();
    void memoryLimit_data();
    void memoryLimit();
    void servoLimits_data();
    void servoLimits();
    void rampWords_data();
    void rampWords();
    void rampLimits_data();
    void rampLimits();
    void chainWords_data();
    void chainWords();
    void chainTable();
    void longestChain_data();
    void longestChain();
    void soundLinesWriteNoWord_data();
    void soundLinesWriteNoWord();
    void pinJumps_data();
    void pinJumps();
};

// Expected records hold words low byte first and no checksum: ":100200000034" is byte address
// 0x200, word 0x100, holding 0x3400. Jumps read the same way, 0129 being 0x2901, a GOTO to word
// 0x101.
void TestCodeGenerator::generate_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QStringList>("diagnostics");

    QTest::newRow("empty line fits no form")
        << QStringList{"START:", "", "RETURN", "END"} << QStringList{":100200000034"}
        << QStringList{"2 UnknownForm"};
    // The line writes no word either, so the records are empty although the label START exists.
    QTest::newRow("lower-case keyword fits no form")
        << QStringList{"START:", "goto START", "END"} << QStringList{}
        << QStringList{"2 UnknownForm"};
    QTest::newRow("each bad line its own report")
        << QStringList{"START:", "x", "RETURN", "y", "END"} << QStringList{":100200000034"}
        << QStringList{"2 UnknownForm", "4 UnknownForm"};
    QTest::newRow("first line not compiled, not reported")
        << QStringList{"nonsense", "RETURN", "END"} << QStringList{":100200000034"}
        << QStringList{};
    // RETURN takes word 0x100 and the GOTO 0x101, so a jump to itself is 0x2901, written 0129. The
    // word is still written, which keeps the addresses after it where they would be with a good
    // label.
    QTest::newRow("unknown GOTO target jumps on the spot")
        << QStringList{"START:", "RETURN", "GOTO NOWHERE", "END"}
        << QStringList{":1002000000340129"} << QStringList{"3 UnknownLabel"};
    // The servo line takes four words, 0x100 to 0x103. The CALL therefore stands at 0x104 and
    // calls itself: 0x2104, written 0421.
    QTest::newRow("unknown CALL target calls on the spot")
        << QStringList{"START:", servo(0, 1, 128), "CALL X", "END"}
        << QStringList{":100200008030DF00013012200421"} << QStringList{"3 UnknownLabel"};
    QTest::newRow("GOTO with nothing after it")
        << QStringList{"START:", "GOTO", "END"} << QStringList{":100200000029"}
        << QStringList{"2 UnknownLabel"};
    QTest::newRow("blank after the colon: START is no label")
        << QStringList{"START: ", "RETURN", "GOTO START", "END"} << QStringList{":1002000000340129"}
        << QStringList{"3 UnknownLabel"};
    // The label is in the text but END stops the compilation before it gets an address. It has its
    // own kind, apart from a name that is found nowhere.
    QTest::newRow("label after END is never placed")
        << QStringList{"START:", "RETURN", "GOTO L", "END", "L:"}
        << QStringList{":1002000000340129"} << QStringList{"3 UnplacedLabel"};
    QTest::newRow("first label after END is never placed either")
        << QStringList{"REM", "RETURN", "GOTO L", "END", "L:"} << QStringList{":1002000000340129"}
        << QStringList{"3 UnplacedLabel"};
    QTest::newRow("colon inside a statement makes a label that does nothing")
        << QStringList{"START:", "RETURN", "LOOP: GOTO START", "GOTO LOOP", "END"}
        << QStringList{":1002000000340129"} << QStringList{"3 MisplacedColon", "4 UnknownLabel"};
    // The first A: is word 0x101 and the second 0x102, where the GOTO itself stands. The expected
    // 0129 goes to 0x101; a generator keeping the last definition would write 0229.
    QTest::newRow("duplicate label: jumps reach the first, as the runner does")
        << QStringList{"START:", "RETURN", "A:", "RETURN", "A:", "GOTO A", "END"}
        << QStringList{":10020000003400340129"} << QStringList{"5 DuplicateLabel"};
    // The first START: is word 0x100 and the second 0x101, so 0029 shows that the first one counts
    // here too.
    QTest::newRow("START defined twice")
        << QStringList{"START:", "RETURN", "START:", "GOTO START", "END"}
        << QStringList{":1002000000340029"} << QStringList{"3 DuplicateLabel"};
    // P: comes after the CALL at 0x100 and the GOTO at 0x101, so the CALL is 0x2102, written 0221.
    // Its address is not known yet when the CALL is read.
    QTest::newRow("forward CALL and backward GOTO")
        << QStringList{"START:", "CALL P", "GOTO START", "P:", "RETURN", "END"}
        << QStringList{":10020000022100290034"} << QStringList{};
    // Card 1 with no servo column gives servo byte 1 * 8 + 0 = 8, the 0830 of the third word, and
    // the missing position gives the 0030 of the first.
    QTest::newRow("servo line shorter than its columns reads 0")
        << QStringList{"START:", " 1", "END"} << QStringList{":100200000030DF0008301220"}
        << QStringList{};
    // -1 has all its low bits set, so the literal loaded is 0xFF, and the line is accepted without
    // a report.
    QTest::newRow("negative count keeps its low 8 bits")
        << QStringList{"START:", "DELAYMS -1", "END"} << QStringList{":10020000FF301020"}
        << QStringList{};
    QTest::newRow("hexadecimal count") << QStringList{"START:", "DELAYSEC &H10", "END"}
                                       << QStringList{":1002000010301120"} << QStringList{};
    // 70000 is above 65535. The statement keeps its two words with 0 as the literal, so the lines
    // after it do not move.
    QTest::newRow("count beyond 16 bits is reported, 0 written")
        << QStringList{"START:", "DELAYMS 70000", "END"} << QStringList{":1002000000301020"}
        << QStringList{"2 NumberTooLarge"};
    // 1e9 is read as a number with an exponent and found too large. Card and servo keep their
    // values; only the position becomes 0.
    QTest::newRow("position beyond 16 bits is reported")
        << QStringList{"START:", " 0  1  1e9", "END"} << QStringList{":100200000030DF0001301220"}
        << QStringList{"2 NumberTooLarge"};
    QTest::newRow("reports come in line order")
        << QStringList{"START:", "GOTO X", "bad", "END"} << QStringList{":100200000029"}
        << QStringList{"2 UnknownLabel", "3 UnknownForm"};
    // Nothing after ENDLESS is read, so the line "bad" gets no report.
    QTest::newRow("END as the start of a longer word stops reading")
        << QStringList{"START:", "ENDLESS", "bad"} << QStringList{} << QStringList{};
    // The colon makes it a label: reading goes on and the RETURN after it is compiled.
    QTest::newRow("a label may read END") << QStringList{"START:", "END:", "RETURN", "END"}
                                          << QStringList{":100200000034"} << QStringList{};
    QTest::newRow("no line at all") << QStringList{} << QStringList{} << QStringList{};
}

void TestCodeGenerator::generate()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, records);
    QFETCH(QStringList, diagnostics);
    const GeneratedCode code = GenerateCode(crlfLines(lines));
    // QCOMPARE leaves the function when it fails, so with wrong reports the records are not
    // compared at all.
    QCOMPARE(summary(code), diagnostics);
    QCOMPARE(code.records, crlfLines(records));
}

void TestCodeGenerator::unknownFormMessage()
{
    const GeneratedCode code = GenerateCode(crlfLines({"START:", "", "DELAYS 3", "END"}));
    QCOMPARE(code.diagnostics.size(), std::size_t(2));
    QCOMPARE(code.diagnostics[0].boxText, QStringLiteral("fonction inconnu\r\n"));
    QCOMPARE(code.diagnostics[1].boxText, QStringLiteral("fonction inconnu\r\nDELAYS 3"));
    QCOMPARE(code.diagnostics[1].line, 3);
    QCOMPARE(code.diagnostics[1].message, QStringLiteral("fonction inconnu : \"DELAYS 3\""));
}

// A message is one line that says what the program holds, whatever the quoted text is made of.
void TestCodeGenerator::messageQuotesTheProgram_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("message");
    // Filling a template with several arg() calls in a row would replace a %1 that came in with
    // the label's name. The label must come out as typed, next to the line number 3.
    QTest::newRow("label named like a placeholder, twice")
        << QStringList{"START:", "RETURN", "%1:", "RETURN", "%1:", "END"}
        << QStringLiteral("étiquette \"%1\" déjà définie ligne 3 : les sauts vont à la première");
    // Lines end with CR LF, so a CR alone stays inside its line. It is shown as a visible sign,
    // since printed raw it would break the one-line message.
    QTest::newRow("lone CR in a line that fits no form")
        << QStringList{"START:", "RET\rURN", "END"}
        << QStringLiteral("fonction inconnu : \"RET␍URN\"");
    // U+2028 breaks a line in many text views, so it too is replaced by a visible sign.
    QTest::newRow("line separator in a label name")
        << QStringList{"START:", "GOTO A\u2028B", "END"}
        << QStringLiteral("étiquette inconnue : \"A␤B\", le saut reste sur place");
}

void TestCodeGenerator::messageQuotesTheProgram()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, message);
    const GeneratedCode code = GenerateCode(crlfLines(lines));
    QCOMPARE(code.diagnostics.size(), std::size_t(1));
    QCOMPARE(code.diagnostics[0].message, message);
}

void TestCodeGenerator::unknownLabelNamesLabelAndLine()
{
    const GeneratedCode code = GenerateCode(crlfLines({"START:", "RETURN", "CALL PROC7", "END"}));
    QCOMPARE(code.diagnostics.size(), std::size_t(1));
    const Diagnostic& d = code.diagnostics[0];
    QCOMPARE(d.line, 3);
    QVERIFY(d.message.contains(QStringLiteral("\"PROC7\"")));
    QVERIFY(d.boxText.contains(QStringLiteral("\"PROC7\"")));
    QVERIFY(d.boxText.endsWith(QStringLiteral("ligne 3 : CALL PROC7")));
    // The records must hold hexadecimal digits where the address of the unresolved CALL belongs,
    // not a '*'.
    QVERIFY(!code.records.contains(u'*'));
}

// Far more lines, labels and jumps than 201, each jump patched to its own label.
void TestCodeGenerator::longProgramsHaveNoTableLimit()
{
    QStringList lines{"START:"};
    const int count = 400;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("L%1:").arg(i) << QStringLiteral("GOTO L%1").arg(count - 1 - i);
    lines << "END";
    const GeneratedCode code = GenerateCode(crlfLines(lines));
    QVERIFY(code.diagnostics.empty());
    QCOMPARE(code.wordsNeeded, count);
    // Drops the nine characters before the data of each record (colon, count, address, type) and
    // joins the rest, so that word i starts at character 4 * i wherever a record ends.
    const QString words =
        code.records.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)
            .replaceInStrings(QRegularExpression(QStringLiteral("^.{9}")), QString())
            .join(QString());
    for (int i = 0; i < count; ++i) {
        // Labels write no word, so label k is at kCodeStartWord + k. For i = 0 the target is 0x100
        // + 399 = 0x28F, the word 0x2A8F, and the text 8F2A.
        const int target = kCodeStartWord + count - 1 - i;
        const int word = 0x2800 + target;
        QCOMPARE(words.mid(4 * i, 4), QStringLiteral("%1%2")
                                          .arg(word & 0xFF, 2, 16, QLatin1Char('0'))
                                          .arg(word >> 8, 2, 16, QLatin1Char('0'))
                                          .toUpper());
    }
}

void TestCodeGenerator::memoryLimit_data()
{
    QTest::addColumn<QStringList>("tail"); // lines after 191 servo lines (764 words)
    QTest::addColumn<int>("needed");       // words the program needs
    QTest::addColumn<int>("written");      // words that reach the records
    QTest::addColumn<QStringList>("reports");

    // 764 + 2 + 1 = 767 words, the last one at 0x100 + 766 = 0x3FE.
    QTest::newRow("767 words fill the chip up to 0x3FE")
        << QStringList{"DELAYMS 1", "RETURN"} << 767 << 767 << QStringList{};
    QTest::newRow("768th word would be the calibration word")
        << QStringList{"DELAYMS 1", "RETURN", "RETURN"} << 768 << 767
        << QStringList{"195 ProgramTooLong"};
    // 766 words are used when the servo line asks for four and one is left. The RETURN after it
    // would fit in that word but is not written either: once a statement is refused, nothing
    // follows it in the records.
    QTest::newRow("a statement that does not fit is not cut")
        << QStringList{"DELAYMS 1", " 0  0  9", "RETURN"} << 771 << 766
        << QStringList{"194 ProgramTooLong"};
    // The GOTO is the 767th word, at 0x3FE, and fits, but FAR: would lie after the refused RETURN.
    // The single report is the one about the length; the jump itself gets none.
    QTest::newRow("jump to a label beyond the chip stays on the spot")
        << QStringList{"DELAYMS 1", "GOTO FAR", "RETURN", "FAR:", "RETURN"} << 769 << 767
        << QStringList{"195 ProgramTooLong"};
}

void TestCodeGenerator::memoryLimit()
{
    QFETCH(QStringList, tail);
    QFETCH(int, needed);
    QFETCH(int, written);
    QFETCH(QStringList, reports);
    QStringList lines{"START:"};
    for (int i = 0; i < 191; ++i)
        lines << servo(i % 8, (i / 8) % 8, 100 + i % 100);
    lines << tail << "END";
    const GeneratedCode code = GenerateCode(crlfLines(lines));
    QCOMPARE(summary(code), reports);
    QCOMPARE(code.wordsNeeded, needed);
    // endOfCode() counts bytes and a word is two of them: for 767 words, 2 * (0x100 + 767) =
    // 0x7FE.
    QCOMPARE(endOfCode(code.records), 2 * (kCodeStartWord + written));
    QVERIFY(endOfCode(code.records) <= 2 * kCalibrationWord);
    if (!reports.isEmpty()) {
        const QString& message = code.diagnostics[0].message;
        QVERIFY2(message.contains(QStringLiteral("%1 mots").arg(needed)), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("767")), qPrintable(message));
    }
    if (tail.contains("GOTO FAR"))
        QVERIFY2(code.records.contains(QStringLiteral("FE2B\r\n")),
                 "GOTO at 0x3FE jumps to itself");
}

void TestCodeGenerator::servoLimits_data()
{
    QTest::addColumn<QStringList>("lines");
    // The same program with the positions the chip is to send written in.
    QTest::addColumn<QStringList>("asWritten");
    // "LINE card servo position>sent" for each line the limits changed.
    QTest::addColumn<QStringList>("changed");
    QTest::newRow("within the limits, off, servos without limits: unchanged")
        << QStringList{"START:",         servo(0, 5, 20),  servo(0, 5, 230), servo(0, 5, 0),
                       servo(0, 4, 255), servo(1, 5, 255), servo(0, 6, 4),   "END"}
        << QStringList{"START:",         servo(0, 5, 20),  servo(0, 5, 230), servo(0, 5, 0),
                       servo(0, 4, 255), servo(1, 5, 255), servo(0, 6, 4),   "END"}
        << QStringList{};
    // 2 goes up to 20 here because the minimum is above 4; compare the next row, where the minimum
    // is 4 and small positions stay as they are.
    QTest::newRow("past the maximum or below the minimum: the limit")
        << QStringList{"START:",         servo(0, 5, 255), servo(0, 5, 10),
                       servo(0, 6, 101), servo(0, 5, 2),   "END"}
        << QStringList{"START:",         servo(0, 5, 230), servo(0, 5, 20),
                       servo(0, 6, 100), servo(0, 5, 20),  "END"}
        << QStringList{"2 0 5 255>230", "3 0 5 10>20", "4 0 6 101>100", "5 0 5 2>20"};
    QTest::newRow("1 to 3 under a minimum of 4: unchanged, the card takes them as 4")
        << QStringList{"START:", servo(0, 7, 2), servo(0, 7, 3), "END"}
        << QStringList{"START:", servo(0, 7, 2), servo(0, 7, 3), "END"} << QStringList{};
    // Limits apply to the bytes sent, not to the numbers typed: 511 and -1 both have 255 as low
    // byte and are held at 230. Card 0, servo 8 gives servo byte 8, the same as card 1, servo 0,
    // so the minimum of that servo applies and the change is listed as "1 0".
    QTest::newRow("the byte and the servo the chip sends to")
        << QStringList{"START:", servo(0, 5, 511), " 0  8  10", servo(0, 5, -1), "END"}
        << QStringList{"START:", servo(0, 5, 230), " 0  8  50", servo(0, 5, 230), "END"}
        << QStringList{"2 0 5 255>230", "3 1 0 10>50", "4 0 5 255>230"};
    QTest::newRow("a RAMP target too, the first line never compiled")
        << QStringList{servo(0, 5, 255), "RAMP 0 5 255 100", "RAMP 0 6 4 100", "END"}
        << QStringList{servo(0, 5, 255), "RAMP 0 5 230 100", "RAMP 0 6 4 100", "END"}
        << QStringList{"2 0 5 255>230"};
}

void TestCodeGenerator::servoLimits()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, asWritten);
    QFETCH(QStringList, changed);
    movaldo::common::ServoTable servos;
    // A profile is a name, a minimum and a maximum, either limit possibly absent. The names play
    // no part in the expected results.
    servos.setProfile(0, 5, {QStringLiteral("mâchoire"), 20, 230});
    servos.setProfile(0, 6, {QString(), std::nullopt, 100});
    servos.setProfile(0, 7, {QString(), 4, std::nullopt});
    servos.setProfile(1, 0, {QString(), 50, std::nullopt});
    const GeneratedCode code = GenerateCode(crlfLines(lines), servos);
    // The positions in asWritten already respect the limits, so it is compiled without the table.
    // Equal records then mean that limiting changes the position byte and nothing else, neither
    // the length nor the source lines.
    const GeneratedCode expected = GenerateCode(crlfLines(asWritten));
    QCOMPARE(code.records, expected.records);
    QCOMPARE(summary(code), summary(expected));
    QCOMPARE(code.wordLines, expected.wordLines);
    QStringList found;
    for (const GeneratedCode::Limited& l : code.limited)
        found << QStringLiteral("%1 %2 %3 %4>%5")
                     .arg(l.line)
                     .arg(l.card)
                     .arg(l.servo)
                     .arg(l.position)
                     .arg(l.sent);
    QCOMPARE(found, changed);
    // Without the table, every line writes what it asks for.
    const GeneratedCode unlimited = GenerateCode(crlfLines(lines));
    // Guards the rows themselves: a row that expects changes must give another image without the
    // table, and a row that expects none the same image.
    QCOMPARE(unlimited.records == code.records, changed.isEmpty());
    QVERIFY(unlimited.limited.empty());
}

// "LINE:WORDS" for each line that wrote words, in order.
QStringList wordsPerLine(const GeneratedCode& code)
{
    QStringList out;
    // code.wordLines holds the source line of each word, in address order. Runs of equal numbers
    // are counted: 1 1 2 2 2 gives "1:2", "2:3". Lines that write nothing, such as labels, do not
    // appear.
    for (std::size_t i = 0; i < code.wordLines.size();) {
        std::size_t j = i;
        while (j < code.wordLines.size() && code.wordLines[j] == code.wordLines[i])
            ++j;
        out << QStringLiteral("%1:%2").arg(code.wordLines[i]).arg(j - i);
        i = j;
    }
    return out;
}

void TestCodeGenerator::rampWords_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<int>("powerUpWords");
    // The expected counts follow 60 steps a second divided among the servos of the group: 500 ms
    // for one servo is 30, 1000 ms for two is 60 / 2 = 30, and 500 ms for four is 30 / 4 = 7.5,
    // rounded to 8.
    QTest::addColumn<QList<int>>("steps"); // of each group, in line order
    // Power-up words count as line 1's: 4 a ramped servo. A group's first line 8 words, the
    // others 4; a servo line to a ramped servo 6 (7 for 1 to 3, stored as 4).
    QTest::newRow("one ramp") << QStringList{"START:", " 0  1  100", "RAMP 0 1 200 500",
                                             "GOTO START", "END"}
                              << QStringList{"1:4", "2:6", "3:8", "4:1"} << 4 << QList<int>{30};
    // A servo already in a group begins the next one.
    // Labels between them: three plain groups rather than a chain.
    QTest::newRow("A, A, A: a nodding head, three groups")
        << QStringList{"START:", "RAMP 2 4 160 300", "B:",         "RAMP 2 4 80 450",
                       "C:",     "RAMP 2 4 120 200", "GOTO START", "END"}
        << QStringList{"1:4", "2:8", "4:8", "6:8", "7:1"} << 4 << QList<int>{18, 27, 12};
    QTest::newRow("A, B, A") << QStringList{"START:",           "RAMP 0 1 10 500",
                                            "RAMP 0 2 20 1000", "RAMP 0 1 30 500",
                                            "GOTO START",       "END"}
                             << QStringList{"1:8", "2:8", "3:4", "4:8", "5:1"} << 8
                             << QList<int>{30, 30};
    QTest::newRow("A, A, B, B") << QStringList{"START:",
                                               "RAMP 0 1 10 500",
                                               "RAMP 0 1 20 500",
                                               "RAMP 0 2 30 1000",
                                               "RAMP 0 2 40 100",
                                               "GOTO START",
                                               "END"}
                                << QStringList{"1:8", "2:8", "3:8", "4:4", "5:8", "6:1"} << 8
                                << QList<int>{30, 30, 6};
    QTest::newRow("a group of four and other servos")
        << QStringList{"START:",           " 0  1  2",
                       " 0  7  100",       "RAMP 0 1 200 500",
                       "RAMP 0 2 9 500",   "RAMP 1 0 4 500",
                       "RAMP 7 7 255 500", "DELAYMS 5",
                       "GOTO START",       "END"}
        << QStringList{"1:16", "2:7", "3:4", "4:8", "5:4", "6:4", "7:4", "8:2", "9:1"} << 16
        << QList<int>{8};
}

// The words of RAMP lines, and the first label after the power-up words: GOTO START does not
// clear the starts again.
void TestCodeGenerator::rampWords()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, words);
    QFETCH(int, powerUpWords);
    QFETCH(QList<int>, steps);
    const GeneratedCode code = GenerateCode(crlfLines(lines));
    QVERIFY(code.diagnostics.empty());
    QVERIFY(code.ramps);
    QCOMPARE(wordsPerLine(code), words);
    QCOMPARE(code.powerUpWords, powerUpWords);
    for (const QString& w : words) {
        const int line = w.section(u':', 0, 0).toInt();
        if (lines[line - 1].startsWith(u"RAMP"))
            QVERIFY(w.section(u':', 1).toInt() <= 8);
    }
    // Word i here is the one at kCodeStartWord + i, the same index as in code.wordLines, so an
    // instruction can be traced back to its line.
    const std::vector<std::uint16_t> memory = codeWords(code.records);
    // A group's first line loads 65536 - n, low byte first.
    QList<int> written;
    for (std::size_t i = 0; i < code.wordLines.size(); ++i) {
        const int line = code.wordLines[i];
        const bool first = i == 0 || code.wordLines[i - 1] != line;
        // wordLines never goes back to an earlier line, so finding the same line seven words
        // further on means a run of at least eight. The four-word lines inside a group fail this
        // test.
        const bool longest = i + 8 <= code.wordLines.size() && code.wordLines[i + 7] == line;
        // The literals are in the first and third words. For 30 steps the count is 65536 - 30 =
        // 65506 = 0xFFE2, loaded as 0xE2 then 0xFF; subtracting it from 65536 gives 30 back.
        if (first && longest && lines[line - 1].startsWith(u"RAMP"))
            written << 65536 - ((memory[i] & 0xFF) | (memory[i + 2] & 0xFF) << 8);
    }
    QCOMPARE(written, steps);
    // Each program ends with GOTO START, so its last word shows where START: was placed: past the
    // power-up words, not at kCodeStartWord.
    QCOMPARE(memory[code.wordLines.size() - 1], encode(kGoto, kCodeStartWord + powerUpWords));
    // The words from tailStart on belong to the ramp routine, so the program has to end before it.
    QCOMPARE(code.codeLimitWord, rampRoutine().tailStart);
    // The routine's records come before and after the code's.
    QVERIFY(code.records.startsWith(QStringLiteral(":100180")));
    QVERIFY(code.records.contains(QStringLiteral("\r\n:10%1")
                                      .arg(2 * rampRoutine().tailStart, 4, 16, QChar(u'0'))
                                      .toUpper()));
    // Without RAMP, none of it.
    const QStringList plain = lines.filter(QRegularExpression(QStringLiteral("^(?!RAMP)")));
    const GeneratedCode without = GenerateCode(crlfLines(plain));
    QVERIFY(!without.ramps);
    QVERIFY(without.records.startsWith(QStringLiteral(":100200")));
}

void TestCodeGenerator::rampLimits_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("expected");
    QStringList five{"START:"};
    for (int s = 0; s < 5; ++s)
        five << QStringLiteral("RAMP 0 %1 100 500").arg(s) << QStringLiteral("L%1:").arg(s);
    five << "END";
    QTest::newRow("a fifth ramped servo") << five << QStringList{"10 RampLimit"};
    // Without labels the five lines are one group, reported once, on its first line.
    QTest::newRow("a group of five")
        << QStringList{"START:",       "RAMP 0 0 9 9", "RAMP 0 1 9 9", "RAMP 0 2 9 9",
                       "RAMP 0 3 9 9", "RAMP 0 4 9 9", "END"}
        << QStringList{"2 RampLimit"};
    // The first line lacks its time and the second has a blank at the end; both are refused as
    // forms, not as limits.
    QTest::newRow("a malformed RAMP") << QStringList{"START:", "RAMP 0 0 9", "RAMP 0 0 9 9 ", "END"}
                                      << QStringList{"2 UnknownForm", "3 UnknownForm"};
}

// What the chip cannot play is reported, writes no word, and leaves the rest compiled.
void TestCodeGenerator::rampLimits()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, expected);
    const GeneratedCode code = GenerateCode(crlfLines(lines));
    QCOMPARE(summary(code), expected);
    for (const Diagnostic& d : code.diagnostics) {
        if (d.kind == Diagnostic::Kind::RampLimit)
            QVERIFY2(d.message.contains(u'4'), qPrintable(d.message));
        // The line reported must own no word, or the chip would play part of a ramp it cannot
        // follow.
        QVERIFY(std::find(code.wordLines.begin(), code.wordLines.end(), d.line) ==
                code.wordLines.end());
    }
}

void TestCodeGenerator::chainWords_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("chains"); // "first-last", 1-based
    // A chain's first line 6 words and its two, each other line 2, the last one more.
    QTest::newRow("three lines of one servo")
        << QStringList{"START:",
                       " 0  1  100",
                       "RAMP 0 1 200 100",
                       "RAMP 0 1 50 200",
                       "RAMP 0 1 120 50",
                       "GOTO START",
                       "END"}
        << QStringList{"1:4", "2:6", "3:8", "4:2", "5:3", "6:1"} << QStringList{"3-5"};
    QTest::newRow("a line of more than 255 steps leaves the chain, one line left is a group")
        << QStringList{"START:",
                       "RAMP 0 1 200 100",
                       "RAMP 0 1 50 200",
                       "RAMP 0 1 9 4300",
                       "RAMP 0 1 120 50",
                       "RAMP 0 1 4 4259",
                       "RAMP 0 1 255 4258",
                       "RAMP 0 1 4 20",
                       "END"}
        << QStringList{"1:4", "2:8", "3:3", "4:8", "5:8", "6:8", "7:8", "8:3"}
        << QStringList{"2-3", "7-8"};
    QTest::newRow("a label, another line or another servo ends a chain")
        << QStringList{"START:",         "RAMP 0 1 200 100", "RAMP 0 1 50 200", "MID:",
                       "RAMP 0 1 9 100", "RAMP 0 1 120 50",  "DELAYMS 1",       "RAMP 0 1 4 20",
                       "RAMP 0 2 4 20",  "RAMP 0 2 40 20",   "RAMP 0 1 30 20",  "END"}
        << QStringList{"1:8", "2:8", "3:3", "5:8", "6:3", "7:2", "8:8", "9:4", "10:8", "11:4"}
        << QStringList{"2-3", "5-6"};
}

// Which lines make a chain, and what each line costs.
void TestCodeGenerator::chainWords()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, words);
    QFETCH(QStringList, chains);
    const GeneratedCode code = GenerateCode(crlfLines(lines));
    QVERIFY(code.diagnostics.empty());
    QCOMPARE(wordsPerLine(code), words);
    QStringList found;
    for (const GeneratedCode::ChainLines& c : code.chains)
        found << QStringLiteral("%1-%2").arg(c.firstLine).arg(c.lastLine);
    QCOMPARE(found, chains);
    // A chain needs its own routine besides that of the ramps, so the room for the program ends
    // earlier than with RAMP alone.
    QCOMPARE(code.codeLimitWord, chainRoutine().start);
    // The chain routine's records come right before the ramp routine's last ones.
    const QString chainRecord =
        QStringLiteral("\r\n:10%1").arg(2 * chainRoutine().start, 4, 16, QChar(u'0')).toUpper();
    const QString tailRecord =
        QStringLiteral("\r\n:10%1").arg(2 * rampRoutine().tailStart, 4, 16, QChar(u'0')).toUpper();
    QVERIFY(code.records.contains(chainRecord));
    QVERIFY(code.records.indexOf(chainRecord) < code.records.indexOf(tailRecord));
}

// The words of a chain: the table's address, the block and the GOTO, then 256 - n and the
// target (brought within the servo's limits) a line, and 0.
void TestCodeGenerator::chainTable()
{
    movaldo::common::ServoTable servos;
    servos.setProfile(0, 1, {QString(), 20, 230});
    const GeneratedCode code =
        GenerateCode(crlfLines({"START:", "RAMP 0 1 250 100", "RAMP 0 1 10 16", "END"}), servos);
    const std::vector<std::uint16_t> memory = codeWords(code.records);
    // One ramped servo means four power-up words, so the chain starts at 0x104. Its six
    // instructions put the table at 0x10A, loaded as 0x0A and 0x01.
    const int at = kCodeStartWord + 4; // after the power-up words
    const int table = at + 6;
    // Each table entry is a RETLW, which returns its literal to whoever calls it. 100 ms is 6
    // steps and 16 ms is 0.96, taken as 1, so the counts are 250 and 255. The targets 250 and 10
    // become 230 and 20. The GOTO before the table keeps the chip from running into these words.
    const std::vector<std::uint16_t> expected = {encode(kMovlw, table & 0xFF),
                                                 encode(kMovwf, kChainTableLow),
                                                 encode(kMovlw, table >> 8),
                                                 encode(kMovwf, kChainTableHigh),
                                                 encode(kMovlw, kRampBlocks[0]),
                                                 encode(kGoto, chainRoutine().entry),
                                                 encode(kRetlw, 256 - 6),
                                                 encode(kRetlw, 230),
                                                 encode(kRetlw, 256 - 1),
                                                 encode(kRetlw, 20),
                                                 encode(kRetlw, 0)};
    QCOMPARE(std::vector<std::uint16_t>(memory.begin() + (at - kCodeStartWord),
                                        memory.begin() + (at - kCodeStartWord) +
                                            qsizetype(expected.size())),
             expected);
    // Both targets were changed by the limits, so both are listed, even though they are stored in
    // a table and not in instructions.
    QCOMPARE(code.limited.size(), std::size_t(2));
}

void TestCodeGenerator::longestChain_data()
{
    QTest::addColumn<QStringList>("before"); // what the program has besides the chain
    QTest::addColumn<int>("target");         // lines that must fit
    // 300 lines need 4 power-up words, 6 for the servo line, 6 + 2 * 300 + 1 for the chain and 1
    // for the GOTO: 618 words.
    QTest::newRow("a start, a label and a GOTO")
        << QStringList{"START:", " 0  1  100", "TALK:"} << 300;
    // Here 280 lines need 16 power-up words, 24 for four servo lines, 16 for the group of three,
    // 567 for the chain and 1 for the GOTO: 624. TALK: separates the group from the chain.
    QTest::newRow("with three other ramped servos")
        << QStringList{"START:",           " 0  1  100",      " 0  2  100",
                       " 0  3  100",       " 0  4  100",      "RAMP 0 2 200 500",
                       "RAMP 0 3 150 500", "RAMP 0 4 90 500", "TALK:"}
        << 280;
}

// A talking jaw: ten moves a second of one servo. The longest chain that fits is told.
void TestCodeGenerator::longestChain()
{
    QFETCH(QStringList, before);
    QFETCH(int, target);
    // Builds the same program with a chain of the given length. The targets alternate between 180
    // and 60, all for one servo, and no label comes between them, so the lines stay one chain.
    const auto program = [&](int lines) {
        QStringList text = before;
        for (int i = 0; i < lines; ++i)
            text << QStringLiteral("RAMP 0 1 %1 100").arg(i % 2 ? 60 : 180);
        text << "GOTO TALK"
             << "END";
        return GenerateCode(crlfLines(text));
    };
    const auto fits = [](const GeneratedCode& code) { return code.diagnostics.empty(); };
    QVERIFY(fits(program(target)));
    int longest = target;
    // The loop ends because each further line adds two words to a limited memory. It starts from a
    // length already known to fit.
    while (fits(program(longest + 1)))
        ++longest;
    const GeneratedCode tooLong = program(longest + 1);
    QCOMPARE(tooLong.diagnostics.size(), std::size_t(1));
    // start is the first word of the chain routine, so the last address open to the program is one
    // below it, while the count of words in the message is start - kCodeStartWord.
    const QString limit = QString::number(chainRoutine().start - 1, 16).toUpper();
    QCOMPARE(tooLong.diagnostics.front().message,
             QStringLiteral("programme trop long : %1 mots nécessaires, la puce en offre %2 avec "
                            "des RAMP enchaînées (adresses 0x100 à 0x%3, les routines des "
                            "rampes et des chaînes prennent la fin)")
                 .arg(tooLong.wordsNeeded)
                 .arg(chainRoutine().start - kCodeStartWord)
                 .arg(limit));
    const GeneratedCode code = program(longest);
    qInfo("longest chain: %d lines, %d words of %d", longest, int(code.wordsNeeded),
          chainRoutine().start - kCodeStartWord);
}

void TestCodeGenerator::soundLinesWriteNoWord_data()
{
    QTest::addColumn<QStringList>("lines");
    // Per SON line the chip meets: "line:word address (hex):whether a label before it leads to
    // it".
    QTest::addColumn<QStringList>("sounds");

    QTest::newRow("between statements, labels and jumps")
        << QStringList{"START:",      "SON porte.wav", servo(0, 1, 100), "SON", "L:",
                       "SON a b.ogg", "DELAYMS 10",    "GOTO L",         "END", "SON après.wav"}
        << QStringList{"2:100:1", "4:104:0", "6:104:1"};
    QTest::newRow("between RAMP lines, a SON ends the group and the chain")
        << QStringList{"START:",    servo(0, 0, 100),  "RAMP 0 0 120 50",
                       "SON a.wav", "RAMP 0 0 140 50", "RAMP 0 0 160 50",
                       "SON",       "RAMP 0 1 10 50",  "RAMP 0 2 20 50",
                       "GOTO START"}
        << QStringList{"4:11a:0", "7:125:0"};
    QTest::newRow("the first line is never compiled, a SON on it neither")
        << QStringList{"SON a.wav", "DELAYMS 1"} << QStringList{};
}

// A SON line writes no word: the image is that of the program with a label of no use in its
// place (which ends groups and chains as it does, and moves no line), and, where it stands
// between no RAMP lines, that of the program without it.
void TestCodeGenerator::soundLinesWriteNoWord()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, sounds);
    QStringList asLabels;
    QStringList without;
    bool betweenRamps = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool son = lines[i].startsWith(u"SON");
        // The index makes the label names distinct; equal names would be reported as duplicates.
        asLabels << (son ? QStringLiteral("NEVERCALLED%1:").arg(i) : lines[i]);
        if (!son)
            without << lines[i];
        betweenRamps = betweenRamps || (son && i > 0 && lines[i - 1].startsWith(u"RAMP"));
    }
    const GeneratedCode code = GenerateCode(crlfLines(lines));
    const GeneratedCode labelled = GenerateCode(crlfLines(asLabels));
    QCOMPARE(code.records, labelled.records);
    QCOMPARE(code.wordLines, labelled.wordLines);
    QCOMPARE(summary(code), QStringList());
    // With the SON gone from the first line, the next statement would move up into the line that
    // is not compiled, and the images would differ for that reason alone.
    if (!betweenRamps && !lines.first().startsWith(u"SON"))
        QCOMPARE(code.records, GenerateCode(crlfLines(without)).records);
    for (const GeneratedCode::ChainLines& chain : code.chains) {
        for (int line = chain.firstLine; line <= chain.lastLine; ++line)
            QVERIFY(!lines[line - 1].startsWith(u"SON"));
    }
    QCOMPARE(code.chains.size(), labelled.chains.size());
    // This ties the rows together: a row with a SON after a RAMP must also contain a chain, and
    // the others none. Keep to it when adding a row.
    QCOMPARE(code.chains.empty(), !betweenRamps);
    QStringList found;
    for (const GeneratedCode::SoundLine& s : code.sounds)
        found << QStringLiteral("%1:%2:%3")
                     .arg(s.line)
                     .arg(QString::number(s.word, 16))
                     .arg(int(s.afterLabel));
    QCOMPARE(found, sounds);
}

void TestCodeGenerator::pinJumps_data()
{
    QTest::addColumn<int>("before");
    // Each added SORTIE pushes the two SI statements further on, so their words fall at different
    // places in the records from row to row.
    for (int n = 0; n < 8; ++n)
        QTest::newRow(qPrintable(QStringLiteral("%1 SORTIE before").arg(n))) << n;
}

// SI's GOTO goes to its label wherever the records cut the statement, also with RAMP (whose
// routine's records come first); an unknown label is reported and the jump stays on the spot.
void TestCodeGenerator::pinJumps()
{
    QFETCH(int, before);
    for (const bool ramps : {false, true}) {
        QStringList lines{"X", "START:"};
        if (ramps)
            lines << "RAMP 0 1 100 3";
        for (int i = 0; i < before; ++i)
            lines << "SORTIE GP2 1";
        lines << "SI GP3 0 GOTO AWAY"
              << "SI GP3 1 GOTO NOWHERE"
              << "AWAY:"
              << " 0  1  100"
              << "GOTO START"
              << "END";
        const GeneratedCode code = GenerateCode(movaldo::testing::crlfLines(lines));
        QCOMPARE(code.diagnostics.size(), std::size_t(1));
        QCOMPARE(int(code.diagnostics.front().kind), int(Diagnostic::Kind::UnknownLabel));
        QCOMPARE(code.pinStatements.size(), std::size_t(before + 2));
        QString records = code.records;
        if (ramps) // the code's records only
            records = records.mid(records.indexOf(QStringLiteral(":1002000")));
        const std::vector<std::uint16_t> words = codeWords(records);
        // pinStatements lists SORTIE and SI lines alike, in program order. After "before" SORTIE
        // entries come the SI to AWAY and then the SI to NOWHERE.
        const GeneratedCode::PinStatement& away = code.pinStatements[std::size_t(before)];
        const GeneratedCode::PinStatement& nowhere = code.pinStatements[std::size_t(before + 1)];
        const auto wordAt = [&](int address) {
            return words[std::size_t(address - kCodeStartWord)];
        };
        // AWAY: follows the second SI directly, and its address is three words after the start of
        // that statement.
        QCOMPARE(wordAt(away.word + 1), encode(kGoto, nowhere.word + 3));
        // The jump to the unknown label holds its own address, the second word of the statement,
        // not the address of the test before it.
        QCOMPARE(wordAt(nowhere.word + 1), encode(kGoto, nowhere.word + 1));
        // The bit number sits above the register address: 0x05 | 3 << 7 = 0x185, bit 3 for GP3.
        QCOMPARE(wordAt(away.word), encode(kBtfss, 0x05 | 3 << 7)); // skips the GOTO on a 1
        // BTFSC skips the next word when the bit is 0, so this GOTO is taken on a 1, as "SI GP3 1"
        // asks.
        QCOMPARE(wordAt(nowhere.word), encode(kBtfsc, 0x05 | 3 << 7));
    }
}

QTEST_GUILESS_MAIN(TestCodeGenerator)
#include "tst_codegenerator.moc"
