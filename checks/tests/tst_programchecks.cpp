// SPDX-License-Identifier: GPL-3.0-or-later
// The program checks as a table: a program, the findings as "LINE severity: message".
#include "checks/programchecks.h"
#include "compiler/codegenerator.h"
#include "runner/pinsource.h"
#include "sound/tests/soundfixtures.h"
#include "testing/nestedprocedures.h"
#include "testing/testhelpers.h"

#include <algorithm>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace movaldo;
using namespace movaldo::checks;

namespace {

// The helper joins the list with CRLF line ends, so element i of a list is line i + 1 of the
// program. The expected findings count from there: in the first row "GOTO START" is the seventh
// element, and its finding begins with "7".
QString program(const QStringList& lines)
{
    return movaldo::testing::crlfLines(lines);
}

// Turns findings into plain strings that QCOMPARE can compare and print. The order given by
// checkProgram is kept and nothing is dropped or merged, so comparing with a whole list also
// checks the number of findings and their order.
QStringList summary(const std::vector<Diagnostic>& diagnostics)
{
    QStringList out;
    // The severity and the message go in through one two-argument arg() call, which replaces both
    // places in a single pass. A message that itself holds "%1", such as the one about the label
    // named "%1", is therefore not taken for a place to fill. A third chained arg() would be open
    // to that.
    for (const Diagnostic& d : diagnostics)
        out << QStringLiteral("%1 %2: %3").arg(d.line).arg(severityText(d.severity), d.message);
    return out;
}

// The base settings of the tests: a caller changes only the option it is about. The expected
// messages write a decimal comma ("1,35 s") although the locale set here is C, so that comma does
// not come from this option.
CheckOptions options(bool sortieInversee = false)
{
    CheckOptions o;
    o.choices.sortieInversee = sortieInversee;
    // The beep would add 100 ms to the PC's durations, as pcDurationsFollowTheRunSettings shows,
    // and the times in the tables are written without it.
    o.startBeep = false;
    o.locale = QLocale::c();
    return o;
}

} // namespace

// Each slot is a test that QtTest calls by itself; a slot ending in _data fills the table for the
// slot of the same name, which then runs once per row. A run goes the same way nearly everywhere:
// lines become a text in program(), checkProgram() gives the findings, and summary() makes them
// comparable. findings() compares the whole list, while the tests on one subject first filter the
// findings by words of their message, so a reworded message can drop out of a filter as well as
// fail a comparison.
class TestProgramChecks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void findings_data();
    void findings();
    void firstFrameOnSortieZarvane();
    void pcDurationsFollowTheRunSettings();
    void withTheCompilersReports();
    void pauseTooLongOnTheLineItFollows();
    void givesUpOnNestedProcedures_data();
    void givesUpOnNestedProcedures();
    void rampFindings_data();
    void rampFindings();
    void servoNamesInTheFindings_data();
    void servoNamesInTheFindings();
    void limitFindings_data();
    void limitFindings();
    void soundFindings_data();
    void soundFindings();
    void pollingLoopsWaitForTheScript_data();
    void pollingLoopsWaitForTheScript();
    void clockNoteForASoundModule_data();
    void clockNoteForASoundModule();
    void pinFindings_data();
    void pinFindings();
    void misplacedNumbersOfferAFix_data();
    void misplacedNumbersOfferAFix();
};

// These rows hold the complete list of findings for their program, in line order, and nothing is
// filtered before the comparison. A new check that speaks on one of these programs must therefore
// be added to its row. The column names must match the QFETCH names in findings().
void TestProgramChecks::findings_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("expected");

    // The PC's time is the sum of the waits, 100 + 1000 + 250 ms = 1,35 s. The chip counts 1,282
    // ms for each ms asked for and adds 16,46 ms per servo line: 350 x 1,282 ms + 1,282 s + 3 x
    // 16,46 ms = 1,78 s. The waits inside PROC1 count because the loop passes through the CALL.
    QTest::newRow("a loop that plays alike")
        << QStringList{"START:",     " 2  5  130",  "DELAYMS 100", " 2  5  60",
                       "DELAYSEC 1", "CALL PROC1",  "GOTO START",  "PROC1:",
                       " 3  0  200", "DELAYMS 250", "RETURN",      "END"}
        << QStringList{"7 note: une boucle : 1,35 s sur le PC, 1,78 s sur la puce"};
    // The label's name is quoted in the finding, so "%1" has to come through the building of the
    // message, and through summary(), unchanged. With no wait in the loop, the single servo line
    // sets its length: 50/3 ms on the PC, shown as 17, and 16,46 ms on the chip, shown as 16.
    QTest::newRow("label named like a placeholder, twice")
        << QStringList{"START:", " 0  1  100", "%1:", "%1:", "GOTO START", "END"}
        << QStringList{"4 erreur: étiquette \"%1\" déjà définie ligne 3 : les sauts vont à la "
                       "première",
                       "5 note: une boucle : 17 ms sur le PC, 16 ms sur la puce"};
    QTest::newRow("lone CR in a line it quotes")
        << QStringList{"START:", " 0  1  100", "RETUR\r", "GOTO START", "END"}
        << QStringList{"3 erreur: fonction inconnu : \"RETUR␍\" ; « RETUR␍ » n'est pas un mot du "
                       "langage (RETURN ?) : RUN passe la ligne sans rien faire",
                       "4 note: une boucle : 17 ms sur le PC, 16 ms sur la puce"};
    // END stops the compilation but puts no stop into the chip's program. Nothing jumps back here,
    // so the chip runs on past the last word, and the finding stands on the line of END.
    QTest::newRow("the start-up program")
        << QStringList{"START:", "END"}
        << QStringList{"2 erreur: la puce dépasse la fin du programme et exécute des mots vides "
                       ": la suite est imprévisible"};
    QTest::newRow("lines RUN passes over")
        << QStringList{"START:", "0 0 100", "delayms 100", "goto START", "DELAIMS 5", "RETRUN",
                       "hello",  "",        "end",         "END"}
        << QStringList{
               "2 erreur: fonction inconnu : \"0 0 100\" ; ligne de servo sans le blanc du "
               "début : RUN la passe sans rien envoyer",
               "3 erreur: fonction inconnu : \"delayms 100\" ; « delayms » n'est pas DELAYMS "
               "(les mots du langage s'écrivent en majuscules) : RUN passe la ligne sans rien "
               "faire",
               "4 erreur: fonction inconnu : \"goto START\" ; « goto » n'est pas GOTO (les mots "
               "du langage s'écrivent en majuscules) : RUN passe la ligne sans rien faire",
               "5 erreur: fonction inconnu : \"DELAIMS 5\" ; « DELAIMS » n'est pas un mot du "
               "langage (DELAYMS ?) : RUN passe la ligne sans rien faire",
               "6 erreur: fonction inconnu : \"RETRUN\" ; « RETRUN » n'est pas un mot du langage "
               "(RETURN ?) : RUN passe la ligne sans rien faire",
               "7 erreur: fonction inconnu : \"hello\" ; RUN la passe sans rien faire",
               "8 erreur: fonction inconnu : \"\"",
               "9 erreur: fonction inconnu : \"end\" ; « end » n'est pas END : la compilation ne "
               "s'arrête pas ici",
               "10 erreur: la puce dépasse la fin du programme et exécute des mots vides : la "
               "suite est imprévisible"};
    // Both RAMP lines are passed over, so the loop that is left neither sends nor waits. That
    // gives the endless-loop note on the GOTO instead of a duration.
    QTest::newRow("RAMP in lower or mixed case")
        << QStringList{"START:", "ramp 0 1 100 100", "Ramp 0 1 100 100", "GOTO START", "END"}
        << QStringList{
               "2 erreur: fonction inconnu : \"ramp 0 1 100 100\" ; « ramp » n'est pas RAMP (les "
               "mots du langage s'écrivent en majuscules) : RUN passe la ligne sans rien faire",
               "3 erreur: fonction inconnu : \"Ramp 0 1 100 100\" ; « Ramp » n'est pas RAMP (les "
               "mots du langage s'écrivent en majuscules) : RUN passe la ligne sans rien faire",
               "4 note: boucle sans fin qui n'envoie rien, sur le PC comme sur la puce"};
    // Only one blank after the word is a separator, so "GOTO  START" looks for a label named "
    // START", blank included. The unknown CALL is told three times because it hurts in three ways:
    // the jump goes nowhere, RUN piles up returns until it stops, and the chip overflows its 8
    // levels by calling in place.
    QTest::newRow("jumps to no label")
        << QStringList{"START:", " 0  1  100", "CALL PROC", "GOTO  START", "END"}
        << QStringList{
               "3 erreur: étiquette inconnue : \"PROC\", le saut reste sur place ; RUN passe la "
               "ligne en gardant un retour en attente, la puce y reste",
               "3 erreur: RUN s'arrête : Ligne 3 « CALL PROC » : plus de 101 CALL attendent leur "
               "RETURN ; le programme appelle sans jamais revenir. L'étiquette « PROC » n'existe "
               "pas : chaque passage sur ce CALL laisse un retour en attente.",
               "3 erreur: la pile de la puce déborde (9 niveaux pour 8) : la suite est "
               "imprévisible",
               "4 erreur: étiquette inconnue : \" START\", le saut reste sur place ; RUN passe "
               "la ligne, la puce y reste"};
    QTest::newRow("labels")
        << QStringList{"START:", " 0  1  100", "L: 0 1 5", "START:", "GOTO START", "END"}
        << QStringList{"3 erreur: le « : » n'est pas le dernier caractère : la ligne est prise "
                       "pour une étiquette et ne fait rien",
                       "4 erreur: étiquette \"START\" déjà définie ligne 1 : les sauts vont à la "
                       "première",
                       "5 note: une boucle : 17 ms sur le PC, 16 ms sur la puce"};
    // The chip keeps the count in one byte, and 0 runs 256 times: 300 becomes 300 - 256 = 44, and
    // DELAYSEC 0 waits 256 x 1,282 s. 1.5 is rounded to 2 for the chip, while the PC waits 1,50 s.
    // DELAYMS 255 is the largest count that fits, so it gets no finding. The PC's loop is 300 + 0
    // + 1500 + 255 ms, shown as 2,06 s.
    QTest::newRow("delays the chip counts otherwise")
        << QStringList{"START:",       " 0  1  100",  "DELAYMS 300", "DELAYSEC 0",
                       "DELAYSEC 1.5", "DELAYMS 255", "GOTO START",  "END"}
        << QStringList{"3 avertissement: DELAYMS 300 : la puce attend 44 fois 1,282 ms (56 ms), le "
                       "PC 300 ms",
                       "4 avertissement: DELAYSEC 0 : la puce attend 256 fois 1,282 s (328,23 s), "
                       "le PC 0 ms",
                       "5 avertissement: DELAYSEC 1.5 : la puce attend 2 fois 1,282 s (2,56 s), le "
                       "PC 1,50 s",
                       "7 note: une boucle : 2,06 s sur le PC, 331,19 s sur la puce"};
    // RUN stops at this line, so the PC has no loop to time. The chip goes on as if the count were
    // 0: 256 x 1,282 ms plus one frame of 16,46 ms gives the 345 ms.
    QTest::newRow("a delay that is no number")
        << QStringList{"START:", " 0  1  100", "DELAYMS abc", "GOTO START", "END"}
        << QStringList{"3 erreur: DELAYMS sans nombre : RUN s'arrête sur cette ligne",
                       "4 note: une boucle : 345 ms sur la puce ; le PC ne la refait pas"};
    // The chip sends card and servo as one running number, so servo 9 of card 3 is 3 x 8 + 9 = 33
    // = 4 x 8 + 1, that is servo 1 of card 4. The position 300 stops RUN, which leaves a loop for
    // the chip alone: 4 frames of 16,46 ms make 66 ms.
    QTest::newRow("servo lines the chip sends otherwise")
        << QStringList{"START:",     " 0  1  2",   " 3  9  100", " 9  3  100",
                       " 1  1  300", "GOTO START", "END"}
        << QStringList{"2 avertissement: position 2 : le PC envoie 4, la puce envoie 2",
                       "3 avertissement: servo 9 hors de 0 à 7 ; le PC envoie 255, 3, 9, 100, la "
                       "puce 255, 4, 1, 100",
                       "4 avertissement: carte 9 hors de 0 à 7",
                       "5 erreur: RUN s'arrête : Ligne 5 «  1  1  300 » : la carte, le servo et la "
                       "position doivent être entre 0 et 255. Rien n'a été envoyé.",
                       "6 note: une boucle : 66 ms sur la puce ; le PC ne la refait pas"};
    // The deepest allowed case: 5 pending CALLs and the 3 levels of the frame routine fill the 8
    // levels exactly. It is a note and not an error, and it stands on the servo line, where the
    // depth is reached.
    QTest::newRow("eight stack levels")
        << QStringList{"START:",  "CALL P1",    "GOTO START", "P1:",     "CALL P2",
                       "RETURN",  "P2:",        "CALL P3",    "RETURN",  "P3:",
                       "CALL P4", "RETURN",     "P4:",        "CALL P5", "RETURN",
                       "P5:",     " 0  1  100", "RETURN",     "END"}
        << QStringList{"3 note: une boucle : 17 ms sur le PC, 16 ms sur la puce",
                       "17 note: la pile de la puce atteint 8 niveaux sur 8 (routines du "
                       "micrologiciel comprises)"};
    // One CALL more than the row before: 6 + 3 = 9 levels. The PC has no such limit and still
    // repeats the loop; the chip's run ends at the overflow, so no loop time is given for it.
    QTest::newRow("a servo line in the 6th nested CALL")
        << QStringList{"START:", "CALL P1",    "GOTO START", "P1:", "CALL P2", "RETURN",
                       "P2:",    "CALL P3",    "RETURN",     "P3:", "CALL P4", "RETURN",
                       "P4:",    "CALL P5",    "RETURN",     "P5:", "CALL P6", "RETURN",
                       "P6:",    " 0  1  100", "RETURN",     "END"}
        << QStringList{"3 note: une boucle : 17 ms sur le PC ; la puce ne la refait pas",
                       "20 erreur: la pile de la puce déborde (9 niveaux pour 8) : la suite est "
                       "imprévisible"};
    // A RAMP group takes one level more than a servo line, its own call on top of the 3 of the
    // frame routine, so 5 pending CALLs already overflow: 5 + 4 = 9. The PC's loop is the 100 ms
    // of the ramp and one frame of 16,7 ms, shown as 117 ms.
    QTest::newRow("a RAMP in the 5th nested CALL")
        << QStringList{"START:", " 0  1  100", "CALL P1", "GOTO START", "P1:", "CALL P2",
                       "RETURN", "P2:",        "CALL P3", "RETURN",     "P3:", "CALL P4",
                       "RETURN", "P4:",        "CALL P5", "RETURN",     "P5:", "RAMP 0 1 200 100",
                       "RETURN", "END"}
        << QStringList{"18 erreur: la pile de la puce déborde (9 niveaux pour 8) : la suite est "
                       "imprévisible ; un groupe RAMP prend 4 niveaux (son appel et les 3 de la "
                       "routine de trame) : au plus 4 CALL en attente",
                       "19 note: une boucle : 117 ms sur le PC ; la puce ne la refait pas"};
    // Two RAMP lines for the same servo play one after the other, and the message speaks of a
    // chain instead of a group. The cost in levels is the same, 4, and the finding stands on the
    // first line of the chain. The PC adds both ramps: 100 + 100 + 16,7 ms = 217 ms.
    QTest::newRow("a chain of RAMP lines in the 5th nested CALL")
        << QStringList{"START:",           " 0  1  100", "CALL P1",
                       "GOTO START",       "P1:",        "CALL P2",
                       "RETURN",           "P2:",        "CALL P3",
                       "RETURN",           "P3:",        "CALL P4",
                       "RETURN",           "P4:",        "CALL P5",
                       "RETURN",           "P5:",        "RAMP 0 1 200 100",
                       "RAMP 0 1 100 100", "RETURN",     "END"}
        << QStringList{"18 erreur: la pile de la puce déborde (9 niveaux pour 8) : la suite est "
                       "imprévisible ; une chaîne de RAMP prend 4 niveaux (l'appel de ses pas et "
                       "les 3 de la routine de trame) : au plus 4 CALL en attente",
                       "20 note: une boucle : 217 ms sur le PC ; la puce ne la refait pas"};
    // Each side fails in its own way, so the line has two findings: RUN stops with its message,
    // and the chip returns to an address nobody stored.
    QTest::newRow("RETURN with no CALL")
        << QStringList{"START:", " 0  1  100", "RETURN", "END"}
        << QStringList{"3 erreur: RUN s'arrête : Stack crash",
                       "3 erreur: RETURN sans CALL en attente : la puce repart d'une adresse "
                       "imprévisible"};
    // The loop that counts is the one that repeats. The servo line is sent once before it, so it
    // does not make this a loop that sends something.
    QTest::newRow("FOREVER")
        << QStringList{"START:", " 0  1  100", "FOREVER:", "GOTO FOREVER", "END"}
        << QStringList{"4 note: boucle sans fin qui n'envoie rien, sur le PC comme sur la puce"};
    // A servo line takes 4 words and the GOTO one: 200 x 4 + 1 = 801.
    QStringList tooLong{"START:"};
    for (int i = 0; i < 200; ++i)
        tooLong << " 1  1  100";
    tooLong << "GOTO START"
            << "END";
    // One line START and 20001 waits make 20002 lines, past the limit of 20000 lines where the
    // checks stop.
    QStringList huge{"START:"};
    for (int i = 0; i < 20001; ++i)
        huge << "DELAYMS 1";
    QTest::newRow("too long to be checked")
        << huge
        << QStringList{"1 note: programme de 20002 lignes : les vérifications s'arrêtent à 20000 "
                       "lignes",
                       "385 erreur: programme trop long : 40002 mots nécessaires, la puce en offre "
                       "767 (adresses 0x100 à 0x3FE)"};
    QTest::newRow("too long for the chip")
        << tooLong
        << QStringList{"193 erreur: programme trop long : 801 mots nécessaires, la puce en offre "
                       "767 (adresses 0x100 à 0x3FE)",
                       "202 note: une boucle : 3,33 s sur le PC ; la puce ne la refait pas",
                       "203 erreur: la puce dépasse la fin du programme et exécute des mots vides "
                       ": la suite est imprévisible"};
}

void TestProgramChecks::findings()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, expected);
    // The full list is compared, so a finding too many fails the row as much as a missing one.
    QCOMPARE(summary(checkProgram(program(lines), options())), expected);
}

// What the chip's output does on power-up is the same for every program: no finding of a line.
void TestProgramChecks::firstFrameOnSortieZarvane()
{
    // The wait is shorter than a frame. On the PC it passes while the frame goes out, and the loop
    // lasts one frame, 17 ms. The chip does one after the other: 1,282 + 16,46 ms = 18 ms.
    const QString text = program({"START:", "DELAYMS 1", " 0  1  100", "GOTO START", "END"});
    // The inverted output is the only option changed here. The loop note must be the only finding;
    // one about the state of the output at power-up would make the list longer.
    QCOMPARE(summary(checkProgram(text, options(true))),
             QStringList{"4 note: une boucle : 17 ms sur le PC, 18 ms sur la puce"});
}

// The run settings count on the PC only: the beep and the pause after each line.
void TestProgramChecks::pcDurationsFollowTheRunSettings()
{
    const QString text = program({"START:", " 0  1  100", "DELAYMS 250", "GOTO START", "END"});
    CheckOptions o = options();
    o.startBeep = true;
    o.delayExec = true;
    // The pause is given as text and not as a number; delayExec is set with it. Three pauses of 50
    // ms add 150 ms to the PC's time. The chip's 337 ms are 250 x 1,282 ms and one frame, without
    // beep or pause.
    o.pauseText = QStringLiteral("50");
    // 100 ms of beep, the 250 ms wait, and a pause after the servo line, the wait and the GOTO.
    QCOMPARE(summary(checkProgram(text, o)),
             QStringList{"4 note: une boucle : 500 ms sur le PC, 337 ms sur la puce"});
}

// Past END the compiler reads nothing: a check there speaks alone, with its own words.
void TestProgramChecks::withTheCompilersReports()
{
    const QString text =
        program({"START:", " 0  1  2", "GOTO START", "END", "delayms 5", "GOTO NOWHERE"});
    const std::vector<Diagnostic> all = checkProgram(text, options());
    QCOMPARE(summary(all),
             (QStringList{"2 avertissement: position 2 : le PC envoie 4, la puce envoie 2",
                          "3 note: une boucle : 17 ms sur le PC, 16 ms sur la puce",
                          "5 avertissement: « delayms » n'est pas DELAYMS (les mots du langage "
                          "s'écrivent en majuscules) : RUN passe la ligne sans rien faire",
                          "6 avertissement: GOTO vers une étiquette inconnue « NOWHERE » : RUN "
                          "passe la ligne, la puce y reste"}));
    // With no finding at all there is no warning. The list above mixes a note with warnings, and
    // the warnings are enough for the answer to be true.
    QVERIFY(!hasWarnings({}));
    QVERIFY(hasWarnings(all));
}

// The pause text is a number too large for a 32-bit integer. RUN refuses it only when the pause is
// due, after a line has run, so the finding has to name that line and not a line after the end of
// the program.
void TestProgramChecks::pauseTooLongOnTheLineItFollows()
{
    CheckOptions o = options();
    o.delayExec = true;
    o.pauseText = QStringLiteral("9999999999");
    // Its pause is refused after line 2, the last.
    const QStringList found = summary(checkProgram(program({"START:", " 0  1  100"}), o));
    // The program has other possible findings, so the one about RUN stopping is searched for by
    // its words instead of comparing the whole list.
    const auto it = std::find_if(found.begin(), found.end(), [](const QString& f) {
        return f.contains(QStringLiteral("RUN s'arrête"));
    });
    // A failed QVERIFY leaves the function, so the iterator is read below only when something was
    // found.
    QVERIFY(it != found.end());
    QVERIFY2(it->startsWith(QStringLiteral("2 erreur: RUN s'arrête : ")), qPrintable(*it));
}

// The rows are large generated programs, so they check only which side gave up and on which line,
// as "LINE PC" or "LINE puce". Both sides run apart from each other: one may give up where the
// other ends normally or gives up on another line.
void TestProgramChecks::givesUpOnNestedProcedures_data()
{
    QTest::addColumn<QString>("text");
    // Each finding that says so: its line, and whose run it is about.
    QTest::addColumn<QStringList>("givenUp");
    // The same shape object is changed from row to row, so the order of the rows matters: what one
    // row sets stays set for the rows after it that use this object.
    movaldo::testing::NestedProcedures shape;
    QTest::newRow("nested procedures")
        << movaldo::testing::nestedProcedures(shape) << QStringList{"772 PC", "772 puce"};
    shape.gotoInside = true;
    QTest::newRow("with a GOTO inside the innermost")
        << movaldo::testing::nestedProcedures(shape) << QStringList{"772 puce", "774 PC"};
    // A pass of 216,000 frames: the chip's timeline finds it, the PC's gives up first.
    movaldo::testing::NestedProcedures shallow;
    shallow.depth = 3;
    shallow.callsPerLevel = 60;
    shallow.innermost = QStringLiteral(" 0  1  100");
    QTest::newRow("a pass too long for the PC's timeline")
        << movaldo::testing::nestedProcedures(shallow) << QStringList{"188 PC"};
    // 20,000 lines: too long for the chip, whose run stops at once.
    shape.callsPerLevel = 2854;
    QTest::newRow("20,000 lines of them")
        << movaldo::testing::nestedProcedures(shape) << QStringList{"19996 PC"};
}

// The checks give up where the work would take minutes and the memory gigabytes, say so as a
// note on a line of the program, and keep every other finding.
void TestProgramChecks::givesUpOnNestedProcedures()
{
    // The texts come ready-made from the generator, with their CRLF line ends, and do not go
    // through program().
    QFETCH(QString, text);
    QFETCH(QStringList, givenUp);
    const std::vector<Diagnostic> found = checkProgram(text, options());
    // Counting the CRLF pairs gives the number of lines. It must not pass 20000: beyond that the
    // checks stop at the length of the program and the limits on the analysis would not be tried.
    const int lines = int(text.count(QStringLiteral("\r\n")));
    QVERIFY(lines <= 20000);
    QStringList said;
    for (const Diagnostic& d : found) {
        // A finding made while giving up must still point to a line of the program, and its
        // message must fit on one line. This is checked for all findings, not only for those about
        // giving up.
        QVERIFY(d.line >= 1 && d.line <= lines);
        QVERIFY(!d.message.contains(u'\n'));
        // Where one side gave up, nothing is said of what it does not do.
        QVERIFY2(!d.message.contains(QStringLiteral("ne la refait pas")), qPrintable(d.message));
        // Only the findings that tell of an analysis cut short are collected; the others have
        // passed the general conditions above and are left aside.
        if (!d.message.startsWith(QStringLiteral("analyse arrêtée après ")))
            continue;
        QCOMPARE(d.severity, Severity::Note);
        // The wording tells the two sides apart: the chip's message counts running time, the PC's
        // counts lines of RUN. The comparison on the next line asks for exactly one of the two
        // phrases, so a message with both or with neither fails.
        const bool chip = d.message.contains(QStringLiteral("de marche de la puce"));
        QCOMPARE(chip, !d.message.contains(QStringLiteral("lignes de RUN")));
        said << QStringLiteral("%1 %2").arg(d.line).arg(chip ? "puce" : "PC");
    }
    // The findings are collected in the order of the list, so a row names its sides in that order:
    // "772 puce" stands before "774 PC".
    QCOMPARE(said, givenUp);
}

// Expected here are only the findings that rampFindings() lets through. An empty list means that
// nothing is said about the ramps; a loop note may still be there.
void TestProgramChecks::rampFindings_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("expected");

    // Both ramps start from a position that the program has sent before: 100 from the servo line,
    // then 200 from the first RAMP. The wait between them keeps them in separate groups.
    QTest::newRow("well-formed ramps from a known start")
        << QStringList{"START:",     " 0  1  100",        "RAMP 0 1 200 1000",
                       "DELAYMS 10", "RAMP 0 1 100 1000", "GOTO START"}
        << QStringList{};
    // Form is checked before range. Two blanks, a blank at the end, a missing number, "RAMPE" and
    // "-4", which is not made of digits alone, all get the explanation of the form. A well-formed
    // line with one value out of range gets that value and its bounds: card and servo 0 to 7,
    // position 4 to 255, duration 1 to 65535.
    QTest::newRow("malformed, each with its reason")
        << QStringList{" 0  0  100",         "RAMP 0 0 100",    "RAMP  0 0 100 10",
                       "RAMP 0 0 100 10 ",   "RAMP 8 0 100 10", "RAMP 0 9 100 10",
                       "RAMP 0 0 3 10",      "RAMP 0 0 256 10", "RAMP 0 0 100 0",
                       "RAMP 0 0 100 65536", "RAMPE",           "RAMP 0 0 -4 10"}
        << QStringList{
               "2 erreur: RAMP s'écrit RAMP carte servo position durée (par exemple RAMP 0 1 200 "
               "1000), chaque nombre en "
               "chiffres après un seul blanc, rien après : RUN passe la ligne sans rien faire",
               "3 erreur: RAMP s'écrit RAMP carte servo position durée (par exemple RAMP 0 1 200 "
               "1000), chaque nombre en "
               "chiffres après un seul blanc, rien après : RUN passe la ligne sans rien faire",
               "4 erreur: RAMP s'écrit RAMP carte servo position durée (par exemple RAMP 0 1 200 "
               "1000), chaque nombre en "
               "chiffres après un seul blanc, rien après : RUN passe la ligne sans rien faire",
               "5 erreur: RAMP : carte 8 hors de 0 à 7 : RUN passe la ligne sans rien faire",
               "6 erreur: RAMP : servo 9 hors de 0 à 7 : RUN passe la ligne sans rien faire",
               "7 erreur: RAMP : position 3 hors de 4 à 255 (0 arrête le servo, 1 à 3 diffèrent "
               "entre le PC et la puce) : RUN passe la ligne sans rien faire",
               "8 erreur: RAMP : position 256 hors de 4 à 255 (0 arrête le servo, 1 à 3 "
               "diffèrent entre le PC et la puce) : RUN passe la ligne sans rien faire",
               "9 erreur: RAMP : durée 0 ms hors de 1 à 65535 : RUN passe la ligne sans rien "
               "faire",
               "10 erreur: RAMP : durée 65536 ms hors de 1 à 65535 : RUN passe la ligne sans "
               "rien faire",
               "11 erreur: RAMP s'écrit RAMP carte servo position durée (par exemple RAMP 0 1 200 "
               "1000), chaque nombre en "
               "chiffres après un seul blanc, rien après : RUN passe la ligne sans rien faire",
               "12 erreur: RAMP s'écrit RAMP carte servo position durée (par exemple RAMP 0 1 200 "
               "1000), chaque nombre en "
               "chiffres après un seul blanc, rien après : RUN passe la ligne sans rien faire"};
    // Nine different servos are needed: one that comes twice would begin a new group. s / 8 and s
    // % 8 give servos 0 to 7 of card 0, then servo 0 of card 1.
    QStringList nine;
    for (int s = 0; s < 9; ++s)
        nine << QStringLiteral(" %1  %2  100").arg(s / 8).arg(s % 8);
    for (int s = 0; s < 9; ++s)
        nine << QStringLiteral("RAMP %1 %2 100 500").arg(s / 8).arg(s % 8);
    // The chip refuses the group as a whole, at its first line. The PC plays it, but a step needs
    // one frame per servo: 9 x 50/3 ms = 150 ms.
    QTest::newRow("nine in a group")
        << nine
        << QStringList{"10 erreur: groupe de 9 RAMP : la puce en mène 4 au plus ensemble, le "
                       "groupe n'est pas compilé",
                       "10 note: groupe de 9 RAMP (lignes 10 à 18) : sur le PC, un pas dure 150 "
                       "ms (9 trames)"};
    // 4 x 50 / 3 ms a step: one step is longer than the 10 ms asked for.
    QTest::newRow("four RAMP lines of 10 ms last 66,7 ms")
        << QStringList{"START:",       " 0  0  100",    " 0  1  100",    " 0  2  100",
                       " 0  3  100",   "RAMP 0 0 9 10", "RAMP 0 1 9 10", "RAMP 0 2 9 10",
                       "RAMP 0 3 9 5", "GOTO START"}
        << QStringList{"6 note: RAMP de 10 ms étiré à 66,7 ms : le groupe dure 1 pas de 66,7 ms",
                       "7 note: RAMP de 10 ms étiré à 66,7 ms : le groupe dure 1 pas de 66,7 ms",
                       "8 note: RAMP de 10 ms étiré à 66,7 ms : le groupe dure 1 pas de 66,7 ms",
                       "9 note: RAMP de 5 ms étiré à 66,7 ms : le groupe dure 1 pas de 66,7 ms"};
    // n = (3 x 1040 + 100) / 200 = 16 steps of 66,7 ms.
    QTest::newRow("steps that round a group up")
        << QStringList{"START:",        " 0  0  100",      " 0  1  100",    " 0  2  100",
                       " 0  3  100",    "RAMP 0 0 9 1040", "RAMP 0 1 9 10", "RAMP 0 2 9 10",
                       "RAMP 0 3 9 10", "GOTO START"}
        << QStringList{
               "6 note: RAMP de 1040 ms étiré à 1066,7 ms : le groupe dure 16 pas de 66,7 ms",
               "7 note: RAMP de 10 ms étiré à 1066,7 ms : le groupe dure 16 pas de 66,7 ms",
               "8 note: RAMP de 10 ms étiré à 1066,7 ms : le groupe dure 16 pas de 66,7 ms",
               "9 note: RAMP de 10 ms étiré à 1066,7 ms : le groupe dure 16 pas de 66,7 ms"};
    // A servo already in a group begins the next one: nothing wrong, only the stretch.
    QTest::newRow("A, B, A: stretched in the first group only")
        << QStringList{"START:",           " 0  0  100",       " 0  1  100", "RAMP 0 0 150 500",
                       "RAMP 0 1 150 800", "RAMP 0 0 200 400", "GOTO START"}
        << QStringList{"4 note: RAMP de 500 ms étiré à 800 ms, la plus longue durée du groupe"};
    // A RAMP for a servo already in the group closes it, so these are three groups of one line
    // each. The different durations stretch nothing.
    QTest::newRow("A, A, A: a nodding head, three moves in turn")
        << QStringList{"START:",          " 2  4  100",       "RAMP 2 4 160 300",
                       "RAMP 2 4 80 450", "RAMP 2 4 120 200", "GOTO START"}
        << QStringList{};
    QTest::newRow("A, A, B, B: the middle two together")
        << QStringList{"START:",           " 0  1  100",      " 0  2  100",
                       "RAMP 0 1 130 500", "RAMP 0 1 70 500", "RAMP 0 2 140 1000",
                       "RAMP 0 2 80 100",  "GOTO START"}
        << QStringList{"5 note: RAMP de 500 ms étiré à 1000 ms, la plus longue durée du groupe"};
    // The second pass of the loop knows the start, the first does not.
    QTest::newRow("a start unknown on the first pass")
        << QStringList{"START:", "RAMP 2 3 200 100", "RAMP 2 4 50 100", " 2  4  20", "GOTO START"}
        << QStringList{"2 avertissement: RAMP sans position de départ connue (rien envoyé au "
                       "servo, ou 0) sur un passage : le servo saute à 200 à pleine vitesse ; "
                       "envoyez d'abord une position de départ",
                       "3 avertissement: RAMP sans position de départ connue (rien envoyé au "
                       "servo, ou 0) sur un passage : le servo saute à 50 à pleine vitesse ; "
                       "envoyez d'abord une position de départ"};
    // Position 0 turns the servo off and so clears the start that the 100 before it had given. The
    // program has neither START nor a loop: a single pass is enough for the warning.
    QTest::newRow("a servo turned off has no start")
        << QStringList{" 0  0  100", " 0  0  0", "RAMP 0 0 150 50", "DELAYSEC 1"}
        << QStringList{"3 avertissement: RAMP sans position de départ connue (rien envoyé au "
                       "servo, ou 0) sur un passage : le servo saute à 150 à pleine vitesse ; "
                       "envoyez d'abord une position de départ"};
}

// What the checks say of RAMP lines alone (the compiler's own reports aside).
void TestProgramChecks::rampFindings()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, expected);
    // The compiler's words before the checks' own, on a line it refuses too.
    static const QRegularExpression unknown(QStringLiteral("fonction inconnu : \".*\" ; "));
    // The findings are kept by the phrases that messages about ramps use, and the compiler's
    // opening is cut off. The cut works on a copy, since f is const. Loop notes and stack errors
    // hold none of these phrases as a rule of these rows, which is why the rows do not list them.
    QStringList found;
    for (const QString& f : summary(checkProgram(program(lines), options()))) {
        if (f.contains(u"RAMP :") || f.contains(u"RAMP s'écrit") || f.contains(u"groupe") ||
            f.contains(u"RAMP sans") || f.contains(u"RAMP de "))
            found << QString(f).remove(unknown);
    }
    QCOMPARE(found, expected);
}

// A finding about a named servo tells its name; the others read as without names.
void TestProgramChecks::servoNamesInTheFindings_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("expected");
    // The name follows the finding for card 0, servo 1 only. Servo 2 of card 0 has no name,
    // although servo 2 of card 1 has one: a name belongs to the pair of card and servo.
    QTest::newRow("servo lines the chip sends otherwise")
        << QStringList{"START:",      " 0  1  2",   " 0  2  2", " 0  1  100",
                       "DELAYMS 100", "GOTO START", "END"}
        << QStringList{"2 avertissement: position 2 : le PC envoie 4, la puce envoie 2 "
                       "(« mâchoire »)",
                       "3 avertissement: position 2 : le PC envoie 4, la puce envoie 2"};
    // The third RAMP repeats servo 1 and begins a second group, so the four lines make two groups
    // of two. Durations are equal within each group and both starts are known.
    QTest::newRow("one servo's RAMP lines in turn: nothing to say")
        << QStringList{"START:",           " 0  1  100",       " 0  2  100",
                       "RAMP 0 1 150 500", "RAMP 0 2 150 500", "RAMP 0 1 200 500",
                       "RAMP 0 2 100 500", "DELAYSEC 1",       "GOTO START"}
        << QStringList{};
}

void TestProgramChecks::servoNamesInTheFindings()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, expected);
    CheckOptions named = options();
    // A profile is stored by card and servo and holds a name, a minimum and a maximum.
    // std::nullopt leaves that side without a limit, so these profiles change the wording and not
    // the positions sent.
    named.servos.setProfile(0, 1, {QStringLiteral("mâchoire"), std::nullopt, std::nullopt});
    named.servos.setProfile(1, 2, {QStringLiteral("porte"), std::nullopt, std::nullopt});
    QStringList found;
    // Only the warnings are compared. The loop note carries no servo's name and is left out of the
    // expected lists.
    for (const QString& f : summary(checkProgram(program(lines), named)))
        if (f.contains(u"avertissement"))
            found << f;
    QCOMPARE(found, expected);
}

// The profiles these rows rely on are set in limitFindings(); changing a limit there changes the
// numbers expected here.
void TestProgramChecks::limitFindings_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("expected");
    // Card 0 servo 5 lies within 20-230, card 0 servo 6 at most 100; nothing else is limited.
    QTest::newRow("within the limits, off, and other servos: nothing")
        << QStringList{"START:",     " 0  5  20",  " 0  5  230",       " 0  5  0",
                       " 0  4  255", " 1  5  255", "RAMP 0 5 230 100", "RAMP 0 6 100 100"}
        << QStringList{};
    // Each position is moved to the nearest limit: 255 to 230, 10 to 20, 101 to 100. Position 2
    // would go out differently on the PC and the chip, but with the minimum both send 20, so the
    // limit is the only thing told about that line.
    QTest::newRow("each servo line past a limit, with the limit")
        << QStringList{"START:", " 0  5  255", " 0  5  10", " 0  6  101", " 0  5  2"}
        << QStringList{"2 avertissement: position 255 au-dessus du maximum 230 de la carte 0, "
                       "servo 5 (« mâchoire ») : RUN et la puce envoient 230",
                       "3 avertissement: position 10 au-dessous du minimum 20 de la carte 0, "
                       "servo 5 (« mâchoire ») : RUN et la puce envoient 20",
                       "4 avertissement: position 101 au-dessus du maximum 100 de la carte 0, "
                       "servo 6 : RUN et la puce envoient 100",
                       "5 avertissement: position 2 au-dessous du minimum 20 de la carte 0, "
                       "servo 5 (« mâchoire ») : RUN et la puce envoient 20"};
    QTest::newRow("each RAMP past a limit")
        << QStringList{"START:", "RAMP 0 5 255 100", "RAMP 0 6 4 100", "BACK:", "RAMP 0 5 4 100"}
        << QStringList{"2 avertissement: RAMP vers 255 au-dessus du maximum 230 de la carte 0, "
                       "servo 5 (« mâchoire ») : RUN et la puce vont jusqu'à 230",
                       "5 avertissement: RAMP vers 4 au-dessous du minimum 20 de la carte 0, "
                       "servo 5 (« mâchoire ») : RUN et la puce vont jusqu'à 20"};
    // A group the chip refuses: only RUN holds to the limit there.
    QTest::newRow("a RAMP past a limit in a group the chip refuses")
        << QStringList{"START:",       "RAMP 0 5 255 100", "RAMP 0 1 9 9",
                       "RAMP 0 2 9 9", "RAMP 0 3 9 9",     "RAMP 0 4 9 9"}
        << QStringList{"2 avertissement: RAMP vers 255 au-dessus du maximum 230 de la carte 0, "
                       "servo 5 (« mâchoire ») : RUN va jusqu'à 230"};
    // The second RAMP repeats the servo, so the two lines play in turn instead of forming a group
    // that the chip would refuse. That is why the finding speaks of RUN and the chip.
    QTest::newRow("the same servo again: the chip plays it and holds to the limit")
        << QStringList{"START:", "RAMP 0 5 255 100", "RAMP 0 5 100 100"}
        << QStringList{"2 avertissement: RAMP vers 255 au-dessus du maximum 230 de la carte 0, "
                       "servo 5 (« mâchoire ») : RUN et la puce vont jusqu'à 230"};
}

void TestProgramChecks::limitFindings()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, expected);
    CheckOptions o = options();
    // Servo 5 has both limits and a name, servo 6 only a maximum and no name. Their findings
    // therefore differ in the part in « ».
    o.servos.setProfile(0, 5, {QStringLiteral("mâchoire"), 20, 230});
    o.servos.setProfile(0, 6, {QString(), std::nullopt, 100});
    QStringList found;
    // One finding a line: the chip, compiled with the same limits, sends what RUN sends, so
    // no comparison of the PC and the chip tells a difference.
    for (const QString& f : summary(checkProgram(program(lines), o))) {
        // The second phrase is there to catch a comparison of the two sides: if one appeared
        // beside the limit finding, the list would be longer than expected and the row would fail.
        if (f.contains(u"RUN") || f.contains(u"le PC envoie"))
            found << f;
    }
    QCOMPARE(found, expected);
    // Without limits the same program has none of these findings.
    for (const QString& f : summary(checkProgram(program(lines), options())))
        QVERIFY2(!f.contains(u"minimum") && !f.contains(u"maximum"), qPrintable(f));
}

namespace {

// The text stands without a line number, and the rows put "2 " in front of it. The chip's note
// comes once per program, on the first SON line, however many SON lines follow.
const QString kChipNote = QStringLiteral(
    "note: la puce ne joue pas de son : les lignes SON n'y écrivent rien et n'y prennent aucun "
    "temps (un module sonore branché sur une broche ne s'y commande pas par SON)");

// The sounds a program names, in the folder of its file: one of each kind of fault.
QString soundFolder()
{
    // Static, so the folder and its files are made once and serve all rows; QTemporaryDir removes
    // them when the object is destroyed at the end of the process.
    static QTemporaryDir dir;
    // The function runs on the first call only and its result is kept. Each step is tied to the
    // ones before by ok, so one failed write makes the whole folder count as not made.
    static const bool made = [] {
        using namespace movaldo::sound::testing;
        const QString d = dir.path() + QStringLiteral("/sons");
        // This makes a folder whose name ends in .wav, for the case of a sound that exists but
        // cannot be read as a file. It also creates "sons" on the way, which the files below need.
        QDir().mkpath(d + QStringLiteral("/dossier.wav"));
        // The one file that plays: 16 bits, 8000 Hz, one channel.
        bool ok = writeSound(d + QStringLiteral("/porte.wav"), Fixture::Wav16, 8000, 1,
                             testTone(8000, 1, 800));
        QFile text(d + QStringLiteral("/texte.wav"));
        ok = ok && text.open(QIODevice::WriteOnly) && text.write("pas un son\n") > 0;
        text.close();
        // At 1 Hz, a byte of 8-bit mono is a second: an hour and a second.
        QFile longer(d + QStringLiteral("/long.wav"));
        // 3601 bytes at one byte a second are 3601 s, one second over the hour of 3600 s. The low
        // rate keeps the file small.
        ok = ok && longer.open(QIODevice::WriteOnly) &&
             longer.write(wavHeader8(1, 3601) + QByteArray(3601, '\x80')) > 0;
        longer.close();
        // Past 1 GB without writing it: a sparse file.
        QFile large(d + QStringLiteral("/gros.wav"));
        // 2^30 + 1 bytes, one more than the limit needs. resize() sets the length without data
        // being written.
        ok = ok && large.open(QIODevice::WriteOnly) && large.resize((qint64(1) << 30) + 1);
        return ok;
    }();
    // An empty string tells the caller that the files could not be made; soundFindings() checks
    // for it before it goes on.
    return made ? dir.path() + QStringLiteral("/sons") : QString();
}

} // namespace

void TestProgramChecks::soundFindings_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("a file that plays: the chip's note alone, on the first SON line")
        << QStringList{"START:", "SON porte.wav", "DELAYMS 5", "SON", "GOTO START"}
        << QStringList{"2 " + kChipNote};
    // DIR stands for the temporary folder, whose real name changes from run to run. Each fault has
    // a wording of its own, and all are warnings.
    QTest::newRow("missing, a folder, unknown, longer than an hour, over 1 GB: each named")
        << QStringList{"START:",       "SON manque.wav", "SON dossier.wav", "SON texte.wav",
                       "SON long.wav", "SON gros.wav",   "DELAYMS 5"}
        << QStringList{"2 " + kChipNote,
                       "2 avertissement: le fichier son « DIR/manque.wav » est introuvable",
                       "3 avertissement: le fichier son « DIR/dossier.wav » ne peut pas être lu",
                       "4 avertissement: le fichier son « DIR/texte.wav » n'est pas d'un format "
                       "connu (WAV, AIFF, FLAC, Ogg Vorbis ou MP3)",
                       "5 avertissement: le son « DIR/long.wav » dure plus d'une heure",
                       "6 avertissement: le fichier son « DIR/gros.wav » dépasse 1 Go"};
    // The result for a file is not told once for the whole program: each SON line that names it
    // gets the warning, so that each can be found and corrected. Only the chip's note is not
    // repeated.
    QTest::newRow("the same file again is said again, on its line")
        << QStringList{"START:", "SON manque.wav", "DELAYMS 5", "SON manque.wav"}
        << QStringList{"2 " + kChipNote,
                       "2 avertissement: le fichier son « DIR/manque.wav » est introuvable",
                       "4 avertissement: le fichier son « DIR/manque.wav » est introuvable"};
    QTest::newRow("a name with a colon makes a label: said, whether the colon ends it or not")
        << QStringList{"START:", "SON c:\\sons\\porte.wav", "SON porte:", "DELAYMS 5"}
        << QStringList{"2 erreur: le « : » n'est pas le dernier caractère : la ligne est prise "
                       "pour une étiquette et ne fait rien ; pas un SON : le nom d'un fichier "
                       "son ne peut pas contenir « : »",
                       "3 avertissement: ligne avec « : » : c'est l'étiquette « SON porte », pas "
                       "un SON (le nom d'un fichier son ne peut pas contenir « : »)"};
    QTest::newRow("son and Son: the capitals, as for the other words")
        << QStringList{"START:", "son porte.wav", "Son", "DELAYMS 5"}
        << QStringList{"2 erreur: fonction inconnu : \"son porte.wav\" ; « son » n'est pas SON "
                       "(les mots du langage s'écrivent en majuscules) : RUN passe la ligne "
                       "sans rien faire",
                       "3 erreur: fonction inconnu : \"Son\" ; « Son » n'est pas SON (les mots "
                       "du langage s'écrivent en majuscules) : RUN passe la ligne sans rien "
                       "faire"};
}

// What the checks say of SON lines, their files read from the program's folder.
void TestProgramChecks::soundFindings()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, expected);
    const QString folder = soundFolder();
    // Without this check a failed preparation would show up as wrong findings about missing files.
    QVERIFY(!folder.isEmpty());
    CheckOptions o = options();
    // The program file itself is never created. Its path only gives the folder in which the names
    // on the SON lines are looked up.
    o.programFile = folder + QStringLiteral("/spectacle.aut");
    o.homeFolder = QStringLiteral("/nulle/part");
    QStringList found;
    for (const QString& f : summary(checkProgram(program(lines), o))) {
        // Three spellings are searched because contains() is case-sensitive: SON for the word of
        // the language, son in the texts and Son in a misspelt line. The folder is replaced in its
        // native form, the one that the messages show.
        if (f.contains(u"son") || f.contains(u"SON") || f.contains(u"Son"))
            found << QString(f).replace(QDir::toNativeSeparators(folder), QStringLiteral("DIR"));
    }
    QCOMPARE(found, expected);
    // Without the program file, the files are not read.
    const std::vector<Diagnostic> unread = checkProgram(program(lines), options());
    // "son « " is the part shared by the messages that name a sound file, the one about the length
    // included. Without a program file none of them may come.
    QVERIFY(std::none_of(unread.begin(), unread.end(),
                         [](const Diagnostic& d) { return d.message.contains(u"son « "); }));
}

void TestProgramChecks::pinFindings_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("quartz");
    QTest::addColumn<QStringList>("expected");

    const QString skipped = QStringLiteral(" ; RUN passe la ligne sans rien faire");
    QTest::newRow("each fault on its line")
        << QStringList{"SORTIE GP3 1", "ATTENDRE GP0 1",      "IMPULSION GP2 1 0",
                       "SORTIE GP5 1", "SI GP1 1 GOTO nulle", "SORTIE GP1 0",
                       "SORTIE GP2 1", "ATTENDRE GP2 0",      "ATTENDRE  GP1 1",
                       "DELAYMS 5"}
        << true
        << QStringList{
               "1 erreur: GP3 est une entrée seulement" + skipped,
               "2 erreur: GP0 porte les trames : ni entrée ni sortie" + skipped,
               "3 erreur: durée d'impulsion hors de 1 à 65535 ms" + skipped,
               "4 erreur: GP5 est une broche du quartz : libre seulement sans quartz",
               "5 avertissement: SI vers une étiquette inconnue « nulle » : RUN passe la ligne",
               "6 erreur: GP1 est une entrée (ligne 5) : ni SORTIE ni IMPULSION dessus",
               "8 erreur: GP2 est une sortie (ligne 7) : ni ATTENDRE ni SI dessus",
               "9 erreur: ligne de broche mal formée : ATTENDRE GPn v, SI GPn v GOTO nom, SORTIE "
               "GPn v ou IMPULSION GPn v ms, un seul blanc entre chaque" +
                   skipped};
    // The same pins that the quartz takes in the row above are used here, one as input and one as
    // output. The last line is a wait, and the program has nothing to report about pins.
    QTest::newRow("GP4 and GP5 are free without quartz; a pin program with nothing to say")
        << QStringList{"START:", "ATTENDRE GP4 1", "IMPULSION GP5 0 100", "SI GP1 0 GOTO START",
                       "DELAYMS 5"}
        << false << QStringList{};
    // With no change of inputs given, GP3 stays at 1, so the wait for 0 never ends on RUN. This is
    // a note, since a real input may change.
    QTest::newRow("an ATTENDRE that the inputs at rest never satisfy")
        << QStringList{"START:", "ATTENDRE GP3 0", "SORTIE GP2 1", "GOTO START"} << false
        << QStringList{"2 note: les entrées ne changeant pas, RUN attend GP3 = 0 ici sans fin "
                       "(movaldo-run --simulate --entree pour en changer)"};
    // The words begin like SI and SORTIE but are other words, so the pin checks must not speak of
    // them. The compiler's reports of unknown words are filtered out in pinFindings().
    QTest::newRow("SIRENE and SORTIES are not pin lines")
        << QStringList{"START:", "SIRENE", "SORTIES GP2 1", "DELAYMS 5", "GOTO START"} << false
        << QStringList{};
}

// A loop that polls its pin is endless only when no input change is to come: with one, both
// sides reach it and tell the loop that follows.
void TestProgramChecks::pollingLoopsWaitForTheScript_data()
{
    QTest::addColumn<std::vector<runner::PinChange>>("inputs");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("no change: endless on both")
        << std::vector<runner::PinChange>{}
        << QStringList{"3 note: boucle sans fin qui n'envoie rien, sur le PC comme sur la puce"};
    QTest::newRow("a change at 2 s")
        << std::vector<runner::PinChange>{{3, 0, 2000}}
        << QStringList{"7 note: une boucle : 100 ms sur le PC, 145 ms sur la puce"};
}

void TestProgramChecks::pollingLoopsWaitForTheScript()
{
    QFETCH(std::vector<runner::PinChange>, inputs);
    QFETCH(QStringList, expected);
    CheckOptions o = options();
    o.inputs = inputs;
    const QStringList lines{"START:",     "SI GP3 0 GOTO GO", "GOTO START", "GO:",
                            " 0  1  100", "DELAYMS 100",      "GOTO START"};
    QCOMPARE(summary(checkProgram(program(lines), o)), expected);
}

// A show with a sound module on a pin: how the chip's time differs from the PC's between the
// first and the last line that starts a sound or a pin, read past the first ATTENDRE, then the
// oscillator's own error; none without a driven pin.
void TestProgramChecks::clockNoteForASoundModule_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("quartz");
    QTest::addColumn<QStringList>("expected");
    const QStringList visitor{
        "START:",      "ATTENDRE GP3 0", "SON bonjour.wav", "IMPULSION GP2 0 100", " 0  1  200",
        "DELAYMS 500", " 0  1  50",      "DELAYMS 500",     "IMPULSION GP2 0 100", "ATTENDRE GP3 1",
        "GOTO START"};
    // The PC needs 100 + 500 + 500 ms = 1,10 s. On the chip DELAYMS 500 counts 500 - 256 = 244
    // times 1,282 ms, or 313 ms; twice that, two servo lines of 16,46 ms and the pulse of about
    // 100 ms give 759 ms, 31,0 % less.
    const QString spans = QStringLiteral(
        "9 note: horloge : de la ligne 3 à celle-ci, la puce met 759 ms, le PC 1,10 s (-31,0 %) ; "
        "la puce ne suit pas le temps du PC (DELAYMS y compte 1,282 ms, une ligne de servo "
        "16,46 ms) ; ");
    // The second half of the note depends on the clock: 1 % of a minute is the 0,6 s named here.
    QTest::newRow("internal oscillator")
        << visitor << false
        << QStringList{spans + "de plus, son oscillateur interne n'est réglé en usine qu'à ±1 % "
                               "près environ (jusqu'à ±0,6 s par minute face à l'horloge du "
                               "module sonore) ; un quartz la tient bien plus près"};
    // The quartz changes the closing words only. The 759 ms stay, because they come from how the
    // chip counts its waits and not from the error of its clock.
    QTest::newRow("quartz") << visitor << true
                            << QStringList{spans + "avec un quartz, elle tient le temps bien "
                                                   "plus près que son oscillateur interne (±1 %, "
                                                   "jusqu'à ±0,6 s par minute face à l'horloge "
                                                   "du module sonore)"};
    // GP3 is only read here, and no line drives a pin. Without an output there is nothing that
    // could start a sound module, so the SON line alone gives no clock note.
    QTest::newRow("SON without a driven pin")
        << QStringList{"START:", "ATTENDRE GP3 0", "SON bonjour.wav", " 0  1  200", "GOTO START"}
        << false << QStringList{};
}

void TestProgramChecks::clockNoteForASoundModule()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, quartz);
    QFETCH(QStringList, expected);
    CheckOptions o = options();
    o.choices.quartz = quartz;
    QStringList found;
    for (const Diagnostic& d : checkProgram(program(lines), o)) {
        // The test looks at the message itself, since summary() puts the line and the severity in
        // front of it. A single finding is then put through summary() to get the same form as the
        // table.
        if (d.message.startsWith(u"horloge"))
            found << summary({d});
    }
    QCOMPARE(found, expected);
}

// What the checks say of the pin lines (the compiler's own reports aside).
void TestProgramChecks::pinFindings()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, quartz);
    QFETCH(QStringList, expected);
    CheckOptions o = options();
    o.choices.quartz = quartz;
    QStringList found;
    for (const Diagnostic& d : checkProgram(program(lines), o)) {
        // Three signs mark a finding about pins: a pin's name, a message that opens with SI, or
        // one about a pulse, which may name no pin. The next condition drops the compiler's report
        // on the same line, which quotes the line and so holds "GP" as well.
        const bool pins = d.message.contains(u"GP") || d.message.startsWith(u"SI ") ||
                          d.message.contains(u"impulsion");
        if (pins && !d.message.startsWith(u"fonction inconnu"))
            found << summary({d});
    }
    QCOMPARE(found, expected);
}

// The chip reads the numbers at fixed places in the line, while RUN reads them between the blanks.
// The rows pair a line with the text offered in its place; an empty "fixed" says that the finding
// must not come.
void TestProgramChecks::misplacedNumbersOfferAFix_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("fixed"); // empty: no such finding
    QTest::addColumn<QString>("sent");  // what RUN and the chip send, in the finding's words
    QTest::newRow("single blanks") << " 0 0 100"
                                   << " 0  0  100"
                                   << "RUN envoie 255, 0, 0, 100, la puce 255, 0, 0, 0";
    QTest::newRow("single blanks, two digits") << " 1 2 30"
                                               << " 1  2  30"
                                               << "RUN envoie 255, 1, 2, 30, la puce 255, 1, 2, 0";
    // Card and servo stand at their places here and only the position is one place too early, yet
    // the chip still reads it as 0.
    QTest::newRow("one blank short before the position")
        << " 2  5 200"
        << " 2  5  200"
        << "RUN envoie 255, 2, 5, 200, la puce 255, 2, 5, 0";
    QTest::newRow("as the panel writes it") << " 0  0  100"
                                            << ""
                                            << "";
    // A blank after the last number moves none of the three numbers from its place, so there is
    // nothing to correct.
    QTest::newRow("a blank too many after the position") << " 0  0  100 "
                                                         << ""
                                                         << "";
    // RUN reads no servo there: other findings tell of it.
    QTest::newRow("card beyond 7") << " 9 0 100"
                                   << ""
                                   << "";
}

void TestProgramChecks::misplacedNumbersOfferAFix()
{
    QFETCH(QString, line);
    QFETCH(QString, fixed);
    QFETCH(QString, sent);
    const std::vector<Diagnostic> found =
        checkProgram(program({"START:", line, "DELAYMS 100", "GOTO START", "END"}), options());
    // Other findings, such as the loop's note, are in the list too, so this one is picked out by
    // the opening of its message.
    const auto misread = std::find_if(found.begin(), found.end(), [](const Diagnostic& d) {
        return d.message.startsWith(QStringLiteral("nombres mal placés"));
    });
    // For these rows the absence of the finding is the whole test. The return matters: the code
    // below reads through the iterator and would compile a program with an empty line in place of
    // a corrected one.
    if (fixed.isEmpty()) {
        QVERIFY2(misread == found.end(), qPrintable(summary(found).join(u'\n')));
        return;
    }
    // When the finding is missing, the test ends here with the findings printed, before the
    // iterator is used.
    QVERIFY2(misread != found.end(), qPrintable(summary(found).join(u'\n')));
    QCOMPARE(misread->line, 2);
    QCOMPARE(misread->severity, Severity::Warning);
    QCOMPARE(misread->message,
             QStringLiteral("nombres mal placés : %1, car elle lit la carte, le servo et la "
                            "position à des places fixes, celles d'un clic sur l'état du servo ; "
                            "écrite \"%2\", la ligne se lit de même des deux côtés : clic "
                            "droit, Corriger")
                 .arg(sent, fixed));
    // The correction holds both the old text of the line and the new one, exactly as written, with
    // the leading blank.
    QCOMPARE(misread->fix, (LineFix{line, fixed}));
    // Told once: not again as frames that differ.
    QCOMPARE(
        std::count_if(found.begin(), found.end(), [](const Diagnostic& d) { return d.line == 2; }),
        1);
    // The fixed line is read alike: nothing more to say of it.
    const std::vector<Diagnostic> after =
        checkProgram(program({"START:", fixed, "DELAYMS 100", "GOTO START", "END"}), options());
    QVERIFY2(
        std::none_of(after.begin(), after.end(), [](const Diagnostic& d) { return d.line == 2; }),
        qPrintable(summary(after).join(u'\n')));
}

// The checks need no window, so the test runs with a core application. The include after it brings
// in the moc output that a Q_OBJECT class defined in a .cpp file needs.
QTEST_GUILESS_MAIN(TestProgramChecks)
#include "tst_programchecks.moc"
