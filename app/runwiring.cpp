// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/runwiring.h"

#include "app/diagnosticslist.h"
#include "app/framesender.h"
#include "app/messagebox.h"
#include "app/pinswindow.h"
#include "app/programfindings.h"
#include "app/programview.h"
#include "app/runninglinepainter.h"
#include "app/soundlatencydialog.h"
#include "checks/programchecks.h"
#include "common/colours.h"
#include "link/line.h"
#include "panel/lamp.h"
#include "runner/delaytimer.h"
#include "runner/runmessages.h"
#include "runner/runtables.h"
#include "storage/soundlatency.h"

#include <algorithm>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolTip>

namespace movaldo::app {

RunWiring::RunWiring(const Form1Controls& controls, ProgramView& view, FrameSender& frames,
                     const link::Line& line, QWidget* window)
    : QObject(window), m_Label5(controls.Label5), m_LPort(controls.LPort), m_LMess(controls.LMess),
      m_Command8(controls.Command8), m_Check2(controls.Check2), m_Text3(controls.Text3),
      m_Text4(controls.Text4), m_Check3(controls.Check3), m_view(view), m_frames(frames),
      m_line(line), m_window(window), m_driver(new runner::RunDriver(*this, this)),
      m_painter(
          new RunningLinePainter({controls.Text1->viewport(), controls.LMess}, *m_driver, this))
{
    connect(controls.Command8, &QPushButton::clicked, this, &RunWiring::Command8_Click);
    connect(controls.Command9, &QPushButton::clicked, this, &RunWiring::Command9_Click);
    // The running line is shown by a selection alone: the editor's line selection does not
    // run, so the insertion point stays where the user put it. Each line is selected before
    // it runs, and a frame's echo is shown before the frame is written, at once; only their
    // paint waits until the run waits.
    connect(m_driver, &runner::RunDriver::selectRequested, this,
            [this](qsizetype start, qsizetype length) {
                m_painter->hold();
                m_view.setSelection(start, length);
            });
    connect(m_driver, &runner::RunDriver::frameRequested, this,
            [this](int card, int servo, int position) {
                m_painter->hold();
                m_frames.PutPositionServo(card, servo, position);
            });
    connect(m_driver, &runner::RunDriver::messageRequested, this, &RunWiring::showMessage);
    connect(m_driver, &runner::RunDriver::lampChanged, this, [this](bool green) {
        panel::setBackground(m_Label5, green ? common::kGreen : common::kRed);
    });
    // Frames wait for room on the line (the panel's frames share it); a saturated line is
    // told once per run in the port label's tooltip.
    m_driver->setLineBacklog([this] { return m_line.isOpen() ? m_line.bytesWaiting() : 0; });
    // STOP during a long wait: the lamp is red at once, and the lamp and the echo say when the
    // run will end, counting down; RUN pressed meanwhile says why it waits.
    m_stopCountdown.setInterval(1000);
    connect(&m_stopCountdown, &QTimer::timeout, this, &RunWiring::showStopPending);
    connect(m_driver, &runner::RunDriver::stopDeferred, this, &RunWiring::showStopPending);
    connect(m_driver, &runner::RunDriver::runRefused, this, &RunWiring::showRunRefused);
    connect(m_driver, &runner::RunDriver::runningChanged, this, [this](bool running) {
        if (running)
            return;
        clearStopPending();
        // The list follows the editor again.
        if (m_findings)
            m_findings->runEnded();
    });
    // What RUN says of its sound (readied, not ready, no output, failed) is seen in the echo.
    // The next line's echo soon replaces it: a run without its sound is also told in a box
    // that stays until it is read, and leaves the window usable. No output at all is the
    // machine's state, told once a session; a sound that fails is told at each run it fails.
    connect(m_driver, &runner::RunDriver::soundNotice, this, [this](const QString& text) {
        m_LMess->setText(text);
        m_LMess->setToolTip(text);
        const bool noOutput = text == runner::noSoundOutputMessage();
        const bool failed = text.endsWith(runner::soundFailedMessage(QString()));
        if ((noOutput && !m_noOutputTold) || failed) {
            m_noOutputTold = m_noOutputTold || noOutput;
            openNoticeBox(m_window, QStringLiteral("Son"), text, QStringLiteral("soundNotice"));
        }
    });
    // « Latence du son » is set from the port label's menu: the window's layout stays.
    m_LPort->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_LPort, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu;
        menu.addAction(QStringLiteral("Latence du son…"), this, [this] {
            SoundLatencyDialog dialog(m_settingsFile, m_window);
            dialog.exec();
        });
        menu.addAction(QStringLiteral("Broches…"), this, [this] {
            // During a run the window keeps the plan of the program being run.
            if (m_driver->isRunning()) {
                showPins(nullptr);
                return;
            }
            const editor::PinPlan plan = runner::buildRunTables(m_view.text()).RunPins;
            showPins(&plan);
        });
        menu.exec(m_LPort->mapToGlobal(at));
    });
    connect(m_driver, &runner::RunDriver::lineSaturated, this,
            [this](const runner::LineSaturation& figures) {
                m_LPort->setToolTip(m_line.statusText() + u'\n' +
                                    runner::saturationMessage(figures));
            });
}

void RunWiring::showStopPending()
{
    const qint64 left = m_driver->remainingUntilStopMs();
    if (!m_driver->isStopping() || left <= 0) {
        clearStopPending();
        return;
    }
    const QString text = runner::stopDeferredMessage(left);
    if (!m_stopCountdown.isActive()) {
        m_LMessTip = m_LMess->toolTip();
        m_LPortText = m_LPort->text();
        m_stopCountdown.start();
    }
    m_stopText = text;
    m_Label5->setToolTip(text);
    m_LMess->setToolTip(text);
    // Seen without hovering, in the port label of our own: the window's caption and layout
    // stay as they are.
    const QString shortText =
        QStringLiteral("STOP : fin dans %1 s").arg((std::max<qint64>(left, 0) + 999) / 1000);
    m_shownStop = m_LPortText + u'\n' + shortText;
    m_LPort->setText(m_shownStop);
    Q_EMIT stopPending(shortText);
}

void RunWiring::clearStopPending()
{
    if (!m_stopCountdown.isActive())
        return;
    m_stopCountdown.stop();
    // The line's own status comes back, unless the line has told a new one meanwhile.
    if (m_LPort->text() == m_shownStop)
        m_LPort->setText(m_LPortText);
    m_shownStop.clear();
    m_Label5->setToolTip(QString());
    // The echo's own tooltip comes back, unless something else has replaced ours meanwhile.
    if (m_LMess->toolTip() == m_stopText)
        m_LMess->setToolTip(m_LMessTip);
    m_stopText.clear();
    Q_EMIT stopPending(QString());
}

void RunWiring::showRunRefused(const QString& reason)
{
    showStopPending();
    const QString text = m_stopText.isEmpty() ? reason : reason + u'\n' + m_stopText;
    m_Command8->setProperty("refusedBecause", text);
    QToolTip::showText(m_Command8->mapToGlobal(QPoint(0, m_Command8->height())), text, m_Command8);
}

void RunWiring::setFindings(ProgramFindings* findings)
{
    m_findings = findings;
    m_findings->setRunOptions([this] { return checkOptions(); });
}

DiagnosticsWindow& RunWiring::checkWindow()
{
    return m_findings->window();
}

checks::CheckOptions RunWiring::checkOptions() const
{
    checks::CheckOptions options;
    options.startBeep = startBeep();
    options.delayExec = delayExec();
    options.pauseText = pauseText();
    if (m_servos)
        options.servos = *m_servos;
    // The sounds that SON lines name are looked for beside the program file.
    options.programFile = m_Text4 ? m_Text4->text() : QString();
    options.homeFolder = QDir::homePath();
    return options;
}

void RunWiring::Command8_Click()
{
    const QString text = m_view.text();
    if (!m_driver->isRunning()) {
        m_driver->setProgramFile(m_Text4 ? m_Text4->text() : QString(), QDir::homePath());
        if (m_servos)
            m_driver->setServoTable(*m_servos);
        // What the checks find of the text run shows beside the window while it runs; the run
        // starts all the same.
        if (m_findings) {
            const checks::CheckOptions options = m_findings->currentOptions();
            m_findings->showRun(text, checks::checkProgram(text, options));
        }
    }
    if (!m_driver->isRunning() && !m_settingsFile.isEmpty())
        m_driver->setSoundLatency(storage::readSoundLatency(m_settingsFile));
    // A program with pin lines reads its inputs from « Broches », shown for it; the others
    // read none and open nothing.
    if (!m_driver->isRunning()) {
        const editor::PinPlan plan = runner::buildRunTables(text).RunPins;
        m_driver->setPinSource(plan.usesPins() ? &showPins(&plan) : nullptr);
    }
    m_driver->run(text);
}

PinsWindow& RunWiring::showPins(const editor::PinPlan* plan)
{
    if (!m_pins) {
        m_pins = new PinsWindow(m_window);
        connect(m_driver, &runner::RunDriver::outputRequested, m_pins, &PinsWindow::setOutput);
    }
    if (plan)
        m_pins->setPlan(*plan);
    m_pins->showBeside();
    return *m_pins;
}

void RunWiring::Command9_Click()
{
    m_driver->stop();
}

void RunWiring::Delay(int tm, std::function<void()> then)
{
    auto* timer = new runner::DelayTimer(this);
    connect(timer, &runner::DelayTimer::done, this, [timer, then = std::move(then)] {
        timer->deleteLater();
        if (then)
            then();
    });
    timer->start(tm);
}

bool RunWiring::delayExec() const
{
    return m_Check2->isChecked();
}

QString RunWiring::pauseText() const
{
    return m_Text3->text();
}

bool RunWiring::startBeep() const
{
    return m_Check3->isChecked();
}

void RunWiring::showMessage(const QString& text)
{
    // The line the message is about shows selected under the box, painted.
    m_painter->catchUp();
    // Modal, one OK button, no icon; the run holds until it is closed, then ends.
    QMessageBox* box =
        openMessageBox(m_window, runner::kMessageTitle, text, QStringLiteral("runError"));
    connect(box, &QMessageBox::finished, m_driver, &runner::RunDriver::acknowledgeMessage);
}

} // namespace movaldo::app
