// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/switchingline.h"

namespace movaldo::link {

// Puts a serial port and a simulated card behind one Line. open() picks the part by device name,
// active() leads the other calls to it, and the status signals of both parts go through
// onPartStatus(), which relays those of the active part only.
SwitchingLine::SwitchingLine(QObject* parent) : Line(parent)
{
    connectParts();
}

SwitchingLine::SwitchingLine(const card::Clock& clock, QObject* parent)
    : Line(parent), m_simulation(clock)
{
    connectParts();
}

void SwitchingLine::connectParts()
{
    connect(&m_port, &Line::statusChanged, this, &SwitchingLine::onPartStatus);
    connect(&m_simulation, &Line::statusChanged, this, &SwitchingLine::onPartStatus);
}

bool SwitchingLine::open(const QString& device)
{
    const bool simulated = device == kSimulationDevice;
    // The part left goes quiet first, so that only the part in use reports.
    if (simulated != m_simulated) {
        // m_simulated still names the old part here, so its closing is still relayed.
        active().close();
        m_simulated = simulated;
    }
    return active().open(device);
}

void SwitchingLine::close()
{
    active().close();
}

void SwitchingLine::onPartStatus()
{
    if (sender() == &active())
        Q_EMIT statusChanged();
}

const Line& SwitchingLine::active() const
{
    // The cast gives both branches the type Line, as neither class converts to the other.
    return m_simulated ? static_cast<const Line&>(m_simulation) : m_port;
}

Line& SwitchingLine::active()
{
    return m_simulated ? static_cast<Line&>(m_simulation) : m_port;
}

} // namespace movaldo::link
