// SPDX-License-Identifier: GPL-3.0-or-later
// What a run shows at each line (the running line's selection in Text1, the echo of its frame
// in LMess) is held from the end of a wait until the next wait has begun, then shown at once:
// in between, the run only writes its frames and arms its timer, so no widget work delays a
// frame or lengthens a wait. What is held is shown too when the run stops on a message or
// ends, and never later than about a screen refresh in a program that does not wait.
#pragma once

#include <array>
#include <functional>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace movaldo::runner {
class RunDriver;
}

namespace movaldo::app {

class RunningLinePainter : public QObject {
    Q_OBJECT
public:
    // Each part keeps only its last update: a later line replaces an earlier one.
    enum class Part { Line, Echo };

    explicit RunningLinePainter(runner::RunDriver& driver, QObject* parent = nullptr);

    // Makes `update` at once when no run goes on; during a run, once the run waits.
    void show(Part part, std::function<void()> update);
    // Makes what is held, now (before a message box, for one).
    void catchUp();
    // Something newer than the update held for `part` was shown directly (a frame from the
    // panel, for the echo): the held one must not cover it.
    void drop(Part part) { m_held[std::size_t(part)] = nullptr; }
    bool holds() const { return m_heldSince.isValid(); }

    // About the screen's refresh: nothing is held longer than this.
    static constexpr int kLongestHoldMs = 16;

private:
    void onFallback();

    std::array<std::function<void()>, 2> m_held;
    QTimer m_fallback; // for programs that never wait
    QElapsedTimer m_heldSince;
    bool m_running = false;
};

} // namespace movaldo::app
