// SPDX-License-Identifier: GPL-3.0-or-later
// The program text against the editor box: what the box holds, offsets and positions both
// ways, and the model after an edit in the box.
#include "editor/textmapping.h"

#include <QTest>

using namespace movaldo::editor;

namespace {

// Test texts write the box's line break as "¶".
QString box(QString text)
{
    return text.replace(u'¶', kWidgetBreak);
}

} // namespace

// The tables write the model with its real CR and LF but the box text with ¶, which box() turns
// into the paragraph separator. The last pair of slots replaces hand-written results by rules that
// must hold for any edit.
class TestTextMapping : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shown_data();
    void shown();
    void positions_data();
    void positions();
    void edit_data();
    void edit();
    void editsKeepEverythingElse_data();
    void editsKeepEverythingElse();
};

void TestTextMapping::shown_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("shown");
    QTest::newRow("CR LF is one break") << "A\r\nB\r\n"
                                        << "A¶B¶";
    QTest::newRow("lone LF") << "A\nB"
                             << "A¶B";
    QTest::newRow("lone CR") << "A\rB"
                             << "A¶B";
    // Only CR followed by LF forms a pair; in the reverse order they stay two breaks.
    QTest::newRow("LF then CR is two breaks") << "A\n\rB"
                                              << "A¶¶B";
    // The first CR is followed by another CR and stands alone, while the second one pairs with the
    // LF.
    QTest::newRow("CR then CR LF is two breaks") << "A\r\r\nB"
                                                 << "A¶¶B";
    QTest::newRow("paragraph separator") << "A\u2029B"
                                         << "A¶B";
    QTest::newRow("frame marks") << "A\uFDD0B\uFDD1C"
                                 << "A¶B¶C";
    QTest::newRow("line separator stays") << "A\u2028B"
                                          << "A\u2028B";
    QTest::newRow("no-break space and accents stay") << "é\u00A0ü"
                                                     << "é\u00A0ü";
    // Positions count UTF-16 units, so this one visible character takes two places in the box as
    // well as in the model.
    QTest::newRow("surrogate pair stays") << "A😀B"
                                          << "A😀B";
    QTest::newRow("empty") << ""
                           << "";
}

void TestTextMapping::shown()
{
    QFETCH(QString, model);
    QFETCH(QString, shown);
    QCOMPARE(widgetText(model), box(shown));
}

void TestTextMapping::positions_data()
{
    // For each model offset 0..n: the box position, rounded before and after a CR LF pair;
    // for each box position: the model offset.
    QTest::addColumn<QString>("model");
    QTest::addColumn<QList<qsizetype>>("before");
    QTest::addColumn<QList<qsizetype>>("after");
    QTest::addColumn<QList<qsizetype>>("back");
    // Offset 2 lies between CR and LF: rounded before, it is box position 1, rounded after,
    // position 2. Going back, box position 2 gives offset 3, so offset 2 is never returned.
    QTest::newRow("CR LF") << "A\r\nB" << QList<qsizetype>{0, 1, 1, 2, 3}
                           << QList<qsizetype>{0, 1, 2, 2, 3} << QList<qsizetype>{0, 1, 3, 4};
    // The lists part only at offsets 7 and 12, the insides of the two pairs. The 13 model
    // characters make 11 in the box, so the last list has 12 entries.
    QTest::newRow("initial text") << "START:\r\nEND\r\n"
                                  << QList<qsizetype>{0, 1, 2, 3, 4, 5, 6, 6, 7, 8, 9, 10, 10, 11}
                                  << QList<qsizetype>{0, 1, 2, 3, 4, 5, 6, 7, 7, 8, 9, 10, 11, 11}
                                  << QList<qsizetype>{0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 13};
    QTest::newRow("lone LF and lone CR")
        << "\nA\r" << QList<qsizetype>{0, 1, 2, 3} << QList<qsizetype>{0, 1, 2, 3}
        << QList<qsizetype>{0, 1, 2, 3};
    QTest::newRow("empty line") << "\r\n\r\n"
                                << QList<qsizetype>{0, 0, 1, 1, 2}
                                << QList<qsizetype>{0, 1, 1, 2, 2} << QList<qsizetype>{0, 2, 4};
}

void TestTextMapping::positions()
{
    QFETCH(QString, model);
    QFETCH(QList<qsizetype>, before);
    QFETCH(QList<qsizetype>, after);
    QFETCH(QList<qsizetype>, back);
    // The end of the text is a valid offset too, so the lists hold one entry more than the model
    // has characters.
    for (qsizetype offset = 0; offset <= model.size(); ++offset) {
        QCOMPARE(widgetPosition(model, offset, PairRounding::Before), before[offset]);
        QCOMPARE(widgetPosition(model, offset, PairRounding::After), after[offset]);
    }
    for (qsizetype position = 0; position < back.size(); ++position)
        QCOMPARE(modelOffset(model, position), back[position]);
    // Outside the text: clipped to its ends.
    QCOMPARE(widgetPosition(model, -3), 0);
    // The last list covers box positions 0 to the end, so its size less one is the box length.
    QCOMPARE(widgetPosition(model, model.size() + 5), back.size() - 1);
    QCOMPARE(modelOffset(model, back.size() + 5), model.size());
}

void TestTextMapping::edit_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<qsizetype>("position");
    QTest::addColumn<qsizetype>("removed");
    QTest::addColumn<QString>("added");
    QTest::addColumn<QString>("result");
    QTest::newRow("a letter typed") << "AB" << qsizetype(1) << qsizetype(0) << "x"
                                    << "AxB";
    QTest::newRow("Enter becomes CR LF") << "AB" << qsizetype(1) << qsizetype(0) << "¶"
                                         << "A\r\nB";
    QTest::newRow("Enter at the end of the initial text") << "START:\r\nEND\r\n"
                                                          << qsizetype(11) << qsizetype(0) << "¶"
                                                          << "START:\r\nEND\r\n\r\n";
    // One box character is removed, but it stands for two in the model: the removal runs from
    // offset 1 to 3.
    QTest::newRow("backspace over a line break removes CR and LF")
        << "A\r\nB" << qsizetype(1) << qsizetype(1) << ""
        << "AB";
    QTest::newRow("typing after a lone LF keeps it")
        << "A\nB" << qsizetype(2) << qsizetype(0) << "x"
        << "A\nxB";
    QTest::newRow("pasted lines become CR LF lines")
        << "AB" << qsizetype(1) << qsizetype(0) << "x¶y¶"
        << "Ax\r\ny\r\nB";
    QTest::newRow("a selection replaced") << "START:\r\nEND\r\n"
                                          << qsizetype(7) << qsizetype(3) << "GOTO"
                                          << "START:\r\nGOTO\r\n";
    // The common front A¶B and the common back ¶C are taken off the report first, which leaves a
    // plain insertion of x at offset 3. Without that, both breaks would be rewritten as CR LF.
    QTest::newRow("a report wider than the edit keeps lone LF and lone CR")
        << "A\nB\rC" << qsizetype(0) << qsizetype(5) << "A¶Bx¶C"
        << "A\nBx\rC";
    // The unchanged break is dropped from the report as common front, so nothing is left to
    // convert to CR LF.
    QTest::newRow("a break replaced by a break keeps its model form")
        << "A\nB" << qsizetype(1) << qsizetype(1) << "¶"
        << "A\nB";
    QTest::newRow("characters beyond ASCII kept") << "A" << qsizetype(1) << qsizetype(0) << "é€😀"
                                                  << "Aé€😀";
    QTest::newRow("a removal past the end is clipped") << "AB" << qsizetype(1) << qsizetype(9) << ""
                                                       << "A";
    // Taking out x alone would leave CR LF, which the box shows as one break while it still holds
    // two. The added LF gives A, CR LF, LF, B, again two breaks.
    QTest::newRow("lone CR brought next to a lone LF gets its own LF")
        << "A\rx\nB" << qsizetype(2) << qsizetype(1) << ""
        << "A\r\n\nB";
}

void TestTextMapping::edit()
{
    QFETCH(QString, model);
    QFETCH(qsizetype, position);
    QFETCH(qsizetype, removed);
    QFETCH(QString, added);
    // Only the added text goes through box(); the expected result is model text and is compared
    // with its CR and LF as they are.
    QTEST(applyWidgetEdit(model, position, removed, box(added)), "result");
}

void TestTextMapping::editsKeepEverythingElse_data()
{
    QTest::addColumn<QString>("model");
    QTest::newRow("CR LF lines") << "START:\r\nDELAYMS 100\r\nEND\r\n";
    QTest::newRow("lone LFs") << "START:\nA\n\nEND\n";
    QTest::newRow("mixed") << "\r\n\n\r\nAé\n😀\r\n";
    // Removing the x brings a lone CR next to a lone LF, so this row reaches the case where an LF
    // must be added.
    QTest::newRow("lone CRs") << "A\rx\nB\r\r\n\n\r";
}

void TestTextMapping::editsKeepEverythingElse()
{
    // Every edit at every place: the model still shows as the edited box text, and it keeps
    // the characters before and after the edit exactly (lone LFs and CRs included).
    QFETCH(QString, model);
    const QString shown = widgetText(model);
    for (qsizetype position = 0; position <= shown.size(); ++position) {
        // The bound keeps the removal inside the box text; clipping past the end has its own row
        // in the edit table.
        for (qsizetype removed = 0; removed <= 2 && position + removed <= shown.size(); ++removed) {
            // An empty text makes pure removals, and with nothing removed an edit that must change
            // nothing.
            for (const QString& typed : {u""_qs, u"x"_qs, u"¶"_qs, u"x¶y"_qs}) {
                const QString added = box(typed);
                const QString result = applyWidgetEdit(model, position, removed, added);
                // replace() changes the string it is called on, so it works on a copy and shown
                // stays intact for the next round.
                QCOMPARE(widgetText(result), QString(shown).replace(position, removed, added));
                // The prefix and the suffix are cut at model offsets. An LF added between a CR and
                // an LF falls between the two, so both checks hold in that case as well.
                QVERIFY(result.startsWith(model.first(modelOffset(model, position))));
                QVERIFY(result.endsWith(model.sliced(modelOffset(model, position + removed))));
            }
        }
    }
}

// No editor widget takes part: edits are given as position, count and text, so a main function
// without a GUI is enough.
QTEST_GUILESS_MAIN(TestTextMapping)
#include "tst_textmapping.moc"
