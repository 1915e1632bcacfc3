// SPDX-License-Identifier: GPL-3.0-or-later
// The Compile window on its real widgets: opening from the main window, the derived names,
// the choices and their captions, Compile with its "erreur" boxes, Save and Clear.
#include "app/compilelauncher.h"
#include "app/compilewindow.h"
#include "app/diagnosticslist.h"
#include "app/mainwindow.h"
#include "app/programsource.h"
#include "app/programview.h"
#include "common/colours.h"
#include "panel/lamp.h"
#include "testing/testfiles.h"
#include "testing/windowfixture.h"
#include "ui_form1.h"
#include "ui_form2.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace movaldo;
using app::CompileWindow;

namespace {

// Stands in for the program editor: a test sets the two fields and the window reads them through
// the ProgramSource interface, so no main window is needed. The defaults are a two-line program
// and a name that derives to "c:\myprog.HEX". Tests declare it before the window, so it is
// destroyed after it.
struct FakeSource : app::ProgramSource {
    QString text = QStringLiteral("START:\r\nEND\r\n");
    QString fileName = QStringLiteral("c:\\myprog.aut");
    QString programText() const override { return text; }
    QString programFileName() const override { return fileName; }
};

// Reads a reference program or image from the source tree. The file is opened without text
// translation, so its CR LF pairs reach the comparison byte for byte.
QByteArray golden(const QString& name)
{
    QFile file(QStringLiteral(MOVALDO_SOURCE_DIR "/compiler/tests/golden/") + name);
    // A missing reference aborts the run, so it can't be taken for an empty program or an empty
    // expected image.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no golden file %s", qPrintable(name));
    return file.readAll();
}

// Closes every "erreur" box the window shows, one after the other; returns their texts.
QStringList closeMessages(QWidget* window)
{
    QStringList texts;
    // The search starts again on each pass because closing one box may bring up another. The limit
    // of 100 ends the loop if a box refuses to close.
    for (int guard = 0; guard < 100; ++guard) {
        QMessageBox* box = nullptr;
        for (QMessageBox* candidate :
             window->findChildren<QMessageBox*>(QStringLiteral("compileError"))) {
            if (candidate->isVisible())
                box = candidate;
        }
        if (!box)
            break;
        // A box with another title, an icon or other buttons adds an extra entry, so a caller that
        // compares the list or its size fails even when the message text is right.
        if (box->windowTitle() != u"erreur" || box->icon() != QMessageBox::NoIcon ||
            box->buttons().size() != 1 || !box->button(QMessageBox::Ok))
            texts << QStringLiteral("<box of the wrong kind>");
        texts << box->text();
        box->button(QMessageBox::Ok)->click();
        // A box that deletes itself on closing does so through a posted event. Delivering it here
        // removes the box before the next search.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return texts;
}

} // namespace

// Drives a real CompileWindow with simulated clicks, or by calling its click handlers directly,
// then compares texts, colours and bytes with reference files. Each test function, and each data
// row, builds its own window, so no choice or text carries over. Qt Test pairs a slot with the
// "_data" slot of the same name and runs it once for each row.
class TestCompileWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void controls_data();
    void controls();
    void derivedName_data();
    void derivedName();
    void labelTogglesSortieInversee();
    void pic12F675StaysTicked();
    void compile_data();
    void compile();
    void compileTwiceGivesTheSameText();
    void compileMessages();
    void compileRamps();
    void save();
    void saveFailure_data();
    void saveFailure();
    void clear();
    void openedByTheMainWindow();
    void saveThroughTheFileDialog();

private:
    // One folder for the whole run, removed with the test object. The tests that write use
    // different file names in it, so they don't depend on each other's results.
    QTemporaryDir m_dir;
};

// One row for each control as it stands right after opening: its place in the window, caption,
// tick and enabled state. For the label, the push buttons and the text boxes the tick column is a
// filler that the test doesn't compare.
void TestCompileWindow::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("Option1") << "Option1" << QRect(8, 8, 57, 17) << "quartz" << false << true;
    QTest::newRow("Option2") << "Option2" << QRect(8, 24, 73, 17) << "sans Qz" << true << true;
    QTest::newRow("Check4") << "Check4" << QRect(8, 48, 105, 17) << "Pic protectégé" << false
                            << true;
    QTest::newRow("Check5") << "Check5" << QRect(8, 72, 97, 17) << "Sortie Inversée" << true
                            << true;
    QTest::newRow("Label1") << "Label1" << QRect(8, 96, 113, 17) << "Sortie Zarvane" << false
                            << true;
    QTest::newRow("Check1") << "Check1" << QRect(24, 184, 81, 17) << "pic12F675" << true << true;
    QTest::newRow("Check2") << "Check2" << QRect(24, 200, 81, 17) << "Pic16F84" << false << false;
    QTest::newRow("Check3") << "Check3" << QRect(24, 216, 81, 17) << "Pic16F876" << false << false;
    QTest::newRow("Command1") << "Command1" << QRect(0, 240, 81, 33) << "Compile" << false << true;
    QTest::newRow("Command3") << "Command3" << QRect(88, 240, 41, 33) << "Clear" << false << true;
    QTest::newRow("Command2") << "Command2" << QRect(80, 8, 49, 33) << "Save" << false << true;
    QTest::newRow("Text2") << "Text2" << QRect(136, 16, 329, 19) << "c:\\myprog.HEX" << false
                           << true;
    // The expected text ends in a bare line feed because toPlainText() separates lines that way,
    // while hexText() gives the same content with CR LF.
    QTest::newRow("Text1") << "Text1" << QRect(136, 48, 337, 217) << "HexFile\n" << false << true;
}

void TestCompileWindow::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, text);
    QFETCH(bool, ticked);
    QFETCH(bool, enabled);
    FakeSource source;
    CompileWindow window(source);
    QCOMPARE(window.windowTitle(), QStringLiteral("Compile"));
    QCOMPARE(window.size(), QSize(479, 276));
    QWidget* control = window.findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), place);
    QCOMPARE(control->isEnabled(), enabled);
    // Labels, buttons and line edits all have a "text" property, so one call serves them. A plain
    // text edit has none and would give an empty string, hence the separate branch.
    QString shown = control->property("text").toString();
    if (auto* box = qobject_cast<QPlainTextEdit*>(control)) {
        shown = box->toPlainText();
        QCOMPARE(box->font().pointSizeF(), 8.25);
        // families() lists what was asked for, not the font the system found, so this holds on a
        // machine without that font. Fallback names may follow the first.
        QVERIFY(box->font().families().startsWith(QStringLiteral("Courier New")));
        QCOMPARE(box->lineWrapMode(), QPlainTextEdit::NoWrap);
    }
    QCOMPARE(shown, text);
    // Push buttons are abstract buttons too, so the isCheckable() test keeps them out.
    if (auto* button = qobject_cast<QAbstractButton*>(control); button && button->isCheckable())
        QCOMPARE(button->isChecked(), ticked);
}

// The extension is replaced from the last dot of the file name, or added where there is none. A
// dot in a folder name doesn't count: cutting "c:\ver1.2\servo" there would give "c:\ver1.HEX". An
// empty program name gives a fixed file, at the root of c: on Windows and in the home folder
// elsewhere.
void TestCompileWindow::derivedName_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("output");
    QTest::newRow("design name") << "c:\\myprog.aut"
                                 << "c:\\myprog.HEX";
    QTest::newRow("no dot") << "c:\\servo"
                            << "c:\\servo.HEX";
    QTest::newRow("ending in a dot") << "prog."
                                     << "prog.HEX";
    QTest::newRow("dot in the folder") << "c:\\ver1.2\\prog.aut"
                                       << "c:\\ver1.2\\prog.HEX";
    QTest::newRow("dot in a unix folder") << "/home/jo.doe/v1.2/prog.aut"
                                          << "/home/jo.doe/v1.2/prog.HEX";
#ifdef Q_OS_WIN
    QTest::newRow("empty name") << ""
                                << "c:\\RiDozodu.hex";
#else
    QTest::newRow("empty name") << "" << QDir::homePath() + QStringLiteral("/RiDozodu.hex");
#endif
}

void TestCompileWindow::derivedName()
{
    QFETCH(QString, program);
    QFETCH(QString, output);
    FakeSource source;
    source.fileName = program;
    CompileWindow window(source);
    QCOMPARE(window.ui().Text2->text(), output);
    // A name that hasn't been saved to yet has a light red background; a successful save turns it
    // light green.
    QCOMPARE(panel::background(window.ui().Text2), common::kLightRed);
}

// The caption of Label1 and the tick of Check5 are two views of one choice: ticked reads "Sortie
// Zarvane", unticked "Sortie RS232 PC". Both ways of changing it must keep the two in step, and
// choices() must agree with them.
void TestCompileWindow::labelTogglesSortieInversee()
{
    FakeSource source;
    CompileWindow window(source);
    window.show();
    Ui::Form2& ui = window.ui();
    QTest::mouseClick(ui.Label1, Qt::LeftButton);
    QVERIFY(!ui.Check5->isChecked());
    QCOMPARE(ui.Label1->text(), QStringLiteral("Sortie RS232 PC"));
    QTest::mouseClick(ui.Label1, Qt::LeftButton);
    QVERIFY(ui.Check5->isChecked());
    QCOMPARE(ui.Label1->text(), QStringLiteral("Sortie Zarvane"));
    // A click on the box itself moves the caption too.
    QTest::mouseClick(ui.Check5, Qt::LeftButton);
    QCOMPARE(ui.Label1->text(), QStringLiteral("Sortie RS232 PC"));
    QVERIFY(!window.choices().sortieInversee);
}

// A plain check box would lose its tick on the first click. Mouse and keyboard are both tried,
// since either one toggles a check box.
void TestCompileWindow::pic12F675StaysTicked()
{
    FakeSource source;
    CompileWindow window(source);
    window.show();
    QTest::mouseClick(window.ui().Check1, Qt::LeftButton);
    QVERIFY(window.ui().Check1->isChecked());
    QTest::keyClick(window.ui().Check1, Qt::Key_Space);
    QVERIFY(window.ui().Check1->isChecked());
}

// Each row names a program, the controls to click before compiling and the image expected. The
// first row clicks nothing, so it pins the image for the choices a new window starts with.
void TestCompileWindow::compile_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("quartz");
    QTest::addColumn<bool>("protect");
    QTest::addColumn<bool>("clickLabel");
    QTest::addColumn<QString>("image");
    QTest::newRow("state after opening")
        << "servo_goto.prog" << false << false << false << "servo_goto.hex";
    QTest::newRow("quartz and protected")
        << "servo_goto.prog" << true << true << false << "servo_goto.quartz.protect.hex";
    // One click on the label unticks Check5, which starts ticked.
    QTest::newRow("label gives Sortie RS232 PC")
        << "three_records.prog" << false << false << true << "three_records.rs232.hex";
}

void TestCompileWindow::compile()
{
    QFETCH(QString, program);
    QFETCH(bool, quartz);
    QFETCH(bool, protect);
    QFETCH(bool, clickLabel);
    QFETCH(QString, image);
    FakeSource source;
    // Latin-1 maps each byte to one character and back, so the program text and the image survive
    // the conversions unchanged.
    source.text = QString::fromLatin1(golden(program));
    CompileWindow window(source);
    window.show();
    if (quartz)
        QTest::mouseClick(window.ui().Option1, Qt::LeftButton);
    if (protect)
        QTest::mouseClick(window.ui().Check4, Qt::LeftButton);
    if (clickLabel)
        QTest::mouseClick(window.ui().Label1, Qt::LeftButton);
    // The choices are clicked first because the image is built from their state at this moment.
    QTest::mouseClick(window.ui().Command1, Qt::LeftButton);
    QCOMPARE(window.hexText().toLatin1(), golden(image));
    QCOMPARE(closeMessages(&window), QStringList());
}

// A second compile must replace the shown image, not add to it, and must leave nothing behind that
// alters the result. The last comparison also rules out two equal but wrong images.
void TestCompileWindow::compileTwiceGivesTheSameText()
{
    FakeSource source;
    source.text = QString::fromLatin1(golden(QStringLiteral("three_records.prog")));
    CompileWindow window(source);
    window.Command1_Click();
    const QString first = window.hexText();
    window.Command1_Click();
    QCOMPARE(window.hexText(), first);
    QCOMPARE(first.toLatin1(), golden(QStringLiteral("three_records.hex")));
}

// Covers three bad lines in one program: an empty line, a jump to a label that doesn't exist and a
// keyword in the wrong case. Lines count from 1 with START: as the first, so they are reported as
// 2, 3 and 4.
void TestCompileWindow::compileMessages()
{
    FakeSource source;
    source.text = QStringLiteral("START:\r\n\r\nGOTO NOWHERE\r\ndelayms 5\r\nEND\r\n");
    CompileWindow window(source);
    window.show();
    QTest::mouseClick(window.ui().Command1, Qt::LeftButton);
    // No box: the reports are in one list, each with its line and its text.
    QCOMPARE(closeMessages(&window), QStringList());
    QVERIFY(window.diagnostics().isVisible());
    const QStringList texts = window.diagnostics().list().rowTexts();
    // The count comes before the indexing: QCOMPARE leaves the function on a mismatch, so a short
    // list can't be read past its end. The row at index 2 is only counted, its text isn't
    // compared.
    QCOMPARE(texts.size(), 4);
    QCOMPARE(texts[0], QStringLiteral("Ligne 2 : erreur : fonction inconnu : \"\""));
    QVERIFY2(texts[1].contains(QStringLiteral("\"NOWHERE\"")) &&
                 texts[1].startsWith(QStringLiteral("Ligne 3 : erreur : ")),
             qPrintable(texts[1]));
    // The compiler's own words first, then what the checks add.
    QVERIFY2(texts[3].startsWith(QStringLiteral("Ligne 4 : erreur : fonction inconnu : \"delayms "
                                                "5\" ; « delayms » n'est pas DELAYMS")),
             qPrintable(texts[3]));
    // The image is shown all the same, and readable: the jump stays on the spot.
    QVERIFY(window.hexText().contains(QStringLiteral(":020200000029D3\r\n")));
}

// A program with RAMP: the image carries the ramp routine's records around the code, in the
// order the chip's memory holds them; a group the chip cannot play is one error in the list,
// and the rest compiles.
void TestCompileWindow::compileRamps()
{
    FakeSource source;
    source.text = QStringLiteral("START:\r\n 0  1  60\r\nRAMP 0 1 200 1000\r\nBACK:\r\n"
                                 "RAMP 0 1 60 500\r\nRAMP 0 2 90 500\r\nRAMP 0 3 90 500\r\n"
                                 "RAMP 0 4 90 500\r\nRAMP 0 5 90 500\r\nGOTO START\r\nEND\r\n");
    CompileWindow window(source);
    window.show();
    QTest::mouseClick(window.ui().Command1, Qt::LeftButton);
    QCOMPARE(closeMessages(&window), QStringList());
    const QStringList records = window.hexText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QStringList addresses;
    for (const QString& r : records)
        addresses << r.mid(3, 4);
    // 24 firmware rows, 8 records of the routine's first half, the code, 8 of its second half.
    QCOMPARE(addresses.mid(23, 3), (QStringList{"0170", "0180", "0190"}));
    QCOMPARE(addresses.mid(31, 2), (QStringList{"01F0", "0200"}));
    // Counted from the end because the length of the code may change: ten records back leaves the
    // eight of the second half and two more, the last of which is the end record.
    QCOMPARE(addresses.mid(addresses.size() - 10, 2), (QStringList{"077E", "078E"}));
    QCOMPARE(records.last(), QStringLiteral(":00000001FF"));
    const QStringList texts = window.diagnostics().list().rowTexts();
    // Filtering keeps the test to the messages it is about: no RAMP line may be taken for an
    // unknown function, and the group gives one error, not one for each of its lines.
    QCOMPARE(texts.filter(QStringLiteral("fonction inconnu")), QStringList());
    QCOMPARE(texts.filter(QStringLiteral("n'est pas compilé")),
             QStringList{QStringLiteral("Ligne 5 : erreur : groupe de 5 RAMP : la puce en mène 4 "
                                        "au plus ensemble, le groupe n'est pas compilé")});
}

// Follows a save that works: the chosen name gets the bytes, its background turns green and the
// "Pic protectégé" tick is taken off again.
void TestCompileWindow::save()
{
    FakeSource source;
    source.text = QString::fromLatin1(golden(QStringLiteral("servo_goto.prog")));
    CompileWindow window(source);
    window.show();
    const QString path = m_dir.filePath(QStringLiteral("saved.HEX"));
    // The name is typed over the derived one, which points outside the test's folder.
    window.ui().Text2->setText(path);
    QTest::mouseClick(window.ui().Option1, Qt::LeftButton);
    QTest::mouseClick(window.ui().Check4, Qt::LeftButton);
    QTest::mouseClick(window.ui().Command1, Qt::LeftButton);
    QTest::mouseClick(window.ui().Command2, Qt::LeftButton);
    QCOMPARE(closeMessages(&window), QStringList());
    // The file holds the image as shown, no line end added, with the protected record.
    QCOMPARE(testing::readBytes(path), golden(QStringLiteral("servo_goto.quartz.protect.hex")));
    QCOMPARE(panel::background(window.ui().Text2), common::kLightGreen);
    // The protection has to be ticked again for the next image, unlike the quartz choice, which
    // isn't checked here.
    QVERIFY(!window.ui().Check4->isChecked());
    // A later compile does not turn the name red again.
    window.Command1_Click();
    QCOMPARE(panel::background(window.ui().Text2), common::kLightGreen);
}

// Three ways for the file to refuse writing: its folder doesn't exist, it is read-only, or the
// name is that of a folder. The "." row resolves to the temporary folder itself.
void TestCompileWindow::saveFailure_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("existing"); // a read-only file of that name exists
    QTest::newRow("missing folder") << "no/such/folder/prog.HEX" << false;
    QTest::newRow("read-only file") << "readonly.HEX" << true;
    QTest::newRow("a folder") << "." << false;
}

// A failed save must give one message naming the path and change nothing else: the name stays red,
// the protection stays ticked and an existing file keeps its content.
void TestCompileWindow::saveFailure()
{
    QFETCH(QString, name);
    QFETCH(bool, existing);
    const QString path = m_dir.filePath(name);
    if (existing) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old image\r\n");
        file.close();
        // The permissions are cut down after closing, since the old content has to be written
        // first.
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner));
    }
    FakeSource source;
    CompileWindow window(source);
    window.show();
    window.ui().Text2->setText(path);
    QTest::mouseClick(window.ui().Check4, Qt::LeftButton);
    QTest::mouseClick(window.ui().Command1, Qt::LeftButton);
    QTest::mouseClick(window.ui().Command2, Qt::LeftButton);
    // The click on Save has already returned while the box is still open, so the box must not
    // block its caller; otherwise this line would never be reached.
    const QStringList texts = closeMessages(&window);
    QCOMPARE(texts.size(), 1);
    // The message shows the path with the platform's separators, so on Windows the forward slashes
    // from filePath() become backslashes before the comparison.
    QVERIFY2(texts[0].contains(QDir::toNativeSeparators(path)), qPrintable(texts[0]));
    QCOMPARE(panel::background(window.ui().Text2), common::kLightRed);
    QVERIFY(window.ui().Check4->isChecked());
    // Opening a file for writing can empty it before anything is written. The old bytes show that
    // the failed save didn't get that far.
    if (existing)
        QCOMPARE(testing::readBytes(path), QByteArray("old image\r\n"));
}

// Clear empties the image box, and Save afterwards still makes a file, of zero bytes.
void TestCompileWindow::clear()
{
    FakeSource source;
    CompileWindow window(source);
    window.Command1_Click();
    QTest::mouseClick(window.ui().Command3, Qt::LeftButton);
    QCOMPARE(window.hexText(), QString());
    // Save writes whatever the box holds, also nothing.
    const QString path = m_dir.filePath(QStringLiteral("cleared.HEX"));
    window.ui().Text2->setText(path);
    window.Command2_Click();
    // Existence is checked on its own because the expected content is empty.
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(testing::readBytes(path), QByteArray());
}

// Runs the whole path from the main window: Text4 supplies the program name, programView() the
// text, and Command14 opens the window through the launcher. It also pins the window's lifetime:
// one window while it is open, a new one after it was closed.
void TestCompileWindow::openedByTheMainWindow()
{
    testing::WindowFixture fixture;
    app::MainWindow& main = *fixture.start();
    Ui::Form1& ui = main.ui();
    ui.Text4->setText(QStringLiteral("bras.aut"));
    main.programView().setText(QString::fromLatin1(golden(QStringLiteral("servo_goto.prog"))));
    QTest::mouseClick(ui.Command14, Qt::LeftButton);
    // A QPointer turns null when its object is deleted, which is how the test sees below that
    // closing really destroys the window.
    QPointer<CompileWindow> first = main.compileLauncher().window();
    QVERIFY(first);
    QVERIFY(first->isVisible());
    QVERIFY(!first->isModal());
    QCOMPARE(first->ui().Text2->text(), QStringLiteral("bras.HEX"));
    first->Command1_Click();
    QCOMPARE(first->hexText().toLatin1(), golden(QStringLiteral("servo_goto.hex")));

    // While it stays open, "Compile" only shows it again: nothing of it changes.
    QTest::mouseClick(first->ui().Check4, Qt::LeftButton);
    ui.Text4->setText(QStringLiteral("autre.aut"));
    QTest::mouseClick(ui.Command14, Qt::LeftButton);
    QCOMPARE(main.compileLauncher().window(), first.data());
    QCOMPARE(first->ui().Text2->text(), QStringLiteral("bras.HEX"));
    QVERIFY(first->ui().Check4->isChecked());

    // The close box discards it; the next "Compile" loads it afresh.
    first->close();
    // The window is deleted by a posted event, so without this delivery the pointer would still be
    // set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    QTest::mouseClick(ui.Command14, Qt::LeftButton);
    CompileWindow* second = main.compileLauncher().window();
    QVERIFY(second);
    // The name typed while the first window was open takes effect only now, because the name is
    // derived when the window is loaded.
    QCOMPARE(second->ui().Text2->text(), QStringLiteral("autre.HEX"));
    QVERIFY(!second->ui().Check4->isChecked());
    QCOMPARE(second->hexText(), QStringLiteral("HexFile\r\n"));
}

// Covers the second way to save: a menu on the Save button opens a file dialog, and accepting it
// both sets the name and writes the image.
void TestCompileWindow::saveThroughTheFileDialog()
{
    FakeSource source;
    // The program is placed in the test's folder because the dialog is expected to open where the
    // derived name points.
    source.fileName = m_dir.filePath(QStringLiteral("bras.aut"));
    CompileWindow window(source);
    window.show();
    window.Command1_Click();
    // Emitting the signal stands in for a right click, without depending on how the platform
    // reports one.
    Q_EMIT window.ui().Command2->customContextMenuRequested(QPoint(2, 2));
    QMenu* menu = nullptr;
    // A popup menu is a window of its own, so it is looked for among the application's top-level
    // widgets by object name. The visibility test skips a menu that isn't open.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == u"browseMenu" && w->isVisible())
            menu = qobject_cast<QMenu*>(w);
    QVERIFY(menu);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("Parcourir…"));
    // This returns with the dialog still open, so the dialog can't be one that waits for its own
    // end. The test goes on to operate it.
    menu->actions().first()->trigger();
    menu->close();
    auto* dialog = window.findChild<QFileDialog*>(QStringLiteral("fileChooser"));
    QVERIFY(dialog);
    QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Fichiers HEX (*.hex *.HEX)")});
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link, which gives one folder two spellings.
    QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(m_dir.path()).canonicalPath());
    const QString chosen = m_dir.filePath(QStringLiteral("choisi.hex"));
    dialog->selectFile(chosen);
    // accept() is protected in QFileDialog, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(dialog, "accept");
    QCOMPARE(window.ui().Text2->text(), chosen);
    // Nobody clicks Save after the choice, so the file on disk shows that accepting the dialog did
    // the writing.
    QCOMPARE(testing::readBytes(chosen), window.hexText().toLatin1());
}

// Supplies main() with the QApplication that the widgets need. The generated moc file is included
// after it because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestCompileWindow)
#include "tst_compilewindow.moc"
