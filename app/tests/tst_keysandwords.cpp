// SPDX-License-Identifier: GPL-3.0-or-later
// The main window for a screen reader and the keyboard: the lamps and status labels say in
// words what their colours say, and follow them; the sliders and boxes are named; the keys
// press their buttons; the insert labels are reached with Tab and run with Entrée or Espace.
#include "app/accessibletexts.h"
#include "app/compilelauncher.h"
#include "app/compilewindow.h"
#include "app/mainwindow.h"
#include "app/programview.h"
#include "app/runwiring.h"
#include "common/colours.h"
#include "link/switchingline.h"
#include "panel/clickablelabel.h"
#include "panel/lamp.h"
#include "testing/messageboxes.h"
#include "testing/testfiles.h"
#include "testing/testhelpers.h"
#include "testing/windowfixture.h"
#include "ui_form1.h"

#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

using namespace movaldo;

namespace {

// What a screen reader reads of the widget.
QString spoken(QWidget* widget, QAccessible::Text which)
{
    // The interface belongs to Qt and must not be deleted here. A widget without one reads as an
    // empty string, so a missing interface fails the comparisons instead of crashing the test.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(which) : QString();
}

} // namespace

// Every test gets a freshly started window from init and loses it in cleanup, so lamps, servos and
// program text start from the same state. The tests act through clicks, keys or direct calls, then
// read the result back through spoken(), the lamp colours or the program text.
class TestKeysAndWords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void lampWords_data();
    void lampWords();
    void fileLampFollowsItsColour();
    void runLampFollowsItsColour();
    void statusLabelsFollowTheirState();
    void slidersAndBoxesAreNamed();
    void keysPressTheirButtons_data();
    void keysPressTheirButtons();
    void saveAndLoadKeys();
    void insertLabelsByKeyboard_data();
    void insertLabelsByKeyboard();
    void focusFrameShows();

private:
    Ui::Form1& ui() { return m_window->ui(); }
    void startActive();

    // One folder serves all tests of the run and goes away with the test object, so tests that
    // write files use different names in it.
    QTemporaryDir m_work;
    testing::WindowFixture m_fixture;
    testing::MessageBoxes m_boxes;
    // Borrowed from the fixture, which starts and stops the window; it is valid only between init
    // and cleanup.
    app::MainWindow* m_window = nullptr;
};

void TestKeysAndWords::init()
{
    QVERIFY(m_work.isValid());
    m_fixture.newConfigFolder();
    m_boxes.clear();
    // The configuration folder is renewed and old message boxes are forgotten before the window
    // starts, so neither carries over from the test before.
    m_window = m_fixture.start(testing::WindowFixture::Options().withoutBeep());
}

void TestKeysAndWords::cleanup()
{
    // Boxes still open are closed while the window exists, then the fixture stops it; the pointer
    // is cleared last so that nothing reaches the old window.
    m_boxes.closeShown();
    m_fixture.stop();
    m_window = nullptr;
}

// Tests that send keys or move the focus call this first, because Qt gives the keyboard focus only
// to widgets in the active window.
void TestKeysAndWords::startActive()
{
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void TestKeysAndWords::lampWords_data()
{
    QTest::addColumn<std::uint32_t>("colour");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("run");
    QTest::addColumn<QString>("servo");
    // Green is the one colour here that means on. Orange has its own words only for the file; for
    // the run lamp and a servo it reads the same as red.
    QTest::newRow("green") << common::kGreen << "programme enregistré"
                           << "en marche"
                           << "Servo 5 activé";
    QTest::newRow("red") << common::kRed << "modifié"
                         << "arrêté"
                         << "Servo 5 désactivé";
    QTest::newRow("orange") << common::kOrange << "fichier non chargé"
                            << "arrêté"
                            << "Servo 5 désactivé";
}

void TestKeysAndWords::lampWords()
{
    QFETCH(std::uint32_t, colour);
    QFETCH(QString, file);
    QFETCH(QString, run);
    QFETCH(QString, servo);
    QCOMPARE(app::fileLampWords(colour), file);
    QCOMPARE(app::runLampWords(colour), run);
    // The number is put into the sentence as it stands: 5 gives "Servo 5 ...".
    QCOMPARE(app::servoStatusWords(5, colour), servo);
}

void TestKeysAndWords::fileLampFollowsItsColour()
{
    QLabel* lamp = ui().Label9;
    // The name tells which lamp it is and stays the same; only the description changes with the
    // colour.
    QCOMPARE(spoken(lamp, QAccessible::Name), QStringLiteral("Témoin du fichier"));
    QCOMPARE(spoken(lamp, QAccessible::Description), QStringLiteral("modifié"));
    ui().Text4->setText(m_work.filePath("show.aut"));
    ui().Command10->click(); // save
    // The property and the accessible interface are both read, to show that what is set on the
    // label is what a screen reader gets.
    QCOMPARE(lamp->accessibleDescription(), QStringLiteral("programme enregistré"));
    QCOMPARE(spoken(lamp, QAccessible::Description), QStringLiteral("programme enregistré"));
    ui().Command7->click(); // END inserted: the text differs from the file
    QCOMPARE(spoken(lamp, QAccessible::Description), QStringLiteral("modifié"));
    ui().Text4->setText(m_work.filePath("absent.aut"));
    ui().Command11->click(); // Load finds no file
    // The failed load must raise exactly one message box. Closing it here also keeps it from
    // staying open over the next step.
    QCOMPARE(m_boxes.closeShown(), 1);
    QCOMPARE(spoken(lamp, QAccessible::Description), QStringLiteral("fichier non chargé"));
}

void TestKeysAndWords::runLampFollowsItsColour()
{
    QLabel* lamp = ui().Label5;
    QCOMPARE(spoken(lamp, QAccessible::Name), QStringLiteral("Témoin de marche"));
    QCOMPARE(spoken(lamp, QAccessible::Description), QStringLiteral("arrêté"));
    // No wait follows the click: the lamp and its words must already have changed when the click
    // returns. The same holds for STOP below.
    ui().Command8->click(); // RUN
    QCOMPARE(panel::background(lamp), common::kGreen);
    QCOMPARE(spoken(lamp, QAccessible::Description), QStringLiteral("en marche"));
    ui().Command9->click(); // STOP
    QCOMPARE(spoken(lamp, QAccessible::Description), QStringLiteral("arrêté"));
}

void TestKeysAndWords::statusLabelsFollowTheirState()
{
    QLabel* status = ui().Label6_2;
    // The label's text stays its name; the description says what its colour says.
    QCOMPARE(spoken(status, QAccessible::Name), QStringLiteral("Désactivé"));
    // Only the start is compared, since more text follows the semicolon.
    QVERIFY(spoken(status, QAccessible::Description).startsWith("Servo 2 désactivé ; "));
    ui().Check1_2->click();
    // Once the servo is on, the label shows its position, so the name read out becomes 128, the
    // position a servo has at start-up.
    QCOMPARE(spoken(status, QAccessible::Name), QStringLiteral("128"));
    QVERIFY(spoken(status, QAccessible::Description).startsWith("Servo 2 activé ; "));
    ui().Check1_2->click();
    QVERIFY(spoken(status, QAccessible::Description).startsWith("Servo 2 désactivé ; "));

    // LMess: the frame is its name, an unsent frame's reason part of its description.
    m_window->PutPositionServo(1, 4, 77);
    QCOMPARE(spoken(ui().LMess, QAccessible::Name), ui().LMess->text());
    QVERIFY(spoken(ui().LMess, QAccessible::Description).startsWith("Message envoyé"));
    // 300 does not fit in the one byte a position takes, so the frame is refused and the reason
    // joins the description. The valid frame after it must remove that reason again, or a reader
    // would keep hearing an old error.
    m_window->PutPositionServo(1, 4, 300);
    QVERIFY(spoken(ui().LMess, QAccessible::Description).contains("Trame non envoyée"));
    m_window->PutPositionServo(1, 4, 77);
    QVERIFY(!spoken(ui().LMess, QAccessible::Description).contains("Trame non envoyée"));

    // LPort: the line's state in a sentence, whichever line it is, as its tooltip says it.
    for (const QString& device : {QStringLiteral("simulation"), QStringLiteral("/dev/absent")}) {
        // The result of open() is left unchecked on purpose of the loop: one device opens as a
        // simulation, the other does not exist, and the label must describe the line in both
        // cases.
        m_fixture.line().open(device);
        QCOMPARE(spoken(ui().LPort, QAccessible::Description),
                 "État de la ligne — " + ui().LPort->toolTip());
        QVERIFY(
            spoken(ui().LPort, QAccessible::Description).contains(m_fixture.line().statusText()));
    }
}

void TestKeysAndWords::slidersAndBoxesAreNamed()
{
    for (int i = 0; i < 8; ++i) {
        const QString n = QString::number(i);
        auto* slider = m_window->findChild<QWidget*>("HScroll1_" + n);
        auto* box = m_window->findChild<QWidget*>("Check1_" + n);
        // Names are compared word for word, with the servo's number from 0 to 7; for descriptions
        // it is enough that there is one.
        QCOMPARE(spoken(slider, QAccessible::Name), "Position du servo " + n);
        QVERIFY(!spoken(slider, QAccessible::Description).isEmpty());
        QCOMPARE(spoken(box, QAccessible::Name), "Servo " + n + " en marche");
        QVERIFY(!spoken(box, QAccessible::Description).isEmpty());
    }
    QCOMPARE(spoken(ui().Check2, QAccessible::Name), QStringLiteral("delay exec"));
    QVERIFY(!spoken(ui().Check2, QAccessible::Description).isEmpty());
    QCOMPARE(spoken(ui().Check3, QAccessible::Name), QStringLiteral("Start beep"));
    QVERIFY(!spoken(ui().Check3, QAccessible::Description).isEmpty());
}

void TestKeysAndWords::keysPressTheirButtons_data()
{
    QTest::addColumn<QString>("focus"); // where the focus stands when the key is pressed
    // The three widgets handle keys themselves: an editor, a one-line field and a slider. Starting
    // from each shows that none of them swallows F5, Escape or F9.
    QTest::newRow("in the editor") << "Text1";
    QTest::newRow("in the name box") << "Text4";
    QTest::newRow("on a slider") << "HScroll1_0";
}

void TestKeysAndWords::keysPressTheirButtons()
{
    QFETCH(QString, focus);
    startActive();
    auto* target = m_window->findChild<QWidget*>(focus);
    target->setFocus();
    QTest::keyClick(target, Qt::Key_F5);
    QCOMPARE(panel::background(ui().Label5), common::kGreen);
    QVERIFY(m_window->runWiring().driver().isRunning());
    QTest::keyClick(target, Qt::Key_Escape);
    QCOMPARE(panel::background(ui().Label5), common::kRed);
    // The lamp turns red at once, but the driver may need the event loop to finish, so its end is
    // waited for and not read straight away.
    QTRY_VERIFY(!m_window->runWiring().driver().isRunning());
    QTest::keyClick(target, Qt::Key_F9);
    // The pointer is checked before isVisible() is called on it, as a key that failed to open the
    // compile window could leave it null.
    QVERIFY(m_window->compileLauncher().window());
    QVERIFY(m_window->compileLauncher().window()->isVisible());
}

void TestKeysAndWords::saveAndLoadKeys()
{
    startActive();
    const QString file = m_work.filePath("keys.aut");
    ui().Text4->setText(file);
    // Inserting END changes the text from the one at start-up, so the saved bytes come from this
    // edit.
    ui().Command7->click();
    const QString text = m_window->programView().text();
    ui().Text1->setFocus();
    QTest::keyClick(ui().Text1, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(testing::readBytes(file), text.toUtf8());
    QCOMPARE(panel::background(ui().Label9), common::kGreen);
    const QString other = testing::crlfLines({"START:", " 0  1  50", "GOTO START"});
    // The file is rewritten behind the window's back with another program; loading it must then
    // change the editor, which proves that the text was read from disk.
    QVERIFY(testing::writeBytes(file, other.toUtf8()));
    // Ctrl+O chooses the program in the file dialog, then loads it.
    QTest::keyClick(ui().Text1, Qt::Key_O, Qt::ControlModifier);
    // The key press returns while the dialog is open, so the test can find it by its object name
    // and drive it.
    auto* dialog = m_window->findChild<QFileDialog*>(QStringLiteral("fileChooser"));
    QVERIFY(dialog);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
    dialog->selectFile(file);
    // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call is
    // virtual, so the file dialog's own version still runs.
    static_cast<QDialog*>(dialog)->accept(); // what the dialog's Ouvrir button does
    QCOMPARE(m_window->programView().text(), other);
    // Neither saving nor loading may have raised a message box.
    QCOMPARE(m_boxes.closeShown(), 0);
}

void TestKeysAndWords::insertLabelsByKeyboard_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("inserted");
    QTest::newRow("Label8(0), Entrée") << "Label8_0" << int(Qt::Key_Return) << "DELAYMS 50";
    QTest::newRow("Label8(5), Espace") << "Label8_5" << int(Qt::Key_Space) << "DELAYSEC 10";
    // Qt reports the main Enter key as Key_Return and the one on the number pad as Key_Enter; both
    // must run the label.
    QTest::newRow("Label8(3), Entrée du pavé") << "Label8_3" << int(Qt::Key_Enter) << "DELAYSEC 1";
    // The captured line holds card, servo and position: card 0, servo 4, position 128.
    QTest::newRow("Label6(4), Espace") << "Label6_4" << int(Qt::Key_Space) << " 0  4  128";
    QTest::newRow("Label6(0), Entrée") << "Label6_0" << int(Qt::Key_Return) << " 0  0  128";
}

void TestKeysAndWords::insertLabelsByKeyboard()
{
    QFETCH(QString, label);
    QFETCH(int, key);
    QFETCH(QString, inserted);
    startActive();
    auto* target = m_window->findChild<panel::ClickableLabel*>(label);
    QVERIFY(target);
    // The servo capture inserts a line only for a servo that is on.
    if (label.startsWith("Label6"))
        m_window->findChild<QAbstractButton*>("Check1_" + label.right(1))->click();
    // Reached by Tab from the control before it in the window's order.
    QWidget* before = target->previousInFocusChain();
    // Steps back over widgets that Tab would not stop at: those whose policy lacks the TabFocus
    // bit, such as click-only ones, and disabled ones. Without this, focus would be set on a
    // widget that cannot be the real stop before the label.
    while (!(before->focusPolicy() & Qt::TabFocus) || !before->isEnabled())
        before = before->previousInFocusChain();
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), target);
    const QString textBefore = m_window->programView().text();
    QTest::keyClick(target, Qt::Key(key));
    const QString text = m_window->programView().text();
    // The line ending is part of the search, so "DELAYSEC 1" cannot match inside "DELAYSEC 10".
    // The text before must lack the line, or finding it afterwards would prove nothing.
    QVERIFY2(text.contains(inserted + "\r\n") && !textBefore.contains(inserted + "\r\n"),
             qPrintable(text));
    // A mouse click still leaves the focus where it was.
    QCOMPARE(target->focusPolicy(), Qt::TabFocus);
}

void TestKeysAndWords::focusFrameShows()
{
    startActive();
    auto* label = m_window->findChild<panel::ClickableLabel*>("Label8_1");
    // The focus is put elsewhere first, so the first picture surely shows the label without its
    // frame.
    ui().Text4->setFocus();
    const QImage without = label->grab().toImage();
    label->setFocus(Qt::TabFocusReason);
    QVERIFY(label->hasFocus());
    const QImage with = label->grab().toImage();
    // The pictures must differ as a whole, while the parts 4 pixels inside each edge must be
    // equal; together this places the change in the border.
    QVERIFY(with != without);
    // The frame lies along the border; the text inside is untouched.
    QCOMPARE(with.copy(label->rect().adjusted(4, 4, -4, -4)),
             without.copy(label->rect().adjusted(4, 4, -4, -4)));
}

// Widgets, focus and accessibility need a full QApplication, which this macro creates.
QTEST_MAIN(TestKeysAndWords)
#include "tst_keysandwords.moc"
