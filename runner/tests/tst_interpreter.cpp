// SPDX-License-Identifier: GPL-3.0-or-later
// The run loop as a list of actions: program text in, selections, pumps, beeps, frames,
// waits and messages out, on a fake clock that advances by each wait and beep.
#include "runner/interpreter.h"
#include "runner/pinsource.h"
#include "runner/runmessages.h"

#include <QRegularExpression>

#include <QTest>

using namespace movaldo::runner;

namespace {

// "select 0 7", "pump", "beep", "frame 2 5 200", "wait 3000", "message <text>", "end".
QString describe(const RunAction& a)
{
    // There is no default case, so a compiler that checks switches over enums can point out a kind
    // that has no text here.
    switch (a.kind) {
    case RunAction::Kind::Select:
        return QStringLiteral("select %1 %2").arg(a.start).arg(a.length);
    case RunAction::Kind::Pump:
        return QStringLiteral("pump");
    case RunAction::Kind::Beep:
        return QStringLiteral("beep");
    case RunAction::Kind::Frame:
        return QStringLiteral("frame %1 %2 %3").arg(a.card).arg(a.servo).arg(a.position);
    case RunAction::Kind::Wait:
        // A value of 0 or more marks a step of a RAMP group: it is a due time in thirds of a ms
        // counted from the group's start, not a duration. 50 reads as "step until 50/3", which is
        // 16.7 ms after the group began. A plain wait carries a negative value and uses ms.
        if (a.groupThirds >= 0)
            return QStringLiteral("step until %1/3").arg(a.groupThirds);
        return QStringLiteral("wait %1").arg(a.ms);
    case RunAction::Kind::Sound:
        return QStringLiteral("sound ") + a.text;
    case RunAction::Kind::Output:
        return QStringLiteral("out GP%1 %2").arg(a.pin).arg(a.level);
    case RunAction::Kind::AwaitPin:
        return QStringLiteral("await GP%1 %2 for %3").arg(a.pin).arg(a.level).arg(a.ms);
    case RunAction::Kind::Message:
        return QStringLiteral("message ") + a.text;
    case RunAction::Kind::Ended:
        return QStringLiteral("end");
    }
    // Reached only by a kind outside the cases above; the empty text then fails the comparison
    // with the expected list.
    return {};
}

// One run to play. simulate takes it by value, because it uses up the events and changes the
// settings while the run goes on. The clicks in events must stand in time order, since only the
// first one left is looked at.
struct Scenario {
    QString program;
    // The state of the settings at the first action; the events change them from there.
    FixedRunSettings settings;
    // "<ms> stop", "<ms> delay on|off", "<ms> pause <text>", "<ms> beep on|off": applied
    // before the first action asked for at or after that time, as a click during a wait.
    // "<ms> GP3=1": the inputs' script, known ahead.
    QStringList events;
    // Decides which decimal sign the numbers of the program may use; the delay rows set it to
    // French.
    QLocale locale = QLocale::c();
    bool timed = false; // prefix each action with "@<ms> "
};

// Plays the program until `count` actions have been described, doing the part of the driver: it
// asks the interpreter for an action, writes it down, then moves the clock by what that action
// takes. Most programs here loop without end, so `count` is what stops the run. The list ends
// early when a pin wait can never be satisfied.
QStringList simulate(Scenario s, qsizetype count)
{
    Interpreter interpreter(buildRunTables(s.program), s.locale);
    // In thirds of a ms, as a RAMP group's steps are timed; shown as ms with one decimal
    // when not whole.
    qint64 now = 0;
    std::vector<PinChange> changes;
    // Anchored at both ends with one digit for the pin and 0 or 1 for the level, so clicks such as
    // "4000 stop" do not match and stay in the list.
    static const QRegularExpression pinEvent(QStringLiteral("^(\\d+) GP(\\d)=([01])$"));
    // Going backwards keeps the indexes still to visit valid when an event is removed, and
    // inserting at the front gives the changes back in their written order.
    for (qsizetype i = s.events.size() - 1; i >= 0; --i) {
        const auto match = pinEvent.match(s.events[i]);
        if (!match.hasMatch())
            continue;
        // The event is written time, pin, level, while PinChange takes pin, level, time; hence the
        // captures 2, 3, 1.
        changes.insert(changes.begin(),
                       PinChange{match.captured(2).toInt(), match.captured(3).toInt(),
                                 match.captured(1).toLongLong()});
        // What stays in the list is the clicks alone, which the loop below applies when their time
        // comes.
        s.events.removeAt(i);
    }
    // Holds the whole script from the outset, so it can tell when a level will be reached as well
    // as what a pin reads now.
    const PinScript pins(changes);
    // Three thirds make 1,000,000 units of Time, which are nanoseconds. A fraction is cut: 50
    // thirds give 16,666,666.
    const auto sinceRun = [&now] { return movaldo::common::Time(now * 1'000'000 / 3); };
    // The interpreter reads a pin at the simulated moment, so a SI line sees the level the script
    // has reached when that line runs.
    interpreter.setPinReader([&](int pin) { return pins.level(pin, sinceRun()); });
    // The moment the latest RAMP group began, in the same thirds as now; the steps' due times are
    // added to it.
    qint64 groupStart = 0;
    // 30 thirds print as "10", 50 as "16.7" and 100 as "33.3". Thirds stay exact in the sum and
    // are rounded only for display.
    const auto at = [&now] {
        return now % 3 == 0 ? QString::number(now / 3) : QString::number(double(now) / 3, 'f', 1);
    };
    QStringList out;
    // Each pass applies the clicks that are due, asks for one action, records it and then advances
    // the clock. Changing that order would stamp actions with the wrong time or let a click act
    // too late.
    while (out.size() < count) {
        // The clock jumps over a wait in one go, so a click at 4000 ms during a wait of 10000 ms
        // is applied when the wait is over, before the next action is asked for. The factor 3
        // brings the event's ms to thirds. Several clicks due together are applied in their order.
        while (!s.events.isEmpty() &&
               s.events.first().section(u' ', 0, 0).toLongLong() * 3 <= now) {
            // Drops the time and keeps the rest, blanks included: "100 pause 75" leaves "pause
            // 75".
            const QString what = s.events.takeFirst().section(u' ', 1);
            // A stop is only noted by the interpreter, which still chooses the actions that finish
            // the line. The other clicks change the settings handed to the next call. For the
            // pause, 6 is the length of "pause " with its blank, and what follows is kept as text,
            // unread.
            if (what == u"stop")
                interpreter.stop();
            else if (what.startsWith(u"delay "))
                s.settings.delay = what.endsWith(u"on");
            else if (what.startsWith(u"beep "))
                s.settings.beep = what.endsWith(u"on");
            else if (what.startsWith(u"pause "))
                s.settings.pause = what.sliced(6);
        }
        // The settings go in afresh with each call, which is how a box ticked during a wait counts
        // for the line under way.
        const RunAction a = interpreter.next(s.settings);
        // The time is written before the clock moves, so it is the moment at which the action
        // starts.
        out << (s.timed ? QStringLiteral("@%1 ").arg(at()) + describe(a) : describe(a));
        // Noted before the clock moves, so that the steps of the group are all measured from one
        // origin and rounding cannot build up from step to step.
        if (a.groupStart)
            groupStart = now;
        // A group step sets the clock to its due time, and max keeps it from going back when that
        // time has already passed. A plain wait adds ms x 3, so 250 ms adds 750. The beep adds 300
        // thirds, its 100 ms. Actions that have no branch here take no time.
        if (a.kind == RunAction::Kind::Wait)
            now = a.groupThirds >= 0 ? std::max(now, groupStart + a.groupThirds) : now + a.ms * 3;
        else if (a.kind == RunAction::Kind::Beep)
            now += 300;
        else if (a.kind == RunAction::Kind::AwaitPin) {
            // The script works out the end from the current moment; the await action gives only
            // the pin and the level, and the clock then goes straight there.
            const auto end = pins.waitEnd(a.pin, a.level, sinceRun());
            // No change in the script brings the level, so the clock has nowhere to go. The text
            // added is simulate's own mark and not an action of the interpreter.
            if (!end) {
                out << QStringLiteral("waits for ever");
                break;
            }
            // Back from nanoseconds to thirds: 1070 ms is 1,070,000,000, which gives 3210.
            now = end->count() * 3 / 1'000'000;
        }
    }
    return out;
}

// Makes the caller choose the beep, which FixedRunSettings has on by itself; the rows that are not
// about the beep pass false so that label lines add no 100 ms.
FixedRunSettings settings(bool beep, bool delay = false, const QString& pause = "200")
{
    FixedRunSettings s;
    s.beep = beep;
    s.delay = delay;
    s.pause = pause;
    return s;
}

QString message(qsizetype line, const QString& text, QString (*make)(const QString&))
{
    return QStringLiteral("message ") + make(quoteLine(line, text));
}

// Runs the current row's program, timed, and compares its events with the row's.
void compareTimedRow(bool beep)
{
    // The columns are found by name and type, so a table used with this helper needs these four:
    // program, delay, events and expected.
    QFETCH(QString, program);
    QFETCH(bool, delay);
    QFETCH(QStringList, events);
    QFETCH(QStringList, expected);
    Scenario s;
    s.program = program;
    // The pause text stays at its default of 200, which is where the 200 ms pauses of the timed
    // rows come from.
    s.settings = settings(beep, delay);
    s.events = events;
    s.timed = true;
    // As many actions are played as the row lists, so a row checks the beginning of a run that may
    // go on for ever.
    QCOMPARE(simulate(s, expected.size()), expected);
}

} // namespace

// Qt Test calls the private slots one after the other, and a slot whose name ends in _data fills
// the table for the slot of the same name without it. Each row then runs as a test of its own,
// with a new interpreter, so no state passes from one row to the next.
class TestInterpreter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void actions_data();
    void actions();
    void timeline_data();
    void timeline();
    void delayOperands_data();
    void delayOperands();
    void callCap_data();
    void callCap();
    void endedStaysEnded();
    void ramps_data();
    void ramps();
    void sounds_data();
    void sounds();
    void pins_data();
    void pins();
    void rampGroupShapes_data();
    void rampGroupShapes();
    void startsFromThePanel();
    void limits_data();
    void limits();
};

// The untimed rows: the order of the actions line by line. An ordinary line shows as its
// selection, a pump, its work if it has some, and a second pump; a label or a jump that finds its
// target has only the first pump. That second pump is how the rows tell a jump from a line merely
// passed over.
void TestInterpreter::actions_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("beep");
    QTest::addColumn<bool>("delay");
    QTest::addColumn<QString>("pause");
    QTest::addColumn<QStringList>("expected");

    // "START:" with CR LF takes 8 characters, so END starts at 8. A selection covers the line and
    // its CR, 7 for the first line, but the last line shows without its CR, 3 for END. After END
    // the run goes back to the first line.
    QTest::newRow("start-up program: two selections and a beep per pass")
        << "START:\r\nEND\r\n"
        << true << false << ""
        << QStringList{"select 0 7", "pump", "beep", "select 8 3", "pump", "pump",
                       "select 0 7", "pump", "beep", "select 8 3", "pump", "pump"};
    // Clearing the beep takes out the beep action and nothing else; the label keeps its selection
    // and pump.
    QTest::newRow("start-up program without the start beep")
        << "START:\r\nEND\r\n"
        << false << false << ""
        << QStringList{"select 0 7", "pump", "select 8 3", "pump", "pump", "select 0 7"};
    // The jump lands on the label line and not on the line after it, so the label is selected and
    // beeps again at each turn.
    QTest::newRow("GOTO START reaches the label line itself, beep included")
        << "START:\r\nGOTO START\r\nEND\r\n"
        << true << false << "" << QStringList{"select 0 7", "pump", "beep", "select 8 11", "pump",
                                              "select 0 7", "pump", "beep", "select 8 11"};
    // The line's 10 characters and its CR make the 11, and END starts at 8 + 12 = 20.
    QTest::newRow("capture line card 2 servo 5 at 200")
        << "START:\r\n 2  5  200\r\nEND\r\n"
        << false << false << "" << QStringList{"select 0 7",    "pump", "select 8 11", "pump",
                                               "frame 2 5 200", "pump", "select 20 3"};
    // A delay line is pumped before its wait, so that the selection can be seen, and again after
    // it.
    QTest::newRow("DELAYSEC 3 waits 3000 ms, DELAYMS 250 waits 250 ms")
        << "DELAYSEC 3\r\nDELAYMS 250\r\n"
        << false << false << ""
        << QStringList{"select 0 11", "pump",     "wait 3000", "pump",       "select 12 11",
                       "pump",        "wait 250", "pump",      "select 0 11"};
    // Reaching the second label would show "select 23 3" and then "wait 2".
    QTest::newRow("two labels of the same name: GOTO reaches the first")
        << "GOTO L\r\nL:\r\nDELAYMS 1\r\nL:\r\nDELAYMS 2\r\n"
        << false << false << "" << QStringList{"select 0 7",   "pump", "select 8 3", "pump",
                                               "select 12 10", "pump", "wait 1"};
    // RETURN goes to the line after the CALL, which is the first L itself; so "select 8 3" comes
    // twice, once for the call and once for the return.
    QTest::newRow("two labels of the same name: CALL reaches the first")
        << "CALL L\r\nL:\r\nRETURN\r\nL:\r\n"
        << false << false << "" << QStringList{"select 0 7",  "pump", "select 8 3", "pump",
                                               "select 12 7", "pump", "select 8 3"};
    // The second pump and the move on to offset 20 show that no jump was made.
    QTest::newRow("lower-case goto is an ordinary line")
        << "START:\r\ngoto START\r\nDELAYMS 5\r\n"
        << false << false << "" << QStringList{"select 0 7",  "pump", "select 8 11", "pump", "pump",
                                               "select 20 9", "pump", "wait 5"};
    // The CALL pushes the line after it, PROC1 itself. The first RETURN comes back there and
    // empties the stack, the run falls through to RETURN again, and this second one has nothing to
    // take.
    QTest::newRow("CALL PROC1 / RETURN ends in Stack crash")
        << "START:\r\nCALL PROC1\r\nPROC1:\r\nRETURN\r\nEND\r\n"
        << false << false << ""
        << QStringList{"select 0 7",          "pump", "select 8 11", "pump", "select 20 7", "pump",
                       "select 28 7",         "pump", "select 20 7", "pump", "select 28 7", "pump",
                       "message Stack crash", "end"};
    // A jump without a target is neither a fault nor the end of the run: it is passed over like an
    // ordinary line, with two pumps.
    QTest::newRow("empty GOTO target finds no label")
        << "START:\r\nGOTO \r\nDELAYMS 7\r\n"
        << false << false << "" << QStringList{"select 0 7", "pump",        "select 8 6", "pump",
                                               "pump",       "select 15 9", "pump",       "wait 7"};
    // The line has only 4 characters, so there is no operand to cut out; it must be passed over as
    // quietly as the row above.
    QTest::newRow("GOTO alone, too short for its operand, finds no label")
        << "GOTO\r\nDELAYMS 7\r\n"
        << false << false << ""
        << QStringList{"select 0 5", "pump", "pump", "select 6 9", "pump", "wait 7"};
    // One blank separates the word from the name, and the second blank belongs to the name, which
    // then matches no label. The last "select 0 7" comes from the run starting over and not from
    // the jump: two pumps stand before it.
    QTest::newRow("two blanks before the name find no label")
        << "START:\r\nGOTO  START\r\n"
        << false << false << ""
        << QStringList{"select 0 7", "pump", "select 8 11", "pump", "pump", "select 0 7"};
    // With a jump the pause comes before the target is selected, so the GOTO line stays shown
    // while it lasts. The label gets no pause, though the setting is on.
    QTest::newRow("pause after lines and jumps, never after labels")
        << "START:\r\n 1  2  100\r\nGOTO START\r\n"
        << false << true << "50"
        << QStringList{"select 0 7", "pump",    "select 8 11",  "pump", "frame 1 2 100",
                       "pump",       "wait 50", "select 20 10", "pump", "wait 50",
                       "select 0 7", "pump",    "select 8 11"};
    QTest::newRow("pause after an unresolved CALL and after RETURN")
        << "CALL NOPE\r\nRETURN\r\n"
        << false << true << "30"
        << QStringList{"select 0 10", "pump",    "pump",        "wait 30", "select 11 6",
                       "pump",        "wait 30", "select 11 6", "pump",    "message Stack crash",
                       "end"};
    // The line's own 5 ms and the pause of 20 ms stay two separate waits, with the pump between
    // them.
    QTest::newRow("pause after a DELAYMS line comes after its wait and the pump")
        << "DELAYMS 5\r\n"
        << false << true << "20"
        << QStringList{"select 0 9", "pump", "wait 5", "pump", "wait 20", "select 0 9"};
    // END has no effect of its own: the delay after it still runs, and only the last line sends
    // the run back to the top.
    QTest::newRow("END is an ordinary line and the run wraps to the first line")
        << "END\r\nDELAYMS 1\r\n"
        << false << false << "" << QStringList{"select 0 4", "pump",   "pump", "select 5 9",
                                               "pump",       "wait 1", "pump", "select 0 4"};
    // "RESTART: go" beeps because it contains "START:", X: is a label without it, and START with
    // no colon is an ordinary line, as its second pump shows.
    QTest::newRow("START: anywhere in a label line beeps")
        << "RESTART: go\r\nX:\r\nSTART\r\n"
        << true << false << ""
        << QStringList{"select 0 12", "pump", "beep",        "select 13 3", "pump", "select 17 5",
                       "pump",        "pump", "select 0 12", "pump",        "beep"};
    // The next line would be A: in either case. What proves that the first line is taken as a
    // label is its single pump and the lack of "wait 10" with the pause on.
    QTest::newRow("a colon in a statement makes a label line")
        << "GOTO A:B\r\nA:\r\n"
        << false << true << "10"
        << QStringList{"select 0 9", "pump", "select 10 2", "pump", "select 0 9"};
    // The wait action is still given, with 0, so the number of actions does not depend on what the
    // pause box holds.
    QTest::newRow("empty or non-numeric pause waits 0")
        << "DELAYMS 1\r\nDELAYMS 2\r\n"
        << false << true << "abc"
        << QStringList{"select 0 10", "pump", "wait 1", "pump", "wait 0", "select 11 9"};
    // A negative pause is raised to 0 and is no fault.
    QTest::newRow("negative pause waits 0")
        << "END\r\n"
        << false << true << "-40"
        << QStringList{"select 0 3", "pump", "pump", "wait 0", "select 0 3"};
    // 32767 is the largest signed 16-bit number; a pause beyond it must be neither cut nor
    // wrapped.
    QTest::newRow("pause above 32767 ms honoured in full")
        << "END\r\n"
        << false << true << "100000"
        << QStringList{"select 0 3", "pump", "pump", "wait 100000", "select 0 3"};
    // 1e12 ms does not fit the longest wait, 2147483647 ms or a little over 24 days. The run ends
    // with a message that quotes the text as typed, instead of a shortened pause.
    QTest::newRow("pause too long to hold stops the run")
        << "END\r\n"
        << false << true << "1e12"
        << QStringList{"select 0 3", "pump", "pump", "message " + pauseTooLongMessage("1e12"),
                       "end"};
    // The beep is on and yet none is heard, because no line is run at all. The second "end" shows
    // that asking again after the end gives the same answer.
    QTest::newRow("text with no LF has nothing to run")
        << "START:\r" << true << false << ""
        << QStringList{"message " + kNoLineMessage, "end", "end"};
    // The position begins at column 6, so a line that stops at column 5 has an empty one, which
    // reads as 0. One character less would be a fault.
    QTest::newRow("servo line of exactly 5 characters: position 0")
        << " 2  5\r\n"
        << false << false << ""
        << QStringList{"select 0 5", "pump", "frame 2 5 0", "pump", "select 0 5"};
    // Small positions go out as written when the servo has no limits set.
    QTest::newRow("servo line position 1 is asked for as 1")
        << " 0  3  1\r\n"
        << false << false << "" << QStringList{"select 0 8", "pump", "frame 0 3 1", "pump"};
    // The fields may touch: 9 stands in column 2, 10 in columns 4 and 5, and 200 begins at column
    // 6. The card and servo numbers are not held to 0-7.
    QTest::newRow("servo line read by columns: card 9, servo 10, beyond the cards' 0-7")
        << " 9 10200\r\n"
        << false << false << "" << QStringList{"select 0 8", "pump", "frame 9 10 200", "pump"};
    // Unlike the operand of a delay, a servo field that is no number is not a fault.
    QTest::newRow("servo line letters read as 0")
        << " x  y  z\r\n"
        << false << false << "" << QStringList{"select 0 8", "pump", "frame 0 0 0", "pump"};
    QTest::newRow("servo line position 300 stops the run, nothing sent")
        << "START:\r\n 2  5  300\r\nEND\r\n"
        << false << false << "" << QStringList{"select 0 7",
                                               "pump",
                                               "select 8 11",
                                               "pump",
                                               message(1, " 2  5  300", servoRangeMessage),
                                               "end"};
    // The sign is read as part of the number: -1 is out of range and is not taken for 1 or 0.
    QTest::newRow("servo line negative position stops the run")
        << " 2  5  -1\r\n"
        << false << false << ""
        << QStringList{"select 0 9", "pump", message(0, " 2  5  -1", servoRangeMessage), "end"};
    // 99999 is above 65535, so the value has to be checked before it is narrowed to a smaller
    // type.
    QTest::newRow("servo line position beyond 16 bits stops the run")
        << " 2  5  99999\r\n"
        << false << false << ""
        << QStringList{"select 0 12", "pump", message(0, " 2  5  99999", servoRangeMessage), "end"};
    // Two characters hold a card and no servo, so this has its own message, apart from the one for
    // values out of range.
    QTest::newRow("servo line shorter than 5 characters stops the run")
        << " 2\r\n"
        << false << false << ""
        << QStringList{"select 0 2", "pump", message(0, " 2", shortServoLineMessage), "end"};
    // A leading blank is enough to make a servo line, so a line that looks empty ends the run if
    // it holds one blank.
    QTest::newRow("a lone blank is a short servo line")
        << "START:\r\n \r\n"
        << false << false << ""
        << QStringList{
               "select 0 7", "pump", "select 8 1", "pump", message(1, " ", shortServoLineMessage),
               "end"};
}

void TestInterpreter::actions()
{
    QFETCH(QString, program);
    QFETCH(bool, beep);
    QFETCH(bool, delay);
    QFETCH(QString, pause);
    QFETCH(QStringList, expected);
    Scenario s;
    s.program = program;
    s.settings = settings(beep, delay, pause);
    // The expected list sets how many actions are asked for, so a row must list the actions up to
    // the one it is about.
    QCOMPARE(simulate(s, expected.size()), expected);
}

// The same actions stamped with their time, and clicks that fall in the middle of a wait. A click
// shows its effect at the first action after that wait.
void TestInterpreter::timeline_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("delay");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("expected");

    // The stop at 4000 does not cut the wait: the clock reaches 10000, the line's closing pump is
    // made, and only then does the run end, before the second line is selected.
    QTest::newRow("STOP during DELAYSEC 10 ends the run after the wait")
        << "DELAYSEC 10\r\nDELAYMS 1\r\n"
        << false << QStringList{"4000 stop"}
        << QStringList{"@0 select 0 12", "@0 pump", "@0 wait 10000", "@10000 pump", "@10000 end"};
    // The pause belongs to the line, so it is still made after a stop: 10000 + 200 = 10200.
    QTest::newRow("STOP during DELAYSEC 10 with delay exec: the pause too")
        << "DELAYSEC 10\r\nDELAYMS 1\r\n"
        << true << QStringList{"4000 stop"}
        << QStringList{"@0 select 0 12", "@0 pump",         "@0 wait 10000",
                       "@10000 pump",    "@10000 wait 200", "@10200 end"};
    // The pause runs from 5 to 205 ms and the stop at 100 falls inside it; the second line is not
    // reached.
    QTest::newRow("STOP during the pause")
        << "DELAYMS 5\r\nDELAYMS 6\r\n"
        << true << QStringList{"100 stop"}
        << QStringList{"@0 select 0 10", "@0 pump",     "@0 wait 5",
                       "@5 pump",        "@5 wait 200", "@205 end"};
    // The beep is played to its end, 100 ms, and a label has no closing pump, so the end follows
    // directly.
    QTest::newRow("STOP while a label beeps ends before the next line")
        << "START:\r\nDELAYMS 5\r\n"
        << false << QStringList{"50 stop"}
        << QStringList{"@0 select 0 7", "@0 pump", "@0 beep", "@100 end"};
    // The box is read after the line's wait. Ticked at 100, it already gives a pause at 500.
    QTest::newRow("delay exec ticked during a wait counts for that line")
        << "DELAYMS 500\r\n"
        << false << QStringList{"100 delay on"}
        << QStringList{"@0 select 0 11", "@0 pump",       "@0 wait 500",
                       "@500 pump",      "@500 wait 200", "@700 select 0 11"};
    // The text is read when the pause begins, at 500, so 75 replaces the 200 that stood there when
    // the line started.
    QTest::newRow("pause text changed during a wait is read at its use")
        << "DELAYMS 500\r\n"
        << true << QStringList{"100 pause 75"}
        << QStringList{"@0 select 0 11", "@0 pump",      "@0 wait 500",
                       "@500 pump",      "@500 wait 75", "@575 select 0 11"};
    // The first pass beeps from 0 to 100, and the wait then ends at 600. The click at 300 is known
    // by then, so the label of the second pass is pumped without a beep.
    QTest::newRow("start beep cleared during a wait: no beep at the next pass")
        << "START:\r\nDELAYMS 500\r\n"
        << false << QStringList{"300 beep off"}
        << QStringList{"@0 select 0 7", "@0 pump",         "@0 beep",   "@100 select 8 11",
                       "@100 pump",     "@100 wait 500",   "@600 pump", "@600 select 0 7",
                       "@600 pump",     "@600 select 8 11"};
}

void TestInterpreter::timeline()
{
    // The beep is on here because two of the rows are about it.
    compareTimedRow(true);
}

// Each row is one delay line under one locale, with the third action it must give. "message" and
// "message long" stand for the full sentences, which the test builds.
void TestInterpreter::delayOperands_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("result"); // "wait N" or "message"

    // A wait of 0 is still an action, so the driver has its chance to process events in a program
    // that loops on DELAYMS 0.
    QTest::newRow("DELAYMS 0: no hang, events go through") << "DELAYMS 0"
                                                           << "C"
                                                           << "wait 0";
    // Brought up to 0 like a negative pause.
    QTest::newRow("DELAYMS negative") << "DELAYMS -5"
                                      << "C"
                                      << "wait 0";
    QTest::newRow("DELAYMS above 32767") << "DELAYMS 100000"
                                         << "C"
                                         << "wait 100000";
    // With the next row this fixes the rounding: 2.5 goes down to 2 and 3.5 up to 4. Cutting the
    // fraction would give 3 there, and rounding halves up would give 3 here.
    QTest::newRow("DELAYMS fraction half to even down") << "DELAYMS 2.5"
                                                        << "C"
                                                        << "wait 2";
    QTest::newRow("DELAYMS fraction half to even up") << "DELAYMS 3.5"
                                                      << "C"
                                                      << "wait 4";
    // Blanks on both sides of the number are passed over, where a second blank after GOTO changes
    // the name.
    QTest::newRow("DELAYMS blanks around") << "DELAYMS  100 "
                                           << "C"
                                           << "wait 100";
    QTest::newRow("DELAYMS exponent") << "DELAYMS 1e3"
                                      << "C"
                                      << "wait 1000";
    // The comma is read as a decimal sign, and 2.5 then rounds to the even 2.
    QTest::newRow("DELAYMS French comma") << "DELAYMS 2,5"
                                          << "fr_FR"
                                          << "wait 2";
    // A missing operand is a fault and not a wait of 0.
    QTest::newRow("DELAYMS nothing after") << "DELAYMS"
                                           << "C"
                                           << "message";
    QTest::newRow("DELAYMS blank only") << "DELAYMS "
                                        << "C"
                                        << "message";
    QTest::newRow("DELAYMS letters") << "DELAYMS abc"
                                     << "C"
                                     << "message";
    // The whole operand must be a number; the 10 at its beginning is not enough.
    QTest::newRow("DELAYMS number then letters") << "DELAYMS 10x"
                                                 << "C"
                                                 << "message";
    // The operand is cut from column 9 whatever column 8 holds. Here column 8 takes the 1, which
    // leaves "00", so the wait is 0 and not 100.
    QTest::newRow("DELAYMS glued: column 9 on") << "DELAYMS100"
                                                << "C"
                                                << "wait 0";
    // 60 s make 60000 ms, past the 16-bit limit, and the wait must not be cut.
    QTest::newRow("DELAYSEC 60 honoured in full") << "DELAYSEC 60"
                                                  << "C"
                                                  << "wait 60000";
    QTest::newRow("DELAYSEC French decimal comma") << "DELAYSEC 1,5"
                                                   << "fr_FR"
                                                   << "wait 1500";
    // The point is accepted under French as well as the comma, so a program written with points
    // runs under both locales.
    QTest::newRow("DELAYSEC point under French") << "DELAYSEC 0.25"
                                                 << "fr_FR"
                                                 << "wait 250";
    // The other way round does not hold: under C the comma makes the operand no number.
    QTest::newRow("DELAYSEC comma under C") << "DELAYSEC 1,5"
                                            << "C"
                                            << "message";
    QTest::newRow("DELAYSEC C decimal point") << "DELAYSEC 1.5"
                                              << "C"
                                              << "wait 1500";
    // U+202F is the narrow no-break space that French puts between thousands. Refusing it keeps "1
    // 000" from being taken for 1 or 1000.
    QTest::newRow("DELAYSEC French group separator refused") << "DELAYSEC 1\u202F000"
                                                             << "fr_FR"
                                                             << "message";
    // 0.0004 s is 0.4 ms, which rounds to 0.
    QTest::newRow("DELAYSEC below half a ms") << "DELAYSEC 0.0004"
                                              << "C"
                                              << "wait 0";
    // 2147483647 ms is the largest signed 32-bit number; the seconds must reach it exactly, with
    // no loss in the product by 1000.
    QTest::newRow("DELAYSEC longest wait") << "DELAYSEC 2147483.647"
                                           << "C"
                                           << "wait 2147483647";
    // 1e9 s are 1e12 ms, past the longest wait. It is a good number, so the message is about the
    // length.
    QTest::newRow("DELAYSEC too long to hold") << "DELAYSEC 1e9"
                                               << "C"
                                               << "message long";
    // Number readers often accept "inf"; here it counts as no number, not as a wait that is too
    // long.
    QTest::newRow("DELAYSEC infinity") << "DELAYSEC inf"
                                       << "C"
                                       << "message";
    QTest::newRow("DELAYSEC nothing after") << "DELAYSEC"
                                            << "fr_FR"
                                            << "message";
}

void TestInterpreter::delayOperands()
{
    QFETCH(QString, line);
    QFETCH(QString, locale);
    QFETCH(QString, result);
    Scenario s;
    s.program = line + "\r\n";
    s.settings = settings(false);
    s.locale = QLocale(locale);
    QString expected = result;
    const QString quote = quoteLine(0, line);
    // The full message quotes the line, so it is put together here from the row's own line instead
    // of being repeated in each row.
    if (result == u"message")
        expected = "message " + notANumberMessage(quote);
    else if (result == u"message long")
        expected = "message " + waitTooLongMessage(quote);
    // The selection and the pump come first, at 0 and 1; the wait or the message is the third
    // action.
    QCOMPARE(simulate(s, 3).at(2), expected);
}

void TestInterpreter::callCap_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("message");
    // Taken from the interpreter, so the rows stay right if the cap changes.
    const qsizetype cap = Interpreter::kMaxPendingCalls;
    // CALL START jumps back to the label above it and pushes one more return at each turn. The
    // label exists, so the message has no sentence about a missing one.
    QTest::newRow("calls that never return") << "START:\r\nCALL START\r\n"
                                             << callCapMessage(quoteLine(1, "CALL START"), cap);
    // No jump is made, and the run passes the CALL once per turn; each time one return stays
    // behind, since the program holds no RETURN.
    QTest::newRow("a CALL to no label, passed again and again")
        << "START:\r\nCALL PROC9\r\nDELAYMS 1\r\n"
        << callCapMessage(quoteLine(1, "CALL PROC9"), cap, "PROC9");
    // The empty name is passed as a value, not left out, so the sentence about the missing label
    // is expected with nothing between its quotation marks.
    QTest::newRow("a CALL with nothing after it") << "CALL\r\n"
                                                  << callCapMessage(quoteLine(0, "CALL"), cap, "");
}

// A program that calls without returning stops at the cap with a message, its stack no
// deeper than the cap.
void TestInterpreter::callCap()
{
    QFETCH(QString, program);
    QFETCH(QString, message);
    Interpreter interpreter(buildRunTables(program));
    const FixedRunSettings s = settings(false);
    QStringList last;
    qsizetype deepest = 0;
    // The bound keeps the test finite if the cap does not stop the run; the check on ended() then
    // fails.
    for (int i = 0; i < 10000 && !interpreter.ended(); ++i) {
        last << describe(interpreter.next(s));
        // Read after each action, so a stack that went past the cap for a moment between two
        // actions would show.
        deepest = std::max(deepest, interpreter.state().RunStackDepth());
    }
    QVERIFY(interpreter.ended());
    // Equality checks both sides: the cap is reached, and it is not passed.
    QCOMPARE(deepest, Interpreter::kMaxPendingCalls);
    // The message must be the last thing before the end, with no pump or pause between them.
    QCOMPARE(last.mid(last.size() - 2), (QStringList{"message " + message, "end"}));
    // A run stopped by a fault leaves the same flag set as one that was stopped.
    QVERIFY(interpreter.state().StopRun);
}

void TestInterpreter::endedStaysEnded()
{
    Interpreter interpreter(buildRunTables(u"END\r\n"));
    // Stopped before the first action, the run must not even select its first line.
    interpreter.stop();
    const FixedRunSettings s;
    QCOMPARE(describe(interpreter.next(s)), QStringLiteral("end"));
    // Asked again, the interpreter must repeat the end and not start over.
    QCOMPARE(describe(interpreter.next(s)), QStringLiteral("end"));
    QVERIFY(interpreter.ended());
}

// A group of k servos sends k frames per step, and a step lasts k x 50 thirds of a ms. For a
// longest ramp of T ms the number of steps is (3T + 25k) / (50k) in whole numbers, at least 1. The
// times after "until" count from the group's start and not from the step before.
void TestInterpreter::ramps_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("delay");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("expected");

    // 3 x 50 / 3 = 50 ms: n = (150 + 25) / 50 = 3 steps of 16.7 ms.
    QTest::newRow("one ramp up from the last position sent, the last step on the target")
        << " 0  1  100\r\nRAMP 0 1 110 50\r\nDELAYMS 5\r\n"
        << false << QStringList{}
        << QStringList{"@0 select 0 11",
                       "@0 pump",
                       "@0 frame 0 1 100",
                       "@0 pump",
                       "@0 select 12 16",
                       "@0 pump",
                       "@0 frame 0 1 103",
                       "@0 step until 50/3",
                       "@16.7 frame 0 1 106",
                       "@16.7 step until 100/3",
                       "@33.3 frame 0 1 110",
                       "@33.3 step until 150/3",
                       "@50 pump",
                       "@50 select 29 9"};
    // k = 2: n = (3 x 100 + 50) / 100 = 3 steps of 33.3 ms; the 40 ms ramp is stretched.
    QTest::newRow("group of two selected whole, one member with no start sends its target")
        << " 0  1  100\r\nRAMP 0 1 70 100\r\nRAMP 0 2 50 40\r\nEND\r\n"
        << false << QStringList{} << QStringList{"@0 select 0 11",         "@0 pump",
                                                 "@0 frame 0 1 100",       "@0 pump",
                                                 "@0 select 12 32",        "@0 pump",
                                                 "@0 frame 0 1 90",        "@0 frame 0 2 50",
                                                 "@0 step until 100/3",    "@33.3 frame 0 1 80",
                                                 "@33.3 frame 0 2 50",     "@33.3 step until 200/3",
                                                 "@66.7 frame 0 1 70",     "@66.7 frame 0 2 50",
                                                 "@66.7 step until 300/3", "@100 pump",
                                                 "@100 select 45 3"};
    // n = (300 + 25) / 50 = 6 steps for a move of 2: positions repeat, frames still go.
    QTest::newRow("a move smaller than its steps sends every step")
        << " 0  0  100\r\nRAMP 0 0 98 100\r\n"
        << false << QStringList{}
        << QStringList{"@0 select 0 11",
                       "@0 pump",
                       "@0 frame 0 0 100",
                       "@0 pump",
                       "@0 select 12 15",
                       "@0 pump",
                       "@0 frame 0 0 100",
                       "@0 step until 50/3",
                       "@16.7 frame 0 0 100",
                       "@16.7 step until 100/3",
                       "@33.3 frame 0 0 99",
                       "@33.3 step until 150/3",
                       "@50 frame 0 0 99",
                       "@50 step until 200/3",
                       "@66.7 frame 0 0 99",
                       "@66.7 step until 250/3",
                       "@83.3 frame 0 0 98",
                       "@83.3 step until 300/3",
                       "@100 pump"};
    // (3 + 25) / 50 gives 0, raised to 1 step. With no known start the target goes out at once,
    // and the step still takes its 16.7 ms.
    QTest::newRow("shorter than a step: one step, then the next line a frame later")
        << "RAMP 3 4 200 1\r\n"
        << false << QStringList{}
        << QStringList{"@0 select 0 14",     "@0 pump",    "@0 frame 3 4 200",
                       "@0 step until 50/3", "@16.7 pump", "@16.7 select 0 14"};
    // Two groups of one: n = (99 + 25) / 50 = 2 steps each.
    QTest::newRow("the same servo again: the next group, from where the last one ended")
        << " 1  1  10\r\nRAMP 1 1 20 33\r\nRAMP 1 1 30 33\r\n"
        << false << QStringList{}
        << QStringList{"@0 select 0 10",
                       "@0 pump",
                       "@0 frame 1 1 10",
                       "@0 pump",
                       "@0 select 11 15",
                       "@0 pump",
                       "@0 frame 1 1 15",
                       "@0 step until 50/3",
                       "@16.7 frame 1 1 20",
                       "@16.7 step until 100/3",
                       "@33.3 pump",
                       "@33.3 select 27 14",
                       "@33.3 pump",
                       "@33.3 frame 1 1 25",
                       "@33.3 step until 50/3",
                       "@50 frame 1 1 30",
                       "@50 step until 100/3",
                       "@66.7 pump",
                       "@66.7 select 0 10"};
    // k = 2, t = 50: 2 steps; then k = 1: 3 steps.
    QTest::newRow("a ramp starts from the last ramp's target; 0 sent is no start, 2 counts as 4")
        << " 0  0  2\r\n 0  1  0\r\nRAMP 0 0 10 50\r\nRAMP 0 1 9 50\r\nL:\r\n"
           "RAMP 0 0 40 50\r\n"
        << false << QStringList{}
        << QStringList{"@0 select 0 9",
                       "@0 pump",
                       "@0 frame 0 0 2",
                       "@0 pump",
                       "@0 select 10 9",
                       "@0 pump",
                       "@0 frame 0 1 0",
                       "@0 pump",
                       "@0 select 20 30",
                       "@0 pump",
                       "@0 frame 0 0 7",
                       "@0 frame 0 1 9",
                       "@0 step until 100/3",
                       "@33.3 frame 0 0 10",
                       "@33.3 frame 0 1 9",
                       "@33.3 step until 200/3",
                       "@66.7 pump",
                       "@66.7 select 51 3",
                       "@66.7 pump",
                       "@66.7 select 55 14",
                       "@66.7 pump",
                       "@66.7 frame 0 0 20",
                       "@66.7 step until 50/3",
                       "@83.3 frame 0 0 30",
                       "@83.3 step until 100/3",
                       "@100 frame 0 0 40",
                       "@100 step until 150/3",
                       "@116.7 pump",
                       "@116.7 select 0 9"};
    // The blank after the last number is what makes the second line malformed. It is selected and
    // pumped twice without a frame, and the lines around it run as two groups of one, 16.7 ms
    // each, instead of one group of two.
    QTest::newRow("a malformed RAMP is passed over and splits the group")
        << "RAMP 0 0 100 1\r\nRAMP 0 0 100 1 \r\nRAMP 0 1 100 1\r\n"
        << false << QStringList{} << QStringList{"@0 select 0 15",      "@0 pump",
                                                 "@0 frame 0 0 100",    "@0 step until 50/3",
                                                 "@16.7 pump",          "@16.7 select 16 16",
                                                 "@16.7 pump",          "@16.7 pump",
                                                 "@16.7 select 33 14",  "@16.7 pump",
                                                 "@16.7 frame 0 1 100", "@16.7 step until 50/3",
                                                 "@33.3 pump"};
    // Two servos make a step of 33.3 ms, and (3 + 50) / 100 is raised to 1 step. The selection of
    // 30 covers both lines, 16 + 14, and the pause of 200 is made once, at 33.3.
    QTest::newRow("delay exec: one pause after the whole group")
        << "RAMP 0 0 100 1\r\nRAMP 0 1 100 1\r\n"
        << true << QStringList{} << QStringList{"@0 select 0 30",      "@0 pump",
                                                "@0 frame 0 0 100",    "@0 frame 0 1 100",
                                                "@0 step until 100/3", "@33.3 pump",
                                                "@33.3 wait 200",      "@233.3 select 0 30"};
    // The stop is known from 33.3 on, yet the last step is sent and the group runs to 50. Cutting
    // it would leave a servo short of its target. The pause follows as for other lines, so the end
    // comes at 250.
    QTest::newRow("STOP during a group ends the run at its end, after the pause")
        << "RAMP 0 0 100 50\r\nDELAYMS 1\r\n"
        << true << QStringList{"20 stop"}
        << QStringList{"@0 select 0 16",
                       "@0 pump",
                       "@0 frame 0 0 100",
                       "@0 step until 50/3",
                       "@16.7 frame 0 0 100",
                       "@16.7 step until 100/3",
                       "@33.3 frame 0 0 100",
                       "@33.3 step until 150/3",
                       "@50 pump",
                       "@50 wait 200",
                       "@250 end"};
}

// A group's frames step by step, each step timed from the group's start.
void TestInterpreter::ramps()
{
    compareTimedRow(false);
}

// What a SON line gives the driver: a sound action with the file name as written, since the tables
// here have had no call to placeSounds. The action takes no time in the run.
void TestInterpreter::sounds_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("delay");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("expected");

    // Joined, the two ramps would share one selection and send both frames at 0. Split, the second
    // frame goes at 16.7, after the sound, which leaves the clock where it was.
    QTest::newRow("a SON between RAMP lines ends the group: two groups, one after the other")
        << "RAMP 0 0 100 1\r\nSON a.wav\r\nRAMP 0 1 100 1\r\n"
        << false << QStringList{}
        << QStringList{"@0 select 0 15",
                       "@0 pump",
                       "@0 frame 0 0 100",
                       "@0 step until 50/3",
                       "@16.7 pump",
                       "@16.7 select 16 10",
                       "@16.7 pump",
                       "@16.7 sound a.wav",
                       "@16.7 pump",
                       "@16.7 select 27 14",
                       "@16.7 pump",
                       "@16.7 frame 0 1 100",
                       "@16.7 step until 50/3",
                       "@33.3 pump",
                       "@33.3 select 0 15"};
    // The pass lasts 200 + 10 + 200 + 200 = 610 ms, the label having no pause. The sound action is
    // given again at 610 whether or not the first sound has ended: the interpreter asks nothing
    // about it.
    QTest::newRow("a SON at a loop's start restarts its sound at each pass, the pause after it")
        << "START:\r\nSON a.wav\r\nDELAYMS 10\r\nGOTO START\r\n"
        << true << QStringList{}
        << QStringList{
               "@0 select 0 7",     "@0 pump",          "@0 select 8 10", "@0 pump",
               "@0 sound a.wav",    "@0 pump",          "@0 wait 200",    "@200 select 19 11",
               "@200 pump",         "@200 wait 10",     "@210 pump",      "@210 wait 200",
               "@410 select 31 10", "@410 pump",        "@410 wait 200",  "@610 select 0 7",
               "@610 pump",         "@610 select 8 10", "@610 pump",      "@610 sound a.wav"};
    // An action with an empty name means stop, which describe shows as "sound " with its blank.
    // The second line's trailing blanks are not taken for a file name.
    QTest::newRow("SON alone, or with blanks after it, stops the sound and takes no time")
        << "SON\r\nSON  \r\nDELAYMS 5\r\n"
        << false << QStringList{}
        << QStringList{"@0 select 0 4",  "@0 pump", "@0 sound ", "@0 pump",
                       "@0 select 5 6",  "@0 pump", "@0 sound ", "@0 pump",
                       "@0 select 12 9", "@0 pump", "@0 wait 5"};
    // The colon of the drive letter makes the first line a label, with its single pump. The other
    // two are ordinary lines with two pumps: SON must be a word of its own, in capitals.
    QTest::newRow("a label that begins with SON, SONNERIE and lower case play nothing")
        << "SON c:\\a.wav\r\nSONNERIE\r\nson a.wav\r\nDELAYMS 5\r\n"
        << false << QStringList{}
        << QStringList{"@0 select 0 13", "@0 pump",         "@0 select 14 9", "@0 pump",
                       "@0 pump",        "@0 select 24 10", "@0 pump",        "@0 pump",
                       "@0 select 35 9", "@0 pump",         "@0 wait 5"};
    // The stop at 50 falls in the pause that ends at 200. No sound action with an empty name comes
    // before the end, so the interpreter leaves the sound to whoever drives the run.
    QTest::newRow(
        "STOP after a SON: the run ends after the line's pause, with no action of its own")
        << "SON a.wav\r\nDELAYMS 100\r\n"
        << true << QStringList{"50 stop"}
        << QStringList{"@0 select 0 10", "@0 pump",     "@0 sound a.wav",
                       "@0 pump",        "@0 wait 200", "@200 end"};
}

// A SON line starts its sound and the next line follows at once.
void TestInterpreter::sounds()
{
    compareTimedRow(false);
}

// Pin lines against scripted inputs. An event such as "15 GP1=1" changes the level at that time
// whatever the run is doing, and a pin without events reads 1.
void TestInterpreter::pins_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("delay");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("expected");

    // GP2 rests at 1 because its pulse is 0, and GP4 at 0 because its line sets 1; both go out
    // before the first selection. The pulse holds the run for its 100 ms, while SORTIE takes no
    // time.
    QTest::newRow("outputs rest before the first line; a pulse, then the other level")
        << "IMPULSION GP2 0 100\r\nSORTIE GP4 1\r\nDELAYMS 5\r\n"
        << false << QStringList{}
        << QStringList{"@0 out GP2 1",      "@0 out GP4 0", "@0 select 0 20", "@0 pump",
                       "@0 out GP2 0",      "@0 wait 100",  "@100 out GP2 1", "@100 pump",
                       "@100 select 21 13", "@100 pump",    "@100 out GP4 1", "@100 pump",
                       "@100 select 35 9",  "@100 pump",    "@100 wait 5"};
    // The pin is back at 0 at 30 ms, before the pump and the pause. Putting the pause first would
    // make the pulse 230 ms long.
    QTest::newRow("a pulse is the line: the pause comes after its other level")
        << "IMPULSION GP1 1 30\r\n"
        << true << QStringList{}
        << QStringList{"@0 out GP1 0", "@0 select 0 18", "@0 pump",
                       "@0 out GP1 1", "@0 wait 30",     "@30 out GP1 0",
                       "@30 pump",     "@30 wait 200",   "@230 select 0 18"};
    // The level 1 of 1000 lasts only 10 ms, so it does not count. The next begins at 1050 and is
    // held for 20 ms, to 1070. The event at 1060 repeats the level and must not restart the count,
    // which would give 1080.
    QTest::newRow("ATTENDRE: a change within 20 ms starts the count again")
        << "ATTENDRE GP3 1\r\nDELAYMS 5\r\n"
        << false << QStringList{"0 GP3=0", "1000 GP3=1", "1010 GP3=0", "1050 GP3=1", "1060 GP3=1"}
        << QStringList{"@0 select 0 15",    "@0 pump",    "@0 await GP3 1 for 20", "@1070 pump",
                       "@1070 select 16 9", "@1070 pump", "@1070 wait 5"};
    // The pin has read 1 since the start, but the 20 ms are counted from the moment the line is
    // reached: 100 + 20 = 120.
    QTest::newRow("ATTENDRE on an open pin, already at its level: 20 ms from the line")
        << "DELAYMS 100\r\nATTENDRE GP3 1\r\n"
        << false << QStringList{}
        << QStringList{"@0 select 0 12",
                       "@0 pump",
                       "@0 wait 100",
                       "@100 pump",
                       "@100 select 13 14",
                       "@100 pump",
                       "@100 await GP3 1 for 20",
                       "@120 pump",
                       "@120 select 0 12"};
    // GP5 has no events and keeps reading 1, so level 0 does not come and simulate ends the list
    // itself.
    QTest::newRow("ATTENDRE that nothing satisfies")
        << "ATTENDRE GP5 0\r\n"
        << false << QStringList{}
        << QStringList{"@0 select 0 14", "@0 pump", "@0 await GP5 0 for 20", "waits for ever"};
    // SI reads the pin once and does not wait. It finds 0 at 0 and at 10 ms and goes on, with two
    // pumps. The change at 15 falls in a wait and is seen by the third reading, at 20, which jumps
    // to B with a single pump.
    QTest::newRow("SI goes on while the pin reads otherwise, jumps once it reads its level")
        << "START:\r\nSI GP1 1 GOTO B\r\nDELAYMS 10\r\nGOTO START\r\nB:\r\nDELAYMS 7\r\n"
        << false << QStringList{"0 GP1=0", "15 GP1=1"}
        << QStringList{"@0 select 0 7",    "@0 pump",          "@0 select 8 16",  "@0 pump",
                       "@0 pump",          "@0 select 25 11",  "@0 pump",         "@0 wait 10",
                       "@10 pump",         "@10 select 37 11", "@10 pump",        "@10 select 0 7",
                       "@10 pump",         "@10 select 8 16",  "@10 pump",        "@10 pump",
                       "@10 select 25 11", "@10 pump",         "@10 wait 10",     "@20 pump",
                       "@20 select 37 11", "@20 pump",         "@20 select 0 7",  "@20 pump",
                       "@20 select 8 16",  "@20 pump",         "@20 select 49 3", "@20 pump",
                       "@20 select 53 9",  "@20 pump",         "@20 wait 7"};
    // SORTIE GP3 1 gives no output, neither before the first line nor when it is reached, and
    // SIRENE must not be taken for a SI line because of its first two letters.
    QTest::newRow("SI to no label, and malformed pin lines, are ordinary lines")
        << "SI GP1 0 GOTO nulle\r\nSORTIE GP3 1\r\nSIRENE\r\nDELAYMS 5\r\n"
        << false << QStringList{}
        << QStringList{"@0 select 0 20", "@0 pump",        "@0 pump",        "@0 select 21 13",
                       "@0 pump",        "@0 pump",        "@0 select 35 7", "@0 pump",
                       "@0 pump",        "@0 select 43 9", "@0 pump",        "@0 wait 5"};
}

void TestInterpreter::pins()
{
    compareTimedRow(false);
}

// Here the steps are counted in tens, so a row gives only the first and last step of each group
// and its two times. These are enough to check the grouping, the number of steps and where each
// ramp starts.
void TestInterpreter::rampGroupShapes_data()
{
    QTest::addColumn<QString>("program");
    // Per group: "@start ms: first step's frames .. last step's frames, @end ms".
    QTest::addColumn<QStringList>("expected");
    // A nodding head: 18, 27 and 12 steps, each move from the last one's target.
    QTest::newRow("A, A, A")
        << " 2  4  100\r\nRAMP 2 4 160 300\r\nRAMP 2 4 80 450\r\nRAMP 2 4 120 200\r\n"
        << QStringList{"@0: 2 4 103 .. 2 4 160, @300", "@300: 2 4 158 .. 2 4 80, @750",
                       "@750: 2 4 83 .. 2 4 120, @950"};
    // The second A cannot join a group that already moves A. The first group has k = 2 and 3050 /
    // 100 = 30 steps, so A gains 1 and B loses 2 per step. Then A alone goes from 130 to 70 in
    // 1525 / 50 = 30 steps of 2, starting at 128.
    QTest::newRow("A, B, A")
        << " 0  1  100\r\n 0  2  200\r\nRAMP 0 1 130 500\r\nRAMP 0 2 140 1000\r\n"
           "RAMP 0 1 70 500\r\n"
        << QStringList{"@0: 0 1 101 0 2 198 .. 0 1 130 0 2 140, @1000",
                       "@1000: 0 1 128 .. 0 1 70, @1500"};
    // The split falls between equal servos, so the middle group is A with B: 1000 ms for both,
    // though A asks for 500. The last ramp takes 325 / 50 = 6 steps of 10 from 140, hence 130
    // first, and ends at 1500 + 100.
    QTest::newRow("A, A, B, B")
        << " 0  1  100\r\n 0  2  200\r\nRAMP 0 1 130 500\r\nRAMP 0 1 70 500\r\n"
           "RAMP 0 2 140 1000\r\nRAMP 0 2 80 100\r\n"
        << QStringList{"@0: 0 1 101 .. 0 1 130, @500",
                       "@500: 0 1 128 0 2 198 .. 0 1 70 0 2 140, @1500",
                       "@1500: 0 2 130 .. 0 2 80, @1600"};
    // Nine together on the PC: a step of 9 frames, 150 ms; n = (900 + 225) / 450 = 2.
    QString nine;
    QStringList firstStep;
    QStringList lastStep;
    // Eight servos per card: 0 to 7 are on card 0, and the ninth is servo 0 of card 1. The servo
    // lines give each of them a start at 100.
    for (int s = 0; s < 9; ++s)
        nine += QStringLiteral(" %1  %2  100\r\n").arg(s / 8).arg(s % 8);
    for (int s = 0; s < 9; ++s) {
        // From 100 to 160 in 2 steps, so each servo is at 130 after the first and at 160 after the
        // second.
        nine += QStringLiteral("RAMP %1 %2 160 300\r\n").arg(s / 8).arg(s % 8);
        firstStep << QStringLiteral("%1 %2 130").arg(s / 8).arg(s % 8);
        lastStep << QStringLiteral("%1 %2 160").arg(s / 8).arg(s % 8);
    }
    // Two steps of 150 ms end exactly at the 300 ms the lines ask for.
    QTest::newRow("a group of nine")
        << nine
        << QStringList{
               QStringLiteral("@0: %1 .. %2, @300").arg(firstStep.join(u' '), lastStep.join(u' '))};
}

// One servo's RAMP lines follow each other: a servo already in a group begins the next one.
void TestInterpreter::rampGroupShapes()
{
    QFETCH(QString, program);
    QFETCH(QStringList, expected);
    Scenario s;
    s.program = program;
    s.settings = settings(false);
    s.timed = true;
    // 400 actions are more than the longest row needs, which is fewer than 200. The run starts
    // over after its last line, so further groups may follow in the list.
    const QStringList events = simulate(s, 400);
    QStringList found;
    QStringList step;  // frames of the step under way
    QString first;     // frames of the group's first step
    QString previous;  // frames of its last step so far
    QString groupTime; // when the group's first frame went
    for (const QString& e : events) {
        // Takes off the "@" in front of the time.
        const QString time = e.section(u' ', 0, 0).sliced(1);
        const QString what = e.section(u' ', 1);
        if (what.startsWith(u"frame ")) {
            // Both are empty only at the first frame after a group or another line, so the later
            // steps do not move the group's start.
            if (step.isEmpty() && first.isEmpty())
                groupTime = time;
            step << what.sliced(6);
        } else if (what.startsWith(u"step until ")) {
            // Overwritten at each step, so at the group's end it holds the last one.
            previous = step.join(u' ');
            if (first.isEmpty())
                first = previous;
            step.clear();
        } else if (what == u"pump" && !first.isEmpty()) {
            // A pump after at least one step closes the group, and its time is the group's end.
            // The pump that follows the selection comes while `first` is still empty and falls to
            // the last branch.
            found << QStringLiteral("@%1: %2 .. %3, @%4").arg(groupTime, first, previous, time);
            first.clear();
            step.clear();
        } else {
            // Drops the frame of a plain servo line, which no step follows; kept, it would be
            // counted in the first step of the next group.
            step.clear();
        }
        // Stops at the number of groups the row lists, before the second pass of the program adds
        // its own.
        if (what == u"end" || found.size() == expected.size())
            break;
    }
    QCOMPARE(found, expected);
}

// The panel's frames during a run set where the next RAMP starts from.
void TestInterpreter::startsFromThePanel()
{
    Interpreter interpreter(buildRunTables(u"DELAYMS 10\r\nRAMP 2 3 200 50\r\n"), QLocale::c());
    const FixedRunSettings none = settings(false);
    // Plays the run up to the wait of the DELAYMS line, a moment when a user could move a servo on
    // the panel.
    while (interpreter.next(none).kind != RunAction::Kind::Wait) {
    }
    // Without this the servo has no known start, and the ramp would send 200 at each of its steps.
    interpreter.noteSent(2, 3, 110);
    QStringList frames;
    // No clock is needed, since only the positions matter. The bound keeps the loop finite if the
    // frames do not come.
    for (int i = 0; i < 12 && frames.size() < 3; ++i) {
        const RunAction a = interpreter.next(none);
        if (a.kind == RunAction::Kind::Frame)
            frames << QString::number(a.position);
    }
    // 175 / 50 gives 3 steps, and 200 - 110 = 90 makes them 30 each, the last one on the target.
    QCOMPARE(frames, (QStringList{"140", "170", "200"}));
}

// Positions outside a servo's limits do not stop the run as those above 255 do: the frame goes out
// with the nearest limit.
void TestInterpreter::limits_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("frames"); // the first frames of the run
    // Card 0 servo 5 lies within 20-230; card 0 servo 6 has a maximum of 100 only.
    QTest::newRow("servo lines past a limit send the limit")
        << " 0  5  255\r\n 0  5  10\r\n 0  5  100\r\n 0  6  4\r\n 0  6  200\r\n"
        << QStringList{"frame 0 5 230", "frame 0 5 20", "frame 0 5 100", "frame 0 6 4",
                       "frame 0 6 100"};
    // 0 means off and has to pass under a minimum of 20, while 2 is a position and is raised to
    // it.
    QTest::newRow("off is never limited, 1 to 3 are below the minimum")
        << " 0  5  0\r\n 0  5  2\r\n 0  6  0\r\n"
        << QStringList{"frame 0 5 0", "frame 0 5 20", "frame 0 6 0"};
    // Limits belong to a card and a servo together: servo 5 of card 1 still gets 255, where servo
    // 5 of card 0 gets 230.
    QTest::newRow("other servos and cards are left alone")
        << " 0  4  255\r\n 1  5  255\r\n 0  5  255\r\n"
        << QStringList{"frame 0 4 255", "frame 1 5 255", "frame 0 5 230"};
    // 3 steps: every step stays below the maximum, the last one on it.
    QTest::newRow("a ramp past the maximum ends on it")
        << " 0  5  200\r\nRAMP 0 5 255 50\r\n"
        << QStringList{"frame 0 5 200", "frame 0 5 210", "frame 0 5 220", "frame 0 5 230"};
    // 255 is brought down to 100 before the steps are worked out, and with no start each of the 3
    // steps sends that same value.
    QTest::newRow("a ramp with no start sends the limit at each step")
        << "RAMP 0 6 255 50\r\n"
        << QStringList{"frame 0 6 100", "frame 0 6 100", "frame 0 6 100"};
}

void TestInterpreter::limits()
{
    QFETCH(QString, program);
    QFETCH(QStringList, frames);
    movaldo::common::ServoTable servos;
    // A profile holds the name, the minimum and the maximum; either limit may be missing, as for
    // servo 6 below.
    servos.setProfile(0, 5, {QStringLiteral("mâchoire"), 20, 230});
    servos.setProfile(0, 6, {QString(), std::nullopt, 100});
    Interpreter interpreter(buildRunTables(program), QLocale::c());
    // Given before the first action is asked for, so the limits already hold for the first frame.
    interpreter.setServoTable(servos);
    const FixedRunSettings run = settings(false);
    QStringList sent;
    // Only the frames are kept and the time is left out; the bound of 1000 ends the loop if fewer
    // frames come than the row lists.
    for (int i = 0; i < 1000 && sent.size() < frames.size(); ++i) {
        const RunAction a = interpreter.next(run);
        if (a.kind == RunAction::Kind::Frame)
            sent << describe(a);
    }
    QCOMPARE(sent, frames);
}

// Makes a main without a graphical application, so the test runs where there is no display. The
// moc file is included after it because a class with Q_OBJECT is declared in this source file;
// without that code the test would not link.
QTEST_GUILESS_MAIN(TestInterpreter)
#include "tst_interpreter.moc"
