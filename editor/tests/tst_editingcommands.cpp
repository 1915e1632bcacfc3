// SPDX-License-Identifier: GPL-3.0-or-later
// The editing commands on the core: sequences of commands and clicks from start-up, with the
// text, the anchors and the selection they leave; the undo snapshot and the lamp.
#include "editor/editingcommands.h"

#include <limits>
#include <QTest>

using namespace movaldo::editor;

namespace {

const QString kInitial = QStringLiteral("START:\r\nEND\r\n");
const QString kWorked = QStringLiteral("START:\r\nDELAYMS 100\r\nEND\r\n");

// Stands in for the editor window: the text, the state and the selection that one command leaves
// are the input of the next. The two flags describe the last command that went through take(); a
// click, a changed text or a refused command leaves them as they were.
struct Editor {
    QString text;
    EditorState state;
    Selection selection;
    bool lastRunsText1Click = false;
    bool lastTurnsLampRed = false;

    void take(const CommandResult& result)
    {
        // The flags are read from the raw result, because what settle() returns is used just for
        // the text, the state and the selection.
        lastRunsText1Click = result.runsText1Click;
        lastTurnsLampRed = result.turnsLampRed;
        Settled settled = settle(result);
        text = settled.text;
        state = settled.state;
        // A command may settle without a selection of its own. The box then keeps the one it had,
        // as the refused Del rows expect.
        if (settled.selection)
            selection = *settled.selection;
    }
};

// The editor after start-up: the initial text, the caret at 9, Text1_Click, the snapshot.
Editor startUp()
{
    Editor editor;
    editor.text = kInitial;
    const ClickResult click = Text1_Click(editor.text, 9, editor.state);
    editor.state = click.state;
    editor.selection = click.selection;
    // This is the text that UnDo gives back until a command replaces the snapshot; snapshotAndLamp
    // relies on it being kInitial.
    editor.state.UndoText = editor.text;
    return editor;
}

// One step of a sequence: "click 12", "set <text>" (typing or a load: anchors kept),
// "anchors 20 8", "proc 32767", "delayMs 100", "delaySec 3", "reStart", "end", "call",
// "preset <caption>", "capture <servo> on|off <card> <position>",
// "ramp <servo> <card> <position>", "fix <line>|<from>|<to>",
// "after <line>|<from>|<line 1>|<line 2>...", "del", "undo".
bool step(Editor& e, const QString& command)
{
    const qsizetype blank = command.indexOf(u' ');
    const QString verb = blank < 0 ? command : command.first(blank);
    const QString rest = blank < 0 ? QString() : command.sliced(blank + 1);
    const QStringList args = rest.split(u' ');
    if (verb == u"click") {
        const ClickResult click = Text1_Click(e.text, rest.toLongLong(), e.state);
        e.state = click.state;
        e.selection = click.selection;
    } else if (verb == u"set") {
        e.text = rest;
    } else if (verb == u"anchors") {
        e.state.LineStart = args[0].toLongLong();
        e.state.LineEnd = args[1].toLongLong();
    } else if (verb == u"proc") {
        e.state.ProcCount = rest.toInt();
    } else if (verb == u"delayMs" || verb == u"delaySec") {
        const auto result = verb == u"delayMs" ? insertDelayMs(e.text, e.state, rest)
                                               : insertDelaySec(e.text, e.state, rest);
        if (!result)
            return false;
        e.take(*result);
    } else if (verb == u"reStart") {
        e.take(insertReStart(e.text, e.state));
    } else if (verb == u"end") {
        e.take(insertEnd(e.text, e.state));
    } else if (verb == u"call") {
        const auto result = insertCall(e.text, e.state);
        if (!result)
            return false;
        e.take(*result);
    } else if (verb == u"preset") {
        e.take(insertPreset(e.text, e.state, rest));
    } else if (verb == u"capture") {
        const auto result = captureServo(e.text, e.state, args[0].toInt(), args[1] == u"on",
                                         args[2], args[3].toInt());
        if (!result)
            return false;
        e.take(*result);
    } else if (verb == u"ramp") {
        const auto result = captureRamp(e.text, e.state, args[0].toInt(), args[1], args[2].toInt());
        if (!result)
            return false;
        e.take(*result);
    } else if (verb == u"fix") {
        const QStringList parts = rest.split(u'|');
        const auto result = replaceLine(e.text, e.state, parts[0].toInt(), parts[1], parts[2]);
        if (!result)
            return false;
        e.take(*result);
    } else if (verb == u"after") {
        const QStringList parts = rest.split(u'|');
        const auto result =
            insertAfterLine(e.text, e.state, parts[0].toInt(), parts[1], parts.mid(2));
        if (!result)
            return false;
        e.take(*result);
    } else if (verb == u"del") {
        e.take(deleteLine(e.text, e.state));
    } else if (verb == u"undo") {
        e.take(unDo(e.text, e.state));
    } else {
        return false;
    }
    return true;
}

// The last line gets its CR LF too, so lines({"START:", "END"}) is exactly kInitial, and an empty
// string in the list gives an empty line.
QString lines(const QStringList& lines)
{
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// "START:" then 4000 lines "DELAYMS 1": line k starts at offset 8 + 11k.
QString longText()
{
    // The length is 8 + 4000 * 11 + 5 = 44013 characters, well past the range of a 16-bit signed
    // integer.
    return QStringLiteral("START:\r\n") + QStringLiteral("DELAYMS 1\r\n").repeated(4000) +
           QStringLiteral("END\r\n");
}

} // namespace

// Each test begins with a fresh startUp() and drives the commands through step(), except
// counterAtItsLimit, which calls insertCall directly. sequence() compares the end state of whole
// chains, snapshotAndLamp() looks at the side effects of one command, refusedArguments() checks
// that a refusal leaves no trace, and longText() repeats the main commands at a large offset.
class TestEditingCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sequence_data();
    void sequence();
    void snapshotAndLamp_data();
    void snapshotAndLamp();
    void refusedArguments_data();
    void refusedArguments();
    void longText_data();
    void longText();
    void counterAtItsLimit();
};

void TestEditingCommands::sequence_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("lineStart");
    QTest::addColumn<qsizetype>("lineEnd");
    QTest::addColumn<Selection>("selection");

    QTest::newRow("start-up") << QStringList{} << kInitial << qsizetype(7) << qsizetype(13)
                              << Selection{7, 6};

    // « Corriger »: the line rewritten in place, made current as a click at its start would;
    // UnDo takes it back.
    const QString misread = QStringLiteral("START:\r\n 0 0 100\r\nEND\r\n");
    QTest::newRow("fix a servo line") << QStringList{"set " + misread, "fix 2| 0 0 100| 0  0  100"}
                                      << QStringLiteral("START:\r\n 0  0  100\r\nEND\r\n")
                                      << qsizetype(7) << qsizetype(20) << Selection{7, 13};
    QTest::newRow("fix, then UnDo")
        << QStringList{"set " + misread, "fix 2| 0 0 100| 0  0  100", "undo"} << misread
        << qsizetype(7) << qsizetype(20) << Selection{7, 13};

    // Lines made elsewhere go after the line named, the line after them current; one UnDo
    // takes them all back.
    const QString withSon = lines({"START:", "SON voix.wav", "DELAYMS 5", "END"});
    QTest::newRow("after a SON line")
        << QStringList{"set " + withSon, "after 2|SON voix.wav| 0 3 100|RAMP 0 3 150 50"}
        << lines({"START:", "SON voix.wav", " 0 3 100", "RAMP 0 3 150 50", "DELAYMS 5", "END"})
        << qsizetype(48) << qsizetype(60) << Selection{48, 12};
    QTest::newRow("after a SON line, then UnDo")
        << QStringList{"set " + withSon, "after 2|SON voix.wav| 0 3 100|RAMP 0 3 150 50", "undo"}
        << withSon << qsizetype(48) << qsizetype(60) << Selection{48, 12};
    QTest::newRow("after the last line")
        << QStringList{"set START:\r\nSON a.wav\r\n", "after 2|SON a.wav| 0 0 9"}
        << lines({"START:", "SON a.wav", " 0 0 9"}) << qsizetype(26) << qsizetype(27)
        << Selection{26, 1};

    // The insert buttons.
    QTest::newRow("delayMs on the initial text, END stays current")
        << QStringList{"delayMs 100"} << kWorked << qsizetype(20) << qsizetype(26)
        << Selection{20, 6};
    QTest::newRow("inserts come out in the order of the clicks")
        << QStringList{"delayMs 10", "delayMs 20", "delayMs 30"}
        << lines({"START:", "DELAYMS 10", "DELAYMS 20", "DELAYMS 30", "END"}) << qsizetype(43)
        << qsizetype(49) << Selection{43, 6};
    QTest::newRow("delaySec") << QStringList{"delaySec 3"} << lines({"START:", "DELAYSEC 3", "END"})
                              << qsizetype(19) << qsizetype(25) << Selection{19, 6};
    QTest::newRow("ReStart") << QStringList{"reStart"} << lines({"START:", "GOTO START", "END"})
                             << qsizetype(19) << qsizetype(25) << Selection{19, 6};
    QTest::newRow("END button writes two lines")
        << QStringList{"end"} << lines({"START:", "FOREVER:", "GOTO FOREVER", "END"})
        << qsizetype(31) << qsizetype(37) << Selection{31, 6};
    QTest::newRow("insert before an empty line moves the insertion point below it")
        << QStringList{"set START:\r\n\r\nEND\r\n", "click 8", "delayMs 100"}
        << lines({"START:", "DELAYMS 100", "", "END"}) << qsizetype(22) << qsizetype(23)
        << Selection{22, 1};

    // Presets.
    QTest::newRow("presets come out in reverse order, caret at the old length")
        << QStringList{"preset DELAYMS 50", "preset DELAYSEC 1"}
        << lines({"START:", "DELAYSEC 1", "DELAYMS 50", "END"}) << qsizetype(7) << qsizetype(20)
        << Selection{25, 0};
    QTest::newRow("an insert after a preset lands above the preset line")
        << QStringList{"preset DELAYMS 50", "delayMs 100"}
        << lines({"START:", "DELAYMS 100", "DELAYMS 50", "END"}) << qsizetype(20) << qsizetype(33)
        << Selection{20, 13};

    // "call".
    QTest::newRow("call on the initial text, PROC1: current")
        << QStringList{"call"} << lines({"START:", "CALL PROC1", "PROC1:", "RETURN", "END"})
        << qsizetype(19) << qsizetype(28) << Selection{19, 9};
    QTest::newRow("second call with PROC1: current")
        << QStringList{"call", "call"}
        << lines({"START:", "CALL PROC1", "CALL PROC2", "PROC1:", "RETURN", "PROC2:", "RETURN",
                  "END"})
        << qsizetype(31) << qsizetype(40) << Selection{31, 9};
    QTest::newRow("call on END drops the lines typed after END")
        << QStringList{"set START:\r\nEND\r\nX\r\nY\r\n", "call"}
        << lines({"START:", "CALL PROC1", "PROC1:", "RETURN", "END"}) << qsizetype(19)
        << qsizetype(28) << Selection{19, 9};
    QTest::newRow("call cuts at END inside a word")
        << QStringList{"set START:\r\nA\r\nGOTO FRIEND\r\nB\r\nEND\r\n", "click 9", "call"}
        << lines({"START:", "CALL PROC1", "A", "GOTO FRIPROC1:", "RETURN", "END"}) << qsizetype(19)
        << qsizetype(23) << Selection{19, 4};
    QTest::newRow("call with no END after the current line adds one")
        << QStringList{"set START:\r\nA\r\nB\r\n", "click 9", "call"}
        << lines({"START:", "CALL PROC1", "A", "B", "PROC1:", "RETURN", "END"}) << qsizetype(19)
        << qsizetype(23) << Selection{19, 4};
    QTest::newRow("UnDo after call, then call makes PROC2")
        << QStringList{"call", "undo", "call"}
        << lines({"START:", "END", "CALL PROC2", "PROC2:", "RETURN", "END"}) << qsizetype(24)
        << qsizetype(33) << Selection{24, 9};
    QTest::newRow("procedure numbers go on past 32767")
        << QStringList{"proc 32767", "call"}
        << lines({"START:", "CALL PROC32768", "PROC32768:", "RETURN", "END"}) << qsizetype(23)
        << qsizetype(36) << Selection{23, 13};

    // Del.
    QTest::newRow("Del refuses the END line")
        << QStringList{"del"} << kInitial << qsizetype(7) << qsizetype(13) << Selection{7, 6};
    QTest::newRow("Del refuses a line that begins with END")
        << QStringList{"set START:\r\nENDX\r\nEND\r\n", "click 9", "del"}
        << lines({"START:", "ENDX", "END"}) << qsizetype(7) << qsizetype(14) << Selection{7, 7};
    QTest::newRow("Del refuses LineStart beyond LineEnd")
        << QStringList{"set " + kWorked, "click 23", "click 3", "del"} << kWorked << qsizetype(20)
        << qsizetype(8) << Selection{20, 0};
    QTest::newRow("Del refuses LineStart below 7")
        << QStringList{"set " + kWorked, "anchors 3 21", "del"} << kWorked << qsizetype(3)
        << qsizetype(21) << Selection{7, 6};
    QTest::newRow("Del refuses LineEnd equal to LineStart")
        << QStringList{"set " + kWorked, "anchors 20 20", "del"} << kWorked << qsizetype(20)
        << qsizetype(20) << Selection{7, 6};
    QTest::newRow("Del at a line start removes nothing and selects the line")
        << QStringList{"set " + kWorked, "click 8", "del"} << kWorked << qsizetype(7)
        << qsizetype(21) << Selection{7, 14};
    QTest::newRow("second Del at a line start removes the line")
        << QStringList{"set " + kWorked, "click 8", "del", "del"} << kInitial << qsizetype(7)
        << qsizetype(13) << Selection{7, 6};
    QTest::newRow("Del after a click in the first line selects the second line")
        << QStringList{"set " + kWorked, "click 12", "click 3", "del"} << kWorked << qsizetype(7)
        << qsizetype(21) << Selection{7, 14};
    QTest::newRow("Del on the last line keeps the anchors")
        << QStringList{"set START:\r\nEND\r\nFOO\r\n", "click 15", "del"} << kInitial
        << qsizetype(12) << qsizetype(18) << Selection{12, 6};
    QTest::newRow("after Del on the last line the next insert goes to the end")
        << QStringList{"set START:\r\nEND\r\nFOO\r\n", "click 15", "del", "delayMs 100"}
        << lines({"START:", "END", "DELAYMS 100"}) << qsizetype(25) << qsizetype(26)
        << Selection{25, 1};

    // The servo capture.
    QTest::newRow("capture card 3 servo 5 at 200 on the initial text")
        << QStringList{"capture 5 on 3 200"} << lines({"START:", " 3  5  200", "END"})
        << qsizetype(19) << qsizetype(25) << Selection{19, 6};
    QTest::newRow("capture in the middle, then the last line is current")
        << QStringList{"set " + kWorked, "click 12", "capture 5 on 3 200"}
        << lines({"START:", " 3  5  200", "DELAYMS 100", "END"}) << qsizetype(32) << qsizetype(38)
        << Selection{32, 6};
    QTest::newRow("capture with LineStart not before LineEnd appends, caret stays")
        << QStringList{"set " + kWorked, "click 23", "click 3", "capture 0 on 0 4"}
        << kWorked + QStringLiteral(" 0  0  4\r\n") << qsizetype(20) << qsizetype(8)
        << Selection{20, 0};
    QTest::newRow("capture for a servo that is off inserts nothing")
        << QStringList{"capture 5 off 3 200"} << kInitial << qsizetype(7) << qsizetype(13)
        << Selection{7, 6};
    QTest::newRow("capture off then UnDo no longer goes back before the last command")
        << QStringList{"delayMs 100", "capture 5 off 3 200", "undo"} << kWorked << qsizetype(20)
        << qsizetype(26) << Selection{20, 6};

    // « Insérer une rampe »: where the capture goes, box ticked or not.
    QTest::newRow("ramp for card 3 servo 5 at 200 on the initial text")
        << QStringList{"ramp 5 3 200"} << lines({"START:", "RAMP 3 5 200 1000", "END"})
        << qsizetype(26) << qsizetype(32) << Selection{26, 6};
    QTest::newRow("ramp in the middle, a position below 4 raised to 4")
        << QStringList{"set " + kWorked, "click 12", "ramp 5 3 2"}
        << lines({"START:", "RAMP 3 5 4 1000", "DELAYMS 100", "END"}) << qsizetype(37)
        << qsizetype(43) << Selection{37, 6};
    QTest::newRow("ramp then UnDo") << QStringList{"ramp 0 0 100", "undo"} << kInitial
                                    << qsizetype(26) << qsizetype(32) << Selection{26, 6};

    // UnDo.
    QTest::newRow("UnDo twice is UnDo once")
        << QStringList{"delayMs 100", "undo", "undo"} << kInitial << qsizetype(20) << qsizetype(26)
        << Selection{20, 6};

    // Anchors that no longer frame whole lines.
    QTest::newRow("preset then Del removes the preset line whole")
        << QStringList{"delayMs 5", "click 9", "preset DELAYMS 50", "del"}
        << lines({"START:", "DELAYMS 5", "END"}) << qsizetype(7) << qsizetype(19)
        << Selection{7, 12};
    QTest::newRow("typing before the first line: the insert still goes after it")
        << QStringList{"set XSTART:\r\nEND\r\n", "delayMs 100"}
        << lines({"XSTART:", "DELAYMS 100", "END"}) << qsizetype(21) << qsizetype(27)
        << Selection{21, 6};
    QTest::newRow("typing into the current line: Del removes that line whole")
        << QStringList{"set " + kWorked, "click 12", "set START:\r\nDELAYMS 1000\r\nEND\r\n", "del"}
        << kInitial << qsizetype(7) << qsizetype(13) << Selection{7, 6};
    QTest::newRow("a line typed above the current line becomes current")
        << QStringList{"set " + kWorked, "click 12", "set START:\r\nAB\r\nDELAYMS 100\r\nEND\r\n",
                       "del"}
        << kWorked << qsizetype(7) << qsizetype(21) << Selection{7, 14};
    QTest::newRow("short first line: the floor inside a line, insert before that line")
        << QStringList{"set AB\r\nCDEFGH\r\nEND\r\n", "click 6", "delayMs 100"}
        << lines({"AB", "DELAYMS 100", "CDEFGH", "END"}) << qsizetype(16) << qsizetype(25)
        << Selection{16, 9};
    QTest::newRow("short first line: Del refuses rather than cut a line")
        << QStringList{"set AB\r\nCDEFGH\r\nEND\r\n", "click 6", "del"}
        << lines({"AB", "CDEFGH", "END"}) << qsizetype(7) << qsizetype(12) << Selection{7, 5};
    QTest::newRow("lone LFs of a loaded text stay as they are")
        << QStringList{"set START:\nA\nEND\n", "click 8", "delayMs 100"}
        << QStringLiteral("START:\nDELAYMS 100\r\nA\nEND\n") << qsizetype(21) << qsizetype(22)
        << Selection{21, 1};
    QTest::newRow("characters beyond ASCII are kept")
        << QStringList{"set START:\r\nÉté ☃ 😀:\r\nEND\r\n", "click 10", "delayMs 100"}
        << QStringLiteral("START:\r\nDELAYMS 100\r\nÉté ☃ 😀:\r\nEND\r\n") << qsizetype(20)
        << qsizetype(32) << Selection{20, 12};
}

void TestEditingCommands::sequence()
{
    QFETCH(QStringList, steps);
    Editor editor = startUp();
    // The message is the step itself, so a failing chain shows where it stopped.
    for (const QString& command : steps)
        QVERIFY2(step(editor, command), qPrintable(command));
    QTEST(editor.text, "text");
    QTEST(editor.state.LineStart, "lineStart");
    QTEST(editor.state.LineEnd, "lineEnd");
    QTEST(editor.selection, "selection");
}

void TestEditingCommands::snapshotAndLamp_data()
{
    // The text in the box differs from the snapshot, as after typing; anchors of start-up.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("takesSnapshot");
    QTest::addColumn<bool>("turnsLampRed");
    QTest::addColumn<bool>("runsText1Click");

    const QString withX = kInitial + QStringLiteral("X");
    QTest::newRow("delayMs") << kWorked << "delayMs 100" << true << true << true;
    QTest::newRow("delaySec") << kWorked << "delaySec 1" << true << true << true;
    QTest::newRow("ReStart") << kWorked << "reStart" << true << true << true;
    QTest::newRow("END") << kWorked << "end" << true << true << true;
    QTest::newRow("call") << kWorked << "call" << true << true << true;
    QTest::newRow("preset") << kWorked << "preset DELAYMS 50" << true << true << false;
    QTest::newRow("capture") << kWorked << "capture 1 on 0 128" << true << true << true;
    QTest::newRow("capture, servo off")
        << kWorked << "capture 1 off 0 128" << true << true << false;
    QTest::newRow("Del") << kWorked << "del" << true << true << true;
    QTest::newRow("Del refused") << withX << "del" << true << true << false;
    QTest::newRow("UnDo") << kWorked << "undo" << false << false << false;
    QTest::newRow("fix") << kWorked << "fix 2|DELAYMS 100|DELAYMS 50" << true << true << true;
    QTest::newRow("after") << kWorked << "after 2|DELAYMS 100| 0 0 9" << true << true << true;
}

void TestEditingCommands::snapshotAndLamp()
{
    QFETCH(QString, text);
    QFETCH(QString, command);
    Editor editor = startUp();
    editor.text = text;
    // Starting at 7 and not at 0 also shows a command that would reset the counter; call is the
    // one that may change it.
    editor.state.ProcCount = 7;
    QVERIFY(step(editor, command));
    QFETCH(bool, takesSnapshot);
    // The snapshot has to be the text from before the command. UnDo takes none, which is why a
    // second UnDo gives the same result as the first.
    QCOMPARE(editor.state.UndoText, takesSnapshot ? text : kInitial);
    QCOMPARE(editor.state.ProcCount, command == u"call" ? 8 : 7);
    QTEST(editor.lastTurnsLampRed, "turnsLampRed");
    QTEST(editor.lastRunsText1Click, "runsText1Click");
}

void TestEditingCommands::refusedArguments_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("delayMs, empty box") << "delayMs ";
    QTest::newRow("delayMs, letters") << "delayMs abc";
    QTest::newRow("delaySec, negative") << "delaySec -5";
    QTest::newRow("delaySec, fraction") << "delaySec 2.5";
    QTest::newRow("capture, two-digit card") << "capture 1 on 12 128";
    QTest::newRow("capture, card 8") << "capture 1 on 8 128";
    QTest::newRow("capture, empty card box, servo off") << "capture 1 off  128";
    QTest::newRow("ramp, card 8") << "ramp 1 8 128";
    // « Corriger » of a finding made on another text does nothing.
    QTest::newRow("fix, the line reads otherwise now") << "fix 2|DELAYMS 50|DELAYMS 5";
    QTest::newRow("fix, no such line") << "fix 4|END|END ";
    QTest::newRow("fix, a line break in the new text") << "fix 2|DELAYMS 100|A\r\nB";
    QTest::newRow("after, the line reads otherwise now") << "after 2|SON a.wav| 0 0 9";
    QTest::newRow("after, no lines") << "after 2|DELAYMS 100";
    QTest::newRow("after, a line break in a line") << "after 2|DELAYMS 100| 0 0 9\r\nX";
}

void TestEditingCommands::refusedArguments()
{
    // A refused command changes nothing at all: text, anchors, snapshot, counter.
    QFETCH(QString, command);
    Editor editor = startUp();
    // One accepted command first makes text and snapshot differ, kWorked against kInitial. A
    // refused command that took a snapshot all the same would then be noticed.
    QVERIFY(step(editor, "delayMs 100"));
    const Editor before = editor;
    QVERIFY(!step(editor, command));
    QCOMPARE(editor.text, before.text);
    QCOMPARE(editor.state.LineStart, before.state.LineStart);
    QCOMPARE(editor.state.LineEnd, before.state.LineEnd);
    QCOMPARE(editor.state.UndoText, before.state.UndoText);
}

void TestEditingCommands::longText_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("inserted"); // the line that appears at line 3500, or empty
    QTest::addColumn<bool>("removed");     // line 3500 is gone
    QTest::newRow("delayMs") << "delayMs 100"
                             << "DELAYMS 100" << false;
    QTest::newRow("preset") << "preset DELAYSEC 3"
                            << "DELAYSEC 3" << false;
    QTest::newRow("capture") << "capture 2 on 1 77"
                             << " 1  2  77" << false;
    QTest::newRow("call") << "call"
                          << "CALL PROC1" << false;
    QTest::newRow("Del") << "del" << QString() << true;
}

void TestEditingCommands::longText()
{
    // The same commands on a text far beyond 32767 characters, at a line beyond 32767.
    QFETCH(QString, command);
    QFETCH(QString, inserted);
    QFETCH(bool, removed);
    const QString text = ::longText();
    const qsizetype line = 8 + 11 * 3500;
    Editor editor = startUp();
    editor.text = text;
    // The caret goes two characters into the line. At its very start the click would frame just
    // the LF before it, and Del would remove nothing.
    QVERIFY(step(editor, QStringLiteral("click %1").arg(line + 2)));
    QCOMPARE(editor.state.LineStart, line - 1);
    QVERIFY(step(editor, command));
    if (removed) {
        // 11 is the length of "DELAYMS 1" with its CR LF; the rest must close up without a gap or
        // an overlap.
        QCOMPARE(editor.text, text.first(line) + text.sliced(line + 11));
    } else {
        QCOMPARE(editor.text.sliced(line, inserted.size() + 2), inserted + "\r\n");
        QCOMPARE(editor.text.first(line), text.first(line));
        // The old line must follow the new one whole. The rest is not compared, because call also
        // rewrites the end of the text.
        QCOMPARE(editor.text.sliced(line + inserted.size() + 2, 11),
                 QStringLiteral("DELAYMS 1\r\n"));
    }
}

void TestEditingCommands::counterAtItsLimit()
{
    EditorState state;
    // Raising this value would overflow an int, which is undefined behaviour in C++, so insertCall
    // has to refuse before it counts.
    state.ProcCount = std::numeric_limits<int>::max();
    QVERIFY(!insertCall(kInitial, state));
}

QTEST_GUILESS_MAIN(TestEditingCommands)
#include "tst_editingcommands.moc"
