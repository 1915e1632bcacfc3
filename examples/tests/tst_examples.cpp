// SPDX-License-Identifier: GPL-3.0-or-later
// The example programs: each compiles without a diagnostic, and its first frames are the
// expected ones on a real pseudo-terminal through movaldo-run and on GP0 of the chip in gpsim.
#include "firmwaresim.h"
#include "testing/pseudoterminal.h"

#include <algorithm>
#include <cstdlib>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace movaldo;

namespace {

const QString kExamples = QStringLiteral(MOVALDO_SOURCE_DIR "/examples");

struct Frame {
    int card;
    int servo;
    int position;
};

QByteArray bytesOf(std::initializer_list<Frame> frames)
{
    QByteArray bytes;
    for (const Frame& f : frames)
        bytes += QByteArray{"\xFF"} + char(f.card) + char(f.servo) + char(f.position);
    return bytes;
}

struct Ramp {
    int card;
    int servo;
    int start; // the position the servo was last sent
    int target;
};

// The frames of a group of RAMP lines lasting `ms`, worked out here from the ramp's rule:
// n = max(1, floor((3 ms + 25 k) / (50 k))) steps of one frame per member, in line order, step
// i sending start + sign(d) x floor(i x |d| / n) with d = target - start.
QByteArray rampBytes(std::initializer_list<Ramp> group, int ms)
{
    const int k = int(group.size());
    const int steps = std::max(1, (3 * ms + 25 * k) / (50 * k));
    QByteArray bytes;
    for (int i = 1; i <= steps; ++i) {
        for (const Ramp& r : group) {
            const int d = r.target - r.start;
            const int moved = i * std::abs(d) / steps;
            bytes += bytesOf({{r.card, r.servo, d < 0 ? r.start - moved : r.start + moved}});
        }
    }
    return bytes;
}

// "255, 0, 3, 200 / 255, ..." for a failure message.
QByteArray shown(const QByteArray& bytes)
{
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        out += QByteArray::number(quint8(bytes[i]));
        out += (i % 4 == 3) ? " / " : ", ";
    }
    return out;
}

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a tool to its end; with a pseudo-terminal, drains it meanwhile into `line`.
Run runTool(const QString& tool, const QStringList& arguments,
            testing::PseudoTerminal* pty = nullptr, QByteArray* line = nullptr)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(tool, arguments);
    Run r;
    if (!process.waitForStarted(10000))
        return r;
    QElapsedTimer clock;
    clock.start();
    while (!process.waitForFinished(20) && clock.elapsed() < 60000) {
        if (pty)
            *line += pty->readAvailable();
    }
    if (pty)
        *line += pty->read(1 << 20, 200);
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    r.out = process.readAllStandardOutput();
    r.err = process.readAllStandardError();
    return r;
}

} // namespace

class TestExamples : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyExampleIsListed();
    void theDocumentsNameEveryExample();
    void theGuidesContentsListEverySection();
    void compilesWithoutDiagnostic_data() { addRows(); }
    void compilesWithoutDiagnostic();
    void firstFramesOnTheLine_data() { addRows(); }
    void firstFramesOnTheLine();
    void firstFramesFromTheChip_data() { addRows(); }
    void firstFramesFromTheChip();
    void thePcAndTheChipAgree_data() { addRows(); }
    void thePcAndTheChipAgree();
    void soundsLieBesideTheirProgram();
    void visitorStartsTheShow();

private:
    void addRows();
};

// The rows below, and nothing else, are the examples.
void TestExamples::everyExampleIsListed()
{
    const QStringList files = QDir(kExamples).entryList({"*.aut"}, QDir::Files, QDir::Name);
    QCOMPARE(files,
             (QStringList{"clignotant.aut", "crane-parlant.aut", "deux-cartes.aut", "porte.aut",
                          "procedure.aut", "vague.aut", "visiteur.aut", "yeux-machoire.aut"}));
    for (const QString& name : files) {
        QFile file(QDir(kExamples).filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Program files as the window saves them: CR LF after every line, plain ASCII.
        QVERIFY2(bytes.endsWith("\r\nEND\r\n"), qPrintable(name));
        QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
        for (const char c : bytes)
            QVERIFY2(c == '\r' || c == '\n' || (c >= ' ' && c <= '~'), qPrintable(name));
    }
}

namespace {

QString sourceFile(const QString& path)
{
    QFile file(QStringLiteral(MOVALDO_SOURCE_DIR "/") + path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// What a user reads first tells of every example there is.
void TestExamples::theDocumentsNameEveryExample()
{
    const QString readme = sourceFile(QStringLiteral("README.md"));
    const QString guide = sourceFile(QStringLiteral("docs/guide.md"));
    QVERIFY(!readme.isEmpty() && !guide.isEmpty());
    for (const QString& name : QDir(kExamples).entryList({"*.aut"}, QDir::Files)) {
        const QString quoted = u'`' + name + u'`';
        QVERIFY2(readme.contains(quoted), qPrintable(name));
        QVERIFY2(guide.contains(quoted), qPrintable(name));
    }
}

// Each section of the guide ("## …") has its line in the contents at the top.
void TestExamples::theGuidesContentsListEverySection()
{
    const QString guide = sourceFile(QStringLiteral("docs/guide.md"));
    const qsizetype firstSection = guide.indexOf(QStringLiteral("\n## "));
    QVERIFY(firstSection > 0);
    const QString contents = guide.first(firstSection);
    int sections = 0;
    for (const QString& line : guide.split(u'\n')) {
        if (!line.startsWith(QStringLiteral("## ")))
            continue;
        ++sections;
        QVERIFY2(contents.contains(QStringLiteral("- [") + line.sliced(3) + QStringLiteral("](#")),
                 qPrintable(line));
    }
    QVERIFY(sections > 0);
}

void TestExamples::addRows()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QByteArray>("frames"); // the first frames, in order
    QTest::addColumn<double>("seconds");    // how long movaldo-run plays
    QTest::addColumn<bool>("whole");        // no frame follows them
    QTest::addColumn<int>("chipFrames");    // how many of them the chip is checked for
    QTest::addColumn<qint64>("cycles");     // simulated instruction cycles (1 µs each)

    QTest::newRow("vague") << "vague.aut"
                           << bytesOf({{0, 0, 200},
                                       {0, 1, 200},
                                       {0, 2, 200},
                                       {0, 3, 200},
                                       {0, 4, 200},
                                       {0, 5, 200},
                                       {0, 6, 200},
                                       {0, 7, 200},
                                       {0, 0, 50},
                                       {0, 1, 50}})
                           << 1.6 << false << 3 << qint64(340000);
    QTest::newRow("clignotant")
        << "clignotant.aut"
        << bytesOf({{0, 0, 200}, {0, 1, 50}, {0, 0, 50}, {0, 1, 200}, {0, 0, 200}, {0, 1, 50}})
        << 1.2 << false << 4 << qint64(400000);
    QTest::newRow("procedure") << "procedure.aut"
                               << bytesOf({{0, 2, 60},
                                           {0, 3, 220},
                                           {0, 3, 40},
                                           {0, 2, 190},
                                           {0, 3, 220},
                                           {0, 3, 40},
                                           {0, 2, 60}})
                               << 1.4 << false << 3 << qint64(250000);
    QTest::newRow("deux-cartes") << "deux-cartes.aut"
                                 << bytesOf({{0, 0, 30},
                                             {1, 0, 230},
                                             {0, 4, 128},
                                             {1, 4, 128},
                                             {0, 0, 230},
                                             {1, 0, 30},
                                             {0, 7, 250},
                                             {1, 7, 250},
                                             {0, 7, 10},
                                             {1, 7, 10},
                                             {0, 7, 250}})
                                 << 2.5 << false << 4 << qint64(380000);
    // One RAMP opens the door, another closes it after the pause; the FOREVER loop sends nothing.
    QTest::newRow("porte") << "porte.aut"
                           << bytesOf({{0, 0, 60}}) + rampBytes({{0, 0, 60, 180}}, 1000) +
                                  rampBytes({{0, 0, 180, 60}}, 1000)
                           << 3.5 << true << 121 << qint64(3310000);
    // Eyes and jaw in groups, in a loop: the loop's first group starts where the second ended.
    const auto open = rampBytes({{0, 0, 60, 200}, {0, 1, 60, 200}, {0, 2, 100, 160}}, 1000);
    QTest::newRow("yeux-machoire")
        << "yeux-machoire.aut"
        << bytesOf({{0, 0, 60}, {0, 1, 60}, {0, 2, 100}}) + open +
               rampBytes({{0, 0, 200, 60}, {0, 1, 200, 60}, {0, 2, 160, 100}}, 500) + open
        << 3.5 << false << 96 << qint64(2130000);
    // The eyes look left and right, then after the SON line, which sends nothing, the lines the
    // jaw window and two takes of the eyes made: the start positions, the jaw's first RAMPs.
    QTest::newRow("crane-parlant")
        << "crane-parlant.aut"
        << bytesOf({{0, 0, 128}, {0, 1, 128}, {0, 2, 100}}) +
               rampBytes({{0, 0, 128, 80}, {0, 1, 128, 80}}, 500) +
               rampBytes({{0, 0, 80, 176}, {0, 1, 80, 176}}, 800) +
               rampBytes({{0, 0, 176, 128}, {0, 1, 176, 128}}, 400) +
               bytesOf({{0, 2, 113}, {0, 0, 128}, {0, 1, 129}}) +
               rampBytes({{0, 2, 113, 131}}, 67) + rampBytes({{0, 2, 131, 110}}, 134) +
               rampBytes({{0, 2, 110, 123}}, 84) + rampBytes({{0, 2, 123, 95}}, 350)
        << 3.0 << false << 127 << qint64(2250000);
}

void TestExamples::compilesWithoutDiagnostic()
{
    QFETCH(QString, program);
    const Run r =
        runTool(QStringLiteral(MOVALDO_COMPILE), {QDir(kExamples).filePath(program), "-o", "-"});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(r.err, QByteArray());
    QVERIFY(r.out.startsWith(':'));
    QVERIFY(r.out.endsWith(":00000001FF\r\n"));
    // --check says no more than how long a pass of the loop lasts, and that the chip plays no
    // sound where there is one: a sound file it could not find would be a warning.
    const Run check =
        runTool(QStringLiteral(MOVALDO_COMPILE), {QDir(kExamples).filePath(program), "--check"});
    QCOMPARE(check.exitCode, 0);
    QList<QByteArray> said = check.out.split('\n');
    QCOMPARE(said.takeLast(), QByteArray()); // after the last line's end
    int loops = 0;
    for (const QByteArray& line : said) {
        if (line.contains(": note : une boucle : ") ||
            line.contains(": note : boucle sans fin qui n'envoie rien"))
            ++loops;
        else
            QVERIFY2(line.contains(": note : la puce ne joue pas de son : "), line.constData());
    }
    QCOMPARE(loops, 1);
}

void TestExamples::firstFramesOnTheLine()
{
    QFETCH(QString, program);
    QFETCH(QByteArray, frames);
    QFETCH(double, seconds);
    QFETCH(bool, whole);
    testing::PseudoTerminal pty;
    QVERIFY(pty.isOpen());
    QByteArray line;
    const Run r = runTool(QStringLiteral(MOVALDO_RUN),
                          {QDir(kExamples).filePath(program), "--port", pty.deviceName(),
                           "--no-beep", "--no-sound", "--duration", QString::number(seconds)},
                          &pty, &line);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    if (whole)
        QCOMPARE(shown(line), shown(frames));
    else
        QCOMPARE(shown(line.left(frames.size())), shown(frames));
}

void TestExamples::firstFramesFromTheChip()
{
    QFETCH(QString, program);
    QFETCH(QByteArray, frames);
    QFETCH(int, chipFrames);
    QFETCH(qint64, cycles);
    const Run hex =
        runTool(QStringLiteral(MOVALDO_COMPILE), {QDir(kExamples).filePath(program), "-o", "-"});
    QCOMPARE(hex.exitCode, 0);
    // "Sortie Inversée" ticked, the default: direct levels, the line idles high. The RAM holds
    // what a real chip may hold at power-up, never 0: a ramp's start must not come from it.
    const compiler::testing::Simulation simulation = compiler::testing::simulate(
        compiler::testing::withCalibrationWord(QString::fromLatin1(hex.out)), cycles, true, true);
    QVERIFY2(simulation.error.isEmpty(), qPrintable(simulation.error));
    const compiler::testing::SerialDecode decode =
        compiler::testing::decodeSerial(simulation, true);
    QVERIFY2(decode.error.isEmpty(), qPrintable(decode.error));
    QByteArray sent;
    for (const compiler::testing::SerialByte& byte : decode.bytes)
        sent += char(byte.value);
    QCOMPARE(shown(sent.left(chipFrames * 4)), shown(frames.left(chipFrames * 4)));
}

// Over the first 20 s, the chip's frames as the compiler foretells them are the PC's, byte for
// byte, beyond those checked in gpsim above.
void TestExamples::thePcAndTheChipAgree()
{
    QFETCH(QString, program);
    QFETCH(int, chipFrames);
    const Run r = runTool(QStringLiteral(MOVALDO_COMPILE), {QDir(kExamples).filePath(program),
                                                            "--timeline", "--compare", "-d", "20"});
    QCOMPARE(r.exitCode, 0);
    const QString last = QString::fromUtf8(r.out).trimmed().section(u'\n', -1);
    const QRegularExpressionMatch m =
        QRegularExpression(
            QStringLiteral("^Les (\\d+) trames sont les mêmes sur le PC et sur la puce\\.$"))
            .match(last);
    QVERIFY2(m.hasMatch(), qPrintable(last));
    QVERIFY(m.captured(1).toInt() >= chipFrames);
}

// The prop waits for a visitor on GP3 (high at rest, as its pull-up holds it): on the line,
// with nothing to pull it low, only the rest positions go out; in gpsim, GP3 pulled low starts
// the sound module's pulse on GP2 and the show on GP0, and the line plays the same show when
// the visitor is scripted; both timelines agree on the same change.
void TestExamples::visitorStartsTheShow()
{
    const QString program = QDir(kExamples).filePath(QStringLiteral("visiteur.aut"));
    const QByteArray rest = bytesOf({{0, 0, 128}, {0, 2, 100}});
    const Run check = runTool(QStringLiteral(MOVALDO_COMPILE), {program, "--check"});
    QCOMPARE(check.exitCode, 0);
    QCOMPARE(check.out, program.toUtf8() +
                            ":4: note : les entrées ne changeant pas, RUN attend GP3 = 0 ici sans "
                            "fin (movaldo-run --simulate --entree pour en changer)\n");

    testing::PseudoTerminal pty;
    QVERIFY(pty.isOpen());
    QByteArray line;
    const Run r =
        runTool(QStringLiteral(MOVALDO_RUN),
                {program, "--port", pty.deviceName(), "--no-beep", "--no-sound", "--duration", "1"},
                &pty, &line);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(shown(line), shown(rest));

    const Run hex = runTool(QStringLiteral(MOVALDO_COMPILE), {program, "-o", "-"});
    QCOMPARE(hex.exitCode, 0);
    constexpr qint64 kVisitor = 200000; // GP3 pulled low 200 ms after power-up
    const compiler::testing::Simulation simulation = compiler::testing::simulate(
        compiler::testing::withCalibrationWord(QString::fromLatin1(hex.out)), 1600000, true, true,
        {{3, kVisitor, false}});
    QVERIFY2(simulation.error.isEmpty(), qPrintable(simulation.error));
    std::vector<compiler::testing::PinEdge> gp2;
    for (const compiler::testing::PinEdge& e : simulation.pins) {
        if (e.pin == 2 && !e.fromInput)
            gp2.push_back(e);
    }
    // The debounce from the first reading that sees the change (one pass of the wait's loop
    // at most), then the pulse of exactly 100 ms, active low.
    QVERIFY(gp2.size() >= 2);
    QVERIFY(!gp2[0].high && gp2[1].high);
    QVERIFY2(gp2[0].cycle - kVisitor >= 19900 && gp2[0].cycle - kVisitor < 20100,
             qPrintable(QString::number(gp2[0].cycle - kVisitor)));
    QCOMPARE(gp2[1].cycle - gp2[0].cycle, qint64(100000));
    const compiler::testing::SerialDecode decode =
        compiler::testing::decodeSerial(simulation, true);
    QVERIFY2(decode.error.isEmpty(), qPrintable(decode.error));
    QByteArray sent;
    for (const compiler::testing::SerialByte& byte : decode.bytes)
        sent += char(byte.value);
    // The head turns to the visitor, then the jaw's first lines as movaldo-jaw wrote them.
    const QByteArray show = rest + rampBytes({{0, 0, 128, 90}}, 400) + bytesOf({{0, 2, 102}}) +
                            rampBytes({{0, 2, 102, 121}}, 134) + rampBytes({{0, 2, 121, 96}}, 584);
    QCOMPARE(shown(sent.left(show.size())), shown(show));
    QVERIFY(decode.bytes[2 * 4].startCycle > gp2[1].cycle);
    // On the line, a visitor scripted 200 ms after RUN starts the same show.
    QByteArray visited;
    const Run withVisitor = runTool(QStringLiteral(MOVALDO_RUN),
                                    {program, "--port", pty.deviceName(), "--no-beep", "--no-sound",
                                     "--duration", "2", "--entree", "GP3=0@200"},
                                    &pty, &visited);
    QVERIFY2(withVisitor.exitCode == 0, withVisitor.err.constData());
    QCOMPARE(shown(visited.left(show.size())), shown(show));

    const Run compared = runTool(QStringLiteral(MOVALDO_COMPILE),
                                 {program, "--timeline", "--compare", "-d", "20", "--entree",
                                  "GP3=0@200", "--entree", "GP3=1@4000"});
    QCOMPARE(compared.exitCode, 0);
    const QString last = QString::fromUtf8(compared.out).trimmed().section(u'\n', -1);
    QVERIFY2(last.endsWith(QStringLiteral(" trames sont les mêmes sur le PC et sur la puce.")),
             qPrintable(last));
}

// The sound of a SON line is the file committed beside its program: RUN finds it there, and
// the same program anywhere else is told that its sound is missing.
void TestExamples::soundsLieBesideTheirProgram()
{
    const QString program = QDir(kExamples).filePath(QStringLiteral("crane-parlant.aut"));
    const QFileInfo sound(QDir(kExamples).filePath(QStringLiteral("crane-parlant.ogg")));
    QVERIFY(sound.isFile());
    QVERIFY(sound.size() < 100 * 1024); // a few seconds, kept small in the sources
    const Run events =
        runTool(QStringLiteral(MOVALDO_RUN), {program, "--simulate", "--events", "-d", "3"});
    QCOMPARE(events.exitCode, 0);
    QVERIFY2(events.out.contains(" ms  # son : crane-parlant.ogg\n"), events.out.constData());

    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString alone = elsewhere.filePath(QStringLiteral("crane-parlant.aut"));
    QVERIFY(QFile::copy(program, alone));
    const Run check = runTool(QStringLiteral(MOVALDO_COMPILE), {alone, "--check"});
    QCOMPARE(check.exitCode, 1); // more than notes
    QVERIFY2(check.out.contains(
                 ":12: avertissement : le fichier son « " +
                 QDir::toNativeSeparators(elsewhere.filePath("crane-parlant.ogg")).toUtf8() +
                 " » est introuvable"),
             check.out.constData());
}

QTEST_GUILESS_MAIN(TestExamples)
#include "tst_examples.moc"
