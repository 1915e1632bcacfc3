// SPDX-License-Identifier: GPL-3.0-or-later
// How long big programs block the real main window: Load, a click in the text, one key typed,
// RUN (the click and the longest stall of the event loop while it runs), STOP, Compile and
// Save, for a 1 MB program, 5 000 lines, 500 labels, CALLs nested past the cap, and procedures
// nested to the chip's stack depth (774 lines, the same with a GOTO inside the innermost,
// 20,000 lines of them); then start-up and "recent" with a settings file of very long lines.
#include "app/compilelauncher.h"
#include "app/compilewindow.h"
#include "app/mainwindow.h"
#include "app/programview.h"
#include "app/runwiring.h"
#include "testing/nestedprocedures.h"
#include "testing/pseudoterminal.h"
#include "testing/windowfixture.h"
#include "ui_form1.h"
#include "ui_form2.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

using movaldo::app::MainWindow;

QString program(const QString& kind)
{
    movaldo::testing::NestedProcedures nested;
    nested.gotoInside = kind.contains(u"GOTO");
    if (kind == u"imbriqué 20000")
        nested.callsPerLevel = 2854;
    if (kind.startsWith(u"imbriqué"))
        return movaldo::testing::nestedProcedures(nested);
    QString p = QStringLiteral("START:\r\n");
    if (kind == u"1 Mo") {
        for (int i = 0; p.size() < 1024 * 1024; ++i)
            p += QStringLiteral(" %1  %2  %3\r\nDELAYMS 1\r\n")
                     .arg(i % 8)
                     .arg(i % 8)
                     .arg(4 + i % 250);
    } else if (kind == u"5000 lignes") {
        for (int i = 0; i < 4997; ++i)
            p += i % 2 ? QStringLiteral("DELAYMS 1\r\n")
                       : QStringLiteral(" 0  %1  %2\r\n").arg(i % 8).arg(4 + i % 250);
    } else if (kind == u"500 labels") {
        for (int i = 1; i <= 499; ++i)
            p += QStringLiteral("CALL PROC%1\r\n").arg(i);
        p += QStringLiteral("GOTO START\r\n");
        for (int i = 1; i <= 499; ++i)
            p += QStringLiteral("PROC%1:\r\n 0  1  %2\r\nRETURN\r\n").arg(i).arg(4 + i % 250);
    } else if (kind == u"1 Mo, 1 ligne") {
        // No line end at all: one line of a million characters for the box to lay out.
        return QString(1024 * 1024, u'x');
    } else { // CALLs nested past the cap
        for (int i = 1; i <= 150; ++i)
            p += QStringLiteral("CALL PROC%1\r\nPROC%1:\r\n").arg(i);
        p += QStringLiteral("RETURN\r\n");
    }
    return p + QStringLiteral("END\r\n");
}

double msOf(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// Lets the event loop run for `ms` and returns the longest time it went without serving a
// 1 ms timer: what the user feels as a frozen window.
double longestStall(int ms)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 worst = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - last);
        last = now;
    });
    tick.start();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    worst = std::max(worst, clock.nsecsElapsed() - last);
    return double(worst) / 1e6;
}

// Closes every message box (run messages, compile reports) as it appears; counts them.
struct BoxCloser {
    int closed = 0;
    QTimer timer;
    BoxCloser()
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                box->button(QMessageBox::Ok)->click();
                ++closed;
            }
        });
        timer.start();
    }
};

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir work;

    std::printf("big programs on the main window: ms the window is blocked\n");
    std::printf("%-16s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s\n", "program", "bytes", "Load",
                "click", "key", "RUN", "stall", "STOP", "ended", "Compile", "Save");
    for (const QString& kind :
         {QStringLiteral("1 Mo"), QStringLiteral("5000 lignes"), QStringLiteral("500 labels"),
          QStringLiteral("CALL > cap"), QStringLiteral("1 Mo, 1 ligne"), QStringLiteral("imbriqué"),
          QStringLiteral("imbriqué GOTO"), QStringLiteral("imbriqué 20000")}) {
        movaldo::testing::WindowFixture fixture;
        MainWindow& window =
            *fixture.start(movaldo::testing::WindowFixture::Options().withPty().withoutBeep());
        movaldo::testing::PseudoTerminal& pty = fixture.pty();
        Ui::Form1& ui = window.ui();
        BoxCloser closer;

        const QByteArray bytes = program(kind).toLatin1();
        const QString file = work.filePath(QStringLiteral("big.aut"));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return 0;
        f.close();

        ui.Text4->setText(file);
        const double load = msOf([&] { ui.Command11->click(); });
        QPlainTextEdit* box = ui.Text1;
        const QPoint middle = box->viewport()->rect().center();
        const double click =
            msOf([&] { QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, middle); });
        const double key = msOf([&] { QTest::keyClick(box, Qt::Key_X); });
        QTest::keyClick(box, Qt::Key_Backspace);

        const double run = msOf([&] { ui.Command8->click(); });
        const double stall = longestStall(1500);
        const double stop = msOf([&] { ui.Command9->click(); });
        QElapsedTimer ended;
        ended.start();
        while (window.runWiring().driver().isRunning() && ended.elapsed() < 10000)
            QTest::qWait(1);
        const double endedMs = double(ended.nsecsElapsed()) / 1e6;
        pty.readAvailable();

        ui.Command14->click();
        auto* compile = window.compileLauncher().window();
        const double compileMs = msOf([&] { compile->ui().Command1->click(); });
        longestStall(100); // let the reports be closed
        compile->close();

        ui.Text4->setText(work.filePath(QStringLiteral("copy.aut")));
        const double save = msOf([&] { ui.Command10->click(); });
        longestStall(50);

        std::printf("%-16s %7lld %7.1f %7.1f %7.1f %7.1f %7.1f %7.1f %7.1f %7.1f %7.1f\n",
                    qPrintable(kind), static_cast<long long>(bytes.size()), load, click, key, run,
                    stall, stop, endedMs, compileMs, save);
    }
    std::printf("stall: longest time without serving a 1 ms timer during 1.5 s of RUN;\n"
                "ended: from STOP to the end of the run\n\n");

    // A settings file near its 4 MB limit: a 300 000-character recent name, long lines.
    QByteArray settings = "[recent]\r\nrecent1=" + QByteArray(300000, 'a') + "\r\n";
    for (int i = 0; i < 12; ++i)
        settings += "[" + QByteArray(150000, 'b') + "]\r\n" + QByteArray(150000, '=') + "\r\n";
    movaldo::testing::WindowFixture fixture;
    const QString ini = fixture.iniPath();
    MainWindow* window = nullptr;
    const double startUp = msOf([&] {
        window = fixture.start(movaldo::testing::WindowFixture::Options().withIni(settings));
    });
    BoxCloser closer;
    const double recent = msOf([&] { window->ui().Command13->click(); });
    const double com = msOf([&] { window->ui().Option1_1->click(); });
    std::printf(
        "settings file of %lld bytes: start-up %.1f ms, \"recent\" with a 300 000-character "
        "name %.1f ms, a Com click %.1f ms\n",
        static_cast<long long>(QFileInfo(ini).size()), startUp, recent, com);
    return 0;
}
