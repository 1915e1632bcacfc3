// SPDX-License-Identifier: GPL-3.0-or-later
// Anchors that frame whole lines come back unchanged; the others are brought back onto line
// boundaries.
#include "editor/anchoralignment.h"

#include <QTest>

using namespace movaldo::editor;

// Registers Anchors with Qt's meta-type system, so that data rows can hold it in a column and
// QFETCH can read it back.
Q_DECLARE_METATYPE(Anchors)

namespace {
// LineStart is the 0-based index of the LF before a line and LineEnd is one past the line's own
// LF, so here {7, 21} frames "DELAYMS 100" and {20, 26} frames "END".
const QString kWorked = QStringLiteral("START:\r\nDELAYMS 100\r\nEND\r\n");
}

class TestAnchorAlignment : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void align_data();
    void align();
};

void TestAnchorAlignment::align_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Anchors>("given");
    QTest::addColumn<Anchors>("aligned");

    // Anchors that frame whole lines, or frame nothing on purpose: kept.
    QTest::newRow("a whole line") << kWorked << Anchors{7, 21} << Anchors{7, 21};
    QTest::newRow("the last line") << kWorked << Anchors{20, 26} << Anchors{20, 26};
    QTest::newRow("the single LF of a caret at a line start")
        << kWorked << Anchors{7, 8} << Anchors{7, 8};
    QTest::newRow("LineStart beyond LineEnd") << kWorked << Anchors{20, 8} << Anchors{20, 8};
    QTest::newRow("equal anchors") << kWorked << Anchors{20, 20} << Anchors{20, 20};
    // The cut is LineStart + 1, here 13, which is the length of the text. That is already a
    // boundary, so LineEnd stays at 18.
    QTest::newRow("cut at the end, LineEnd beyond")
        << QStringLiteral("START:\r\nEND\r\n") << Anchors{12, 18} << Anchors{12, 18};
    QTest::newRow("both beyond the end")
        << QStringLiteral("START:\r\nEND\r\n") << Anchors{40, 50} << Anchors{40, 50};
    QTest::newRow("empty text") << QString() << Anchors{7, 0} << Anchors{7, 0};

    // Anchors left behind by a change of the text.
    QTest::newRow("LineEnd inside the line after a preset")
        << QStringLiteral("START:\r\nDELAYMS 50\r\nDELAYMS 5\r\nEND\r\n") << Anchors{7, 19}
        << Anchors{7, 20};
    QTest::newRow("LineEnd beyond the end, lines after the cut")
        << kWorked << Anchors{7, 99} << Anchors{7, 21};
    // Index 10 is the CR after "AB", so the cut at 11 would split the line break. It goes back to
    // 8, where "AB" starts, and LineEnd becomes 12, one past that line's LF.
    QTest::newRow("cut between CR and LF moves back to the line start")
        << QStringLiteral("START:\r\nAB\r\nEND\r\n") << Anchors{10, 15} << Anchors{7, 12};
    QTest::newRow("cut inside the first line moves past its line break")
        << QStringLiteral("XSTART:\r\nEND\r\n") << Anchors{7, 13} << Anchors{8, 14};
    QTest::newRow("first line without a line break: the cut goes to the end")
        << QStringLiteral("START:ABC") << Anchors{3, 6} << Anchors{8, 9};
    // LineEnd lies 2 before LineStart, so there is no line to frame: both move back by 3 and the
    // difference stays -2.
    QTest::newRow("no frame keeps its distance when the cut moves")
        << QStringLiteral("START:\r\nAB\r\nEND\r\n") << Anchors{10, 8} << Anchors{7, 5};
    QTest::newRow("negative LineStart") << kWorked << Anchors{-5, 3} << Anchors{7, 21};
}

void TestAnchorAlignment::align()
{
    QFETCH(QString, text);
    QFETCH(Anchors, given);
    QFETCH(Anchors, aligned);
    const Anchors result = alignAnchors(text, given);
    // The members are compared one by one, so a failure names the member that differs and shows
    // its two numbers.
    QCOMPARE(result.LineStart, aligned.LineStart);
    QCOMPARE(result.LineEnd, aligned.LineEnd);
}

QTEST_GUILESS_MAIN(TestAnchorAlignment)
#include "tst_anchoralignment.moc"
