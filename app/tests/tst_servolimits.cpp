// SPDX-License-Identifier: GPL-3.0-or-later
// The servos' names and limits through the main window: « Nom et limites… » on a servo's
// number, the settings file it writes, the sliders and boxes held to the limits, a save by
// another window followed, RUN sending the nearest limit, and the Compile window writing it;
// an entry of the file that cannot be taken as written shown as it stands, and said.
#include "app/compilelauncher.h"
#include "app/compilewindow.h"
#include "app/diagnosticslist.h"
#include "app/mainwindow.h"
#include "app/programview.h"
#include "app/runwiring.h"
#include "app/servoprofiledialog.h"
#include "app/servoprofiles.h"
#include "app/settingsfile.h"
#include "compiler/codegenerator.h"
#include "compiler/heximage.h"
#include "panel/servopanel.h"
#include "storage/moduleini.h"
#include "testing/pseudoterminal.h"
#include "testing/testhelpers.h"
#include "testing/windowfixture.h"
#include "ui_form1.h"
#include "ui_form2.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace movaldo;
using movaldo::common::ServoProfile;
using testing::frameBytes;

namespace {

// Gives the raw bytes without text translation, so CR LF pairs and UTF-8 names are compared as
// stored. A file that can't be opened gives an empty array, the same result as an empty file.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestServoLimits : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void dialogStoresTheProfile_data();
    void dialogStoresTheProfile();
    void panelHoldsToTheLimits_data();
    void panelHoldsToTheLimits();
    void anotherWindowsSaveIsFollowed();
    void runSendsTheNearestLimit();
    void compileWritesTheLimit();
    void dialogShowsTheEntryAsItStands_data();
    void dialogShowsTheEntryAsItStands();
    void writeThatWouldNotReadBackStaysInTheDialog();
    void settingsFaultsAreWarnings();
    void settingsTooLargeAreSaid();
    void statusMenuOpensTheDialog();

private:
    // The window on a pseudo-terminal of the test's own (as --port names it), its settings
    // file holding `section` alone.
    app::MainWindow* start(const QByteArray& section)
    {
        // The terminal comes first because the window's options need its device name. A null
        // section is replaced by an empty, non-null array before it goes to withIni.
        m_pty = std::make_unique<testing::PseudoTerminal>();
        m_window = m_fixture.start(testing::WindowFixture::Options()
                                       .withoutBeep()
                                       .withDevice(m_pty->deviceName())
                                       .withIni(section.isNull() ? QByteArray("") : section));
        return m_window;
    }
    // A right-click on Label4(i), then the menu's one entry: the dialog it opens.
    app::ServoProfileDialog* openDialog(int i)
    {
        // The event is sent straight to the label, so its handler has run by the time the menu is
        // looked up. A null result stands for either a menu that isn't the expected single entry
        // or a dialog that didn't open; callers check it before use.
        QLabel* number = m_window->controls().Label4[i];
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                                number->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(number, &event);
        auto* menu = m_window->findChild<QMenu*>(QStringLiteral("ServoMenu"));
        if (!menu || menu->actions().size() != 1 ||
            menu->actions()[0]->text() != QStringLiteral("Nom et limites…"))
            return nullptr;
        // trigger() must return for the lookup below to be reached, so this relies on a dialog
        // that opens without blocking.
        menu->actions()[0]->trigger();
        menu->close();
        return m_window->findChild<app::ServoProfileDialog*>(QStringLiteral("ServoProfileDialog"));
    }
    // A frame is 4 bytes, so callers pass 4 times the number of frames they expect. Bytes beyond
    // `count` are not looked at here; tests that must rule them out follow with a short read of
    // their own.
    QByteArray drain(int count) { return m_pty->readPumping(count, 3000); }

    testing::WindowFixture m_fixture;
    app::MainWindow* m_window = nullptr;
    std::unique_ptr<testing::PseudoTerminal> m_pty;
};

// Qt Test calls this after every test function and data row, also when a check failed midway. The
// window is stopped before its terminal goes; left to the destructors, m_pty, declared last, would
// be destroyed first.
void TestServoLimits::cleanup()
{
    m_fixture.stop();
    m_window = nullptr;
    m_pty.reset();
}

void TestServoLimits::dialogStoresTheProfile_data()
{
    // The servo is 5 in every row, as the test opens that dialog. The stored line reads
    // c<card>s<servo>=minimum,maximum,name, with an empty field for what was left empty: card 3
    // with only a maximum of 230 gives c3s5=,230, and nothing after the last comma.
    QTest::addColumn<int>("card");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("min");
    QTest::addColumn<QString>("max");
    QTest::addColumn<QByteArray>("section"); // what the file holds after OK; empty: no section
    QTest::addColumn<QString>("fault");      // what the dialog says when it refuses
    // The literal is cut after \xa2 because a hex escape takes in all the hex digits that follow
    // it, and the "c" of "choire" is one.
    QTest::newRow("name and both limits") << 0 << "mâchoire"
                                          << "20"
                                          << "230"
                                          << QByteArray("[servos]\r\nc0s5=20,230,m\xc3\xa2"
                                                        "choire\r\n")
                                          << "";
    QTest::newRow("on the current card, maximum only")
        << 3 << ""
        << ""
        << "230" << QByteArray("[servos]\r\nc3s5=,230,\r\n") << "";
    // The name is two spaces, not empty: it has to be trimmed before the dialog decides that there
    // is nothing to store.
    QTest::newRow("all empty writes nothing") << 0 << "  "
                                              << ""
                                              << "" << QByteArray() << "";
    QTest::newRow("minimum above maximum")
        << 0 << "porte"
        << "200"
        << "100" << QByteArray() << "Le minimum dépasse le maximum.";
    // 3 is the first value under the accepted range, and the empty maximum shows that one bad
    // limit is enough for a refusal.
    QTest::newRow("limit below 4") << 0 << ""
                                   << "3"
                                   << "" << QByteArray()
                                   << "Le minimum et le maximum vont de 4 à 255, ou restent "
                                      "vides.";
}

// Goes through the dialog twice: once to enter the values and press OK, then in a fresh window
// started from the resulting file, to see them read back. Rows with a fault stop after the first
// half.
void TestServoLimits::dialogStoresTheProfile()
{
    QFETCH(int, card);
    QFETCH(QString, name);
    QFETCH(QString, min);
    QFETCH(QString, max);
    QFETCH(QByteArray, section);
    QFETCH(QString, fault);
    start(QByteArray());
    // Taken once the window is up, so that whatever the file holds by then counts as the earlier
    // content. It must be the same after a refusal, and the unchanged start of the file after a
    // save.
    const QByteArray before = fileBytes(m_fixture.iniPath());
    const QSize size = m_window->size();
    auto& ui = m_window->ui();
    // setCurrentIndex() doesn't emit activated(), which Qt keeps for a choice made by the user, so
    // the test emits it as well.
    ui.Combo1->setCurrentIndex(card);
    Q_EMIT ui.Combo1->activated(card);
    app::ServoProfileDialog* dialog = openDialog(5);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->card(), card);
    dialog->findChild<QLineEdit*>(QStringLiteral("nom"))
        ->insert(name); // as pasted: keyClicks types ASCII only
    dialog->findChild<QLineEdit*>(QStringLiteral("minimum"))
        ->insert(min); // as pasted: keyClicks types ASCII only
    dialog->findChild<QLineEdit*>(QStringLiteral("maximum"))
        ->insert(max); // as pasted: keyClicks types ASCII only
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
    // On a refusal the dialog stays open with its message and the file is untouched. It is then
    // closed by hand, and there is nothing to read back.
    if (!fault.isEmpty()) {
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("erreur"))->text(), fault);
        QCOMPARE(fileBytes(m_fixture.iniPath()), before);
        dialog->reject();
        return;
    }
    // The dialog may need some turns of the event loop to go away, hence the retry. From here on
    // `dialog` is no longer valid until openDialog() sets it again.
    QTRY_VERIFY(!m_window->findChild<app::ServoProfileDialog*>());
    // The lines that were there keep their bytes; the section comes after them.
    QCOMPARE(fileBytes(m_fixture.iniPath()), before + section);
    QCOMPARE(m_window->size(), size);
    // The next start reads it back, and the dialog opens with it.
    m_fixture.stop();
    // The file is read while the arguments are built, before the new window exists, so it gets
    // exactly what the first one left. start() isn't used here, as it would replace the terminal.
    m_window = m_fixture.start(testing::WindowFixture::Options()
                                   .withoutBeep()
                                   .withDevice(m_pty->deviceName())
                                   .withIni(fileBytes(m_fixture.iniPath())));
    m_window->ui().Combo1->setCurrentIndex(card);
    Q_EMIT m_window->ui().Combo1->activated(card);
    dialog = openDialog(5);
    QVERIFY(dialog);
    // The name comes back trimmed, so the row with two spaces expects an empty box; the limits
    // come back as they were typed.
    QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("nom"))->text(), name.trimmed());
    QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("minimum"))->text(), min);
    QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("maximum"))->text(), max);
    dialog->reject();
}

void TestServoLimits::panelHoldsToTheLimits_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("frames");
    // The first move of a servo whose box is clear also ticks the box, which is why the same frame
    // is expected twice: 8 bytes for one End key.
    QTest::addColumn<int>("slider");
    // c0s2 lies within 20-200.
    QTest::newRow("End key: stops at the maximum")
        << "end" << frameBytes(0, 2, 200) + frameBytes(0, 2, 200) << 200;
    // The second End finds the slider at 200 already, so the bytes are those of a single End.
    QTest::newRow("End key at the maximum: nothing moves, nothing is sent")
        << "end end" << frameBytes(0, 2, 200) + frameBytes(0, 2, 200) << 200;
    QTest::newRow("Home key: stops at the minimum")
        << "home" << frameBytes(0, 2, 20) + frameBytes(0, 2, 20) << 20;
    QTest::newRow("drag past the maximum")
        << "drag 250" << frameBytes(0, 2, 200) + frameBytes(0, 2, 200) << 200;
    QTest::newRow("drag within the limits")
        << "drag 60" << frameBytes(0, 2, 60) + frameBytes(0, 2, 60) << 60;
    QTest::newRow("value set from code past the maximum")
        << "set 255" << frameBytes(0, 2, 200) + frameBytes(0, 2, 200) << 200;
    QTest::newRow("ticking sends the stored position") << "tick" << frameBytes(0, 2, 128) << 128;
    // Clearing the box sends 0, below the minimum of 20, and it goes out as 0. The slider keeps
    // 128, its position from before.
    QTest::newRow("off is never limited")
        << "tick clear" << frameBytes(0, 2, 128) + frameBytes(0, 2, 0) << 128;
    QTest::newRow("another card has no limits")
        << "card1 end" << frameBytes(1, 2, 255) + frameBytes(1, 2, 255) << 255;
}

void TestServoLimits::panelHoldsToTheLimits()
{
    QFETCH(QString, action);
    QFETCH(QByteArray, frames);
    QFETCH(int, slider);
    start("[servos]\r\nc0s2=20,200,bras\r\n");
    QScrollBar* bar = m_window->ui().HScroll1_2;
    QCheckBox* box = m_window->ui().Check1_2;
    // The bar keeps its full range of 4 to 255 although the limits are 20 to 200. An End key
    // therefore asks for 255, and the expected 200 can't come from the bar's own maximum.
    QCOMPARE(bar->minimum(), 4);
    QCOMPARE(bar->maximum(), 255);
    QCOMPARE(bar->value(), 128);
    // Words are played from left to right. "drag" and "set" take everything after the first space
    // as their number, so they must open the action: "drag 250" gives 250, while "tick drag 60"
    // would give "drag 60", which converts to 0. They leave the loop so that the number isn't
    // taken for a step.
    for (const QString& step : action.split(u' ')) {
        if (step == u"end" || step == u"home") {
            bar->setFocus();
            QTest::keyClick(bar, step == u"end" ? Qt::Key_End : Qt::Key_Home);
        } else if (step == u"drag") {
            // Press, move and release as the slider reports them, without working out mouse
            // coordinates.
            bar->setSliderDown(true);
            bar->setSliderPosition(action.section(u' ', 1).toInt());
            bar->setSliderDown(false);
            break;
        } else if (step == u"set") {
            bar->setValue(action.section(u' ', 1).toInt());
            break;
        } else if (step == u"tick" || step == u"clear") {
            // Both words are the same click, which toggles the box. "clear" only clears because a
            // "tick" came before it.
            QTest::mouseClick(box, Qt::LeftButton);
        } else if (step == u"card1") {
            m_window->ui().Combo1->setCurrentIndex(1);
            Q_EMIT m_window->ui().Combo1->activated(1);
        }
    }
    QCOMPARE(drain(int(frames.size())), frames);
    // One more byte is waited for during 100 ms: this is what shows that nothing follows the
    // expected frames.
    QCOMPARE(m_pty->read(1, 100), QByteArray());
    QCOMPARE(bar->value(), slider);
}

void TestServoLimits::anotherWindowsSaveIsFollowed()
{
    start(QByteArray());
    QScrollBar* bar = m_window->ui().HScroll1_4;
    // Another window stores a maximum below the slider's position.
    QVERIFY(storage::WriteIniKey(m_fixture.iniPath(), QStringLiteral("servos"),
                                 QStringLiteral("c0s4"), QStringLiteral(",90,paupière")));
    // The window has to notice the change by itself, so the table is polled. The empty braces are
    // the missing minimum: ",90,paupière" sets a maximum alone.
    QTRY_COMPARE(m_window->servoProfiles().table().profile(0, 4),
                 (ServoProfile{QStringLiteral("paupière"), {}, 90}));
    QCOMPARE(bar->value(), 90);
    QCOMPARE(m_pty->read(1, 100), QByteArray()); // following the limit sends nothing
    // Ticking the box sends the stored position, now within the limit.
    QTest::mouseClick(m_window->ui().Check1_4, Qt::LeftButton);
    QCOMPARE(drain(4), frameBytes(0, 4, 90));
    bar->setFocus();
    // With no minimum stored, Home goes down to the bar's own 4, while End stops at the stored 90.
    QTest::keyClick(bar, Qt::Key_Home);
    QTest::keyClick(bar, Qt::Key_End);
    // The box is ticked already: one frame a move.
    QCOMPARE(drain(8), frameBytes(0, 4, 4) + frameBytes(0, 4, 90));
    // And its removal.
    QVERIFY(storage::WriteIniKey(m_fixture.iniPath(), QStringLiteral("servos"),
                                 QStringLiteral("c0s4"), std::nullopt));
    // The wait matters: an End key pressed before the removal is taken in would still be held at
    // 90 and send nothing.
    QTRY_VERIFY(m_window->servoProfiles().table().isEmpty());
    QTest::keyClick(bar, Qt::Key_End);
    QCOMPARE(drain(4), frameBytes(0, 4, 255));
}

// The five frames in order: 255 comes down to 230, 0 passes as it is, 2 is raised to 20, card 1
// has no limits and keeps 255, and the ramp to 250 ends at 230.
void TestServoLimits::runSendsTheNearestLimit()
{
    start("[servos]\r\nc0s5=20,230,mâchoire\r\n");
    m_window->programView().setText(
        " 0  5  255\r\n 0  5  0\r\n 0  5  2\r\n 1  5  255\r\nRAMP 0 5 250 1\r\nEND\r\n");
    QTest::mouseClick(m_window->ui().Command8, Qt::LeftButton);
    // A one-step ramp: its one frame is its target, within the limits.
    QCOMPARE(drain(4 * 5), frameBytes(0, 5, 230) + frameBytes(0, 5, 0) + frameBytes(0, 5, 20) +
                               frameBytes(1, 5, 255) + frameBytes(0, 5, 230));
    // The program goes round until STOP, so only the 20 bytes of its first pass were compared, and
    // no check for silence can follow them.
    QTest::mouseClick(m_window->ui().Command9, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->runWiring().driver().isRunning(), 10000);
    // A count of 1 also shows that a line is reported once, however many passes the run made
    // before STOP.
    const QStringList rows = m_window->runWiring().checkWindow().list().rowTexts();
    QVERIFY2(rows.filter(QStringLiteral("position 255 au-dessus du maximum 230 de la carte 0, "
                                        "servo 5 (« mâchoire ») : RUN envoie 230"))
                     .size() == 1,
             qPrintable(rows.join(u'\n')));
    QVERIFY2(rows.filter(QStringLiteral("position 2 au-dessous du minimum 20")).size() == 1,
             qPrintable(rows.join(u'\n')));
    QVERIFY2(rows.filter(QStringLiteral("RAMP vers 250 au-dessus du maximum 230")).size() == 1,
             qPrintable(rows.join(u'\n')));
    // The 255 sent to card 1 equals the value reported on card 0, but without limits there it must
    // leave no row.
    QCOMPARE(rows.filter(QStringLiteral("carte 1")).size(), 0);
}

// The Compile window's image holds to the limits of the window's settings file, its list says
// so once a line, and the chip then sends what RUN sends.
void TestServoLimits::compileWritesTheLimit()
{
    start("[servos]\r\nc0s5=20,230,mâchoire\r\n");
    m_window->programView().setText(
        QStringLiteral("START:\r\n 0  5  255\r\n 0  5  10\r\n 0  6  255\r\nEND\r\n"));
    QTest::mouseClick(m_window->ui().Command14, Qt::LeftButton);
    app::CompileWindow* compile = m_window->compileLauncher().window();
    QVERIFY(compile);
    QTest::mouseClick(compile->ui().Command1, Qt::LeftButton);
    // The reference is the same program with the limits already written in: 255 becomes 230, 10
    // becomes 20, and servo 6, which has no limits, keeps 255.
    const compiler::GeneratedCode asWritten = compiler::GenerateCode(
        QStringLiteral("START:\r\n 0  5  230\r\n 0  5  20\r\n 0  6  255\r\nEND\r\n"));
    // Both images use the window's own choices, so a difference can only come from the generated
    // records.
    QCOMPARE(compile->hexText(), compiler::BuildHexImage(asWritten.records, compile->choices()));
    const QStringList rows = compile->diagnostics().list().rowTexts();
    QCOMPARE(rows.filter(QStringLiteral("envoi")),
             (QStringList{QStringLiteral("Ligne 2 : avertissement : position 255 au-dessus du "
                                         "maximum 230 de la carte 0, servo 5 (« mâchoire ») : RUN "
                                         "et la puce envoient 230"),
                          QStringLiteral("Ligne 3 : avertissement : position 10 au-dessous du "
                                         "minimum 20 de la carte 0, servo 5 (« mâchoire ») : RUN "
                                         "et la puce envoient 20")}));
    // Once, with the window's settings file: the image carries its limits.
    const QStringList carried = rows.filter(QStringLiteral("l'image porte les limites"));
    // The count is checked first because front() needs a list that isn't empty; a failed QCOMPARE
    // leaves the test.
    QCOMPARE(carried.size(), 1);
    QVERIFY2(
        carried.front().contains(QDir::toNativeSeparators(m_window->settingsFile().path()) +
                                 QStringLiteral(" : carte 0, servo 5 (« mâchoire ») de 20 à 230")),
        qPrintable(carried.front()));
}

void TestServoLimits::dialogShowsTheEntryAsItStands_data()
{
    QTest::addColumn<QByteArray>("entry");  // the servo's line in [servos]
    QTest::addColumn<QStringList>("shown"); // name, minimum, maximum
    QTest::addColumn<QString>("why");       // what the dialog says on opening
    QTest::newRow("minimum above maximum")
        << QByteArray("c0s0=200,100,\xc5\x93il") << QStringList{"œil", "200", "100"}
        << "Dans le fichier de réglages : le minimum 200 dépasse le maximum 100 : le servo est "
           "tenu de 100 à 200.";
    QTest::newRow("minimum below 4")
        << QByteArray("c0s0=3,100,\xc5\x93il") << QStringList{"œil", "3", "100"}
        << "Dans le fichier de réglages : le minimum « 3 » n'est pas "
           "un nombre de 4 à 255 : pas de minimum.";
    QTest::newRow("hexadecimal, longer than a limit typed")
        << QByteArray("c0s0=0x10,1e2,x") << QStringList{"x", "0x10", "1e2"}
        << "Dans le fichier de réglages : le minimum « 0x10 » n'est pas un nombre de 4 à 255 : pas "
           "de minimum ; le maximum « 1e2 » n'est pas un nombre de 4 à 255 : pas de maximum.";
    // Read by the reader, so found by the writer: mended in place, then removed.
    QTest::newRow("non-breaking space after the key")
        << QByteArray("c0s0\xc2\xa0=10,256,\xc5\x93il") << QStringList{"œil", "10", "256"}
        << "Dans le fichier de réglages : le maximum « 256 » n'est pas un nombre de 4 à 255 : pas "
           "de maximum.";
    QTest::newRow("form feed before the key")
        << QByteArray("\x0c"
                      "c0s0=-1,,\xc5\x93il")
        << QStringList{"œil", "-1", ""}
        << "Dans le fichier de réglages : le minimum « -1 » n'est pas un nombre de 4 à 255 : pas "
           "de minimum.";
}

// The dialog opens on the entry as the file holds it, says why it is not taken as written, and
// OK with mended fields replaces that very line.
void TestServoLimits::dialogShowsTheEntryAsItStands()
{
    QFETCH(QByteArray, entry);
    QFETCH(QStringList, shown);
    QFETCH(QString, why);
    start("[servos]\r\n" + entry + "\r\nc1s1=,,autre\r\n");
    app::ServoProfileDialog* dialog = openDialog(0);
    QVERIFY(dialog);
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("nom"));
    auto* min = dialog->findChild<QLineEdit*>(QStringLiteral("minimum"));
    auto* max = dialog->findChild<QLineEdit*>(QStringLiteral("maximum"));
    QCOMPARE((QStringList{name->text(), min->text(), max->text()}), shown);
    auto* fault = dialog->findChild<QLabel*>(QStringLiteral("erreur"));
    QVERIFY(!fault->isHidden());
    QCOMPARE(fault->text(), why);
    name->setText(QStringLiteral("neuf"));
    min->setText(QStringLiteral("20"));
    max->setText(QStringLiteral("200"));
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
    QTRY_VERIFY(!m_window->findChild<app::ServoProfileDialog*>());
    QCOMPARE(fileBytes(m_fixture.iniPath()), QByteArray("[servos]\r\nc0s0=20,200,neuf\r\n"
                                                        "c1s1=,,autre\r\n"));
    QCOMPARE(m_window->servoProfiles().table().profile(0, 0),
             (ServoProfile{QStringLiteral("neuf"), 20, 200}));
    QVERIFY(m_window->servoProfiles().table().faults().empty());
    // Emptied, the servo's line goes.
    dialog = openDialog(0);
    QVERIFY(dialog);
    QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("erreur"))->isHidden());
    for (auto* field : dialog->findChildren<QLineEdit*>())
        field->clear();
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
    QTRY_VERIFY(!m_window->findChild<app::ServoProfileDialog*>());
    QCOMPARE(fileBytes(m_fixture.iniPath()), QByteArray("[servos]\r\nc1s1=,,autre\r\n"));
}

// A name the file would not give back as typed: the dialog stays open and says so, nothing is
// written and the servo keeps what it had.
void TestServoLimits::writeThatWouldNotReadBackStaysInTheDialog()
{
    start("[servos]\r\nc0s0=20,200,vieux\r\n");
    const QByteArray before = fileBytes(m_fixture.iniPath());
    app::ServoProfileDialog* dialog = openDialog(0);
    QVERIFY(dialog);
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("nom"));
    name->setText(QStringLiteral("neuf") + QChar(0xD800));
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("erreur"))->text(),
             QStringLiteral("Ce réglage ne peut pas être écrit tel quel dans le fichier de "
                            "réglages : il n'y serait pas relu. Rien n'est changé."));
    QCOMPARE(fileBytes(m_fixture.iniPath()), before);
    QCOMPARE(m_window->servoProfiles().table().profile(0, 0).name, QStringLiteral("vieux"));
    dialog->reject();
}

// What the settings cannot take as written is a warning in RUN's list and the Compile list,
// and the limit the user wrote still guards the servo.
void TestServoLimits::settingsFaultsAreWarnings()
{
    start("[servos]\r\nc0s0=200,100,\xc5\x93il\r\n");
    m_window->programView().setText(QStringLiteral("START:\r\n 0  0  250\r\nEND\r\n"));
    QTest::mouseClick(m_window->ui().Command8, Qt::LeftButton);
    QCOMPARE(drain(4).left(4), frameBytes(0, 0, 200));
    QTest::mouseClick(m_window->ui().Command9, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->runWiring().driver().isRunning(), 10000);
    const QString said = QStringLiteral("« c0s0 » dans [servos] de ") +
                         QDir::toNativeSeparators(m_fixture.iniPath()) +
                         QStringLiteral(" : le minimum 200 dépasse le maximum 100 : le servo est "
                                        "tenu de 100 à 200");
    const QStringList run = m_window->runWiring().checkWindow().list().rowTexts();
    QVERIFY2(run.filter(said).size() == 1, qPrintable(run.join(u'\n')));
    QTest::mouseClick(m_window->ui().Command14, Qt::LeftButton);
    app::CompileWindow* compile = m_window->compileLauncher().window();
    QVERIFY(compile);
    QTest::mouseClick(compile->ui().Command1, Qt::LeftButton);
    const QStringList rows = compile->diagnostics().list().rowTexts();
    QVERIFY2(rows.filter(QStringLiteral("Ligne 1 : avertissement : ") + said).size() == 1,
             qPrintable(rows.join(u'\n')));
}

// A settings file too large to read is said once in the window, and in the checks, rather than
// read as one without names or limits.
void TestServoLimits::settingsTooLargeAreSaid()
{
    start("[servos]\r\nc0s0=20,100,x\r\n" + QByteArray(5 * 1024 * 1024, '\n'));
    QCOMPARE(m_window->ui().LMess->text(), QStringLiteral("Réglages perdus"));
    QVERIFY2(m_window->ui().LMess->toolTip().contains(QStringLiteral(
                 "fait plus de 4 Mo : ni les fichiers récents, ni le port, ni les noms et limites "
                 "des servos n'en sont lus")),
             qPrintable(m_window->ui().LMess->toolTip()));
    const auto& faults = m_window->servoProfiles().table().faults();
    QCOMPARE(faults.size(), std::size_t(1));
    QVERIFY(faults.front().why.startsWith(QStringLiteral("fait plus de 4 Mo")));
}

// « Nom et limites… » is found beside « Insérer une rampe » on the servo's status label too
// (the jaw after them);
// the dialog's title fits its width and each limit says its range; a row without a name keeps
// its own tooltips.
void TestServoLimits::statusMenuOpensTheDialog()
{
    start(QByteArray());
    auto& ui = m_window->ui();
    ui.Combo1->setCurrentIndex(2);
    Q_EMIT ui.Combo1->activated(2);
    QLabel* status = m_window->controls().Label6[4];
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                            status->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(status, &event);
    auto* menu = status->findChild<QMenu*>(QStringLiteral("Menu6"));
    QVERIFY(menu);
    QStringList entries;
    for (const QAction* action : menu->actions())
        entries << action->text();
    QCOMPARE(entries,
             (QStringList{QStringLiteral("Insérer une rampe"), QStringLiteral("Nom et limites…"),
                          QStringLiteral("Mâchoire d'après le son…"),
                          QStringLiteral("Apprendre la commande MIDI")}));
    menu->actions()[1]->trigger();
    menu->close();
    auto* dialog =
        m_window->findChild<app::ServoProfileDialog*>(QStringLiteral("ServoProfileDialog"));
    QVERIFY(dialog);
    QCOMPARE(dialog->card(), 2);
    QCOMPARE(dialog->servo(), 4);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Nom et limites : carte 2, servo 4"));
    QVERIFY(dialog->width() >= QFontMetrics(QApplication::font("QMdiSubWindowTitleBar"))
                                       .horizontalAdvance(dialog->windowTitle()) +
                                   100);
    for (const QString& field : {QStringLiteral("minimumRange"), QStringLiteral("maximumRange")})
        QCOMPARE(dialog->findChild<QLabel*>(field)->text(),
                 QStringLiteral("4 à 255, vide pour aucune"));
    dialog->reject();
    QCOMPARE(ui.Label6_0->toolTip(), QStringLiteral("Activé/désactivé"));
    QCOMPARE(ui.Label4_4->toolTip(), QString());
}

QTEST_MAIN(TestServoLimits)
#include "tst_servolimits.moc"
