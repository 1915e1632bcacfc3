// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cardwindowlauncher.h"

#include "app/cardwindow.h"
#include "app/helperplace.h"
#include "link/simulatedline.h"
#include "panel/servopanel.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QTimer>

namespace movaldo::app {

CardWindowLauncher::CardWindowLauncher(link::Line& line, const QString& settingsFile,
                                       QWidget* owner, QLabel* portLabel, QComboBox* cardList,
                                       const panel::ServoPanel& panel)
    : QObject(owner), m_line(line), m_settingsFile(settingsFile), m_owner(owner),
      m_portLabel(portLabel), m_panel(panel)
{
    m_portLabel->installEventFilter(this);
    m_owner->installEventFilter(this);
    // Connected after the main window's own handling: the port label has its new text.
    connect(&m_line, &link::Line::statusChanged, this, &CardWindowLauncher::onLineStatus);
    connect(cardList, &QComboBox::activated, this, &CardWindowLauncher::onCardChosen);
    connect(cardList, &QComboBox::currentIndexChanged, this, &CardWindowLauncher::onCardChosen);
    onLineStatus();
}

void CardWindowLauncher::showWindow()
{
    link::SimulatedLine* simulation = m_line.simulation();
    if (!simulation || !m_line.isSimulated() || !m_line.isOpen())
        return;
    // Beside the main window, so not before it has its place.
    if (!m_owner->isVisible()) {
        m_showWithOwner = true;
        return;
    }
    m_showWithOwner = false;
    if (!m_window) {
        m_window = new CardWindow(*simulation, m_settingsFile, m_owner);
        m_window->setHighlightedCard(m_panel.CurrentCard);
        m_window->setServoNames(m_names);
    }
    // Beside the main window's final frame, once the window manager has put it in place. At
    // start-up the main window, not yet touched, may first move aside to make room.
    const bool startUp = !m_shownOnce;
    m_shownOnce = true;
    whenPlacedByWindowManager(*m_owner, m_window, [this, startUp, window = m_window] {
        if (startUp && !window->hasKeptPlace())
            makeRoomBeside(*m_owner, *window, CardWindow::kMinimumSize, kFindingsRoom);
        window->show();
        window->raise();
    });
}

void CardWindowLauncher::onLineStatus()
{
    const bool simulated = m_line.isSimulated() && m_line.isOpen();
    if (simulated) {
        m_portLabel->setCursor(Qt::PointingHandCursor);
        const QString hint = QStringLiteral("\nUn clic ici montre la carte simulée.");
        if (!m_portLabel->toolTip().endsWith(hint))
            m_portLabel->setToolTip(m_portLabel->toolTip() + hint);
        // Opened when the card becomes the line, not at every status of the same line.
        if (!m_wasSimulated)
            showWindow();
    } else {
        m_portLabel->unsetCursor();
        m_showWithOwner = false;
        if (m_window)
            m_window->hide();
    }
    m_wasSimulated = simulated;
}

void CardWindowLauncher::setServoNames(const common::ServoTable& names)
{
    m_names = names;
    if (m_window)
        m_window->setServoNames(names);
}

void CardWindowLauncher::onCardChosen()
{
    if (m_window)
        m_window->setHighlightedCard(m_panel.CurrentCard);
}

bool CardWindowLauncher::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_portLabel && event->type() == QEvent::MouseButtonRelease)
        showWindow();
    else if (watched == m_owner && event->type() == QEvent::Paint && m_showWithOwner) {
        // Built once the main window has painted its first frame, so that it is not kept
        // waiting for a second window at start-up.
        m_showWithOwner = false;
        QTimer::singleShot(0, this, [this] {
            if (!m_window || !m_window->isVisible())
                showWindow();
        });
    }
    return QObject::eventFilter(watched, event);
}

} // namespace movaldo::app
