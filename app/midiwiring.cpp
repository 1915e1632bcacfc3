// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/midiwiring.h"

#include "app/messagebox.h"
#include "app/servoprofiles.h"
#include "app/settingsfile.h"
#include "link/line.h"
#include "midi/alsamidisource.h"
#include "midi/midisettings.h"
#include "panel/servopanel.h"

#include <QDir>
#include <QLabel>

namespace movaldo::app {

namespace {

// Off the start-up path: the window shows first, the sequencer is opened afterwards.
constexpr int kListenLaterMs = 1000;
// A frame takes 16.7 ms at 2400 baud: more waiting than one frame and the next would only
// queue behind it, late; the servo's latest position waits for room instead.
constexpr qint64 kLineRoomBytes = 4;
// The 16.7 ms of a frame rounded up, so a frame's time has passed when flush looks at the line
// again.
constexpr int kFrameMs = 17;

} // namespace

MidiWiring::MidiWiring(QWidget* window, QLabel* LMess, panel::ServoPanel& panel,
                       ServoProfiles& profiles, SettingsFile& settings, link::Line& line,
                       QObject* parent)
    : QObject(parent), m_window(window), m_LMess(LMess), m_panel(panel), m_profiles(profiles),
      m_settings(settings), m_line(line),
      m_factory([] { return std::make_unique<midi::AlsaMidiSource>(); })
{
    // Single shot: flush starts it again only while positions remain, so nothing ticks when no
    // fader moves.
    m_paceTimer.setSingleShot(true);
    connect(&m_paceTimer, &QTimer::timeout, this, &MidiWiring::flush);
}

MidiWiring::~MidiWiring() = default;

void MidiWiring::listenLater()
{
    // With this object as context, the call is dropped if the object is destroyed before the delay
    // ends.
    QTimer::singleShot(kListenLaterMs, this, [this] {
        readMap();
        // The order matters: an empty map returns before listen() can open a source, and past this
        // line listen() has run, so m_source is set when its fault is read below.
        if (m_map.isEmpty() || listen())
            return;
        // The settings map faders that cannot be heard: said where the eye already looks,
        // without a box at start-up.
        m_LMess->setText(QStringLiteral("Pas de MIDI"));
        m_LMess->setToolTip(m_source->fault() +
                            QStringLiteral(" Les commandes de [midi] ne mènent aucun servo."));
    });
}

void MidiWiring::readMap()
{
    // The file is read once. Afterwards learnt and forget change the map in memory and the file
    // together.
    if (m_mapRead)
        return;
    m_mapRead = true;
    const midi::MidiMapRead read = midi::readMidiMap(m_settings.path());
    m_map = read.map;
    m_faults = read.faults;
    if (m_faults.isEmpty())
        return;
    // Said where the eye already looks, without stopping the user: such lines drive nothing.
    m_LMess->setText(QStringLiteral("Réglages MIDI"));
    m_LMess->setToolTip(QStringLiteral("Lignes de %1 qui ne comptent pas :\n")
                            .arg(QDir::toNativeSeparators(m_settings.path())) +
                        m_faults.join(u'\n'));
}

// A source that fails to open is kept: its fault can be shown, and the next call tries to open it
// again.
bool MidiWiring::listen()
{
    if (m_source && m_source->isOpen())
        return true;
    if (!m_source) {
        m_source = m_factory();
        // Connected only on creation; connecting at each attempt would handle every control change
        // several times.
        connect(m_source.get(), &midi::MidiSource::controlChanged, this,
                &MidiWiring::controlChanged);
    }
    return m_source->open();
}

void MidiWiring::learn(int servo)
{
    if (servo < 0 || servo >= panel::kServos)
        return;
    // Read before the prompt is shown, since reporting faulty lines writes to the same label.
    readMap();
    if (!listen()) {
        openMessageBox(m_window, QStringLiteral("MIDI"), m_source->fault(),
                       QStringLiteral("midiMessage"));
        return;
    }
    // The card is fixed now, so the prompt and the router name the same one.
    const int card = m_panel.CurrentCard;
    m_router.learn(card, servo);
    m_LMess->setText(QStringLiteral("Bougez la commande"));
    m_LMess->setToolTip(QStringLiteral("Bougez le potentiomètre ou le bouton MIDI qui mènera "
                                       "le servo %1 de la carte %2.")
                            .arg(servo)
                            .arg(card));
}

void MidiWiring::forget(int servo)
{
    const int card = m_panel.CurrentCard;
    // Learning under way for another servo or another card goes on.
    if (m_router.learning() == std::pair{card, servo})
        m_router.stopLearning();
    readMap();
    // With no control to remove, the settings file is left untouched.
    if (!m_map.control(card, servo))
        return;
    m_map.set(card, servo, std::nullopt);
    m_settings.check(midi::writeMidiControl(m_settings.path(), card, servo, std::nullopt));
}

bool MidiWiring::hasControl(int servo)
{
    readMap();
    const int card = m_panel.CurrentCard;
    return m_router.learning() == std::pair{card, servo} || m_map.control(card, servo);
}

void MidiWiring::controlChanged(int channel, int controller, int value)
{
    const midi::MidiAction action =
        m_router.route(m_map, m_profiles.table(), {channel, controller, value});
    if (const auto* learned = std::get_if<midi::MidiLearned>(&action)) {
        learnt(*learned);
    } else if (const auto* move = std::get_if<midi::MidiMove>(&action)) {
        // A newer position replaces the one still waiting for the same servo: if 10, 20 and 30
        // arrive while the line is busy, only 30 is sent.
        m_pending[{move->card, move->servo}] = move->position;
        flush();
    }
}

void MidiWiring::learnt(const midi::MidiLearned& learned)
{
    // The map changes before the file is written, so the control works at once.
    m_map.set(learned.card, learned.servo, learned.control);
    m_settings.check(
        midi::writeMidiControl(m_settings.path(), learned.card, learned.servo, learned.control));
    m_LMess->setText(QStringLiteral("MIDI appris"));
    // Channels count from 0 inside and from 1 on screen: channel 0 reads "Canal 1".
    m_LMess->setToolTip(QStringLiteral("Canal %1, commande %2 : servo %3 de la carte %4.")
                            .arg(learned.control.channel + 1)
                            .arg(learned.control.controller)
                            .arg(learned.servo)
                            .arg(learned.card));
}

void MidiWiring::flush()
{
    // The room is checked again before each move. Servos go in order of card, then servo number,
    // not in order of arrival.
    while (!m_pending.empty() && m_line.bytesWaiting() < kLineRoomBytes) {
        // Copied out, because the erase below destroys the map's entry.
        const auto [servo, position] = *m_pending.begin();
        m_pending.erase(m_pending.begin());
        m_panel.moveServo(servo.first, servo.second, position);
    }
    // A timer already running is left alone: restarting it at each control change would put the
    // next flush off for as long as a fader keeps moving.
    if (!m_pending.empty() && !m_paceTimer.isActive())
        m_paceTimer.start(kFrameMs);
}

} // namespace movaldo::app
