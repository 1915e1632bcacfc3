// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: random writes to the simulated card at random times, read back at random
// times. The frames, their arrival times and the servos equal a plain reading of the whole
// byte stream, each byte timed on its own at 2400 baud; no frame comes before the time the
// card says the next one is due; the waiting bytes, the busy time, the load and the log agree.
#include "card/framelog.h"
#include "card/lineload.h"
#include "card/simulatedcard.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <QStringList>
#include <vector>

namespace {

using namespace movaldo::card;

[[noreturn]] void fail(const char* what, long long detail = 0)
{
    std::fprintf(stderr, "invariant broken: %s (%lld)\n", what, detail);
    std::abort();
}

void check(bool condition, const char* what, long long detail = 0)
{
    if (!condition)
        fail(what, detail);
}

struct Timed {
    std::uint8_t value = 0;
    Time arrival{0};
    bool startsRun = false; // the line was idle when it was written
};

// Each byte on its own, in units of 1/240 ns so that a byte lasts exactly 10^9 of them: it
// starts when it is written or when the one before it has gone, whichever is later. The line
// counts as idle from the nanosecond the last stop bit ends in.
class ReferenceLine {
public:
    void write(std::uint8_t value, Time at)
    {
        const std::int64_t written = at.count() * 240;
        const bool idle = m_timed.empty() || written >= m_end / 240 * 240;
        m_end = (idle ? written : m_end) + 1'000'000'000;
        m_timed.push_back({value, Time(m_end / 240), idle});
    }
    const std::vector<Timed>& timed() const { return m_timed; }

private:
    std::vector<Timed> m_timed;
    std::int64_t m_end = 0; // of the last byte, 1/240 ns
};

// The bytes' busy time up to `now`, run by run, each run's length cut to whole nanoseconds.
Time referenceBusy(const std::vector<Timed>& timed, Time now)
{
    Time busy{0};
    std::size_t i = 0;
    while (i < timed.size()) {
        std::size_t end = i + 1;
        while (end < timed.size() && !timed[end].startsRun)
            ++end;
        const std::int64_t bytes = std::int64_t(end - i);
        const Time start = timed[i].arrival - lineTime(1);
        const Time length = lineTime(bytes);
        busy += std::clamp(now - start, Time(0), length);
        i = end;
    }
    return busy;
}

// The frames of the whole stream by position: a frame is a 255 and the three bytes after it,
// unless one of the next two is 255 again, which starts the frame over from there.
struct ReferenceFrame {
    ReceivedFrame frame;
    std::size_t last = 0; // index of its last byte in the stream
};

std::vector<ReferenceFrame> referenceFrames(const std::vector<Timed>& timed)
{
    std::vector<ReferenceFrame> frames;
    std::size_t i = 0;
    while (i < timed.size()) {
        if (timed[i].value != 255) {
            ++i;
            continue;
        }
        if (i + 3 >= timed.size())
            break;
        if (timed[i + 1].value == 255) {
            i += 1;
            continue;
        }
        if (timed[i + 2].value == 255) {
            i += 2;
            continue;
        }
        ReceivedFrame f;
        f.bytes = {255, timed[i + 1].value, timed[i + 2].value, timed[i + 3].value};
        f.arrival = timed[i + 3].arrival;
        f.effect = f.card() > 7    ? FrameEffect::NoSuchCard
                   : f.servo() > 7 ? FrameEffect::NoSuchServo
                                   : FrameEffect::Applied;
        frames.push_back({f, i + 3});
        i += 4;
    }
    return frames;
}

bool sameFrame(const ReceivedFrame& a, const ReceivedFrame& b)
{
    return a.bytes == b.bytes && a.arrival == b.arrival && a.effect == b.effect;
}

class Reader {
public:
    Reader(const std::uint8_t* bytes, std::size_t size) : m_bytes(bytes), m_size(size) {}
    bool atEnd() const { return m_at >= m_size; }
    std::uint8_t next() { return m_at < m_size ? m_bytes[m_at++] : 0; }

private:
    const std::uint8_t* m_bytes;
    std::size_t m_size;
    std::size_t m_at = 0;
};

} // namespace

// Layout: operations, each one byte, bits 1..0 saying which:
// 0: write (bits 7..2) + 1 bytes, the bytes that follow;
// 1: time moves on, bits 4..2: by the next 2 bytes in µs, by the next byte in ns, to the next
//    arrival, 1 ns before it, to the next frame due, to the idle line, 1 ns before it, by the
//    next byte in tens of ms;
// 2: the card reads what has reached it;
// 3: the log: bit 2 pauses or resumes it, bit 3 trims it to (bits 7..4) rows, or marks a RUN
//    when they are all 1.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SimulatedCard card;
    FrameLog log;
    LineLoad load;
    ReferenceLine line;
    struct Due {
        Time at;
        std::size_t read;    // frames read by then
        std::size_t written; // bytes written by then
    };
    std::vector<Due> dues;
    std::vector<ReceivedFrame> seen;
    qsizetype logged = 0;
    Time now{0};
    Time lastRead{-1};

    // What holds whatever happened so far.
    auto checkNow = [&] {
        const std::vector<Timed>& timed = line.timed();
        std::int64_t waiting = 0;
        for (const Timed& t : timed)
            waiting += t.arrival > now;
        check(card.line().bytesWaiting(now) == waiting, "bytes waiting", waiting);
        check(card.line().busyTime(now) == referenceBusy(timed, now), "busy time",
              referenceBusy(timed, now).count());
        load.sample(now, card.line().busyTime(now));
        check(load.share() >= 0 && load.share() <= 1, "load share");

        // The frames not read yet: none may complete before the card says one is due (checked
        // at the end, against the whole stream), and a line that still holds bytes is due
        // while they last.
        const Time due = card.nextFrameDue();
        dues.push_back({due, seen.size(), line.timed().size()});
        if (card.line().nextArrival() == Time::max())
            check(due == Time::max(), "due with nothing on the line");
        else
            check(due <= card.line().idleAt(), "due after the line falls idle");
        check(card.line().idleAt() == (timed.empty() ? Time(0) : timed.back().arrival),
              "idle time");
    };

    Reader in(data, size);
    while (!in.atEnd()) {
        const std::uint8_t op = in.next();
        switch (op & 3) {
        case 0: {
            QByteArray bytes;
            for (int i = 0; i < (op >> 2) + 1 && !in.atEnd(); ++i)
                bytes.append(char(in.next()));
            card.write(bytes, now);
            for (const char b : bytes)
                line.write(std::uint8_t(b), now);
            break;
        }
        case 1: {
            Time to = now;
            switch ((op >> 2) & 7) {
            case 0: {
                const int high = in.next();
                to += std::chrono::microseconds(high << 8 | in.next());
                break;
            }
            case 1:
                to += Time(in.next());
                break;
            case 2:
                to = card.line().nextArrival();
                break;
            case 3:
                to = card.line().nextArrival() - Time(1);
                break;
            case 4:
                to = card.nextFrameDue();
                break;
            case 5:
                to = card.line().idleAt();
                break;
            case 6:
                to = card.line().idleAt() - Time(1);
                break;
            case 7:
                to += std::chrono::milliseconds(10 * in.next());
                break;
            }
            if (to != Time::max() && to != Time::max() - Time(1))
                now = std::max(now, to); // the clock never goes back
            break;
        }
        case 2:
            for (const ReceivedFrame& f : card.advance(now)) {
                check(f.arrival <= now && f.arrival > lastRead, "a frame read once, in time",
                      f.arrival.count());
                seen.push_back(f);
                logged += log.append(f);
            }
            lastRead = now;
            break;
        case 3:
            if (op & 4)
                logged += log.setPaused(!log.paused());
            if ((op & 8) && (op >> 4) == 15) {
                // RUN, as the card window marks it: what came before is logged first.
                for (const ReceivedFrame& f : card.advance(now)) {
                    seen.push_back(f);
                    logged += log.append(f);
                }
                lastRead = now;
                logged += !log.paused();
                log.markRun(now);
            } else if (op & 8) {
                logged -= log.trimTo(op >> 4);
            }
            break;
        }
        checkNow();
    }

    // Everything on the line reaches the cards in the end.
    for (const ReceivedFrame& f : card.advance(Time::max() - Time(1)))
        seen.push_back(f);
    const std::vector<ReferenceFrame> reference = referenceFrames(line.timed());
    check(seen.size() == reference.size(), "frame count", qsizetype(reference.size()));
    for (std::size_t i = 0; i < reference.size(); ++i)
        check(sameFrame(seen[i], reference[i].frame), "frame", qsizetype(i));
    for (const Due& due : dues) {
        // Only the bytes on the line by then tell when the next frame is due.
        if (due.read < reference.size() && reference[due.read].last < due.written)
            check(reference[due.read].frame.arrival >= due.at, "a frame before it is due",
                  due.at.count() - reference[due.read].frame.arrival.count());
    }

    std::array<std::array<ServoState, kServos>, kCards> servos{};
    for (const ReferenceFrame& r : reference) {
        const ReceivedFrame& f = r.frame;
        if (f.effect != FrameEffect::Applied)
            continue;
        ServoState& s = servos[f.card()][f.servo()];
        s.on = f.position() != 0;
        if (s.on)
            s.position = f.position();
    }
    for (int c = 0; c < kCards; ++c) {
        for (int s = 0; s < kServos; ++s) {
            check(card.cards().servo(c, s).on == servos[c][s].on &&
                      card.cards().servo(c, s).position == servos[c][s].position,
                  "servo", c * 8 + s);
        }
    }

    // The log: its rows in time, one CSV line each with six fields.
    check(qsizetype(log.rows().size()) == logged, "log rows", logged);
    Time previous{0};
    for (const LogRow& row : log.rows()) {
        if (row.runStart)
            previous = Time(0);
        check(row.sinceFirst >= previous, "log time order", row.sinceFirst.count());
        previous = row.sinceFirst;
        check(!rowText(row).isEmpty() && !timeText(row.sinceFirst).isEmpty(), "log texts");
    }
    const QStringList csv = QString::fromUtf8(csvText(log)).split(QStringLiteral("\r\n"));
    check(csv.size() == logged + 2 && csv.last().isEmpty(), "CSV lines", csv.size());
    for (qsizetype i = 0; i + 1 < csv.size(); ++i)
        check(csv[i].count(u';') == 5, "CSV fields", i);
    return 0;
}
