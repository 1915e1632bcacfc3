// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/runreport.h"

#include "cli/terminaltext.h"

#include "common/serialline.h"

namespace movaldo::cli {

using common::kFrameBytes;
using common::kLineBytesPerSecond;

// The time is padded to seven characters, so the columns line up as far as 99999,9 ms. A longer
// time widens the line instead of losing digits.
QString frameLine(double milliseconds, int card, int servo, int position)
{
    // The decimal comma of every number the tools write.
    return QStringLiteral("%1 ms  255, %2, %3, %4")
        .arg(QString::number(milliseconds, 'f', 1).replace(u'.', u',').rightJustified(7))
        .arg(card)
        .arg(servo)
        .arg(position);
}

QString eventLine(double milliseconds, const QString& text)
{
    // Both strings go in through one arg() call, so a "%1" inside the text, which can hold a file
    // name, is not taken for a placeholder.
    return QStringLiteral("%1 ms  # %2")
        .arg(QString::number(milliseconds, 'f', 1).replace(u'.', u',').rightJustified(7), text);
}

QString soundEventText(const QString& fileName)
{
    return fileName.isEmpty() ? QStringLiteral("son arrêté")
                              : QStringLiteral("son : ") + visibleControls(fileName);
}

QString outputEventText(int pin, int level)
{
    return QStringLiteral("GP%1 = %2").arg(pin).arg(level);
}

QString shortServoName(const QString& name)
{
    if (name.size() <= kShownNameLength)
        return name;
    // One place is kept for the ellipsis: a name of 41 characters gives 39 and "…", 40 in all.
    // When the cut would split a surrogate pair, the whole pair goes and 39 remain.
    qsizetype kept = kShownNameLength - 1;
    // Never half a character outside the basic plane.
    if (name[kept - 1].isHighSurrogate())
        --kept;
    return name.left(kept) + u'\u2026';
}

QString namedFrameLine(const QString& frameLine, const QString& name)
{
    // The name is shortened before it is escaped, so no escape sequence is cut in two; a name with
    // control characters can therefore show wider than the limit.
    return name.isEmpty() ? frameLine
                          : frameLine + QStringLiteral("  ") + shownLine(shortServoName(name));
}

qint64 drainLimitMs(qint64 bytesWaiting)
{
    // The division rounds up: 1 byte gives 5 ms, so 1005 in all, and 480 bytes give 3000. A
    // negative count is taken as an empty queue and leaves the second alone.
    return (std::max<qint64>(bytesWaiting, 0) * 1000 + kLineBytesPerSecond - 1) /
               kLineBytesPerSecond +
           1000;
}

void RecentFrames::add(const QString& line)
{
    // The newest line is always at the back, which undeliveredMessage() relies on when it counts
    // backwards.
    m_lines.push_back(line);
    if (qsizetype(m_lines.size()) > kKept)
        m_lines.pop_front();
}

QString handedMessage(qint64 frames, const QString& device)
{
    if (frames == 1)
        return QStringLiteral("1 trame remise au port %1 ; la ligne ne dit pas si elle a été lue.")
            .arg(device);
    return QStringLiteral("%1 trames remises au port %2 ; la ligne ne dit pas si elles ont été "
                          "lues.")
        .arg(frames)
        .arg(device);
}

QString undeliveredMessage(qint64 bytesWaiting, const RecentFrames& printed)
{
    // Frames are written whole, so the bytes still queued are those of the last frames;
    // a frame partly sent counts as not delivered.
    const qint64 frames = (bytesWaiting + kFrameBytes - 1) / kFrameBytes;
    QString text =
        frames == 1
            ? QStringLiteral("Erreur : 1 trame affichée n'a pas atteint la ligne")
            : QStringLiteral("Erreur : %1 trames affichées n'ont pas atteint la ligne").arg(frames);
    // With 10 lines kept and 9 bytes waiting, 3 four-byte frames are missing and lines[7] is the
    // first of them. If more frames are missing than lines are kept, the first is no longer known
    // and only the count is given.
    const auto& lines = printed.lines();
    if (frames <= qint64(lines.size()))
        text += (frames == 1 ? QStringLiteral(" : « %1 »") : QStringLiteral(", à partir de « %1 »"))
                    .arg(lines[lines.size() - std::size_t(frames)].trimmed());
    return text + u'.';
}

} // namespace movaldo::cli
