// SPDX-License-Identifier: GPL-3.0-or-later
// movaldo's command line on the real window: a program named at start is loaded as Load loads
// it, --port puts the line on a device for the session and leaves the settings file alone, and
// the help, the version and the usage errors are answered by the program itself.
#include "app/mainwindow.h"
#include "app/programview.h"
#include "common/colours.h"
#include "link/switchingline.h"
#include "panel/lamp.h"
#include "testing/messageboxes.h"
#include "testing/pseudoterminal.h"
#include "testing/testfiles.h"
#include "testing/testhelpers.h"
#include "testing/windowfixture.h"
#include "ui_form1.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace movaldo;

namespace {

const QString kStartText = QStringLiteral("START:\r\nEND\r\n");

} // namespace

class TestStartOptions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void programLoaded_data();
    void programLoaded();
    void missingProgram();
    void portForTheSession_data();
    void portForTheSession();
    void comClickEndsTheSessionPort();
    void answeredWithoutDisplay_data();
    void answeredWithoutDisplay();
    void quietStartFromATerminal();
    void answeredAfterTheToolkit_data();
    void answeredAfterTheToolkit();

private:
    QString path(const QString& name) const { return m_work.filePath(name); }
    // A settings file with Com2 chosen, Com1 and Com2 mapped to `com1` and `com2`.
    QByteArray settingsWith(const QString& com1, const QString& com2) const;

    QTemporaryDir m_work;
    testing::WindowFixture m_fixture;
    testing::MessageBoxes m_boxes;
};

void TestStartOptions::init()
{
    QVERIFY(m_work.isValid());
    m_fixture.newConfigFolder();
    m_boxes.clear();
}

void TestStartOptions::cleanup()
{
    m_boxes.closeShown();
    m_fixture.stop();
}

QByteArray TestStartOptions::settingsWith(const QString& com1, const QString& com2) const
{
    return "[recent]\r\nrecent1=" + path("a.aut").toLocal8Bit() +
           "\r\nrecent2=\r\nrecent3=\r\nrecent4=\r\n[COM]\r\ncom=COM2\r\n[ports]\r\nCOM1=" +
           com1.toLocal8Bit() + "\r\nCOM2=" + com2.toLocal8Bit() + "\r\n";
}

void TestStartOptions::programLoaded_data()
{
    QTest::addColumn<QString>("argument"); // relative to the work folder
    QTest::addColumn<bool>("relative");
    QTest::newRow("absolute name") << "show.aut" << false;
    QTest::newRow("name relative to the current folder") << "show.aut" << true;
    QTest::newRow("a name with blanks and accents") << "mon été.aut" << false;
}

void TestStartOptions::programLoaded()
{
    QFETCH(QString, argument);
    QFETCH(bool, relative);
    const QString file = path(argument);
    const QString text = testing::crlfLines({"START:", " 0  3  200", "DELAYMS 50", "GOTO START"});
    QVERIFY(testing::writeBytes(file, text.toUtf8()));
    const QString previous = QDir::currentPath();
    if (relative)
        QVERIFY(QDir::setCurrent(m_work.path()));
    app::MainWindow* window =
        m_fixture.start(testing::WindowFixture::Options().withProgram(relative ? argument : file));
    QDir::setCurrent(previous);

    QCOMPARE(m_boxes.closeShown(), 0);
    QCOMPARE(window->programView().text(), text);
    QCOMPARE(window->ui().Text1->toPlainText(), QString(text).replace("\r\n", "\n"));
    // As Load leaves it: the lamp green, the name in Text4 and in the recent list.
    QCOMPARE(panel::background(window->ui().Label9), common::kGreen);
    QCOMPARE(window->ui().Text4->text(), QDir::toNativeSeparators(file));
    QVERIFY(window->ui().Combo2->findText(QDir::toNativeSeparators(file)) >= 0);
    QVERIFY(testing::readBytes(m_fixture.iniPath()).contains(file.toUtf8()));
}

void TestStartOptions::missingProgram()
{
    const QString file = path("absent.aut");
    app::MainWindow* window = m_fixture.start(testing::WindowFixture::Options().withProgram(file));
    // Load's own message and lamp; the window keeps its start-up program.
    QCOMPARE(m_boxes.closeShown(), 1);
    QCOMPARE(m_boxes.titles(), QStringList{"Erreur"});
    QCOMPARE(m_boxes.texts(), QStringList{"fichier inconnu\r\n" + file + "\r\n"});
    QCOMPARE(panel::background(window->ui().Label9), common::kOrange);
    QCOMPARE(window->programView().text(), kStartText);
    QCOMPARE(window->ui().Text4->text(), QDir::toNativeSeparators(file));
}

void TestStartOptions::portForTheSession_data()
{
    QTest::addColumn<bool>("simulation");
    QTest::newRow("a serial port") << false;
    QTest::newRow("the simulated card") << true;
}

void TestStartOptions::portForTheSession()
{
    QFETCH(bool, simulation);
    testing::PseudoTerminal com1;
    testing::PseudoTerminal com2;
    testing::PseudoTerminal session;
    const QByteArray ini = settingsWith(com1.deviceName(), com2.deviceName());
    const QString device = simulation ? QStringLiteral("simulation") : session.deviceName();
    app::MainWindow* window =
        m_fixture.start(testing::WindowFixture::Options().withIni(ini).withDevice(device));

    QCOMPARE(m_fixture.line().deviceName(), device);
    QCOMPARE(m_fixture.line().isOpen(), true);
    QCOMPARE(m_fixture.line().isSimulated(), simulation);
    // The buttons still show the stored choice.
    QVERIFY(window->ui().Option1_1->isChecked());
    window->ui().HScroll1_3->setValue(200);
    if (!simulation)
        QCOMPARE(session.readPumping(8, 3000),
                 testing::frameBytes(0, 3, 200) + testing::frameBytes(0, 3, 200));
    QCOMPARE(com1.read(1, 100), QByteArray());
    QCOMPARE(com2.read(1, 100), QByteArray());
    m_fixture.stop();
    QCOMPARE(testing::readBytes(m_fixture.iniPath()), ini);
}

void TestStartOptions::comClickEndsTheSessionPort()
{
    testing::PseudoTerminal com1;
    testing::PseudoTerminal com2;
    testing::PseudoTerminal session;
    const QByteArray ini = settingsWith(com1.deviceName(), com2.deviceName());
    app::MainWindow* window = m_fixture.start(
        testing::WindowFixture::Options().withIni(ini).withDevice(session.deviceName()));
    // The user's click is a choice of its own: the line follows it, and it is stored.
    window->ui().Option1_0->click();
    QCOMPARE(m_fixture.line().deviceName(), com1.deviceName());
    window->ui().HScroll1_0->setValue(99);
    QCOMPARE(com1.readPumping(8, 3000),
             testing::frameBytes(0, 0, 99) + testing::frameBytes(0, 0, 99));
    QCOMPARE(session.read(1, 100), QByteArray());
    QVERIFY(testing::readBytes(m_fixture.iniPath()).contains("com=COM1"));
}

void TestStartOptions::answeredWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // the start of standard output
    QTest::addColumn<QString>("err");
    QTest::newRow("--help") << QStringList{"--help"} << 0
                            << "Utilisation : movaldo [PROGRAMME] [--port PÉRIPHÉRIQUE]\n"
                            << "";
    QTest::newRow("-h with a program")
        << QStringList{"show.aut", "-h"} << 0 << "Utilisation : movaldo "
        << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "movaldo 1.0\n"
                               << "";
    QTest::newRow("unknown option")
        << QStringList{"--vite"} << 2 << ""
        << "movaldo : option inconnue « --vite ».\nEssayez « movaldo --help ».\n";
    QTest::newRow("--port without its value")
        << QStringList{"show.aut", "--port"} << 2 << ""
        << "movaldo : l'option --port attend une valeur (PÉRIPHÉRIQUE).\n"
           "Essayez « movaldo --help ».\n";
    QTest::newRow("two programs")
        << QStringList{"a.aut", "b.aut"} << 2 << ""
        << "movaldo : un seul programme à la fois.\nEssayez « movaldo --help ».\n";
}

// No display at all: a window that started would end the program with Qt's own complaint.
void TestStartOptions::answeredWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    environment.insert("XDG_CONFIG_HOME", m_fixture.configFolder());
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral(MOVALDO_WINDOW), arguments);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    const QString shown = QString::fromLocal8Bit(process.readAllStandardOutput());
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()), err);
    QCOMPARE(process.exitCode(), exitCode);
    QVERIFY2(out.isEmpty() ? shown.isEmpty() : shown.startsWith(out), qPrintable(shown));
    // Nothing of the window's start-up ran: no settings file was made.
    QVERIFY(!QFile::exists(m_fixture.configFolder() + "/Zaruz.ini"));
}

// Started from a terminal without a runtime folder or a sound server: the toolkit's notes on
// that stay off stderr, a real problem (a style that does not exist) is still told.
void TestStartOptions::quietStartFromATerminal()
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:/nonexistent"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert("XDG_CONFIG_HOME", m_fixture.configFolder());
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral(MOVALDO_WINDOW),
                  {QStringLiteral("-style"), QStringLiteral("aucun-style")});
    QVERIFY(process.waitForStarted(30000));
    // The settings file is written once the window is up.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_fixture.configFolder() + "/Zaruz.ini"), 30000);
    QTest::qWait(500); // the sound output and the first paint, which are what complain
    process.kill();
    QVERIFY(process.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(!err.contains(QStringLiteral("XDG_RUNTIME_DIR")), qPrintable(err));
    QVERIFY2(!err.contains(QStringLiteral("PulseAudioService")), qPrintable(err));
    QVERIFY2(!err.contains(QStringLiteral("This plugin does not support")), qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("aucun-style")), qPrintable(err));
}

// On a display (the offscreen one): what the toolkit leaves of the command line is named as the
// user typed it, and a help that cannot be written is said.
void TestStartOptions::answeredAfterTheToolkit_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("fullOutput"); // standard output on /dev/full
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err"); // the end of standard error
    QTest::newRow("-style without its value")
        << QStringList{"show.aut", "-style"} << false << 2
        << "movaldo : l'option -style attend une valeur.\nEssayez « movaldo --help ».\n";
    QTest::newRow("-style with its value, then an unknown word")
        << QStringList{"-style", "fusion", "-zoom"} << false << 2
        << "movaldo : option inconnue « -zoom ».\nEssayez « movaldo --help ».\n";
    QTest::newRow("--help with nowhere to go")
        << QStringList{"--help"} << true << 1
        << "movaldo : la sortie standard ne peut être écrite.\n";
    QTest::newRow("--version with nowhere to go")
        << QStringList{"-platform", "offscreen", "-v"} << true << 1
        << "movaldo : la sortie standard ne peut être écrite.\n";
}

void TestStartOptions::answeredAfterTheToolkit()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, fullOutput);
    QFETCH(int, exitCode);
    QFETCH(QString, err);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", m_fixture.configFolder());
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    if (fullOutput)
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(QStringLiteral(MOVALDO_WINDOW), arguments);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // The toolkit may say its own words first (a runtime folder it finds wanting).
    const QString said = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(said.endsWith(err), qPrintable(said));
    QCOMPARE(process.exitCode(), exitCode);
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    QVERIFY(!QFile::exists(m_fixture.configFolder() + "/Zaruz.ini"));
}

QTEST_MAIN(TestStartOptions)
#include "tst_startoptions.moc"
