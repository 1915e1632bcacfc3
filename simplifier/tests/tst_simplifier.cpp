// SPDX-License-Identifier: GPL-3.0-or-later
// The simplifier on a table of tracks: the lines played by the PC keep every servo within E of
// its track at every frame time, they compile clean, and their words are the code generator's.
#include "compiler/codegenerator.h"
#include "editor/rampgroups.h"
#include "simplifier/playback.h"
#include "simplifier/simplifier.h"
#include "testing/synthetictracks.h"

#include <QRandomGenerator>
#include <QTest>

using namespace movaldo;
using namespace movaldo::simplifier;

// The data tables pass track lists through Qt's meta-type system, in addColumn, newRow and QFETCH.
// The macro specialises a Qt template, so it stays at global scope and names the type in full.
Q_DECLARE_METATYPE(std::vector<movaldo::simplifier::Track>)

namespace {

// Works on a copy, so one track can be put on several servos: badInput_data() makes its five
// tracks from a single one.
Track on(Track t, int card, int servo)
{
    t.card = card;
    t.servo = servo;
    return t;
}

// The same text as chipWords() compiles. It is built here because the tests also need the
// diagnostics, the chains and the RAMP groups, which a bare word count drops.
QString program(const QStringList& lines)
{
    QString text = QStringLiteral("START:\r\n");
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text + QStringLiteral("END\r\n");
}

// What every result must bear out, whatever the track.
void verify(const Simplified& r, const std::vector<Track>& tracks)
{
    // A failed check returns from this helper only, not from the test that called it. A caller
    // that goes on to further checks or runs looks at QTest::currentTestFailed() first.
    QVERIFY2(r.ok(), qPrintable(r.error));
    const Playback played = playSimplified(r.lines, tracks, r.ms);
    QVERIFY2(played.error.isEmpty(), qPrintable(played.error));
    // Held to the tolerance the result reports, not to the one asked for: the fitter raises E for
    // a segment when no group of servos fits, and a budget raises it for the whole line.
    QVERIFY2(played.deviation <= r.tolerance,
             qPrintable(QStringLiteral("écart %1 > %2 sur la piste %3 à %4 ms")
                            .arg(played.deviation)
                            .arg(r.tolerance)
                            .arg(played.worstTrack)
                            .arg(played.worstMs)));
    // The simplifier's own measure is the PC's.
    QCOMPARE(r.deviation, played.deviation);
    const compiler::GeneratedCode code = compiler::GenerateCode(program(r.lines));
    // Holds the word constants of simplifier.cpp to the generator. A track of one point, for
    // example, gives a servo line of 4 + 2 + 4 words and a lone RAMP of 4 + 4, so 18. A change in
    // what the generator writes shows here first.
    QCOMPARE(int(code.wordsNeeded), r.words);
    for (const compiler::Diagnostic& d : code.diagnostics)
        QVERIFY2(d.kind == compiler::Diagnostic::Kind::ProgramTooLong, qPrintable(d.message));
    QCOMPARE(int(code.chains.size()), r.chains);
    // The lines last as long as the tracks, to the last frame.
    QVERIFY(r.ms >= r.trackMs);
    // A lone servo ends less than two frame times past its track. A group's step takes one frame
    // time per member, so a closing group can run further; hence the allowance of four.
    QVERIFY(r.ms < r.trackMs + 4 * 50.0 / 3 + 1e-6);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot of the same name without it. The tests share no members: each builds its own tracks and
// options, so they can run alone or in any order.
class TestSimplifier : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tracksStayWithinE_data();
    void tracksStayWithinE();
    void wordsAreTheCodeGenerators();
    void budgetRaisesE_data();
    void budgetRaisesE();
    void mergeUsesChainsAndGroups();
    void linesAsWritten();
    void playbackSeesAWrongLine();
    void badInput_data();
    void badInput();
};

void TestSimplifier::tracksStayWithinE_data()
{
    QTest::addColumn<std::vector<Track>>("tracks");
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<int>("maxRampLines"); // at most, for the whole track

    using namespace movaldo::testing;
    QTest::newRow("steps E8") << std::vector{on(stepsTrack({50, 200, 200, 4, 255, 128}, 700), 2, 5)}
                              << 8 << 20;
    // First and last sample coincide, which leaves one frame time, so one RAMP line of one step.
    QTest::newRow("one point") << std::vector{on(Track{0, 0, {{500, 90}}, {}, {}}, 0, 0)} << 8 << 1;
    QTest::newRow("sine E8") << std::vector{on(sineTrack(10000, 2000, 128, 100, 20), 0, 1)} << 8
                             << 120;
    // 2000 ms are 120 frame times of 50/3 ms, and one more for the start. Even a line for every
    // frame time gives 121, the ceiling here.
    QTest::newRow("sine E0") << std::vector{on(sineTrack(2000, 1000, 128, 60, 20), 0, 1)} << 0
                             << 121;
    QTest::newRow("sine within limits")
        << std::vector{Track{3, 7, sineTrack(5000, 1500, 128, 120, 10).points, 60, 180}} << 5
        << 100;
    QTest::newRow("speech E8") << std::vector{on(speechTrack(30000, 1), 1, 2)} << 8 << 330;
    QTest::newRow("hand take E5") << std::vector{on(handTrack(60000, 7), 0, 3)} << 5 << 840;
    QTest::newRow("hand take, strong tremor")
        << std::vector{on(handTrack(20000, 8, 8), 0, 3)} << 5 << 280;
    // 12000 ms make 721 frame times and a line takes at most 255 steps: 255 + 255 + 211, so three
    // lines even though nothing moves.
    QTest::newRow("long hold") << std::vector{on(Track{0, 0, {{0, 100}, {12000, 100}}, {}, {}}, 0,
                                                 0)}
                               << 8 << 3;
    QTest::newRow("jaw and eyes") << std::vector{on(speechTrack(20000, 3), 0, 0),
                                                 on(handTrack(20000, 4), 0, 1)}
                                  << 8 << 1000;
    QTest::newRow("three servos") << std::vector{on(sineTrack(8000, 4000, 128, 100, 20), 1, 0),
                                                 on(stepsTrack({80, 180, 80, 180}, 2000), 1, 1),
                                                 on(handTrack(8000, 9), 2, 6)}
                                  << 6 << 800;
    // Near its steepest, the 250 ms sine moves about 50 positions in one frame time. A group of
    // two holds each position for two frame times, so it is then some 25 off at best, far beyond
    // an E of 4.
    QTest::newRow("two fast servos") << std::vector{on(sineTrack(3000, 300, 128, 120, 10), 0, 0),
                                                    on(sineTrack(3000, 250, 128, 120, 10), 0, 1)}
                                     << 4 << 800;
}

void TestSimplifier::tracksStayWithinE()
{
    QFETCH(std::vector<Track>, tracks);
    QFETCH(int, tolerance);
    QFETCH(int, maxRampLines);
    SimplifyOptions options;
    options.tolerance = tolerance;
    const Simplified r = simplifyTracks(tracks, options);
    verify(r, tracks);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(r.rampLines <= maxRampLines, qPrintable(QString::number(r.rampLines)));
    // One servo keeps to the E asked for; servos too fast to share the line say how far they
    // had to go.
    if (tracks.size() == 1 || QByteArray(QTest::currentDataTag()) == "three servos")
        QCOMPARE(r.tolerance, tolerance);
    // E rises only where no segment fits. One servo can always go straight to its sampled value in
    // one step, whatever E is; two that share the line cannot both do so, and the result has to
    // say it.
    if (QByteArray(QTest::currentDataTag()) == "two fast servos")
        QVERIFY(r.tolerance > tolerance);
}

void TestSimplifier::wordsAreTheCodeGenerators()
{
    // Random tracks of one to four servos, every shape of group and chain among them.
    QRandomGenerator random(31);
    for (int run = 0; run < 150; ++run) {
        std::vector<Track> tracks;
        // bounded(n) stops at n - 1, so every third run draws one to four servos and the others
        // one or two. The fitter tries 2^count - 1 sets of members for a segment: 15 with four
        // servos, 3 with two.
        const int count = 1 + random.bounded(run % 3 == 0 ? 4 : 2);
        for (int i = 0; i < count; ++i) {
            Track t;
            // The servo number differs for every track, so no two share a card and servo, which
            // validate() would refuse.
            t.card = i % 2 ? 7 : 0;
            t.servo = i;
            double ms = random.bounded(100);
            int position = random.bounded(256);
            const int points = 1 + random.bounded(25);
            for (int p = 0; p < points; ++p) {
                t.points.push_back({ms, position});
                // Two gaps in three are under 400 ms, the others go up to 2999 ms. A gap of 0 puts
                // two points at the same time, which is a jump.
                ms += random.bounded(3) ? random.bounded(400) : random.bounded(3000);
                position = std::clamp(position + random.bounded(-90, 91), 0, 255);
            }
            // The minimum falls in 30-79 and the maximum in 160-249, so the limits never cross or
            // leave 4-255. Positions drawn outside them are brought within when the track is
            // sampled.
            if (random.bounded(4) == 0)
                t.min = 30 + random.bounded(50), t.max = 160 + random.bounded(90);
            tracks.push_back(t);
        }
        SimplifyOptions options;
        options.tolerance = random.bounded(20);
        const Simplified r = simplifyTracks(tracks, options);
        verify(r, tracks);
        if (QTest::currentTestFailed()) {
            // The generator's seed is fixed, so the run number is enough to find the failing
            // tracks again.
            qWarning("run %d", run);
            return;
        }
    }
}

void TestSimplifier::budgetRaisesE_data()
{
    QTest::addColumn<std::vector<Track>>("tracks");
    QTest::addColumn<int>("budget");

    using namespace movaldo::testing;
    QTest::newRow("speech in the chip")
        << std::vector{on(speechTrack(60000, 5), 0, 0)} << chipRoom(true);
    QTest::newRow("hand take in 150 words") << std::vector{on(handTrack(30000, 2, 8), 0, 0)} << 150;
    QTest::newRow("jaw and eyes in the chip")
        << std::vector{on(speechTrack(40000, 6), 0, 0), on(handTrack(40000, 8), 0, 1)}
        << chipRoom(true);
}

void TestSimplifier::budgetRaisesE()
{
    QFETCH(std::vector<Track>, tracks);
    QFETCH(int, budget);
    SimplifyOptions options;
    options.tolerance = 5;
    const Simplified plain = simplifyTracks(tracks, options);
    // Without this the first result would be returned as it is and the search for a larger E would
    // not run.
    QVERIFY(plain.words > budget);
    options.wordBudget = budget;
    const Simplified r = simplifyTracks(tracks, options);
    verify(r, tracks);
    QVERIFY(r.withinBudget);
    QVERIFY(r.words <= budget);
    QVERIFY(r.tolerance > 5);
    // One less and it would not fit.
    options.wordBudget.reset();
    // The halving stops when the E that fits and the E that is too small are neighbours. This
    // relies on the reported tolerance being the E that was tried, not one the fitter had to raise
    // further.
    options.tolerance = r.tolerance - 1;
    QVERIFY(simplifyTracks(tracks, options).words > budget);

    // No E can make the lines smaller than their start: said, and the widest E kept.
    options.tolerance = 5;
    // A servo line for a servo that RAMP moves takes 10 words and the shortest RAMP run 8 more, so
    // 18 is the least any track can cost.
    options.wordBudget = 10;
    const Simplified tooSmall = simplifyTracks(tracks, options);
    QVERIFY(tooSmall.ok());
    QVERIFY(!tooSmall.withinBudget);
    QCOMPARE(tooSmall.tolerance, 255);
}

void TestSimplifier::mergeUsesChainsAndGroups()
{
    // The jaw talks all along; the eyes move now and then, while it talks.
    using namespace movaldo::testing;
    // Seven positions of 1500 ms last as long as the jaw's 10500 ms. The repeated ones are holds,
    // during which the jaw's lines can follow each other as a chain; the eyes move only twice.
    Track eyes = on(stepsTrack({60, 60, 190, 190, 190, 100, 100}, 1500), 0, 1);
    const std::vector<Track> tracks = {on(speechTrack(10500, 11), 0, 0), eyes};
    const Simplified merged = simplifyTracks(tracks);
    verify(merged, tracks);
    QVERIFY(merged.chains > 0);
    QVERIFY(merged.groups > 0);
    // Merging costs the eyes far less than the jaw alone costs.
    const Simplified jaw = simplifyTrack(tracks[0]);
    // Going on with a chain costs 2 words a line, a group of two 12, and starting another chain 7.
    // The margin holds as long as the eyes seldom break the jaw's chain.
    QVERIFY2(merged.words - jaw.words < jaw.words / 3,
             qPrintable(QStringLiteral("%1 %2").arg(merged.words).arg(jaw.words)));
    // The groups the code generator finds are those written, labels keeping apart the ones
    // that would join.
    const editor::RampGroups groups =
        editor::findRampGroups(editor::cutLines(program(merged.lines)));
    int wide = 0;
    // Lone RAMP lines are groups of one here, and write() does not count those. If a label were
    // missing, neighbouring lines of different servos would join and this count would differ.
    for (const editor::RampGroup& g : groups.groups)
        wide += g.size() > 1;
    QCOMPARE(wide, merged.groups);
}

void TestSimplifier::linesAsWritten()
{
    // A hold and a move: the start line, then a chain whose first line holds for the longest
    // a chain takes (255 steps), anywhere within E of the hold.
    Track t{2, 5, {{0, 100}, {5000, 100}, {5500, 150}}, {}, {}};
    // The 5500 ms make 331 frame times, more than the 255 steps of one line. So there are at least
    // two RAMP lines after the start line.
    const Simplified r = simplifyTrack(t);
    verify(r, {t});
    QVERIFY(r.lines.size() >= 3);
    QCOMPARE(r.lines.front(), QStringLiteral(" 2  5  100"));
    const std::optional<editor::RampLine> hold = editor::readRampLine(r.lines.at(1)).ramp;
    QVERIFY(hold);
    // 255 steps of 50/3 ms are 4250 ms; rampMs() gives (25500 + 5) / 6, cut to 4250.
    QCOMPARE(hold->ms, 4250);
    // Not exactly 100: the look-ahead tries the middle and both ends of the targets that fit, and
    // keeps the one from which the next line reaches furthest.
    QVERIFY(std::abs(hold->position - 100) <= kDefaultTolerance);
    QCOMPARE(r.chains, 1);
    // Lines that follow each other on the same servo need no label between them, so nothing but
    // RAMP may appear.
    for (const QString& line : r.lines.sliced(1))
        QVERIFY2(line.startsWith(QStringLiteral("RAMP 2 5 ")), qPrintable(line));
}

void TestSimplifier::playbackSeesAWrongLine()
{
    // The check is the PC's, not the simplifier's: a target moved by 30 shows where it plays.
    const Track t = on(movaldo::testing::sineTrack(3000, 1000, 128, 80, 20), 1, 4);
    const Simplified r = simplifyTrack(t);
    verify(r, {t});
    QStringList lines = r.lines;
    // The start line is at index 0 and at least one RAMP line follows, so the middle is a RAMP
    // line and reading it below gives a value.
    const qsizetype middle = lines.size() / 2;
    editor::RampLine wrong = *editor::readRampLine(lines[middle]).ramp;
    // Moved toward the centre, so the target stays within RAMP's 4-255: above 128 it ends at 99 or
    // more, otherwise at 158 or less.
    wrong.position += wrong.position > 128 ? -30 : 30;
    lines[middle] = QStringLiteral("RAMP %1 %2 %3 %4")
                        .arg(wrong.card)
                        .arg(wrong.servo)
                        .arg(wrong.position)
                        .arg(wrong.ms);
    const Playback played = playSimplified(lines, {t}, r.ms);
    QVERIFY(played.error.isEmpty());
    // A line's last step sends its target, which was within E of the track. Moved by 30, it is at
    // least 30 - 8 = 22 away.
    QVERIFY2(played.deviation >= 30 - kDefaultTolerance,
             qPrintable(QString::number(played.deviation)));
    QCOMPARE(played.worstTrack, 0);
}

void TestSimplifier::badInput_data()
{
    QTest::addColumn<std::vector<Track>>("tracks");
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("error");

    // A valid track that the rows start from, each breaking one rule, so that the message expected
    // is the one for that rule.
    const Track good{0, 0, {{0, 100}, {100, 120}}, {}, {}};
    Track t = good;
    QTest::newRow("no track") << std::vector<Track>{} << 8 << "SUITE"
                              << "aucune piste à simplifier";
    QTest::newRow("five tracks") << std::vector{good, on(good, 0, 1), on(good, 0, 2),
                                                on(good, 0, 3), on(good, 0, 4)}
                                 << 8 << "SUITE"
                                 << "5 pistes : la puce mène 4 servos en rampe au plus";
    QTest::newRow("same servo twice") << std::vector{good, good} << 8 << "SUITE"
                                      << "carte 0, servo 0 : deux pistes pour le même servo";
    QTest::newRow("card 8") << std::vector{on(good, 8, 0)} << 8 << "SUITE"
                            << "carte 8, servo 0 : carte et servo vont de 0 à 7";
    t.points.clear();
    QTest::newRow("empty") << std::vector{t} << 8 << "SUITE"
                           << "carte 0, servo 0 : la piste est vide";
    t = good;
    t.points[1].ms = -1;
    QTest::newRow("time backwards") << std::vector{t} << 8 << "SUITE"
                                    << "carte 0, servo 0 : le temps recule au point 2";
    // NaN compares false with everything, so the check for time going backwards would let it
    // through; validate() tests for a finite time before that.
    t.points[1].ms = std::nan("");
    QTest::newRow("not a time") << std::vector{t} << 8 << "SUITE"
                                << "carte 0, servo 0 : temps illisible au point 2";
    t = good;
    t.points[0].position = 256;
    QTest::newRow("position 256") << std::vector{t} << 8 << "SUITE"
                                  << "carte 0, servo 0 : position 256 hors de 0 à 255 au point 1";
    t = good;
    // Both limits are within 4-255, so only their order is wrong.
    t.min = 200;
    t.max = 100;
    QTest::newRow("limits crossed") << std::vector{t} << 8 << "SUITE"
                                    << "carte 0, servo 0 : limites hors de 4 à 255 ou inversées";
    t = good;
    // 4e6 ms from a start at 0 is past the 3.6e6 ms of kMaxTrackMs.
    t.points[1].ms = 4e6;
    QTest::newRow("over an hour") << std::vector{t} << 8 << "SUITE"
                                  << "pistes de plus d'une heure : elles ne tiendraient nulle part";
    QTest::newRow("E -1") << std::vector{good} << -1 << "SUITE"
                          << "écart toléré -1 : il va de 0 à 255";
    QTest::newRow("label prefix")
        << std::vector{good} << 8 << "A:B"
        << "préfixe d'étiquette « A:B » : lettres, chiffres et _ seulement";
}

void TestSimplifier::badInput()
{
    QFETCH(std::vector<Track>, tracks);
    QFETCH(int, tolerance);
    QFETCH(QString, prefix);
    QFETCH(QString, error);
    SimplifyOptions options;
    options.tolerance = tolerance;
    options.labelPrefix = prefix;
    const Simplified r = simplifyTracks(tracks, options);
    // The whole message is compared, so a change of wording in validate() has to be made in the
    // table too.
    QCOMPARE(r.error, error);
    QVERIFY(r.lines.isEmpty());
}

// Runs on QCoreApplication, without a display. The moc file is included below because the Q_OBJECT
// class is declared in this source file.
QTEST_GUILESS_MAIN(TestSimplifier)
#include "tst_simplifier.moc"
