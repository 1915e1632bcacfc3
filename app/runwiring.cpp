// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/runwiring.h"

#include "app/diagnosticslist.h"
#include "app/mainwindow.h"
#include "app/messagebox.h"
#include "app/programview.h"
#include "checks/programchecks.h"
#include "common/colours.h"
#include "panel/lamp.h"
#include "runner/delaytimer.h"
#include "runner/runmessages.h"
#include "runner/runtables.h"
#include "ui_form1.h"

#include <QMessageBox>

namespace movaldo::app {

RunWiring::RunWiring(MainWindow& window, QObject* parent)
    : QObject(parent), m_window(window), m_driver(new runner::RunDriver(*this, this)),
      m_checkWindow(new DiagnosticsWindow(QStringLiteral("Vérification du programme"), &window))
{
    Ui::Form1& ui = m_window.ui();
    connect(&m_checkWindow->list(), &DiagnosticsList::lineChosen, this, [this](int line) {
        const runner::RunTables tables = runner::buildRunTables(m_window.programView().text());
        if (line >= 1 && line <= tables.RunLineCount)
            m_window.programView().setSelection(tables.selectionStart(line - 1),
                                                tables.selectionLength(line - 1));
    });
    connect(ui.Command8, &QPushButton::clicked, this, &RunWiring::Command8_Click);
    connect(ui.Command9, &QPushButton::clicked, this, &RunWiring::Command9_Click);
    // The running line is shown by a selection alone: the editor's line selection does not
    // run, so the insertion point stays where the user put it.
    connect(m_driver, &runner::RunDriver::selectRequested, this,
            [this](qsizetype start, qsizetype length) {
                m_window.programView().setSelection(start, length);
            });
    connect(m_driver, &runner::RunDriver::frameRequested, this,
            [this](int card, int servo, int position) {
                m_window.PutPositionServo(card, servo, position);
            });
    connect(m_driver, &runner::RunDriver::messageRequested, this, &RunWiring::showMessage);
    connect(m_driver, &runner::RunDriver::lampChanged, this, [this](bool green) {
        panel::setBackground(m_window.ui().Label5, green ? common::kGreen : common::kRed);
    });
}

void RunWiring::Command8_Click()
{
    const QString text = m_window.programView().text();
    if (!m_driver->isRunning()) {
        // What the checks find shows beside the window; the run starts all the same.
        checks::CheckOptions options;
        options.startBeep = startBeep();
        options.delayExec = delayExec();
        options.pauseText = pauseText();
        const std::vector<checks::Diagnostic> found = checks::checkProgram(text, options);
        m_checkWindow->showDiagnostics(
            checks::hasWarnings(found) ? found : std::vector<checks::Diagnostic>());
    }
    m_driver->run(text);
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
    return m_window.ui().Check2->isChecked();
}

QString RunWiring::pauseText() const
{
    return m_window.ui().Text3->text();
}

bool RunWiring::startBeep() const
{
    return m_window.ui().Check3->isChecked();
}

void RunWiring::showMessage(const QString& text)
{
    // Modal, one OK button, no icon; the run holds until it is closed, then ends.
    QMessageBox* box =
        openMessageBox(&m_window, runner::kMessageTitle, text, QStringLiteral("runError"));
    connect(box, &QMessageBox::finished, m_driver, &runner::RunDriver::acknowledgeMessage);
}

} // namespace movaldo::app
