// SPDX-License-Identifier: GPL-3.0-or-later
// The helper windows on an Xvfb display of the test's own (1024 x 768, or MOVALDO_SCREEN such
// as 1600x1000), under a real window manager (openbox) or, with MOVALDO_NO_WINDOW_MANAGER set,
// under none: each frame, title bar included, whole on the screen, none over the main window
// or the card window, and on a large screen none over another. With MOVALDO_SCREENSHOTS set to
// a folder, the screen is saved there once every window is open.
#include "app/cardwindow.h"
#include "app/cardwindowlauncher.h"
#include "app/chippreview.h"
#include "app/compilelauncher.h"
#include "app/compilewindow.h"
#include "app/diagnosticslist.h"
#include "app/helperplace.h"
#include "app/mainwindow.h"
#include "app/programfindings.h"
#include "app/programview.h"
#include "app/recoverywiring.h"
#include "app/runwiring.h"
#include "link/line.h"
#include "storage/moduleini.h"
#include "testing/testhelpers.h"
#include "testing/windowfixture.h"
#include "ui_form1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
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

QSize screenSize()
{
    const QStringList wh =
        qEnvironmentVariable("MOVALDO_SCREEN", QStringLiteral("1024x768")).split(u'x');
    return {wh.value(0).toInt(), wh.value(1).toInt()};
}

bool largeScreen()
{
    return screenSize().width() >= 1600;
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
        server.setArguments(
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
             QStringLiteral("0"),
             QStringLiteral("%1x%2x24").arg(screenSize().width()).arg(screenSize().height()),
             QStringLiteral("-nolisten"), QStringLiteral("tcp")});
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

// `window` whole on the screen and over none of `others`.
bool clearOf(const QWidget& window, const QList<const QWidget*>& others)
{
    for (const QWidget* other : others) {
        if (!wellPlaced({&window, other}))
            return false;
    }
    return true;
}

void saveScreen(const QString& name)
{
    const QString folder = qEnvironmentVariable("MOVALDO_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QTest::qWait(300);
    const QSize size = screenSize();
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        QStringLiteral("%1/%2-%3x%4%5.png")
            .arg(folder, name)
            .arg(size.width())
            .arg(size.height())
            .arg(withWindowManager() ? QString() : QStringLiteral("-sans-wm")));
}

} // namespace

class TestWindowPlacement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void helperWindowsBesideTheMainWindow();
    void keptPlaceOffTheScreenIsNotUsed();
    void recoveryOfferOverTheMainWindow();

private:
    QTemporaryDir m_dir;
    QString settingsFile() const { return m_dir.filePath(QStringLiteral("Zaruz.ini")); }
};

void TestWindowPlacement::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(QPoint(0, 0), screenSize()));
}

void TestWindowPlacement::helperWindowsBesideTheMainWindow()
{
    QVERIFY(storage::WriteIniKey(settingsFile(), QStringLiteral("ports"), QStringLiteral("COM1"),
                                 link::kSimulationDevice));
    testing::WindowFixture fixture;
    app::MainWindow& main =
        *fixture.start(testing::WindowFixture::Options().withSettingsFile(settingsFile()));
    QVERIFY(QTest::qWaitForWindowExposed(&main, 20000));
    QTRY_VERIFY_WITH_TIMEOUT(main.cardWindows().window(), 20000);
    app::CardWindow& cards = *main.cardWindows().window();
    QTRY_VERIFY2_WITH_TIMEOUT(wellPlaced({&main, &cards}), qPrintable(frames({&main, &cards})),
                              20000);
    // Beside it, at a size still worth reading.
    QVERIFY(cards.width() >= app::CardWindow::kMinimumSize.width());
    saveScreen(QStringLiteral("1-demarrage"));

    // RUN with a finding: its list beside them both.
    main.programView().setText(
        testing::crlfLines({"START:", "delayms 100", " 0  1  100", "GOTO START", "END"}));
    QTest::mouseClick(main.ui().Command8, Qt::LeftButton);
    app::DiagnosticsWindow& check = main.runWiring().checkWindow();
    QTRY_VERIFY2_WITH_TIMEOUT(wellPlaced({&main, &cards, &check}),
                              qPrintable(frames({&main, &cards, &check})), 20000);
    saveScreen(QStringLiteral("2-run"));
    QTest::mouseClick(main.ui().Command9, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!main.runWiring().driver().isRunning(), 20000);

    // The Compile window where the window manager puts it; its messages are the same window.
    QTest::mouseClick(main.ui().Command14, Qt::LeftButton);
    app::CompileWindow& compile = *main.compileLauncher().window();
    QVERIFY(QTest::qWaitForWindowExposed(&compile, 20000));
    QTest::qWait(500);
    compile.Command1_Click();
    app::DiagnosticsWindow& messages = compile.diagnostics();
    QCOMPARE(&messages, &check);
    QTRY_VERIFY2_WITH_TIMEOUT(clearOf(messages, {&main, &cards}),
                              qPrintable(frames({&main, &cards, &compile, &messages})), 20000);
    saveScreen(QStringLiteral("3-compile"));

    // The preview joins the list: one window, grown and placed again, off the main window
    // and the card it plays on; on a large screen off the Compile window too.
    compile.ChipPreview_Click();
    QTRY_VERIFY_WITH_TIMEOUT(compile.preview() && !compile.findings().isMaking(), 20000);
    QCOMPARE(compile.preview()->window(), &messages);
    QList<const QWidget*> placedBefore{&main, &cards};
    if (largeScreen())
        placedBefore << &compile;
    QTRY_VERIFY2_WITH_TIMEOUT(clearOf(messages, placedBefore),
                              qPrintable(frames({&main, &cards, &compile, &messages})), 20000);
    QVERIFY(messages.width() >= 480);
    if (largeScreen()) {
        // Room enough for all of them side by side, the preview at a size to read: the main
        // window made room for it when the card window first opened.
        QVERIFY2(wellPlaced({&main, &cards, &compile, &messages}),
                 qPrintable(frames({&main, &cards, &compile, &messages})));
        QVERIFY2(messages.frameGeometry().width() >= app::kFindingsRoom.width() &&
                     messages.frameGeometry().height() >= app::kFindingsRoom.height(),
                 qPrintable(frames({&main, &cards, &compile, &messages})));
    }
    // One window of findings: the same text is never open twice.
    int lists = 0;
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        for (const app::DiagnosticsList* list : w->findChildren<app::DiagnosticsList*>())
            lists += w->isVisible() && list->window() == w;
    }
    QCOMPARE(lists, 1);
    saveScreen(QStringLiteral("4-apercu"));
    qInfo("%s", qPrintable(frames({&main, &cards, &compile, &messages})));
}

void TestWindowPlacement::keptPlaceOffTheScreenIsNotUsed()
{
    // Kept on a screen wider than this one: the window would stand half off it.
    QVERIFY(storage::WriteIniKey(settingsFile(), QStringLiteral("fenetres"),
                                 QStringLiteral("carte"),
                                 QStringLiteral("%1,100,580,440").arg(screenSize().width() - 124)));
    QVERIFY(storage::WriteIniKey(settingsFile(), QStringLiteral("ports"), QStringLiteral("COM1"),
                                 link::kSimulationDevice));
    testing::WindowFixture fixture;
    app::MainWindow& main =
        *fixture.start(testing::WindowFixture::Options().withSettingsFile(settingsFile()));
    QVERIFY(QTest::qWaitForWindowExposed(&main, 20000));
    QTRY_VERIFY_WITH_TIMEOUT(main.cardWindows().window(), 20000);
    app::CardWindow& cards = *main.cardWindows().window();
    QTRY_VERIFY2_WITH_TIMEOUT(wellPlaced({&main, &cards}), qPrintable(frames({&main, &cards})),
                              20000);
}

// Work kept from an earlier session: the offer stands over the main window.
void TestWindowPlacement::recoveryOfferOverTheMainWindow()
{
    testing::WindowFixture fixture;
    {
        app::MainWindow& first = *fixture.start(
            testing::WindowFixture::Options().withSettingsFile(settingsFile()).withRecovery());
        QVERIFY(QTest::qWaitForWindowExposed(&first, 20000));
        first.programView().setText(testing::crlfLines({"START:", " 0  4  99", "END"}));
        QVERIFY(first.recovery().keepUnsaved().ok);
        fixture.stop();
    }
    app::MainWindow& main = *fixture.start(
        testing::WindowFixture::Options().withSettingsFile(settingsFile()).withRecovery());
    QVERIFY(QTest::qWaitForWindowExposed(&main, 20000));
    QMessageBox* offer = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (offer = main.findChild<QMessageBox*>(QStringLiteral("recoveryOffer"))) &&
            offer->isVisible(),
        20000);
    QTRY_VERIFY2_WITH_TIMEOUT(main.frameGeometry().contains(offer->frameGeometry().center()),
                              qPrintable(frames({&main, offer})), 20000);
    saveScreen(QStringLiteral("recuperation"));
    offer->button(QMessageBox::No)->click();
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
