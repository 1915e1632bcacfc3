// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM, SIGHUP and SIGINT brought onto the event loop (through a socket pair that the
// handler writes one byte to, all it may safely do), so that the window can keep unsaved work
// as Quit does before the program ends.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace movaldo::app {

class EndSignals : public QObject {
    Q_OBJECT
public:
    // Catches the signals for as long as it lives; one process holds at most one.
    explicit EndSignals(QObject* parent = nullptr);
    ~EndSignals() override;
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

Q_SIGNALS:
    // Once: a second signal ends the program at once, as if nothing caught it.
    void received(int signal);

private:
    void onReadable();

    int m_read = -1;
    int m_write = -1;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace movaldo::app
