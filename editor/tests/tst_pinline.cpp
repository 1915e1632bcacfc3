// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the pin statements, and the program's pin plan: directions, rest levels, faults.
#include "editor/pinline.h"

#include "editor/programtext.h"

#include <QTest>

using namespace movaldo::editor;

// Checks two functions with data tables: readPinLine, which turns one line of text into a pin
// statement or a fault, and planPins, which folds a whole program into pin directions, rest levels
// and a list of faults. Qt Test runs a _data slot before the test of the same name and then calls
// the test once per row, so the columns declared there must match in name and type what the test
// fetches. plan() also reads its lines again with readPinLine, to check which of them the plan
// keeps as statements.
Q_DECLARE_METATYPE(PinKind)

class TestPinLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void read_data();
    void read();
    void plan_data();
    void plan();
};

namespace {

// A fault as the tests write it: -1 for none.
constexpr int kNone = -1;
// Faults are held as int so that one column can carry a fault or kNone; kNone must stay different
// from these values.
constexpr int kForm = int(PinFault::Form);
constexpr int kPin = int(PinFault::Pin);
constexpr int kDuration = int(PinFault::Duration);

} // namespace

void TestPinLine::read_data()
{
    // Values streamed into a row are matched to these columns by position, so the three helpers
    // below must keep this order.
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("isPin");
    QTest::addColumn<int>("fault");
    QTest::addColumn<PinKind>("kind");
    QTest::addColumn<int>("pin");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("ms");
    QTest::addColumn<QString>("label");
    // Rows without a time or label still expect ms 0 and an empty label, as read() compares both.
    const auto ok = [](const char* name, const char* line, PinKind kind, int pin, int level,
                       int ms = 0, const char* label = "") {
        QTest::newRow(name) << QString::fromUtf8(line) << true << kNone << kind << pin << level
                            << ms << QString::fromUtf8(label);
    };
    // isPin stays true here: the keyword was recognised, but what follows it was refused. Wait and
    // the zeros merely fill the columns, since read() returns before comparing them.
    const auto bad = [](const char* name, const char* line, int fault) {
        QTest::newRow(name) << QString::fromUtf8(line) << true << fault << PinKind::Wait << 0 << 0
                            << 0 << QString();
    };
    // A line that is no pin statement gives no fault either, so other kinds of line can pass
    // through the reader unblamed.
    const auto other = [](const char* name, const char* line) {
        QTest::newRow(name) << QString::fromUtf8(line) << false << kNone << PinKind::Wait << 0 << 0
                            << 0 << QString();
    };
    ok("wait", "ATTENDRE GP3 1", PinKind::Wait, 3, 1);
    ok("wait low", "ATTENDRE GP1 0", PinKind::Wait, 1, 0);
    ok("if", "SI GP4 0 GOTO spectacle2", PinKind::If, 4, 0, 0, "spectacle2");
    // The label keeps its trailing blank, whereas a blank after the level of ATTENDRE is a Form
    // fault.
    ok("if: the label is the rest of the line", "SI GP5 1 GOTO le grand final ", PinKind::If, 5, 1,
       0, "le grand final ");
    ok("output", "SORTIE GP2 1", PinKind::Output, 2, 1);
    ok("pulse", "IMPULSION GP2 0 100", PinKind::Pulse, 2, 0, 100);
    ok("pulse, shortest", "IMPULSION GP1 1 1", PinKind::Pulse, 1, 1, 1);
    // The range includes both ends: 1 and 65535 are read, 0 and 65536 are Duration faults.
    ok("pulse, longest", "IMPULSION GP5 1 65535", PinKind::Pulse, 5, 1, 65535);
    bad("pulse of 0 ms", "IMPULSION GP2 0 0", kDuration);
    bad("pulse too long", "IMPULSION GP2 0 65536", kDuration);
    // Fourteen digits do not fit a 32-bit int; the number must still end as a Duration fault, not
    // wrap round into the range.
    bad("pulse far too long", "IMPULSION GP2 0 99999999999999", kDuration);
    bad("pulse without its time", "IMPULSION GP2 0", kForm);
    bad("output with a time", "SORTIE GP2 0 100", kForm);
    bad("wait with a label", "ATTENDRE GP3 1 GOTO fin", kForm);
    bad("if without GOTO", "SI GP3 1", kForm);
    bad("if without a label", "SI GP3 1 GOTO ", kForm);
    bad("if with goto in lower case", "SI GP3 1 goto fin", kForm);
    bad("level 2", "ATTENDRE GP3 2", kForm);
    // The level is a single 0 or 1, so the leading 1 of "10" must not be accepted with the rest
    // ignored.
    bad("level 10", "SORTIE GP2 10", kForm);
    bad("two blanks", "ATTENDRE  GP3 1", kForm);
    bad("a trailing blank", "ATTENDRE GP3 1 ", kForm);
    bad("a tab", "SORTIE GP2\t1", kForm);
    bad("lower case pin", "ATTENDRE gp3 1", kForm);
    // Two digits break the form, while GP6 is well formed but names a pin that does not exist.
    bad("pin 12", "ATTENDRE GP12 1", kForm);
    bad("keyword alone", "SORTIE", kForm);
    // GP0 is refused for reading and for driving; GP3 is refused for driving alone.
    bad("wait on GP0", "ATTENDRE GP0 1", kPin);
    bad("output on GP0", "SORTIE GP0 1", kPin);
    bad("output on GP3", "SORTIE GP3 1", kPin);
    bad("pulse on GP3", "IMPULSION GP3 0 100", kPin);
    bad("no GP6", "ATTENDRE GP6 1", kPin);
    ok("wait on GP3", "ATTENDRE GP3 0", PinKind::Wait, 3, 0);
    // A keyword counts when a blank or the end of the line follows, so the SI in SIRENE does not.
    other("a longer word", "SIRENE");
    other("plural", "SORTIES GP2 1");
    other("a tab after the keyword", "SI\tGP3 1 GOTO fin");
    other("lower case", "attendre GP3 1");
    other("a blank before", " ATTENDRE GP3 1");
    other("a servo line", " 0  1  100");
    other("empty", "");
}

void TestPinLine::read()
{
    QFETCH(QString, line);
    QFETCH(bool, isPin);
    QFETCH(int, fault);
    QFETCH(PinKind, kind);
    QFETCH(int, pin);
    QFETCH(int, level);
    QFETCH(int, ms);
    QFETCH(QString, label);
    const PinReading reading = readPinLine(line);
    QCOMPARE(reading.isPin, isPin);
    QCOMPARE(reading.fault ? int(*reading.fault) : kNone, fault);
    // A pin is present exactly when the line is a pin line without a fault, which leaves three
    // possible outcomes.
    QCOMPARE(reading.pin.has_value(), isPin && fault == kNone);
    // Must come before the comparisons below, which dereference the optional.
    if (!reading.pin)
        return;
    QCOMPARE(reading.pin->kind, kind);
    QCOMPARE(reading.pin->pin, pin);
    QCOMPARE(reading.pin->level, level);
    QCOMPARE(reading.pin->ms, ms);
    QCOMPARE(reading.pin->label, label);
}

using Faults = std::vector<PinPlanFault>;
using Kind = PinPlanFault::Kind;
Q_DECLARE_METATYPE(Faults)

void TestPinLine::plan_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("quartz");
    // The place in the string is the pin number: "-eses-" has GP1 and GP3 as inputs, GP2 and GP4
    // as outputs.
    QTest::addColumn<QString>("directions"); // GP0-GP5: "-" unused, "e" input, "s" output
    QTest::addColumn<QString>("rest");       // GP0-GP5 rest levels
    QTest::addColumn<Faults>("faults");
    QTest::newRow("no pins") << QStringList{" 0  1  100", "DELAYMS 10", "SIRENE"} << false
                             << "------"
                             << "000000" << Faults{};
    // GP2 pulses to 0, so it rests at the opposite level, 1; SORTIE GP4 1 leaves the rest level of
    // GP4 at 0.
    QTest::newRow("a prop: sensor in, trigger out")
        << QStringList{"START:", "ATTENDRE GP3 1", "IMPULSION GP2 0 100", "SORTIE GP4 1",
                       "SI GP1 0 GOTO START"}
        << false << "-eses-"
        << "001000" << Faults{};
    QTest::newRow("rest: the first pulse decides, an earlier SORTIE does not")
        << QStringList{"SORTIE GP1 1", "IMPULSION GP1 1 50", "IMPULSION GP1 0 50"} << false
        << "-s----"
        << "000000" << Faults{};
    QTest::newRow("rest: active-low pulse rests high")
        << QStringList{"IMPULSION GP5 0 10", "IMPULSION GP5 1 10"} << false << "-----s"
        << "000001" << Faults{};
    // The final colon makes the first line a label, so GP2 is not driven and the read after it
    // raises no fault.
    QTest::newRow("a label line is no pin line")
        << QStringList{"SORTIE GP2 1:", "ATTENDRE GP2 1"} << false << "--e---"
        << "000000" << Faults{};
    QTest::newRow("read after driven")
        << QStringList{"SORTIE GP2 1", "DELAYMS 5", "ATTENDRE GP2 0", "SI GP2 1 GOTO x"} << false
        << "--s---"
        << "000000" << Faults{{2, Kind::ReadsOutput, 2, 0}, {3, Kind::ReadsOutput, 2, 0}};
    // The refused pulse changes nothing: GP1 stays an input and its rest level stays 0, though a
    // pulse to 0 would otherwise give 1.
    QTest::newRow("driven after read")
        << QStringList{"SI GP1 1 GOTO x", "IMPULSION GP1 0 10"} << false << "-e----"
        << "000000" << Faults{{1, Kind::BothWays, 1, 0}};
    QTest::newRow("quartz takes GP4 and GP5")
        << QStringList{"ATTENDRE GP4 1", "SORTIE GP5 1", "SORTIE GP1 1"} << true << "-s----"
        << "000000" << Faults{{0, Kind::Quartz, 4}, {1, Kind::Quartz, 5}};
    QTest::newRow("GP4 and GP5 free without quartz")
        << QStringList{"ATTENDRE GP4 1", "SORTIE GP5 1"} << false << "----es"
        << "000000" << Faults{};
    // Faulty lines set no direction. Their pin may lie outside the plan's arrays, as 7 does, and
    // is 0 when no number could be read.
    QTest::newRow("reading faults, with their pin")
        << QStringList{"SORTIE GP3 1", "ATTENDRE GP0 1", "IMPULSION GP2 1 0", "SORTIE GPx 1",
                       "ATTENDRE GP7 1"}
        << false << "------"
        << "000000"
        << Faults{{0, Kind::Pin, 3},
                  {1, Kind::Pin, 0},
                  {2, Kind::Duration, 2},
                  {3, Kind::Form, 0},
                  {4, Kind::Pin, 7}};
}

void TestPinLine::plan()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, quartz);
    QFETCH(QString, directions);
    QFETCH(QString, rest);
    QFETCH(Faults, faults);
    const std::vector<QString> text(lines.begin(), lines.end());
    const PinPlan plan = planPins(text, quartz);
    QString gotDirections;
    QString gotRest;
    for (int p = 0; p < kPinCount; ++p) {
        const PinDirection d = plan.direction[std::size_t(p)];
        gotDirections += d == PinDirection::Unused ? u'-' : d == PinDirection::Input ? u'e' : u's';
        gotRest += QChar(u'0' + plan.restLevel[std::size_t(p)]);
    }
    QCOMPARE(gotDirections, directions);
    QCOMPARE(gotRest, rest);
    QCOMPARE(plan.usesPins(), directions != u"------");
    // QCOMPARE leaves the function on failure, so the loop below cannot index past the end of
    // plan.faults.
    QCOMPARE(plan.faults.size(), faults.size());
    for (std::size_t i = 0; i < faults.size(); ++i) {
        QCOMPARE(plan.faults[i].line, faults[i].line);
        QCOMPARE(int(plan.faults[i].kind), int(faults[i].kind));
        QCOMPARE(plan.faults[i].pin, faults[i].pin);
        QCOMPARE(plan.faults[i].firstLine, faults[i].firstLine);
        QVERIFY(!pinFaultText(plan.faults[i]).isEmpty());
    }
    // A line whose use of a pin is refused, say for Quartz or ReadsOutput, is still expected in
    // the plan as long as it reads well.
    for (std::size_t k = 0; k < text.size(); ++k) {
        const PinReading reading = readPinLine(text[k]);
        const bool planned = reading.pin && !isLabel(text[k]);
        QCOMPARE(plan.line(qsizetype(k)) != nullptr, planned);
    }
}

// No application object is created, so the functions tested here must work without one.
QTEST_APPLESS_MAIN(TestPinLine)
#include "tst_pinline.moc"
