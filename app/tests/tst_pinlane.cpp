// SPDX-License-Identifier: GPL-3.0-or-later
// The preview's pin lane: input changes placed and taken away with the mouse, read by both
// timelines; the outputs on each side; an endless ATTENDRE drawn where it waits. With
// MOVALDO_SCREENSHOTS set to a folder, the lane and the « Broches » window are saved there.
#include "app/chippreview.h"
#include "app/pinlane.h"
#include "app/pinswindow.h"
#include "app/programsource.h"
#include "testing/testhelpers.h"

#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace movaldo;
using namespace movaldo::app;
using Changes = std::vector<runner::PinChange>;

namespace {

struct Source : ProgramSource {
    QString text;
    QString programText() const override { return text; }
    QString programFileName() const override { return QStringLiteral("visiteur.aut"); }
};

// A visitor pulls GP3 low; the sound module's trigger on GP2, active low.
const QStringList kVisitor{"START:",      "ATTENDRE GP3 0", "IMPULSION GP2 0 100", " 0  1  200",
                           "DELAYMS 500", " 0  1  50",      "ATTENDRE GP3 1",      "SORTIE GP4 1",
                           "DELAYMS 100", "SORTIE GP4 0",   "GOTO START",          "END"};

void saveShot(QWidget& widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("MOVALDO_SCREENSHOTS");
    if (!folder.isEmpty())
        widget.grab().save(QStringLiteral("%1/%2.png").arg(folder, name));
}

// The chart's point for `ms` in pin `pin`'s row, a quarter down from its top.
QPoint pointAt(ChipChart& chart, int pin, double ms)
{
    const QRectF row = chart.pinArea(pin);
    return QPoint(int(std::lround(chart.xAt(ms))), int(row.top() + row.height() / 4));
}

} // namespace

Q_DECLARE_METATYPE(Changes)

class TestPinLane : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clicksEditTheScript_data();
    void clicksEditTheScript();
    void placedChangesDriveBothTimelines();
    void broches();
};

// A click turns the level over from there on, a click near a change takes it away; each
// pin's changes alternate from its rest level (1).
void TestPinLane::clicksEditTheScript_data()
{
    QTest::addColumn<Changes>("before");
    QTest::addColumn<int>("pin");
    QTest::addColumn<double>("ms");
    QTest::addColumn<bool>("remove"); // the right button
    QTest::addColumn<Changes>("after");
    QTest::newRow("the first change goes to 0")
        << Changes{} << 3 << 1999.6 << false << Changes{{3, 0, 2000}};
    QTest::newRow("a later click brings it back to 1")
        << Changes{{3, 0, 2000}} << 3 << 3000.0 << false << Changes{{3, 0, 2000}, {3, 1, 3000}};
    QTest::newRow("a click between turns the rest over")
        << Changes{{3, 0, 2000}, {3, 1, 3000}} << 3 << 2500.0 << false
        << Changes{{3, 0, 2000}, {3, 1, 2500}, {3, 0, 3000}};
    QTest::newRow("a click on a change takes it away")
        << Changes{{3, 0, 2000}, {3, 1, 3000}} << 3 << 2003.0 << false << Changes{{3, 0, 3000}};
    QTest::newRow("another pin's changes stay")
        << Changes{{3, 0, 2000}} << 1 << 2000.0 << false << Changes{{1, 0, 2000}, {3, 0, 2000}};
    QTest::newRow("right button: the nearest change goes")
        << Changes{{3, 0, 2000}, {3, 1, 3000}} << 3 << 2900.0 << true << Changes{{3, 0, 2000}};
    QTest::newRow("right button far from any change: nothing")
        << Changes{{3, 0, 2000}} << 3 << 5000.0 << true << Changes{{3, 0, 2000}};
    QTest::newRow("a script given by hand comes back alternating")
        << Changes{{3, 1, 100}, {3, 0, 2000}, {3, 0, 2500}} << 3 << 4000.0 << false
        << Changes{{3, 0, 2000}, {3, 1, 4000}};
}

void TestPinLane::clicksEditTheScript()
{
    QFETCH(Changes, before);
    QFETCH(int, pin);
    QFETCH(double, ms);
    QFETCH(bool, remove);
    QFETCH(Changes, after);
    const Changes edited =
        remove ? removedInput(before, pin, ms, 200) : toggledInputs(before, pin, ms, 10);
    QCOMPARE(edited, after);
}

// On the visitor program: the chip and the PC wait at first, the note where they wait; a click
// at 2 s lets the show run on both sides until the next ATTENDRE; the right button takes the
// change away again.
void TestPinLane::placedChangesDriveBothTimelines()
{
    Source source;
    source.text = movaldo::testing::crlfLines(kVisitor);
    ChipPreviewWindow preview(source.text, compiler::HexChoices{}, source);
    preview.resize(900, 560);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    ChipChart& chart = preview.chart();
    const PinLaneData& pins = chart.pins();
    QCOMPARE(pins.rows(), (std::vector<int>{2, 3, 4}));
    QVERIFY(pins.isInput(3));
    QCOMPARE(pins.restLevel[2], 1); // opposite to its pulse
    // After the start beep on the PC.
    QCOMPARE(pins.pcWait, (PinLevelAt{3, 0, 100}));
    QVERIFY(pins.chipWait && pins.chipWait->pin == 3 && pins.chipWait->level == 0);
    QVERIFY(pins.pcOutputs.empty() && pins.chipOutputs.empty());
    QVERIFY(!chart.pinArea(3).isEmpty());
    QVERIFY(chart.pointerText(pointAt(chart, 3, 100)).contains(u"attend GP3 = 0"));
    QVERIFY(chart.pointerText(pointAt(chart, 3, 100)).contains(u"GP3, entrée : 1"));
    // The note is drawn: the chip's half of GP3's row holds its colour near the wait.
    const QImage idle = chart.grab().toImage();
    const QRectF row = chart.pinArea(3);
    const auto orangeIn = [&](const QImage& image, const QRectF& area) {
        for (int y = int(area.top()); y < int(area.bottom()); ++y)
            for (int x = int(area.left()); x < int(area.right()); ++x)
                if (image.pixelColor(x, y) == QColor(0xd0, 0x6a, 0x00))
                    return true;
        return false;
    };
    QVERIFY(orangeIn(idle, QRectF(row.left(), row.center().y(), 120, row.height() / 2)));

    QSignalSpy changed(&preview, &ChipPreviewWindow::inputsChanged);
    QTest::mouseClick(&chart, Qt::LeftButton, {}, pointAt(chart, 3, 2000));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(preview.inputs().size(), std::size_t(1));
    const runner::PinChange visitor = preview.inputs().front();
    QCOMPARE(visitor.pin, 3);
    QCOMPARE(visitor.level, 0);
    QVERIFY2(std::abs(visitor.ms - 2000) <= 20, qPrintable(QString::number(visitor.ms)));
    // Both sides go on 20 ms (the debounce) after the change: the pulse on GP2, then the
    // second ATTENDRE waits for the visitor to leave.
    const PinLaneData& after = chart.pins();
    QCOMPARE(after.inputs, preview.inputs());
    QVERIFY(!after.pcOutputs.empty() && !after.chipOutputs.empty());
    const PinLevelAt pcPulse = after.pcOutputs.front();
    QCOMPARE(pcPulse.pin, 2);
    QCOMPARE(pcPulse.level, 0);
    QCOMPARE(pcPulse.ms, double(visitor.ms + 20));
    const PinLevelAt chipPulse = after.chipOutputs.front();
    QCOMPARE(chipPulse.pin, 2);
    // The debounce counted from the first reading that sees the change, one pass of 100 cycles.
    QVERIFY2(std::abs(chipPulse.ms - double(visitor.ms) - 20) < 0.2,
             qPrintable(QString::number(chipPulse.ms - double(visitor.ms))));
    QVERIFY(after.pcWait && after.pcWait->level == 1 && after.pcWait->ms > visitor.ms);
    QVERIFY(after.chipWait && after.chipWait->level == 1 && after.chipWait->ms > visitor.ms);
    // The output's level on each side, the view kept where it was.
    QCOMPARE(outputLevelAt(after, after.pcOutputs, 2, double(visitor.ms) + 50), 0);
    QCOMPARE(outputLevelAt(after, after.pcOutputs, 2, double(visitor.ms) + 200), 1);
    QCOMPARE(chart.viewFrom(), 0.0);
    chart.setView(0, 4000);
    saveShot(preview, QStringLiteral("apercu-broches"));

    // The right button on the change: back to waiting from the start.
    const QPoint on = pointAt(chart, 3, double(visitor.ms));
    QContextMenuEvent menu(QContextMenuEvent::Mouse, on, chart.mapToGlobal(on));
    QApplication::sendEvent(&chart, &menu);
    QCOMPARE(changed.count(), 2);
    QVERIFY(preview.inputs().empty());
    QCOMPARE(chart.pins().pcWait, (PinLevelAt{3, 0, 100}));
    QCOMPARE(chart.viewTo(), 4000.0);
    // An output's row takes no click.
    QTest::mouseClick(&chart, Qt::LeftButton, {}, pointAt(chart, 2, 1000));
    QCOMPARE(changed.count(), 2);
}

// « Broches » as RUN shows it: the inputs at their rest level, the outputs as lamps.
void TestPinLane::broches()
{
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    PinsWindow pins(&owner);
    const std::vector<QString> lines(kVisitor.begin(), kVisitor.end());
    pins.setPlan(editor::planPins(lines, false));
    pins.setOutput(2, 1);
    pins.showBeside();
    QVERIFY(QTest::qWaitForWindowExposed(&pins));
    auto* gp3 = pins.findChild<QPushButton*>(QStringLiteral("GP3"));
    QCOMPARE(gp3->text(), QStringLiteral("GP3 : 1"));
    // Every text whole in its place.
    for (QPushButton* button : pins.findChildren<QPushButton*>()) {
        QVERIFY2(button->width() >= button->fontMetrics().horizontalAdvance(button->text()),
                 qPrintable(button->text()));
    }
    saveShot(pins, QStringLiteral("broches"));
}

QTEST_MAIN(TestPinLane)
#include "tst_pinlane.moc"
