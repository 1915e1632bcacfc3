// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI faders through the main window, from a source of the test's own: learning from
// Label6's menu and the settings file it writes, the shown card's slider moved, another card's
// frames sent on the line, mapped faders heard after start-up without being learnt again, a
// burst held to the line's pace, forgetting, and the plain word when there is no MIDI.
#include "app/mainwindow.h"
#include "app/midiwiring.h"
#include "app/programview.h"
#include "app/runwiring.h"
#include "midi/midisource.h"
#include "panel/servopanel.h"
#include "runner/rundriver.h"
#include "testing/messageboxes.h"
#include "testing/pseudoterminal.h"
#include "testing/testhelpers.h"
#include "testing/windowfixture.h"
#include "ui_form1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace movaldo;
using testing::frameBytes;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A controller the test moves by hand; `available` false stands for a machine without MIDI.
class FakeMidiSource : public midi::MidiSource {
public:
    explicit FakeMidiSource(bool available) : m_available(available) {}
    bool open() override
    {
        ++opens;
        m_open = m_available;
        return m_open;
    }
    bool isOpen() const override { return m_open; }
    QString fault() const override
    {
        return m_available ? QString() : QStringLiteral("Pas de MIDI sur cette machine.");
    }
    void move(int channel, int controller, int value)
    {
        Q_EMIT controlChanged(channel, controller, value);
    }
    int opens = 0;

private:
    bool m_available = true;
    bool m_open = false;
};

} // namespace

class TestMidiWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void learnMovesTheShownSlider();
    void anotherCardsFaderSendsItsFrames();
    void mappedFadersAreHeardAfterStartUp();
    void aBurstKeepsToTheLinesPace();
    void fadersWorkDuringARun();
    void forgetting();
    void withoutMidiItIsSaidAndAllWorksOn();
    void savedFadersWithoutMidiAreSaid();

private:
    app::MainWindow* start(const QByteArray& ini, bool available = true)
    {
        m_pty = std::make_unique<testing::PseudoTerminal>();
        m_window = m_fixture.start(testing::WindowFixture::Options()
                                       .withoutBeep()
                                       .withDevice(m_pty->deviceName())
                                       .withIni(ini));
        m_source = nullptr;
        m_window->midiWiring().setSourceFactory([this, available] {
            auto source = std::make_unique<FakeMidiSource>(available);
            m_source = source.get();
            return source;
        });
        return m_window;
    }
    void showCard(int card)
    {
        m_window->ui().Combo1->setCurrentIndex(card);
        Q_EMIT m_window->ui().Combo1->activated(card);
    }
    // Label6(i)'s menu: its entries, and the one named `choose` triggered when given.
    QStringList menu(int i, const QString& choose = QString())
    {
        QLabel* status = m_window->controls().Label6[std::size_t(i)];
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                                status->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(status, &event);
        auto* menu = status->findChild<QMenu*>(QStringLiteral("Menu6"));
        if (!menu)
            return {};
        QStringList entries;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            entries << action->text();
            if (action->text() == choose)
                chosen = action;
        }
        if (chosen)
            chosen->trigger();
        menu->close();
        delete menu;
        return entries;
    }
    // Learns channel 1's controller `controller` for servo i of the card shown.
    void learn(int i, int controller)
    {
        menu(i, QStringLiteral("Apprendre la commande MIDI"));
        QVERIFY(m_source);
        QCOMPARE(m_window->ui().LMess->text(), QStringLiteral("Bougez la commande"));
        m_source->move(0, controller, 64);
        QCOMPARE(m_window->ui().LMess->text(), QStringLiteral("MIDI appris"));
    }

    testing::WindowFixture m_fixture;
    app::MainWindow* m_window = nullptr;
    std::unique_ptr<testing::PseudoTerminal> m_pty;
    FakeMidiSource* m_source = nullptr;
};

void TestMidiWindow::cleanup()
{
    m_fixture.stop();
    m_window = nullptr;
    m_source = nullptr;
    m_pty.reset();
}

// The servo's own menu learns; the next control moved is stored for it and moves its slider,
// so that the label, the echo and the frame all follow, within the servo's limits.
void TestMidiWindow::learnMovesTheShownSlider()
{
    start("[servos]\r\nc2s4=40,200,\r\n");
    showCard(2);
    QCOMPARE(menu(4),
             (QStringList{QStringLiteral("Insérer une rampe"), QStringLiteral("Nom et limites…"),
                          QStringLiteral("Mâchoire d'après le son…"),
                          QStringLiteral("Apprendre la commande MIDI")}));
    learn(4, 7);
    QVERIFY2(fileBytes(m_fixture.iniPath()).contains("[midi]\r\nc2s4=1,7\r\n"),
             fileBytes(m_fixture.iniPath()).constData());
    QCOMPARE(m_window->ui().LMess->toolTip(),
             QStringLiteral("Canal 1, commande 7 : servo 4 de la carte 2."));
    // Learning moved nothing.
    QVERIFY(m_pty->readPumping(4, 100).isEmpty());

    QScrollBar* slider = m_window->controls().HScroll1[4];
    m_source->move(0, 7, 127);
    QCOMPARE(slider->value(), 200);
    QVERIFY(m_window->controls().Check1[4]->isChecked());
    QCOMPARE(m_window->controls().Label6[4]->text(), QStringLiteral("200"));
    // As a move of the slider by hand: the box ticked sends the frame, the move once more.
    QCOMPARE(m_pty->readPumping(8, 3000), frameBytes(2, 4, 200) + frameBytes(2, 4, 200));
    QCOMPARE(m_window->ui().LMess->text().isEmpty(), false);
    QVERIFY(m_window->ui().LMess->text() != QStringLiteral("MIDI appris"));
    m_source->move(0, 7, 0);
    QTRY_COMPARE(slider->value(), 40);
    QCOMPARE(m_pty->readPumping(4, 3000), frameBytes(2, 4, 40));
    // Another channel's controller 7 is another control.
    m_source->move(1, 7, 127);
    QCOMPARE(slider->value(), 40);
    QCOMPARE(menu(4).last(), QStringLiteral("Oublier la commande MIDI"));
}

// A fader of a card not shown sends its servo's frames all the same, and the card shows the
// position once chosen.
void TestMidiWindow::anotherCardsFaderSendsItsFrames()
{
    start(QByteArray(""));
    showCard(5);
    learn(1, 20);
    showCard(0);
    const int before = m_window->controls().HScroll1[1]->value();
    m_source->move(0, 20, 127);
    QCOMPARE(m_pty->readPumping(4, 3000), frameBytes(5, 1, 255));
    m_source->move(0, 20, 0);
    QCOMPARE(m_pty->readPumping(4, 3000), frameBytes(5, 1, 4));
    QCOMPARE(m_window->controls().HScroll1[1]->value(), before);
    showCard(5);
    QCOMPARE(m_window->controls().HScroll1[1]->value(), 4);
    QVERIFY(m_window->controls().Check1[1]->isChecked());
    QVERIFY(m_pty->readPumping(4, 100).isEmpty());
}

// Controls already in the settings drive their servos without a learn; the MIDI system is
// opened after start-up, not during it; an entry that does not count is said and drives
// nothing.
void TestMidiWindow::mappedFadersAreHeardAfterStartUp()
{
    start("[servos]\r\nc0s1=50,150,\r\n[midi]\r\nc3s2=1,7\r\nc0s1=2,8\r\nc0s3=1;9\r\n");
    QVERIFY(!m_source);
    QTRY_VERIFY_WITH_TIMEOUT(m_source && m_source->isOpen(), 5000);
    QCOMPARE(m_window->ui().LMess->text(), QStringLiteral("Réglages MIDI"));
    QVERIFY2(m_window->ui().LMess->toolTip().contains(QStringLiteral("[midi] c0s3 : « 1;9 »")),
             qPrintable(m_window->ui().LMess->toolTip()));
    m_source->move(0, 7, 0);
    QCOMPARE(m_pty->readPumping(4, 3000), frameBytes(3, 2, 4));
    m_source->move(1, 8, 127);
    QTRY_COMPARE(m_window->controls().HScroll1[1]->value(), 150);
    QCOMPARE(m_pty->readPumping(8, 3000), frameBytes(0, 1, 150) + frameBytes(0, 1, 150));
    m_source->move(0, 9, 127);
    QVERIFY(m_pty->readPumping(4, 200).isEmpty());
}

// A fader swept faster than the line carries: frames go at the line's pace, each servo's
// latest position first, and the last position always arrives.
void TestMidiWindow::aBurstKeepsToTheLinesPace()
{
    start("[midi]\r\nc1s0=1,1\r\nc1s1=1,2\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(m_source && m_source->isOpen(), 5000);
    for (int v = 0; v <= 127; ++v) {
        m_source->move(0, 1, v);
        m_source->move(0, 2, 127 - v);
    }
    const QByteArray sent = m_pty->readPumping(4 * 256, 1500);
    QVERIFY2(sent.size() < 4 * 20, qPrintable(QString::number(sent.size())));
    QCOMPARE(sent.size() % 4, 0);
    QVERIFY(sent.endsWith(frameBytes(1, 0, 255) + frameBytes(1, 1, 4)) ||
            sent.endsWith(frameBytes(1, 1, 4) + frameBytes(1, 0, 255)));
}

// As the panel stays live during a run, so do the faders: the shown card's and another's.
void TestMidiWindow::fadersWorkDuringARun()
{
    start(QByteArray(""));
    learn(2, 3);
    showCard(6);
    learn(0, 4);
    m_window->programView().setText(QStringLiteral("DELAYSEC 3\r\n"));
    QTest::mouseClick(m_window->ui().Command8, Qt::LeftButton);
    runner::RunDriver& driver = m_window->runWiring().driver();
    QVERIFY(driver.isRunning());
    m_source->move(0, 4, 127);
    QTRY_COMPARE(m_window->controls().HScroll1[0]->value(), 255);
    QCOMPARE(m_pty->readPumping(8, 3000), frameBytes(6, 0, 255) + frameBytes(6, 0, 255));
    m_source->move(0, 3, 0);
    QCOMPARE(m_pty->readPumping(4, 3000), frameBytes(0, 2, 4));
    QVERIFY(driver.isRunning());
    QTest::mouseClick(m_window->ui().Command9, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!driver.isRunning(), 10000);
}

// « Oublier la commande MIDI » drops the servo's line and its control moves nothing; learning
// can be given up the same way.
void TestMidiWindow::forgetting()
{
    start("[midi]\r\nc0s6=1,5\r\n[son]\r\nlatence=20\r\n");
    // The file's control is offered for forgetting before MIDI was first used.
    QCOMPARE(menu(6).last(), QStringLiteral("Oublier la commande MIDI"));
    learn(2, 3);
    menu(2, QStringLiteral("Oublier la commande MIDI"));
    QCOMPARE(fileBytes(m_fixture.iniPath()),
             QByteArray("[midi]\r\nc0s6=1,5\r\n[son]\r\nlatence=20\r\n"));
    m_source->move(0, 3, 127);
    QCOMPARE(m_window->controls().HScroll1[2]->value(), 128);
    QCOMPARE(menu(2).size(), 4);
    // A learn given up before any control moved.
    menu(2, QStringLiteral("Apprendre la commande MIDI"));
    menu(2, QStringLiteral("Oublier la commande MIDI"));
    QVERIFY(!m_window->midiWiring().isLearning());
    m_source->move(0, 3, 127);
    QVERIFY(!m_window->midiWiring().map().control(0, 2));
    QVERIFY(m_pty->readPumping(4, 100).isEmpty());
}

// No MIDI system: the learn says why in a box, nothing is learnt, the left click still
// inserts a servo line and the sliders still send.
void TestMidiWindow::withoutMidiItIsSaidAndAllWorksOn()
{
    start(QByteArray(""), false);
    testing::MessageBoxes boxes;
    menu(3, QStringLiteral("Apprendre la commande MIDI"));
    QCOMPARE(boxes.closeShown(), 1);
    QCOMPARE(boxes.boxes().front().title, QStringLiteral("MIDI"));
    QCOMPARE(boxes.boxes().front().text, QStringLiteral("Pas de MIDI sur cette machine."));
    QVERIFY(!m_window->midiWiring().isLearning());
    QVERIFY(!fileBytes(m_fixture.iniPath()).contains("[midi]"));

    m_window->controls().HScroll1[3]->setValue(90);
    QCOMPARE(m_pty->readPumping(8, 3000), frameBytes(0, 3, 90) + frameBytes(0, 3, 90));
    QTest::mouseClick(m_window->controls().Label6[3], Qt::LeftButton);
    QVERIFY2(m_window->ui().Text1->toPlainText().contains(QStringLiteral(" 0  3  90")),
             qPrintable(m_window->ui().Text1->toPlainText()));
    // Asked again, it is said again.
    menu(3, QStringLiteral("Apprendre la commande MIDI"));
    QCOMPARE(boxes.closeShown(), 1);
}

// Faders saved in the settings on a machine without MIDI: said in the echo once the window
// is up, with no box.
void TestMidiWindow::savedFadersWithoutMidiAreSaid()
{
    start("[midi]\r\nc0s1=2,8\r\n", false);
    testing::MessageBoxes boxes;
    QTRY_COMPARE_WITH_TIMEOUT(m_window->ui().LMess->text(), QStringLiteral("Pas de MIDI"), 5000);
    QCOMPARE(m_window->ui().LMess->toolTip(),
             QStringLiteral("Pas de MIDI sur cette machine. Les commandes de [midi] ne mènent "
                            "aucun servo."));
    QCOMPARE(boxes.closeShown(), 0);
}

QTEST_MAIN(TestMidiWindow)
#include "tst_midiwindow.moc"
