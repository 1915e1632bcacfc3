// SPDX-License-Identifier: GPL-3.0-or-later
// The helper windows on a 1024 x 768 Xvfb display of the test's own, under a real window
// manager (openbox) or, with MOVALDO_NO_WINDOW_MANAGER set, under none: each frame, title bar
// included, whole on the screen, and none over another or over the main window.
#include "app/cardwindow.h"
#include "app/cardwindowlauncher.h"
#include "app/chippreview.h"
#include "app/compilelauncher.h"
#include "app/compilewindow.h"
#include "app/diagnosticslist.h"
#include "app/mainwindow.h"
#include "app/programview.h"
#include "app/runwiring.h"
#include "link/line.h"
#include "storage/moduleini.h"
#include "testing/testhelpers.h"
#include "testing/windowfixture.h"
#include "ui_form1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace movaldo;

namespace {

bool withWindowManager()
{
    return qEnvironmentVariableIsEmpty("MOVALDO_NO_WINDOW_MANAGER");
}

// Ours while the test runs: the display, then the window manager on it.
struct TestDisplay {
    QProcess server;
    QProcess manager;
    QString name;
    QTemporaryDir readyDir;

    bool start()
    {
        // The server picks a free display and writes its number on its standard output.
        server.setProgram(QStringLiteral("Xvfb"));
        server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"),
                             QStringLiteral("-screen"), QStringLiteral("0"),
                             QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp")});
        server.start();
        if (!server.waitForStarted(10000))
            return false;
        QByteArray number;
        while (!number.contains('\n') && server.waitForReadyRead(10000))
            number += server.readAllStandardOutput();
        if (number.trimmed().isEmpty())
            return false;
        name = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        if (!withWindowManager())
            return true;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), name);
        manager.setProcessEnvironment(environment);
        // openbox runs its start-up command once it manages the screen: a window mapped
        // before that could be left unmanaged.
        const QString ready = readyDir.filePath(QStringLiteral("pret"));
        manager.setProgram(QStringLiteral("openbox"));
        manager.setArguments({QStringLiteral("--startup"), QStringLiteral("touch ") + ready});
        manager.start();
        if (!manager.waitForStarted(10000))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(ready) && waited.elapsed() < 30000)
            QThread::msleep(20);
        return QFileInfo::exists(ready);
    }

    ~TestDisplay()
    {
        for (QProcess* process : {&manager, &server}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            if (!process->waitForFinished(5000))
                process->kill();
        }
    }
};

// Under a window manager, the frame has a title bar; under none, there is no frame.
bool decorated(const QWidget& window)
{
    return !withWindowManager() || window.frameGeometry().top() < window.geometry().top();
}

QString frames(const QList<const QWidget*>& windows)
{
    QStringList texts;
    for (const QWidget* w : windows) {
        const QRect f = w->frameGeometry();
        texts << QStringLiteral("%1%6 %2,%3 %4x%5")
                     .arg(w->windowTitle())
                     .arg(f.x())
                     .arg(f.y())
                     .arg(f.width())
                     .arg(f.height())
                     .arg(w->isVisible() ? QString() : QStringLiteral(" (cachée)"));
    }
    return texts.join(QStringLiteral("; "));
}

// Every window shown, decorated, whole on the screen, and none over another.
bool wellPlaced(const QList<const QWidget*>& windows)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (qsizetype i = 0; i < windows.size(); ++i) {
        const QWidget& w = *windows[i];
        if (!w.isVisible() || !decorated(w) || !screen.contains(w.frameGeometry()))
            return false;
        for (qsizetype j = 0; j < i; ++j) {
            if (w.frameGeometry().intersects(windows[j]->frameGeometry()))
                return false;
        }
    }
    return true;
}

} // namespace

class TestWindowPlacement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void helperWindowsBesideTheMainWindow();
    void keptPlaceOffTheScreenIsNotUsed();

private:
    QTemporaryDir m_dir;
    QString settingsFile() const { return m_dir.filePath(QStringLiteral("Zaruz.ini")); }
};

void TestWindowPlacement::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1024, 768));
}

void TestWindowPlacement::helperWindowsBesideTheMainWindow()
{
    QVERIFY(storage::WriteIniKey(settingsFile(), QStringLiteral("ports"), QStringLiteral("COM1"),
                                 link::kSimulationDevice));
    testing::WindowFixture fixture;
    app::MainWindow& main =
        *fixture.start(testing::WindowFixture::Options().withSettingsFile(settingsFile()));
    QVERIFY(QTest::qWaitForWindowExposed(&main, 20000));
    QTRY_VERIFY_WITH_TIMEOUT(main.cardWindows().window(), 10000);
    app::CardWindow& cards = *main.cardWindows().window();
    QTRY_VERIFY2_WITH_TIMEOUT(wellPlaced({&main, &cards}), qPrintable(frames({&main, &cards})),
                              10000);
    // Beside it, at a size still worth reading.
    QVERIFY(cards.width() >= app::CardWindow::kMinimumSize.width());

    // RUN with a finding: its list beside them both.
    main.programView().setText(
        testing::crlfLines({"START:", "delayms 100", " 0  1  100", "GOTO START", "END"}));
    QTest::mouseClick(main.ui().Command8, Qt::LeftButton);
    app::DiagnosticsWindow& check = main.runWiring().checkWindow();
    QTRY_VERIFY2_WITH_TIMEOUT(wellPlaced({&main, &cards, &check}),
                              qPrintable(frames({&main, &cards, &check})), 10000);
    QTest::mouseClick(main.ui().Command9, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!main.runWiring().driver().isRunning(), 10000);

    // The Compile window where the window manager puts it; its messages and the chip preview
    // beside it, whole on the screen.
    QTest::mouseClick(main.ui().Command14, Qt::LeftButton);
    app::CompileWindow& compile = *main.compileLauncher().window();
    QVERIFY(QTest::qWaitForWindowExposed(&compile, 20000));
    QTest::qWait(500);
    compile.Command1_Click();
    app::DiagnosticsWindow& messages = compile.diagnostics();
    QTRY_VERIFY2_WITH_TIMEOUT(wellPlaced({&main, &messages}) && wellPlaced({&compile, &messages}),
                              qPrintable(frames({&main, &cards, &compile, &messages})), 10000);
    // Six windows do not all fit on this screen: the preview stays whole on it, off the
    // Compile window.
    compile.ChipPreview_Click();
    app::ChipPreviewWindow& preview = *compile.preview();
    QTRY_VERIFY2_WITH_TIMEOUT(wellPlaced({&compile, &preview}),
                              qPrintable(frames({&main, &cards, &compile, &messages, &preview})),
                              10000);
    qInfo("%s", qPrintable(frames({&main, &cards, &check, &compile, &messages, &preview})));
}

void TestWindowPlacement::keptPlaceOffTheScreenIsNotUsed()
{
    // Kept on a screen wider than this one: the window would stand half off it.
    QVERIFY(storage::WriteIniKey(settingsFile(), QStringLiteral("fenetres"),
                                 QStringLiteral("carte"), QStringLiteral("900,100,580,440")));
    QVERIFY(storage::WriteIniKey(settingsFile(), QStringLiteral("ports"), QStringLiteral("COM1"),
                                 link::kSimulationDevice));
    testing::WindowFixture fixture;
    app::MainWindow& main =
        *fixture.start(testing::WindowFixture::Options().withSettingsFile(settingsFile()));
    QVERIFY(QTest::qWaitForWindowExposed(&main, 20000));
    QTRY_VERIFY_WITH_TIMEOUT(main.cardWindows().window(), 10000);
    app::CardWindow& cards = *main.cardWindows().window();
    QTRY_VERIFY2_WITH_TIMEOUT(wellPlaced({&main, &cards}), qPrintable(frames({&main, &cards})),
                              10000);
}

int main(int argc, char** argv)
{
    TestDisplay display;
    if (!display.start()) {
        fprintf(stderr, "Xvfb ou openbox n'a pas démarré\n");
        return 1;
    }
    qputenv("DISPLAY", display.name.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestWindowPlacement test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowplacement.moc"
