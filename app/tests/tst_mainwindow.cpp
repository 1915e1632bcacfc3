// SPDX-License-Identifier: GPL-3.0-or-later
// The main window after start-up, the manual panel's frames on a real pseudo-terminal, and
// the port indication.
#include "app/compilelauncher.h"
#include "app/compilewindow.h"
#include "app/filechooser.h"
#include "app/mainwindow.h"
#include "app/qtfrench.h"
#include "app/runwiring.h"
#include "common/colours.h"
#include "panel/lamp.h"
#include "panel/servopanel.h"
#include "testing/pseudoterminal.h"
#include "testing/testfiles.h"
#include "testing/testhelpers.h"
#include "testing/windowfixture.h"
#include "ui_form1.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

using namespace movaldo;

using testing::frameBytes;

// init starts a window whose Com1 leads to a pseudo-terminal, and the tests read from its other
// end what the window sends. A panel test therefore checks both sides of an action: the bytes on
// the line and what the window shows. Each test, and each row of a table, has its own window and
// line, so no frame or servo state is left over from another.
class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void controls_data();
    void controls();
    void startUpState();
    void panel_data();
    void panel();
    void dragSendsOnlyAtTheEnd();
    void putPositionServo();
    void missingPortIsShown();
    void typedCardChoosesNothing_data();
    void typedCardChoosesNothing();
    void cardChosenFromTheList();
    void qtSpeaksFrench();
    void fileDialogInFrench();
    void keys_data();
    void keys();

private:
    // Callers ask for exactly the bytes they expect: a frame is four bytes, 255 followed by card,
    // servo and position, so two frames are drain(8). To show that nothing more was sent, a test
    // reads again and expects an empty result.
    QByteArray drain(int count) { return m_pty->readPumping(count, 3000); }

    testing::WindowFixture m_fixture;
    app::MainWindow* m_window = nullptr;
    // Borrowed from the fixture, like the window; both are set anew by init for each test.
    testing::PseudoTerminal* m_pty = nullptr;
};

void TestMainWindow::init()
{
    // Com1 stands for a pseudo-terminal: start-up opens it.
    m_window = m_fixture.start(testing::WindowFixture::Options().withPty());
    m_pty = &m_fixture.pty();
    // A closed line would make every test that waits for frames fail for the wrong reason, so this
    // is settled before any of them runs.
    QVERIFY(m_window->line().isOpen());
}

void TestMainWindow::cleanup()
{
    m_fixture.stop();
}

void TestMainWindow::controls_data()
{
    QTest::addColumn<QString>("name");
    // Position and size in pixels, relative to the control's parent.
    QTest::addColumn<QRect>("place");
    // An empty text here means that the text is not compared; an empty tip, by contrast, means
    // that the control must have no tooltip.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tip");
    QTest::newRow("Command1") << "Command1" << QRect(0, 56, 41, 33) << "&Quitter"
                              << "";
    // Only Com1 stands for the pseudo-terminal, so Com4 keeps its usual device and is reported as
    // closed.
    QTest::newRow("Option1_3") << "Option1_3" << QRect(64, 56, 49, 17) << "Com4"
                               << "Com4 : /dev/ttyS3, fermé.\nClic droit : choisir le "
                                  "périphérique.";
    QTest::newRow("Label10") << "Label10" << QRect(184, 0, 201, 33) << "Movaldo V1.0"
                             << "";
    QTest::newRow("Label2") << "Label2" << QRect(48, 80, 105, 17) << "Adresse de la carte :"
                            << "";
    QTest::newRow("Label7") << "Label7" << QRect(208, 80, 97, 17) << "Message envoyé"
                            << "";
    QTest::newRow("LMess") << "LMess" << QRect(320, 80, 97, 17) << ""
                           << "";
    QTest::newRow("Label3_2") << "Label3_2" << QRect(120, 104, 113, 17) << "Position du servo :"
                              << "";
    QTest::newRow("Label4_7") << "Label4_7" << QRect(8, 296, 17, 17) << "7"
                              << "";
    QTest::newRow("Check1_0") << "Check1_0" << QRect(48, 128, 17, 17) << "Check1"
                              << "Zaruz On/Off";
    QTest::newRow("Label6_0") << "Label6_0" << QRect(296, 128, 49, 17) << "Désactivé"
                              << "Activé/désactivé";
    // Servo 5's status label has no tooltip, unlike servo 0's above, so the rows for the two
    // labels are not interchangeable.
    QTest::newRow("Label6_5") << "Label6_5" << QRect(296, 248, 49, 17) << "Désactivé"
                              << "";
    QTest::newRow("Command12") << "Command12" << QRect(352, 104, 49, 17) << "UnDo"
                               << "";
    QTest::newRow("Command2") << "Command2" << QRect(352, 128, 49, 25) << "Del"
                              << "Efface la ligne sélectionnée";
    QTest::newRow("Command4") << "Command4" << QRect(352, 160, 49, 25) << "call"
                              << "Appel d'une procédure";
    QTest::newRow("Command5") << "Command5" << QRect(352, 192, 49, 25) << "ReStart"
                              << "Bouclage";
    QTest::newRow("Command7") << "Command7" << QRect(352, 224, 49, 25) << "END"
                              << "BOUCLAGE INFINI";
    QTest::newRow("Label5") << "Label5" << QRect(456, 112, 33, 9) << ""
                            << "";
    QTest::newRow("Text1") << "Text1" << QRect(408, 120, 121, 201) << ""
                           << "PROGRAMME";
    QTest::newRow("Command8") << "Command8" << QRect(360, 296, 41, 17) << "RUN"
                              << "Lance le prog";
    QTest::newRow("Command9") << "Command9" << QRect(360, 320, 41, 17) << "STOP"
                              << "Arrêt du prog";
    QTest::newRow("Command14") << "Command14" << QRect(296, 320, 57, 25) << "Compile"
                               << "";
    QTest::newRow("Command6") << "Command6" << QRect(8, 320, 57, 25) << "DelaySec"
                              << "delay en secondes";
    QTest::newRow("Command3") << "Command3" << QRect(72, 320, 49, 25) << "delayMs"
                              << "delay en millisecondes";
    QTest::newRow("Text2") << "Text2" << QRect(128, 320, 41, 25) << "100"
                           << "paramètres des 2 boutons delay";
    QTest::newRow("Check2") << "Check2" << QRect(416, 328, 81, 17) << "delay exec"
                            << "delay entre 2 instruction";
    QTest::newRow("Text3") << "Text3" << QRect(496, 328, 33, 19) << "200"
                           << "millisecondes";
    QTest::newRow("Check3") << "Check3" << QRect(416, 344, 73, 13) << "Start beep"
                            << "";
    QTest::newRow("Label8_4") << "Label8_4" << QRect(96, 368, 81, 17) << "DELAYSEC 3"
                              << "";
    QTest::newRow("Command11") << "Command11" << QRect(304, 360, 41, 17) << "Load"
                               << "";
    QTest::newRow("Command10") << "Command10" << QRect(352, 360, 33, 17) << "save"
                               << "";
    QTest::newRow("Label9") << "Label9" << QRect(384, 360, 17, 17) << ""
                            << "";
#ifdef Q_OS_WIN
    const QString defaultName = QStringLiteral("c:\\myprog.aut");
#else
    // No drives here: the default's drive is the home folder.
    const QString defaultName = QDir::homePath() + QStringLiteral("/myprog.aut");
#endif
    // The default name depends on the platform: a drive letter on Windows, the home folder
    // elsewhere.
    QTest::newRow("Text4") << "Text4" << QRect(400, 360, 129, 19) << defaultName << "";
    QTest::newRow("Command13") << "Command13" << QRect(304, 384, 41, 17) << "recent"
                               << "";
    QTest::newRow("Combo2") << "Combo2" << QRect(352, 384, 177, 21) << ""
                            << "";
}

void TestMainWindow::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, text);
    QFETCH(QString, tip);
    auto* widget = m_window->findChild<QWidget*>(name);
    // A renamed or removed control is reported by name here, before the pointer is used.
    QVERIFY2(widget, qPrintable(name));
    QCOMPARE(widget->geometry(), place);
    QCOMPARE(widget->toolTip(), tip);
    if (!text.isEmpty()) {
        // Labels, buttons and one-line fields have a "text" property; QPlainTextEdit does not, and
        // property() then returns an invalid value, so its "plainText" is read instead. The
        // ampersand of a shortcut is part of the property, as in "&Quitter".
        QVariant shown = widget->property("text");
        if (!shown.isValid())
            shown = widget->property("plainText");
        QCOMPARE(shown.toString(), text);
    }
}

void TestMainWindow::startUpState()
{
    auto& ui = m_window->ui();
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Movaldo"));
    QCOMPARE(m_window->size(), QSize(540, 413));
    // The window has neither a minimise nor a maximise button.
    QVERIFY(!(m_window->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(m_window->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(ui.Label1->text().startsWith(
        QStringLiteral("Programme générateur d'automate pour  l'interface de commande 8 "
                       "servomoteurs écrit par les Zarvanes. Description sur la page http")));

    QStringList cards;
    for (int i = 0; i < ui.Combo1->count(); ++i)
        cards << ui.Combo1->itemText(i);
    QCOMPARE(cards, (QStringList{"0", "1", "2", "3", "4", "5", "6", "7"}));
    QCOMPARE(ui.Combo1->currentText(), QStringLiteral("0"));
    // The box shows "0" without any item being chosen: index -1 with that text. So card 0 is
    // current at start-up although the user has not picked it from the list.
    QCOMPARE(ui.Combo1->currentIndex(), -1);

    const auto& panel = m_window->servoPanel();
    QCOMPARE(panel.CurrentCard, 0);
    // All 64 servos, eight on each of eight cards, start at position 128 and off.
    for (int c = 0; c < 8; ++c)
        for (int s = 0; s < 8; ++s) {
            QCOMPARE(panel.ServoPositions[c][s], 128);
            QCOMPARE(panel.ServoStates[c][s], 0);
        }
    // The slider's least value is 4, the same floor to which PutPositionServo raises a position of
    // 2.
    QCOMPARE(ui.HScroll1_4->minimum(), 4);
    QCOMPARE(ui.HScroll1_4->maximum(), 255);
    QCOMPARE(ui.HScroll1_4->pageStep(), 10);
    QCOMPARE(ui.HScroll1_4->value(), 128);
    QCOMPARE(panel::background(ui.Label6_2), common::kRed);
    QCOMPARE(panel::background(ui.Label5), common::kRed);
    // The program at start-up has not been saved, so the file lamp is red from the beginning.
    QCOMPARE(panel::background(ui.Label9), common::kRed);
    QCOMPARE(panel::background(ui.Command9), common::kGreen);
    QCOMPARE(panel::background(ui.Check1_0), common::kWhite);
    QVERIFY(ui.Check3->isChecked());
    QVERIFY(!ui.Check2->isChecked());
    QCOMPARE(ui.Label8_0->text(), QStringLiteral("DELAYMS 50"));
    QCOMPARE(ui.Label8_5->text(), QStringLiteral("DELAYSEC 10"));
    // UnDo already has a text to return to before the first edit: the program the window starts
    // with.
    QCOMPARE(m_window->editorState().UndoText, QStringLiteral("START:\r\nEND\r\n"));
    QCOMPARE(m_window->editorState().ProcCount, 0);
}

// Each row is a sequence of panel actions: "tick i", "clear i", "slide i v", "card c";
// the frames expected on the line in order, then the label of servo 3 and card 0's tables.
void TestMainWindow::panel_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QByteArray>("frames");
    // The text of servo 3's label at the end of the row, for the card shown then.
    QTest::addColumn<QString>("label3");
    // Servo 3's state on card 0, whichever cards the row visited: 1 is on, 0 is off.
    QTest::addColumn<int>("state3");

    QTest::newRow("tick after start-up sends 128")
        << QStringList{"tick 3"} << frameBytes(0, 3, 128) << "128" << 1;
    // Sliding a servo that is off also switches it on, and the same frame goes out twice. For
    // "slide 3 200" the line carries 255, 0, 3, 200 two times.
    QTest::newRow("slide an off servo sends twice")
        << QStringList{"slide 3 200"} << frameBytes(0, 3, 200) + frameBytes(0, 3, 200) << "200"
        << 1;
    // Once the servo is on, a slide gives a single frame: 128 from the tick, then 150 from the
    // slide.
    QTest::newRow("slide an on servo sends once")
        << QStringList{"tick 3", "slide 3 150"} << frameBytes(0, 3, 128) + frameBytes(0, 3, 150)
        << "150" << 1;
    // Switching off sends position 0 but keeps 200 in memory, so the next tick sends 200 again and
    // not the 128 of start-up.
    QTest::newRow("clear sends 0, tick sends the last position")
        << QStringList{"slide 3 200", "clear 3", "tick 3"}
        << frameBytes(0, 3, 200) + frameBytes(0, 3, 200) + frameBytes(0, 3, 0) +
               frameBytes(0, 3, 200)
        << "200" << 1;
    QTest::newRow("cleared shows Désactivé")
        << QStringList{"slide 3 200", "clear 3"}
        << frameBytes(0, 3, 200) + frameBytes(0, 3, 200) + frameBytes(0, 3, 0) << "Désactivé" << 0;
    // Going to card 1 and back must redraw the panel from the stored tables without a frame;
    // otherwise looking at another card would move servos.
    QTest::newRow("card change sends nothing and restores")
        << QStringList{"slide 3 200", "card 1", "card 0"}
        << frameBytes(0, 3, 200) + frameBytes(0, 3, 200) << "200" << 1;
    // The first "card 0" changes the list from no item to item 0, the second chooses the same item
    // again; both leave the line silent.
    QTest::newRow("same card again sends nothing")
        << QStringList{"tick 3", "card 0", "card 0"} << frameBytes(0, 3, 128) << "128" << 1;
    // Servo 3 is switched on for card 5 only. Back on card 0 it is still off, which shows that
    // states are kept for each card.
    QTest::newRow("frames go to the current card")
        << QStringList{"card 5", "slide 3 60", "card 0"}
        << frameBytes(5, 3, 60) + frameBytes(5, 3, 60) << "Désactivé" << 0;
}

void TestMainWindow::panel()
{
    QFETCH(QStringList, actions);
    QFETCH(QByteArray, frames);
    QFETCH(QString, label3);
    QFETCH(int, state3);
    auto& ui = m_window->ui();
    // The form has a separate member for each control; the arrays let the number in an action pick
    // the box or slider.
    const std::array<QCheckBox*, 8> boxes{ui.Check1_0, ui.Check1_1, ui.Check1_2, ui.Check1_3,
                                          ui.Check1_4, ui.Check1_5, ui.Check1_6, ui.Check1_7};
    const std::array<QScrollBar*, 8> sliders{ui.HScroll1_0, ui.HScroll1_1, ui.HScroll1_2,
                                             ui.HScroll1_3, ui.HScroll1_4, ui.HScroll1_5,
                                             ui.HScroll1_6, ui.HScroll1_7};
    for (const QString& action : actions) {
        const QStringList words = action.split(u' ');
        const int i = words[1].toInt();
        if (words[0] == u"tick" || words[0] == u"clear") {
            // A click toggles the box, so its state before must fit the word: unticked for "tick",
            // ticked for "clear". A row with a wrong order of actions stops here and does not
            // quietly do the opposite.
            QCOMPARE(boxes[i]->isChecked(), words[0] == u"clear");
            QTest::mouseClick(boxes[i], Qt::LeftButton);
        } else if (words[0] == u"slide") {
            // Setting the value while the slider is not held down counts as a finished move, so
            // the frame is sent at once.
            sliders[i]->setValue(words[2].toInt());
        } else {
            // The user's choice of a list item.
            ui.Combo1->setCurrentIndex(i);
            // setCurrentIndex() does not emit activated(), which Qt keeps for choices made by the
            // user, so the test emits it itself.
            Q_EMIT ui.Combo1->activated(i);
        }
    }
    QCOMPARE(drain(int(frames.size())), frames);
    // After the expected bytes the line must stay silent; one frame too many would pass the
    // comparison above but not this one.
    QCOMPARE(m_pty->read(1, 100), QByteArray());
    QCOMPARE(ui.Label6_3->text(), label3);
    QCOMPARE(panel::background(ui.Label6_3), state3 ? common::kGreen : common::kRed);
    QCOMPARE(m_window->servoPanel().ServoStates[0][3], state3);
    // Servo 3's box must agree with the table, and may be ticked only while card 0 is shown.
    QCOMPARE(ui.Check1_3->isChecked(), m_window->servoPanel().CurrentCard == 0 && state3 == 1);
}

void TestMainWindow::dragSendsOnlyAtTheEnd()
{
    auto& ui = m_window->ui();
    // While the slider is held, positions 100 and 90 put nothing on the line. On release only the
    // last one, 90, is sent, twice because the servo was off; 100 never goes out.
    ui.HScroll1_2->setSliderDown(true);
    ui.HScroll1_2->setSliderPosition(100);
    ui.HScroll1_2->setSliderPosition(90);
    QCOMPARE(m_pty->read(1, 200), QByteArray());
    ui.HScroll1_2->setSliderDown(false);
    QCOMPARE(drain(8), frameBytes(0, 2, 90) + frameBytes(0, 2, 90));
}

void TestMainWindow::putPositionServo()
{
    auto& ui = m_window->ui();
    QVERIFY(m_window->PutPositionServo(2, 5, 200));
    // LMess shows the frame as sent: the start byte 255, card, servo, position.
    QCOMPARE(ui.LMess->text(), QStringLiteral("255, 2, 5, 200"));
    QVERIFY(m_window->PutPositionServo(1, 1, 2));
    // A position of 2 is raised to 4, and the echo shows the corrected value, not the one asked
    // for.
    QCOMPARE(ui.LMess->text(), QStringLiteral("255, 1, 1, 4"));
    // Card and servo numbers are not limited to the 0 to 7 of the panel; 200 and 129 go out
    // unchanged, and 255 is still a valid position.
    QVERIFY(m_window->PutPositionServo(200, 129, 255));
    // Three frames of four bytes are read together, so their order is checked as well.
    QCOMPARE(drain(12), frameBytes(2, 5, 200) + frameBytes(1, 1, 4) + frameBytes(200, 129, 255));
    // One above the largest byte: the call returns false, the label says so, its tooltip names the
    // value 256, and no byte reaches the line.
    QVERIFY(!m_window->PutPositionServo(0, 0, 256));
    QCOMPARE(ui.LMess->text(), QStringLiteral("hors limites"));
    QVERIFY(ui.LMess->toolTip().contains(QStringLiteral("256")));
    QCOMPARE(m_pty->read(1, 100), QByteArray());
}

void TestMainWindow::missingPortIsShown()
{
    auto& ui = m_window->ui();
    // Opening another device replaces the working line of init, so from here on the window has no
    // port.
    QVERIFY(!m_window->line().open(QStringLiteral("/dev/movaldo-absent")));
    QVERIFY(ui.LPort->text().contains(QStringLiteral("introuvable")));
    QVERIFY(ui.LPort->toolTip().contains(QStringLiteral("branchez")));
    QCOMPARE(panel::background(ui.LPort), common::kLightRed);
    // The panel keeps working and the echo still shows every frame.
    QTest::mouseClick(ui.Check1_1, Qt::LeftButton);
    QCOMPARE(ui.LMess->text(), QStringLiteral("255, 0, 1, 128"));
    QCOMPARE(ui.Label6_1->text(), QStringLiteral("128"));
}

// Only a choice from the list changes the card: text typed into Combo1's edit field, with the
// keyboard as the user types (to the focus), leaves CurrentCard as it was and never adds an
// item, whether Enter ends it, or the focus leaves the field for another control, by a click
// or by Tab.
void TestMainWindow::typedCardChoosesNothing_data()
{
    // The rows mix a number that is in the list, 3 or 7, with numbers that are not, 9 and 12:
    // neither kind may choose a card.
    QTest::addColumn<QString>("typed");
    // Keys or a click once typed ("Text1": a click in the program text); the click on servo
    // 1's box comes last in every row.
    QTest::addColumn<QStringList>("then");
    QTest::newRow("3 then Enter") << "3" << QStringList{"Enter"};
    QTest::newRow("9 then Enter") << "9" << QStringList{"Enter"};
    QTest::newRow("12 then Enter") << "12" << QStringList{"Enter"};
    // No step in between: the click on servo 1's box itself takes the focus from the field.
    QTest::newRow("3, then a click on the box") << "3" << QStringList{};
    QTest::newRow("3, then a click in the text") << "3" << QStringList{"Text1"};
    QTest::newRow("3 then Tab") << "3" << QStringList{"Tab"};
    QTest::newRow("7, Enter, then Tab") << "7" << QStringList{"Enter", "Tab"};
}

void TestMainWindow::typedCardChoosesNothing()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, then);
    auto& ui = m_window->ui();
    // The focus moves between controls only in the active window.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QLineEdit* edit = ui.Combo1->lineEdit();
    // Only an editable combo box has a line edit; a null pointer here would mean that nothing can
    // be typed.
    QVERIFY(edit);
    QTest::mouseClick(edit, Qt::LeftButton);
    QTRY_VERIFY(ui.Combo1->hasFocus());
    // With the "0" selected, the typed text replaces it. Otherwise "3" could end up as "03" or
    // "30" and the last text comparison would fail.
    edit->selectAll();
    // Keys go where the keyboard sends them: to the widget that has the focus.
    QTest::keyClicks(QApplication::focusWidget(), typed);
    for (const QString& step : then) {
        // The click goes to the viewport, the child widget that receives the mouse events of a
        // QPlainTextEdit.
        if (step == u"Text1")
            QTest::mouseClick(ui.Text1->viewport(), Qt::LeftButton);
        else
            QTest::keyClick(QApplication::focusWidget(),
                            step == u"Tab" ? Qt::Key_Tab : Qt::Key_Return);
    }
    // Enter leaves the focus in the field; only Tab or a click elsewhere takes it away.
    QCOMPARE(ui.Combo1->hasFocus(), !then.contains("Tab") && !then.contains("Text1"));
    // By default an editable QComboBox adds typed text to its list on Enter, so the count must
    // still be 8 and the last item still "7".
    QCOMPARE(ui.Combo1->count(), 8);
    QCOMPARE(ui.Combo1->itemText(7), QStringLiteral("7"));
    QTest::mouseClick(ui.Check1_1, Qt::LeftButton);
    QVERIFY(ui.Check1_1->hasFocus());
    // The field may show the typed number while the current card is still 0: the text is not taken
    // back, and the frame below goes to card 0.
    QCOMPARE(m_window->servoPanel().CurrentCard, 0);
    QCOMPARE(ui.Combo1->currentText(), typed);
    QCOMPARE(drain(4), frameBytes(0, 1, 128));
}

void TestMainWindow::cardChosenFromTheList()
{
    auto& ui = m_window->ui();
    // Here the real popup list is used, unlike in panel(), so the choice and its signal come from
    // Qt itself.
    ui.Combo1->showPopup();
    QAbstractItemView* list = ui.Combo1->view();
    // Showing and hiding the list can take some turns of the event loop, so both are waited for; a
    // click on a list not yet visible could miss its item.
    QTRY_VERIFY(list->isVisible());
    const QRect item = list->visualRect(list->model()->index(3, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(m_window->servoPanel().CurrentCard, 3);
    QCOMPARE(ui.Combo1->currentText(), QStringLiteral("3"));
    QTest::mouseClick(ui.Check1_1, Qt::LeftButton);
    // The frame carries card 3, so the choice reached the sending side and not just the display.
    QCOMPARE(drain(4), frameBytes(3, 1, 128));
}

void TestMainWindow::qtSpeaksFrench()
{
    QVERIFY(app::installQtFrench(*qApp));
    // The box is only built, never shown: its button texts are already set from the translations
    // installed above.
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("t"), QStringLiteral("x"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Annuler"));
}

// Qt's file dialog, with the texts Qt's translations lack and every column title whole.
void TestMainWindow::fileDialogInFrench()
{
    QVERIFY(app::installQtFrench(*qApp));
    QTemporaryDir dir;
    // One folder and one program file give the list exactly two rows, one of each type.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("spectacles")));
    QVERIFY(testing::writeBytes(dir.filePath(QStringLiteral("porte.aut")), "START:\r\nEND\r\n"));
    // The callback does nothing because the dialog is rejected at the end and no file is chosen.
    QFileDialog* dialog =
        app::openFileChooser(m_window, dir.filePath(QStringLiteral("porte.aut")),
                             app::FileKind::Program, app::FileUse::Open, [](const QString&) {});
    // "treeView", and "detailModeButton" below, are object names inside Qt's own dialog, not the
    // window's; they exist only in the dialog drawn by Qt, not in a native one.
    auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    QVERIFY(details);
    // The detail view, as a user who asks for it sees it.
    dialog->findChild<QToolButton*>(QStringLiteral("detailModeButton"))->click();
    QAbstractItemModel* model = details->model();
    const QModelIndex root = details->rootIndex();
    // The file model reads folders in the background, so its rows appear after a while.
    QTRY_COMPARE(model->rowCount(root), 2);
    QStringList types;
    // Column 2 of the file model holds the type; the folder's entry must read "Dossier".
    for (int row = 0; row < 2; ++row)
        types << model->index(row, 2, root).data().toString();
    QVERIFY2(types.contains(QStringLiteral("Dossier")), qPrintable(types.join(u',')));
    QHeaderView* header = details->header();
    for (int section = 0; section < header->count(); ++section) {
        const QString title = model->headerData(section, Qt::Horizontal).toString();
        // Each column must be as wide as its title in the header's font plus 8 pixels, or the
        // title would be cut short.
        QVERIFY2(header->sectionSize(section) >= header->fontMetrics().horizontalAdvance(title) + 8,
                 qPrintable(title));
    }
    // When the variable is set, its value is the file to which a picture of the dialog is saved;
    // the test's result does not depend on it.
    if (qEnvironmentVariableIsSet("MOVALDO_SHOT"))
        dialog->grab().save(qEnvironmentVariable("MOVALDO_SHOT"));
    dialog->reject();
}

// Ctrl+O and Ctrl+Maj+S open the file dialogs of Load and save.
void TestMainWindow::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("saving");
    QTest::newRow("Ctrl+O") << int(Qt::Key_O) << int(Qt::ControlModifier) << false;
    // The only row that combines two modifiers; it must open the dialog for saving, while Ctrl+O
    // opens the one for loading.
    QTest::newRow("Ctrl+Maj+S") << int(Qt::Key_S) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                << true;
}

void TestMainWindow::keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, saving);
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    // The keys start from the program text, so the editor must let both combinations through to
    // the window.
    m_window->ui().Text1->setFocus();
    QTest::keyClick(m_window->ui().Text1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    auto* dialog = m_window->findChild<QFileDialog*>(QStringLiteral("fileChooser"));
    QVERIFY(dialog);
    // The object name is the same for both uses, so the accept mode is what tells saving from
    // opening.
    QCOMPARE(dialog->acceptMode(), saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Rejecting closes the dialog without a choice, so nothing is loaded or saved before cleanup
    // stops the window.
    dialog->reject();
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
