// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI faders and knobs driving the servos: the map of the settings file, learning a servo's
// control from its status label's menu, and each control change sent through the panel at
// the pace the line takes. The MIDI system is opened when first asked for, never at start-up.
#pragma once

#include "midi/midimap.h"
#include "midi/midirouter.h"

#include <functional>
#include <map>
#include <memory>
#include <QObject>
#include <QString>
#include <QTimer>

class QLabel;
class QWidget;

namespace movaldo::link {
class Line;
}
namespace movaldo::midi {
class MidiSource;
}
namespace movaldo::panel {
class ServoPanel;
}

namespace movaldo::app {

class ServoProfiles;
class SettingsFile;

class MidiWiring : public QObject {
    Q_OBJECT
public:
    using SourceFactory = std::function<std::unique_ptr<midi::MidiSource>()>;

    MidiWiring(QWidget* window, QLabel* LMess, panel::ServoPanel& panel, ServoProfiles& profiles,
               SettingsFile& settings, link::Line& line, QObject* parent = nullptr);
    ~MidiWiring() override;

    // Where the control changes come from; the ALSA sequencer unless a test gives its own.
    // Taken when the source is first opened.
    void setSourceFactory(SourceFactory factory) { m_factory = std::move(factory); }
    // Some time after start-up, when the settings map any control: listens without a word,
    // so that mapped faders work without being learnt again.
    void listenLater();

    // « Apprendre la commande MIDI »: the next control moved drives this servo of the card
    // shown. Says so plainly when there is no MIDI system.
    void learn(int servo);
    // « Oublier la commande MIDI »: the servo of the card shown is driven by no control, and
    // learns no more.
    void forget(int servo);
    // Whether the servo of the card shown has a control or is learning one.
    bool hasControl(int servo);

    const midi::MidiMap& map() const { return m_map; }
    const QStringList& faults() const { return m_faults; }
    bool isLearning() const { return m_router.learning().has_value(); }

private:
    bool listen();
    void readMap();
    void controlChanged(int channel, int controller, int value);
    void learnt(const midi::MidiLearned& learned);
    // The latest position of each moved servo, sent while the line has room.
    void flush();

    QWidget* m_window = nullptr;
    QLabel* m_LMess = nullptr;
    panel::ServoPanel& m_panel;
    ServoProfiles& m_profiles;
    SettingsFile& m_settings;
    link::Line& m_line;
    SourceFactory m_factory;
    std::unique_ptr<midi::MidiSource> m_source;
    midi::MidiMap m_map;
    QStringList m_faults;
    bool m_mapRead = false;
    midi::MidiRouter m_router;
    std::map<std::pair<int, int>, int> m_pending;
    QTimer m_paceTimer;
};

} // namespace movaldo::app
