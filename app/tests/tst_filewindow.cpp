// SPDX-License-Identifier: GPL-3.0-or-later
// Files and settings on the real main window: save, Load and recent with the lamp and the
// recent list, the settings file across restarts, and the Com buttons moving the frames
// between two real pseudo-terminals. Each test has its own configuration folder.
#include "app/filewiring.h"
#include "app/mainwindow.h"
#include "app/portwiring.h"
#include "app/programview.h"
#include "app/recoverywiring.h"
#include "app/settingsfile.h"
#include "common/colours.h"
#include "compiler/codegenerator.h"
#include "compiler/heximage.h"
#include "link/switchingline.h"
#include "panel/lamp.h"
#include "runner/interpreter.h"
#include "runner/runtables.h"
#include "storage/moduleini.h"
#include "testing/pseudoterminal.h"
#include "testing/testfiles.h"
#include "testing/testhelpers.h"
#include "testing/windowfixture.h"
#include "ui_form1.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace movaldo;

using Slots = std::array<QString, 4>;
// The macro has to stand outside any namespace and would split std::array<QString, 4> at its
// comma, hence the alias. Without it, Slots could not be a column of test data or be fetched from
// one.
Q_DECLARE_METATYPE(Slots)

namespace {

// The actions of the first `count` steps of a run, as the window's driver would get them.
std::vector<runner::RunAction> runSteps(const QString& text, int count)
{
    // The C locale and the fixed settings keep the run the same on any machine, so two lists of
    // actions can be compared directly.
    runner::Interpreter run(runner::buildRunTables(text), QLocale::c());
    runner::FixedRunSettings settings;
    std::vector<runner::RunAction> actions;
    // A program with a GOTO loop has no end of its own, so count bounds the run; one that ends
    // sooner gives a shorter list.
    for (int i = 0; i < count && !run.ended(); ++i)
        actions.push_back(run.next(settings));
    return actions;
}

} // namespace

// init() gives each test a new configuration folder, but m_work is made once for the whole class,
// so files saved by one test are still there in the next. A test that needs a missing file must
// use a name that no other test writes, such as none.aut.
class TestFileWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void startWithoutSettingsFile();
    void storedPort_data();
    void storedPort();
    void clickStoresPortAfterRecent();
    void listOrder_data();
    void listOrder();
    void knownNameChangesNothing();
    void notFound_data();
    void notFound();
    void undoSnapshot();
    void procCountAfterLoad_data();
    void procCountAfterLoad();
    void restartKeepsListAndPort();
    void portFollowsChoice();
    void rightClickMapsDevice();
    void readOnlySaveKeepsFile();
    void lfOnlyFileRunsAndCompilesLikeItsTwin();
    void unwritableSettingsStillWork();
    void recentReadsWhatWasTyped();
    void typingTurnsTheLampRed();
    void browse_data();
    void browse();
    void recoveryAcrossARestart_data();
    void recoveryAcrossARestart();
    void recoveryOfTwoWindowsOpenAtOnce();

private:
    // Starts the window with `ini` as the settings file (no file when null).
    void start(const QByteArray& ini = QByteArray());
    QString path(const QString& name) const { return m_work.filePath(name); }
    QString iniPath() const { return m_fixture.iniPath(); }
    QStringList comboItems() const;
    Slots iniRecent() const;
    QMessageBox* errorBox() const { return m_window->findChild<QMessageBox*>("fileError"); }
    void closeErrorBox();
    void save(const QString& name);
    void load(const QString& name);
    std::uint32_t lamp() { return panel::background(m_window->ui().Label9); }

    QTemporaryDir m_work;
    testing::WindowFixture m_fixture;
    // Belongs to m_fixture. Each start replaces it, so pointers or references taken from the old
    // window must not be used after a restart.
    app::MainWindow* m_window = nullptr;
};

void TestFileWindow::init()
{
    QVERIFY(m_work.isValid());
    m_fixture.newConfigFolder();
}

void TestFileWindow::cleanup()
{
    // The pointer is cleared after stop(), because the window it led to is gone with the fixture's
    // run.
    m_fixture.stop();
    m_window = nullptr;
}

void TestFileWindow::start(const QByteArray& ini)
{
    m_window = m_fixture.start(testing::WindowFixture::Options().withIni(ini));
}

QStringList TestFileWindow::comboItems() const
{
    QStringList items;
    for (int i = 0; i < m_window->ui().Combo2->count(); ++i)
        items << m_window->ui().Combo2->itemText(i);
    return items;
}

// Gives the names in key order, recent1 first. That is the order of Combo2, oldest name first, and
// the reverse of StrRecent.
Slots TestFileWindow::iniRecent() const
{
    Slots s;
    for (int n = 0; n < 4; ++n)
        s[n] = storage::ScanIniKey(iniPath(), "recent", QStringLiteral("recent%1").arg(n + 1));
    return s;
}

void TestFileWindow::closeErrorBox()
{
    QMessageBox* box = errorBox();
    // A failed QVERIFY returns from this helper alone; the calling test is marked as failed but
    // goes on with its next line.
    QVERIFY(box);
    box->button(QMessageBox::Ok)->click();
    // The closed box may be deleted only when the event loop runs again, so its absence is waited
    // for.
    QTRY_VERIFY(!errorBox());
}

void TestFileWindow::save(const QString& name)
{
    m_window->ui().Text4->setText(name);
    QTest::mouseClick(m_window->ui().Command10, Qt::LeftButton);
}

void TestFileWindow::load(const QString& name)
{
    m_window->ui().Text4->setText(name);
    QTest::mouseClick(m_window->ui().Command11, Qt::LeftButton);
}

void TestFileWindow::startWithoutSettingsFile()
{
    start();
    // Starting with no settings file must create one with its four keys present and empty. There
    // is no [COM] section yet, since no port was chosen.
    QCOMPARE(testing::readBytes(iniPath()),
             QByteArray("[recent]\r\nrecent1=\r\nrecent2=\r\nrecent3=\r\nrecent4=\r\n"));
    QCOMPARE(comboItems(), (QStringList{"", "", "", ""}));
    QCOMPARE(m_window->ui().Combo2->currentIndex(), 0);
    QCOMPARE(m_window->portWiring().ComChoice(), 0);
    for (QRadioButton* b : {m_window->ui().Option1_0, m_window->ui().Option1_1,
                            m_window->ui().Option1_2, m_window->ui().Option1_3})
        QVERIFY(!b->isChecked());
    QVERIFY(m_window->settingsFile().kept());
}

void TestFileWindow::storedPort_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("choice");
    QTest::newRow("COM3") << QByteArray("[recent]\r\n[COM]\r\ncom=COM3\r\n") << 3;
    // The stored value is matched with its case, so com3 counts as no choice, as does COM5, which
    // has no button. ComChoice() is then 0.
    QTest::newRow("com3 in lower case") << QByteArray("[recent]\r\n[COM]\r\ncom=com3\r\n") << 0;
    QTest::newRow("COM5") << QByteArray("[recent]\r\n[COM]\r\ncom=COM5\r\n") << 0;
    QTest::newRow("no COM section") << QByteArray("[recent]\r\nrecent1=a\r\n") << 0;
}

void TestFileWindow::storedPort()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, choice);
    start(ini);
    const auto& ui = m_window->ui();
    const std::array<QRadioButton*, 4> buttons{ui.Option1_0, ui.Option1_1, ui.Option1_2,
                                               ui.Option1_3};
    QCOMPARE(m_window->portWiring().ComChoice(), choice);
    // Button i stands for port i + 1: with choice 3 just Option1_2 is checked, and with choice 0
    // none is.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(buttons[i]->isChecked(), i + 1 == choice);
    // Selecting at start-up stores only the value just read.
    QCOMPARE(testing::readBytes(iniPath()), ini);
}

void TestFileWindow::clickStoresPortAfterRecent()
{
    start();
    QTest::mouseClick(m_window->ui().Option1_1, Qt::LeftButton);
    QCOMPARE(m_window->portWiring().ComChoice(), 2);
    // A new section goes after the existing ones and leaves the recent keys as they were, with the
    // same CRLF line ends.
    QCOMPARE(testing::readBytes(iniPath()),
             QByteArray("[recent]\r\nrecent1=\r\nrecent2=\r\nrecent3=\r\n"
                        "recent4=\r\n[COM]\r\ncom=COM2\r\n"));
}

void TestFileWindow::listOrder_data()
{
    QTest::addColumn<QStringList>("names"); // each saved, or loaded when it starts with "<"
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<Slots>("slots");
    // The two expected columns run in opposite directions: items is the box from oldest to newest
    // with the empty slots in front, slots is StrRecent from newest to oldest with the empty ones
    // behind.
    QTest::newRow("one name") << QStringList{"a"} << QStringList{"", "", "", "a"}
                              << Slots{"a", "", "", ""};
    QTest::newRow("four names") << QStringList{"a", "b", "c", "d"}
                                << QStringList{"a", "b", "c", "d"} << Slots{"d", "c", "b", "a"};
    // Saving a to d fills the four slots. With e the oldest name, a, drops out, which leaves b, c,
    // d, e in the box and e, d, c, b in StrRecent.
    QTest::newRow("fifth name drops the first listed")
        << QStringList{"a", "b", "c", "d", "e"} << QStringList{"b", "c", "d", "e"}
        << Slots{"e", "d", "c", "b"};
    // The second "a" does not move the name to the newest place: the list goes by when a name
    // first came in, not by its last use.
    QTest::newRow("known name keeps the list")
        << QStringList{"a", "b", "a"} << QStringList{"", "", "a", "b"} << Slots{"b", "a", "", ""};
    // "a" and "A" can be two different files on this platform, so names are compared with their
    // case.
    QTest::newRow("case-different names are two")
        << QStringList{"a", "A"} << QStringList{"", "", "a", "A"} << Slots{"A", "a", "", ""};
    QTest::newRow("loads count like saves")
        << QStringList{"<a", "b", "<c"} << QStringList{"", "a", "b", "c"}
        << Slots{"c", "b", "a", ""};
}

void TestFileWindow::listOrder()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, items);
    QFETCH(Slots, slots);
    start();
    for (const QString& n : names) {
        if (n.startsWith(u'<')) {
            // A load needs its file on disk beforehand, while a save creates it.
            QVERIFY(testing::writeBytes(path(n.mid(1)), "START:\r\nEND\r\n"));
            load(path(n.mid(1)));
        } else {
            save(path(n));
        }
        QCOMPARE(lamp(), common::kGreen);
    }
    // Turns a short name from the table into the full path used in the window. An empty slot stays
    // empty, or it would become the path of the work folder.
    const auto full = [&](QString s) {
        s.remove(u'<');
        return s.isEmpty() ? s : path(s);
    };
    QStringList expected;
    for (const QString& item : items)
        expected << full(item);
    QCOMPARE(comboItems(), expected);
    QCOMPARE(m_window->ui().Combo2->currentIndex(), 0);
    QCOMPARE(m_window->ui().Combo2->currentText(), expected[0]);
    const Slots& held = m_window->fileWiring().state().StrRecent;
    for (int i = 0; i < 4; ++i)
        QCOMPARE(held[i], full(slots[i]));
    // The keys in the file follow the box, so they are compared with expected, not with slots.
    QCOMPARE(iniRecent(), (Slots{expected[0], expected[1], expected[2], expected[3]}));
}

void TestFileWindow::knownNameChangesNothing()
{
    start();
    QTest::mouseClick(m_window->ui().Option1_2, Qt::LeftButton);
    save(path("a"));
    // The port is changed after "a" was saved, so the file now holds COM1. If saving a known name
    // wrote back older settings, COM3 would return and the comparison of the file below would show
    // it.
    QTest::mouseClick(m_window->ui().Option1_0, Qt::LeftButton);
    const QByteArray ini = testing::readBytes(iniPath());
    m_window->programView().setText(QStringLiteral("START:\r\nDELAYMS 5\r\nEND\r\n"));
    // The lamp is made red by hand, so that the green below can only come from the save.
    panel::setBackground(m_window->ui().Label9, common::kRed);
    save(path("a"));
    QCOMPARE(testing::readBytes(path("a")), QByteArray("START:\r\nDELAYMS 5\r\nEND\r\n"));
    // A known name leaves the list alone, but the save itself is complete: the file, the undo text
    // and the lamp all follow the new program.
    QCOMPARE(m_window->editorState().UndoText, QStringLiteral("START:\r\nDELAYMS 5\r\nEND\r\n"));
    QCOMPARE(lamp(), common::kGreen);
    QCOMPARE(testing::readBytes(iniPath()), ini);
    QCOMPARE(comboItems(), (QStringList{"", "", "", path("a")}));
}

void TestFileWindow::notFound_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("name"); // in the work folder; "" for an empty name
    // The two commands differ once the box is closed: a failed load leaves the lamp orange, while
    // a failed recent gives it back the colour it had, here the green of the save before it.
    QTest::addColumn<std::uint32_t>("lampAfter");
    QTest::newRow("load of a missing file") << "load"
                                            << "none.aut" << common::kOrange;
    QTest::newRow("load of a directory") << "load"
                                         << "folder" << common::kOrange;
    QTest::newRow("recent with an empty item") << "recent"
                                               << "" << common::kGreen;
    QTest::newRow("recent of a missing file") << "recent"
                                              << "none.aut" << common::kGreen;
}

void TestFileWindow::notFound()
{
    QFETCH(QString, command);
    QFETCH(QString, name);
    QFETCH(std::uint32_t, lampAfter);
    QVERIFY(QDir(m_work.path()).mkpath("folder"));
    start();
    // Gives the window a green lamp, a known text and one name in the list, so that any change
    // made by the failed command shows up.
    save(path("kept.aut"));
    const QString text = m_window->programView().text();
    const QStringList items = comboItems();
    const QByteArray ini = testing::readBytes(iniPath());
    const QString full = name.isEmpty() ? name : path(name);
    if (command == u"load") {
        load(full);
    } else {
        // After one save the first item of the list is still empty, so index 0 asks for an empty
        // name. Index -1 drops the selection, so that the text set next is a typed name and not a
        // list entry.
        m_window->ui().Combo2->setCurrentIndex(name.isEmpty() ? 0 : -1);
        if (!name.isEmpty())
            m_window->ui().Combo2->setEditText(full);
        QTest::mouseClick(m_window->ui().Command13, Qt::LeftButton);
        // The name is copied into Text4 before the file is looked for, so it stays there even when
        // the command fails.
        QCOMPARE(m_window->ui().Text4->text(), full);
    }
    QMessageBox* box = errorBox();
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QCOMPARE(box->windowTitle(), QStringLiteral("Erreur"));
    QCOMPARE(box->text(), QStringLiteral("fichier inconnu\r\n") + full + QStringLiteral("\r\n"));
    QCOMPARE(box->icon(), QMessageBox::NoIcon);
    // Read while the box is still open: both commands show orange at this point, and closing the
    // box decides the final colour.
    QCOMPARE(lamp(), common::kOrange);
    closeErrorBox();
    QCOMPARE(lamp(), lampAfter);
    QCOMPARE(m_window->programView().text(), text);
    QCOMPARE(comboItems(), items);
    QCOMPARE(testing::readBytes(iniPath()), ini);
}

void TestFileWindow::undoSnapshot()
{
    start();
    auto& ui = m_window->ui();
    auto& view = m_window->programView();
    const QString saved = QStringLiteral("START:\r\n 0  1  128\r\nEND\r\n");
    view.setText(saved);
    save(path("p.aut"));
    QCOMPARE(m_window->editorState().UndoText, saved);
    view.setText(QStringLiteral("START:\r\nEND\r\n"));
    // UndoText is taken at a save, so the button goes back to the last saved text and not to the
    // previous edit.
    QTest::mouseClick(ui.Command12, Qt::LeftButton);
    QCOMPARE(view.text(), saved);

    // A load takes no snapshot: UnDo still gives the saved text, and so after recent.
    const QString other = QStringLiteral("START:\r\nDELAYSEC 1\r\nEND\r\n");
    QVERIFY(testing::writeBytes(path("q.aut"), other.toLatin1()));
    load(path("q.aut"));
    QCOMPARE(view.text(), other);
    QTest::mouseClick(ui.Command12, Qt::LeftButton);
    QCOMPARE(view.text(), saved);
    // The recent command puts its text in the view by another route than Load, so it is checked
    // separately that it too leaves the snapshot alone.
    ui.Combo2->setEditText(path("q.aut"));
    QTest::mouseClick(ui.Command13, Qt::LeftButton);
    QCOMPARE(view.text(), other);
    QTest::mouseClick(ui.Command12, Qt::LeftButton);
    QCOMPARE(view.text(), saved);
}

void TestFileWindow::procCountAfterLoad_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("Load") << "load";
    QTest::newRow("recent") << "recent";
}

void TestFileWindow::procCountAfterLoad()
{
    QFETCH(QString, command);
    start();
    // One procedure, numbered 7, is called twice. The expected 2 matches the two CALL lines, so
    // counting labels (1) or taking the number in the name (7) would fail.
    QVERIFY(testing::writeBytes(path("calls.aut"),
                                "START:\r\nCALL PROC7\r\nCALL PROC7\r\nGOTO START\r\nEND\r\n"
                                "PROC7:\r\nRETURN\r\n"));
    if (command == u"load") {
        load(path("calls.aut"));
    } else {
        m_window->ui().Combo2->setEditText(path("calls.aut"));
        QTest::mouseClick(m_window->ui().Command13, Qt::LeftButton);
    }
    QCOMPARE(m_window->editorState().ProcCount, 2);
    QCOMPARE(lamp(), common::kGreen);
}

void TestFileWindow::restartKeepsListAndPort()
{
    start();
    QTest::mouseClick(m_window->ui().Option1_1, Qt::LeftButton);
    for (const char* n : {"a", "b", "c", "d"})
        save(path(n));
    const Slots held = m_window->fileWiring().state().StrRecent;
    const QStringList items = comboItems();
    // No `ini` is passed, so the second window sees just what the first one left in the settings
    // file.
    start();
    QCOMPARE(comboItems(), items);
    QCOMPARE(m_window->fileWiring().state().StrRecent, held);
    QCOMPARE(m_window->portWiring().ComChoice(), 2);
    QVERIFY(m_window->ui().Option1_1->isChecked());
    // The name dropped next is the one it would have been without the restart.
    save(path("e"));
    // With the order restored as a, b, c, d, the new name pushes out a. Had the list been read
    // back in reverse, d would be the one to go.
    QCOMPARE(comboItems(), (QStringList{path("b"), path("c"), path("d"), path("e")}));
}

void TestFileWindow::portFollowsChoice()
{
    testing::PseudoTerminal com1;
    testing::PseudoTerminal com2;
    QVERIFY(com1.isOpen() && com2.isOpen());
    // The two port names are mapped to pseudo-terminals in the [ports] section, and COM2 is the
    // stored choice, so the window opens the second one at start.
    start(QStringLiteral("[recent]\r\n[ports]\r\nCOM1=%1\r\nCOM2=%2\r\n[COM]\r\ncom=COM2\r\n")
              .arg(com1.deviceName(), com2.deviceName())
              .toUtf8());
    auto& ui = m_window->ui();
    QCOMPARE(m_window->line().deviceName(), com2.deviceName());
    QVERIFY(ui.Option1_1->toolTip().contains(com2.deviceName() + QStringLiteral(", ouvert")));
    QVERIFY(ui.Option1_0->toolTip().contains(com1.deviceName() + QStringLiteral(", fermé")));
    com1.readAvailable(); // whatever opening at start-up may have left
    QVERIFY(m_window->PutPositionServo(1, 2, 130));
    // The frame must arrive on the chosen terminal, and the next line checks that the other stays
    // silent, so a frame sent to both ports would fail as well.
    QCOMPARE(com2.readPumping(4, 3000), testing::frameBytes(1, 2, 130));
    QCOMPARE(com1.read(1, 100), QByteArray());

    QTest::mouseClick(ui.Option1_0, Qt::LeftButton);
    // One click has to do three things together: change the choice, move the open line to the
    // other device and store the new port.
    QCOMPARE(m_window->portWiring().ComChoice(), 1);
    QCOMPARE(m_window->line().deviceName(), com1.deviceName());
    QVERIFY(ui.Option1_0->toolTip().contains(QStringLiteral(", ouvert")));
    QVERIFY(m_window->PutPositionServo(3, 4, 200));
    QCOMPARE(com1.readPumping(4, 3000), testing::frameBytes(3, 4, 200));
    QCOMPARE(com2.read(1, 100), QByteArray());
    QCOMPARE(storage::ReadIniKey(iniPath(), "COM", "com"), QStringLiteral("COM1"));
}

void TestFileWindow::rightClickMapsDevice()
{
    testing::PseudoTerminal com1;
    testing::PseudoTerminal other;
    start(QStringLiteral("[recent]\r\n[ports]\r\nCOM1=%1\r\n").arg(com1.deviceName()).toUtf8());
    auto& ui = m_window->ui();
    // No port chosen: Com1's device is open.
    QCOMPARE(m_window->line().deviceName(), com1.deviceName());

    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5),
                                ui.Option1_0->mapToGlobal(QPoint(5, 5)));
    // The event is sent straight to the button and the menu is looked for right after, so the menu
    // has to open without blocking; a call that waited for an answer would hang the test here.
    QApplication::sendEvent(ui.Option1_0, &menuEvent);
    auto* menu = m_window->findChild<QMenu*>("portMenu");
    QVERIFY(menu);
    QAction* otherAction = nullptr;
    for (QAction* a : menu->actions()) {
        if (a->text().startsWith(QStringLiteral("Autre")))
            otherAction = a;
    }
    QVERIFY(otherAction);
    otherAction->trigger();
    // An action triggered from code does not close its menu as a mouse click would, so it is
    // closed by hand.
    menu->close();
    auto* dialog = m_window->findChild<QInputDialog*>();
    QVERIFY(dialog);
    // The dialog starts from the device now in use, so the user can edit the name instead of
    // typing it whole.
    QCOMPARE(dialog->textValue(), com1.deviceName());
    dialog->setTextValue(other.deviceName());
    QMetaObject::invokeMethod(dialog, "accept");

    QCOMPARE(storage::ReadIniKey(iniPath(), "ports", "COM1"), other.deviceName());
    // Com1 is the port in use, so mapping it to another device must also move the open line there
    // at once, with no click on the button.
    QCOMPARE(m_window->line().deviceName(), other.deviceName());
    QVERIFY(ui.Option1_0->toolTip().contains(other.deviceName() + QStringLiteral(", ouvert")));
    QVERIFY(m_window->PutPositionServo(0, 0, 50));
    QCOMPARE(other.readPumping(4, 3000), testing::frameBytes(0, 0, 50));
}

void TestFileWindow::readOnlySaveKeepsFile()
{
    start();
    const QByteArray old("START:\r\nOLD\r\nEND\r\n");
    QVERIFY(testing::writeBytes(path("ro.aut"), old));
    QVERIFY(QFile::setPermissions(path("ro.aut"), QFile::ReadOwner | QFile::ReadGroup));
    // Taken before the failed save, since a snapshot made too early would already hold the NEW
    // text that never reached the disk.
    const QString undo = m_window->editorState().UndoText;
    m_window->programView().setText(QStringLiteral("START:\r\nNEW\r\nEND\r\n"));
    save(path("ro.aut"));
    // The file is made writable again before the first check, because a failing check ends the
    // test and would leave it read-only in the shared work folder.
    QFile::setPermissions(path("ro.aut"), QFile::ReadOwner | QFile::WriteOwner);
    QMessageBox* box = errorBox();
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("Erreur"));
    QVERIFY2(box->text().contains(path("ro.aut")), qPrintable(box->text()));
    QVERIFY2(box->text().contains(QStringLiteral("lecture seule")), qPrintable(box->text()));
    closeErrorBox();
    QCOMPARE(testing::readBytes(path("ro.aut")), old);
    // A refused save must not look like a good one: the lamp is not green, the name stays out of
    // the list and the undo text is the one from before.
    QCOMPARE(lamp(), common::kRed);
    QCOMPARE(comboItems(), (QStringList{"", "", "", ""}));
    QCOMPARE(m_window->editorState().UndoText, undo);
}

void TestFileWindow::lfOnlyFileRunsAndCompilesLikeItsTwin()
{
    start();
    const QByteArray program("START:\r\n 0  1  128\r\nDELAYMS 20\r\nCALL PROC1\r\nGOTO START\r\n"
                             "PROC1:\r\n 0  2  200\r\nRETURN\r\nEND\r\n");
    QVERIFY(testing::writeBytes(path("crlf.aut"), program));
    // replace() changes the QByteArray it is called on, so it works on a copy and `program` keeps
    // its CRLF.
    QVERIFY(testing::writeBytes(path("lf.aut"), QByteArray(program).replace("\r\n", "\n")));
    load(path("crlf.aut"));
    const QString twin = m_window->programView().text();
    load(path("lf.aut"));
    const QString text = m_window->programView().text();
    // The view must hold the same text for both files, so the missing CRs are put in at loading;
    // the runner and the compiler then work on identical input.
    QCOMPARE(text, twin);

    // The program jumps back to START without end, so sixty steps are taken, enough to go through
    // the loop and the procedure more than once.
    const auto steps = runSteps(text, 60);
    QCOMPARE(steps, runSteps(twin, 60));
    // The servo line is read whole: its last digit is not taken for a CR.
    const auto firstFrame = std::find_if(steps.begin(), steps.end(), [](const auto& a) {
        return a.kind == runner::RunAction::Kind::Frame;
    });
    QVERIFY(firstFrame != steps.end());
    // In " 0  1  128" the position is the last number of the line. Dropping the final character as
    // if it were a CR would give 12.
    QCOMPARE(firstFrame->position, 128);

    const compiler::GeneratedCode code = compiler::GenerateCode(text);
    // QVERIFY2 may evaluate its message even when the check passes, and front() must not be called
    // on an empty list, hence the test before it.
    QVERIFY2(code.diagnostics.empty(),
             code.diagnostics.empty() ? "" : qPrintable(code.diagnostics.front().message));
    QCOMPARE(code.records, compiler::GenerateCode(twin).records);
    QCOMPARE(compiler::BuildHexImage(code.records, {}),
             compiler::BuildHexImage(compiler::GenerateCode(twin).records, {}));
}

void TestFileWindow::unwritableSettingsStillWork()
{
    // A plain file where the configuration folder should be: nothing can be created there.
    const QString blocker = m_fixture.configFolder() + QStringLiteral("/blocker");
    QVERIFY(testing::writeBytes(blocker, "x"));
    // No folder can be made below a plain file, whoever runs the test, whereas a read-only folder
    // would not stop a user with full rights.
    m_window = m_fixture.start(
        testing::WindowFixture::Options().withSettingsFile(blocker + QStringLiteral("/Zaruz.ini")));
    auto& ui = m_window->ui();
    QVERIFY(!m_window->settingsFile().kept());
    QVERIFY(!errorBox());
    // Lost settings are reported on the window itself, in LMess and its tooltip. A dialog at start
    // would stop the user before any work could be done.
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(ui.LMess->text(), QStringLiteral("Réglages perdus"));
    QVERIFY(ui.LMess->toolTip().contains(QStringLiteral("ne seront pas conservés")));
    QCOMPARE(comboItems(), (QStringList{"", "", "", ""}));
    // Everything else works all the same.
    save(path("p.aut"));
    QVERIFY(!errorBox());
    QCOMPARE(lamp(), common::kGreen);
    // The name cannot be stored, so the list is kept in memory for as long as the window is open.
    QCOMPARE(comboItems(), (QStringList{"", "", "", path("p.aut")}));
    QTest::mouseClick(ui.Option1_2, Qt::LeftButton);
    QCOMPARE(m_window->portWiring().ComChoice(), 3);
}

// No completion and no insert: a name typed into Combo2 that starts like a listed one is read
// as typed, and Enter leaves the list at its four slots.
void TestFileWindow::recentReadsWhatWasTyped()
{
    start();
    save(path("p1.aut"));
    QComboBox* combo = m_window->ui().Combo2;
    QLineEdit* edit = combo->lineEdit();
    QVERIFY(edit);
    edit->setFocus();
    edit->selectAll();
    // The typed name is the start of the listed p1.aut. Inline completion would fill in the rest,
    // and currentText() would then be p1.aut.
    QTest::keyClicks(edit, path("p"));
    QCOMPARE(combo->currentText(), path("p"));
    QTest::keyClick(edit, Qt::Key_Return);
    // An editable combo box by default adds its text as a new item on Enter, which would make a
    // fifth slot here.
    QCOMPARE(comboItems(), (QStringList{"", "", "", path("p1.aut")}));
    QCOMPARE(combo->currentText(), path("p"));
    QTest::mouseClick(m_window->ui().Command13, Qt::LeftButton);
    QMessageBox* box = errorBox();
    QVERIFY(box);
    QCOMPARE(box->text(),
             QStringLiteral("fichier inconnu\r\n") + path("p") + QStringLiteral("\r\n"));
    closeErrorBox();
    QCOMPARE(m_window->ui().Text4->text(), path("p"));
}

void TestFileWindow::typingTurnsTheLampRed()
{
    start();
    save(path("typed.aut"));
    QCOMPARE(lamp(), common::kGreen);
    QPlainTextEdit* box = m_window->ui().Text1;
    box->setFocus();
    QTest::keyClick(box, Qt::Key_End);
    QCOMPARE(lamp(), common::kGreen); // moving the caret changes nothing
    QTest::keyClick(box, Qt::Key_X);
    QCOMPARE(lamp(), common::kRed);
    // Saved again, green again; a load is green as well until the next key.
    save(path("typed.aut"));
    QCOMPARE(lamp(), common::kGreen);
    load(path("typed.aut"));
    QCOMPARE(lamp(), common::kGreen);
    // End takes the caret to the end of its line, so that Backspace has a character to delete; at
    // the very start of the text it would change nothing and the lamp would stay green.
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(lamp(), common::kRed);
}

// "Parcourir…" in the right-click menus: the dialog opens in the folder of the current name
// with the program filter; the chosen name goes into the box and the command runs.
void TestFileWindow::browse_data()
{
    // The object name of the widget whose right-click menu is used; browse() looks it up by this
    // name, so it must match the form.
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("saving");
    QTest::newRow("Load") << "Command11" << false;
    QTest::newRow("save") << "Command10" << true;
    QTest::newRow("Text4") << "Text4" << false;
    QTest::newRow("Combo2") << "Combo2" << false;
}

void TestFileWindow::browse()
{
    QFETCH(QString, control);
    QFETCH(bool, saving);
    start();
    auto& ui = m_window->ui();
    QVERIFY(QDir(m_work.path()).mkpath("sub"));
    const QString chosen = path("sub/chosen.aut");
    const QString program = QStringLiteral("START:\r\nDELAYMS 7\r\nEND\r\n");
    QFile::remove(chosen); // a file that exists would first ask whether to replace it
    if (!saving)
        QVERIFY(testing::writeBytes(chosen, program.toLatin1()));
    else
        m_window->programView().setText(program);
    // Both boxes get a name in "sub", so the dialog must open there whichever of them a menu takes
    // its current name from.
    ui.Text4->setText(path("sub/current.aut"));
    ui.Combo2->setEditText(path("sub/current.aut"));
    QWidget* target = m_window->findChild<QWidget*>(control);
    // The edit field covers most of an editable combo box and receives the right click, so the
    // menu is asked for there.
    if (auto* combo = qobject_cast<QComboBox*>(target))
        target = combo->lineEdit();
    // The signal is emitted directly, which opens the menu as a right click would without needing
    // real mouse events.
    Q_EMIT target->customContextMenuRequested(QPoint(2, 2));
    auto* menu = target->findChild<QMenu*>(QStringLiteral("browseMenu"));
    if (!menu)
        menu = m_window->findChild<QMenu*>(QStringLiteral("browseMenu"));
    // The menu may hang on the widget, on the window or on nothing at all. This last search takes
    // the first match and leaves a menu already found alone.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!menu && w->objectName() == u"browseMenu")
            menu = qobject_cast<QMenu*>(w);
    QVERIFY(menu);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("Parcourir…"));
    menu->actions().first()->trigger();
    menu->close();
    auto* dialog = m_window->findChild<QFileDialog*>(QStringLiteral("fileChooser"));
    QVERIFY(dialog);
    // The temporary folder may be reached through a symbolic link, so canonical paths are compared
    // instead of the names.
    QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(path("sub")).canonicalPath());
    QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Programmes (*.aut)")});
    QCOMPARE(dialog->acceptMode(), saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->selectFile(chosen);
    QMetaObject::invokeMethod(dialog, "accept");
    if (control == u"Combo2") {
        QCOMPARE(ui.Combo2->currentText(), chosen);
    }
    // Load, save and Combo2 also run their command on the chosen file, so text, lamp and file must
    // agree. The menu of Text4 just fills in the name, and the program stays as it was at the
    // start.
    if (control != u"Text4") {
        QCOMPARE(ui.Text4->text(), chosen);
        QCOMPARE(lamp(), common::kGreen);
        QCOMPARE(m_window->programView().text(), program);
        QCOMPARE(testing::readBytes(chosen), program.toLatin1());
    } else {
        QCOMPARE(ui.Text4->text(), chosen);
        QCOMPARE(m_window->programView().text(), QStringLiteral("START:\r\nEND\r\n"));
    }
}

// Unsaved text at Quit is offered back at the next start: restored, it is in Text1 with the
// lamp red; refused, the recovery file goes and the next start offers nothing.
void TestFileWindow::recoveryAcrossARestart_data()
{
    QTest::addColumn<bool>("restore");
    QTest::newRow("restored") << true;
    QTest::newRow("refused") << false;
}

void TestFileWindow::recoveryAcrossARestart()
{
    QFETCH(bool, restore);
    start();
    // The € and œ show that the recovery file keeps characters that Latin-1 does not have.
    const QString unsaved = QStringLiteral("START:\r\nDELAYMS 42 € œ\r\nEND\r\n");
    m_window->programView().setText(unsaved);
    const QString recovery = m_window->recovery().path();
    // Changing the text has not written the file yet; it must appear with the click on Quit below.
    QVERIFY(!QFileInfo::exists(recovery));
    QTest::mouseClick(m_window->ui().Command1, Qt::LeftButton); // Quit
    QVERIFY(QFileInfo::exists(recovery));

    // start() does not ask for the recovery step, so the other tests are not disturbed by an
    // offer; here it is asked for on purpose.
    m_window = m_fixture.start(testing::WindowFixture::Options().withRecovery());
    QMessageBox* offer = nullptr;
    QTRY_VERIFY((offer = m_window->findChild<QMessageBox*>(QStringLiteral("recoveryOffer"))));
    // While the question is open the window still shows its starting text; the unsaved text goes
    // in after the answer.
    QCOMPARE(m_window->programView().text(), QStringLiteral("START:\r\nEND\r\n"));
    offer->button(restore ? QMessageBox::Yes : QMessageBox::No)->click();
    if (restore) {
        QCOMPARE(m_window->programView().text(), unsaved);
        // The restored text is in no program file yet, so it counts as changed until it is saved.
        QCOMPARE(lamp(), common::kRed);
        // Saved, there is nothing left to keep.
        save(path("kept.aut"));
        QVERIFY(!QFileInfo::exists(recovery));
    } else {
        QCOMPARE(m_window->programView().text(), QStringLiteral("START:\r\nEND\r\n"));
        QVERIFY(!QFileInfo::exists(recovery));
    }
    m_window = m_fixture.start(testing::WindowFixture::Options().withRecovery());
    // There is nothing to wait for when no offer should come, so the event loop gets a short time
    // in which a wrong one could appear.
    QTest::qWait(50);
    QVERIFY(!m_window->findChild<QMessageBox*>(QStringLiteral("recoveryOffer")));
}

// Two windows open at once on the same settings keep their unsaved work apart; the next starts
// offer each text once, the second through the window that takes it over.
void TestFileWindow::recoveryOfTwoWindowsOpenAtOnce()
{
    start();
    const QString first = QStringLiteral("START:\r\n 0  1  100\r\nEND\r\n");
    const QString second = QStringLiteral("START:\r\n 0  2  200\r\nEND\r\n");
    m_window->programView().setText(first);
    {
        // Declared before the window that uses it, so it is destroyed after it. The block also
        // ends the second window before the restarts below.
        link::SwitchingLine line;
        app::MainWindow other(app::WindowEnvironment{.line = line, .settingsFile = iniPath()});
        other.programView().setText(second);
        // Two windows on the same settings need two recovery files; with one path, the window that
        // quits last would overwrite the other's text.
        QVERIFY(other.recovery().path() != m_window->recovery().path());
        QTest::mouseClick(other.ui().Command1, Qt::LeftButton); // Quit
        QTest::mouseClick(m_window->ui().Command1, Qt::LeftButton);
    }
    // The order counts: the window started first is expected to be offered first. Saving each text
    // clears its recovery file, so the next start goes on to the other one and the third has
    // nothing to offer.
    for (const QString& text : {first, second}) {
        m_window = m_fixture.start(testing::WindowFixture::Options().withRecovery());
        QMessageBox* offer = nullptr;
        QTRY_VERIFY((offer = m_window->findChild<QMessageBox*>(QStringLiteral("recoveryOffer"))));
        offer->button(QMessageBox::Yes)->click();
        QCOMPARE(m_window->programView().text(), text);
        save(path(QStringLiteral("%1.aut").arg(text == first ? "first" : "second")));
        QCOMPARE(lamp(), common::kGreen);
    }
    m_window = m_fixture.start(testing::WindowFixture::Options().withRecovery());
    QTest::qWait(50);
    QVERIFY(!m_window->findChild<QMessageBox*>(QStringLiteral("recoveryOffer")));
}

QTEST_MAIN(TestFileWindow)
#include "tst_filewindow.moc"
