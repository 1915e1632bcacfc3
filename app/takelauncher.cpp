// SPDX-License-Identifier: GPL-3.0-or-later
// The take window wired to the main window.
#include "app/takelauncher.h"

#include "app/chippreview.h"
#include "app/editorwiring.h"
#include "app/mainwindow.h"
#include "app/programfindings.h"
#include "app/programview.h"
#include "app/runwiring.h"
#include "app/servoprofiles.h"
#include "app/settingsfile.h"
#include "panel/servopanel.h"
#include "runner/rundriver.h"
#include "ui_form1.h"

#include <QLineEdit>
#include <QScrollBar>

namespace movaldo::app {

// Creates the take window on first demand and answers its questions from the main window: program
// text, current line, servo table, run settings, file names. Calls in the other direction pass
// through here too, such as frames to send, lines to replace and a run to end. Nothing of that is
// cached, so each call sees the main window's present state.
TakeLauncher::TakeLauncher(MainWindow& window) : QObject(&window), m_window(window) {}

void TakeLauncher::open(int servo)
{
    if (!m_takes) {
        // Made once and kept: later calls find m_takes set, so the connection below is not
        // doubled.
        m_takes = new TakeWindow(*this, &m_window);
        // RUN takes the line back: the take under way is dropped, the program left as it is.
        connect(&m_window.runWiring().driver(), &runner::RunDriver::runningChanged, m_takes,
                [takes = m_takes](bool running) {
                    if (running)
                        takes->cancelTake();
                });
    }
    m_takes->showFor(m_window.servoPanel().CurrentCard, servo);
}

void TakeLauncher::openAgain()
{
    // Before any open() there is no servo to return to, hence servo 0.
    if (m_takes)
        m_takes->showAgain();
    else
        open(0);
}

QString TakeLauncher::programText() const
{
    return m_window.programView().text();
}

int TakeLauncher::currentLine() const
{
    return m_window.editorWiring().currentLine();
}

bool TakeLauncher::replaceLines(int firstLine, const QStringList& from, const QStringList& to)
{
    return m_window.editorWiring().replaceLines(firstLine, from, to);
}

bool TakeLauncher::sendFrame(int card, int servo, int position)
{
    return m_window.PutPositionServo(card, servo, position);
}

QAbstractSlider* TakeLauncher::panelSlider(int card, int servo)
{
    // The card is compared first because HScroll1 is indexed by servo alone: the same slider
    // stands for another servo once the panel changes card.
    if (card != m_window.servoPanel().CurrentCard || servo < 0 || servo >= panel::kServos)
        return nullptr;
    return m_window.controls().HScroll1[std::size_t(servo)];
}

common::ServoTable TakeLauncher::servoTable() const
{
    return m_window.servoProfiles().table();
}

const runner::RunSettings& TakeLauncher::runSettings() const
{
    return m_window.runWiring();
}

QString TakeLauncher::programFileName() const
{
    return m_window.ui().Text4->text();
}

QString TakeLauncher::settingsFileName() const
{
    return m_window.settingsFile().path();
}

void TakeLauncher::endRun()
{
    m_window.runWiring().driver().end();
    // The preview is null until there is one to stop.
    if (ChipPreviewWindow* preview = m_window.findings().preview())
        preview->stop();
}

} // namespace movaldo::app
