// SPDX-License-Identifier: GPL-3.0-or-later
// movaldo-compile: the Compile window's images from program files, its reports on stderr and
// its exit codes.
#include "firmwaresim.h"
#include "testing/nestedprocedures.h"
#include "testing/testfiles.h"
#include "testing/testhelpers.h"

#include <algorithm>
#include <cmath>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace testing = movaldo::testing;

namespace {

const QString kGolden = QStringLiteral(MOVALDO_SOURCE_DIR "/compiler/tests/golden");

// What one run of a tool left behind. exitCode stays -1 when the process did not start, ran out of
// time or crashed, so such a run fails a comparison with 0, 1 or 2.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

// Runs a tool to its end and gathers its exit code and both output streams. The call blocks. An
// empty workDir keeps the test's own working folder, and the last parameter lets the same helper
// start movaldo-run for the comparisons between the PC and the chip.
Run compileTool(const QStringList& arguments, const QString& workDir = QString(),
                const QString& tool = QStringLiteral(MOVALDO_COMPILE_CLI))
{
    QProcess process;
    // With the null device as input, a tool that reads standard input meets the end of file at
    // once instead of waiting on an open channel until the time limit. The tests that feed a
    // program through standard input therefore set up their own QProcess.
    process.setStandardInputFile(QProcess::nullDevice());
    if (!workDir.isEmpty())
        process.setWorkingDirectory(workDir);
    // The arguments go to the tool as a list, without a shell, so spaces, "<" or control
    // characters in a file name arrive unchanged.
    process.start(tool, arguments);
    Run run;
    // waitForFinished is also false when the tool could not be started. The early return gives
    // back the untouched Run, with -1 and empty outputs, because exitCode() means nothing after a
    // crash.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    // Standard output stays raw bytes because it may be an image that is compared byte for byte.
    // Callers decode it themselves when they expect text.
    run.out = process.readAllStandardOutput();
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The frame lines of --simulate and --timeline, "   16,7 ms  255, 2, 5, 130": their byte
// columns and their times in ms.
struct PrintedFrames {
    // The two lists run in parallel: bytes[i] and ms[i] come from the same printed line, so one
    // index serves for both.
    QStringList bytes;
    QList<double> ms;
};

// Cuts each printed line at its " ms  " separator. In "   16,7 ms  255, 2, 5, 130" the separator
// is at 7: the 7 characters before it give 16.7, and the text from 7 + 5 = 12 on gives "255, 2, 5,
// 130". Each line that isn't empty is taken for a frame, so the output must hold no heading or
// summary.
PrintedFrames printedFrames(const QByteArray& out)
{
    PrintedFrames frames;
    for (const QString& line : QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype at = line.indexOf(QStringLiteral(" ms  "));
        frames.ms << QString(line.left(at)).replace(u',', u'.').toDouble();
        frames.bytes << line.mid(at + 5);
    }
    return frames;
}

} // namespace

class TestCompileCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void goldenImages_data();
    void goldenImages();
    void defaultOutputName();
    void standardOutput();
    void loadedAsTheLoadButtonDoes();
    void reports();
    void exitStatus_data();
    void exitStatus();
    void controlCharactersShownAsEscapes();
    void outputThatCannotBeWritten_data();
    void outputThatCannotBeWritten();
    void failures_data();
    void failures();
    void help();
    void version();
    void programOnStandardInput_data();
    void programOnStandardInput();
    void checkOnly();
    void timeline();
    void timelineTellsServoNames();
    void timelineEvents();
    void givesUpOnNestedProcedures();
    void compareWithThePc();
    void timelineEnds_data();
    void timelineEnds();
    void imageHoldsToTheLimits();
    void malformedLimitsAreSaid_data();
    void malformedLimitsAreSaid();
    void settingsTooLargeStopTheTool();
    void timelineInputs();
    void rampsPlayTheSameOnThePcAndTheChip_data();
    void rampsPlayTheSameOnThePcAndTheChip();

private:
    // One folder for all the tests of a run, deleted along with the test object. The tests share
    // it, so each uses file names of its own; a reused name could hide a missing output behind an
    // older file.
    QTemporaryDir m_dir;
};

// Builds the rows from the folder's listing: a new image dropped there is tested without touching
// this code, provided that its name spells its options and a program of the same base name lies
// beside it.
void TestCompileCli::goldenImages_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("image");
    // The name carries the command line. "three_records.rs232.hex" means three_records.prog
    // compiled with --rs232, and "servo_goto.hex" means servo_goto.prog with no option.
    for (const QString& image : QDir(kGolden).entryList({QStringLiteral("*.hex")}, QDir::Files)) {
        QStringList options;
        // Takes the parts between the base name and "hex". "three_records.rs232.hex" has two dots,
        // so mid(1, 1) gives "rs232"; with a single dot mid(1, 0) gives nothing and the options
        // stay empty.
        for (const QString& choice : image.split(u'.').mid(1, image.count(u'.') - 1))
            options << QStringLiteral("--") + choice;
        // section(u'.', 0, 0) keeps what comes before the first dot, so several images with
        // different options share one program.
        QTest::newRow(qPrintable(image))
            << image.section(u'.', 0, 0) + QStringLiteral(".prog") << options << image;
    }
}

void TestCompileCli::goldenImages()
{
    QFETCH(QString, program);
    QFETCH(QStringList, options);
    QFETCH(QString, image);
    const QString output = m_dir.filePath(image);
    const Run run =
        compileTool(QStringList{kGolden + u'/' + program, QStringLiteral("-o"), output} + options);
    // The warnings and errors of --check, in its words; an error (here always about the chip:
    // running past the end, mostly) makes the exit status 1.
    const Run check =
        compileTool(QStringList{kGolden + u'/' + program, QStringLiteral("--check")} + options);
    QStringList told;
    for (const QString& line : QString::fromUtf8(check.out).split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.contains(QStringLiteral(": note : ")))
            told << line;
    }
    QCOMPARE(run.err.split(u'\n', Qt::SkipEmptyParts), told);
    QCOMPARE(run.exitCode, told.filter(QStringLiteral(": erreur : ")).isEmpty() ? 0 : 1);
    QCOMPARE(testing::readBytes(output), testing::readBytes(kGolden + u'/' + image));
    const QString complaint = movaldo::compiler::testing::toolsComplaint(output);
    QVERIFY2(complaint.isEmpty(), qPrintable(complaint));
}

// Without -o the image's name is the program's name cut at its first dot, with ".HEX" in capitals:
// "bras.v2.aut" gives "bras.HEX", not "bras.v2.HEX". The capitals matter on a file system that
// tells case apart.
void TestCompileCli::defaultOutputName()
{
    QVERIFY(testing::writeBytes(m_dir.filePath(QStringLiteral("bras.v2.aut")),
                                testing::readBytes(kGolden + QStringLiteral("/servo_goto.prog"))));
    // The program is given by a bare name, with m_dir as the working folder, so the image lands in
    // m_dir and not wherever the test was started.
    const Run run = compileTool({QStringLiteral("bras.v2.aut")}, m_dir.path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(testing::readBytes(m_dir.filePath(QStringLiteral("bras.HEX"))),
             testing::readBytes(kGolden + QStringLiteral("/servo_goto.hex")));
}

// "-" after -o sends the image to standard output. The comparison covers the whole stream, so one
// extra line printed there would fail it.
void TestCompileCli::standardOutput()
{
    const Run run =
        compileTool({kGolden + QStringLiteral("/three_records.prog"), QStringLiteral("--rs232"),
                     QStringLiteral("-o"), QStringLiteral("-")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, testing::readBytes(kGolden + QStringLiteral("/three_records.rs232.hex")));
}

// Lone LF line ends become CR LF, as the Load button makes them.
void TestCompileCli::loadedAsTheLoadButtonDoes()
{
    const QString program = m_dir.filePath(QStringLiteral("unix.aut"));
    // The copy differs from the golden program in its line ends alone, so getting the same image
    // back shows that they make no difference to the compiled result.
    QVERIFY(testing::writeBytes(
        program,
        testing::readBytes(kGolden + QStringLiteral("/three_records.prog")).replace("\r\n", "\n")));
    const Run run = compileTool({program, QStringLiteral("-o"), QStringLiteral("-")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, testing::readBytes(kGolden + QStringLiteral("/three_records.hex")));
}

// Follows messages and exit status through two programs: one with errors, which still yields an
// image and status 1, and one with a mere warning, which yields status 0.
void TestCompileCli::reports()
{
    const QString program = m_dir.filePath(QStringLiteral("bad.aut"));
    QVERIFY(testing::writeBytes(program, "START:\r\nbouge\r\nGOTO NULLE_PART\r\nEND\r\n"));
    const QString output = m_dir.filePath(QStringLiteral("bad.hex"));
    const Run run = compileTool({program, QStringLiteral("-o"), output});
    QCOMPARE(run.exitCode, 1);
    const QStringList lines = run.err.split(u'\n', Qt::SkipEmptyParts);
    // Guards the two indexed reads below: with fewer lines, lines[1] would be out of range, and
    // the test now fails showing what the tool did say.
    QVERIFY2(lines.size() >= 2, qPrintable(run.err));
    QCOMPARE(lines[0], program + QStringLiteral(":2: erreur : fonction inconnu : \"bouge\" ; RUN "
                                                "la passe sans rien faire"));
    QVERIFY2(lines[1].startsWith(program + QStringLiteral(":3: erreur : ")) &&
                 lines[1].contains(QStringLiteral("\"NULLE_PART\"")),
             qPrintable(lines[1]));
    // The image is written all the same, and a programmer can read it.
    const QString complaint = movaldo::compiler::testing::toolsComplaint(output);
    QVERIFY2(complaint.isEmpty(), qPrintable(complaint));

    // A chip that waits otherwise than the PC is not made without a word; nothing the
    // compiler refuses, so the status stays 0.
    const QString slow = m_dir.filePath(QStringLiteral("lent.aut"));
    // 300 - 256 = 44, the count the chip is said to wait for, and 44 x 1.282 ms = 56.4 ms, printed
    // as 56. The PC waits the full 300 ms, hence the warning.
    QVERIFY(
        testing::writeBytes(slow, "START:\r\n 0  1  100\r\nDELAYMS 300\r\nGOTO START\r\nEND\r\n"));
    const Run warned = compileTool({slow, QStringLiteral("-o"), QStringLiteral("-")});
    QCOMPARE(warned.exitCode, 0);
    QVERIFY(warned.out.startsWith(":"));
    // The whole of standard error is compared, line end included, so the warning must be the one
    // thing said: the notes that --check would add do not belong here.
    QCOMPARE(warned.err, slow + QStringLiteral(":3: avertissement : DELAYMS 300 : la puce attend "
                                               "44 fois 1,282 ms (56 ms), le PC 300 ms\n"));
}

void TestCompileCli::exitStatus_data()
{
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("told"); // on standard error
    QTest::newRow("the start-up program")
        << QByteArray("START:\r\nEND\r\n") << 1
        << QStringLiteral(":2: erreur : la puce dépasse la fin du programme");
    QTest::newRow("a stack that overflows under a RAMP")
        << QByteArray("START:\r\n 0  1  100\r\nCALL P1\r\nGOTO START\r\nP1:\r\nCALL P2\r\n"
                      "RETURN\r\nP2:\r\nCALL P3\r\nRETURN\r\nP3:\r\nCALL P4\r\nRETURN\r\nP4:\r\n"
                      "CALL P5\r\nRETURN\r\nP5:\r\nRAMP 0 1 200 100\r\nRETURN\r\nEND\r\n")
        << 1 << QStringLiteral(":18: erreur : la pile de la puce déborde (9 niveaux pour 8)");
    QTest::newRow("a group the chip refuses")
        << QByteArray("START:\r\n 0  1  100\r\n 0  2  100\r\n 0  3  100\r\n 0  4  100\r\n"
                      " 0  5  100\r\nRAMP 0 1 200 100\r\nRAMP 0 2 200 100\r\nRAMP 0 3 200 100\r\n"
                      "RAMP 0 4 200 100\r\nRAMP 0 5 200 100\r\nGOTO START\r\nEND\r\n")
        << 1 << QStringLiteral(":7: erreur : groupe de 5 RAMP : la puce en mène 4 au plus");
    // What stops RUN alone leaves the chip as the program says.
    QTest::newRow("an error of the PC alone")
        << QByteArray("START:\r\n 0  1  100\r\nDELAYMS x\r\nGOTO START\r\nEND\r\n") << 0
        << QStringLiteral(":3: erreur : DELAYMS sans nombre : RUN s'arrête sur cette ligne");
    QTest::newRow("a warning") << QByteArray("START:\r\nRAMP 0 1 200 100\r\nGOTO START\r\nEND\r\n")
                               << 0
                               << QStringLiteral(
                                      ":2: avertissement : RAMP sans position de départ connue");
}

// An error about the chip, and only that, makes the status 1; the image is written all the
// same.
void TestCompileCli::exitStatus()
{
    QFETCH(QByteArray, program);
    QFETCH(int, exitCode);
    QFETCH(QString, told);
    const QString file = m_dir.filePath(QStringLiteral("status.aut"));
    QVERIFY(testing::writeBytes(file, program));
    const QString output = m_dir.filePath(QStringLiteral("status.hex"));
    QFile::remove(output);
    const Run run =
        compileTool({file, QStringLiteral("--no-settings"), QStringLiteral("-o"), output});
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(file + told), qPrintable(run.err));
    QVERIFY(testing::readBytes(output).endsWith(":00000001FF\r\n"));
    // --check says the same and, with any warning, 1 as before.
    const Run checked = compileTool({file, QStringLiteral("--no-settings"), QStringLiteral("-c")});
    QVERIFY2(QString::fromUtf8(checked.out).contains(file + told), checked.out.constData());
    QCOMPARE(checked.exitCode, 1);
}

// A line holding an escape sequence reaches the terminal as visible text, not as a command
// that would retitle or clear it.
void TestCompileCli::controlCharactersShownAsEscapes()
{
    const QString program = m_dir.filePath(QStringLiteral("esc.aut"));
    // ESC ]0;...BEL is the terminal's command to set its title and ESC [2J the one to clear the
    // screen. In these literals a hexadecimal escape ends at the first character that is not a hex
    // digit, here "]", "[" or a backslash.
    QVERIFY(testing::writeBytes(program, "START:\r\nbou\x1b]0;pris\x07\x1b[2J\r\nEND\r\n"));
    const Run run = compileTool({program, QStringLiteral("-o"), QStringLiteral("-")});
    QCOMPARE(run.exitCode, 1);
    // Each control byte is shown as four visible characters, a backslash, "x" and two hex digits;
    // the printable characters around it stay as they are.
    QCOMPARE(run.err.split(u'\n').value(0),
             program + QStringLiteral(":2: erreur : fonction inconnu : \"bou\\x1b]0;pris\\x07"
                                      "\\x1b[2J\" ; RUN la passe sans rien faire"));
    // The same on standard output with --check, the file's name included.
    const QString named = m_dir.filePath(QStringLiteral("esc\x1b[2J.aut"));
    // The same program under a name that itself holds an escape sequence, since each report begins
    // with the file's name and would carry it to the terminal.
    QVERIFY(testing::writeBytes(named, testing::readBytes(program)));
    const Run checked = compileTool({named, QStringLiteral("--check")});
    QCOMPARE(checked.exitCode, 1);
    const QString out = QString::fromUtf8(checked.out);
    // Searches the whole output, not just the first report, for a raw ESC or BEL left in any line.
    QVERIFY2(!out.contains(u'\x1b') && !out.contains(u'\x07'), qPrintable(out));
    const QString shownName = m_dir.filePath(QStringLiteral("esc\\x1b[2J.aut"));
    QVERIFY2(out.startsWith(shownName + QStringLiteral(":2: erreur : fonction inconnu : \"bou"
                                                       "\\x1b]0;pris\\x07\\x1b[2J\" ; ")),
             qPrintable(out));
}

// Standard output that cannot be written is said in French, with the status of an output not
// written, whatever was to be printed.
void TestCompileCli::outputThatCannotBeWritten_data()
{
    QTest::addColumn<QStringList>("arguments");
    const QString program = kGolden + QStringLiteral("/servo_goto.prog");
    QTest::newRow("the image") << QStringList{program, QStringLiteral("-o"), QStringLiteral("-")};
    QTest::newRow("--check") << QStringList{program, QStringLiteral("-c")};
    QTest::newRow("--timeline") << QStringList{program, QStringLiteral("-t")};
    QTest::newRow("--compare") << QStringList{program, QStringLiteral("-t"),
                                              QStringLiteral("--compare")};
    // Written as they are made, the frames fail after the first block, the rest not tried.
    QTest::newRow("--timeline, a long one")
        << QStringList{program, QStringLiteral("-t"), QStringLiteral("-d"), QStringLiteral("600")};
    QTest::newRow("--compare, a long one")
        << QStringList{program, QStringLiteral("-t"), QStringLiteral("--compare"),
                       QStringLiteral("-d"), QStringLiteral("600")};
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")};
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")};
}

// compileTool collects standard output through a pipe, which accepts what is written. This test
// sends it to a device instead, so it has to drive the QProcess itself.
void TestCompileCli::outputThatCannotBeWritten()
{
    QFETCH(QStringList, arguments);
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    // On Linux, /dev/full can be opened like a file but refuses each write as if the disk were
    // full. A buffered write may report this only when flushed, so the tool has to check that its
    // output really went out before it ends.
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(QStringLiteral(MOVALDO_COMPILE_CLI), arguments);
    QVERIFY(process.waitForFinished(60000));
    // Comes before the exit code because QProcess gives a meaningful code only after a normal
    // exit.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 2);
    // An exact comparison: this sentence is the whole of standard error, with no system message in
    // another language beside it.
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
             QStringLiteral("movaldo-compile : la sortie standard ne peut être écrite.\n"));
}

// Commands that cannot be carried out. "said" is a fragment that must appear in the message, the
// name at fault or the key words, so the rest of the sentence can be reworded without touching
// these rows.
void TestCompileCli::failures_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("said");
    const QString program = kGolden + QStringLiteral("/servo_goto.prog");
    // Relative names are looked up from m_dir, the working folder of the run. Neither "nowhere"
    // nor "no/such/dir" is created there by a test, and these rows rely on that.
    QTest::newRow("missing program")
        << QStringList{QStringLiteral("nowhere/prog.aut")} << "nowhere/prog.aut";
    QTest::newRow("output folder missing")
        << QStringList{program, QStringLiteral("-o"), QStringLiteral("no/such/dir/x.hex")}
        << "no/such/dir/x.hex";
    // No argument at all is an error; the tool does not fall back on standard input, which has to
    // be asked for with "-".
    QTest::newRow("no program") << QStringList{} << "aucun programme";
    QTest::newRow("unknown option")
        << QStringList{program, QStringLiteral("--vite")} << "option inconnue";
    QTest::newRow("-o without name") << QStringList{program, QStringLiteral("-o")} << "-o";
    // A choice such as --rs232 is on by being present. A value attached to it is refused rather
    // than ignored, as "=non" would otherwise switch the option on.
    QTest::newRow("value for a choice")
        << QStringList{program, QStringLiteral("--rs232=non")} << "--rs232 ne prend pas";
    QTest::newRow("two programs") << QStringList{program, program} << "un seul programme";
    // Neither writes an image: the file named would be left as it is.
    QTest::newRow("-o with --check")
        << QStringList{program, QStringLiteral("-c"), QStringLiteral("-o"), QStringLiteral("x.hex")}
        << "-o ne sert pas avec --check";
    QTest::newRow("-o with --timeline")
        << QStringList{program, QStringLiteral("-t"), QStringLiteral("-o"), QStringLiteral("-")}
        << "-o ne sert pas avec --timeline";
}

// Each row must end with status 2, apart from the 1 of a program with errors, so that a script can
// tell a wrong command from a faulty program.
void TestCompileCli::failures()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, said);
    const Run run = compileTool(arguments, m_dir.path());
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(said), qPrintable(run.err));
    // Nothing may reach standard output on failure: a command that reads the image from a pipe
    // must not take a piece of text for one.
    QCOMPARE(run.out, QByteArray());
}

void TestCompileCli::help()
{
    const Run run = compileTool({QStringLiteral("--help")});
    QCOMPARE(run.exitCode, 0);
    const QString text = QString::fromUtf8(run.out);
    // Looks for a few option names instead of the full text, so the help can be reworded freely.
    // The words are plain ASCII, as QLatin1String requires for a right comparison.
    for (const char* word : {"Utilisation", "--quartz", "--protect", "--rs232", "-o SORTIE"})
        QVERIFY2(text.contains(QLatin1String(word)), word);
}

void TestCompileCli::version()
{
    const Run run = compileTool({QStringLiteral("--version")});
    QCOMPARE(run.exitCode, 0);
    // Holds the major version at 1 and leaves the rest open; a step to version 2 needs a change
    // here.
    QVERIFY2(run.out.startsWith("movaldo-compile 1."), run.out.constData());
    QCOMPARE(run.err, QString());
}

// "-" as PROGRAM: the image of the program read from standard input, on standard output
// unless -o names a file; messages name "<entrée standard>".
void TestCompileCli::programOnStandardInput_data()
{
    // The expected image is the same in both rows, servo_goto.hex; the rows differ in where it
    // goes.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file"); // where the image goes; empty: standard output
    QTest::newRow("standard output") << QStringList{QStringLiteral("-")} << QString();
    QTest::newRow("-o a file") << QStringList{QStringLiteral("-"), QStringLiteral("-o"),
                                              QStringLiteral("stdin.hex")}
                               << QStringLiteral("stdin.hex");
}

// Feeds standard input in two ways: from a file, for a program without errors, then through a pipe
// that the test writes and closes itself, for one with an error.
void TestCompileCli::programOnStandardInput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QProcess process;
    // Makes the relative name "stdin.hex" of the second row land in m_dir, where the test looks
    // for it.
    process.setWorkingDirectory(m_dir.path());
    process.setStandardInputFile(kGolden + QStringLiteral("/servo_goto.prog"));
    process.start(QStringLiteral(MOVALDO_COMPILE_CLI), arguments);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    const QByteArray image =
        file.isEmpty() ? process.readAllStandardOutput() : testing::readBytes(m_dir.filePath(file));
    QCOMPARE(image, testing::readBytes(kGolden + QStringLiteral("/servo_goto.hex")));

    // A separate process with its input left as a pipe. It checks that a report on such a program
    // still has a line number and a name to stand for the file.
    QProcess bad;
    bad.start(QStringLiteral(MOVALDO_COMPILE_CLI),
              {QStringLiteral("-"), QStringLiteral("-o"), QStringLiteral("-")});
    QVERIFY(bad.waitForStarted(10000));
    bad.write("START:\nbouge\n");
    QVERIFY(bad.waitForBytesWritten(10000));
    // Sends the end of file. A tool that reads its input to the end would otherwise go on waiting
    // for more, and the wait below would run into its 60 s limit.
    bad.closeWriteChannel();
    QVERIFY(bad.waitForFinished(60000));
    QCOMPARE(bad.exitCode(), 1);
    // contains() on the split list asks for one whole line equal to this text, not a part of one;
    // other reports may stand around it.
    QVERIFY(QString::fromUtf8(bad.readAllStandardError())
                .split(u'\n')
                .contains(QStringLiteral("<entrée standard>:2: erreur : fonction inconnu : "
                                         "\"bouge\" ; RUN la passe sans rien faire")));
}

// --check: the compiler's reports and the checks' on stdout, each with its line; no image.
void TestCompileCli::checkOnly()
{
    const QString program = m_dir.filePath(QStringLiteral("verifie.aut"));
    // One line for each severity: "bouge" gives an error, position 2 a warning and the loop closed
    // by GOTO a note. The list below fixes their order and their line numbers 2, 3 and 4.
    QVERIFY(testing::writeBytes(program, "START:\r\nbouge\r\n 0  1  2\r\nGOTO START\r\nEND\r\n"));
    const Run run = compileTool({program, QStringLiteral("--check"), QStringLiteral("--rs232")});
    // The error alone brings the status to 1; warnings and notes would leave it at 0, as the
    // second program shows for notes.
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, QString());
    // The chip's 16 ms are one servo line of 16,458 cycles and a GOTO of 2, at one microsecond a
    // cycle: 16.46 ms. The PC's 100 ms come from the beep at START, to which the GOTO returns.
    QCOMPARE(QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts),
             (QStringList{program + QStringLiteral(":2: erreur : fonction inconnu : \"bouge\" ; "
                                                   "RUN la passe sans rien faire"),
                          program + QStringLiteral(":3: avertissement : position 2 : le PC envoie "
                                                   "4, la puce envoie 2"),
                          program + QStringLiteral(":4: note : une boucle : 100 ms sur le PC, 16 "
                                                   "ms sur la puce")}));
    // This is the name a plain compilation would choose for the image, so its absence shows that
    // --check stops short of writing one.
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("verifie.HEX"))));
    // Notes alone: status 0.
    const QString clean = m_dir.filePath(QStringLiteral("propre.aut"));
    QVERIFY(testing::writeBytes(clean, "START:\r\n 0  1  100\r\nGOTO START\r\nEND\r\n"));
    const Run ok = compileTool({clean, QStringLiteral("-c")});
    QCOMPARE(ok.exitCode, 0);
    QVERIFY(QString::fromUtf8(ok.out).contains(QStringLiteral(":3: note : une boucle")));
}

// --timeline: the chip's frames in movaldo-run's format, timed from the start of the
// program on the chip; what it cannot foretell after them on stderr.
void TestCompileCli::timeline()
{
    const QString program = m_dir.filePath(QStringLiteral("chrono.aut"));
    // Two servo lines with different positions, so the printed order shows which of them each
    // frame comes from.
    QVERIFY(testing::writeBytes(program, "START:\r\n 2  5  130\r\nDELAYMS 100\r\n 2  5  60\r\n"
                                         "GOTO START\r\nEND\r\n"));
    // 0.4 s holds five frames. A pass is 161.126 ms, so the sixth would be complete at about 322.3
    // + 161.1 = 483.4 ms, past the limit.
    const Run run = compileTool({program, QStringLiteral("--timeline"), QStringLiteral("-d"),
                                 QStringLiteral("0.4"), QStringLiteral("--rs232")});
    QCOMPARE(run.exitCode, 0);
    // The program loops for ever, so the timeline ends because of -d and there is nothing to
    // explain on standard error.
    QCOMPARE(run.err, QString());
    // Each frame when its last stop bit has reached the card: its first start bit 88 cycles
    // after power-up, 4 bytes of 4,100 cycles; a pass is the servo line (16,458 cycles),
    // DELAYMS 100 (128,208), the servo line and the GOTO (2).
    QCOMPARE(QString::fromLatin1(run.out), QStringLiteral("   16,5 ms  255, 2, 5, 130\n"
                                                          "  161,2 ms  255, 2, 5, 60\n"
                                                          "  177,6 ms  255, 2, 5, 130\n"
                                                          "  322,3 ms  255, 2, 5, 60\n"
                                                          "  338,7 ms  255, 2, 5, 130\n"));
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("chrono.HEX"))));

    // Sortie Zarvane, and a chip that runs past END.
    const QString past = m_dir.filePath(QStringLiteral("fin.aut"));
    QVERIFY(testing::writeBytes(past, "START:\r\n 0  1  100\r\nEND\r\n"));
    const Run end = compileTool({past, QStringLiteral("--timeline")});
    // Running past END does not count as an error for --timeline: the frame sent before it is
    // printed as usual, and the reason for stopping goes to standard error so that the list of
    // frames stays plain.
    QCOMPARE(end.exitCode, 0);
    QCOMPARE(QString::fromLatin1(end.out), QStringLiteral("   16,5 ms  255, 0, 1, 100\n"));
    QCOMPARE(end.err.split(u'\n', Qt::SkipEmptyParts),
             (QStringList{past + QStringLiteral(":3: la puce s'arrête : la puce dépasse la fin du "
                                                "programme et exécute des mots vides : la suite "
                                                "est imprévisible")}));
    // Options that do not go together.
    QCOMPARE(compileTool({past, QStringLiteral("--check"), QStringLiteral("--timeline")}).exitCode,
             2);
    // -d limits a timeline or a comparison and is refused with a plain compilation, here with
    // status 2.
    QCOMPARE(compileTool({past, QStringLiteral("-d"), QStringLiteral("3")}).exitCode, 2);
}

// --timeline --entree: the chip's ATTENDRE goes on 20 ms after GP3's change (plus the wait
// for its next reading), the pulse's edges among the frames with --events; without the
// change the timeline ends on the wait.
void TestCompileCli::timelineInputs()
{
    const QString program = m_dir.filePath(QStringLiteral("visiteur.aut"));
    QVERIFY(testing::writeBytes(program, "START:\r\nATTENDRE GP3 0\r\nIMPULSION GP2 0 100\r\n"
                                         " 0  1  50\r\nFIN:\r\nGOTO FIN\r\n"));
    const QStringList timeline{program, QStringLiteral("--timeline"), QStringLiteral("-d"),
                               QStringLiteral("3"), QStringLiteral("--rs232")};
    // 9 power-up words; the readings at 123 + 100 j cycles, the first at or after 2,000,000 at
    // 2,000,023, 199 more, 4 cycles to the pulse; its edges 4 and 100,004 cycles on; the
    // frame's start bit 68 cycles after the next line, its 4 bytes 16,400.
    const Run events =
        compileTool(timeline + QStringList{QStringLiteral("--events"), QStringLiteral("--entree"),
                                           QStringLiteral("GP3=0@2000")});
    QCOMPARE(events.exitCode, 0);
    QCOMPARE(QString::fromUtf8(events.out), QStringLiteral(" 2019,9 ms  # GP2 = 0\n"
                                                           " 2119,9 ms  # GP2 = 1\n"
                                                           " 2136,4 ms  255, 0, 1, 50\n"));
    const Run frames = compileTool(
        timeline + QStringList{QStringLiteral("--entree"), QStringLiteral("GP3=0@2000")});
    QCOMPARE(QString::fromUtf8(frames.out), QStringLiteral(" 2136,4 ms  255, 0, 1, 50\n"));
    // --compare plays the same change on the PC's side.
    const Run compared =
        compileTool(timeline + QStringList{QStringLiteral("--compare"), QStringLiteral("--entree"),
                                           QStringLiteral("GP3=0@2000")});
    QVERIFY2(compared.out.contains("     1   2136,7     2136,4        -0,3  255, 0, 1, 50\n"
                                   "La trame est la même sur le PC et sur la puce."),
             compared.out.constData());
    const Run waits = compileTool(timeline);
    QCOMPARE(waits.exitCode, 0);
    QCOMPARE(waits.out, QByteArray());
    QCOMPARE(waits.err.trimmed(),
             program + QStringLiteral(":2: la puce s'arrête : attend GP3 = 0"));
}

// --timeline --events: each SON where the chip passes it, among the frames; --check says the
// chip plays no sound and which file is missing, never that the machine has no audio output.
void TestCompileCli::timelineEvents()
{
    const QString program = m_dir.filePath(QStringLiteral("sons.aut"));
    QVERIFY(testing::writeBytes(program, "START:\r\n 2  5  130\r\nSON porte.wav\r\nDELAYMS 100\r\n"
                                         "SON\r\n 2  5  60\r\nGOTO START\r\n"));
    const QStringList timeline{program, QStringLiteral("--timeline"), QStringLiteral("-d"),
                               QStringLiteral("0.4"), QStringLiteral("--rs232")};
    const Run plain = compileTool(timeline);
    QCOMPARE(plain.exitCode, 0);
    QCOMPARE(QString::fromLatin1(plain.out), QStringLiteral("   16,5 ms  255, 2, 5, 130\n"
                                                            "  161,2 ms  255, 2, 5, 60\n"
                                                            "  177,6 ms  255, 2, 5, 130\n"
                                                            "  322,3 ms  255, 2, 5, 60\n"
                                                            "  338,7 ms  255, 2, 5, 130\n"));
    // The SON takes no time: it comes when the DELAYMS after it begins, 16,546 cycles after
    // power-up, a little before the frame's last stop bit has reached the card.
    const Run events = compileTool(timeline + QStringList{QStringLiteral("--events")});
    QCOMPARE(events.exitCode, 0);
    QCOMPARE(events.err, QString());
    QCOMPARE(QString::fromUtf8(events.out), QStringLiteral("   16,5 ms  # son : porte.wav\n"
                                                           "   16,5 ms  255, 2, 5, 130\n"
                                                           "  144,7 ms  # son arrêté\n"
                                                           "  161,2 ms  255, 2, 5, 60\n"
                                                           "  177,6 ms  # son : porte.wav\n"
                                                           "  177,6 ms  255, 2, 5, 130\n"
                                                           "  305,8 ms  # son arrêté\n"
                                                           "  322,3 ms  255, 2, 5, 60\n"
                                                           "  338,7 ms  # son : porte.wav\n"
                                                           "  338,7 ms  255, 2, 5, 130\n"));
    const Run check = compileTool({program, QStringLiteral("--check")});
    QCOMPARE(check.exitCode, 1);
    const QString out = QString::fromUtf8(check.out);
    QVERIFY2(out.contains(program + QStringLiteral(":3: note : la puce ne joue pas de son")),
             qPrintable(out));
    QVERIFY2(out.contains(program + QStringLiteral(":3: avertissement : le fichier son « ") +
                          QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("porte.wav"))) +
                          QStringLiteral(" » est introuvable")),
             qPrintable(out));
    QVERIFY(!out.contains(QStringLiteral("audio")) && !out.contains(QStringLiteral("sortie son")));
    // The file there, nothing is said of it.
    QByteArray wav("RIFF\x2c\x03\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x40\x1f\0\0"
                   "\x01\0\x08\0data\x08\x03\0\0",
                   44);
    wav += QByteArray(0x308, '\x80'); // 0.1 s of silence, 8-bit mono at 8 kHz
    QVERIFY(testing::writeBytes(m_dir.filePath(QStringLiteral("porte.wav")), wav));
    const Run found = compileTool({program, QStringLiteral("--check")});
    QVERIFY2(!QString::fromUtf8(found.out).contains(QStringLiteral("introuvable")),
             found.out.constData());
}

// Procedures nested to the stack's depth, with a GOTO inside the innermost: the tool answers
// at once, each analysis saying where it gave up, instead of filling the memory.
// --timeline names a named servo after its frame, its control characters made visible; the
// checks of --check and the lines of --compare tell the name too; --no-names and
// --no-settings print the frames alone.
void TestCompileCli::timelineTellsServoNames()
{
    const QString program = m_dir.filePath(QStringLiteral("noms.aut"));
    // Servo 5 of card 2 gets a name below and servo 6 gets none, so each output shows both cases.
    // Position 2 is chosen because it also draws a warning from --check, whose text must carry the
    // name.
    QVERIFY(testing::writeBytes(program, "START:\r\n 2  5  2\r\nDELAYMS 100\r\n 2  6  60\r\n"
                                         "GOTO START\r\nEND\r\n"));
    const QString settings = m_dir.filePath(QStringLiteral("Zaruz.ini"));
    // The key c2s5 stands for card 2, servo 5. Its value has three fields separated by commas,
    // minimum, maximum and name; the first two are empty here, which leaves the servo without
    // limits.
    QVERIFY(testing::writeBytes(settings, "[servos]\r\nc2s5=,,bouche\x1b[2J\r\n"));
    // Kept without a settings option, so that each run below can add its own choice of file, of
    // names or of neither. 0.2 s holds the three frames at 16.5, 161.2 and 177.6 ms.
    const QStringList timeline{program, QStringLiteral("--timeline"), QStringLiteral("-d"),
                               QStringLiteral("0.2"), QStringLiteral("--rs232")};
    const Run named = compileTool(timeline + QStringList{QStringLiteral("--settings"), settings});
    QCOMPARE(named.exitCode, 0);
    QCOMPARE(QString::fromLocal8Bit(named.out),
             QStringLiteral("   16,5 ms  255, 2, 5, 2  bouche\\x1b[2J\n"
                            "  161,2 ms  255, 2, 6, 60\n"
                            "  177,6 ms  255, 2, 5, 2  bouche\\x1b[2J\n"));
    // The expected text for two different routes: a settings file whose names are turned off, and
    // no settings file at all.
    const QString plain = QStringLiteral("   16,5 ms  255, 2, 5, 2\n"
                                         "  161,2 ms  255, 2, 6, 60\n"
                                         "  177,6 ms  255, 2, 5, 2\n");
    QCOMPARE(QString::fromLocal8Bit(
                 compileTool(timeline + QStringList{QStringLiteral("--settings"), settings,
                                                    QStringLiteral("--no-names")})
                     .out),
             plain);
    QCOMPARE(QString::fromLocal8Bit(
                 compileTool(timeline + QStringList{QStringLiteral("--no-settings")}).out),
             plain);
    // --compare: each frame's line ends with the name too, unless --no-names.
    const QStringList compare =
        timeline + QStringList{QStringLiteral("--compare"), QStringLiteral("--settings"), settings};
    const QStringList compared = QString::fromLocal8Bit(compileTool(compare).out).split(u'\n');
    QVERIFY2(compared.value(1).endsWith(QStringLiteral("255, 2, 5, 2  bouche\\x1b[2J")),
             qPrintable(compared.join(u'\n')));
    // A servo without a name ends at its bytes, with nothing added after them.
    QVERIFY2(compared.value(2).endsWith(QStringLiteral("255, 2, 6, 60")),
             qPrintable(compared.join(u'\n')));
    const QStringList comparedPlain =
        QString::fromLocal8Bit(compileTool(compare + QStringList{QStringLiteral("--no-names")}).out)
            .split(u'\n');
    QVERIFY2(comparedPlain.value(1).endsWith(QStringLiteral("255, 2, 5, 2")),
             qPrintable(comparedPlain.join(u'\n')));
    const Run check =
        compileTool({program, QStringLiteral("--check"), QStringLiteral("--settings"), settings});
    QVERIFY2(QString::fromLocal8Bit(check.out).contains(
                 QStringLiteral("position 2 : le PC envoie 4, la puce envoie 2 "
                                "(« bouche\\x1b[2J »)")),
             check.out.constData());
    // A settings file named on the command line must exist. Going on without it would drop the
    // names and limits that the user asked for, so the tool ends with status 2.
    const Run missing =
        compileTool({program, QStringLiteral("--check"), QStringLiteral("--settings"),
                     m_dir.filePath(QStringLiteral("absent.ini"))});
    QCOMPARE(missing.exitCode, 2);
    QVERIFY2(missing.err.contains(QStringLiteral("fichier de réglages introuvable")),
             qPrintable(missing.err));
}

void TestCompileCli::givesUpOnNestedProcedures()
{
    testing::NestedProcedures shape;
    shape.gotoInside = true;
    const QString program = m_dir.filePath(QStringLiteral("imbrique.aut"));
    QVERIFY(testing::writeBytes(program, testing::nestedProcedures(shape).toLatin1()));
    // French groups the digits with a narrow no-break space.
    const QString chipGivesUp =
        program + QStringLiteral(":772: note : analyse arrêtée après 100\u202F000 états");
    // Asks for 600 s of frames, far more than the analysis gets to. It gives up before the first
    // frame, hence the empty standard output expected below.
    const Run timeline = compileTool(
        {program, QStringLiteral("--timeline"), QStringLiteral("-d"), QStringLiteral("600")});
    QCOMPARE(timeline.exitCode, 0);
    QCOMPARE(timeline.out, QByteArray());
    // A single line end means a single message, since each one is printed on its own line.
    QCOMPARE(timeline.err.count(u'\n'), 1);
    QVERIFY2(timeline.err.startsWith(chipGivesUp), qPrintable(timeline.err));

    const Run check = compileTool({program, QStringLiteral("--check")});
    // Giving up is reported as a note, so it does not make the program faulty and the status stays
    // 0.
    QCOMPARE(check.exitCode, 0);
    const QStringList said = QString::fromUtf8(check.out).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(said.size(), 3);
    QVERIFY2(said[0].startsWith(chipGivesUp), qPrintable(said[0]));
    QVERIFY2(said[1].startsWith(program + QStringLiteral(":774: note : analyse arrêtée après ")),
             qPrintable(said[1]));
}

// --compare: each frame once, its time as movaldo-run --simulate prints it and as --timeline
// does, so the two tools' lines can be read side by side.
void TestCompileCli::compareWithThePc()
{
    // The line before GOTO waits a whole second, which keeps the frames of one pass well apart
    // from those of the next.
    const QString program = m_dir.filePath(QStringLiteral("compare.aut"));
    QVERIFY(testing::writeBytes(program, "START:\r\n 2  5  130\r\nDELAYMS 100\r\n 2  5  60\r\n"
                                         "DELAYSEC 1\r\nGOTO START\r\nEND\r\n"));
    // The same duration goes to all three runs; otherwise the numbers of frames could not be set
    // against each other.
    const QStringList during{QStringLiteral("-d"), QStringLiteral("3")};
    // The last argument replaces the compiler by movaldo-run; the empty folder before it is there
    // just to reach that parameter.
    const Run pc = compileTool(QStringList{program, QStringLiteral("--simulate")} + during,
                               QString(), QStringLiteral(MOVALDO_RUN_CLI));
    const Run chip = compileTool(QStringList{program, QStringLiteral("--timeline")} + during);
    const Run both = compileTool(
        QStringList{program, QStringLiteral("--timeline"), QStringLiteral("--compare")} + during);
    QCOMPARE(both.exitCode, 0);
    const auto lines = [](const QByteArray& out) {
        return QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
    };
    const QStringList pcLines = lines(pc.out);
    const QStringList chipLines = lines(chip.out);
    const QStringList rows = lines(both.out);
    QCOMPARE(rows.first(), QStringLiteral(" trame  PC (ms)  puce (ms)  écart (ms)  octets"));
    QCOMPARE(rows.last(), QStringLiteral("Les 5 trames sont les mêmes sur le PC et sur la puce."));
    // In 3 s, the PC sends 6 frames (a pass of 1,2 s, the beep included), the chip 5 (a pass
    // of 1,44 s): the 5 that both had time for are compared.
    QCOMPARE(pcLines.size(), 6);
    // The chip's sixth frame would be complete at about 2 x 1.44 s + 161 ms = 3.04 s, just past
    // the 3 s asked for.
    QCOMPARE(chipLines.size(), 5);
    // The heading, five frames and the closing sentence. The count is checked before the loop
    // reads rows[1] to rows[5].
    QCOMPARE(rows.size(), 7);
    // Compares by columns, not by whole lines, since the tools pad them differently. Splitting on
    // spaces makes "255, 2, 5, 130" four pieces: they start at index 4 in the table, after the
    // number and three times, and at 2 in the other outputs, after the time and "ms".
    for (int i = 0; i < 5; ++i) {
        const QStringList row = rows[i + 1].split(u' ', Qt::SkipEmptyParts);
        const QStringList onPc = pcLines[i].split(u' ', Qt::SkipEmptyParts);
        const QStringList onChip = chipLines[i].split(u' ', Qt::SkipEmptyParts);
        QCOMPARE(row[0], QString::number(i + 1));
        QCOMPARE(row[1], onPc[0]);
        QCOMPARE(row[2], onChip[0]);
        QCOMPARE(row.mid(4).join(u' '), onPc.mid(2).join(u' '));
    }
    // The difference is the chip's time less the PC's: 16.5 - 116.7 = -100.2 ms, negative when the
    // chip is ahead. The PC is later mainly because of its 100 ms beep at START. The spaces count
    // too, which fixes the column widths.
    QCOMPARE(rows[1], QStringLiteral("     1    116,7       16,5      -100,2  255, 2, 5, 130"));
}

// Where the chip's frames end: a stop on the line it comes from; an analysis that gives up
// compares only what it foretold, however many frames the PC sends after.
void TestCompileCli::timelineEnds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("lastOut"); // the last line on standard output
    QTest::addColumn<QString>("err");     // stderr after "<program>:"

    const QStringList fullRamp = movaldo::compiler::testing::fullChipProgram(
        {"START:", " 0  1  20", "RAMP 0 1 200 100", " 0  2  100"});
    QTest::newRow("a RAMP program that fills the chip")
        << testing::crlfLines(fullRamp) << QStringList{QStringLiteral("--timeline")}
        << QStringLiteral("  133,1 ms  255, 0, 2, 100")
        << QStringLiteral("%1: la puce s'arrête : la puce dépasse la fin du programme et exécute "
                          "la routine des rampes : la suite est imprévisible")
               .arg(fullRamp.size());
    // 100,000 pending CALLs of the innermost line, each with its frame, before any comes back.
    testing::NestedProcedures states;
    states.depth = 5;
    states.callsPerLevel = 11;
    states.gotoInside = true;
    states.innermost = QStringLiteral(" 0  1  100");
    QTest::newRow("the chip's analysis gives up")
        << testing::nestedProcedures(states)
        << QStringList{QStringLiteral("--timeline"), QStringLiteral("--compare"),
                       QStringLiteral("-d"), QStringLiteral("2000")}
        << QStringLiteral("Les 99999 trames sont les mêmes sur le PC et sur la puce.")
        << QStringLiteral("67: note : analyse arrêtée après 100\u202F000 états (ligne et CALL en "
                          "attente) sans retour au même, à 1\u202F646,4 s de marche de la puce : "
                          "la suite n'est pas prévue");
}

void TestCompileCli::timelineEnds()
{
    QFETCH(QString, text);
    QFETCH(QStringList, options);
    QFETCH(QString, lastOut);
    QFETCH(QString, err);
    const QString program = m_dir.filePath(QStringLiteral("fin-de-puce.aut"));
    QVERIFY(testing::writeBytes(program, text.toLatin1()));
    const Run run = compileTool(QStringList{program} + options);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts).last(), lastOut);
    QCOMPARE(run.err, program + u':' + err + u'\n');
}

// With a settings file that limits a servo, the image writes the limit for each servo line past
// it, --check says so once a line and once that the image carries the file's limits, and the
// PC and the chip send the same frames.
void TestCompileCli::imageHoldsToTheLimits()
{
    // Servo 5 goes above its maximum, below its minimum and between the two; servo 6 has no limits
    // and keeps its 255. The second program has the limited positions written out, 230 for 255 and
    // 20 for 10, and is otherwise the same.
    const QString program = m_dir.filePath(QStringLiteral("limites.aut"));
    QVERIFY(testing::writeBytes(program, "START:\r\n 0  5  255\r\nDELAYMS 50\r\n 0  5  10\r\n"
                                         "DELAYMS 50\r\n 0  5  100\r\n 0  6  255\r\n"
                                         "GOTO START\r\nEND\r\n"));
    const QString asWritten = m_dir.filePath(QStringLiteral("ecrit.aut"));
    QVERIFY(testing::writeBytes(asWritten, "START:\r\n 0  5  230\r\nDELAYMS 50\r\n 0  5  20\r\n"
                                           "DELAYMS 50\r\n 0  5  100\r\n 0  6  255\r\n"
                                           "GOTO START\r\nEND\r\n"));
    const QString settings = m_dir.filePath(QStringLiteral("limites.ini"));
    // Minimum 20, maximum 230 and an empty name for card 0, servo 5; the last comma closes the
    // second field.
    QVERIFY(testing::writeBytes(settings, "[servos]\r\nc0s5=20,230,\r\n"));
    const QStringList withSettings{QStringLiteral("--settings"), settings};
    const QStringList toOut{QStringLiteral("-o"), QStringLiteral("-")};

    const Run limited = compileTool(QStringList{program} + toOut + withSettings);
    QCOMPARE(limited.exitCode, 0);
    // --no-settings keeps any settings file out of this run, so the reference image depends on the
    // program's text alone.
    const Run written =
        compileTool(QStringList{asWritten, QStringLiteral("--no-settings")} + toOut);
    QCOMPARE(written.exitCode, 0);
    // Equal images mean that the limit is compiled in as if the user had written it; the chip has
    // no settings file to consult.
    QCOMPARE(limited.out, written.out);
    const Run ignored = compileTool(QStringList{program, QStringLiteral("--no-settings")} + toOut);
    // Needed before the comparison that follows: an empty output from a failed run would differ
    // from the limited image too and pass for a success.
    QVERIFY(!ignored.out.isEmpty());
    QVERIFY(ignored.out != limited.out);

    const Run check = compileTool(QStringList{program, QStringLiteral("--check")} + withSettings);
    QStringList warnings;
    for (const QString& line : QString::fromUtf8(check.out).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.contains(QStringLiteral(": avertissement : ")))
            warnings << line;
    }
    QCOMPARE(warnings,
             (QStringList{program + QStringLiteral(":2: avertissement : position 255 au-dessus du "
                                                   "maximum 230 de la carte 0, servo 5 : RUN et "
                                                   "la puce envoient 230"),
                          program +
                              QStringLiteral(":2: avertissement : l'image porte les limites "
                                             "des servos de ") +
                              settings +
                              QStringLiteral(" : carte 0, servo 5 de 20 à 230 ; sans ce fichier "
                                             "(ailleurs, ou movaldo-compile --no-settings), la "
                                             "puce enverrait les positions du programme"),
                          program + QStringLiteral(":4: avertissement : position 10 au-dessous du "
                                                   "minimum 20 de la carte 0, servo 5 : RUN et la "
                                                   "puce envoient 20")}));
    // Writing the image says it once too; without the file, nothing is said.
    QCOMPARE(limited.err.count(QStringLiteral("l'image porte les limites")), 1);
    // The program's own file name contains this word, so a report of any kind that names the
    // program would fail here as well.
    QVERIFY(!ignored.err.contains(QStringLiteral("limites")));

    const Run both =
        compileTool(QStringList{program, QStringLiteral("--timeline"), QStringLiteral("--compare"),
                                QStringLiteral("-d"), QStringLiteral("1")} +
                    withSettings);
    QCOMPARE(both.exitCode, 0);
    // Looks at the end of the closing sentence and leaves the number of frames open; what matters
    // is that the PC and the chip apply the same limits.
    const QStringList rows = QString::fromUtf8(both.out).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(
        rows.last().endsWith(QStringLiteral("trames sont les mêmes sur le PC et sur la puce.")),
        both.out.constData());
}

// A limit of the settings file that is not valid is a warning of --check naming the file and
// the key; a valid field beside it still holds, on the PC and in the image alike.
void TestCompileCli::malformedLimitsAreSaid_data()
{
    QTest::addColumn<QByteArray>("entry"); // the servo's line in [servos]
    QTest::addColumn<QString>("why");
    QTest::addColumn<QString>("held"); // what the checks then say of " 0  0  250" or " 0  0  5"
    QTest::newRow("minimum above maximum")
        << QByteArray("c0s0=200,100,\xc5\x93il")
        << "le minimum 200 dépasse le maximum 100 : le servo est tenu de 100 à 200"
        << "position 250 au-dessus du maximum 200";
    QTest::newRow("minimum below 4")
        << QByteArray("c0s0=3,100,\xc5\x93il")
        << "le minimum « 3 » n'est pas un nombre de 4 à 255 : pas de minimum"
        << "position 250 au-dessus du maximum 100";
    QTest::newRow("maximum above 255")
        << QByteArray("c0s0=10,256,\xc5\x93il")
        << "le maximum « 256 » n'est pas un nombre de 4 à 255 : pas de maximum"
        << "position 5 au-dessous du minimum 10";
    QTest::newRow("negative") << QByteArray("c0s0=-1,200,x")
                              << "le minimum « -1 » n'est pas un nombre de 4 à 255 : pas de minimum"
                              << "position 250 au-dessus du maximum 200";
    QTest::newRow("hexadecimal")
        << QByteArray("c0s0=0x10,200,x")
        << "le minimum « 0x10 » n'est pas un nombre de 4 à 255 : pas de minimum"
        << "position 250 au-dessus du maximum 200";
    QTest::newRow("exponent")
        << QByteArray("c0s0=20,1e2,x")
        << "le maximum « 1e2 » n'est pas un nombre de 4 à 255 : pas de maximum"
        << "position 5 au-dessous du minimum 20";
}

void TestCompileCli::malformedLimitsAreSaid()
{
    QFETCH(QByteArray, entry);
    QFETCH(QString, why);
    QFETCH(QString, held);
    const QString program = m_dir.filePath(QStringLiteral("mal.aut"));
    QVERIFY(testing::writeBytes(program, "START:\r\n 0  0  250\r\n 0  0  5\r\nEND\r\n"));
    const QString settings = m_dir.filePath(QStringLiteral("mal.ini"));
    QVERIFY(testing::writeBytes(settings, "[servos]\r\n" + entry + "\r\n"));
    const Run check =
        compileTool({program, QStringLiteral("--check"), QStringLiteral("--settings"), settings});
    QCOMPARE(check.exitCode, 1);
    const QString out = QString::fromUtf8(check.out);
    QVERIFY2(out.contains(program +
                          QStringLiteral(":1: avertissement : « c0s0 » dans [servos] de ") +
                          settings + QStringLiteral(" : ") + why + u'\n'),
             qPrintable(out));
    QVERIFY2(out.contains(held), qPrintable(out));
    // Writing the image says it on standard error.
    const Run image = compileTool({program, QStringLiteral("-o"), QStringLiteral("-"),
                                   QStringLiteral("--settings"), settings});
    QVERIFY2(image.err.contains(why), qPrintable(image.err));
}

// A settings file too large to read is no file without limits: --check and the image stop.
void TestCompileCli::settingsTooLargeStopTheTool()
{
    const QString program = m_dir.filePath(QStringLiteral("grand.aut"));
    QVERIFY(testing::writeBytes(program, "START:\r\n 0  0  250\r\nEND\r\n"));
    const QString settings = m_dir.filePath(QStringLiteral("grand.ini"));
    QVERIFY(testing::writeBytes(settings, "[servos]\r\nc0s0=20,100,x\r\n" +
                                              QByteArray(5 * 1024 * 1024, '\n')));
    for (const QStringList& what : {QStringList{QStringLiteral("--check")},
                                    QStringList{QStringLiteral("-o"), QStringLiteral("-")}}) {
        const Run r =
            compileTool(QStringList{program, QStringLiteral("--settings"), settings} + what);
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
        QCOMPARE(r.err, QStringLiteral("movaldo-compile : le fichier de réglages ") + settings +
                            QStringLiteral(" fait plus de 4 Mo : ni les noms ni les limites des "
                                           "servos n'en sont lus (--no-settings pour s'en "
                                           "passer)\n"));
    }
}

// RAMP programs as movaldo-run --simulate and movaldo-compile --timeline play them: the same
// frames in the same order, and each group as long on both, from its first frame to the first
// frame of what follows it.
void TestCompileCli::rampsPlayTheSameOnThePcAndTheChip_data()
{
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<QList<int>>("groups"); // each group's first frame (from 0) and its frames
    QTest::newRow("up and down") << QByteArray(
                                        "START:\r\n 0  1  50\r\nRAMP 0 1 200 300\r\n 0  2  10\r\n"
                                        "RAMP 0 1 50 300\r\n 0  2  10\r\nDELAYSEC 60\r\n")
                                 << "0.7" << QList<int>{1, 18, 20, 18};
    QTest::newRow("a distance smaller than n")
        << QByteArray("START:\r\n 0  1  100\r\nRAMP 0 1 103 1000\r\n 0  2  10\r\n"
                      "DELAYSEC 60\r\n")
        << "1.1" << QList<int>{1, 60};
    QTest::newRow("t shorter than one step, alone and in a group of 2")
        << QByteArray("START:\r\n 0  1  100\r\nRAMP 0 1 200 5\r\n 0  3  10\r\n"
                      "RAMP 0 1 60 10\r\nRAMP 0 2 20 20\r\n 0  3  10\r\nDELAYSEC 60\r\n")
        << "0.2" << QList<int>{1, 1, 3, 2};
    QTest::newRow("a group of 2") << QByteArray(
                                         "START:\r\n 0  1  100\r\n 0  2  50\r\nRAMP 0 1 150 500\r\n"
                                         "RAMP 0 2 20 250\r\n 0  3  10\r\nDELAYSEC 60\r\n")
                                  << "0.6" << QList<int>{2, 30};
    QTest::newRow("a group of 4, one start unknown")
        << QByteArray("START:\r\n 0  0  10\r\n 0  1  250\r\n 0  2  128\r\n"
                      "RAMP 0 0 250 800\r\nRAMP 0 1 10 800\r\nRAMP 0 2 130 200\r\n"
                      "RAMP 1 7 90 100\r\n 0  3  10\r\nDELAYSEC 60\r\n")
        << "0.9" << QList<int>{3, 48};
    // Never sent, then last sent 0: the target at every step.
    QTest::newRow("unknown starts")
        << QByteArray("START:\r\nRAMP 0 1 200 200\r\n 0  2  0\r\nRAMP 0 2 100 100\r\n"
                      " 0  3  10\r\nDELAYSEC 60\r\n")
        << "0.4" << QList<int>{0, 12, 13, 6};
    // Four pending CALLs: with the group's own four levels, the chip's whole stack.
    QTest::newRow("inside four CALLs")
        << QByteArray("START:\r\n 0  1  100\r\nCALL P1\r\n 0  2  10\r\nGOTO START\r\n"
                      "P1:\r\nCALL P2\r\nRETURN\r\nP2:\r\nCALL P3\r\nRETURN\r\nP3:\r\n"
                      "CALL P4\r\nRETURN\r\nP4:\r\nRAMP 0 1 200 200\r\nRAMP 0 3 20 200\r\n"
                      "RETURN\r\n")
        << "0.5" << QList<int>{1, 12, 15, 12};
    // The first pass starts from 100, the later ones from 50, where the pass before left it.
    QTest::newRow("a loop whose passes start elsewhere")
        << QByteArray("START:\r\n 0  1  100\r\nLOOP:\r\nRAMP 0 1 200 300\r\n 0  2  10\r\n"
                      "RAMP 0 1 50 200\r\n 0  2  20\r\nGOTO LOOP\r\n")
        << "1.5" << QList<int>{1, 18, 20, 12, 33, 18, 52, 12, 65, 18};
    // One servo's lines follow each other, each move from the one before's target.
    QTest::newRow("a nodding head")
        << QByteArray("START:\r\n 2  4  100\r\nRAMP 2 4 160 300\r\nRAMP 2 4 80 450\r\n"
                      "RAMP 2 4 120 200\r\n 0  3  10\r\nDELAYSEC 60\r\n")
        << "1.1" << QList<int>{1, 18, 19, 27, 46, 12};
    QTest::newRow("256 steps, then 300 in a group of 2")
        << QByteArray("START:\r\n 0  1  10\r\n 0  2  250\r\nRAMP 0 1 250 4259\r\n"
                      " 0  3  10\r\nRAMP 0 1 10 10000\r\nRAMP 0 2 200 10000\r\n 0  3  20\r\n"
                      "DELAYSEC 60\r\n")
        << "14.4" << QList<int>{2, 256, 259, 600};
    // Chains: one servo's RAMP lines one after the other, read from a table on the chip.
    QTest::newRow("a chain of three lines")
        << QByteArray("START:\r\n 0  1  100\r\nRAMP 0 1 200 100\r\nRAMP 0 1 50 200\r\n"
                      "RAMP 0 1 120 50\r\n 0  2  10\r\nDELAYSEC 60\r\n")
        << "0.4" << QList<int>{1, 6, 7, 12, 19, 3};
    QTest::newRow("a chain in a loop whose passes start elsewhere")
        << QByteArray("START:\r\n 0  1  100\r\nLOOP:\r\nRAMP 0 1 200 300\r\n"
                      "RAMP 0 1 50 200\r\n 0  2  10\r\nGOTO LOOP\r\n")
        << "1.1" << QList<int>{1, 18, 19, 12, 32, 18, 50, 12};
    QTest::newRow("a line of more than 255 steps inside a chain")
        << QByteArray("START:\r\n 0  1  10\r\nRAMP 0 1 200 100\r\nRAMP 0 1 250 4300\r\n"
                      "RAMP 0 1 20 100\r\nRAMP 0 1 90 50\r\n 0  3  10\r\nDELAYSEC 60\r\n")
        << "4.7" << QList<int>{1, 6, 7, 258, 265, 6, 271, 3};
    QTest::newRow("a chain inside four CALLs")
        << QByteArray("START:\r\n 0  1  100\r\nCALL P1\r\n 0  2  10\r\nGOTO START\r\n"
                      "P1:\r\nCALL P2\r\nRETURN\r\nP2:\r\nCALL P3\r\nRETURN\r\nP3:\r\n"
                      "CALL P4\r\nRETURN\r\nP4:\r\nRAMP 0 1 200 200\r\nRAMP 0 1 20 200\r\n"
                      "RETURN\r\n")
        << "0.5" << QList<int>{1, 12, 13, 12};
}

// Plays one program with both tools, checks that the frames agree, then measures each group on
// each side as a difference between two printed times, so a different start time on the PC and on
// the chip does not count.
void TestCompileCli::rampsPlayTheSameOnThePcAndTheChip()
{
    QFETCH(QByteArray, program);
    QFETCH(QString, seconds);
    QFETCH(QList<int>, groups);
    const QString name = m_dir.filePath(QStringLiteral("rampes.aut"));
    // Each row overwrites the same file; the runs of the row before have ended by then, as
    // compileTool waits for them.
    QVERIFY(testing::writeBytes(name, program));
    const QStringList during{QStringLiteral("-d"), seconds};
    const Run pc =
        compileTool(QStringList{name, QStringLiteral("--simulate"), QStringLiteral("-n")} + during,
                    QString(), QStringLiteral(MOVALDO_RUN_CLI));
    const Run chip = compileTool(QStringList{name, QStringLiteral("--timeline")} + during);
    // A failed run is reported here with what the tool said, before its output is taken apart as
    // frames.
    QVERIFY2(pc.exitCode == 0, qPrintable(pc.err));
    QVERIFY2(chip.exitCode == 0, qPrintable(chip.err));
    const PrintedFrames onPc = printedFrames(pc.out);
    const PrintedFrames onChip = printedFrames(chip.out);
    // Each group and the frame after it, on both.
    const qsizetype needed = groups[groups.size() - 2] + groups.last() + 1;
    // The loop below reads the time of the frame after the last group. For {1, 18, 20, 18} that is
    // index 38, so 20 + 18 + 1 = 39 frames are needed. If a row fails here, its "seconds" may be
    // too short for its groups.
    QVERIFY2(onPc.bytes.size() >= needed, pc.out.constData());
    QVERIFY2(onChip.bytes.size() >= needed, chip.out.constData());
    // One side may fit another frame or so into the same duration, so the comparison covers the
    // length both have. The sizes checked above make sure that this still includes each group.
    const qsizetype both = std::min(onPc.bytes.size(), onChip.bytes.size());
    QCOMPARE(onChip.bytes.mid(0, both), onPc.bytes.mid(0, both));
    // Steps by 2 over the pairs, so the list must hold an even number of values.
    for (qsizetype g = 0; g < groups.size(); g += 2) {
        const qsizetype first = groups[g];
        const qsizetype next = first + groups[g + 1];
        // From the group's first frame to the first frame after it, which includes the wait
        // following the last step, not just the time between the group's own frames.
        const double pcMs = onPc.ms[next] - onPc.ms[first];
        const double chipMs = onChip.ms[next] - onChip.ms[first];
        // Within 1 %, give or take the tenth of a ms each printed time is rounded to.
        QVERIFY2(std::abs(chipMs - pcMs) <= pcMs / 100 + 0.2,
                 qPrintable(QStringLiteral("group at frame %1: %2 ms on the PC, %3 ms on the chip")
                                .arg(first + 1)
                                .arg(pcMs)
                                .arg(chipMs)));
    }
}

// Runs the tests with a QCoreApplication, without a display: they start processes and read files,
// and show no window.
QTEST_GUILESS_MAIN(TestCompileCli)
#include "tst_compilecli.moc"
