// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: random tracks of one to four servos, a random E and sometimes a word budget,
// through the simplifier. Bad tracks get a one-line French message and no lines; every result
// played by the PC keeps each servo within the E it reports, compiles clean, and costs the
// words the code generator counts.
#include "compiler/codegenerator.h"
#include "simplifier/playback.h"
#include "simplifier/simplifier.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <QString>

namespace {

using namespace movaldo;
using namespace movaldo::simplifier;

[[noreturn]] void fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "invariant broken: %s: %s\n", what, qPrintable(detail));
    std::abort();
}

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_at >= m_size; }
    int next() { return m_at < m_size ? m_data[m_at++] : 0; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes in(data, size);
    const int flags = in.next();
    SimplifyOptions options;
    options.tolerance = in.next() % 40 - (flags & 0x80 ? 1 : 0);
    if (flags & 1)
        options.wordBudget = in.next() * 4 - 8;
    const int count = 1 + (flags >> 1) % 5; // five is one too many
    std::vector<Track> tracks(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Track& t = tracks[std::size_t(i)];
        const int place = in.next();
        t.card = place % 9; // 8 is no card
        t.servo = (place / 9 + i) % 8;
        const int shape = in.next();
        if (shape & 1)
            t.min = 4 + in.next() % 120;
        if (shape & 2)
            t.max = 100 + in.next() % 170; // past 255 is refused
        const int points = (shape >> 2) % 40;
        double ms = in.next() * 10.0 - 500;
        for (int p = 0; p < points && !in.empty(); ++p) {
            const int step = in.next();
            // Mostly a few ms apart, sometimes seconds, now and then the same time (a jump)
            // or, rarely, back in time.
            ms += step < 200 ? step % 50 : step < 250 ? (step - 199) * 25.0 : step == 250 ? -1 : 0;
            int position = in.next();
            if (position == 255 && (flags & 0x40))
                position = 256;
            t.points.push_back({ms, position});
        }
    }
    const Simplified r = simplifyTracks(tracks, options);
    if (!r.ok()) {
        if (r.error.contains(u'\n') || !r.lines.isEmpty())
            fail("refusal", r.error);
        return 0;
    }
    if (r.lines.isEmpty())
        fail("no lines", {});
    const Playback played = playSimplified(r.lines, tracks, r.ms);
    if (!played.error.isEmpty())
        fail("playback", played.error);
    if (played.deviation > r.tolerance || played.deviation != r.deviation)
        fail("tolerance", QStringLiteral("PC %1, simplifier %2, E %3")
                              .arg(played.deviation)
                              .arg(r.deviation)
                              .arg(r.tolerance));
    if (count == 1 && !options.wordBudget && r.tolerance != options.tolerance)
        fail("one servo's E", QString::number(r.tolerance));
    if (options.wordBudget && r.withinBudget && r.words > *options.wordBudget)
        fail("budget", QString::number(r.words));
    QString text = QStringLiteral("START:\r\n");
    for (const QString& line : r.lines)
        text += line + QStringLiteral("\r\n");
    const compiler::GeneratedCode code = compiler::GenerateCode(text + QStringLiteral("END\r\n"));
    if (code.wordsNeeded != r.words)
        fail("words", QStringLiteral("%1 against %2").arg(code.wordsNeeded).arg(r.words));
    for (const compiler::Diagnostic& d : code.diagnostics)
        if (d.kind != compiler::Diagnostic::Kind::ProgramTooLong)
            fail("compile", d.message);
    return 0;
}
