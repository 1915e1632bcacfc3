// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's close box ends the program like Quit: during a run and a wait, with the
// Compile window open, the event loop ends at once and every window goes with the main one.
#include "app/compilelauncher.h"
#include "app/compilewindow.h"
#include "app/mainwindow.h"
#include "app/programview.h"
#include "common/colours.h"
#include "panel/lamp.h"
#include "testing/windowfixture.h"
#include "ui_form1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace movaldo;

class TestCloseBox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void closeBoxEndsEverything();
};

void TestCloseBox::closeBoxEndsEverything()
{
    testing::WindowFixture fixture;
    app::MainWindow* window = fixture.start(testing::WindowFixture::Options().withoutBeep());
    window->programView().setText(QStringLiteral("START:\r\nDELAYSEC 30\r\nEND\r\n"));
    window->ui().Command14->click();
    QPointer<app::CompileWindow> compile = window->compileLauncher().window();
    QVERIFY(compile);
    QVERIFY(compile->isVisible());

    // RUN is pressed from the event loop, then the close box while DELAYSEC 30 waits.
    QTimer::singleShot(0, window, [&] { window->ui().Command8->click(); });
    bool runningAtClose = false;
    QTimer::singleShot(300, window, [&] {
        runningAtClose = panel::background(window->ui().Label5) == common::kGreen;
        window->close();
    });
    QElapsedTimer elapsed;
    elapsed.start();
    QApplication::exec();
    // Well under the 30 s wait: the loop ended at the close, not at the end of the wait.
    QVERIFY(elapsed.elapsed() < 20000);
    QVERIFY(runningAtClose);
    fixture.stop();
    QVERIFY(compile.isNull());
}

QTEST_MAIN(TestCloseBox)
#include "tst_closebox.moc"
