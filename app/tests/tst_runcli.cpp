// SPDX-License-Identifier: GPL-3.0-or-later
// movaldo-run on a real pseudo-terminal: the frames it prints are the frames on the line;
// --duration and Ctrl-C stop it like STOP; errors go to stderr with exit status 1.
#include "checks/programchecks.h"
#include "cli/inputoption.h"
#include "cli/terminaltext.h"
#include "runner/runmessages.h"
#include "storage/servosettings.h"
#include "testing/pacedreader.h"
#include "testing/pseudoterminal.h"
#include "testing/testhelpers.h"

#include <optional>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace movaldo;

namespace {

struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

QString writeProgram(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString name = dir.filePath("programme.aut");
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return name;
}

// The frames of the output lines "    0,4 ms  255, 2, 5, 200", as bytes; their times in ms.
QByteArray printedFrames(const QString& out, QList<double>* times = nullptr)
{
    static const QRegularExpression line(
        QStringLiteral("^ *(\\d+,\\d) ms  255, (\\d+), (\\d+), (\\d+)$"));
    QByteArray bytes;
    for (const QString& l : out.split(u'\n', Qt::SkipEmptyParts)) {
        const auto m = line.match(l);
        if (!m.hasMatch())
            return "unexpected line: " + l.toUtf8();
        if (times)
            *times << m.captured(1).replace(u',', u'.').toDouble();
        bytes.append(char(0xFF));
        for (int i = 2; i <= 4; ++i)
            bytes.append(char(m.captured(i).toInt()));
    }
    return bytes;
}

// What movaldo-run says of the program on stderr before it starts: the checks, one a line.
QString checksText(const QString& name, const QByteArray& program, bool beep,
                   std::optional<qint64> pauseMs = std::nullopt,
                   std::vector<movaldo::runner::PinChange> inputs = {})
{
    movaldo::checks::CheckOptions options;
    options.inputs = std::move(inputs);
    options.startBeep = beep;
    options.delayExec = pauseMs.has_value();
    options.pauseText = QString::number(pauseMs.value_or(0));
    options.programFile = name;
    options.homeFolder = QDir::homePath();
    QString text;
    for (const auto& d : movaldo::checks::checkProgram(QString::fromLatin1(program), options))
        text += movaldo::cli::shownLine(movaldo::checks::reportLine(name, d)) + u'\n';
    return text;
}

// What a run on a port says last, once its queue is empty.
QString handedText(qsizetype frames, const QString& device)
{
    return frames == 1
               ? QStringLiteral("1 trame remise au port %1 ; la ligne ne dit pas si elle a été "
                                "lue.\n")
                     .arg(device)
               : QStringLiteral("%1 trames remises au port %2 ; la ligne ne dit pas si elles ont "
                                "été lues.\n")
                     .arg(frames)
                     .arg(device);
}

} // namespace

class TestRunCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void printedFramesAreTheFramesOnTheLine();
    void pauseAfterEachLine();
    void ctrlCStopsLikeStop();
    void errors_data();
    void errors();
    void helpIsFrench();
    void version();
    void programOnStandardInput();
    void durationCutsAWait_data();
    void durationCutsAWait();
    void sigtermEndsAtOnce();
    void secondCtrlCEndsAtOnce();
    void queuedFramesLeaveBeforeExit();
    void undeliveredFramesAreReported();
    void saturatedRunOnA2400BaudReader();
    void unreadLineIsNotTakenForDelivery();
    void lineThatTakesNothingIsStuck();
    void blockedPortWithWaitsOfItsOwn_data();
    void blockedPortWithWaitsOfItsOwn();
    void outputThatCannotBeWritten_data();
    void outputThatCannotBeWritten();
    void simulatedCardAsPort();
    void simulatedCardWithoutPort();
    void checksBeforeTheRun();
    void simulate_data();
    void simulate();
    void simulateTenMinuteShow();
    void servoNamesAfterTheFrames_data();
    void servoNamesAfterTheFrames();
    void holdsToTheWindowsLimits();
    void settingsThatCannotBeTakenAsWritten_data();
    void settingsThatCannotBeTakenAsWritten();
    void noSoundStaysSilent_data();
    void noSoundStaysSilent();

private:
    Result runTool(const QStringList& args, testing::PseudoTerminal* pty = nullptr,
                   QByteArray* line = nullptr);
};

Result TestRunCli::runTool(const QStringList& args, testing::PseudoTerminal* pty, QByteArray* line)
{
    // The line is read all the while, so that the tool's send buffer never fills.
    const testing::ToolRun run =
        testing::runTool(QStringLiteral(MOVALDO_RUN), args, line ? pty : nullptr, line);
    return {run.exitCode, QString::fromLocal8Bit(run.out), run.err};
}

// Suspends the output of the pseudo-terminal: the tool's writes stay queued in its port, as
// on a line slower than the program, until resume().
class HeldLine {
public:
    explicit HeldLine(const QString& device)
        : m_fd(::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC))
    {
        if (m_fd >= 0)
            ::tcflow(m_fd, TCOOFF);
    }
    ~HeldLine()
    {
        resume();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isHeld() const { return m_fd >= 0; }
    void resume()
    {
        if (m_fd >= 0)
            ::tcflow(m_fd, TCOON);
    }

private:
    int m_fd = -1;
};

// Lone LFs are read as CR LF, as Load does; the frames keep their order, byte for byte,
// position 2 raised to 4 on the line and in the print alike.
void TestRunCli::printedFramesAreTheFramesOnTheLine()
{
    QTemporaryDir dir;
    const QString program =
        writeProgram(dir, "START:\n 2  5  200\nDELAYMS 40\n 7  7  255\n 0  3  2\nGOTO START\n");
    testing::PseudoTerminal pty;
    QByteArray line;
    const Result r = runTool(
        {program, "--port", pty.deviceName(), "--duration", "0.5", "--no-beep"}, &pty, &line);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QByteArray printed = printedFrames(r.out);
    QVERIFY2(printed.size() >= 24, printed.constData());
    QCOMPARE(line, printed);
    QCOMPARE(printed.left(12), QByteArray("\xFF\x02\x05\xC8\xFF\x07\x07\xFF\xFF\x00\x03\x04", 12));
}

void TestRunCli::pauseAfterEachLine()
{
    QTemporaryDir dir;
    const QString program = writeProgram(dir, " 1  1  100\r\n");
    testing::PseudoTerminal pty;
    QByteArray line;
    const Result r = runTool(
        {program, "--port", pty.deviceName(), "--pause", "120", "--duration=0.6"}, &pty, &line);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QList<double> times;
    QCOMPARE(printedFrames(r.out, &times), line);
    QVERIFY(times.size() >= 2);
    for (qsizetype i = 1; i < times.size(); ++i)
        QVERIFY2(times[i] - times[i - 1] >= 119.9, qPrintable(r.out));
}

// Ctrl-C during a wait: the wait runs out, the line after it never runs, exit status 0.
void TestRunCli::ctrlCStopsLikeStop()
{
    QTemporaryDir dir;
    const QString program = writeProgram(dir, " 1  2  50\r\nDELAYMS 700\r\n 1  2  60\r\n");
    testing::PseudoTerminal pty;
    QProcess tool;
    QElapsedTimer clock;
    clock.start();
    tool.start(QStringLiteral(MOVALDO_RUN), {program, "--port", pty.deviceName()});
    QVERIFY(tool.waitForStarted(10000));
    QCOMPARE(pty.read(4, 10000), QByteArray("\xFF\x01\x02\x32", 4));
    const qint64 firstFrame = clock.elapsed();
    ::kill(pid_t(tool.processId()), SIGINT);
    QVERIFY(tool.waitForFinished(20000));
    QVERIFY2(clock.elapsed() - firstFrame >= 600, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 0);
    QCOMPARE(pty.read(1, 200), QByteArray());
    QCOMPARE(QString::fromLatin1(tool.readAllStandardOutput()).count(u'\n'), 1);
}

void TestRunCli::errors_data()
{
    QTest::addColumn<QByteArray>("program"); // empty: no file at all
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("exitCode"); // 1: the run failed; 2: the command line is wrong
    QTest::newRow("Stack crash") << QByteArray("START:\r\nRETURN\r\n") << QStringList{}
                                 << "Erreur : Stack crash" << 1;
    QTest::newRow("servo line outside 0-255")
        << QByteArray(" 2  5  300\r\n") << QStringList{} << "Ligne 1 «  2  5  300 »" << 1;
    QTest::newRow("no LF") << QByteArray("START:") << QStringList{} << "Rien à exécuter" << 1;
    QTest::newRow("missing file") << QByteArray() << QStringList{} << "fichier inconnu" << 1;
    QTest::newRow("missing port") << QByteArray("END\r\n")
                                  << QStringList{"--port", "/dev/movaldo-no-such-port"}
                                  << "introuvable" << 1;
    QTest::newRow("not a serial port")
        << QByteArray("END\r\n") << QStringList{"--port", "/dev/null"}
        << "Erreur : Port /dev/null inutilisable (ce n'est pas un port série) : les trames "
           "n'atteignent pas la ligne."
        << 1;
    // The checks put a pause refused after the last line on that line, not one past the end.
    QTest::newRow("pause too long")
        << QByteArray("START:\r\nGOTO START\r\n") << QStringList{"--pause", "9999999999"}
        << ".aut:2: erreur : RUN s'arrête : Pause après chaque ligne « 9999999999 »" << 1;
    QTest::newRow("bad pause") << QByteArray("END\r\n") << QStringList{"--pause", "abc"}
                               << "--pause attend" << 2;
    QTest::newRow("unknown option")
        << QByteArray("END\r\n") << QStringList{"--vite"} << "option inconnue « --vite »" << 2;
    QTest::newRow("no port option")
        << QByteArray("END\r\n") << QStringList{"--no-port"} << "option inconnue" << 2;
    QTest::newRow("value for a flag") << QByteArray("END\r\n") << QStringList{"--no-beep=1"}
                                      << "movaldo-run : l'option --no-beep ne prend pas" << 2;
    // Program text reaches the terminal with its control characters made visible.
    QTest::newRow("escape sequence in a refused line")
        << QByteArray(" 2  5  300\x1b]0;pris\x07\x1b[2J\r\n") << QStringList{}
        << "Ligne 1 «  2  5  300\\x1b]0;pris\\x07\\x1b[2J »" << 1;
}

void TestRunCli::errors()
{
    QFETCH(QByteArray, program);
    QFETCH(QStringList, options);
    QFETCH(QString, message);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    const QString name =
        program.isEmpty() ? dir.filePath("absent.aut") : writeProgram(dir, program);
    testing::PseudoTerminal pty;
    QStringList args{name};
    if (!options.contains("--port"))
        args << "--port" << pty.deviceName();
    args << options << "--no-beep";
    const Result r = runTool(args);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY2(!r.err.contains(u'\x1b'), qPrintable(r.err));
    QCOMPARE(r.out, QString());
    QCOMPARE(pty.read(1, 100), QByteArray());
}

void TestRunCli::helpIsFrench()
{
    const Result r = runTool({"--help"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.startsWith("Utilisation : movaldo-run PROGRAMME [--port PÉRIPHÉRIQUE]"));
    for (const char* option : {"--pause MS", "--no-beep", "--duration SECONDES", "Ctrl-C"})
        QVERIFY2(r.out.contains(QString::fromUtf8(option)), option);
    QCOMPARE(r.err, QString());
}

void TestRunCli::version()
{
    for (const char* option : {"--version", "-v"}) {
        const Result r = runTool({option});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.startsWith("movaldo-run 1.") && r.out.endsWith(u'\n'), qPrintable(r.out));
        QCOMPARE(r.err, QString());
    }
}

// "-" reads the program from standard input, lone LFs made CR LF as for a file.
void TestRunCli::programOnStandardInput()
{
    testing::PseudoTerminal pty;
    QProcess tool;
    tool.start(QStringLiteral(MOVALDO_RUN), {"-", "-p", pty.deviceName(), "-n", "-d", "0.3"});
    QVERIFY(tool.waitForStarted(10000));
    tool.write("START:\n 3  4  120\nDELAYMS 1000\n");
    QVERIFY(tool.waitForBytesWritten(10000));
    tool.closeWriteChannel();
    QCOMPARE(pty.read(4, 10000), QByteArray("\xFF\x03\x04\x78", 4));
    QVERIFY(tool.waitForFinished(20000));
    QCOMPARE(tool.exitCode(), 0);
    QCOMPARE(printedFrames(QString::fromLocal8Bit(tool.readAllStandardOutput())),
             QByteArray("\xFF\x03\x04\x78", 4));
}

// --duration ends the run at its time even inside a wait, the pause after a line included.
void TestRunCli::durationCutsAWait_data()
{
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<qint64>("pause"); // -1: none
    QTest::newRow("DELAYSEC 600") << QByteArray(" 1  1  100\r\nDELAYSEC 600\r\n 1  1  200\r\n")
                                  << QStringList{"--duration", "1"} << qint64(-1);
    QTest::newRow("the longest pause")
        << QByteArray(" 1  1  100\r\n 1  1  200\r\n")
        << QStringList{"--pause", "2147483647", "--duration", "0.5"} << qint64(2147483647);
}

void TestRunCli::durationCutsAWait()
{
    QFETCH(QByteArray, program);
    QFETCH(QStringList, options);
    QFETCH(qint64, pause);
    QTemporaryDir dir;
    testing::PseudoTerminal pty;
    QByteArray line;
    const QString name = writeProgram(dir, program);
    const Result r =
        runTool(QStringList{name, "-p", pty.deviceName(), "-n"} + options, &pty, &line);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The checks, said before the run, and what is known of the one frame.
    QCOMPARE(r.err, checksText(name, program, false,
                               pause < 0 ? std::nullopt : std::optional<qint64>(pause)) +
                        handedText(1, pty.deviceName()));
    QCOMPARE(line, QByteArray("\xFF\x01\x01\x64", 4));
    QCOMPARE(printedFrames(r.out), line);
}

// SIGTERM during a wait ends the run at once, with status 0 when every frame has left.
void TestRunCli::sigtermEndsAtOnce()
{
    QTemporaryDir dir;
    const QString program = writeProgram(dir, " 1  2  50\r\nDELAYSEC 600\r\n 1  2  60\r\n");
    testing::PseudoTerminal pty;
    QProcess tool;
    tool.start(QStringLiteral(MOVALDO_RUN), {program, "--port", pty.deviceName(), "-n"});
    QVERIFY(tool.waitForStarted(10000));
    QCOMPARE(pty.read(4, 10000), QByteArray("\xFF\x01\x02\x32", 4));
    ::kill(pid_t(tool.processId()), SIGTERM);
    QVERIFY(tool.waitForFinished(20000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 0);
    QCOMPARE(pty.read(1, 200), QByteArray());
    QCOMPARE(printedFrames(QString::fromLocal8Bit(tool.readAllStandardOutput())),
             QByteArray("\xFF\x01\x02\x32", 4));
}

// The first Ctrl-C is STOP and says the run ends with the wait; the second ends it at once.
void TestRunCli::secondCtrlCEndsAtOnce()
{
    QTemporaryDir dir;
    const QString program = writeProgram(dir, " 1  2  50\r\nDELAYSEC 600\r\n 1  2  60\r\n");
    testing::PseudoTerminal pty;
    QProcess tool;
    tool.start(QStringLiteral(MOVALDO_RUN), {program, "--port", pty.deviceName(), "-n"});
    QVERIFY(tool.waitForStarted(10000));
    QCOMPARE(pty.read(4, 10000), QByteArray("\xFF\x01\x02\x32", 4));
    // The frame leaves just before the wait begins; STOP in between would end the run there.
    QTest::qWait(300);
    ::kill(pid_t(tool.processId()), SIGINT);
    QString err;
    QTRY_VERIFY_WITH_TIMEOUT((err += QString::fromLocal8Bit(tool.readAllStandardError()))
                                 .contains(QStringLiteral("arrêt à la fin de l'attente (encore ")),
                             10000);
    const QRegularExpression remaining(QStringLiteral("\\(encore (\\d+) s\\)\n$"));
    QVERIFY2(remaining.match(err).captured(1).toInt() > 500, qPrintable(err));
    QVERIFY(tool.state() == QProcess::Running);
    ::kill(pid_t(tool.processId()), SIGINT);
    QVERIFY(tool.waitForFinished(20000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 130);
    QCOMPARE(pty.read(1, 200), QByteArray());
}

// Frames still queued in the port when the run ends are waited for: a line that takes them
// late still gets every printed frame, and the status is 0.
void TestRunCli::queuedFramesLeaveBeforeExit()
{
    QTemporaryDir dir;
    QByteArray text;
    for (int servo = 0; servo < 8; ++servo)
        text +=
            " 3  " + QByteArray::number(servo) + "  " + QByteArray::number(100 + servo) + "\r\n";
    text += "DELAYSEC 600\r\n";
    testing::PseudoTerminal pty;
    HeldLine held(pty.deviceName());
    QVERIFY(held.isHeld());
    QProcess tool;
    const QString name = writeProgram(dir, text);
    tool.start(QStringLiteral(MOVALDO_RUN), {name, "--port", pty.deviceName(), "-n", "-d", "0.2"});
    QVERIFY(tool.waitForStarted(10000));
    QVERIFY(!tool.waitForFinished(600)); // held past its duration: the frames are still queued
    QCOMPARE(pty.readAvailable(), QByteArray());
    held.resume();
    QByteArray line = pty.read(32, 10000);
    QVERIFY(tool.waitForFinished(20000));
    QCOMPARE(tool.exitCode(), 0);
    QCOMPARE(QString::fromLocal8Bit(tool.readAllStandardError()),
             checksText(name, text, false) + handedText(8, pty.deviceName()));
    line += pty.read(1, 200);
    QCOMPARE(line.size(), 32);
    QCOMPARE(printedFrames(QString::fromLocal8Bit(tool.readAllStandardOutput())), line);
}

// A line that never takes the frames: after the bounded wait the tool says which printed
// frames never reached it, with a non-zero status; those that left are exactly the others.
void TestRunCli::undeliveredFramesAreReported()
{
    QTemporaryDir dir;
    const QString program = writeProgram(dir, "START:\r\n 1  1  100\r\nGOTO START\r\n");
    testing::PseudoTerminal pty;
    // Output held: no byte leaves (a pseudo-terminal merely left unread swallows kilobytes,
    // more than a run paced to the line sends in seconds).
    HeldLine held(pty.deviceName());
    QVERIFY(held.isHeld());
    QProcess tool;
    tool.start(QStringLiteral(MOVALDO_RUN), {program, "--port", pty.deviceName(), "-n", "-d", "1"});
    QVERIFY(tool.waitForStarted(10000));
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(tool.readAllStandardError());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Erreur : (\\d+) trames affichées n'ont pas atteint la "
                                          "ligne, à partir de « [0-9,]+ ms  255, 1, 1, 100 »\\."))
            .match(err);
    QVERIFY2(m.hasMatch(), qPrintable(err));
    const QByteArray printed = printedFrames(QString::fromLocal8Bit(tool.readAllStandardOutput()));
    const qsizetype undelivered = m.captured(1).toInt();
    QVERIFY(undelivered > 0);
    QByteArray line;
    for (QByteArray chunk; !(chunk = pty.read(1 << 16, 300)).isEmpty();)
        line += chunk;
    QCOMPARE(line.size(), printed.size() - 4 * undelivered);
    QCOMPARE(line, printed.left(line.size()));
}

// A program that asks more than the line carries, on a reader that takes 240 bytes a second:
// told once, and every printed frame reaches the reader, the last ones after --duration.
void TestRunCli::saturatedRunOnA2400BaudReader()
{
    QTemporaryDir dir;
    // 16 bytes each 10 ms: the send buffer is full well before the end, even on a busy machine.
    const QByteArray text("START:\r\n 0  1  100\r\n 0  1  200\r\n 0  2  100\r\n 0  2  200\r\n"
                          "DELAYMS 10\r\nGOTO START\r\n");
    const QString program = writeProgram(dir, text);
    testing::PseudoTerminal pty;
    testing::PacedReader card(pty, 240);
    const Result r = runTool({program, "--port", pty.deviceName(), "-n", "-d", "3"});
    QCOMPARE(r.exitCode, 0);
    // The checks first, then the saturation, once, and the frames handed to the port.
    const QByteArray printed = printedFrames(r.out);
    const QString checks = checksText(program, text, false);
    QVERIFY2(r.err.startsWith(checks), qPrintable(r.err));
    const QString rest = r.err.mid(checks.size());
    QVERIFY2(rest.startsWith(QStringLiteral("Ligne saturée")) && rest.count(u'\n') == 2,
             qPrintable(r.err));
    QVERIFY2(rest.endsWith(u'\n' + handedText(printed.size() / 4, pty.deviceName())),
             qPrintable(r.err));
    QVERIFY(printed.size() > 4 * 100);
    QTRY_COMPARE_WITH_TIMEOUT(card.count(), qint64(printed.size()), 20000);
    QCOMPARE(card.received(), printed);
}

// A pseudo-terminal that no one reads takes kilobytes and says its queue is empty: the tool
// says the frames were handed to the port, not that they arrived. A program that never waits
// gets no figures (they would be the machine's speed), as in --simulate.
void TestRunCli::unreadLineIsNotTakenForDelivery()
{
    QTemporaryDir dir;
    const QByteArray text("START:\r\n 0  1  100\r\nGOTO START\r\n");
    const QString program = writeProgram(dir, text);
    testing::PseudoTerminal pty;
    const Result r = runTool({program, "--port", pty.deviceName(), "-n", "-d", "1.5"});
    QCOMPARE(r.exitCode, 0);
    const QByteArray printed = printedFrames(r.out);
    QVERIFY(printed.size() > 4 * 60);
    QCOMPARE(r.err, checksText(program, text, false) +
                        QStringLiteral("Ligne saturée : le programme envoie ses trames sans "
                                       "attendre, plus vite que les 240 octets par seconde de la "
                                       "ligne à 2400 bauds. Aucune trame n'est sautée : elles "
                                       "partent au rythme de la ligne.\n") +
                        handedText(printed.size() / 4, pty.deviceName()));
    // All of them wait in the pseudo-terminal, read by no one until now.
    QByteArray line;
    for (QByteArray chunk; !(chunk = pty.read(1 << 16, 300)).isEmpty();)
        line += chunk;
    QCOMPARE(line, printed);
}

// A line on which nothing leaves is « bloqué »: the run ends on it with status 1, and the
// frames that never left are told, not taken for handed.
void TestRunCli::lineThatTakesNothingIsStuck()
{
    QTemporaryDir dir;
    const QString program = writeProgram(dir, "START:\r\n 1  1  100\r\nGOTO START\r\n");
    testing::PseudoTerminal pty;
    HeldLine held(pty.deviceName());
    QVERIFY(held.isHeld());
    const Result r = runTool({program, "--port", pty.deviceName(), "-n", "-d", "60"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("Erreur : Port %1 bloqué").arg(pty.deviceName())),
             qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("n'ont pas atteint la ligne")), qPrintable(r.err));
    QVERIFY2(!r.err.contains(QStringLiteral("remises au port")), qPrintable(r.err));
}

// A port that takes nothing, under a program paced by its own waits or ramps: the port's
// message gives the terminal's way out (no Com button here), and the notice does not claim
// that the program sends without waiting.
void TestRunCli::blockedPortWithWaitsOfItsOwn_data()
{
    QTest::addColumn<QByteArray>("program");
    QTest::newRow("DELAYMS 20") << QByteArray(
        "START:\r\n 1  1  100\r\nDELAYMS 20\r\nGOTO START\r\n");
    QTest::newRow("RAMP") << QByteArray("START:\r\nRAMP 1 1 200 1000\r\nRAMP 1 2 10 1000\r\n"
                                        "GOTO START\r\n");
}

void TestRunCli::blockedPortWithWaitsOfItsOwn()
{
    QFETCH(QByteArray, program);
    QTemporaryDir dir;
    const QString name = writeProgram(dir, program);
    testing::PseudoTerminal pty;
    HeldLine held(pty.deviceName());
    QVERIFY(held.isHeld());
    const Result r = runTool({name, "--port", pty.deviceName(), "-n", "-d", "60"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("Erreur : Port %1 bloqué").arg(pty.deviceName())),
             qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("Relancez movaldo-run pour le rouvrir.")),
             qPrintable(r.err));
    QVERIFY2(!r.err.contains(QStringLiteral("bouton Com")), qPrintable(r.err));
    QVERIFY2(!r.err.contains(QStringLiteral("sans attendre")), qPrintable(r.err));
}

// Standard output that cannot be written: said in French, status 1; a run with nowhere to
// print its frames ends at the first one.
void TestRunCli::outputThatCannotBeWritten_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("onThePort");
    QTest::newRow("frames of a run") << QStringList{"-n", "-d", "60"} << true;
    // 2,000,000 s of a show in virtual time would print for hours.
    QTest::newRow("frames of --simulate") << QStringList{"-s", "-n", "-d", "2000000"} << false;
    QTest::newRow("--help") << QStringList{"--help"} << false;
    QTest::newRow("--version") << QStringList{"-v"} << false;
}

void TestRunCli::outputThatCannotBeWritten()
{
    QFETCH(QStringList, options);
    QFETCH(bool, onThePort);
    QTemporaryDir dir;
    const QByteArray text("START:\r\n 1  1  100\r\nDELAYMS 20\r\nGOTO START\r\n");
    const QString program = writeProgram(dir, text);
    testing::PseudoTerminal pty;
    QStringList args{program};
    if (onThePort)
        args << "--port" << pty.deviceName();
    QProcess tool;
    tool.setStandardInputFile(QProcess::nullDevice());
    tool.setStandardOutputFile(QStringLiteral("/dev/full"));
    tool.start(QStringLiteral(MOVALDO_RUN), args + options);
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(tool.readAllStandardError());
    const QString said = QStringLiteral("movaldo-run : la sortie standard ne peut être écrite.\n");
    QVERIFY2(err.count(said) == 1, qPrintable(err));
    // The frame that did go out is told as any other.
    QVERIFY2(err.endsWith(onThePort ? said + handedText(1, pty.deviceName()) : said),
             qPrintable(err));
    QCOMPARE(pty.read(1 << 16, 300), onThePort ? QByteArray("\xFF\x01\x01\x64", 4) : QByteArray());
}

// "--port simulation": the simulated card takes the frames at the pace of a real line; the
// run waits for it to take the last ones before it exits.
void TestRunCli::simulatedCardAsPort()
{
    QTemporaryDir dir;
    const QByteArray text("START:\r\n 2  5  200\r\n 2  6  2\r\n 7  0  0\r\nDELAYSEC 600\r\n");
    const QString program = writeProgram(dir, text);
    const Result r = runTool({program, "--port", "simulation", "-n", "-d", "0.01"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, checksText(program, text, false));
    QCOMPARE(printedFrames(r.out),
             QByteArray("\xFF\x02\x05\xC8\xFF\x02\x06\x04\xFF\x07\x00\x00", 12));
}

// Without --port the simulated card takes the frames at a line's pace, and stderr says so
// after the checks.
void TestRunCli::simulatedCardWithoutPort()
{
    QTemporaryDir dir;
    const QByteArray text("START:\r\n 2  5  200\r\n 7  0  0\r\nDELAYSEC 600\r\n");
    const QString program = writeProgram(dir, text);
    QElapsedTimer clock;
    clock.start();
    const Result r = runTool({program, "-n", "-d", "0.2"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, checksText(program, text, false) +
                        QStringLiteral("Sans --port : le programme joue sur la carte simulée, au "
                                       "rythme d'une ligne à 2400 bauds (--port PÉRIPHÉRIQUE pour "
                                       "une vraie carte).\n"));
    QCOMPARE(printedFrames(r.out), QByteArray("\xFF\x02\x05\xC8\xFF\x07\x00\x00", 8));
    // Not virtual time: the duration was waited for.
    QVERIFY2(clock.elapsed() >= 200, qPrintable(QString::number(clock.elapsed())));
}

// The checks on stderr first, as PROGRAM:LINE: severity : message; the run goes on as RUN.
void TestRunCli::checksBeforeTheRun()
{
    QTemporaryDir dir;
    const QByteArray text("START:\r\ndelayms 100\r\n 0  1  2\r\nGOTO START\r\n");
    const QString program = writeProgram(dir, text);
    const Result r = runTool({program, "--port", "simulation", "-n", "-d", "0.05"});
    QCOMPARE(r.exitCode, 0);
    const QStringList said = r.err.split(u'\n', Qt::SkipEmptyParts);
    QVERIFY(said.size() >= 2);
    // The words of the Compile list and of movaldo-compile --check.
    QCOMPARE(said[0],
             program + QStringLiteral(":2: erreur : fonction inconnu : \"delayms 100\" ; "
                                      "« delayms » n'est pas DELAYMS (les mots du langage "
                                      "s'écrivent en majuscules) : RUN passe la ligne sans "
                                      "rien faire"));
    QCOMPARE(said[1], program + QStringLiteral(":3: avertissement : position 2 : le PC envoie 4, "
                                               "la puce envoie 2"));
    QVERIFY(printedFrames(r.out).startsWith(QByteArray("\xFF\x00\x01\x04", 4)));
}

// --simulate: the frames in virtual time, each with the time it reaches the card; frames
// written together reach it one line time (16,67 ms) apart.
void TestRunCli::simulate_data()
{
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("a wait between frames")
        << QByteArray(
               "START:\r\n 2  5  200\r\nDELAYMS 40\r\n 7  7  255\r\n 0  3  2\r\nGOTO START\r\n")
        << QStringList{"-n", "--duration", "0.1"}
        << "   16,7 ms  255, 2, 5, 200\n"
           "   56,7 ms  255, 7, 7, 255\n"
           "   73,3 ms  255, 0, 3, 4\n"
           "   90,0 ms  255, 2, 5, 200\n"
           "  106,7 ms  255, 7, 7, 255\n"
           "  123,3 ms  255, 0, 3, 4\n"
           "  140,0 ms  255, 2, 5, 200\n"
        << QString() << 0;
    QTest::newRow("the beep and the pause take their time")
        << QByteArray("START:\r\n 1  1  100\r\nDELAYSEC 1\r\n")
        << QStringList{"--pause", "200", "--duration", "2.5"}
        << "  116,7 ms  255, 1, 1, 100\n"
           " 1616,7 ms  255, 1, 1, 100\n"
        << QString() << 0;
    QTest::newRow("frames queued behind a wait that ends the run")
        << QByteArray(" 0  0  10\r\n 0  1  11\r\n 0  2  12\r\nDELAYSEC 600\r\n")
        << QStringList{"-n", "-d", "0.001"}
        << "   16,7 ms  255, 0, 0, 10\n"
           "   33,3 ms  255, 0, 1, 11\n"
           "   50,0 ms  255, 0, 2, 12\n"
        << QString() << 0;
    // 128 frames fill the send buffer (2.13 s of line) at once; the next ones wait for room,
    // one each 16.7 ms in the 0.2 s; all leave back to back.
    QString paced;
    for (int i = 1; i <= 128 + 11; ++i)
        paced +=
            QStringLiteral("%1 ms  255, 1, 1, %2\n")
                .arg(QString::number(i * 1000.0 / 60, 'f', 1).replace(u'.', u',').rightJustified(7))
                .arg(i % 2 ? 100 : 200);
    QTest::newRow("more than the line carries: paced, and told")
        << QByteArray("START:\r\n 1  1  100\r\n 1  1  200\r\nGOTO START\r\n")
        << QStringList{"-n", "-d", "0.2"} << paced << "Ligne saturée" << 0;
    // Steps of 33.3 ms (k = 2, t = 100, n = 3) from the group's start; the line queues what
    // the servo lines and the first step write at once.
    QTest::newRow("a group of two ramps")
        << QByteArray(" 0  1  100\r\n 0  2  50\r\nRAMP 0 1 150 100\r\nRAMP 0 2 20 50\r\n"
                      "DELAYSEC 600\r\n")
        << QStringList{"-n", "-d", "0.3"}
        << "   16,7 ms  255, 0, 1, 100\n"
           "   33,3 ms  255, 0, 2, 50\n"
           "   50,0 ms  255, 0, 1, 116\n"
           "   66,7 ms  255, 0, 2, 40\n"
           "   83,3 ms  255, 0, 1, 133\n"
           "  100,0 ms  255, 0, 2, 30\n"
           "  116,7 ms  255, 0, 1, 150\n"
           "  133,3 ms  255, 0, 2, 20\n"
        << QString() << 0;
    // A SON's time is when its line runs; frames written before it that reach the card later
    // come after it.
    const QByteArray sounds(" 0  0  10\r\n 0  1  11\r\nSON porte.wav\r\nDELAYMS 100\r\n"
                            "SON\r\nSON a\x1b]0;x\x07"
                            "b.wav\r\nDELAYSEC 600\r\n");
    QTest::newRow("SON lines print nothing by default") << sounds << QStringList{"-n", "-d", "1"}
                                                        << "   16,7 ms  255, 0, 0, 10\n"
                                                           "   33,3 ms  255, 0, 1, 11\n"
                                                        << QString() << 0;
    QTest::newRow("--events: each SON among the frames, its name escaped")
        << sounds << QStringList{"-n", "-d", "1", "--events"}
        << "    0,0 ms  # son : porte.wav\n"
           "   16,7 ms  255, 0, 0, 10\n"
           "   33,3 ms  255, 0, 1, 11\n"
           "  100,0 ms  # son arrêté\n"
           "  100,0 ms  # son : a\\x1b]0;x\\x07b.wav\n"
        << QString() << 0;
    // A visitor on GP3 (high at rest) at 2 s, bouncing; the sound module's trigger on GP2,
    // active low.
    const QByteArray prop("START:\r\nATTENDRE GP3 0\r\nIMPULSION GP2 0 100\r\n 0  1  100\r\n"
                          "SORTIE GP4 1\r\nATTENDRE GP3 1\r\nSORTIE GP4 0\r\nGOTO START\r\n");
    const QStringList visitor{"-n",         "-d",       "10",         "--entree",
                              "GP3=0@2000", "--entree", "GP3=1@2010", "--entree",
                              "GP3=0@2030", "--entree", "GP3=1@4000"};
    QTest::newRow("--entree: the frames alone without --events")
        << prop << visitor << " 2166,7 ms  255, 0, 1, 100\n"
        << "À 4020,0 ms, RUN attend GP3 = 0 et rien ne le change : l'aperçu s'arrête.\n"
        << 0;
    QTest::newRow("--entree --events: each output's change among the frames, then the wait")
        << prop << visitor + QStringList{"--events"}
        << " 2050,0 ms  # GP2 = 0\n"
           " 2150,0 ms  # GP2 = 1\n"
           " 2150,0 ms  # GP4 = 1\n"
           " 2166,7 ms  255, 0, 1, 100\n"
           " 4020,0 ms  # GP4 = 0\n"
           " 4020,0 ms  # attend GP3 = 0\n"
        << "À 4020,0 ms, RUN attend GP3 = 0 et rien ne le change : l'aperçu s'arrête.\n"
        << 0;
    QTest::newRow("Stack crash") << QByteArray(" 3  3  33\r\nRETURN\r\n")
                                 << QStringList{"-n", "-d", "10"} << "   16,7 ms  255, 3, 3, 33\n"
                                 << "Erreur : Stack crash\n"
                                 << 1;
    QTest::newRow("never lets time pass")
        << QByteArray("START:\r\nGOTO START\r\n") << QStringList{"-n", "-d", "10"} << QString()
        << "Erreur : à 0,0 ms, le programme tourne sans jamais laisser passer de temps (ni "
           "attente ni bip) : l'aperçu s'arrête.\n"
        << 1;
}

void TestRunCli::simulate()
{
    QFETCH(QByteArray, program);
    QFETCH(QStringList, options);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    const QString name = writeProgram(dir, program);
    const Result r = runTool(QStringList{name, "--simulate"} + options);
    // The checks first, with the run's own settings; then what the run says.
    std::optional<qint64> pause;
    const qsizetype at = std::max(options.indexOf("--pause"), options.indexOf("-w"));
    if (at >= 0)
        pause = options.value(at + 1).toLongLong();
    std::vector<movaldo::runner::PinChange> inputs;
    for (qsizetype i = 0; i + 1 < options.size(); ++i) {
        if (options[i] == u"--entree")
            inputs.push_back(std::get<movaldo::runner::PinChange>(
                movaldo::cli::parseInputChange(options[i + 1])));
    }
    const QString checks = checksText(
        name, program, !options.contains("-n") && !options.contains("--no-beep"), pause, inputs);
    QVERIFY2(r.err.startsWith(checks), qPrintable(r.err));
    const QString rest = r.err.mid(checks.size());
    QVERIFY2(err.isEmpty() ? rest.isEmpty() : rest.startsWith(err), qPrintable(r.err));
    QCOMPARE(r.out, out);
    QCOMPARE(r.exitCode, exitCode);
}

// A named servo's frame is followed by its name, its control characters made visible; the
// options turn the names off or read another settings file.
void TestRunCli::servoNamesAfterTheFrames_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("out");
    QTest::addColumn<int>("exitCode");
    const QString plain = QStringLiteral("   16,7 ms  255, 0, 1, 100\n"
                                         "   33,3 ms  255, 0, 2, 50\n"
                                         "   50,0 ms  255, 0, 3, 60\n");
    QTest::newRow("names from --settings")
        << QStringList{"--settings", "SETTINGS"}
        << QStringLiteral("   16,7 ms  255, 0, 1, 100  mâchoire\n"
                          "   33,3 ms  255, 0, 2, 50  porte\\x1b[2J\n"
                          "   50,0 ms  255, 0, 3, 60\n")
        << 0;
    QTest::newRow("--no-names") << QStringList{"--settings", "SETTINGS", "--no-names"} << plain
                                << 0;
    QTest::newRow("--no-settings") << QStringList{"--no-settings"} << plain << 0;
    QTest::newRow("a settings file that is not there")
        << QStringList{"--settings", "MISSING"} << QString() << 1;
}

void TestRunCli::servoNamesAfterTheFrames()
{
    QFETCH(QStringList, options);
    QFETCH(QString, out);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("Zaruz.ini"));
    QCOMPARE(storage::writeServoProfile(settings, 0, 1,
                                        {QStringLiteral("mâchoire"), std::nullopt, std::nullopt}),
             storage::ServoWrite::Written);
    QCOMPARE(storage::writeServoProfile(
                 settings, 0, 2, {QStringLiteral("porte\x1b[2J"), std::nullopt, std::nullopt}),
             storage::ServoWrite::Written);
    QCOMPARE(storage::writeServoProfile(settings, 0, 3, {QString(), 10, 200}),
             storage::ServoWrite::Written);
    options.replaceInStrings(QStringLiteral("SETTINGS"), settings);
    options.replaceInStrings(QStringLiteral("MISSING"), dir.filePath(QStringLiteral("x.ini")));
    const QString program =
        writeProgram(dir, " 0  1  100\r\n 0  2  50\r\n 0  3  60\r\nDELAYSEC 600\r\n");
    const Result r = runTool(QStringList{program, "-s", "-n", "-d", "0.1"} + options);
    QCOMPARE(r.out, out);
    QCOMPARE(r.exitCode, exitCode);
    if (exitCode != 0)
        QVERIFY2(r.err.contains(QStringLiteral("Erreur : fichier de réglages introuvable : ")),
                 qPrintable(r.err));
}

// Ten minutes of a show in virtual time: every frame of it, in the format of a real run.
void TestRunCli::simulateTenMinuteShow()
{
    QTemporaryDir dir;
    const QString program = writeProgram(
        dir, "START:\r\n 1  1  100\r\nDELAYMS 100\r\n 1  1  200\r\nDELAYMS 100\r\nGOTO START\r\n");
    const Result r = runTool({program, "-s", "-n", "-d", "600"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, checksText(program,
                               "START:\r\n 1  1  100\r\nDELAYMS 100\r\n 1  1  200\r\nDELAYMS "
                               "100\r\nGOTO START\r\n",
                               false));
    QList<double> times;
    const QByteArray frames = printedFrames(r.out, &times);
    // The frame written at 600 s itself is the last.
    QCOMPARE(times.size(), 6001);
    QCOMPARE(frames.left(8), QByteArray("\xFF\x01\x01\x64\xFF\x01\x01\xC8", 8));
    QCOMPARE(times.first(), 16.7);
    QCOMPARE(times.last(), 600016.7);
}

// The limits set in the window's settings file hold for the tool too, on a port and simulated.
void TestRunCli::holdsToTheWindowsLimits()
{
    QTemporaryDir config;
    QFile ini(config.filePath(QStringLiteral("Zaruz.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[servos]\r\nc0s5=20,230,m\xc3\xa2"
              "choire\r\n");
    ini.close();
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QTemporaryDir dir;
    const QString program = writeProgram(dir, " 0  5  255\n 0  5  0\n 0  4  255\nEND\n");
    const Result simulated = runTool({program, "--simulate", "--duration", "0.01", "--no-beep"});
    testing::PseudoTerminal pty;
    QByteArray line;
    const Result played = runTool(
        {program, "--port", pty.deviceName(), "--duration", "0.2", "--no-beep"}, &pty, &line);
    qputenv("XDG_CONFIG_HOME", oldConfig);
    QVERIFY2(simulated.exitCode == 0, qPrintable(simulated.err));
    const QString& out = simulated.out;
    // The window's settings name the servo too.
    QVERIFY2(out.contains(QStringLiteral("255, 0, 5, 230  mâchoire\n")), qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("255, 0, 5, 0  mâchoire\n")), qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("255, 0, 4, 255\n")), qPrintable(out));
    QVERIFY2(!out.contains(QStringLiteral("255, 0, 5, 255")), qPrintable(out));
    QVERIFY2(simulated.err.contains(
                 QStringLiteral(":1: avertissement : position 255 au-dessus du "
                                "maximum 230 de la carte 0, servo 5 (« mâchoire ») : RUN "
                                "envoie 230")),
             qPrintable(simulated.err));
    QVERIFY2(played.exitCode == 0, qPrintable(played.err));
    QCOMPARE(line.left(12), QByteArray("\xFF\x00\x05\xE6\xFF\x00\x05\x00\xFF\x00\x04\xFF", 12));
}

// A limit of the settings that is not valid is said on stderr and the rest of it still holds; a
// settings file too large to read stops the tool rather than run without its limits.
void TestRunCli::settingsThatCannotBeTakenAsWritten_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("frame"); // the frame printed for " 0  0  250"; "" for none
    QTest::newRow("minimum above maximum")
        << QByteArray("[servos]\r\nc0s0=200,100,\xc5\x93il\r\n") << 0
        << "« c0s0 » dans [servos] de <file> : le minimum 200 dépasse le maximum 100 : le servo "
           "est tenu de 100 à 200"
        << "255, 0, 0, 200  œil";
    QTest::newRow("non-breaking space after the key")
        << QByteArray("[servos]\r\nc0s0\xc2\xa0=10,256,\xc5\x93il\r\n") << 0
        << "le maximum « 256 » n'est pas un nombre de 4 à 255 : pas de maximum"
        << "255, 0, 0, 250  œil";
    QTest::newRow("too large to read")
        << QByteArray("[servos]\r\nc0s0=20,100,x\r\n") + QByteArray(5 * 1024 * 1024, '\n') << 1
        << "Erreur : le fichier de réglages <file> fait plus de 4 Mo : ni les noms ni les "
           "limites des servos n'en sont lus (--no-settings pour s'en passer)"
        << "";
}

void TestRunCli::settingsThatCannotBeTakenAsWritten()
{
    QFETCH(QByteArray, settings);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    QFETCH(QString, frame);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("mal.ini"));
    QFile ini(file);
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(settings);
    ini.close();
    const QString program = writeProgram(dir, " 0  0  250\nEND\n");
    const Result r =
        runTool({program, "--simulate", "--duration", "0.01", "--no-beep", "--settings", file});
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(said.replace(QStringLiteral("<file>"), file)), qPrintable(r.err));
    QCOMPARE(r.err.count(QStringLiteral("dans [servos]")) + r.err.count(QStringLiteral("4 Mo")), 1);
    if (frame.isEmpty())
        QVERIFY2(!r.out.contains(QStringLiteral("255, ")), qPrintable(r.out));
    else
        QVERIFY2(r.out.contains(frame + u'\n'), qPrintable(r.out));
}

void TestRunCli::noSoundStaysSilent_data()
{
    QTest::addColumn<bool>("noSound");
    QTest::newRow("on a port: no sound server, said once") << false;
    QTest::newRow("--no-sound: nothing said, nothing played") << true;
}

// A SON line on a port is played on the audio output; with none, the tool says so once and
// goes on; --no-sound never looks for one.
void TestRunCli::noSoundStaysSilent()
{
    QFETCH(bool, noSound);
    QTemporaryDir dir;
    const QString program =
        writeProgram(dir, "SON porte.wav\r\n 1  1  10\r\nDELAYMS 100\r\nSON porte.wav\r\n");
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", ("unix:" + dir.filePath("aucun")).toLocal8Bit());
    testing::PseudoTerminal pty;
    QByteArray line;
    QStringList args{program, "--port", pty.deviceName(), "-n", "-d", "0.5"};
    if (noSound)
        args << "--no-sound";
    const Result r = runTool(args, &pty, &line);
    qputenv("PULSE_SERVER", saved);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(line.size() >= 8); // the run went on, on the system clock
    QCOMPARE(r.err.count(runner::noSoundOutputMessage()), noSound ? 0 : 1);
}

QTEST_GUILESS_MAIN(TestRunCli)
#include "tst_runcli.moc"
