// SPDX-License-Identifier: GPL-3.0-or-later
// The sound lane's spans and waveform columns, read from each file's envelope.
#include "app/soundlane.h"

#include <algorithm>
#include <cmath>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QVector>

namespace movaldo::app {

// Turns sounds placed on a time axis in milliseconds into spans, then into one low/high peak per
// pixel column, then into vertical strokes. soundSpans ends each sound at its own length, the next
// entry or the run's end, whichever is first; spanAt and waveColumns work on that list, and
// drawWave paints the columns. The placed sounds must be in time order. Spans point into the
// `files` map, so its entries must outlive them.
std::vector<SoundSpan> soundSpans(const std::vector<PlacedSound>& placed, double endMs,
                                  const std::map<QString, SoundFile>& files)
{
    std::vector<SoundSpan> spans;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const PlacedSound& p = placed[i];
        if (p.path.isEmpty())
            continue;
        const auto file = files.find(p.path);
        if (file == files.end() || !file->second.envelope)
            continue;
        const sound::Envelope& e = *file->second.envelope;
        // Both are needed for a length, and the rate is a divisor below.
        if (e.sampleRate() <= 0 || e.frames() <= 0)
            continue;
        // A later SON line replaces the sound, and the run's end stops it.
        double to = p.ms + double(e.frames()) * 1000 / e.sampleRate();
        // The next entry cuts this sound even if it gets no span itself. 44100 frames at 44100 Hz
        // placed at 500 end at 1500, or at 1200 if an entry follows there.
        if (i + 1 < placed.size())
            to = std::min(to, placed[i + 1].ms);
        to = std::min(to, endMs);
        // Of two entries at the same time, only the later one keeps a span.
        if (to > p.ms)
            spans.push_back({p.ms, to, &file->second});
    }
    return spans;
}

const SoundSpan* spanAt(const std::vector<SoundSpan>& spans, double ms)
{
    // Spans are sorted and do not overlap, so only the last one starting at or before `ms` can
    // hold it. The end is excluded: 500 to 1200 holds 500 but not 1200.
    const auto after = std::upper_bound(spans.begin(), spans.end(), ms,
                                        [](double t, const SoundSpan& s) { return t < s.fromMs; });
    if (after == spans.begin())
        return nullptr;
    const SoundSpan& s = *std::prev(after);
    return ms < s.toMs ? &s : nullptr;
}

std::vector<sound::Peak> waveColumns(const std::vector<SoundSpan>& spans, double fromMs,
                                     double msPerColumn, int count)
{
    std::vector<sound::Peak> columns(std::size_t(std::max(0, count)), sound::Envelope::kEmpty);
    if (count <= 0 || msPerColumn <= 0)
        return columns;
    const double toMs = fromMs + msPerColumn * count;
    for (const SoundSpan& s : spans) {
        if (s.toMs <= fromMs || s.fromMs >= toMs)
            continue;
        const sound::Envelope& e = *s.file->envelope;
        const double framesPerMs = double(e.sampleRate()) / 1000;
        // The columns the span reaches into, each read from the sound's frames under it.
        const int first = std::max(0, int(std::floor((s.fromMs - fromMs) / msPerColumn)));
        // With 10 ms columns from 0, a span from 25 to 47 gives first 2 and last 5, so columns 2,
        // 3 and 4.
        const int last = std::min(count, int(std::ceil((s.toMs - fromMs) / msPerColumn)));
        if (first >= last)
            continue;
        // This can lie before the sound's start: 20 against 25 in that case, a read starting at -5
        // ms.
        const double firstMs = fromMs + first * msPerColumn;
        const std::vector<sound::Peak> read =
            e.columns((firstMs - s.fromMs) * framesPerMs, msPerColumn * framesPerMs, last - first);
        // Frames past the span's end (a later SON line) are not heard.
        const qint64 endFrame = qint64(std::ceil((s.toMs - s.fromMs) * framesPerMs));
        for (int c = first; c < last; ++c) {
            sound::Peak p = read[std::size_t(c - first)];
            // Column 4 runs to 50, past the end at 47, so it is read again up to endFrame only.
            if (fromMs + (c + 1) * msPerColumn > s.toMs) {
                const double from =
                    std::max(0.0, (fromMs + c * msPerColumn - s.fromMs) * framesPerMs);
                p = e.peakOver(qint64(std::floor(from)), endFrame);
            }
            if (sound::Envelope::isEmpty(p))
                continue;
            sound::Peak& into = columns[std::size_t(c)];
            // One span's end and the next one's start can share a column, which then keeps the
            // widest range of both.
            into.low = std::min(into.low, p.low);
            into.high = std::max(into.high, p.high);
        }
    }
    return columns;
}

void drawWave(QPainter& painter, const std::vector<sound::Peak>& columns, const QRectF& area,
              const QColor& colour)
{
    const double middle = area.center().y();
    // Full 16-bit amplitude stops 2 pixels short of the edge: 48 from the middle in an area 100
    // high.
    const double scale = (area.height() / 2 - 2) / 32767.0;
    QVector<QLineF> strokes;
    strokes.reserve(qsizetype(columns.size()));
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const sound::Peak p = columns[c];
        if (sound::Envelope::isEmpty(p))
            continue;
        const double x = area.left() + double(c) + 0.5;
        // At least a pixel, so that silence shows where the sound plays.
        const double top = std::floor(middle - p.high * scale);
        // Silence with the middle at 50 gives top 50 and bottom 51.
        const double bottom = std::max(top + 1, std::ceil(middle - p.low * scale));
        strokes.push_back(QLineF(x, top, x, bottom));
    }
    QPen pen(colour, 1);
    // Qt's default square cap would lengthen each stroke at both ends.
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.drawLines(strokes);
}

} // namespace movaldo::app
