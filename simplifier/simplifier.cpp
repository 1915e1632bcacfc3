// SPDX-License-Identifier: GPL-3.0-or-later
// The simplifier: tracks read at every frame time of the line, then cut greedily into the
// longest RAMP lines and groups whose stepped frames stay within E, cheapest in words first.
#include "simplifier/simplifier.h"

#include "compiler/chainroutine.h"
#include "compiler/codegenerator.h"
#include "compiler/firmware.h"
#include "compiler/ramproutine.h"
#include "editor/rampline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

namespace movaldo::simplifier {

namespace {

// One frame time of the line: 50/3 ms.
constexpr double kSlotMs = double(editor::kRampFrameThirds) / 3.0;
// Longer lines would leave the chain; a long hold costs two words more a line instead.
constexpr int kMaxSteps = compiler::kChainMaxSteps;
// How many step counts past the longest one that fits are still tried: the steps' rounding
// sometimes lets a longer line fit where a shorter one did not.
constexpr int kPatience = 6;
// A lone servo's line may end this many steps short of the longest if the next line then
// reaches further.
constexpr int kLookAheadSteps = 2;

// The words the code generator writes, as a model of it (the tests hold it to the real count).
constexpr int kServoLineWords = 4;     // MOVLW, MOVWF, MOVLW, CALL
constexpr int kServoLineRampWords = 2; // and the ramp block's start, for a servo RAMP moves
constexpr int kPowerUpWords = 4;       // per servo RAMP moves
constexpr int kChainSetUpWords = 7;    // the table's address, the block, the GOTO, RETLW 0
constexpr int kChainLineWords = 2;     // RETLW 256 - n, RETLW p
constexpr int kGroupWords = 4;         // 65536 - n, CALL the group
constexpr int kMemberWords = 4;        // target, block, CALL the member

struct Servo {
    int card = 0;
    int servo = 0;
    int lo = editor::kRampMinPosition;
    int hi = editor::kRampMaxPosition;
    std::vector<int> at; // the track at each frame time, rounded and brought within lo..hi

    int value(qsizetype slot) const
    {
        return at[std::size_t(std::min(slot, qsizetype(at.size()) - 1))];
    }
};

// Servos (indices into the servo list) that one group moves, each to its target, in n steps.
struct Segment {
    std::vector<int> members;
    std::vector<int> targets;
    int steps = 1;
    qsizetype slots() const { return qsizetype(steps) * qsizetype(members.size()); }
};

struct Fit {
    std::vector<Segment> segments;
    int tolerance = 0; // the largest E a part of the fit needed
};

QString validate(const std::vector<Track>& tracks, const SimplifyOptions& options)
{
    if (tracks.empty())
        return QStringLiteral("aucune piste à simplifier");
    if (int(tracks.size()) > kMaxTracks)
        return QStringLiteral("%1 pistes : la puce mène %2 servos en rampe au plus")
            .arg(tracks.size())
            .arg(kMaxTracks);
    if (options.tolerance < 0 || options.tolerance > 255)
        return QStringLiteral("écart toléré %1 : il va de 0 à 255").arg(options.tolerance);
    if (options.wordBudget && *options.wordBudget < 0)
        return QStringLiteral("budget de %1 mots : il ne peut être négatif")
            .arg(*options.wordBudget);
    if (options.labelPrefix.isEmpty() ||
        !std::all_of(options.labelPrefix.begin(), options.labelPrefix.end(), [](QChar c) {
            return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                   (c >= u'0' && c <= u'9') || c == u'_';
        }))
        return QStringLiteral("préfixe d'étiquette « %1 » : lettres, chiffres et _ seulement")
            .arg(options.labelPrefix);
    std::set<int> seen;
    for (const Track& t : tracks) {
        if (t.card < 0 || t.card > 7 || t.servo < 0 || t.servo > 7)
            return QStringLiteral("carte %1, servo %2 : carte et servo vont de 0 à 7")
                .arg(t.card)
                .arg(t.servo);
        const QString which = QStringLiteral("carte %1, servo %2").arg(t.card).arg(t.servo);
        if (!seen.insert(t.card * 8 + t.servo).second)
            return QStringLiteral("%1 : deux pistes pour le même servo").arg(which);
        if (t.points.empty())
            return QStringLiteral("%1 : la piste est vide").arg(which);
        const auto badLimit = [](const std::optional<int>& v) {
            return v && (*v < editor::kRampMinPosition || *v > editor::kRampMaxPosition);
        };
        if (badLimit(t.min) || badLimit(t.max) || (t.min && t.max && *t.min > *t.max))
            return QStringLiteral("%1 : limites hors de 4 à 255 ou inversées").arg(which);
        for (std::size_t i = 0; i < t.points.size(); ++i) {
            const TrackPoint& p = t.points[i];
            if (!std::isfinite(p.ms))
                return QStringLiteral("%1 : temps illisible au point %2").arg(which).arg(i + 1);
            if (p.position < 0 || p.position > 255)
                return QStringLiteral("%1 : position %2 hors de 0 à 255 au point %3")
                    .arg(which)
                    .arg(p.position)
                    .arg(i + 1);
            if (i > 0 && p.ms < t.points[i - 1].ms)
                return QStringLiteral("%1 : le temps recule au point %2").arg(which).arg(i + 1);
        }
    }
    double first = std::numeric_limits<double>::max();
    double last = std::numeric_limits<double>::lowest();
    for (const Track& t : tracks) {
        first = std::min(first, t.points.front().ms);
        last = std::max(last, t.points.back().ms);
    }
    if (last - first > kMaxTrackMs)
        return QStringLiteral("pistes de plus d'une heure : elles ne tiendraient nulle part");
    return {};
}

// Every track read at the frame times from the earliest first sample to the latest last one.
std::vector<Servo> sample(const std::vector<Track>& tracks, double& first, double& last)
{
    first = std::numeric_limits<double>::max();
    last = std::numeric_limits<double>::lowest();
    for (const Track& t : tracks) {
        first = std::min(first, t.points.front().ms);
        last = std::max(last, t.points.back().ms);
    }
    const qsizetype slots = qsizetype(std::ceil((last - first) / kSlotMs - 1e-9)) + 1;
    std::vector<Servo> servos;
    for (const Track& t : tracks) {
        Servo s;
        s.card = t.card;
        s.servo = t.servo;
        s.lo = std::max(editor::kRampMinPosition, t.min.value_or(editor::kRampMinPosition));
        s.hi = std::min(editor::kRampMaxPosition, t.max.value_or(editor::kRampMaxPosition));
        s.at.resize(std::size_t(slots));
        std::size_t j = 0; // the last point at or before the frame time
        for (qsizetype m = 0; m < slots; ++m) {
            const double ms = first + double(m) * kSlotMs;
            while (j + 1 < t.points.size() && t.points[j + 1].ms <= ms)
                ++j;
            double v = t.points[j].position;
            if (ms < t.points[j].ms) {
                v = t.points.front().position;
            } else if (j + 1 < t.points.size()) {
                const TrackPoint& a = t.points[j];
                const TrackPoint& b = t.points[j + 1];
                v = a.position + (b.position - a.position) * (ms - a.ms) / (b.ms - a.ms);
            }
            s.at[std::size_t(m)] = std::clamp(int(std::lround(v)), s.lo, s.hi);
        }
        servos.push_back(std::move(s));
    }
    return servos;
}

// What the positions in force are held to over each step of a member: the track's lowest and
// highest value over the k frame times of the step.
struct StepBounds {
    std::vector<int> low; // index s - 1
    std::vector<int> high;
};

StepBounds stepBounds(const Servo& s, qsizetype from, int k, int steps)
{
    StepBounds b;
    b.low.resize(std::size_t(steps));
    b.high.resize(std::size_t(steps));
    for (int i = 0; i < steps; ++i) {
        int lo = 255;
        int hi = 0;
        for (int f = 0; f < k; ++f) {
            const int v = s.value(from + qsizetype(i) * k + f);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        b.low[std::size_t(i)] = lo;
        b.high[std::size_t(i)] = hi;
    }
    return b;
}

class Fitter {
public:
    explicit Fitter(const std::vector<Servo>& servos) : m_servos(servos) {}

    Fit run(int tolerance)
    {
        Fit fit;
        fit.tolerance = tolerance;
        const qsizetype total = qsizetype(m_servos.front().at.size());
        std::vector<int> current(m_servos.size());
        for (std::size_t i = 0; i < m_servos.size(); ++i)
            current[i] = m_servos[i].value(0);
        int previousSingle = -1;
        for (qsizetype slot = 0; slot < total;) {
            std::optional<Segment> best;
            for (int e = tolerance; !best; ++e) {
                best = bestSegment(slot, total, current, previousSingle, e);
                if (best)
                    fit.tolerance = std::max(fit.tolerance, e);
            }
            for (std::size_t m = 0; m < best->members.size(); ++m)
                current[std::size_t(best->members[m])] = best->targets[m];
            previousSingle = best->members.size() == 1 ? best->members.front() : -1;
            slot += best->slots();
            fit.segments.push_back(std::move(*best));
        }
        return fit;
    }

private:
    // The segment that covers the most frame times per word from `slot` on, none when no
    // group keeps every servo within `e`.
    std::optional<Segment> bestSegment(qsizetype slot, qsizetype total,
                                       const std::vector<int>& current, int previousSingle, int e)
    {
        const int count = int(m_servos.size());
        // How long each servo may stay where it is, as far as the longest group lasts.
        std::vector<qsizetype> hold(static_cast<std::size_t>(count));
        const qsizetype longestGroup = qsizetype(kMaxSteps) * count;
        for (int i = 0; i < count; ++i) {
            qsizetype h = 0;
            while (h < longestGroup && slot + h < total &&
                   std::abs(m_servos[std::size_t(i)].value(slot + h) - current[std::size_t(i)]) <=
                       e)
                ++h;
            hold[std::size_t(i)] = slot + h >= total ? std::numeric_limits<qsizetype>::max() : h;
        }
        std::optional<Segment> best;
        double bestScore = -1;
        int bestCap = 0;
        for (int mask = 1; mask < (1 << count); ++mask) {
            std::vector<int> members;
            qsizetype room = std::numeric_limits<qsizetype>::max();
            for (int i = 0; i < count; ++i) {
                if (mask & (1 << i))
                    members.push_back(i);
                else
                    room = std::min(room, hold[std::size_t(i)]);
            }
            const int k = int(members.size());
            const qsizetype left = (total - slot + k - 1) / k;
            const int cap = int(std::min<qsizetype>({kMaxSteps, room / k, left}));
            if (cap < 1)
                continue;
            // Among several servos, the look-ahead only refines the winner's end, below.
            std::optional<Segment> s = longest(members, slot, cap, current, e, count == 1);
            if (!s)
                continue;
            const int words = k > 1                          ? kGroupWords + kMemberWords * k
                              : members[0] == previousSingle ? kChainLineWords
                                                             : kChainSetUpWords + kChainLineWords;
            const double covered = double(std::min(s->slots(), total - slot));
            const double score = covered / words;
            if (score > bestScore) {
                bestScore = score;
                best = std::move(s);
                bestCap = cap;
            }
        }
        if (best && count > 1 && best->members.size() == 1)
            best = longest(best->members, slot, bestCap, current, e);
        return best;
    }

    // The group of these members with the most steps, up to `cap`, that keeps each within `e`.
    // A lone servo's target is the one, among the ends that fit, from which its next line
    // reaches furthest.
    std::optional<Segment> longest(const std::vector<int>& members, qsizetype slot, int cap,
                                   const std::vector<int>& current, int e, bool lookAhead = true)
    {
        const int k = int(members.size());
        std::vector<StepBounds> bounds;
        for (int i : members)
            bounds.push_back(stepBounds(m_servos[std::size_t(i)], slot, k, cap));
        std::optional<Segment> best;
        std::vector<Interval> ends;
        std::vector<std::pair<int, Interval>> shorter; // a lone servo's lines that fit
        std::vector<int> targets(members.size());
        for (int n = 1; n <= cap; ++n) {
            if (best && n - best->steps > kPatience)
                break;
            if (!best && n > kPatience)
                break;
            bool fits = true;
            ends.clear();
            for (std::size_t m = 0; m < members.size() && fits; ++m) {
                const Servo& servo = m_servos[std::size_t(members[m])];
                const std::optional<Interval> t =
                    feasible(servo, current[std::size_t(members[m])], bounds[m], n, e);
                fits = t.has_value();
                if (fits) {
                    ends.push_back(*t);
                    targets[m] = t->ideal;
                }
            }
            if (fits) {
                best = Segment{members, targets, n};
                if (k == 1)
                    shorter.emplace_back(n, ends.front());
            }
        }
        if (!best || !lookAhead || k != 1)
            return best;
        const qsizetype total = qsizetype(m_servos.front().at.size());
        if (slot + best->steps >= total)
            return best;
        int reach = -1;
        const int steps = best->steps;
        // The longest line and the end nearest the track first: they win a tie.
        for (auto it = shorter.rbegin();
             it != shorter.rend() && it->first + kLookAheadSteps >= steps; ++it) {
            const auto& [n, end] = *it;
            const qsizetype after = slot + n;
            const int nextCap = int(std::min<qsizetype>(kMaxSteps, total - after));
            for (const int to : {end.ideal, end.low, end.high}) {
                std::vector<int> from = current;
                from[std::size_t(members.front())] = to;
                const std::optional<Segment> next =
                    nextCap > 0 ? longest(members, after, nextCap, from, e, false) : std::nullopt;
                const int r = n + (next ? next->steps : 0);
                if (r > reach) {
                    reach = r;
                    best->steps = n;
                    best->targets.front() = to;
                }
            }
        }
        return best;
    }

    struct Interval {
        int low = 0;
        int high = 0;
        int ideal = 0; // nearest the track's middle at the end
    };

    static std::int64_t floorDiv(std::int64_t a, std::int64_t b)
    {
        return a / b - (a % b != 0 && a < 0);
    }
    static std::int64_t ceilDiv(std::int64_t a, std::int64_t b)
    {
        return a / b + (a % b != 0 && a > 0);
    }

    // The targets that keep every step within e, from the start it is sent: step s of n sends
    // start + (s x d) / n, d = target - start, the division going toward zero as the ramp
    // rounds it. That rises with d, so each step allows an interval of d, solved for at once.
    static std::optional<Interval> feasible(const Servo& servo, int start, const StepBounds& b,
                                            int n, int e)
    {
        std::int64_t low = servo.lo - start;
        std::int64_t high = servo.hi - start;
        for (int s = 1; s <= n && low <= high; ++s) {
            const std::int64_t atLeast = b.high[std::size_t(s - 1)] - e - start;
            const std::int64_t atMost = b.low[std::size_t(s - 1)] + e - start;
            low = std::max(low, atLeast > 0 ? ceilDiv(atLeast * n, s)
                                            : ceilDiv((atLeast - 1) * n + 1, s));
            high = std::min(high, atMost >= 0 ? floorDiv((atMost + 1) * n - 1, s)
                                              : floorDiv(atMost * n, s));
        }
        if (low > high)
            return std::nullopt;
        const int middle = (b.low[std::size_t(n - 1)] + b.high[std::size_t(n - 1)] + 1) / 2;
        return Interval{start + int(low), start + int(high),
                        std::clamp(middle, start + int(low), start + int(high))};
    }

    const std::vector<Servo>& m_servos;
};

// The duration that gives n steps to a group of k members: rounded up to the whole ms, so
// that the steps do not outlast the line and the checks have no stretch to note.
int rampMs(int steps, int members)
{
    return (100 * members * steps + 5) / 6;
}

QString servoLine(int card, int servo, int position)
{
    return QStringLiteral(" %1  %2  %3").arg(card).arg(servo).arg(position);
}

struct Written {
    QStringList lines;
    int words = 0;
    int rampLines = 0;
    int groups = 0;
    int chains = 0;
    qsizetype slots = 0;
};

Written write(const std::vector<Servo>& servos, const Fit& fit, const QString& labelPrefix)
{
    Written w;
    std::vector<bool> ramped(servos.size());
    for (const Segment& s : fit.segments)
        for (int i : s.members)
            ramped[std::size_t(i)] = true;
    for (std::size_t i = 0; i < servos.size(); ++i) {
        w.lines << servoLine(servos[i].card, servos[i].servo, servos[i].value(0));
        w.words += kServoLineWords + (ramped[i] ? kServoLineRampWords + kPowerUpWords : 0);
    }
    int labels = 0;
    std::size_t runStart = 0; // the first segment of the run of one servo's lines under way
    for (std::size_t g = 0; g < fit.segments.size(); ++g) {
        const Segment& s = fit.segments[g];
        const int k = int(s.members.size());
        std::vector<std::size_t> order(s.members.size());
        for (std::size_t m = 0; m < order.size(); ++m)
            order[m] = m;
        if (g > 0) {
            // A line whose servo is in the group before begins a group of its own; with none,
            // a label keeps the two apart.
            const std::vector<int>& before = fit.segments[g - 1].members;
            const auto shared = std::find_if(order.begin(), order.end(), [&](std::size_t m) {
                return std::find(before.begin(), before.end(), s.members[m]) != before.end();
            });
            if (shared == order.end())
                w.lines << QStringLiteral("%1%2:").arg(labelPrefix).arg(++labels);
            else
                std::rotate(order.begin(), shared, shared + 1);
        }
        const int ms = rampMs(s.steps, k);
        for (std::size_t m : order) {
            const Servo& servo = servos[std::size_t(s.members[m])];
            w.lines << QStringLiteral("RAMP %1 %2 %3 %4")
                           .arg(servo.card)
                           .arg(servo.servo)
                           .arg(s.targets[m])
                           .arg(ms);
        }
        w.rampLines += k;
        w.slots += s.slots();
        if (k > 1) {
            ++w.groups;
            w.words += kGroupWords + kMemberWords * k;
        }
        // One servo's lines that follow each other: a chain from the second on.
        const auto single = [&](std::size_t i, int servo) {
            return fit.segments[i].members.size() == 1 && fit.segments[i].members[0] == servo;
        };
        if (k == 1) {
            if (g == 0 || !single(g - 1, s.members[0]))
                runStart = g;
            const bool runEnds = g + 1 == fit.segments.size() || !single(g + 1, s.members[0]);
            if (runEnds) {
                const std::size_t length = g - runStart + 1;
                if (length == 1) {
                    w.words += kGroupWords + kMemberWords;
                } else {
                    ++w.chains;
                    w.words += kChainSetUpWords + kChainLineWords * int(length);
                }
            }
        }
    }
    return w;
}

// The largest distance between a servo's track and the position last sent to it, over every
// frame time the lines play.
int deviation(const std::vector<Servo>& servos, const Fit& fit)
{
    std::vector<int> current(servos.size());
    int worst = 0;
    for (std::size_t i = 0; i < servos.size(); ++i)
        current[i] = servos[i].value(0);
    qsizetype slot = 0;
    for (const Segment& s : fit.segments) {
        const int k = int(s.members.size());
        std::vector<int> from(s.members.size());
        for (std::size_t m = 0; m < from.size(); ++m)
            from[m] = current[std::size_t(s.members[m])];
        for (int step = 1; step <= s.steps; ++step) {
            for (std::size_t m = 0; m < from.size(); ++m)
                current[std::size_t(s.members[m])] =
                    editor::rampPosition(from[m], s.targets[m], step, s.steps);
            for (int f = 0; f < k; ++f, ++slot)
                for (std::size_t i = 0; i < servos.size(); ++i)
                    worst = std::max(worst, std::abs(current[i] - servos[i].value(slot)));
        }
    }
    return worst;
}

Simplified result(const std::vector<Servo>& servos, const Fit& fit, const QString& labelPrefix,
                  double trackMs)
{
    Written w = write(servos, fit, labelPrefix);
    Simplified r;
    r.lines = std::move(w.lines);
    r.words = w.words;
    r.rampLines = w.rampLines;
    r.groups = w.groups;
    r.chains = w.chains;
    r.ms = double(w.slots) * kSlotMs;
    r.trackMs = trackMs;
    r.deviation = deviation(servos, fit);
    r.tolerance = std::max(fit.tolerance, r.deviation);
    return r;
}

} // namespace

Simplified simplifyTrack(const Track& track, const SimplifyOptions& options)
{
    return simplifyTracks({track}, options);
}

Simplified simplifyTracks(const std::vector<Track>& tracks, const SimplifyOptions& options)
{
    if (const QString error = validate(tracks, options); !error.isEmpty()) {
        Simplified r;
        r.error = error;
        return r;
    }
    double first = 0;
    double last = 0;
    const std::vector<Servo> servos = sample(tracks, first, last);
    Fitter fitter(servos);
    const auto simplified = [&](int tolerance) {
        return result(servos, fitter.run(tolerance), options.labelPrefix, last - first);
    };
    Simplified r = simplified(options.tolerance);
    if (!options.wordBudget || r.words <= *options.wordBudget)
        return r;
    // The words fall as E rises, though not always by one at each step: the smallest E found
    // by halving that fits is kept.
    Simplified widest = simplified(255);
    if (widest.words > *options.wordBudget) {
        widest.withinBudget = false;
        return widest;
    }
    int tooSmall = options.tolerance;
    int fits = 255;
    while (fits - tooSmall > 1) {
        const int mid = (fits + tooSmall) / 2;
        Simplified tried = simplified(mid);
        if (tried.words <= *options.wordBudget) {
            fits = mid;
            widest = std::move(tried);
        } else {
            tooSmall = mid;
        }
    }
    return widest;
}

int chipWords(const QStringList& lines)
{
    QString text = QStringLiteral("START:\r\n");
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    text += QStringLiteral("END\r\n");
    return int(compiler::GenerateCode(text).wordsNeeded);
}

int chipRoom(bool chains)
{
    return (chains ? compiler::chainRoutine().start : compiler::rampRoutine().tailStart) -
           compiler::kCodeStartWord;
}

} // namespace movaldo::simplifier
