// SPDX-License-Identifier: GPL-3.0-or-later
// The log of the frames that reached the simulated cards, as the card window lists it and
// saves it: time since the last RUN (or, before any, since the first frame logged), the four
// bytes, and what the frame did; RUN's start and its SON lines among them.
#pragma once

#include "card/cardbank.h"
#include "common/servonames.h"

#include <deque>
#include <optional>
#include <QString>
#include <vector>

namespace movaldo::card {

struct LogRow {
    Time sinceFirst{0}; // from the last RUN, or the first frame logged since the log was
                        // opened or cleared
    std::array<std::uint8_t, 4> bytes{};
    FrameEffect effect = FrameEffect::Applied;
    // A gap instead of a frame: this many frames arrived while the log was paused, the
    // first of them at `sinceFirst`.
    qsizetype missed = 0;
    bool runStart = false; // a mark instead of a frame: RUN, where the times start again
    // A SON line of the run instead of a frame: the file it names, empty when it stops the
    // sound.
    std::optional<QString> sound = std::nullopt;
};

class FrameLog {
public:
    // Adds the frame unless the log is paused (then only counts it); true when it was added.
    bool append(const ReceivedFrame& frame);
    void clear();
    // RUN at `at`: a mark row, and the times of the frames after it count from there, as
    // movaldo-run --simulate counts them. Paused, the mark is held until the log resumes.
    void markRun(Time at);
    // A SON line ran at `at`: a row with the file it names (empty: the sound stops). Paused,
    // the row is held until the log resumes, as RUN's marks are.
    void markSound(Time at, const QString& fileName);
    // Drops the oldest rows so that at most `count` remain; how many went.
    qsizetype trimTo(qsizetype count);

    // Resuming adds the rows held during the pause: a gap row for the frames that came, and
    // RUN's marks where RUN was pressed meanwhile; how many rows it added.
    qsizetype setPaused(bool paused);
    // The rows that resuming would add.
    qsizetype heldRows() const { return qsizetype(m_held.size()) + (m_missed > 0 ? 1 : 0); }
    // The frames that came since the log was paused.
    qsizetype missed() const { return m_missed; }
    bool paused() const { return m_paused; }
    const std::deque<LogRow>& rows() const { return m_rows; }

private:
    std::deque<LogRow> m_rows;
    std::optional<Time> m_first;
    bool m_paused = false;
    qsizetype m_missed = 0;
    Time m_missedFrom{0};
    std::vector<LogRow> m_held; // gaps and RUN marks of the pause so far
};

// "16,7": milliseconds with one decimal, as the log shows them.
QString timeText(Time sinceFirst);
// "255, 2, 5, 200".
QString bytesText(const std::array<std::uint8_t, 4>& bytes);
// "carte 2, servo 5 → 200", "carte 2, servo 5 → désactivé", "carte 9 : aucune carte".
QString frameText(const std::array<std::uint8_t, 4>& bytes, FrameEffect effect);
// The row's text: frameText(), for a gap "pause : 3 trames non enregistrées", for RUN's
// mark "RUN : les temps repartent de 0", for a SON "SON : porte.wav" or "SON : arrêt du son".
QString rowText(const LogRow& row);
// "mâchoire → 200" for a frame that reached a named servo; otherwise empty.
QString nameText(const LogRow& row, const common::ServoTable& names);
// rowText(), a named servo told by its name, then its card and number: "mâchoire (0·5) → 200".
QString rowText(const LogRow& row, const common::ServoTable& names);

// The log as CSV for a spreadsheet set to French: ";" between fields, a decimal comma,
// a header line, CR LF line ends, UTF-8 with a byte-order mark so that "→" and the accents
// read right. With names set, a last column "nom" holds nameText().
QByteArray csvText(const FrameLog& log, const common::ServoTable& names = {});

} // namespace movaldo::card
