// SPDX-License-Identifier: GPL-3.0-or-later
// The start beep: a 200 Hz tone of 100 ms played through Qt Multimedia, and a silent 100 ms
// where no audio output exists. finished() comes once the tone has ended; never an error.
#pragma once

#include "runner/beepoutput.h"

#include <optional>
#include <QAudioDevice>
#include <QBuffer>
#include <QObject>
#include <QTimer>

class QAudioSink;

namespace movaldo::beep {

class Beeper : public QObject {
    Q_OBJECT
public:
    static constexpr int kFrequencyHz = runner::kBeepFrequencyHz;
    static constexpr int kDurationMs = runner::kBeepDurationMs;

    explicit Beeper(QObject* parent = nullptr);
    ~Beeper() override;

    // The output to play on; a null device gives the silent beep. Unset, the system's
    // default output is looked up at each beep (it may come and go).
    void setDevice(const QAudioDevice& device) { m_device = device; }

    // Beep(200, 100). A beep under way is cut and restarted.
    void play();
    bool isPlaying() const { return m_playing; }
    // Whether the last beep reached an audio output (false: it was the silent one).
    bool lastWasAudible() const { return m_audible; }

Q_SIGNALS:
    void finished();

private:
    void startSound(const QAudioDevice& device);
    void soundEnded();
    void stopSound();
    void finishIfDone();

    std::optional<QAudioDevice> m_device;
    QAudioSink* m_sink = nullptr;
    QBuffer m_buffer;
    QTimer m_length;   // the beep never ends before its 100 ms
    QTimer m_watchdog; // nor hangs on an output that stops playing
    QTimer m_drain;    // until the output has played every sample
    bool m_playing = false;
    bool m_soundDone = true;
    bool m_audible = false;
};

} // namespace movaldo::beep
