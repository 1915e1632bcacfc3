// SPDX-License-Identifier: GPL-3.0-or-later
#include "beep/beeper.h"

#include "beep/tone.h"

#include <QAudioSink>
#include <QMediaDevices>

namespace movaldo::beep {

namespace {

// Time given to an output to play the tone before the beep is taken as ended anyway.
constexpr int kWatchdogMs = 1000;
// How often an output that has all the samples is asked whether it has played them.
constexpr int kDrainPollMs = 5;

QAudioFormat toneFormat(const QAudioDevice& device)
{
    QAudioFormat format;
    format.setSampleRate(device.preferredFormat().sampleRate());
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (format.sampleRate() > 0 && device.isFormatSupported(format))
        return format;
    return device.preferredFormat();
}

} // namespace

Beeper::Beeper(QObject* parent) : QObject(parent)
{
    m_length.setSingleShot(true);
    m_length.setTimerType(Qt::PreciseTimer);
    m_watchdog.setSingleShot(true);
    connect(&m_length, &QTimer::timeout, this, &Beeper::finishIfDone);
    connect(&m_watchdog, &QTimer::timeout, this, &Beeper::soundEnded);
    m_drain.setInterval(kDrainPollMs);
    connect(&m_drain, &QTimer::timeout, this, [this] {
        if (m_sink && m_sink->processedUSecs() >= qint64(kDurationMs) * 1000)
            soundEnded();
    });
}

Beeper::~Beeper()
{
    stopSound();
}

void Beeper::play()
{
    stopSound();
    m_playing = true;
    m_soundDone = true;
    m_audible = false;
    m_length.start(kDurationMs);
    const QAudioDevice device = m_device ? *m_device : QMediaDevices::defaultAudioOutput();
    if (!device.isNull())
        startSound(device);
}

void Beeper::startSound(const QAudioDevice& device)
{
    const QAudioFormat format = toneFormat(device);
    const QByteArray samples = toneSamples(format, kFrequencyHz, kDurationMs);
    if (samples.isEmpty())
        return;
    m_buffer.close();
    m_buffer.setData(samples);
    m_buffer.open(QIODevice::ReadOnly);
    m_sink = new QAudioSink(device, format, this);
    connect(m_sink, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        // Idle: every sample has been handed to the output, which may still be playing
        // them (stopping the sink now would cut the tone). Stopped: it gave up.
        if (state == QAudio::IdleState)
            m_drain.start();
        else if (state == QAudio::StoppedState)
            soundEnded();
    });
    m_soundDone = false;
    m_sink->start(&m_buffer);
    // The sink may already have given up, inside start() itself.
    if (!m_sink || m_sink->error() != QAudio::NoError) {
        stopSound(); // silent beep: the 100 ms still pass
        return;
    }
    m_audible = true;
    m_watchdog.start(kWatchdogMs);
}

void Beeper::soundEnded()
{
    if (m_soundDone)
        return;
    m_soundDone = true;
    m_watchdog.stop();
    m_drain.stop();
    if (m_sink) {
        // Deleted later: this may run inside the sink's own signal.
        QAudioSink* sink = m_sink;
        m_sink = nullptr;
        sink->disconnect(this);
        sink->stop();
        sink->deleteLater();
    }
    finishIfDone();
}

void Beeper::stopSound()
{
    m_watchdog.stop();
    m_drain.stop();
    if (m_sink) {
        m_sink->disconnect(this);
        m_sink->stop();
        delete m_sink;
        m_sink = nullptr;
    }
    m_soundDone = true;
}

void Beeper::finishIfDone()
{
    if (!m_playing || !m_soundDone || m_length.isActive())
        return;
    m_playing = false;
    Q_EMIT finished();
}

} // namespace movaldo::beep
