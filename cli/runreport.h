// SPDX-License-Identifier: GPL-3.0-or-later
// What movaldo-run tells about the frames: the line it prints for each one, how long it
// waits at the end for the queued ones to leave, and what it says about those that did not.
#pragma once

#include <deque>
#include <QString>

namespace movaldo::cli {

// "    12,5 ms  255, 2, 5, 200": the time in ms, then the frame's four bytes.
QString frameLine(double milliseconds, int card, int servo, int position);
// How many characters of a servo's name a frame line shows; a longer one ends in "…" (its
// whole text stays in the settings file and the dialog).
inline constexpr qsizetype kShownNameLength = 40;
QString shortServoName(const QString& name);
// frameLine() followed by the servo's name, shortened and escaped for the terminal, when it
// has one: "    12,5 ms  255, 0, 5, 200  mâchoire".
QString namedFrameLine(const QString& frameLine, const QString& name);
// "  1016,7 ms  # son : porte.wav": something that happened among the frames, on a line that no
// reader of frame lines takes for a frame.
QString eventLine(double milliseconds, const QString& text);
// What a SON line does, its file's name as it is written there and escaped for the terminal:
// "son : porte.wav", or "son arrêté" for SON alone.
QString soundEventText(const QString& fileName);

// An output pin's change among the frames: "GP2 = 0".
QString outputEventText(int pin, int level);

// At the end of a run, the wait for the bytes still queued for the line: their line time at
// 2400 baud (240 bytes a second), and a second more.
qint64 drainLimitMs(qint64 bytesWaiting);

// The frames printed last, as printed, to name those that never left.
class RecentFrames {
public:
    // More than the send buffer of a port can hold before it is taken for stuck.
    static constexpr qsizetype kKept = 2048;
    void add(const QString& line);
    const std::deque<QString>& lines() const { return m_lines; }

private:
    std::deque<QString> m_lines;
};

// What a run on a port says once its queue is empty: the frames handed to `device`, and
// that no port tells whether they were read ("4515 trames remises au port /dev/ttyUSB0 ; …").
QString handedMessage(qint64 frames, const QString& device);

// The frames whose bytes were still queued when the run ended: how many, and the first
// of them as printed ("Erreur : 3 trames n'ont pas atteint la ligne …").
QString undeliveredMessage(qint64 bytesWaiting, const RecentFrames& printed);

} // namespace movaldo::cli
