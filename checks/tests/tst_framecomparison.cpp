// SPDX-License-Identifier: GPL-3.0-or-later
// The PC's frames beside the chip's: which pairs are compared, the first that differs, and
// the lines movaldo-compile --compare prints.
#include "checks/framecomparison.h"

#include <QTest>

using namespace movaldo::checks;

namespace {

using Frames = std::vector<TimedPosition>;

} // namespace

// Checks the frame comparison against tables of PC and chip frames with the exact text expected.
// Each row goes through two paths, the comparison of whole lists and the comparer fed one PC frame
// at a time, and both must give the same lines. The two "ended" flags tell a side that stopped
// from one that merely ran out of time, which decides whether a missing frame counts as a
// difference.
Q_DECLARE_METATYPE(Frames)

class TestFrameComparison : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void compared_data();
    void compared();
};

void TestFrameComparison::compared_data()
{
    QTest::addColumn<Frames>("pc");
    QTest::addColumn<Frames>("chip");
    QTest::addColumn<bool>("pcEnded");
    QTest::addColumn<bool>("chipEnded");
    QTest::addColumn<QStringList>("lines");

    const QString header = QStringLiteral(" trame  PC (ms)  puce (ms)  écart (ms)  octets");
    // Timing alone makes no difference between the sides. The gap is chip minus PC, taken before
    // rounding: 1999.94 - 1616.67 = 383.27 prints as +383,3, where the rounded times shown would
    // give 383,2.
    QTest::newRow("alike, the chip slower")
        << Frames{{116.67, 2, 5, 130}, {1616.67, 2, 5, 60}}
        << Frames{{16.5, 2, 5, 130}, {1999.94, 2, 5, 60}} << false << false
        << QStringList{header, "     1    116,7       16,5      -100,2  255, 2, 5, 130",
                       "     2   1616,7     1999,9      +383,3  255, 2, 5, 60",
                       "Les 2 trames sont les mêmes sur le PC et sur la puce."};
    // Only the position differs in the first pair. The pairs after it are still listed, while the
    // closing line names the first difference.
    QTest::newRow("bytes differ")
        << Frames{{16.67, 0, 1, 4}, {33.33, 0, 2, 100}} << Frames{{16.5, 0, 1, 2}, {33, 0, 2, 100}}
        << false << false
        << QStringList{
               header,
               "     1     16,7       16,5        -0,2  PC 255, 0, 1, 4 ; puce 255, 0, 1, 2",
               "     2     33,3       33,0        -0,3  255, 0, 2, 100",
               "Première trame qui diffère : n° 1, le PC envoie 255, 0, 1, 4, la puce "
               "255, 0, 1, 2."};
    // Out of time is no difference: only the frames both had time for are compared.
    QTest::newRow("the PC ran out of time")
        << Frames{{16.67, 0, 1, 100}} << Frames{{16.5, 0, 1, 100}, {33, 0, 1, 100}} << false
        << false
        << QStringList{header, "     1     16,7       16,5        -0,2  255, 0, 1, 100",
                       "La trame est la même sur le PC et sur la puce."};
    // The chip has not ended, so the PC's second frame has nothing to be compared with and gets no
    // line.
    QTest::newRow("the chip ran out of time")
        << Frames{{16.67, 0, 1, 100}, {116.67, 0, 1, 100}} << Frames{{16.5, 0, 1, 100}} << false
        << false
        << QStringList{header, "     1     16,7       16,5        -0,2  255, 0, 1, 100",
                       "La trame est la même sur le PC et sur la puce."};
    // The same frames as the row before, but the chip has ended: its missing second frame is now a
    // difference, with dashes for the chip's time and the gap.
    QTest::newRow("the chip stopped")
        << Frames{{16.67, 0, 1, 100}, {116.67, 0, 1, 100}} << Frames{{16.5, 0, 1, 100}} << false
        << true
        << QStringList{header, "     1     16,7       16,5        -0,2  255, 0, 1, 100",
                       "     2    116,7          —           —  PC 255, 0, 1, 100",
                       "Première trame qui diffère : n° 2, le PC l'envoie, pas la puce."};
    // The PC sends nothing at all, so this pair can't come from a PC frame being added.
    QTest::newRow("the PC stopped")
        << Frames{} << Frames{{16.5, 0, 1, 100}} << true << false
        << QStringList{header, "     1        —       16,5           —  puce 255, 0, 1, 100",
                       "Première trame qui diffère : n° 1, la puce l'envoie, pas le PC."};
    // A day of frames: a time wider than its column keeps a space before it.
    QTest::newRow("times of a long run")
        << Frames{{86402116.7, 0, 7, 124}} << Frames{} << false << true
        << QStringList{header, "     1 86402116,7          —           —  PC 255, 0, 7, 124",
                       "Première trame qui diffère : n° 1, le PC l'envoie, pas la puce."};
    // With no pair at all, the header and a closing sentence of its own remain.
    QTest::newRow("nothing sent") << Frames{} << Frames{} << true << true
                                  << QStringList{header,
                                                 "Aucune trame, ni sur le PC ni sur la puce."};
}

void TestFrameComparison::compared()
{
    QFETCH(Frames, pc);
    QFETCH(Frames, chip);
    QFETCH(bool, pcEnded);
    QFETCH(bool, chipEnded);
    QFETCH(QStringList, lines);
    const FrameComparison comparison = compareFrames(pc, chip, pcEnded, chipEnded);
    QCOMPARE(comparisonLines(comparison), lines);

    // The same lines pair by pair, as the PC's frames come, none taken once none is wanted.
    QStringList streamed{comparisonHeader()};
    // The callback writes into streamed by reference, so the list is declared before the comparer
    // and outlives it.
    FrameComparer comparer(chip, chipEnded, [&streamed](qsizetype index, const FramePair& p) {
        streamed << comparisonLine(index, p);
    });
    for (const TimedPosition& f : pc) {
        // Asked before each frame, so the PC's frames can stop early without changing the lines
        // expected.
        if (!comparer.wantsPc())
            break;
        comparer.addPc(f);
    }
    // Only here does the comparer learn whether the PC ended, so this comes after the last PC
    // frame and before the closing line. In the row where the PC stopped, no frame was added, yet
    // the chip's lone frame must have its line by now.
    comparer.finish(pcEnded);
    streamed << comparer.closingLine();
    QCOMPARE(streamed, lines);
    // The streaming comparer must also count as many pairs as the whole comparison holds.
    QCOMPARE(comparer.pairs(), qsizetype(comparison.pairs.size()));
}

// Runs without a GUI application, so the test needs no display.
QTEST_GUILESS_MAIN(TestFrameComparison)
#include "tst_framecomparison.moc"
