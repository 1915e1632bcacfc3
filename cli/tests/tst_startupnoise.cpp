// SPDX-License-Identifier: GPL-3.0-or-later
// The toolkit's start-up noise is kept off the terminal; a real problem is not.
#include "cli/startupnoise.h"

#include <QTest>

using namespace movaldo::cli;

// Checks which toolkit messages are classed as noise, from severity and text together. Each row
// holds a message and the expected answer, and the slot told() runs once per row. The rows marked
// false matter most: they keep the filter from swallowing messages a user needs.
class TestStartupNoise : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void told_data();
    void told();
};

void TestStartupNoise::told_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("noise");
    QTest::newRow("no runtime folder") << int(QtWarningMsg)
                                       << "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to "
                                          "'/tmp/runtime-root'"
                                       << true;
    QTest::newRow("runtime folder of another owner")
        << int(QtWarningMsg)
        << "QStandardPaths: runtime directory '/run/user/0' is not owned by UID 1000" << true;
    QTest::newRow("no sound server")
        << int(QtWarningMsg) << "PulseAudioService: pa_context_connect() failed" << true;
    QTest::newRow("a test platform's limits")
        << int(QtWarningMsg) << "This plugin does not support raise()" << true;
    // Being a warning is not enough: a text that matches no known noise must still be shown.
    QTest::newRow("a style that does not exist")
        << int(QtWarningMsg) << "QApplication: invalid style override 'x' passed, ignoring it."
        << false;
    QTest::newRow("no display") << int(QtFatalMsg) << "qt.qpa.xcb: could not connect to display"
                                << false;
    // The start is that of the noisy sound warning above, but the severity is critical, so it must
    // get through.
    QTest::newRow("a critical one with a noisy start")
        << int(QtCriticalMsg) << "PulseAudioService: the end of the world" << false;
}

void TestStartupNoise::told()
{
    // The severity travels through the table as an int and is cast back for the call.
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(bool, noise);
    QCOMPARE(isStartupNoise(QtMsgType(type), text), noise);
}

QTEST_GUILESS_MAIN(TestStartupNoise)
#include "tst_startupnoise.moc"
